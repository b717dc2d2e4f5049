// Support for the tools' tests: running the thes command and capturing what it prints, temporary
// directories, and compiling source text in memory.
#pragma once

#include <string>
#include <vector>

#include "compiler.h"
#include "lexicon_file.h"
#include "source.h"

namespace thes::tools::test {

struct ThesRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs thes with the arguments (each passed as one word), standard input from input.
ThesRun RunThes(const std::vector<std::string>& arguments, const std::string& input = "");

// A temporary directory removed with its contents at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const;
    std::string path;
};

std::string ReadFile(const std::string& path);
// The bundled Hebrew lexicon's sources (data/hebrew/*.lexsrc), one after the other in the order
// of their names, as the build compiles them.
std::string BundledHebrewSource();
void WriteFile(const std::string& path, const std::string& bytes);

// Parses and compiles source text; the diagnostics as formatted messages.
struct Compiled {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::vector<std::string> messages;
    GroupReport groups;
};
Compiled CompileText(const std::string& text, const std::string& name = "test.lexsrc",
                     const CompileOptions& options = {});
Compiled CompileModel(const SourceLexicon& lexicon, const CompileOptions& options = {});

LexiconFile FileOf(const std::vector<uint8_t>& bytes);

// Code page 1255 bytes of a UTF-8 text (the test fails on a character without one).
std::string Cp(const std::string& utf8);

// width lowercase letters, distinct for distinct n below 26^width.
std::string Letters(size_t n, size_t width = 3);

// A lexicon of one headword "a" whose sense lists "zzzzz" (as its sense word, or as a word),
// and fillers headwords between them, so that "zzzzz" is entry fillers + 2.
SourceLexicon WithFillers(size_t fillers, bool asSenseWord);

} // namespace thes::tools::test
