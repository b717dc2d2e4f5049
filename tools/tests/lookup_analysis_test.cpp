// thes lookup with word analysis, as a user meets it: words with prefixes answered with the
// prefix put back, the exact word first, --exact, the JSON of an analysed answer, inflected
// words found through hspell on the bundled lexicon, and the fallback to prefixes alone (said
// once) when hspell is missing or fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace thes::tools::test {
namespace {

// Sets THES_HSPELL for the thes runs of a test, and restores it.
struct HspellSetting {
    explicit HspellSetting(const std::string& program) {
        // The value is copied into a string before setenv runs, because the pointer getenv returns
        // may stop being valid once the variable is changed.
        if (const char* was = std::getenv("THES_HSPELL")) previous = was;
        // A variable that was unset and one that was set to nothing both leave previous empty, so
        // this flag tells them apart. The difference matters because thes reports an empty
        // THES_HSPELL in words of its own.
        hadPrevious = std::getenv("THES_HSPELL") != nullptr;
        setenv("THES_HSPELL", program.c_str(), 1);
    }
    ~HspellSetting() {
        if (hadPrevious) {
            setenv("THES_HSPELL", previous.c_str(), 1);
        } else {
            unsetenv("THES_HSPELL");
        }
    }
    // A copy would restore the variable a second time when destroyed, possibly in the middle of
    // another setting's life, so copying is ruled out.
    HspellSetting(const HspellSetting&) = delete;
    HspellSetting& operator=(const HspellSetting&) = delete;
    std::string previous;
    bool hadPrevious = false;
};

// Builds the small lexicon with thes compile itself, so a broken compile shows up here first.
// EXPECT is used since gtest's ASSERT macros cannot be used in a function that returns a value;
// after a failure the path is still returned and the lookups that follow fail as well.
std::string AnalysisLexicon(const TempDir& dir) {
    const std::string path = dir.File("analysis.thes");
    const ThesRun run = RunThes({"compile", THES_TOOLS_TEST_DATA "/analysis.lexsrc", "-o", path});
    EXPECT_EQ(run.exit, 0) << run.err;
    return path;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one byte after the last match, so overlapping matches count too: "aa"
    // occurs twice in "aaa". The part must not be empty, or each position would count.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool HspellInstalled() {
    // The result is 0 only when the shell finds hspell and it exits with 0. Standard input comes
    // from /dev/null so that the probe cannot wait for a terminal.
    return std::system("hspell -V >/dev/null 2>&1 </dev/null") == 0;
}

TEST(LookupAnalysis, PrefixedWordsAnsweredInTheirOwnForm) {
    TempDir dir;
    const std::string lexicon = AnalysisLexicon(dir);
    // An empty program name turns hspell off, so the expected answers rest on prefixes and the
    // test lexicon alone, whether or not the machine has hspell.
    const HspellSetting off("");
    struct Case {
        std::string word;
        std::string expected; // a part of the output
    };
    // Each expected text is a contiguous piece of the output, and its line breaks and indentation
    // are part of the check: two spaces and a number open a sense, five spaces a line of words.
    // For ובבית the prefix וב is cut off, בית is looked up, and וב goes back on each result, so
    // דירה is shown as ובדירה. Words listed several times check separate pieces of the same
    // answer.
    const Case cases[] = {
        {"ובבית", "ובבית → בית (וב־)\n  1. ובדירה (ש\"ע)\n     ובמעון (נרדפות)\n"},
        {"ובבית", "     ובבית אב (נרדפות)\n"}, // a phrase takes the prefix on its first word
        {"ובבית", "     ובווילה (Hyponym)\n"}, // the doubled ו
        {"הבית", "הבית → בית (ה־)\n  1. הדירה (ש\"ע)\n     המעון (נרדפות)\n"},
        {"בבית", "     במעון (נרדפות)\n"}, // the hidden article stays hidden
        {"הוורד", "הוורד → ורד (ה־)\n  1. הפרח (ש\"ע)\n     השושנה (נרדפות)\n"},
        {"וורד", "וורד → ורד (ו־)\n"},
        {"כשהספר", "כשהספר → ספר (כשה־)\n  1. כשהחיבור (ש\"ע)\n     כשהכרך (נרדפות)\n"},
        // A verb takes the conjunction and ש כש, but neither a preposition nor the article.
        {"כשספר", "  2. כשמנה (פ')\n     כשפקד (נרדפות)\n"},
        {"וספר", "  1. וחיבור (ש\"ע)\n     וכרך (נרדפות)\n  2. ומנה (פ')\n"},
        {"הרץ", "הרץ → רץ (ה־)\n  1. דהר (פ')\n     מיהר (נרדפות)\n"},
        // Headwords as they stand, although they begin with prefix letters.
        {"מספר", "מספר\n  1. ספרה (ש\"ע)\n     כמות (נרדפות)\n"},
        {"שמח", "שמח\n  1. שמח (ת')\n"},
        {"ושמח", "ושמח → שמח (ו־)\n  1. ושמח (ת')\n     ועליז (נרדפות)\n"},
    };
    for (const Case& c : cases) {
        const ThesRun run = RunThes({"lookup", "--lexicon", lexicon, c.word});
        EXPECT_EQ(run.exit, 0) << c.word << ": " << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.word << ":\n" << run.out;
    }
    // An exact answer is the only one: מספר is not also read as מ + ספר.
    const ThesRun number = RunThes({"lookup", "--lexicon", lexicon, "מספר"});
    // The arrow stands in the heading of an analysed answer, so its absence shows that the exact
    // headword was the end of the search.
    EXPECT_EQ(number.out.find("→"), std::string::npos) << number.out;
    // The verb sense is left out where a noun sense takes the preposition.
    const ThesRun counted = RunThes({"lookup", "--lexicon", lexicon, "בספר", "כשהספר"});
    EXPECT_EQ(counted.out.find("מנה"), std::string::npos) << counted.out;
    // The line above would also pass on empty output; this one shows that the noun sense was
    // really answered, with its prefix.
    EXPECT_NE(counted.out.find("     בכרך (נרדפות)\n"), std::string::npos) << counted.out;

    const ThesRun exact = RunThes({"lookup", "--exact", "--lexicon", lexicon, "ובבית", "מספר"});
    // One word not found is enough for exit code 1, even though מספר is answered in the same run.
    EXPECT_EQ(exact.exit, 1);
    // Calling rfind with position 0 can match only at the start, so this is a test for how the
    // output begins, and it fixes the order of the two words.
    EXPECT_EQ(exact.out.rfind("not found: ובבית\nמספר\n", 0), 0u) << exact.out;
    // Unlike a lookup that needs analysis, --exact gives no notice that hspell is off.
    EXPECT_EQ(exact.err, "");
}

TEST(LookupAnalysis, JsonGivesBaseAndPrefixOfEachAnswer) {
    TempDir dir;
    const std::string lexicon = AnalysisLexicon(dir);
    const HspellSetting off("");
    // One word for each shape of result: analysed, exact and not found. The last one makes the
    // exit code 1.
    const ThesRun run = RunThes({"lookup", "--json", "--lexicon", lexicon, "ובבית", "מספר", "zz"});
    EXPECT_EQ(run.exit, 1) << run.err;
    // With exceptions turned off, output that is not JSON becomes a discarded value of size 1, so
    // the size check below fails and prints the output instead of the test ending in an exception.
    const nlohmann::json all = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_EQ(all.size(), 3u) << run.out;
    const nlohmann::json& house = all[0];
    EXPECT_EQ(house["status"], "found");
    ASSERT_EQ(house["answers"].size(), 1u);
    const nlohmann::json& answer = house["answers"][0];
    EXPECT_EQ(answer["base"], "בית");
    EXPECT_EQ(answer["prefix"], "וב");
    // The hidden article is listed in parentheses among the particles, although the prefix above,
    // וב, does not contain it.
    EXPECT_EQ(answer["particles"], (nlohmann::json{"ו", "ב", "(ה)"}));
    EXPECT_EQ(answer["source"], "prefixes");
    EXPECT_EQ(answer["inflected"], false);
    EXPECT_EQ(answer["senses"][0]["text"], "ובדירה");
    EXPECT_EQ(answer["senses"][0]["base"], "דירה");
    EXPECT_EQ(answer["senses"][0]["words"][2],
              (nlohmann::json{
                  {"text", "ובווילה"}, {"base", "וילה"}, {"code", 129}, {"label", "Hyponym"}}));
    // An exact answer has its source and senses directly in the element, while an analysed one
    // keeps them inside "answers".
    EXPECT_EQ(all[1]["source"], "exact");
    EXPECT_EQ(all[1]["senses"][0]["text"], "ספרה");
    // The whole object is compared, so an extra key such as an empty "answers" would fail.
    EXPECT_EQ(all[2], (nlohmann::json{{"word", "zz"}, {"status", "not found"}}));
}

TEST(LookupAnalysis, OddInputGivesAMessageOrAPlainNotFound) {
    TempDir dir;
    const std::string lexicon = AnalysisLexicon(dir);
    struct Case {
        std::string what, input;
        int exit;
        std::string out, err;
    };
    // The NUL is added as a character or a counted string, because a plain literal converted to
    // std::string would end at it. Bad UTF-8 ends the run with 2, while text that is merely
    // unknown counts as not found and gives 1.
    const Case cases[] = {
        {"bad UTF-8", "ב\xFFבית\n", 2, "", "is not valid UTF-8"},
        {"a NUL byte", std::string("וב") + '\0' + "בית\n", 1,
         "not found: וב" + std::string(1, '\0') + "בית\n", ""},
        {"a 10,000-byte line", std::string(5000, 'x') + "בבבבב\n", 1, "not found: xxx", ""},
        {"not Hebrew", "hello world\n", 1, "not found: hello world\n", ""},
        {"prefix letters only", "ו\nושב\nכשה\n", 1, "not found: ו\nnot found: ושב\n", ""},
    };
    for (const Case& c : cases) {
        const ThesRun run = RunThes({"lookup", "--lexicon", lexicon}, c.input);
        EXPECT_EQ(run.exit, c.exit) << c.what << ": " << run.err;
        // An empty expected text is found in any output, so the bad UTF-8 case checks only the
        // exit code and the message.
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.what << ": " << run.out;
        // An empty expected message has to be compared for equality, since searching for it would
        // succeed whatever was printed.
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "") << c.what;
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
        }
    }
}

TEST(LookupAnalysis, BatchesFromStandardInputAnswerAsArgumentsDo) {
    TempDir dir;
    const std::string lexicon = AnalysisLexicon(dir);
    std::vector<std::string> words;
    std::string input;
    // 400 rounds of six words give 2,400 lookups, mixing exact, prefixed, inflected and unknown
    // words, so a slip in order or in state kept between words shows up in the comparison.
    for (int k = 0; k < 400; ++k) {
        for (const char* word : {"ובבית", "zz", "מספר", "והוורד", "שמחים", "ספריו"}) {
            words.push_back(word);
            input += std::string(word) + "\n";
        }
    }
    std::vector<std::string> arguments{"lookup", "--lexicon", lexicon};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ThesRun one = RunThes(arguments);
    const ThesRun batch = RunThes({"lookup", "--lexicon", lexicon}, input);
    EXPECT_EQ(one.exit, 1);
    EXPECT_EQ(batch.exit, 1);
    // Both runs see the same environment, so their outputs must be equal byte for byte whether or
    // not hspell is there to answer the inflected words.
    EXPECT_EQ(batch.out, one.out);
    EXPECT_EQ(Occurrences(batch.out, "והוורד → ורד (וה־)\n"), 400u);
}

TEST(LookupAnalysis, InflectedWordsFindTheirLemmaThroughHspell) {
    if (!std::filesystem::exists(THES_BUNDLED_LEXICON)) GTEST_SKIP() << "no bundled lexicon";
    if (!HspellInstalled()) GTEST_SKIP() << "hspell is not installed";
    const HspellSetting installed("hspell");
    struct Case {
        std::string word, heading;
    };
    // The heading tells how the base was reached: by hspell, by prefix and hspell together as in
    // כשהילדים, or by prefix alone as in ובבית, which names no lemma even with hspell running.
    const Case cases[] = {
        {"שמחים", "שמחים → שמח (hspell lemma)\n"},    // plural
        {"ארוכה", "ארוכה → ארוך (hspell lemma)\n"},   // feminine (no sense lists it)
        {"גדולות", "גדולות → גדול (hspell lemma)\n"}, // feminine plural
        {"הלכתי", "הלכתי → הלך (hspell lemma)\n"},    // past
        {"ילכו", "ילכו → הלך (hspell lemma)\n"},      // future
        {"ילדי", "ילדי → ילד (hspell lemma)\n"},      // construct state
        {"ספריו", "ספריו → ספר (hspell lemma)\n"},    // possessive
        {"כשהילדים", "כשהילדים → ילד (כשה־, hspell lemma)\n"},
        {"ובבית", "ובבית → בית (וב־)\n"},
    };
    std::vector<std::string> arguments{"lookup"};
    for (const Case& c : cases) arguments.push_back(c.word);
    const ThesRun run = RunThes(arguments);
    EXPECT_EQ(run.exit, 0) << run.err;
    // Nothing on standard error means that the fallback notice was not given, so hspell did
    // answer.
    EXPECT_EQ(run.err, "");
    for (const Case& c : cases) {
        EXPECT_NE(run.out.find(c.heading), std::string::npos) << c.word << ":\n" << run.out;
    }
    // The heading of the most likely reading comes first.
    EXPECT_EQ(run.out.rfind("שמחים → שמח (hspell lemma)\n", 0), 0u) << run.out;
}

TEST(LookupAnalysis, FallsBackToPrefixesWhenHspellIsMissingOrFails) {
    TempDir dir;
    const std::string lexicon = AnalysisLexicon(dir);
    const std::string dying = dir.File("dying-hspell");
    WriteFile(dying, "#!/bin/sh\necho '@(#) fake'\nread line\nexit 0\n");
    // The file must be executable, or the case would test a program that cannot be run, which the
    // first case already covers.
    std::filesystem::permissions(dying, std::filesystem::perms::owner_all);
    struct Case {
        std::string program, message;
    };
    const Case cases[] = {
        {dir.File("no-such-hspell"), "thes lookup: hspell is not available (cannot run '"},
        {"", "thes lookup: hspell is not available (THES_HSPELL is empty"},
        {dying, "thes lookup: hspell failed (hspell stopped answering"},
    };
    for (const Case& c : cases) {
        // The setting lives for one round, so the variable is restored before the next case sets
        // its own.
        const HspellSetting setting(c.program);
        const ThesRun run = RunThes({"lookup", "--lexicon", lexicon, "ובבית", "שמחים"}, "");
        // Without hspell the plural שמחים has no way to its lemma, which makes the exit code 1,
        // while ובבית is still answered through its prefix.
        EXPECT_EQ(run.exit, 1) << c.program << ": " << run.err;
        EXPECT_NE(run.out.find("ובבית → בית (וב־)\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("not found: שמחים\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("analysed by their prefixes alone\n"), std::string::npos);
        // Said once for the run, however many words need it.
        const ThesRun many = RunThes({"lookup", "--lexicon", lexicon}, "ובבית\nשמחים\nהבית\n");
        EXPECT_EQ(Occurrences(many.err, "prefixes alone"), 1u) << many.err;
        // The two matches are the headings of ובבית and הבית; שמחים, between them, is not found.
        EXPECT_EQ(Occurrences(many.out, "→ בית"), 2u) << many.out;
    }
}

} // namespace
} // namespace thes::tools::test
