// The hspell pipe client: the code page conversion, the parsing of hspell's answers (from the
// pipe's exact text), a live hspell where one is installed, and every way a child process can
// fail it (missing, silent, mute midway, dead, speaking another protocol) without a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "hebrew/hspell.h"
#include "support.h"

namespace thes::hebrew {
namespace {

using tools::test::TempDir;
using tools::test::WriteFile;

// Each row is one call of HspellEncode. A refused row has no expected bytes, and the loop checks
// only that a reason was given, so what a refusal leaves in bytes stays open here.
TEST(HspellCodePage, EncodesHebrewWordsAndRefusesWhatItCannotCarry) {
    struct Case {
        std::string word;
        bool ok;
        std::string bytes; // expected ISO 8859-8 bytes when ok
    };
    // ISO 8859-8 keeps the Unicode order of the letters: alef U+05D0 is 0xE0, so bet is 0xE1, tav
    // is 0xFA and final kaf U+05DA is 0xEA. The typographic marks fold to ASCII, gershayim to a
    // double quote and geresh to an apostrophe, so both spellings of צה"ל give the same four
    // bytes. One foreign character refuses the whole word, as in "בית abc", and marks without a
    // letter are refused too.
    const Case cases[] = {
        {"אבגת", true, "\xE0\xE1\xE2\xFA"},
        {"ךםןףץ", true, "\xEA\xED\xEF\xF3\xF5"},
        {"בַּיִת", true, "\xE1\xE9\xFA"}, // points dropped
        {"צה\"ל", true, "\xF6\xE4\"\xEC"},
        {"צה״ל", true, "\xF6\xE4\"\xEC"},          // gershayim
        {"ג׳ירפה", true, "\xE2'\xE9\xF8\xF4\xE4"}, // geresh
        {"abc", false, ""},
        {"בית abc", false, ""},
        {"בית־ספר", false, ""}, // maqaf
        {"בית\nספר", false, ""},
        {"\"'", false, ""},
        {"", false, ""},
        {"ב\xFF", false, ""},                   // not UTF-8
        {std::string(2 * 101, 'x'), false, ""}, // no letter at all
    };
    for (const Case& c : cases) {
        std::string bytes;
        std::string reason;
        EXPECT_EQ(HspellEncode(c.word, bytes, reason), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.word;
        } else {
            EXPECT_FALSE(reason.empty()) << c.word;
        }
    }
    std::string longWord;
    // The <= makes the word one letter longer than kHspellMaxLetters, the shortest word that must
    // be refused for its length.
    for (size_t k = 0; k <= kHspellMaxLetters; ++k) longWord += "ב";
    std::string bytes;
    std::string reason;
    EXPECT_FALSE(HspellEncode(longWord, bytes, reason));
    // Looking for "longer" makes sure the length was the ground for the refusal and not some other
    // rule.
    EXPECT_NE(reason.find("longer"), std::string::npos);
}

TEST(HspellCodePage, DecodesEveryLetterAndMarksUnassignedBytes) {
    std::string bytes;
    std::string letters;
    // The 27 letters, finals included, run from 0xE0 to 0xFA. In UTF-8 they are 0xD7 0x90 to 0xD7
    // 0xAA, so one lead byte serves them all and the second byte simply counts up.
    for (int k = 0; k < 27; ++k) {
        bytes += char(0xE0 + k);
        letters += char(0xD7);
        letters += char(0x90 + k);
    }
    EXPECT_EQ(HspellDecode(bytes), letters);
    // ASCII passes through unchanged. The comma and the bracket also end the hex escapes, which
    // would otherwise swallow a following hex digit.
    EXPECT_EQ(HspellDecode("(\xAA,\xBA)"), "(×,÷)");
    // Each byte without a character becomes its own U+FFFD (EF BF BD), so two bad bytes give two
    // marks. 0xFB is the first byte after tav.
    EXPECT_EQ(HspellDecode("\x80\xFB"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The lines of one answer exactly as `hspell -a -l` 1.4 prints them (after conversion to UTF-8).
TEST(HspellAnswers, ParsesVerdictsSplitsLemmasAndMarks) {
    const HspellAnswer prefixed =
        ParseHspellAnswer({"*", "צירוף חוקי: וב+בית", "\tבית(ע,ז,יחיד)", "\tבית(ע,ז,יחיד,סמיכות)"});
    EXPECT_EQ(prefixed.verdict, HspellVerdict::Known);
    // A fatal assertion, because the lines below index into analyses. Each tab-indented line is
    // one analysis under the heading line above it.
    ASSERT_EQ(prefixed.analyses.size(), 2u);
    EXPECT_EQ(prefixed.analyses[0].prefix, "וב");
    EXPECT_EQ(prefixed.analyses[0].base, "בית");
    EXPECT_EQ(prefixed.analyses[0].lemma, "בית");
    EXPECT_EQ(prefixed.analyses[0].partOfSpeech, PartOfSpeech::Noun);
    // The first item in the brackets is the mark that decides the part of speech; the items after
    // it become the features, so ע is missing from the list expected below.
    EXPECT_EQ(prefixed.analyses[0].mark, "ע");
    EXPECT_EQ(prefixed.analyses[1].features, (std::vector<std::string>{"ז", "יחיד", "סמיכות"}));

    // A word read both whole and with a prefix; particles and proper nouns without a lemma of
    // their own (hspell names them שונות) keep their base as their lemma.
    const HspellAnswer both =
        ParseHspellAnswer({"*", "מילה חוקית: מהר", "\tמיהר(פ,ז,2,יחיד,ציווי)", "\tשונות(x)",
                           "צירוף חוקי: מ+הר", "\tהר(ע,ז,יחיד)"});
    // Two readings stand under the first heading and one under the second. A heading without a
    // plus sign gives an empty prefix, and a new heading replaces prefix and base for the lines
    // after it.
    ASSERT_EQ(both.analyses.size(), 3u);
    EXPECT_EQ(both.analyses[0].prefix, "");
    EXPECT_EQ(both.analyses[0].lemma, "מיהר");
    EXPECT_EQ(both.analyses[0].partOfSpeech, PartOfSpeech::Verb);
    EXPECT_EQ(both.analyses[1].lemma, "מהר");
    EXPECT_EQ(both.analyses[1].partOfSpeech, PartOfSpeech::Other);
    EXPECT_EQ(both.analyses[2].prefix, "מ");
    EXPECT_EQ(both.analyses[2].lemma, "הר");

    const HspellAnswer proper =
        ParseHspellAnswer({"*", "מילה חוקית: צה\"ל", "\tשונות(ע,פרטי)", "\tגדול(ת,נ,רבים)"});
    EXPECT_EQ(proper.analyses[0].lemma, "צה\"ל");
    // The mark ע alone would mean a noun; the feature פרטי beside it turns the reading into a
    // proper noun.
    EXPECT_EQ(proper.analyses[0].partOfSpeech, PartOfSpeech::ProperNoun);
    EXPECT_EQ(proper.analyses[1].partOfSpeech, PartOfSpeech::Adjective);

    // After the colon come the suggestions, separated by a comma and a space. The # form below
    // carries none but is just as much a misspelling.
    const HspellAnswer nearMisses = ParseHspellAnswer({"& אמא 2 0: אימא, אמה"});
    EXPECT_EQ(nearMisses.verdict, HspellVerdict::Misspelled);
    EXPECT_EQ(nearMisses.suggestions, (std::vector<std::string>{"אימא", "אמה"}));
    EXPECT_EQ(ParseHspellAnswer({"# קקקק 0"}).verdict, HspellVerdict::Misspelled);
    // No lines at all is a valid answer with a verdict of its own, distinct from a misspelling.
    EXPECT_EQ(ParseHspellAnswer({}).verdict, HspellVerdict::NotHebrew);
    // A prefix alone ("ו+") has no analyses.
    EXPECT_TRUE(ParseHspellAnswer({"*", "צירוף חוקי: ו+"}).analyses.empty());
}

bool StartInstalledHspell(HspellProcess& process) {
    HspellOptions options;
    return StartHspell(process, options);
}

TEST(HspellLive, AnalysesABatchInOrder) {
    HspellProcess hspell;
    // Skipping keeps the suite passing on machines without hspell, and the reason from the failed
    // start is shown in the result.
    if (!StartInstalledHspell(hspell)) GTEST_SKIP() << "hspell unavailable: " << hspell.failure;
    std::vector<HspellAnswer> answers;
    ASSERT_TRUE(AnalyseWords(
        hspell, {"ובבית", "abc", "שמחים", "אמא", "בית־ספר", "ספריו", "הלכתי", "ילכו"}, answers))
        << hspell.failure;
    // Refused words keep their place in the answers: "abc" and the word with a maqaf are answers 1
    // and 4, so answers[k] belongs to words[k].
    ASSERT_EQ(answers.size(), 8u);
    EXPECT_EQ(answers[0].verdict, HspellVerdict::Known);
    ASSERT_FALSE(answers[0].analyses.empty());
    EXPECT_EQ(answers[0].analyses[0].prefix, "וב");
    EXPECT_EQ(answers[0].analyses[0].lemma, "בית");
    EXPECT_EQ(answers[0].analyses[0].partOfSpeech, PartOfSpeech::Noun);
    EXPECT_EQ(answers[1].verdict, HspellVerdict::Refused);
    EXPECT_EQ(answers[4].verdict, HspellVerdict::Refused);
    EXPECT_EQ(answers[3].verdict, HspellVerdict::Misspelled);
    EXPECT_FALSE(answers[3].suggestions.empty());
    // Searches all the readings, because a word can have several and the one wanted need not come
    // first.
    const auto hasLemma = [](const HspellAnswer& answer, const std::string& lemma,
                             PartOfSpeech partOfSpeech) {
        for (const HspellAnalysis& analysis : answer.analyses) {
            if (analysis.lemma == lemma && analysis.partOfSpeech == partOfSpeech) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasLemma(answers[2], "שמח", PartOfSpeech::Verb));
    EXPECT_TRUE(hasLemma(answers[5], "ספר", PartOfSpeech::Noun));
    EXPECT_TRUE(hasLemma(answers[6], "הלך", PartOfSpeech::Verb));
    EXPECT_TRUE(hasLemma(answers[7], "הלך", PartOfSpeech::Verb));
    // The same process goes on answering.
    HspellAnswer again;
    // A second request would get the wrong answer if the batch had left unread lines in the pipe.
    ASSERT_TRUE(AnalyseWord(hspell, "גדולות", again));
    EXPECT_TRUE(hasLemma(again, "גדול", PartOfSpeech::Adjective));
}

TEST(HspellLive, StreamsABatchLargerThanThePipeHolds) {
    HspellProcess hspell;
    if (!StartInstalledHspell(hspell)) GTEST_SKIP() << "hspell unavailable: " << hspell.failure;
    const std::vector<std::string> pattern{"ובבית", "xyz", "קקקקק", "שמחים", "המעון"};
    std::vector<std::string> words;
    // With this many words, a client that wrote everything before reading could deadlock: hspell
    // blocks on its full output pipe and stops reading its input.
    for (size_t k = 0; k < 20000; ++k) words.push_back(pattern[k % pattern.size()]);
    std::vector<HspellAnswer> answers;
    ASSERT_TRUE(AnalyseWords(hspell, words, answers)) << hspell.failure;
    ASSERT_EQ(answers.size(), words.size());
    // 997 leaves remainder 2 when divided by 5, so the samples visit pattern places 0, 2, 4, 1, 3
    // in turn and test every kind of word along the whole batch.
    for (size_t k = 0; k < words.size(); k += 997) {
        const HspellVerdict expected[] = {HspellVerdict::Known, HspellVerdict::Refused,
                                          HspellVerdict::Misspelled, HspellVerdict::Known,
                                          HspellVerdict::Known};
        EXPECT_EQ(answers[k].verdict, expected[k % pattern.size()]) << k;
    }
}

// A stand-in for hspell: a shell script in a temporary directory.
std::string FakeHspell(const TempDir& dir, const std::string& body) {
    const std::string path = dir.File("fake-hspell");
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    // The script must be executable to be run as a program, and it has to exist before its
    // permissions can be set. Each call overwrites the same file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(HspellFailures, EveryFailureIsReportedInTime) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string script; // empty: run a program that does not exist
        bool starts;
        std::string failure; // part of the message
    };
    // With exec the sleep replaces the shell, so there is one process to end and no orphan left
    // holding the pipe. The last script reads a line before it exits, so it dies only after a
    // request has reached it.
    const Case cases[] = {
        {"missing", "", false, "cannot run"},
        {"fails at once", "echo 'no dictionary found' >&2; exit 3", false, "no dictionary found"},
        {"never greets", "exec sleep 30", false, "did not start within"},
        {"other protocol", "echo hello; exec sleep 30", false, "began with: hello"},
        {"greets, never answers", "echo '@(#) fake'; exec sleep 30", true, "no answer within"},
        {"greets, then dies", "echo '@(#) fake'; read line; exit 0", true, "stopped answering"},
    };
    for (const Case& c : cases) {
        HspellOptions options;
        options.program = c.script.empty() ? dir.File("no-such-hspell") : FakeHspell(dir, c.script);
        // Both limits are far below the 30 seconds that the mute scripts sleep, so only a working
        // timeout lets a case end in time.
        options.startTimeoutMs = 300;
        options.answerTimeoutMs = 300;
        const auto start = std::chrono::steady_clock::now();
        HspellProcess hspell;
        const bool started = StartHspell(hspell, options);
        EXPECT_EQ(started, c.starts) << c.name << ": " << hspell.failure;
        if (started) {
            std::vector<HspellAnswer> answers;
            EXPECT_FALSE(AnalyseWords(hspell, {"בית", "ספר"}, answers)) << c.name;
            // A failed batch hands out no partial answers.
            EXPECT_TRUE(answers.empty()) << c.name;
            EXPECT_FALSE(HspellRunning(hspell)) << c.name;
            // Once failed it stays failed, and says so.
            EXPECT_FALSE(AnalyseWords(hspell, {"בית"}, answers)) << c.name;
        }
        // Checked after the second AnalyseWords, so for the cases that start, the first cause must
        // survive a further call on the dead process.
        EXPECT_NE(hspell.failure.find(c.failure), std::string::npos)
            << c.name << ": " << hspell.failure;
        // Stopping is part of the measured time, and it is also called where the start failed.
        StopHspell(hspell);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    }
    HspellOptions off;
    // An empty program is a setting and not a missing file. The table cannot hold this case, since
    // there an empty script selects a path that does not exist.
    off.program = "";
    HspellProcess hspell;
    EXPECT_FALSE(StartHspell(hspell, off));
    EXPECT_NE(hspell.failure.find("turns hspell off"), std::string::npos);
}

} // namespace
} // namespace thes::hebrew
