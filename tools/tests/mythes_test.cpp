// MyThes conversion: importing a subset of the installed English MyThes data, compiling it and
// exporting it again, then reading the export with libmythes and comparing every headword with
// what the engine answers through thes lookup; and the import's mapping and drops on small files.
#include <gtest/gtest.h>
#include <mythes.hxx>

#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "source.h"
#include "support.h"
#include "text.h"

namespace thes::tools::test {
namespace {

// The test's own reading of the mapping in docs/mythes.md.
struct Named {
    std::string_view text;
    uint32_t code;
};
// The codes are those the engine gives for word classes and relations in its JSON. Two markers
// share 65, so "related term" and "similar term" cannot be told apart after mapping.
constexpr Named kPos[] = {{"(noun)", 0}, {"(adj)", 1}, {"(verb)", 2}, {"(adv)", 4}, {"", 3}};
constexpr Named kMarks[] = {
    {"antonym", 130}, {"related term", 65}, {"similar term", 65}, {"generic term", 129}};

uint32_t PosCode(std::string_view pos) {
    for (const Named& known : kPos) {
        if (known.text == pos) return known.code;
    }
    // A part of speech that is not in the table, such as "(interj)", gets the same code as an
    // empty one.
    return 3;
}

// A MyThes word as (text, code): a known marker gives its code, none gives synonyms.
std::pair<std::string, uint32_t> Marked(std::string word) {
    for (const Named& mark : kMarks) {
        const std::string suffix = " (" + std::string(mark.text) + ")";
        // The size must be strictly greater, so a word that is nothing but a marker keeps its
        // text. "omega (antonym)" becomes omega with 130, while "d (סלנג)" matches no known marker
        // and stays whole with 128.
        if (word.size() > suffix.size() && word.ends_with(suffix)) {
            return {word.substr(0, word.size() - suffix.size()), mark.code};
        }
    }
    return {word, 128};
}

// The common form in which the export, the original data and the engine's answers are compared.
// The text is the first word of the meaning, and words holds the others in order, each with its
// relation code.
struct Meaning {
    uint32_t code = 0;
    std::string text;
    std::vector<std::pair<std::string, uint32_t>> words;
};

// Copies everything into strings of its own, because the entries belong to libmythes and are gone
// after CleanUpAfterLookup. A word that is not found gives an empty list.
std::vector<Meaning> LookUpMyThes(MyThes& thesaurus, const std::string& word) {
    mentry* entries = nullptr;
    const int count = thesaurus.Lookup(word.c_str(), static_cast<int>(word.size()), &entries);
    std::vector<Meaning> meanings;
    for (int k = 0; k < count; ++k) {
        const mentry& entry = entries[k];
        Meaning meaning;
        const std::string first = entry.psyns[0];
        const std::string definition = entry.defn;
        // The definition is the part of speech, a space and the first word.
        meaning.code = PosCode(definition.substr(0, definition.size() - first.size() - 1));
        // A marker on the first word is cut off and its code ignored, as the first word names the
        // meaning and has no relation to itself.
        meaning.text = Marked(first).first;
        // Starts at 1, because word 0 is already the text of the meaning.
        for (int w = 1; w < entry.count; ++w) meaning.words.push_back(Marked(entry.psyns[w]));
        meanings.push_back(std::move(meaning));
    }
    // Needs the same pointer and count that Lookup gave; none of the entries may be used after it.
    thesaurus.CleanUpAfterLookup(&entries, count);
    return meanings;
}

// The engine's senses of one thes lookup --json answer, with the words a host shows.
std::vector<Meaning> EngineMeanings(const nlohmann::json& answer) {
    std::vector<Meaning> meanings;
    for (const auto& sense : answer["senses"]) {
        Meaning meaning;
        meaning.code = sense["code"];
        meaning.text = sense["text"];
        for (const auto& word : sense["words"]) {
            // A word with empty text is skipped, since a host would show nothing for it and the
            // export has no such word to compare.
            if (word["text"] != "") meaning.words.emplace_back(word["text"], word["code"]);
        }
        meanings.push_back(std::move(meaning));
    }
    return meanings;
}

// True when the import had to leave the original word out of a meaning whose first word is
// first: the lexicon cannot hold it, or a lookup would never show it.
bool Droppable(const std::string& word, const std::string& first, size_t keptBefore) {
    std::string bytes;
    std::string reason;
    Problem problem = Problem::Encoding;
    // EncodeText fills bytes, so it must run before the size is tested; the order of the
    // conditions ensures that. The limit of 24 therefore applies to the encoded word and not to
    // its UTF-8 form. The last condition allows any word to be missing once 100 words of the
    // meaning have been kept.
    return word.empty() || !EncodeText(word, TextKind::Word, bytes, reason, problem) ||
           bytes.size() > 24 || word == first || keptBefore >= 100;
}

size_t KeptHeadwords(const std::string& report) {
    const size_t at = report.find("kept ");
    EXPECT_NE(at, std::string::npos) << report;
    // The offset 5 skips "kept ", and stoul stops at the first character that is not a digit:
    // "kept 4 headwords" gives 4. A report without the text has already failed above and gives 0
    // instead of an exception.
    return at == std::string::npos ? 0 : std::stoul(report.substr(at + 5));
}

TEST(MyThes, ExportedSubsetReadByLibmythesAnswersAsTheEngine) {
    const std::string original = THES_MYTHES_EN_US;
    // The installed data is not part of the tests, so a machine without it skips the test instead
    // of failing.
    if (ReadFile(original).empty()) GTEST_SKIP() << "no " << original;
    TempDir dir;
    const ThesRun imported =
        RunThes({"import-mythes", original, "-o", dir.File("en.lexsrc"), "--limit", "2000"});
    ASSERT_EQ(imported.exit, 0) << imported.err;
    EXPECT_EQ(imported.err.find('\r'), std::string::npos) << "progress shown off a terminal";
    const ThesRun compiled = RunThes({"compile", dir.File("en.lexsrc"), "-o", dir.File("en.thes")});
    ASSERT_EQ(compiled.exit, 0) << compiled.err;
    // The listed words that got made senses are headwords of the export too.
    const size_t madeFor = compiled.err.find(" senses for ");
    ASSERT_NE(madeFor, std::string::npos) << compiled.err;
    // The offset 12 is the length of " senses for ", which puts the start at the number after it.
    const size_t madeWords = std::stoul(compiled.err.substr(madeFor + 12));
    EXPECT_GT(madeWords, 500u);
    // Holds the headwords written in the imported source, before compile adds entries for listed
    // words. Only these can be compared with the original meanings further down. They are turned
    // into UTF-8 because the parser holds them in code page 1255 while the answers are UTF-8.
    std::set<std::string> written;
    {
        SourceLexicon lexicon;
        std::vector<Diagnostic> diagnostics;
        ParseSource(ReadFile(dir.File("en.lexsrc")), "en", lexicon, diagnostics);
        for (const SourceHeadword& headword : lexicon.headwords) {
            written.insert(Cp1255ToUtf8(headword.text.bytes));
        }
    }
    const ThesRun exported = RunThes({"export-mythes", dir.File("en.thes"), "-o", dir.File("out")});
    ASSERT_EQ(exported.exit, 0) << exported.err;

    std::istringstream index(ReadFile(dir.File("out/th_en.idx")));
    std::string line;
    // The index opens with the encoding and the number of entries, and then has one "word|offset"
    // line for each entry, from which the loop below keeps the word.
    std::getline(index, line);
    EXPECT_EQ(line, "UTF-8");
    std::getline(index, line);
    const size_t count = std::stoul(line);
    std::vector<std::string> headwords;
    while (std::getline(index, line)) headwords.push_back(line.substr(0, line.rfind('|')));
    ASSERT_EQ(headwords.size(), count);
    // Imported headwords and words that got made senses must add up to the exported count, so
    // neither group may lose an entry or overlap the other.
    EXPECT_EQ(count, KeptHeadwords(imported.err) + madeWords);
    EXPECT_GT(count, 1500u);

    std::string input;
    for (const std::string& word : headwords) input += word + "\n";
    // The words go in through standard input, one to a line, and the answers come back in the same
    // order, which is why answers[i] can be paired with headwords[i] below.
    const ThesRun looked = RunThes({"lookup", "--json", "--lexicon", dir.File("en.thes")}, input);
    // Exit code 0 requires every exported headword to be found.
    ASSERT_EQ(looked.exit, 0) << looked.err;
    const nlohmann::json answers = nlohmann::json::parse(looked.out);
    ASSERT_EQ(answers.size(), headwords.size());

    MyThes exportedThesaurus(dir.File("out/th_en.idx").c_str(), dir.File("out/th_en.dat").c_str());
    // The original is named by its data file; replacing the last three characters turns "dat" into
    // "idx", so the two must lie side by side.
    const std::string originalIndex = original.substr(0, original.size() - 3) + "idx";
    MyThes originalThesaurus(originalIndex.c_str(), original.c_str());
    size_t words = 0;
    for (size_t i = 0; i < headwords.size(); ++i) {
        const std::string& headword = headwords[i];
        SCOPED_TRACE(headword);
        ASSERT_EQ(answers[i]["word"], headword);
        ASSERT_EQ(answers[i]["status"], "found");
        // Reads the senses at the top of the element, where an exact answer has them; an exported
        // headword is expected to be found as it stands.
        const std::vector<Meaning> engine = EngineMeanings(answers[i]);

        // The export, as libmythes reads it, says exactly what the engine answers.
        const std::vector<Meaning> mythes = LookUpMyThes(exportedThesaurus, headword);
        // The sizes must agree before the loop indexes both lists with the same k.
        ASSERT_EQ(mythes.size(), engine.size());
        for (size_t k = 0; k < engine.size(); ++k) {
            EXPECT_EQ(mythes[k].code, engine[k].code);
            EXPECT_EQ(mythes[k].text, engine[k].text);
            EXPECT_EQ(mythes[k].words, engine[k].words);
            words += engine[k].words.size();
        }

        // The engine's answer for a written headword is the original meanings in their order,
        // each with its words in their order, short only of what the import had to leave out.
        if (written.count(headword) == 0) continue;
        const std::vector<Meaning> source = LookUpMyThes(originalThesaurus, headword);
        // Moves only forward through the original meanings. Meanings the import dropped are passed
        // over, but one that was used cannot match again, so senses out of order or given twice
        // run off the end and fail.
        size_t next = 0;
        for (const Meaning& sense : engine) {
            while (next < source.size() &&
                   (source[next].text != sense.text || source[next].code != sense.code)) {
                ++next;
            }
            ASSERT_LT(next, source.size()) << "sense " << sense.text << " is not in the original";
            const Meaning& from = source[next++];
            size_t kept = 0;
            for (const auto& word : from.words) {
                // Walks both lists at once. If the original has a, b, c and the engine a, c, then
                // a matches, b must be a word the import may drop, and c matches.
                if (kept < sense.words.size() && word.first == sense.words[kept].first) {
                    EXPECT_EQ(word.second, sense.words[kept].second) << word.first;
                    ++kept;
                } else {
                    EXPECT_TRUE(Droppable(word.first, from.text, kept))
                        << "'" << word.first << "' of '" << from.text << "' was left out";
                }
            }
            // An engine word that is missing from the original, or out of order, is never matched,
            // so kept stays below the size.
            EXPECT_EQ(kept, sense.words.size()) << sense.text;
        }
    }
    // Guards against a pass in which the loops had almost nothing to compare.
    EXPECT_GT(words, 5000u);
}

TEST(MyThes, ImportMapsMarkersAndCountsWhatItLeavesOut) {
    TempDir dir;
    const ThesRun imported = RunThes(
        {"import-mythes", THES_TOOLS_TEST_DATA "/small.dat", "-o", dir.File("small.lexsrc")});
    ASSERT_EQ(imported.exit, 0) << imported.err;
    // The counts fit together: of 8 headwords read, one is dropped for each of the four headword
    // reasons, which leaves the 4 that are kept.
    for (const char* line : {
             "read 8 headwords (UTF-8); kept 4 headwords, 5 meanings, 10 words",
             "dropped 1 headwords holding a digit, point, maqaf or ligature",
             "dropped 1 headwords with a character code page 1255 cannot represent",
             "dropped 1 headwords given again (the later ones)",
             "dropped 1 headwords that differ from an earlier one only in '-'",
             "dropped 1 words with a character code page 1255 cannot represent",
             "dropped 1 words over 24 bytes",
             "dropped 1 words that repeat their meaning's first word",
             "adjusted 1 meanings with an unknown part of speech, given no word class",
             "adjusted 1 first words of meanings carrying a relation marker",
         }) {
        EXPECT_NE(imported.err.find(line), std::string::npos) << line << "\n" << imported.err;
    }
    const std::string source = ReadFile(dir.File("small.lexsrc"));
    // The text is matched as one piece, so the order of senses and words counts, and nothing may
    // stand between these lines. The generic term has become a hyponym and the antonym an
    // opposite.
    EXPECT_NE(source.find("headword alpha\n"
                          "  sense noun alpha\n"
                          "    synonyms first letter\n"
                          "    hyponym beginning\n"
                          "    opposite omega\n"
                          "  sense verb start\n"
                          "    synonyms begin\n"
                          "    related commence\n"
                          "    related kick off\n"),
              std::string::npos)
        << source;
    // The register of a word is carried as a style after it, and the word itself is left without
    // its marker.
    EXPECT_NE(source.find("headword delta\n"
                          "  sense interjection delta\n"
                          "    synonyms d [style: סלנג]\n"
                          "    synonyms dd [style: לשון גבוהה]\n"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("headword epsilon\n  sense none epsilon\n    synonyms e\n"),
              std::string::npos)
        << source;

    // Compiled and exported, the registers come back as markers of their display texts.
    ASSERT_EQ(RunThes({"compile", dir.File("small.lexsrc"), "-o", dir.File("small.thes")}).exit, 0);
    const ThesRun exported =
        RunThes({"export-mythes", dir.File("small.thes"), "-o", dir.File("out"), "--name", "xx"});
    ASSERT_EQ(exported.exit, 0) << exported.err;
    // The ten entries are the four imported headwords and six words listed as synonyms: begin, d,
    // dd, e, fine and first letter. A made entry repeats the sense from the listed word's side: it
    // keeps the sense's first word, the other synonyms and the opposites, but not hyponyms or
    // related words. So "first letter" has omega but not beginning, and "begin" has alpha, its
    // headword, but not commence.
    EXPECT_EQ(ReadFile(dir.File("out/th_xx.dat")),
              "UTF-8\n"
              "alpha|2\n"
              "(noun)|alpha|first letter|beginning (generic term)|omega (antonym)\n"
              "(verb)|start|begin|commence (related term)|kick off (related term)\n"
              "begin|1\n"
              "(verb)|start|alpha\n"
              "d|1\n"
              "(interj)|delta|dd (מליצי)\n"
              "dd|1\n"
              "(interj)|delta|d (סלנג)\n"
              "delta|1\n"
              "(interj)|delta|d (סלנג)|dd (מליצי)\n"
              "e|1\n"
              "|epsilon\n"
              "epsilon|1\n"
              "|epsilon|e\n"
              "fine|1\n"
              "(adj)|gamma\n"
              "first letter|1\n"
              "(noun)|alpha|omega (antonym)\n"
              "gamma|1\n"
              "(adj)|gamma|fine\n");
    // Each number is the byte offset of the entry's headword line in the data file. The line
    // "UTF-8" and its line break take 6 bytes, so alpha is at 6; its three lines take 8 + 67 + 67
    // bytes, which puts begin at 148. Offsets count bytes and not characters, so each Hebrew
    // letter in a marker adds two.
    EXPECT_EQ(ReadFile(dir.File("out/th_xx.idx")),
              "UTF-8\n10\nalpha|6\nbegin|148\nd|175\ndd|210\ndelta|243\ne|295\n"
              "epsilon|308\nfine|329\nfirst letter|348\ngamma|392\n");
}

TEST(MyThes, ImportReadsOtherEncodingsAndRefusesWhatIsNotMyThes) {
    TempDir dir;
    const ThesRun latin = RunThes(
        {"import-mythes", THES_TOOLS_TEST_DATA "/latin1.dat", "-o", dir.File("latin.lexsrc")});
    ASSERT_EQ(latin.exit, 0) << latin.err;
    EXPECT_NE(latin.err.find("read 2 headwords (ISO8859-1); kept 1 headwords"), std::string::npos)
        << latin.err;
    EXPECT_NE(ReadFile(dir.File("latin.lexsrc"))
                  .find("headword plain\n  sense adjective plain\n    synonyms simple\n"
                        "    related unadorned\n"),
              std::string::npos);

    const struct {
        const char* text;
        const char* message;
    } broken[] = {
        {"", "empty file"},
        {"KOI8-R\nx|1\n(noun)|x\n", ":1: unsupported encoding 'KOI8-R'"},
        {"UTF-8\nalpha|2\n(noun)|alpha|a\n", ":2: the headword announces 2 meanings, but the file "
                                             "ends after 1"},
        {"UTF-8\nalpha\n(noun)|alpha\n", ":2: expected 'word|count'"},
    };
    for (const auto& file : broken) {
        SCOPED_TRACE(file.message);
        // The same file is overwritten for each case, so a case sees only its own text.
        WriteFile(dir.File("broken.dat"), file.text);
        const ThesRun run =
            RunThes({"import-mythes", dir.File("broken.dat"), "-o", dir.File("broken.lexsrc")});
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.err.find(file.message), std::string::npos) << run.err;
        // A refused import must not leave an output file behind, not even a partial one that a
        // later compile could pick up.
        EXPECT_FALSE(std::ifstream(dir.File("broken.lexsrc")).good());
    }
}

} // namespace
} // namespace thes::tools::test
