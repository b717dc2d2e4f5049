// The committed corpus of malformed lexicon files (tests/data/malformed, written by its
// generate.py), opened through the host interface: refused files load nothing, and every other
// file answers every headword, sense and non-word soundly, without reading outside a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

const std::string kCorpus = std::string(THES_TEST_DATA_DIR) + "/malformed";

// The corpus files whose names start with prefix, sorted.
std::vector<std::string> CorpusFiles(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(kCorpus)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && item.path().extension() == ".lex") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

WString Decode(const std::string& bytes) {
    WString out;
    for (char byte : bytes) out.push_back(platform::DecodeCp1255(static_cast<uint8_t>(byte)));
    return out;
}

// Entry index's text as ReadEntryText gives it (up to 25 bytes), and its key: the 24 text bytes
// up to their zero byte, without '-'.
std::string EntryText(int32_t index) {
    uint8_t buffer[kEntryTextBuffer];
    ReadEntryText(index, buffer);
    return reinterpret_cast<const char*>(buffer);
}
std::string EntryKey(int32_t index) {
    std::string key;
    for (char byte : EntryText(index).substr(0, kEntryTextSize)) {
        if (byte != '-') key.push_back(byte);
    }
    return key;
}

bool SameAnswer(const Answer& a, const Answer& b) {
    return a.status == b.status && a.texts == b.texts && a.codes == b.codes &&
           a.textUsed == b.textUsed && a.codeCount == b.codeCount;
}

// An answer that stores items is laid out exactly: codeCount texts, each with its zero unit,
// and two closing units.
void ExpectLaidOut(const Answer& answer) {
    ASSERT_EQ(answer.codeCount, static_cast<int32_t>(answer.texts.size()));
    int32_t used = 2;
    for (const WString& text : answer.texts) used += static_cast<int32_t>(text.size()) + 1;
    EXPECT_EQ(answer.textUsed, used);
    for (uint32_t code : answer.codes) EXPECT_LT(code, 256u);
}

class ReliabilityMalformed : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModule();
        InitInfo init{0x03000000};
        ASSERT_EQ(ThesaurusInit(&session, &init), StatusOk);
    }
    void TearDown() override { ResetModule(); }

    StatusCode Open(const std::string& name) {
        path = FromUtf8(kCorpus + "/" + name);
        LexiconRequest request{path.c_str(), 0, 4, 1037};
        std::memset(&info, 0x5A, sizeof info);
        info.copyrightBuffer = nullptr;
        info.copyrightCapacity = 0;
        return ThesaurusOpenLex(session, &request, &info);
    }

    // Every sense of word, then the words of each sense, each answer repeated and asked again
    // with the exact capacities it needs and with one unit too few.
    void ExpectSoundLookups(const WString& word) {
        SCOPED_TRACE(::testing::Message() << "word of " << word.size() << " units");
        const Answer senses = Check(session, LookupSenses, word);
        EXPECT_TRUE(senses.status == StatusOk || senses.status == StatusNotFound ||
                    senses.status == StatusBadEntry || senses.status == StatusBufferTooSmall)
            << senses.status;
        EXPECT_TRUE(SameAnswer(senses, Check(session, LookupSenses, word)));
        if (senses.status == StatusNotFound) {
            EXPECT_EQ(senses.codeCount, 0);
            EXPECT_EQ(senses.textUsed, 2);
        }
        if (senses.status != StatusOk) return;
        ExpectLaidOut(senses);
        EXPECT_GE(senses.codeCount, 1);
        ExpectExactCapacities(LookupSenses, word, 0, senses);

        for (int32_t sense = 0; sense < senses.codeCount; ++sense) {
            const Answer words = Check(session, LookupSynonyms, word, sense);
            EXPECT_TRUE(words.status == StatusOk || words.status == StatusNoSynonyms)
                << "sense " << sense << ": " << words.status;
            EXPECT_TRUE(SameAnswer(words, Check(session, LookupSynonyms, word, sense)));
            if (words.status != StatusOk) continue;
            ExpectLaidOut(words);
            EXPECT_LE(words.codeCount, kMaxLinksPerSense);
            // A word, a space and a note of at most a whole record.
            for (const WString& text : words.texts) EXPECT_LE(text.size(), 25u + 1 + kNoteSize);
            // A single word shown empty (it repeats the sense) keeps the room test of its
            // listed text, so its answer needs more room than it fills.
            const bool shownEmpty = words.codeCount == 1 && words.texts[0].empty();
            if (!shownEmpty) ExpectExactCapacities(LookupSynonyms, word, sense, words);
        }
        EXPECT_EQ(Check(session, LookupSynonyms, word, senses.codeCount).status, StatusModuleError);
        EXPECT_EQ(Check(session, LookupSynonyms, word, -1).status, StatusModuleError);
    }

    void ExpectExactCapacities(int32_t mode, const WString& word, int32_t sense,
                               const Answer& ample) {
        const Answer exact = Check(session, mode, word, sense, ample.textUsed, 100);
        EXPECT_TRUE(SameAnswer(exact, ample));
        const Answer short1 = Check(session, mode, word, sense, ample.textUsed - 1, 100);
        EXPECT_EQ(short1.status, StatusBufferTooSmall);
        EXPECT_LE(short1.textUsed, ample.textUsed - 1);
    }

    SessionHandle session = nullptr;
    WString path;
    LexiconInfo info{};
};

TEST_F(ReliabilityMalformed, RefusedFilesLoadNothing) {
    const std::vector<std::string> files = CorpusFiles("refuse-");
    ASSERT_FALSE(files.empty()) << "no corpus in " << kCorpus;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Open(name), StatusModuleError);
        EXPECT_EQ(lexiconTables.entryTotal, 0);
        EXPECT_EQ(lexiconTables.entries, nullptr);
        EXPECT_EQ(lexiconTables.links, nullptr);
        EXPECT_EQ(lexiconTables.notes, nullptr);
        EXPECT_EQ(lexiconTables.styles, nullptr);
        EXPECT_EQ(session->lexiconOpen, 0);
        EXPECT_EQ(Check(session, LookupSenses, W(u"alpha")).status, StatusModuleError);
        // The host's record is as it was before the call.
        LexiconInfo untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        untouched.copyrightBuffer = nullptr;
        untouched.copyrightCapacity = 0;
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof untouched), 0);
    }
}

TEST_F(ReliabilityMalformed, LoadedFilesAnswerEveryWordSoundly) {
    const std::vector<std::string> files = CorpusFiles("load-");
    ASSERT_FALSE(files.empty()) << "no corpus in " << kCorpus;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Open(name), StatusOk);
        const int32_t total = lexiconTables.entryTotal;
        // Every entry's text, its key alone, and words that are no headword.
        std::vector<WString> words = {W(u"zzz"),    W(u"a"),           W(u"alphaa"),
                                      W(u"\u05D0"), WString(150, 'a'), W(u"-")};
        for (int32_t i = 0; i < total; ++i) {
            words.push_back(Decode(EntryText(i)));
            words.push_back(Decode(EntryKey(i)));
        }
        for (const WString& word : words) {
            if (!word.empty()) ExpectSoundLookups(word);
        }
        EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
        EXPECT_EQ(lexiconTables.entryTotal, 0);
    }
}

// In a file whose entries are sorted, every key of plain letters is found, and its senses are
// exactly the listed entries of its run: code and the text of the sense word, in run order.
TEST_F(ReliabilityMalformed, SortedFilesListEveryRunExactly) {
    for (const std::string& name : CorpusFiles("load-")) {
        if (name.find("random") != std::string::npos || name.find("order") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        ASSERT_EQ(Open(name), StatusOk);
        const int32_t total = lexiconTables.entryTotal;
        for (int32_t i = 0; i < total; ++i) {
            const std::string key = EntryKey(i);
            const bool letters = std::all_of(key.begin(), key.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            });
            if (key.empty() || !letters) continue;
            std::vector<uint32_t> codes;
            std::vector<WString> texts;
            for (int32_t j = 0; j < total; ++j) {
                const uint8_t* entry = lexiconTables.entries + static_cast<size_t>(j) * kEntrySize;
                const uint16_t senseWord = ReadU16(entry + kEntrySenseWordOffset);
                if (EntryKey(j) != key || entry[kEntryCodeOffset] == kHiddenSenseCode ||
                    senseWord == 0 || senseWord >= total) {
                    continue;
                }
                codes.push_back(entry[kEntryCodeOffset]);
                texts.push_back(Decode(EntryText(senseWord)));
            }
            const Answer answer = Check(session, LookupSenses, Decode(key));
            EXPECT_EQ(answer.status, codes.empty() ? StatusNotFound : StatusOk) << key;
            EXPECT_EQ(answer.codes, codes) << key;
            EXPECT_EQ(answer.texts, texts) << key;
        }
        EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
    }
}

// What the bounds of the fields give, case by case. The files change one field of this
// lexicon: "alpha" has the senses (0, "alpha") with the words "beta" + note "rare" (128) and
// "gamma" styled slang (132), and (2, "beta") with the word "alpha" (128); "beta" has
// (1, "beta") with "alpha" (129); "gamma" has (4, "gamma") without words.
struct Expected {
    const char* file;
    const char* word;
    int32_t mode;
    int32_t sense;
    StatusCode status;
    std::vector<uint32_t> codes;
    std::vector<const char*> texts; // UTF-8
};

const Expected kExpected[] = {
    {"load-well-formed", "alpha", LookupSenses, 0, StatusOk, {0, 2}, {"alpha", "beta"}},
    {"load-well-formed", "alpha", LookupSynonyms, 0, StatusOk, {128, 132}, {"beta rare", "gamma"}},
    {"load-well-formed", "alpha", LookupSynonyms, 1, StatusOk, {128}, {"alpha"}},
    {"load-well-formed", "beta", LookupSynonyms, 0, StatusOk, {129}, {"alpha"}},
    {"load-well-formed", "gamma", LookupSynonyms, 0, StatusOk, {137}, {""}},
    {"load-well-formed", "delta", LookupSenses, 0, StatusNotFound, {}, {}},
    {"load-bytes-before-trailer",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 132},
     {"beta rare", "gamma"}},
    {"load-sixteen-zero-bytes", "alpha", LookupSenses, 0, StatusNotFound, {}, {}},
    {"load-no-entries-but-links", "alpha", LookupSenses, 0, StatusNotFound, {}, {}},
    {"load-no-notes-no-styles",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 130},
     {"beta", "gamma"}},
    // Only the links inside the table are listed; the one left equals the sense's text.
    {"load-link-range-past-end-2", "alpha", LookupSynonyms, 0, StatusOk, {129}, {""}},
    {"load-link-range-past-end-100", "alpha", LookupSynonyms, 0, StatusOk, {129}, {""}},
    {"load-link-count-0", "beta", LookupSynonyms, 0, StatusOk, {137}, {""}},
    {"load-link-count-101", "beta", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-link-count-255", "beta", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-negative", "alpha", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-int-min", "alpha", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-at-total", "alpha", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-after-total", "alpha", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-int-max", "alpha", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-first-link-last", "alpha", LookupSynonyms, 0, StatusOk, {129}, {""}},
    {"load-sense-word-zero", "alpha", LookupSenses, 0, StatusOk, {0}, {"alpha"}},
    {"load-sense-word-last", "alpha", LookupSenses, 0, StatusOk, {0, 2}, {"alpha", "gamma"}},
    {"load-sense-word-at-total", "alpha", LookupSenses, 0, StatusOk, {0}, {"alpha"}},
    {"load-sense-word-max", "alpha", LookupSenses, 0, StatusOk, {0}, {"alpha"}},
    {"load-target-zero", "alpha", LookupSynonyms, 0, StatusOk, {128, 132}, {"", "gamma"}},
    {"load-target-zero", "beta", LookupSynonyms, 0, StatusOk, {129}, {""}},
    {"load-target-last", "alpha", LookupSynonyms, 0, StatusOk, {128, 132}, {"gamma", "gamma"}},
    {"load-target-at-total", "alpha", LookupSynonyms, 0, StatusOk, {132}, {"gamma"}},
    {"load-target-at-total", "beta", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-target-max", "alpha", LookupSynonyms, 0, StatusOk, {132}, {"gamma"}},
    {"load-target-max", "beta", LookupSynonyms, 0, StatusNoSynonyms, {}, {}},
    {"load-note-style-index-at-total",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 132},
     {"beta", "gamma"}},
    {"load-note-style-index-max",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 132},
     {"beta", "gamma"}},
    // A note without a zero byte is its whole record; a style without one is no label.
    {"load-records-without-zero-byte",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 134},
     {"beta nnnnnnnnnn", "gamma"}},
    {"load-records-without-zero-byte",
     "alpha",
     LookupSynonyms,
     1,
     StatusOk,
     {134},
     {"alpha nnnnnnnnnn"}},
    {"load-all-records-without-zero-byte",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {134, 134},
     {"alpha אאאאאאאאאא", "alpha בבבבבבבבבב"}},
    // A 24-byte text ends at its terminator, which is shown but is no part of the key.
    {"load-entry-text-without-zero-byte",
     "alpha",
     LookupSenses,
     0,
     StatusOk,
     {0, 2},
     {"alpha", "omegaxxxxxxxxxxxxxxxxxxxא"}},
    {"load-entry-text-without-zero-byte",
     "alpha",
     LookupSynonyms,
     0,
     StatusOk,
     {128, 132},
     {"omegaxxxxxxxxxxxxxxxxxxxא rare", "gamma"}},
    {"load-entry-text-without-zero-byte",
     "omegaxxxxxxxxxxxxxxxxxxx",
     LookupSenses,
     0,
     StatusOk,
     {0},
     {"omegaxxxxxxxxxxxxxxxxxxxא"}},
    {"load-entry-text-without-zero-byte",
     "omegaxxxxxxxxxxxxxxxxxxxא",
     LookupSenses,
     0,
     StatusNotFound,
     {},
     {}},
    {"load-run-all-hidden", "alpha", LookupSenses, 0, StatusNotFound, {}, {}},
};

TEST_F(ReliabilityMalformed, FieldBoundsGiveTheirAnswers) {
    for (const Expected& expected : kExpected) {
        SCOPED_TRACE(::testing::Message() << expected.file << " " << expected.word << " mode "
                                          << expected.mode << " sense " << expected.sense);
        ASSERT_EQ(Open(std::string(expected.file) + ".lex"), StatusOk);
        const Answer answer =
            Check(session, expected.mode, FromUtf8(expected.word), expected.sense);
        EXPECT_EQ(answer.status, expected.status);
        EXPECT_EQ(answer.codes, expected.codes);
        std::vector<WString> texts;
        for (const char* text : expected.texts) texts.push_back(FromUtf8(text));
        EXPECT_EQ(answer.texts, texts);
        ASSERT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
    }
}

// A sense of 100 words lists all of them but those equal to the sense's own text.
TEST_F(ReliabilityMalformed, AHundredLinksAreListed) {
    ASSERT_EQ(Open("load-link-count-100.lex"), StatusOk);
    const Answer answer = Check(session, LookupSynonyms, W(u"beta"), 0);
    ASSERT_EQ(answer.status, StatusOk);
    EXPECT_EQ(answer.codeCount, 75); // the 25 links to "beta" itself are left out
    EXPECT_EQ(std::count(answer.texts.begin(), answer.texts.end(), W(u"beta")), 0);
    // The code test counts every listed word, also those left out.
    EXPECT_EQ(Check(session, LookupSynonyms, W(u"beta"), 0, 4096, 99).status, StatusBufferTooSmall);
    EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
}

} // namespace
