// thes lint: each structure fault of a small bad source found at its line and column, what the
// conventions allow left alone, spelling and word class through a stand-in analyser with the
// exceptions of an .exceptions file, and the bundled lexicon passing every check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "lint.h"
#include "support.h"

namespace thes::tools::test {
namespace {

// A final newline adds no empty line and an empty text gives an empty vector, so the result
// compares directly with a list of expected lines. Blank lines in the middle are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The name given here becomes entry 0 of lexicon.files and so the "test.lexsrc" of the expected
// messages. errors.front() is evaluated only when the expectation fails, which is when there is an
// error to show.
SourceLexicon Parse(const std::string& text) {
    SourceLexicon lexicon;
    std::vector<Diagnostic> errors;
    ParseSource(text, "test.lexsrc", lexicon, errors);
    EXPECT_TRUE(errors.empty()) << FormatDiagnostic(lexicon, errors.front());
    return lexicon;
}

// A finding refers to its file by index, so it needs the lexicon it came from to be turned into
// text. Comparing text also makes a failed test print whole messages.
std::vector<std::string> Formatted(const SourceLexicon& lexicon,
                                   const std::vector<Diagnostic>& findings) {
    std::vector<std::string> out;
    for (const Diagnostic& finding : findings) out.push_back(FormatDiagnostic(lexicon, finding));
    return out;
}

TEST(Lint, FindsEachStructureFaultAtItsPlace) {
    const std::string bad = THES_TOOLS_TEST_DATA "/lint/bad.lexsrc";
    const std::string more = THES_TOOLS_TEST_DATA "/lint/more.lexsrc";
    // Without hspell (an empty THES_HSPELL turns it off) lint checks the structure alone.
    ::setenv("THES_HSPELL", "", 1);
    // Both files go into one run because the last expected finding crosses them: a headword of the
    // second file repeats one of the first.
    const ThesRun run = RunThes({"lint", bad, more});
    ::unsetenv("THES_HSPELL");
    // Exit code 1 means that lint ran and found faults; sources that cannot be read or parsed give
    // 2.
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find("thes lint: spelling and word-class checks skipped: "),
              std::string::npos)
        << run.err;
    // Places are line and column, counted from 1, in the order lint prints them: by file as given,
    // then by line. The column is where the word starts: 10 after "headword ", 14 after "
    // synonyms " or "  sense noun ", and 19 after "  sense adjective ".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {bad + ":7:14", "the sense lists its own headword 'חם'"},
        {bad + ":8:14", "'קר' is an opposite of 'חם' here, but the headword 'קר' lists no "
                        "opposite 'חם' (it is at " +
                            bad + ":10:10)"},
        {bad + ":13:14", "'צונן' is listed twice in this sense (first at line 12)"},
        {bad + ":16:19", "the only sense of 'מהיר' is named 'זריז'; a headword with one sense "
                         "names it with the headword itself"},
        {bad + ":18:14", "the sense lists its own headword 'מהיר'"},
        {bad + ":31:19", "'קל' has 2 senses, and this one is named with the headword itself; "
                         "name each with a word that tells it apart"},
        {bad + ":42:14", "the sense's own word 'חיבור' stands at place 2; list it first"},
        {bad + ":47:14", "the sense 'כרך' does not list its own word first; a sense named with "
                         "another word than the headword lists that word first"},
        {bad + ":49:14", "a second sense of 'ספר' is named 'חיבור' (first at line 40)"},
        {bad + ":54:14", "the verb sense 'ללכת' is named by an infinitive; verbs are named in the "
                         "3rd person masculine singular past (הלך, דיבר, התחיל)"},
        {bad + ":57:14", "the verb sense 'להתהלך' is named by an infinitive; verbs are named in "
                         "the 3rd person masculine singular past (הלך, דיבר, התחיל)"},
        {bad + ":60:14", "the verb sense 'הלכו' is named by a plural form; verbs are named in the "
                         "3rd person masculine singular past (הלך, דיבר, התחיל)"},
        {bad + ":64:10", "headword 'קטן' is given again (first at " + bad + ":25:10)"},
        {bad + ":70:14", "the sense 'ים' lists one word; a sense with words lists at least 2"},
        {more + ":3:10", "headword 'חם' is given again (first at " + bad + ":4:10)"},
    };
    std::vector<std::string> lines;
    for (const auto& [place, reason] : expected) lines.push_back(place + ": " + reason);
    // Comparing the whole output catches a finding too many, one missing or one out of order. Only
    // findings go to standard output; the note about skipped checks was looked for in standard
    // error.
    EXPECT_EQ(Lines(run.out), lines);
}

TEST(Lint, LeavesAloneWhatTheConventionsAllow) {
    // A compound's sense named with a space, an opposite given back through the sense word,
    // senses named apart that list their word first, verbs in the past whose letters look like
    // other forms elsewhere (למד, ליווה, מתח), a phrase as a verb, a sense without words.
    const SourceLexicon lexicon = Parse("headword בית-ספר\n"
                                        "  sense noun בית ספר\n"
                                        "    synonyms מוסד חינוך\n"
                                        "    synonyms תיכון\n"
                                        "headword למד\n"
                                        "  sense verb למד\n"
                                        "    synonyms שינן\n"
                                        "    synonyms רכש ידע\n"
                                        "headword שכח\n"
                                        "  sense verb שכח\n"
                                        "    synonyms לא זכר\n"
                                        "    synonyms פספס [style: בלשון הדיבור]\n"
                                        "    opposite נזכר\n"
                                        "headword זכר\n"
                                        "  sense verb נזכר\n"
                                        "    synonyms נזכר\n"
                                        "    synonyms שם לב\n"
                                        "    opposite שכח\n"
                                        "  sense noun מין\n"
                                        "  sense noun זכרון\n"
                                        "    synonyms זכרון\n"
                                        "    synonyms מזכרת\n"
                                        "    related ליווה\n"
                                        "headword ליווה\n"
                                        "  sense verb ליווה\n"
                                        "    synonyms הלך עם\n"
                                        "    synonyms התלווה\n"
                                        "headword מתח\n"
                                        "  sense verb מתח\n"
                                        "    synonyms משך\n"
                                        "    synonyms הידק\n"
                                        "headword שם לב\n"
                                        "  sense verb שם לב\n"
                                        "    synonyms הקשיב\n"
                                        "    synonyms התייחס\n");
    std::vector<Diagnostic> findings;
    CheckStructure(lexicon, findings);
    // Compared as text and not by count, so that a false finding shows its message when the test
    // fails.
    EXPECT_EQ(Formatted(lexicon, findings), std::vector<std::string>{});
}

// Headwords that list each other as synonyms do so in senses of one class: הרג the noun lists
// קטל, whose only sense listing it back is a verb (a finding on each side); שמחה and ששון list
// each other as nouns.
TEST(Lint, SynonymsOfEachOtherShareAClass) {
    const SourceLexicon lexicon = Parse("headword קטל\n"
                                        "  sense verb קטל\n"
                                        "    synonyms הרג\n"
                                        "    synonyms רצח\n"
                                        "headword הרג\n"
                                        "  sense noun הרג\n"
                                        "    synonyms קטל\n"
                                        "    synonyms טבח\n"
                                        "headword ששון\n"
                                        "  sense noun ששון\n"
                                        "    synonyms שמחה\n"
                                        "    synonyms גיל\n"
                                        "headword שמחה\n"
                                        "  sense noun שמחה\n"
                                        "    synonyms עליצות\n"
                                        "    synonyms ששון\n");
    std::vector<Diagnostic> findings;
    CheckStructure(lexicon, findings);
    // Each finding stands at the listed synonym and points to the headword on the other side: 3:14
    // names 5:10, and 7:14 names 1:10.
    const std::vector<std::string> expected{
        "test.lexsrc:3:14: 'הרג' and 'קטל' list each other as synonyms, but in senses of other "
        "classes: verb here, noun at test.lexsrc:5:10",
        "test.lexsrc:7:14: 'קטל' and 'הרג' list each other as synonyms, but in senses of other "
        "classes: noun here, verb at test.lexsrc:1:10"};
    EXPECT_EQ(Formatted(lexicon, findings), expected);
}

// A stand-in for hspell: the words it knows, each with its readings.
struct StandIn {
    std::map<std::string, WordAnalysis> words;
    // The returned function holds a pointer to this object, so the StandIn must outlive it and
    // must not be moved or copied away. Words added to the map later are still seen.
    AnalyseWords analyser() const {
        return [this](const std::vector<std::string>& asked, std::vector<WordAnalysis>& results,
                      std::string&) {
            // The results must match the asked words one for one and in order, so the old content
            // is dropped and an unknown word still gets an entry.
            results.clear();
            for (const std::string& word : asked) {
                auto known = words.find(word);
                // A default WordAnalysis stands for a word that hspell does not know; the spelling
                // findings below depend on this.
                results.push_back(known == words.end() ? WordAnalysis{} : known->second);
            }
            return true;
        };
    }
};

WordAnalysis Noun() {
    WordAnalysis a;
    a.known = a.noun = true;
    return a;
}
WordAnalysis Adjective() {
    WordAnalysis a;
    a.known = a.adjective = true;
    return a;
}
// With past false the word is known as a verb, but not in the form that names a verb sense. That
// lets a test separate a wrong form from a wrong class.
WordAnalysis Verb(bool past) {
    WordAnalysis a;
    a.known = a.verb = true;
    a.verbPastThirdMasc = past;
    return a;
}

TEST(Lint, SpellingAndClassWithTheirExceptions) {
    // The trailing numbers are the source lines that the expected findings refer to; adding or
    // removing a line shifts all the places below it.
    SourceLexicon lexicon = Parse("headword אמא\n"            // 1
                                  "  sense noun אמא\n"        // 2
                                  "    synonyms אם\n"         // 3
                                  "    synonyms הורה\n"       // 4
                                  "headword יפה\n"            // 5
                                  "  sense noun יפה\n"        // 6: a class hspell lacks
                                  "    synonyms נאה\n"        // 7
                                  "    synonyms מקסימ\n"      // 8: misspelt
                                  "headword גדול\n"           // 9
                                  "  sense verb גדול\n"       // 10: excepted class
                                  "    synonyms עצום\n"       // 11
                                  "    synonyms ענקי-ממדים\n" // 12: a word of a compound
                                  "headword ירוץ\n"           // 13
                                  "  sense verb ירוץ\n"       // 14: a future form
                                  "    synonyms דהר\n"        // 15
                                  "    synonyms מיהר\n");     // 16
    // The exceptions of another source hold here too, and one given in both is a finding.
    lexicon.files.push_back("test.exceptions");
    // The order of these names matters: test.lexsrc is file 0, so the two exception files are 1
    // and 2, the indexes passed to ParseExceptions below.
    lexicon.files.push_back("other.exceptions");
    LintExceptions exceptions;
    LintExceptions other;
    std::vector<Diagnostic> errors;
    ParseExceptions("# spellings common in print\n"
                    "spelling\tאמא\tthe common spelling; hspell has אימא\n"
                    "spelling\tשלום\tno longer used\n",
                    1, 0, exceptions, errors);
    // אמא is excepted a second time, in another file. Parsing accepts that, because each file is
    // parsed into its own set; only Lint, which sees both sets, reports the repetition.
    ParseExceptions("class\tגדול\tverb\tfor the test\n"
                    "spelling\tאמא\tgiven again\n",
                    2, 1, other, errors);
    ASSERT_EQ(Formatted(lexicon, errors), std::vector<std::string>{});
    // Four entries, so both the repeated one and the unneeded one were kept for Lint to judge.
    ASSERT_EQ(exceptions.entries.size() + other.entries.size(), 4u);

    StandIn hspell;
    // אמא, מקסימ and ממדים are left out on purpose and so count as misspelt. דהר and מיהר are
    // known only as nouns though they stand in a verb sense, and no finding is expected for them:
    // the class check looks at the name of the sense, not at its synonyms.
    for (const char* word : {"אם", "הורה", "נאה", "עצום", "ענקי", "דהר", "מיהר"}) {
        hspell.words[word] = Noun();
    }
    hspell.words["יפה"] = Adjective();
    // The source gives גדול as a verb. The class exception silences what would otherwise be a
    // finding like the one for יפה.
    hspell.words["גדול"] = Adjective();
    // The class agrees with the source here, so what remains to report is the form: not the past,
    // 3rd person masculine singular.
    hspell.words["ירוץ"] = Verb(false);
    // The map is complete by now, and hspell stays in scope until Lint has returned, as the
    // captured pointer requires.
    const AnalyseWords analyse = hspell.analyser();
    std::vector<LintExceptions> all{exceptions, other};
    LintReport report;
    std::string error;
    // Findings do not make Lint fail: it returns true and puts them in the report.
    ASSERT_TRUE(Lint(lexicon, all, &analyse, report, error)) << error;
    EXPECT_EQ(Formatted(lexicon, report.findings),
              (std::vector<std::string>{
                  "test.lexsrc:6:14: the sense 'יפה' has the class noun, but hspell reads it only "
                  "as "
                  "adjective; correct its class, or except it in the source's .exceptions file "
                  "with its reason",
                  "test.lexsrc:8:14: 'מקסימ' is not in hspell's dictionary; correct it, or except "
                  "it in the source's .exceptions file with its reason",
                  "test.lexsrc:12:14: 'ממדים' is not in hspell's dictionary; correct it, or "
                  "except it in the source's .exceptions file with its reason",
                  "test.lexsrc:14:14: hspell reads the verb sense 'ירוץ' only as another form of "
                  "a verb; verbs are named in the 3rd person masculine singular past (הלך, דיבר, "
                  "התחיל)",
                  "test.exceptions:2:1: the exceptions cover too many words: 2 of 13 distinct "
                  "words excepted (15.38%, at most 3%); correct words instead",
                  "test.exceptions:3:1: the exception for 'שלום' is no longer needed: hspell "
                  "takes the word, or the source no longer has it",
                  "other.exceptions:2:1: the exception for 'אמא' is given again (first at "
                  "test.exceptions:2:1); the exceptions of every source hold for the whole "
                  "lexicon",
              }));
    EXPECT_TRUE(report.analysed);
    EXPECT_EQ(report.exceptedWords, 2u); // אמא and גדול, which a small lexicon cannot afford
    // The 13 are אמא, אם, הורה, יפה, נאה, מקסימ, גדול, עצום, ענקי, ממדים, ירוץ, דהר and מיהר: a
    // compound counts as its parts, and a word used as both headword and sense name counts once. 2
    // of 13 is the 15.38% of the finding above.
    EXPECT_EQ(report.distinctWords, 13u);
}

TEST(Lint, RefusesMalformedExceptionLines) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Columns count characters, not bytes. In the row with "nown", class and its tab take 1 to 6,
    // the three letters of אמא 7 to 9 and the next tab 10, so the bad class is at 11; counted in
    // bytes it would be at 14. A reason made only of blanks counts as missing, and a repetition
    // within one file is an error at the second word.
    const std::vector<Case> cases = {
        {"spell\tאמא\treason", "1:1: unknown exception 'spell'; a line is spelling<TAB>WORD<TAB>"
                               "reason or class<TAB>WORD<TAB>CLASS<TAB>reason"},
        {"spelling\tאמא", "1:1: spelling exception with 2 tab-separated fields, not 3 (spelling "
                          "WORD reason)"},
        {"class\tאמא\tnoun", "1:1: class exception with 3 tab-separated fields, not 4 (class WORD "
                             "CLASS reason)"},
        {"class\tאמא\tnown\treason", "1:11: unknown word class 'nown'"},
        {"spelling\t\treason", "1:10: exception without its word"},
        {"spelling\tאמא\t ", "1:14: exception without its reason"},
        {"spelling\tאמא\tone\nspelling\tאמא\ttwo", "2:10: exception given again (first at line 1)"},
    };
    for (const Case& c : cases) {
        SourceLexicon lexicon;
        // The exceptions are parsed as file 1, so the errors must carry the second name.
        lexicon.files = {"x.lexsrc", "x.exceptions"};
        LintExceptions exceptions;
        std::vector<Diagnostic> errors;
        ParseExceptions(c.line, 1, 0, exceptions, errors);
        // Exactly one error is expected for each row, so a bad line must not set off further
        // complaints.
        EXPECT_EQ(Formatted(lexicon, errors), std::vector<std::string>{"x.exceptions:" + c.message})
            << c.line;
    }
}

TEST(Lint, ErrorsOfTheSourcesAndExceptionsStopIt) {
    TempDir dir;
    WriteFile(dir.File("a.lexsrc"), "headword אמא\n  sense noun אמא\n    synonyms אם\n"
                                    "    synonyms הורה\n");
    // The reason is missing, which makes two fields instead of three.
    WriteFile(dir.File("a.exceptions"), "spelling\tאמא\n");
    // Only the .lexsrc file is named on the command line, so lint has to find a.exceptions beside
    // it by itself.
    ThesRun run = RunThes({"lint", dir.File("a.lexsrc")});
    // Exit code 2 tells input that stops the run apart from findings, which give 1.
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find(dir.File("a.exceptions") + ":1:1: spelling exception with 2"),
              std::string::npos)
        << run.err;

    // The last letter of the keyword on the second line only looks like a Latin e. Retyping the
    // word would turn it into a valid sense line and defeat the test. Column 3 is where the
    // keyword starts after its two spaces.
    WriteFile(dir.File("b.lexsrc"), "headword אמא\n  sensе noun אמא\n");
    run = RunThes({"lint", dir.File("b.lexsrc")});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find(dir.File("b.lexsrc") + ":2:3: unknown line"), std::string::npos)
        << run.err;

    // A source that does not exist ends the run with the same code as one that cannot be parsed.
    run = RunThes({"lint", dir.File("missing.lexsrc")});
    EXPECT_EQ(run.exit, 2);
}

TEST(Lint, CountsCommonListedWordsWithoutAnEntry) {
    std::set<std::string> common;
    // The text mixes a comment line, a CRLF line end, blanks around a word and an empty line; none
    // of them may leave a trace in the set.
    ReadWordList("# common words\r\nבית\n  ספר \n\nעבר\nבית-ספר\nחלון\n", common);
    EXPECT_EQ(common, (std::set<std::string>{"בית", "ספר", "עבר", "בית-ספר", "חלון"}));
    // בית is a headword, בית-ספר is one as בית ספר, חלון is not listed, ספר is listed twice
    // (reported where it first stands), the phrase ספר טוב is no word of the lists.
    const SourceLexicon lexicon = Parse("headword בית\n"
                                        "  sense noun בית\n"
                                        "    synonyms דירה\n"
                                        "    synonyms ספר\n"
                                        "    related בית-ספר\n"
                                        "headword בית ספר\n"
                                        "  sense noun בית ספר\n"
                                        "    synonyms ספר טוב\n"
                                        "    synonyms ספר\n"
                                        "    opposite עבר\n");
    std::vector<std::string> gaps;
    for (const ClosureGap& gap : FindClosureGaps(lexicon, common)) {
        gaps.push_back(gap.word + " " + std::to_string(gap.at.line) + ":" +
                       std::to_string(gap.at.column));
    }
    EXPECT_EQ(gaps, (std::vector<std::string>{"ספר 4:14", "עבר 10:14"}));
}

// The lexicon writers run thes lint before they commit: the bundled sources stay clean, and the
// exceptions under their share. Without hspell the spelling and class checks are skipped.
TEST(Lint, BundledLexiconPassesEveryCheck) {
    std::vector<std::string> arguments{"lint"};
    for (const auto& item : std::filesystem::directory_iterator(THES_HEBREW_SOURCE_DIR)) {
        if (item.path().extension() == ".lexsrc") arguments.push_back(item.path().string());
    }
    // The order of a directory_iterator is unspecified, and sorting makes the run repeatable. The
    // sort starts at the second element so that "lint" stays first as the command.
    std::sort(arguments.begin() + 1, arguments.end());
    // Without this check a directory with no sources would go unnoticed as the cause of the
    // result.
    ASSERT_GT(arguments.size(), 1u);
    const ThesRun run = RunThes(arguments);
    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    // Findings are printed to standard output, so it must be empty; the note about a missing
    // hspell goes to standard error and does no harm here.
    EXPECT_EQ(run.out, "");
}

// Closure: every word that an entry lists and that the word lists of data/wordlists/ count as
// common has an entry of its own, so that following it finds something.
TEST(Lint, BundledLexiconHasAnEntryForEveryCommonListedWord) {
    std::vector<std::string> arguments{"lint"};
    for (const auto& item : std::filesystem::directory_iterator(THES_HEBREW_SOURCE_DIR)) {
        if (item.path().extension() == ".lexsrc") arguments.push_back(item.path().string());
    }
    std::sort(arguments.begin() + 1, arguments.end());
    // Taken before "--common" is added, so this counts "lint" and the sources and lets the
    // assertions below tell the two groups apart.
    const size_t sources = arguments.size();
    arguments.push_back("--common");
    for (const auto& item : std::filesystem::directory_iterator(THES_WORDLISTS_DIR)) {
        if (item.path().extension() == ".txt") arguments.push_back(item.path().string());
    }
    ASSERT_GT(sources, 1u);
    // More than sources + 1 means that at least one word list follows "--common". With no list
    // there would be no common words and the closure would hold trivially.
    ASSERT_GT(arguments.size(), sources + 1);
    arguments.push_back("--show-closure");
    const ThesRun run = RunThes(arguments);
    // The summary with its count of 0 shows that the closure check really ran; the missing message
    // below would also be missing if it had not. The exit code is not looked at, since other
    // findings are the concern of the test above.
    EXPECT_NE(run.err.find("closure: 0 listed words of the "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("is a common word without an entry"), std::string::npos) << run.out;
}

} // namespace
} // namespace thes::tools::test
