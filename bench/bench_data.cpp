// The benchmark programs' data helpers: reading and writing query files, and the text
// conversions between UTF-8, UTF-16 and code page 1255 (the last through the engine's codec, so
// that the benchmarks and the engine agree on every byte).
#include "bench_data.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text.h"

namespace thes::bench {

// Ends through std::exit, so callers need no error path after it; their local objects are not
// destroyed.
void Fail(const std::string& message) {
    std::fprintf(stderr, "thes bench: %s\n", message.c_str());
    std::exit(2);
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    std::string error;
    if (!tools::ReadWholeFile(path, bytes, error)) Fail(error);
    return bytes;
}

// Converts into a temporary first, so out keeps its old contents when the text is malformed.
bool Utf8ToWide(const std::string& text, WString& out) {
    std::u16string units;
    if (!tools::Utf8ToUtf16(text, units)) return false;
    out.assign(units.begin(), units.end());
    return true;
}

bool Utf8ToCp1255(const std::string& text, std::string& out) {
    out.clear();
    // The loop has no step of its own: NextCodePoint moves at past each character it reads.
    for (size_t at = 0; at < text.size();) {
        const int byte = tools::EncodeCodePoint(tools::NextCodePoint(text, at));
        // A negative value means the character has no byte; out then holds only the characters
        // before it.
        if (byte < 0) return false;
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

std::string Cp1255ToUtf8(const std::string& bytes) {
    return tools::Cp1255ToUtf8(bytes);
}

std::vector<QueryWord> ReadQueries(const std::string& path) {
    std::istringstream lines(ReadWholeFile(path));
    std::vector<QueryWord> words;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // Three bytes is the least: mark, tab and one byte of word, so "F\t" alone (size 2) is
        // refused.
        if (line.size() < 3 || (line[0] != 'F' && line[0] != 'N') || line[1] != '\t') {
            Fail("malformed query line in " + path + ": " + line);
        }
        QueryWord word;
        word.expectFound = line[0] == 'F';
        word.utf8 = line.substr(2);
        if (!Utf8ToWide(word.utf8, word.wide)) Fail("query is not UTF-8 in " + path + ": " + line);
        words.push_back(std::move(word));
    }
    // The timing loops read queries[next] before they test for the end, so an empty list must not
    // reach them.
    if (words.empty()) Fail("no queries in " + path);
    return words;
}

void WriteQueries(const std::string& path, const std::vector<QueryWord>& words) {
    std::ofstream out(path, std::ios::binary);
    for (const QueryWord& word : words)
        out << (word.expectFound ? 'F' : 'N') << '\t' << word.utf8 << '\n';
    // A stream's error state persists, so a failed open also shows here, after the loop.
    if (!out) Fail("cannot write " + path);
}

} // namespace thes::bench
