// Senses made for words that are only listed: what each listed word answers, the words that get
// none, merging and the bound per word, the limits of the file, and the round trips through dump
// and MyThes export that leave the made senses to the compiler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "dump.h"
#include "labels.h"
#include "mythes.h"
#include "support.h"
#include "text.h"

namespace thes::tools::test {
namespace {

// A lookup's senses in one line: "CODE SENSE: WORD/CODE ...; ...", the words as the engine
// lists them (notes appended, the sense word kept), "-" for the placeholder of a sense without
// words.
std::string Render(const std::vector<ListedSense>& senses) {
    std::string out;
    for (const ListedSense& sense : senses) {
        if (!out.empty()) out += "; ";
        out += std::to_string(sense.sense.code) + " " + Cp1255ToUtf8(sense.sense.text) + ":";
        for (const ListedItem& word : sense.words) {
            out += word.code == kPlaceholderCode
                       ? std::string(" -")
                       : " " + Cp1255ToUtf8(word.text) + "/" + std::to_string(word.code);
        }
    }
    return out;
}

std::map<std::string, std::string> RenderAll(const std::vector<uint8_t>& bytes) {
    std::map<std::string, std::string> all;
    for (const auto& [key, senses] : AllAnswers(FileOf(bytes))) {
        all[Cp1255ToUtf8(key)] = Render(senses);
    }
    return all;
}

// One word in one group, in two, with an opposite, with labels and a note; a word that is a
// headword; words that get nothing (opposites, related words, hyponyms, a word that shares a
// headword's key, one that lookups cannot find, words of a hidden or withheld sense); a group
// that gives a word only words an earlier one gave it.
const char* const kGroups = "headword happy\n"
                            "  sense adjective happy\n"
                            "    synonyms glad\n"
                            "    synonyms cheerful [style: סלנג]\n"
                            "    synonyms joyful [note: at]\n"
                            "    opposite sad\n"
                            "    related smile\n"
                            "    hyponym ecstatic\n"
                            "  sense verb rejoice\n"
                            "    synonyms rejoice\n"
                            "    synonym exult [style: ספרותית]\n"
                            "    opposite mourn\n"
                            "headword content\n"
                            "  sense adjective content\n"
                            "    synonyms glad\n"
                            "    synonyms satisfied\n"
                            "headword sad\n"
                            "  sense adjective sad\n"
                            "    synonyms glum\n"
                            "    opposite happy\n"
                            "headword tree\n"
                            "  sense noun tree\n"
                            "    synonyms tr-ee\n"
                            "    synonyms oak1\n"
                            "    synonyms wood\n"
                            "headword big\n"
                            "  sense adjective big\n"
                            "    synonyms huge\n"
                            "    synonyms large\n"
                            "    synonyms vast\n"
                            "headword large\n"
                            "  sense adjective large\n"
                            "    synonyms big\n"
                            "    synonyms huge\n"
                            "headword quiet\n"
                            "  sense hidden quiet\n"
                            "    synonyms still\n"
                            "  sense adverb hush [words: none]\n"
                            "  sense adverb\n"
                            "    synonyms calm\n";

TEST(Groups, EveryListedSynonymAnswersWithTheSensesOfItsGroups) {
    const Compiled compiled = CompileText(kGroups);
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    // Groups in the order of the file (by key): content before happy.
    const std::map<std::string, std::string> expected = {
        {"big", "1 big: huge/128 large/128 vast/128"},
        {"content", "1 content: glad/128 satisfied/128"},
        {"happy", "1 happy: glad/128 cheerful/132 joyful at/128 sad/130 smile/65 ecstatic/129; "
                  "2 rejoice: rejoice/128 exult/136 mourn/130"},
        {"large", "1 large: big/128 huge/128"},
        {"quiet", "4 hush:"}, // its withheld sense; the others are not listed
        {"sad", "1 sad: glum/128 happy/130"},
        {"tree", "0 tree: tr-ee/128 oak1/128 wood/128"},
        // in two groups
        {"glad", "1 content: satisfied/128; 1 happy: cheerful/132 joyful at/128 sad/130"},
        // with a register label and with a note: their own labels stay in their group
        {"cheerful", "1 happy: glad/128 joyful at/128 sad/130"},
        {"joyful", "1 happy: glad/128 cheerful/132 sad/130"},
        {"satisfied", "1 content: glad/128"},
        // the headword first where the sense word is not the headword, the sense word kept
        {"rejoice", "2 rejoice: happy/128 exult/136 mourn/130"},
        {"exult", "2 rejoice: happy/128 rejoice/128 mourn/130"},
        // a group whose only other word is an opposite
        {"glum", "1 sad: happy/130"},
        // words that share the headword's key, or that lookups cannot find, are left out
        {"wood", "0 tree: tr-ee/128 oak1/128"},
        // large gives huge only words that big gave it: one sense
        {"huge", "1 big: large/128 vast/128"},
        {"vast", "1 big: huge/128 large/128"},
    };
    std::map<std::string, std::string> answers = RenderAll(compiled.bytes);
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(compiled.groups.senses, 11u);
    EXPECT_EQ(compiled.groups.words, 10u);
    EXPECT_EQ(compiled.groups.merged, 1u);
    EXPECT_TRUE(compiled.groups.dropped.empty());

    // The written senses answer as they do without groups; the made ones are marked.
    const Compiled plain = CompileText(kGroups, "test.lexsrc", {false});
    ASSERT_TRUE(plain.ok);
    for (const auto& [key, shown] : RenderAll(plain.bytes)) EXPECT_EQ(answers[key], shown) << key;
    const LexiconFile file = FileOf(compiled.bytes);
    size_t marked = 0;
    for (int32_t i = 0; i < file.totals.entryTotal; ++i) {
        marked += ReadEntryRecord(file.Entry(i)).reserved == kMadeSenseMark;
    }
    EXPECT_EQ(marked, compiled.groups.senses);
    EXPECT_FALSE(HasMadeSenses(FileOf(plain.bytes)));
}

TEST(Groups, AtMostEightSensesAWordInGroupOrder) {
    std::string source;
    for (size_t k = 0; k < 10; ++k) {
        const std::string group = "g" + Letters(k, 1);
        source += "headword " + group + "\n  sense noun " + group + "\n    synonyms shared\n" +
                  "    synonyms " + group + "x\n";
    }
    const Compiled compiled = CompileText(source);
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    EXPECT_EQ(compiled.groups.overBound, 2u);
    const auto answers = AllAnswers(FileOf(compiled.bytes));
    const auto& shared = answers.at("shared");
    ASSERT_EQ(shared.size(), kMaxMadeSenses);
    for (size_t k = 0; k < shared.size(); ++k) {
        EXPECT_EQ(shared[k].sense.text, "g" + Letters(k, 1));
    }
}

// A sense list that made senses of words with one key would overflow: the last groups' senses
// are dropped, the written ones stay.
TEST(Groups, MadeSensesBeyondTheSenseListAreDroppedLastGroupsFirst) {
    // 25 words that differ only in '-', each listed in 8 groups with 24-byte sense words: 200
    // senses of 26 bytes for one lookup, of which 196 fit.
    std::vector<std::string> variants;
    for (unsigned mask = 0; variants.size() < 25; ++mask) {
        std::string word = "a";
        for (unsigned gap = 0; gap < 5; ++gap) {
            word += (mask >> gap & 1 ? "-" : "") + Letters(gap + 1, 1);
        }
        variants.push_back(word);
    }
    std::string source;
    for (size_t k = 0; k < 8; ++k) {
        const std::string group = "h" + Letters(k, 1);
        source += "headword " + group + "\n  sense noun " + group + std::string(22, 'w') + "\n";
        for (const std::string& word : variants) source += "    synonyms " + word + "\n";
    }
    const Compiled compiled = CompileText(source);
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    ASSERT_EQ(compiled.groups.dropped.size(), 1u);
    EXPECT_NE(compiled.groups.dropped.begin()->first.find("5120-byte sense list"),
              std::string::npos);
    EXPECT_EQ(compiled.groups.dropped.begin()->second, 4u);
    EXPECT_EQ(compiled.groups.senses, 196u);
    const auto answers = AllAnswers(FileOf(compiled.bytes));
    const auto& run = answers.at("abcdef");
    EXPECT_EQ(run.size(), 196u);
    size_t fromLast = 0;
    for (const ListedSense& sense : run) fromLast += sense.sense.text[1] == 'h';
    EXPECT_EQ(fromLast, 21u);
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(answers.at("h" + Letters(k, 1)).size(), 1u);

    // thes compile says so, and writes the file.
    TempDir dir;
    WriteFile(dir.File("full.lexsrc"), source);
    const ThesRun compile =
        RunThes({"compile", dir.File("full.lexsrc"), "-o", dir.File("full.thes")});
    EXPECT_EQ(compile.exit, 0) << compile.err;
    EXPECT_NE(compile.err.find("thes compile: made 196 senses for 25 words that are only listed\n"
                               "thes compile: warning: dropped 4 made senses beyond the engine's "
                               "5120-byte sense list of their word\n"
                               "thes compile: the first dropped: '"),
              std::string::npos)
        << compile.err;
    EXPECT_NE(compile.err.find("' from the sense 'hh" + std::string(22, 'w') + "' of 'hh' (" +
                               dir.File("full.lexsrc") + ":"),
              std::string::npos)
        << compile.err;
    EXPECT_EQ(ReadFile(dir.File("full.thes")),
              std::string(compiled.bytes.begin(), compiled.bytes.end()));
}

// A lexicon whose last listed word "zzzzz" is entry base + 2 without groups, where "ab" is
// listed in three groups (ac, ad, ae): its second and third made senses each move "zzzzz" on by
// one entry.
SourceLexicon NearTheEntryLimit(size_t base) {
    SourceLexicon lexicon = WithFillers(base - 9, false);
    lexicon.headwords[0].senses[0].words[0].relation = kRelatedRelation;
    for (const char* group : {"ac", "ad", "ae"}) {
        SourceHeadword headword;
        headword.text.bytes = group;
        SourceSense sense;
        sense.hasWord = true;
        sense.word.bytes = group;
        for (const std::string& text : {std::string("ab"), std::string(group) + "x"}) {
            SourceWord word;
            word.text.bytes = text;
            sense.words.push_back(word);
        }
        headword.senses.push_back(sense);
        lexicon.headwords.push_back(headword);
    }
    return lexicon;
}

TEST(Groups, MadeSensesThatWouldPushAListedWordBeyondEntry65535AreDropped) {
    const struct {
        size_t zzzzz;    // its entry without groups
        size_t abSenses; // made senses of "ab"
        size_t dropped;
    } cases[] = {{65533, 3, 0}, {65534, 2, 1}, {65535, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zzzzz);
        const SourceLexicon lexicon = NearTheEntryLimit(c.zzzzz);
        const Compiled plain = CompileModel(lexicon, {false});
        ASSERT_TRUE(plain.ok) << ::testing::PrintToString(plain.messages);
        ASSERT_EQ(EntryText(FileOf(plain.bytes), static_cast<int32_t>(c.zzzzz)), "zzzzz");
        const Compiled compiled = CompileModel(lexicon);
        ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
        const auto answers = AllAnswers(FileOf(compiled.bytes));
        ASSERT_EQ(answers.at("ab").size(), c.abSenses);
        EXPECT_EQ(answers.at("ab").back().sense.text,
                  std::string("a") + static_cast<char>('c' + c.abSenses - 1));
        size_t dropped = 0;
        for (const auto& [why, count] : compiled.groups.dropped) {
            EXPECT_NE(why.find("beyond entry 65535"), std::string::npos);
            dropped += count;
        }
        EXPECT_EQ(dropped, c.dropped);
        if (c.dropped > 0) {
            EXPECT_EQ(compiled.groups.firstDropped.rfind("'ab' from the sense '", 0), 0u)
                << compiled.groups.firstDropped;
        }
        // The written senses answer as without groups.
        const auto written = AllAnswers(FileOf(plain.bytes));
        for (const auto& [key, senses] : written) EXPECT_EQ(answers.at(key), senses);
    }
    // A source that does not fit without groups fails as it did.
    const Compiled beyond = CompileModel(NearTheEntryLimit(65536));
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.messages, CompileModel(NearTheEntryLimit(65536), {false}).messages);

    // A made sense that would name a headword beyond entry 65535 ("zz", a group whose sense word
    // "ag" is not its headword) is dropped.
    SourceLexicon late = WithFillers(65540, false);
    SourceHeadword zz;
    zz.text.bytes = "zz";
    zz.senses.emplace_back();
    zz.senses[0].hasWord = true;
    zz.senses[0].word.bytes = "ag";
    zz.senses[0].words.emplace_back();
    zz.senses[0].words[0].text.bytes = "ah";
    late.headwords.push_back(zz);
    late.headwords[0].senses[0].words[0].text.bytes = "ai"; // keep the lexicon within its limit
    const Compiled dropped = CompileModel(late);
    ASSERT_TRUE(dropped.ok) << ::testing::PrintToString(dropped.messages);
    EXPECT_EQ(dropped.groups.dropped.size(), 1u);
    const auto answers = AllAnswers(FileOf(dropped.bytes));
    EXPECT_EQ(answers.count("ah"), 0u);
    EXPECT_EQ(answers.count("ai"), 1u);
    EXPECT_EQ(answers.count("zz"), 1u);
}

// The dump of a lexicon with made senses is its source as written; compiling it gives the same
// bytes. --all writes the made senses too, under comments, for the same answers.
TEST(Groups, DumpLeavesMadeSensesToTheCompiler) {
    const Compiled compiled = CompileText(kGroups);
    const Compiled plain = CompileText(kGroups, "test.lexsrc", {false});
    ASSERT_TRUE(compiled.ok && plain.ok);
    const LexiconFile file = FileOf(compiled.bytes);
    SourceLexicon source;
    std::vector<std::string> warnings;
    const CompileOptions options = DumpLexicon(file, "groups", source, warnings);
    EXPECT_TRUE(options.groups);
    EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
    SourceLexicon fromPlain;
    EXPECT_FALSE(DumpLexicon(FileOf(plain.bytes), "plain", fromPlain, warnings).groups);
    EXPECT_EQ(FormatSource(source, {}), FormatSource(fromPlain, {}));
    EXPECT_EQ(CompileText(FormatSource(source, {})).bytes, compiled.bytes);
    EXPECT_TRUE(CheckDump(file, source).identical);
    // The file without groups comes back from --no-groups only, and the check says so.
    const DumpCheck noGroups = CheckDump(FileOf(plain.bytes), fromPlain);
    EXPECT_TRUE(noGroups.identical);
    EXPECT_TRUE(noGroups.needsNoGroups);

    SourceLexicon all;
    EXPECT_FALSE(DumpLexicon(file, "groups", all, warnings, {true}).groups);
    const std::string text = FormatSource(all, {});
    EXPECT_NE(text.find("# made by thes compile: a sense for each group the word is listed in\n"
                        "headword glad\n"
                        "  sense adjective content\n"
                        "    synonyms satisfied\n"
                        "  sense adjective happy\n"
                        "    synonyms cheerful [style: סלנג]\n"
                        "    synonyms joyful [note: at]\n"
                        "    opposite sad\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(all.headwords.size(), source.headwords.size() + compiled.groups.words);
    const DumpCheck check = CheckDump(file, all, {false});
    EXPECT_FALSE(check.identical);
    EXPECT_TRUE(check.sameAnswers) << check.firstDifference;
}

TEST(Groups, CompileReportsAndNoGroupsKeepsTheOldLayout) {
    TempDir dir;
    WriteFile(dir.File("groups.lexsrc"), kGroups);
    const ThesRun on = RunThes({"compile", dir.File("groups.lexsrc"), "-o", dir.File("on.thes")});
    EXPECT_EQ(on.exit, 0) << on.err;
    EXPECT_EQ(on.err, "thes compile: made 11 senses for 10 words that are only listed; 1 merged "
                      "into an earlier one\n");
    const ThesRun off =
        RunThes({"compile", "--no-groups", dir.File("groups.lexsrc"), "-o", dir.File("off.thes")});
    EXPECT_EQ(off.exit, 0) << off.err;
    EXPECT_EQ(off.err, "");
    const Compiled plain = CompileText(kGroups, "test.lexsrc", {false});
    EXPECT_EQ(ReadFile(dir.File("off.thes")), std::string(plain.bytes.begin(), plain.bytes.end()));

    // dump | compile gives each file back; the dump of the file without groups says how.
    const ThesRun dumpOff = RunThes({"dump", dir.File("off.thes"), "-o", dir.File("off.lexsrc")});
    EXPECT_EQ(dumpOff.exit, 0) << dumpOff.err;
    EXPECT_NE(ReadFile(dir.File("off.lexsrc")).find("thes compile --no-groups gives it back"),
              std::string::npos);
    const ThesRun dumpOn = RunThes({"dump", dir.File("on.thes"), "-o", dir.File("on.lexsrc")});
    EXPECT_EQ(dumpOn.exit, 0) << dumpOn.err;
    EXPECT_EQ(dumpOn.err, "");
    ASSERT_EQ(RunThes({"compile", dir.File("on.lexsrc"), "-o", dir.File("again.thes")}).exit, 0);
    EXPECT_EQ(ReadFile(dir.File("again.thes")), ReadFile(dir.File("on.thes")));
    const ThesRun all = RunThes({"dump", "--all", dir.File("on.thes")});
    EXPECT_EQ(all.exit, 0) << all.err;
    EXPECT_NE(all.out.find("\nheadword glum\n  sense adjective sad\n    opposite happy\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.err.find("same answers, not the same bytes"), std::string::npos) << all.err;
}

// Senses marked as made that the compiler would not make from the rest (a file another tool
// wrote) are dumped as senses, so that the dump still answers as the file does.
TEST(Groups, DumpWritesMarkedSensesThatDoNotFollowFromTheRest) {
    Compiled compiled = CompileText(kGroups, "test.lexsrc", {false});
    ASSERT_TRUE(compiled.ok);
    // Mark the first sense of "happy" as made.
    const LexiconFile plain = FileOf(compiled.bytes);
    int32_t happy = 0;
    while (EntryText(plain, happy) != "happy") ++happy;
    const size_t reserved = static_cast<size_t>(happy) * kEntrySize + kEntryTerminatorOffset + 1;
    compiled.bytes[reserved] = kMadeSenseMark;
    const LexiconFile file = FileOf(compiled.bytes);
    SourceLexicon source;
    std::vector<std::string> warnings;
    const CompileOptions options = DumpLexicon(file, "marked", source, warnings);
    EXPECT_FALSE(options.groups);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("written as senses"), std::string::npos);
    const DumpCheck check = CheckDump(file, source, options);
    EXPECT_TRUE(check.sameAnswers) << check.firstDifference;
}

// A word of the bundled lexicon that is only listed: one word, unlabelled, no headword's key,
// listed as a synonym in exactly one sense, an adjective sense named by another word than its
// headword; with that sense and its headword. Chosen from the sources, which keep growing.
struct ListedOnly {
    std::string word;
    std::string senseWord;
    std::string headword;
};

std::string WithoutHyphens(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

ListedOnly FindListedOnlyWord(const SourceLexicon& lexicon) {
    std::set<std::string> keys;
    for (const SourceHeadword& headword : lexicon.headwords) {
        keys.insert(WithoutHyphens(headword.text.bytes));
    }
    std::map<std::string, int> groups;
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            for (const SourceWord& word : sense.words) {
                if (IsSynonymRelation(word.relation)) {
                    ++groups[word.text.bytes];
                }
            }
        }
    }
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            if (sense.code != 1 || !sense.hasWord || sense.word.bytes == headword.text.bytes) {
                continue;
            }
            for (const SourceWord& word : sense.words) {
                const std::string& text = word.text.bytes;
                if (word.relation != kSynonymsRelation || word.hasStyle || word.hasNote ||
                    text == sense.word.bytes || text.find_first_of(" -") != std::string::npos ||
                    keys.count(text) > 0 || groups[text] != 1) {
                    continue;
                }
                return {Cp1255ToUtf8(text), Cp1255ToUtf8(sense.word.bytes),
                        Cp1255ToUtf8(headword.text.bytes)};
            }
        }
    }
    return {};
}

SourceLexicon BundledModel() {
    SourceLexicon lexicon;
    std::vector<Diagnostic> diagnostics;
    ParseSource(BundledHebrewSource(), "hebrew", lexicon, diagnostics);
    EXPECT_FALSE(HasErrors(diagnostics));
    return lexicon;
}

// The bundled lexicon: every word listed as a synonym is found, through the engine; the written
// senses answer as without groups; the export to MyThes carries the made senses.
TEST(Groups, BundledLexiconFindsEveryListedSynonym) {
    if (BundledHebrewSource().empty()) GTEST_SKIP() << "no sources in " THES_HEBREW_SOURCE_DIR;
    const SourceLexicon lexicon = BundledModel();
    std::set<std::string> synonyms;
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            for (const SourceWord& word : sense.words) {
                if (IsSynonymRelation(word.relation)) {
                    synonyms.insert(Cp1255ToUtf8(word.text.bytes));
                }
            }
        }
    }
    ASSERT_GT(synonyms.size(), 1000u);
    std::string input;
    for (const std::string& word : synonyms) input += word + "\n";
    const ThesRun run = RunThes({"lookup", "--json", "--lexicon", THES_BUNDLED_LEXICON}, input);
    EXPECT_EQ(run.exit, 0) << run.err;
    const nlohmann::json answers = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(answers.is_array());
    ASSERT_EQ(answers.size(), synonyms.size());
    for (const auto& answer : answers) EXPECT_EQ(answer["status"], "found") << answer["word"];

    const Compiled compiled = CompileModel(lexicon);
    const Compiled plain = CompileModel(lexicon, {false});
    ASSERT_TRUE(compiled.ok && plain.ok);
    EXPECT_EQ(ReadFile(THES_BUNDLED_LEXICON),
              std::string(compiled.bytes.begin(), compiled.bytes.end()));
    EXPECT_TRUE(compiled.groups.dropped.empty());
    const auto withGroups = AllAnswers(FileOf(compiled.bytes));
    for (const auto& [key, senses] : AllAnswers(FileOf(plain.bytes))) {
        EXPECT_EQ(withGroups.at(key), senses) << Cp1255ToUtf8(key);
    }

    const ListedOnly listed = FindListedOnlyWord(lexicon);
    ASSERT_FALSE(listed.word.empty());
    std::string dat;
    std::string idx;
    ExportReport report;
    ExportMyThes(FileOf(compiled.bytes), dat, idx, report);
    const std::string record =
        "\n" + listed.word + "|1\n(adj)|" + listed.senseWord + "|" + listed.headword + "|";
    EXPECT_NE(dat.find(record), std::string::npos) << record;
}

TEST(Groups, ANewUserLooksUpAListedWord) {
    if (BundledHebrewSource().empty()) GTEST_SKIP() << "no sources in " THES_HEBREW_SOURCE_DIR;
    const ListedOnly listed = FindListedOnlyWord(BundledModel());
    ASSERT_FALSE(listed.word.empty());
    const ThesRun run = RunThes({"lookup", listed.word});
    EXPECT_EQ(run.exit, 0) << run.err;
    const std::string expected = listed.word + "\n  1. " + listed.senseWord + " (ת')\n     " +
                                 listed.headword + " (נרדפות)\n";
    EXPECT_EQ(run.out.rfind(expected, 0), 0u) << run.out;
}

} // namespace
} // namespace thes::tools::test
