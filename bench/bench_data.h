// Data shared by the benchmark programs: the query file (one word a line, marked as expected to
// be found or not), and the conversions between UTF-8, UTF-16 and code page 1255 that turn a
// word of a data file into what a host hands the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "thesaurus.h"

namespace thes::bench {

using WString = std::basic_string<ThesUnit>;

// One query word: as UTF-8 bytes (what MyThes is given) and as UTF-16 (what a host gives the
// engine), and whether the data it was drawn from holds it.
struct QueryWord {
    std::string utf8;
    WString wide;
    bool expectFound = false;
};

// Reads a query file: lines "F\t<word>" (expected found) or "N\t<word>" (expected not found).
// Exits with a message on a malformed file.
std::vector<QueryWord> ReadQueries(const std::string& path);
// Writes one in the same form.
void WriteQueries(const std::string& path, const std::vector<QueryWord>& words);

// UTF-8 to UTF-16 (BMP and surrogate pairs); false on a malformed sequence.
bool Utf8ToWide(const std::string& text, WString& out);
// Code page 1255 bytes of UTF-8 text through the engine's own codec; false when a character
// has no code page 1255 byte.
bool Utf8ToCp1255(const std::string& text, std::string& out);
// Code page 1255 bytes as UTF-8, through the engine's decoder.
std::string Cp1255ToUtf8(const std::string& bytes);

// A file's whole contents; exits with a message when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Prints the message and ends the program with status 2.
[[noreturn]] void Fail(const std::string& message);

} // namespace thes::bench
