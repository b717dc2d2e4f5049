// Support for the tools' tests: running thes, temporary directories, compiling in memory.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

#include "compiler.h"
#include "lexicon/writer.h"
#include "text.h"

namespace thes::tools::test {

namespace fs = std::filesystem;

namespace {

// Gives the tests temporary files, runs of the thes executable and compilation in memory. RunThes
// builds one shell command with all three streams redirected to files in a TempDir, while
// CompileText parses source and passes the model to CompileModel, which compiles and serializes
// it. The compile helpers return their messages as text; WriteFile, FileOf and Cp instead record a
// test failure. ShellQuote ends the quoted part around each single quote, so it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

} // namespace

TempDir::TempDir() {
    std::random_device random;
    // Two random numbers make it unlikely that test processes running at once share a directory.
    path = (fs::temp_directory_path() /
            ("thes-tools-" + std::to_string(random()) + "-" + std::to_string(random())))
               .string();
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing, which in a destructor would
    // end the process.
    std::error_code failure;
    fs::remove_all(path, failure);
}

std::string TempDir::File(const std::string& name) const {
    return (fs::path(path) / name).string();
}

// A file that can't be opened gives an empty string, just like an empty file; callers use that to
// skip tests whose data is absent.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string BundledHebrewSource() {
    std::vector<fs::path> paths;
    std::error_code failure;
    // With the error code, a missing directory yields no items instead of an exception, and the
    // result is then empty.
    for (const auto& item : fs::directory_iterator(THES_HEBREW_SOURCE_DIR, failure)) {
        if (item.path().extension() == ".lexsrc") paths.push_back(item.path());
    }
    // Directory order is unspecified; sorting makes the joined text the same on each run.
    std::sort(paths.begin(), paths.end());
    std::string text;
    // The added newline keeps a file without a final one from running into the next file's first
    // line.
    for (const fs::path& path : paths) text += ReadFile(path.string()) + "\n";
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed ASSERT returns from this helper only, so the caller carries on after the failure is
    // recorded.
    ASSERT_TRUE(out.good()) << path;
}

ThesRun RunThes(const std::vector<std::string>& arguments, const std::string& input) {
    TempDir dir;
    WriteFile(dir.File("in"), input);
    std::string command = ShellQuote(THES_EXECUTABLE);
    for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
    // Input comes from a file even when it is empty, so the program never waits on the terminal.
    command += " <" + ShellQuote(dir.File("in")) + " >" + ShellQuote(dir.File("out")) + " 2>" +
               ShellQuote(dir.File("err"));
    ThesRun run;
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir.File("out"));
    run.err = ReadFile(dir.File("err"));
    return run;
}

Compiled CompileModel(const SourceLexicon& lexicon, const CompileOptions& options) {
    Compiled compiled;
    LexiconImage image;
    std::vector<Diagnostic> diagnostics;
    compiled.ok = CompileLexicon(lexicon, image, diagnostics, options, &compiled.groups);
    for (const Diagnostic& diagnostic : diagnostics) {
        compiled.messages.push_back(FormatDiagnostic(lexicon, diagnostic));
    }
    // Only a model that compiled is serialized, and a failed write turns ok false again with its
    // error as the last message.
    if (compiled.ok) {
        std::string error;
        compiled.ok = WriteLexicon(image, compiled.bytes, error);
        if (!compiled.ok) compiled.messages.push_back(error);
    }
    return compiled;
}

Compiled CompileText(const std::string& text, const std::string& name,
                     const CompileOptions& options) {
    SourceLexicon lexicon;
    std::vector<Diagnostic> diagnostics;
    ParseSource(text, name, lexicon, diagnostics);
    // Parse errors end the work here, so a partly read model is never compiled. Without errors,
    // the remaining diagnostics go ahead of the compiler's messages.
    if (HasErrors(diagnostics)) {
        Compiled compiled;
        for (const Diagnostic& diagnostic : diagnostics) {
            compiled.messages.push_back(FormatDiagnostic(lexicon, diagnostic));
        }
        return compiled;
    }
    Compiled compiled = CompileModel(lexicon, options);
    for (const Diagnostic& diagnostic : diagnostics) {
        compiled.messages.insert(compiled.messages.begin(), FormatDiagnostic(lexicon, diagnostic));
    }
    return compiled;
}

LexiconFile FileOf(const std::vector<uint8_t>& bytes) {
    LexiconFile file;
    std::string error;
    EXPECT_TRUE(ReadLexiconFile(bytes, file, error)) << error;
    return file;
}

// Turns UTF-8 into the lexicon's code page bytes, encoded as a word; text that can't be encoded
// fails the calling test.
std::string Cp(const std::string& utf8) {
    std::string bytes;
    std::string reason;
    Problem problem = Problem::Encoding;
    EXPECT_TRUE(EncodeText(utf8, TextKind::Word, bytes, reason, problem)) << reason;
    return bytes;
}

// Writes n in base 26 with 'a' as zero, filling from the right: Letters(27, 4) is "aabb". Text
// order follows n, and values repeat from 26^width on.
std::string Letters(size_t n, size_t width) {
    std::string text(width, 'a');
    for (size_t k = width; k-- > 0; n /= 26) text[k] = static_cast<char>('a' + n % 26);
    return text;
}

SourceLexicon WithFillers(size_t fillers, bool asSenseWord) {
    SourceLexicon lexicon;
    lexicon.files.push_back("generated");
    SourceHeadword first;
    first.text.bytes = "a";
    SourceSense sense;
    sense.hasWord = true;
    // No headword "zzzzz" is added, and it sorts after every filler, so the reference from "a"
    // points past them all, either as the sense word or as a listed word.
    sense.word.bytes = asSenseWord ? "zzzzz" : "a";
    if (!asSenseWord) {
        SourceWord word;
        word.text.bytes = "zzzzz";
        sense.words.push_back(word);
    }
    first.senses.push_back(sense);
    lexicon.headwords.push_back(first);
    for (size_t k = 0; k < fillers; ++k) {
        SourceHeadword filler;
        // Fillers run "baaaa", "baaab" and so on, already in text order and distinct up to 456976
        // of them.
        filler.text.bytes = "b" + Letters(k, 4);
        filler.senses.emplace_back();
        lexicon.headwords.push_back(std::move(filler));
    }
    return lexicon;
}

} // namespace thes::tools::test
