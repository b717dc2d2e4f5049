// The thes command as a user meets it: thes lookup through the engine (its output, its JSON, its
// exit codes and messages), the limits of the format as the engine answers them, thes compile's
// handling of several sources and of failure, and --help everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace thes::tools::test {
namespace {

// The edges fixture compiled into dir.
std::string EdgesLexicon(const TempDir& dir) {
    const std::string path = dir.File("edges.thes");
    // The fixture is compiled by the command itself, so the lookups below read a file just as thes
    // compile writes it.
    const ThesRun run = RunThes({"compile", THES_TOOLS_TEST_DATA "/edges.lexsrc", "-o", path});
    EXPECT_EQ(run.exit, 0) << run.err;
    return path;
}

// Writes an in-process compile to dir and returns its path, so that the command can open it. A
// failed compile is reported with its messages but does not stop the test: whatever bytes it holds
// are still written, and the lookup that follows fails as well.
std::string WriteCompiled(const TempDir& dir, const std::string& name, const Compiled& compiled) {
    EXPECT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    WriteFile(dir.File(name), std::string(compiled.bytes.begin(), compiled.bytes.end()));
    return dir.File(name);
}

// Runs one lookup of all the words and parses its standard output. Exit 1 is let through because
// it only says that some word was not found; 2 means the lookup itself failed. The last argument
// of parse turns exceptions off, so output that is not JSON comes back as a discarded value for
// the caller's checks to fail on.
nlohmann::json LookupJson(const std::string& lexicon, const std::vector<std::string>& words) {
    std::vector<std::string> arguments{"lookup", "--json", "--lexicon", lexicon};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ThesRun run = RunThes(arguments);
    EXPECT_NE(run.exit, 2) << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
}

// Compares the whole output, so spacing, order and the numbering that starts again at 1 for each
// word are all fixed, down to the space that ends the last line. The query abcd answers with the
// senses of both ab-cd and abcd, since lookups pass over the hyphen. A sense whose code has no
// label is printed without brackets, as the third one is.
TEST(Lookup, PrintsSensesWithTheirWordsAndLabels) {
    TempDir dir;
    const std::string lexicon = EdgesLexicon(dir);
    const ThesRun run = RunThes({"lookup", "--lexicon", lexicon, "שמח", "abcd"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "שמח\n"
                       "  1. שמח (ת')\n"
                       "     עליז (נרדפות)\n"
                       "     צוהל (נרדפות)\n"
                       "     מבסוט (סלנג)\n"
                       "     עצוב על (היפך)\n"
                       "  2. שמח (פ')\n"
                       "     נהנה מ- (נרדפות)\n"
                       "     התעלז (מליצי)\n"
                       "  3. שמחה\n"
                       "     (no words)\n"
                       "abcd\n"
                       "  1. ab-cd (ש\"ע)\n"
                       "     abcd (Related Words)\n"
                       "  2. abcd (צ')\n"
                       "     ab-cd \n");
}

TEST(Lookup, AnswersAsJson) {
    TempDir dir;
    // The first word is asked with its vowel points and must reach the same senses as the bare
    // spelling, while the answer repeats it as it was typed. Putting a word that is missing beside
    // it shows that answers keep the order of the words.
    const nlohmann::json answers = LookupJson(EdgesLexicon(dir), {"שָׂמֵחַ", "nothing"});
    ASSERT_EQ(answers.size(), 2u);
    const nlohmann::json& found = answers[0];
    EXPECT_EQ(found["word"], "שָׂמֵחַ");
    EXPECT_EQ(found["status"], "found");
    // The size is asserted before any indexing because these are const values: reading a missing
    // element of one is undefined in the JSON library, not a failed check.
    ASSERT_EQ(found["senses"].size(), 3u);
    EXPECT_EQ(found["senses"][0]["text"], "שמח");
    EXPECT_EQ(found["senses"][0]["code"], 1);
    EXPECT_EQ(found["senses"][0]["label"], "ת'");
    // Compared as a whole object, so a field added to or lost from a listed word fails here.
    EXPECT_EQ(found["senses"][0]["words"][2],
              (nlohmann::json{{"text", "מבסוט"}, {"code", 132}, {"label", "סלנג"}}));
    EXPECT_EQ(found["senses"][0]["wordsStatus"], "ok");
    // Code 200 has no label, which JSON gives as an empty string, not as a missing field. An empty
    // word list is told apart from other cases by its wordsStatus.
    EXPECT_EQ(found["senses"][2]["code"], 200);
    EXPECT_EQ(found["senses"][2]["label"], "");
    EXPECT_EQ(found["senses"][2]["words"].size(), 0u);
    EXPECT_EQ(found["senses"][2]["wordsStatus"], "no synonyms");
    // An answer for a missing word holds these two fields only; there is no empty senses list.
    EXPECT_EQ(answers[1], (nlohmann::json{{"word", "nothing"}, {"status", "not found"}}));
}

TEST(Lookup, ExitCodesAndMessages) {
    TempDir dir;
    const std::string lexicon = EdgesLexicon(dir);
    // A readable copy of the lexicon under a directory with '!' in its name, so that the path
    // alone can be the reason for the refusal in the last case.
    std::filesystem::create_directories(dir.File("a!b"));
    std::filesystem::copy_file(lexicon, dir.File("a!b/edges.thes"));
    // Each case is one run of thes lookup. Exit 0 means the words were found, 1 that one was not,
    // and 2 that a word or the lexicon could not be used. In the case of only digits the result is
    // 2 although the second word is still looked up and printed.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        // Given as standard input, which the command reads when no words are among its arguments.
        // There a blank line is skipped and a carriage return or surrounding spaces are trimmed,
        // whereas an empty word given as an argument is an error.
        std::string input;
        int exit;
        // A part of the output; an empty string is found in any output, so it checks nothing.
        std::string out;
        // A part of the messages; here an empty string is stricter and demands that nothing was
        // written to standard error.
        std::string err;
    } cases[] = {
        {"found", {"--lexicon", lexicon, "שמח"}, "", 0, "  1. שמח (ת')\n", ""},
        {"one of two not found",
         {"--lexicon", lexicon, "שמח", "zzz"},
         "",
         1,
         "not found: zzz\n",
         ""},
        {"words from standard input",
         {"--lexicon", lexicon},
         "שמח\r\n\n  zzz  \n",
         1,
         "     התעלז (מליצי)\n  3. שמחה\n     (no words)\nnot found: zzz\n",
         ""},
        {"only digits",
         {"--lexicon", lexicon, "123", "שמח"},
         "",
         2,
         "שמח\n",
         "thes lookup: '123' is made only of digits, which lookups drop\n"},
        {"only points",
         {"--lexicon", lexicon, "\xD6\xB8\xD6\xB4"},
         "",
         2,
         "",
         "once its points and marks are dropped"},
        {"an empty word", {"--lexicon", lexicon, ""}, "", 2, "", "thes lookup: empty word\n"},
        {"no such lexicon",
         {"--lexicon", dir.File("none.thes"), "שמח"},
         "",
         2,
         "",
         "thes lookup: no lexicon at '" + dir.File("none.thes") + "'\n"},
        {"not a lexicon",
         {"--lexicon", THES_TOOLS_TEST_DATA "/edges.lexsrc", "שמח"},
         "",
         2,
         "",
         "not a lexicon file the engine can read"},
        {"a path the engine refuses",
         {"--lexicon", dir.File("a!b/edges.thes"), "שמח"},
         "",
         2,
         "",
         "refuses paths holding * ? < > ! \""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::string> arguments{"lookup"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const ThesRun run = RunThes(arguments, test.input);
        EXPECT_EQ(run.exit, test.exit) << run.err;
        EXPECT_NE(run.out.find(test.out), std::string::npos) << run.out;
        if (test.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(test.err), std::string::npos) << run.err;
    }
}

TEST(Lookup, UsesTheBundledLexiconByDefault) {
    // The path is fixed at build time, and a build without the lexicon skips the test instead of
    // failing it.
    if (!std::filesystem::exists(THES_BUNDLED_LEXICON)) GTEST_SKIP() << "no bundled lexicon";
    const ThesRun run = RunThes({"lookup", "אבא"});
    EXPECT_EQ(run.exit, 0) << run.err;
    // rfind with position 0 can only match at the start, so this tests a prefix and leaves the
    // later senses and words of the lexicon free to change.
    EXPECT_EQ(run.out.rfind("אבא\n  1. אבא (ש\"ע)\n", 0), 0u) << run.out;
}

// The largest lexicon of each limit, as the engine answers it.
TEST(Lookup, EngineAnswersAtTheLimitsOfTheFormat) {
    TempDir dir;
    std::string notes = "headword word\n";
    // A sense lists at most 100 words, so the 255 notes and styles are spread over three senses of
    // 85, begun at k = 0, 85 and 170.
    for (size_t k = 0; k < 255; ++k) {
        if (k % 85 == 0) notes += "  sense noun word\n";
        notes += "    synonyms x [note: " + Letters(k) + "] [style: " + Letters(k) + "]\n";
    }
    const nlohmann::json many =
        LookupJson(WriteCompiled(dir, "notes.thes", CompileText(notes)), {"word"});
    ASSERT_EQ(many[0]["senses"].size(), 3u);
    // The third sense holds k = 170 to 254, so its last word, at index 84, carries the 255th note
    // and the 255th style.
    const nlohmann::json& last = many[0]["senses"][2]["words"];
    ASSERT_EQ(last.size(), 85u);
    EXPECT_EQ(last[84]["text"], "x " + Letters(254)); // note 255
    EXPECT_EQ(last[84]["code"], 134);                 // style 255 is used

    std::string senses = "headword word\n";
    // At 24 bytes a sense word takes 26 bytes of the engine's 5120-byte sense list, so 196 of them
    // are the most that fit.
    for (size_t k = 0; k < 196; ++k) senses += "  sense noun " + Letters(k, 24) + "\n";
    const nlohmann::json full =
        LookupJson(WriteCompiled(dir, "senses.thes", CompileText(senses)), {"word"});
    ASSERT_EQ(full[0]["senses"].size(), 196u);
    EXPECT_EQ(full[0]["senses"][195]["text"], Letters(195, 24));

    // With 65533 fillers the word zzzzz becomes entry 65535, the last one a reference can name.
    // The two rounds reach it by the two kinds of reference, a listed word and a sense word, and
    // write to the same file in turn.
    for (bool asSenseWord : {false, true}) {
        const std::string path =
            WriteCompiled(dir, "far.thes", CompileModel(WithFillers(65533, asSenseWord)));
        const nlohmann::json far = LookupJson(path, {"a"});
        ASSERT_EQ(far[0]["status"], "found");
        if (asSenseWord)
            EXPECT_EQ(far[0]["senses"][0]["text"], "zzzzz");
        else
            EXPECT_EQ(far[0]["senses"][0]["words"][0]["text"], "zzzzz");
    }
}

TEST(Compile, SeveralSourcesAndNothingWrittenOnFailure) {
    TempDir dir;
    WriteFile(dir.File("a.lexsrc"), "headword x\n  sense noun x\n    synonyms y\n");
    WriteFile(dir.File("b.lexsrc"), "headword y\n  sense verb y\n");
    WriteFile(dir.File("c.lexsrc"), "\nheadword x\n  sense verb x\n");
    const ThesRun good = RunThes(
        {"compile", dir.File("a.lexsrc"), dir.File("b.lexsrc"), "-o", dir.File("out.thes")});
    ASSERT_EQ(good.exit, 0) << good.err;
    // Several sources must give the bytes of their joined text. Joining them like this works
    // because each one ends with a newline.
    const Compiled joined =
        CompileText(ReadFile(dir.File("a.lexsrc")) + ReadFile(dir.File("b.lexsrc")));
    const std::string written = ReadFile(dir.File("out.thes"));
    EXPECT_EQ(written, std::string(joined.bytes.begin(), joined.bytes.end()));

    // Writes to the same output path as the good run, so that a failure has an earlier lexicon it
    // could damage.
    const ThesRun twice = RunThes(
        {"compile", dir.File("a.lexsrc"), dir.File("c.lexsrc"), "-o", dir.File("out.thes")});
    EXPECT_EQ(twice.exit, 2);
    EXPECT_NE(twice.err.find(dir.File("c.lexsrc") + ":2:1: headword 'x' is given again (first at " +
                             dir.File("a.lexsrc") + ":1:1)"),
              std::string::npos)
        << twice.err;
    EXPECT_NE(twice.err.find("not written"), std::string::npos);
    // The earlier lexicon is untouched, and no temporary is left behind.
    EXPECT_EQ(ReadFile(dir.File("out.thes")), written);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++files;
    // Three sources and out.thes.
    EXPECT_EQ(files, 4u);

    const ThesRun missing = RunThes({"compile", dir.File("none.lexsrc"), "-o", dir.File("n.thes")});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

TEST(Command, HelpEverywhereAndErrorsInArguments) {
    // The empty string stands for no command at all, that is, thes --help.
    for (const char* command :
         {"", "lookup", "compile", "dump", "import-mythes", "export-mythes"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments;
        if (*command) arguments.push_back(command);
        arguments.push_back("--help");
        const ThesRun run = RunThes(arguments);
        EXPECT_EQ(run.exit, 0);
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
    }
    EXPECT_NE(RunThes({"--help"}).out.find("export-mythes"), std::string::npos);
    // In turn: no arguments, an unknown command, compile without its output, an unknown option,
    // and a limit that is not a number. The first element names its type so that the type of the
    // whole list can be deduced; the plain braces after it could not supply it.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{},
          {"frobnicate"},
          {"compile", "a.lexsrc"},
          {"lookup", "--bad"},
          {"import-mythes", "x.dat", "-o", "y", "--limit", "many"}}) {
        EXPECT_EQ(RunThes(wrong).exit, 2) << ::testing::PrintToString(wrong);
    }
}

} // namespace
} // namespace thes::tools::test
