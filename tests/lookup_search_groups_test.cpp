// Tests of the headword comparison eight bytes at a time where its shortcuts could go wrong:
// texts with bytes left behind their zero byte, and queries that end at every place of an
// eight-byte group, with and without '-', against the key compared one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "lookup/lookup.h"
#include "support/fixtures.h"

namespace thes {
namespace {

const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.c_str());
}

// The key of entry index the long way: its plain text up to the zero byte, '-' left out.
std::string KeyOf(int32_t index) {
    uint8_t text[kEntryTextBuffer];
    ReadEntryText(index, text);
    std::string key;
    for (int i = 0; i < kEntryTextSize && text[i] != 0; ++i) {
        if (text[i] != '-') key.push_back(static_cast<char>(text[i]));
    }
    return key;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

int ReferenceCompare(const std::string& query, int32_t index) {
    return Sign(std::string(query).compare(KeyOf(index)));
}

// Texts of every length, each stored with bytes behind its zero byte (which carry nothing), some
// with '-'; sorted by key, so that the search can be checked as well.
TEST(SearchGroups, BytesBehindTheTextAndQueriesEndingAnywhere) {
    std::mt19937 random(8);
    auto letters = [&](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + random() % 3));
        return text;
    };
    std::vector<std::string> keys;
    for (size_t length = 1; length <= kEntryTextSize; ++length) {
        for (int k = 0; k < 6; ++k) keys.push_back(letters(length));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    LexiconImage image;
    for (const std::string& key : keys) {
        WriterEntry entry;
        entry.text = key;
        if (key.size() % 3 == 0 && key.size() < kEntryTextSize) entry.text.insert(1, "-");
        if (entry.text.size() < kEntryTextSize) {
            // A zero byte, then letters such as a longer key would hold there.
            entry.text.push_back('\0');
            entry.text += letters(kEntryTextSize - entry.text.size());
        }
        image.entries.push_back(entry);
    }
    test::TempDir dir;
    const std::string path = dir.file("groups.lex");
    test::WriteFixture(path, image);
    UnloadLexicon();
    ASSERT_TRUE(LoadLexicon(path.c_str()));

    for (int32_t index = 0; index < static_cast<int32_t>(keys.size()); ++index) {
        const std::string& key = keys[static_cast<size_t>(index)];
        ASSERT_EQ(KeyOf(index), key);
        std::vector<std::string> queries = {key, key + "a", key.substr(0, key.size() - 1)};
        // The key followed by the bytes its stored text holds behind its zero byte.
        const std::string& stored = image.entries[static_cast<size_t>(index)].text;
        const size_t zero = stored.find('\0');
        if (zero != std::string::npos) queries.push_back(key + stored.substr(zero + 1, 3));
        queries.push_back(key.substr(0, 1) + "-" + key.substr(1));
        for (const std::string& query : queries) {
            ASSERT_EQ(CompareHeadword(Bytes(query), index), ReferenceCompare(query, index))
                << "entry " << index << " key '" << key << "' query '" << query << "'";
        }
        const HeadwordRun run = FindHeadwordRun(Bytes(key));
        ASSERT_EQ(run.first, index) << key;
        ASSERT_EQ(run.end, index + 1) << key;
        ASSERT_EQ(FindHeadwordRun(Bytes(key + "a")).first,
                  std::binary_search(keys.begin(), keys.end(), key + "a")
                      ? static_cast<int32_t>(std::lower_bound(keys.begin(), keys.end(), key + "a") -
                                             keys.begin())
                      : -1)
            << key;
    }
    UnloadLexicon();
}

} // namespace
} // namespace thes
