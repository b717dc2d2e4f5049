// Round trips through thes dump: a lexicon thes compile wrote comes back as source that compiles
// to the same bytes; any other valid lexicon comes back as source with the same answers, checked
// here both by the tools' own reading of the format and through the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <random>

#include "dump.h"
#include "lexicon/writer.h"
#include "mythes.h"
#include "support.h"
#include "text.h"

namespace thes::tools::test {
namespace {

// The dump of a lexicon, as text, with no header.
std::string DumpText(const std::vector<uint8_t>& bytes) {
    SourceLexicon source;
    std::vector<std::string> warnings;
    DumpLexicon(FileOf(bytes), "lexicon", source, warnings);
    return FormatSource(source, {});
}

// Source text without its leading comment lines and the blank line after them.
std::string WithoutHeader(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    if (at < text.size() && text[at] == '\n') ++at;
    return text.substr(at);
}

TEST(RoundTrip, FixtureSourceComesBackInCanonicalLayoutAndSameBytes) {
    const std::string canonical = ReadFile(THES_TOOLS_TEST_DATA "/canonical.lexsrc");
    for (const char* name : {"edges.lexsrc", "canonical.lexsrc"}) {
        SCOPED_TRACE(name);
        const Compiled compiled =
            CompileText(ReadFile(std::string(THES_TOOLS_TEST_DATA "/") + name), name);
        ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
        const std::string dumped = DumpText(compiled.bytes);
        EXPECT_EQ(dumped, WithoutHeader(canonical));
        const Compiled again = CompileText(dumped);
        ASSERT_TRUE(again.ok) << ::testing::PrintToString(again.messages);
        EXPECT_EQ(again.bytes, compiled.bytes);
    }
}

TEST(RoundTrip, BundledHebrewLexiconComesBackByteForByte) {
    const std::string source = BundledHebrewSource();
    if (source.empty()) GTEST_SKIP() << "no sources in " THES_HEBREW_SOURCE_DIR;
    const Compiled compiled = CompileText(source, "hebrew");
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    const std::string dumped = DumpText(compiled.bytes);
    const Compiled again = CompileText(dumped);
    ASSERT_TRUE(again.ok) << ::testing::PrintToString(again.messages);
    EXPECT_EQ(again.bytes, compiled.bytes);
    EXPECT_EQ(DumpText(again.bytes), dumped);
}

TEST(RoundTrip, ImportedMyThesLexiconComesBackByteForByte) {
    const std::string dat = ReadFile(THES_MYTHES_EN_US);
    if (dat.empty()) GTEST_SKIP() << "no " THES_MYTHES_EN_US;
    SourceLexicon lexicon;
    ImportReport report;
    ImportOptions options;
    options.limit = 400;
    std::string error;
    ASSERT_TRUE(ImportMyThes(dat, "en", options, lexicon, report, error)) << error;
    const Compiled compiled = CompileText(FormatSource(lexicon, {}));
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    EXPECT_EQ(CompileText(DumpText(compiled.bytes)).bytes, compiled.bytes);
}

// A valid lexicon that thes compile would never write: entry 0 a real headword, a run whose
// texts are out of text order, senses the sense list leaves out, link counts and first links
// outside their bounds, links to entries outside the table, a link range past the end of the
// table, notes and styles at their tables' totals, a style record without a zero byte, bytes
// the code page leaves undefined, reserved and terminator bytes that are not 0.
LexiconImage UnusualImage() {
    LexiconImage image;
    auto entry = [&](std::string text, uint8_t code, uint16_t senseWord) -> WriterEntry& {
        WriterEntry record;
        record.text = std::move(text);
        record.code = code;
        record.senseWord = senseWord;
        image.entries.push_back(record);
        return image.entries.back();
    };
    auto links = [&](WriterEntry& owner, std::vector<WriterLink> list) {
        owner.firstLink = static_cast<int32_t>(image.links.size());
        owner.linkCount = static_cast<uint8_t>(list.size());
        image.links.insert(image.links.end(), list.begin(), list.end());
    };
    links(entry("aa", 0, 1), {{0, 128, 0, 0}, {4, 130, 1, 0}, {900, 128, 0, 0}, {1, 128, 2, 5}});
    links(entry("bb", 1, 0), {{0, 128, 0, 0}}); // sense word 0: not listed
    links(entry("c-d", 2, 2), {{3, 65, 0, 1}});
    entry("cd", 0, 3);
    links(entry("c-d", 1, 5), {{5, 128, 0, 2}, {6, 129, 0, 3}, {7, 128, 0, 4}});
    links(entry("ee", 130, 5), {{0, 128, 0, 0}}); // hidden in the middle of its run
    links(entry("ee", 3, 7), {{1, 128, 3, 6}});   // note and style at their tables' totals
    entry("ff", 0, 60000);                        // sense word outside the table
    entry("gg", 0, 8).linkCount = 150;
    entry("gg", 2, 8).firstLink = -1;
    entry("gg", 4, 9).linkCount = 1;
    image.entries.back().firstLink = 100000;
    links(entry("gg", 5, 10), {{700, 128, 0, 0}}); // its only link is skipped
    WriterEntry& full = entry("hh" + std::string(22, 'x'), 0, 12);
    full.reserved = 0x1234;
    full.terminator = 0;
    WriterEntry& garbage = entry(std::string("ii\0zz", 5), 4, 13);
    garbage.terminator = 7;
    links(entry("jj\xFF\x81", 5, 14), {{0, 128, 3, 6}, {13, 136, 2, 0}});
    std::vector<WriterLink> hundred;
    for (uint16_t k = 0; k < 100; ++k) {
        hundred.push_back({static_cast<uint16_t>(k % 15), static_cast<uint8_t>(128 + k % 3),
                           static_cast<uint8_t>(k % 4), static_cast<uint8_t>(k % 7)});
    }
    links(entry("kk", 0, 15), hundred);
    // The 24-byte entry's links run past the end of the link table.
    full.firstLink = static_cast<int32_t>(image.links.size()) - 2;
    full.linkCount = 5;
    image.notes = {"n1", "", "last"};
    image.styles = {Cp("סלנג"), Cp("נדיר"), ",", std::string(25, 'x'), "", "unused"};
    return image;
}

// thes lookup --json of every word, on one lexicon file.
nlohmann::json LookupAll(const std::string& lexicon, const std::vector<std::string>& words) {
    std::string input;
    for (const std::string& word : words) input += word + "\n";
    const ThesRun run = RunThes({"lookup", "--json", "--lexicon", lexicon}, input);
    EXPECT_NE(run.exit, 2) << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
}

TEST(RoundTrip, UnusualLexiconComesBackWithTheSameAnswers) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteLexicon(UnusualImage(), bytes, error)) << error;
    const LexiconFile file = FileOf(bytes);
    SourceLexicon source;
    std::vector<std::string> warnings;
    DumpLexicon(file, "unusual", source, warnings);
    EXPECT_FALSE(warnings.empty());
    const DumpCheck check = CheckDump(file, source);
    ASSERT_TRUE(check.compiles) << ::testing::PrintToString(check.errors);
    EXPECT_FALSE(check.identical);
    EXPECT_TRUE(check.sameAnswers) << "first difference: " << check.firstDifference;

    // The same through the engine, for every key of the file and a few more words.
    const Compiled again = CompileText(FormatSource(source, {}));
    ASSERT_TRUE(again.ok) << ::testing::PrintToString(again.messages);
    TempDir dir;
    WriteFile(dir.File("unusual.thes"), std::string(bytes.begin(), bytes.end()));
    WriteFile(dir.File("again.thes"), std::string(again.bytes.begin(), again.bytes.end()));
    std::vector<std::string> words{"c-d", "zz", "a"};
    for (const EntryRun& run : EntryRuns(file)) words.push_back(Cp1255ToUtf8(run.key));
    const nlohmann::json before = LookupAll(dir.File("unusual.thes"), words);
    const nlohmann::json after = LookupAll(dir.File("again.thes"), words);
    ASSERT_TRUE(before.is_array());
    EXPECT_EQ(before.size(), words.size());
    EXPECT_EQ(before, after);
    // Sanity of the fixture: the answers are not all alike.
    size_t found = 0;
    for (const auto& answer : before) found += answer["status"] == "found";
    EXPECT_GE(found, 6u);
}

// Random valid lexicons, with every field drawn in and out of its bounds and some entries marked
// as made senses: the dump, written out as text and read back, compiles to a lexicon with the
// same answers.
TEST(RoundTrip, RandomLexiconsComeBackWithTheSameAnswers) {
    std::mt19937 random(20261218);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::string letters = std::string("ab-x \xE0\xFF[") + "\\";
    const std::vector<std::string> styles = {
        Cp("סלנג"), Cp("בלשון הדיבור"),  Cp("המונית"), Cp("נדיר"), ",", "",
        "xyz",      std::string(25, 's')};
    int answered = 0;
    int madeLeftOut = 0; // dumps that leave marked senses to the compiler
    int madeWritten = 0; // dumps that write them, as the compiler would not make them
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        LexiconImage image;
        const int entries = pick(1, 30);
        std::vector<std::string> texts;
        for (int i = 0; i < entries; ++i) {
            std::string text;
            for (int k = pick(0, 5); k > 0; --k) text.push_back(letters[size_t(pick(0, 8))]);
            texts.push_back(text);
        }
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::string& a, const std::string& b) {
                             return CompareBytes(HeadwordKey(a), HeadwordKey(b)) < 0;
                         });
        const int links = pick(0, 40);
        for (int k = pick(0, 4); k > 0; --k) {
            std::string note;
            for (int n = pick(0, 9); n > 0; --n) note.push_back(letters[size_t(pick(0, 8))]);
            image.notes.push_back(note);
        }
        for (int k = pick(0, 6); k > 0; --k) image.styles.push_back(styles[size_t(pick(0, 7))]);
        const int noteTotal = static_cast<int>(image.notes.size());
        const int styleTotal = static_cast<int>(image.styles.size());
        for (const std::string& text : texts) {
            WriterEntry entry;
            entry.text = text;
            const int codes[] = {0, 1, 2, 3, 130, 200};
            entry.code = static_cast<uint8_t>(codes[pick(0, 5)]);
            entry.senseWord = static_cast<uint16_t>(pick(0, entries + 1));
            const int counts[] = {0, 1, 2, 3, 5, 100, 101, 150};
            entry.linkCount = static_cast<uint8_t>(counts[pick(0, 7)]);
            entry.firstLink = pick(-1, links);
            if (pick(0, 3) == 0) entry.reserved = kMadeSenseMark;
            image.entries.push_back(entry);
        }
        for (int k = 0; k < links; ++k) {
            const int relations[] = {128, 130, 65, 129, 7};
            image.links.push_back({static_cast<uint16_t>(pick(0, entries + 1)),
                                   static_cast<uint8_t>(relations[pick(0, 4)]),
                                   static_cast<uint8_t>(pick(0, noteTotal + 1)),
                                   static_cast<uint8_t>(pick(0, styleTotal + 1))});
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteLexicon(image, bytes, error)) << error;
        const LexiconFile file = FileOf(bytes);
        answered += !AllAnswers(file).empty();
        SourceLexicon source;
        std::vector<std::string> warnings;
        const CompileOptions options = DumpLexicon(file, "random", source, warnings);
        madeLeftOut += options.groups;
        madeWritten += HasMadeSenses(file) && !options.groups;
        std::vector<Diagnostic> diagnostics;
        SourceLexicon reread;
        ParseSource(FormatSource(source, {}), "dump", reread, diagnostics);
        ASSERT_FALSE(HasErrors(diagnostics)) << FormatDiagnostic(reread, diagnostics.front());
        const DumpCheck check = CheckDump(file, reread, options);
        ASSERT_TRUE(check.compiles) << ::testing::PrintToString(check.errors);
        EXPECT_TRUE(check.sameAnswers) << "first difference: " << check.firstDifference << "\n"
                                       << FormatSource(source, {});
    }
    EXPECT_GT(answered, 150); // most of them answer some lookup
    // Both ways of dumping marked senses occur.
    EXPECT_GT(madeLeftOut, 0);
    EXPECT_GT(madeWritten, 0);
}

TEST(RoundTrip, DumpCommandWritesSourceAndSaysWhenBytesDiffer) {
    TempDir dir;
    const Compiled compiled = CompileText(ReadFile(THES_TOOLS_TEST_DATA "/edges.lexsrc"));
    ASSERT_TRUE(compiled.ok);
    WriteFile(dir.File("edges.thes"), std::string(compiled.bytes.begin(), compiled.bytes.end()));
    const ThesRun toStdout = RunThes({"dump", dir.File("edges.thes")});
    EXPECT_EQ(toStdout.exit, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    EXPECT_EQ(toStdout.out.rfind("# Lexicon source dumped from edges.thes\n", 0), 0u);
    EXPECT_EQ(WithoutHeader(toStdout.out), DumpText(compiled.bytes));
    const ThesRun toFile =
        RunThes({"dump", dir.File("edges.thes"), "-o", dir.File("edges.lexsrc")});
    EXPECT_EQ(toFile.exit, 0) << toFile.err;
    EXPECT_EQ(ReadFile(dir.File("edges.lexsrc")), toStdout.out);

    std::vector<uint8_t> unusual;
    std::string error;
    ASSERT_TRUE(WriteLexicon(UnusualImage(), unusual, error));
    WriteFile(dir.File("unusual.thes"), std::string(unusual.begin(), unusual.end()));
    const ThesRun notCanonical = RunThes({"dump", dir.File("unusual.thes")});
    EXPECT_EQ(notCanonical.exit, 0) << notCanonical.err;
    EXPECT_NE(notCanonical.err.find("the same answers, not the same bytes"), std::string::npos)
        << notCanonical.err;
    EXPECT_NE(notCanonical.err.find("warning: 2 links to entries outside the entry table"),
              std::string::npos)
        << notCanonical.err;

    WriteFile(dir.File("short.thes"),
              std::string(compiled.bytes.begin(), compiled.bytes.end() - 40) +
                  std::string(compiled.bytes.end() - 16, compiled.bytes.end()));
    const ThesRun truncated = RunThes({"dump", dir.File("short.thes"), "-o", dir.File("x.lexsrc")});
    EXPECT_EQ(truncated.exit, 2);
    EXPECT_NE(truncated.err.find("not a lexicon file: its trailer describes"), std::string::npos)
        << truncated.err;
    EXPECT_FALSE(std::ifstream(dir.File("x.lexsrc")).good());
}

} // namespace
} // namespace thes::tools::test
