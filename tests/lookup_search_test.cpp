// Tests of the headword search: the one-pass key comparison against a plain reference built the
// long way, and the binary search, which must reach every entry of every table size and give the
// first entry of a run of equal keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "lookup/lookup.h"
#include "support/fixtures.h"

namespace thes {
namespace {

using test::Bytes;
using test::LoadedLexicon;

LexiconImage ImageOf(const std::vector<std::string>& texts) {
    LexiconImage image;
    for (const std::string& text : texts) {
        WriterEntry entry;
        entry.text = text;
        image.entries.push_back(entry);
    }
    return image;
}

// The comparison as the key is defined: unscramble the whole entry, squeeze out the '-' bytes of
// its 24 text bytes, end the key there, then compare the two texts as unsigned bytes.
int ReferenceCompare(const uint8_t* query, int32_t index) {
    uint8_t key[kEntryTextBuffer];
    ReadEntryText(index, key);
    int kept = 0;
    for (int i = 0; i < kEntryTextSize; ++i) {
        if (key[i] != '-') key[kept++] = key[i];
    }
    key[kept] = 0;
    for (int i = 0;; ++i) {
        if (query[i] != key[i]) return query[i] < key[i] ? -1 : 1;
        if (query[i] == 0) return 0;
    }
}

TEST(CompareHeadword, WorkedExamples) {
    const std::string full24(24, 'k');
    LexiconImage image = ImageOf({"ab-cd", "abc", "ab", "\xE0\xE1", full24, "--x-", "-"});
    image.entries[4].terminator = 'z'; // never part of the key
    LoadedLexicon lexicon(image);
    ASSERT_TRUE(lexicon.loaded);
    struct Case {
        std::string query;
        int32_t index;
        int expected;
    };
    const Case cases[] = {
        {"abcd", 0, 0},
        {"ab-cd", 0, -1},
        {"abc", 0, -1},
        {"ab", 1, -1},
        {"abc", 2, 1},
        {"abc", 1, 0},
        {"zzz", 3, -1},
        {"\xE0\xE1", 3, 0},
        {"\x7F", 3, -1},
        {"\xE0\xE1\x01", 3, 1},
        {full24, 4, 0},
        {full24 + "z", 4, 1},
        {full24.substr(1), 4, -1},
        {"x", 5, 0},
        {"", 6, 0},
        {"-", 6, 1},
        {"", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareHeadword(Bytes(c.query), c.index), c.expected)
            << "query '" << c.query << "' entry " << c.index;
    }
}

// Random texts of every length up to 24 bytes, rich in '-', with non-zero terminators and bytes
// on both sides of 0x80; queries made from the keys, their prefixes and extensions, their texts
// with '-', and random strings.
TEST(CompareHeadword, AgreesWithTheReference) {
    std::mt19937 random(20261218);
    const uint8_t alphabet[] = {'a', 'b', '-', '-', 0x01, 0x7F, 0x80, 0xE0, 0xFA, 0xFF};
    auto randomText = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char>(alphabet[random() % sizeof alphabet]));
        return text;
    };
    LexiconImage image;
    for (int i = 0; i < 600; ++i) {
        WriterEntry entry;
        entry.text = randomText(i % 25);
        entry.terminator = static_cast<uint8_t>(1 + random() % 255);
        image.entries.push_back(entry);
    }
    LoadedLexicon lexicon(image);
    ASSERT_TRUE(lexicon.loaded);

    for (int32_t index = 0; index < static_cast<int32_t>(image.entries.size()); ++index) {
        const std::string& text = image.entries[static_cast<size_t>(index)].text;
        std::string key;
        for (char byte : text) {
            if (byte != '-') key.push_back(byte);
        }
        ASSERT_EQ(CompareHeadword(Bytes(key), index), 0) << "entry " << index;
        std::vector<std::string> queries = {
            key, text, key + "a", key + "\xFF", randomText(5), randomText(24), randomText(30)};
        if (!key.empty()) {
            queries.push_back(key.substr(0, key.size() - 1));
            std::string changed = key;
            changed[random() % changed.size()] ^= 0x80;
            queries.push_back(changed);
        }
        for (const std::string& query : queries) {
            ASSERT_EQ(CompareHeadword(Bytes(query), index), ReferenceCompare(Bytes(query), index))
                << "entry " << index << " text '" << text << "' query '" << query << "'";
        }
    }
}

// Key i of a table of distinct keys: four letters, in increasing order; every seventh is stored
// with a '-' that the key leaves out.
std::string KeyText(int32_t i) {
    std::string text(4, 'a');
    for (int p = 3; p >= 0; --p, i /= 26)
        text[static_cast<size_t>(p)] = static_cast<char>('a' + i % 26);
    return text;
}
std::string StoredText(int32_t i) {
    std::string text = KeyText(i);
    if (i % 7 == 3) text.insert(static_cast<size_t>(i % 5), "-");
    return text;
}

// Builds a table of size entries whose distinct keys repeat in runs (all of length 1 when runs
// is false), loads it, and checks every key, a query between each pair of neighbours, one before
// the first key and one after the last.
void CheckEverySearch(int32_t size, bool runs, std::mt19937& random) {
    std::vector<int32_t> keyOf; // distinct key number of each entry
    for (int32_t key = 0; static_cast<int32_t>(keyOf.size()) < size; ++key) {
        const int32_t length = runs ? 1 + static_cast<int32_t>(random() % 4) : 1;
        for (int32_t k = 0; k < length && static_cast<int32_t>(keyOf.size()) < size; ++k)
            keyOf.push_back(key);
    }
    std::vector<std::string> texts;
    for (int32_t key : keyOf) texts.push_back(StoredText(key));
    LoadedLexicon lexicon(ImageOf(texts));
    if (size == 0) {
        ASSERT_EQ(lexiconTables.entryTotal, 0);
    } else {
        ASSERT_TRUE(lexicon.loaded);
        ASSERT_EQ(lexiconTables.entryTotal, size);
    }
    for (int32_t i = 0; i < size; ++i) {
        const bool firstOfRun =
            i == 0 || keyOf[static_cast<size_t>(i - 1)] != keyOf[static_cast<size_t>(i)];
        if (!firstOfRun) continue;
        const std::string key = KeyText(keyOf[static_cast<size_t>(i)]);
        ASSERT_EQ(FindHeadword(Bytes(key)), i) << "size " << size << " key " << key;
        // Between this key and the next: longer than the key, and '0' sorts before every letter.
        ASSERT_EQ(FindHeadword(Bytes(key + "0")), -1) << "size " << size << " after " << key;
    }
    ASSERT_EQ(FindHeadword(Bytes("")), -1) << "size " << size;
    ASSERT_EQ(FindHeadword(Bytes("a")), -1) << "size " << size;
    ASSERT_EQ(FindHeadword(Bytes("{")), -1) << "size " << size;
}

TEST(FindHeadword, FindsEveryEntryOfEverySmallTable) {
    std::mt19937 random(1255);
    for (int32_t size = 0; size <= 300; ++size) {
        SCOPED_TRACE(size);
        CheckEverySearch(size, false, random);
        CheckEverySearch(size, true, random);
        if (HasFatalFailure()) return;
    }
}

TEST(FindHeadword, FindsEveryEntryOfLargeTables) {
    std::mt19937 random(65536);
    for (int32_t size : {1025, 1026, 40000, 65535, 65536}) {
        SCOPED_TRACE(size);
        CheckEverySearch(size, false, random);
        if (HasFatalFailure()) return;
    }
    CheckEverySearch(40000, true, random);
}

bool SameRun(HeadwordRun run, int32_t first, int32_t end) {
    return run.first == first && run.end == end;
}

// Keys that the first eight bytes do not tell apart, of every length around eight, some stored
// with a '-' among those eight bytes, in a table big enough for every level of the key index.
std::vector<std::string> KeysAlikeAtFirst() {
    std::vector<std::string> keys;
    for (const std::string stem : {"commo", "common", "commonp", "commonpr"}) {
        keys.push_back(stem);
        for (int32_t i = 0; i < 1300; ++i) keys.push_back(stem + KeyText(i * 7).substr(1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string StoredAlike(const std::string& key, size_t i) {
    std::string text = key;
    if (i % 5 == 2) text.insert(1 + i % 7, "-");
    return text;
}

TEST(FindHeadword, KeysAlikeInTheirFirstEightBytes) {
    const std::vector<std::string> keys = KeysAlikeAtFirst();
    std::vector<std::string> texts;
    for (size_t i = 0; i < keys.size(); ++i) texts.push_back(StoredAlike(keys[i], i));
    LoadedLexicon lexicon(ImageOf(texts));
    ASSERT_TRUE(lexicon.loaded);
    ASSERT_EQ(lexiconTables.keyIndexLevels, kKeyIndexLevels);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(FindHeadword(Bytes(keys[i])), static_cast<int32_t>(i)) << keys[i];
        ASSERT_EQ(FindHeadword(Bytes(keys[i] + "0")), -1) << keys[i];
    }
}

// The key index only spares the search reading entries: with it and without it, every search
// makes the same moves, so even a table out of order gives the same answers.
TEST(FindHeadword, KeyIndexChangesNoAnswer) {
    std::vector<std::string> keys = KeysAlikeAtFirst();
    std::mt19937 random(1255);
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<std::string> texts;
    for (size_t i = 0; i < keys.size(); ++i) texts.push_back(StoredAlike(keys[i], i));
    LoadedLexicon lexicon(ImageOf(texts));
    ASSERT_TRUE(lexicon.loaded);
    const int32_t levels = lexiconTables.keyIndexLevels;
    ASSERT_GT(levels, 0);
    int32_t found = 0;
    for (const std::string& key : keys) {
        for (const std::string& query : {key, key + "0", key.substr(0, 7)}) {
            const int32_t withIndex = FindHeadword(Bytes(query));
            const HeadwordRun runWithIndex = FindHeadwordRun(Bytes(query));
            lexiconTables.keyIndexLevels = 0;
            const int32_t without = FindHeadword(Bytes(query));
            const HeadwordRun runWithout = FindHeadwordRun(Bytes(query));
            lexiconTables.keyIndexLevels = levels;
            ASSERT_EQ(withIndex, without) << query;
            ASSERT_TRUE(SameRun(runWithIndex, runWithout.first, runWithout.end)) << query;
            found += withIndex >= 0 ? 1 : 0;
        }
    }
    EXPECT_GT(found, 0); // out of order, some keys are still found
}

// Entries whose keys equal the query only once their '-' bytes are gone are found; a query
// holding '-' is compared as it stands and equals no key.
TEST(FindHeadword, HyphensInKeysAndQueries) {
    LoadedLexicon lexicon(ImageOf({"aa", "ab-cd", "a-bcd-", "abce", "b"}));
    ASSERT_TRUE(lexicon.loaded);
    EXPECT_EQ(FindHeadword(Bytes("abcd")), 1);
    EXPECT_EQ(FindHeadword(Bytes("ab-cd")), -1);
    EXPECT_EQ(FindHeadword(Bytes("abce")), 3);
    EXPECT_EQ(FindHeadword(Bytes("b")), 4);
}

TEST(FindHeadword, NothingLoadedFindsNothing) {
    UnloadLexicon();
    ASSERT_EQ(lexiconTables.entryTotal, 0);
    EXPECT_EQ(FindHeadword(Bytes("abc")), -1);
    EXPECT_EQ(FindHeadword(Bytes("")), -1);
}

// The whole run of a key, and always from the tables loaded now: two lexicons of the same size,
// so that the second is likely loaded into the blocks the first one left; "bb" is entry 1 of the
// first and entries 0 and 1 of the second.
TEST(HeadwordRun, FromTheTablesLoadedNow) {
    test::TempDir dir;
    const std::string first = dir.file("first.lex");
    const std::string second = dir.file("second.lex");
    test::WriteFixture(first, ImageOf({"aa", "bb", "cc"}));
    test::WriteFixture(second, ImageOf({"bb", "b-b", "zz"}));
    UnloadLexicon();

    ASSERT_TRUE(LoadLexicon(first.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 1, 2));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("b-b")), 1, 2)); // the same key
    UnloadLexicon();
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), -1, -1));

    ASSERT_TRUE(LoadLexicon(second.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 0, 2));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("cc")), -1, -1));
    UnloadLexicon();

    ASSERT_TRUE(LoadLexicon(first.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("cc")), 2, 3));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 1, 2));
    UnloadLexicon();
}

// Keys that only a longer comparison tells apart, in turn, and a search on another thread in
// between: each answer is that of its own key.
TEST(HeadwordRun, EachKeyGetsItsOwnRun) {
    test::TempDir dir;
    const std::string path = dir.file("keys.lex");
    const std::string long24(24, 'k');
    test::WriteFixture(path, ImageOf({"ab", "abc", "abc", long24, long24}));
    UnloadLexicon();
    ASSERT_TRUE(LoadLexicon(path.c_str()));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("ab")), 0, 1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abc")), 1, 3));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abcd")), -1, -1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abc")), 1, 3));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24)), 3, 5));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24 + "k")), -1, -1));
        // Longer than a key until its '-' bytes are dropped.
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("kkkk-kkkk-kkkk-kkkk-kkkk-kkkk--")), 3, 5));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("kkkk-kkkk-kkkk-kkkk-kkkk-kkkk-k")), -1, -1));
        HeadwordRun other{};
        std::thread([&] { other = FindHeadwordRun(Bytes("ab")); }).join();
        EXPECT_TRUE(SameRun(other, 0, 1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24)), 3, 5));
    }
    UnloadLexicon();
}

// A query handed over zero-padded gives the run FindHeadwordRun gives it, whether it is searched
// in place or, with '-' bytes or too long for a key, the long way.
TEST(HeadwordRun, PaddedQueryGivesTheSameRun) {
    test::TempDir dir;
    const std::string path = dir.file("keys.lex");
    const std::string long24(24, 'k');
    test::WriteFixture(path, ImageOf({"ab", "a-b", "abc", "b-b", long24, long24}));
    UnloadLexicon();
    ASSERT_TRUE(LoadLexicon(path.c_str()));
    const std::vector<std::string> queries = {
        "", "a", "ab", "a-b", "-ab", "ab-", "abc", "abcd", "bb", "b-b", "zz", long24,
        long24 + "k", "kkkk-kkkk-kkkk-kkkk-kkkk-kkkk--", std::string(40, 'k')};
    for (const std::string& query : queries) {
        std::vector<uint8_t> padded(std::max<size_t>(kKeyBufferSize, query.size() + 1), 0);
        std::copy(query.begin(), query.end(), padded.begin());
        const HeadwordRun expected = FindHeadwordRun(Bytes(query));
        const HeadwordRun run =
            FindPaddedHeadwordRun(padded.data(), static_cast<int32_t>(query.size()));
        EXPECT_TRUE(SameRun(run, expected.first, expected.end)) << '"' << query << '"';
    }
    UnloadLexicon();
}

} // namespace
} // namespace thes
