// The benchmark programs' data helpers: reading and writing query files, and the text
// conversions between UTF-8, UTF-16 and code page 1255 (the last through the engine's codec, so
// that the benchmarks and the engine agree on every byte).
#include "bench_data.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace thes::bench {

void Fail(const std::string& message) {
    std::fprintf(stderr, "thes bench: %s\n", message.c_str());
    std::exit(2);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

// Decodes the UTF-8 sequence at text[at], moving at past it; -1 when it is malformed.
int32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    int32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        point = lead & 0x07;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (at >= text.size()) return -1;
        const auto next = static_cast<uint8_t>(text[at]);
        if ((next & 0xC0) != 0x80) return -1;
        point = (point << 6) | (next & 0x3F);
        ++at;
    }
    return point;
}

void AppendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

} // namespace

bool Utf8ToWide(const std::string& text, WString& out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        const int32_t point = NextCodePoint(text, at);
        if (point < 0) return false;
        if (point >= 0x10000) {
            const int32_t rest = point - 0x10000;
            out.push_back(static_cast<ThesUnit>(0xD800 + (rest >> 10)));
            out.push_back(static_cast<ThesUnit>(0xDC00 + (rest & 0x3FF)));
        } else {
            out.push_back(static_cast<ThesUnit>(point));
        }
    }
    return true;
}

bool Utf8ToCp1255(const std::string& text, std::string& out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        const int32_t point = NextCodePoint(text, at);
        if (point < 0 || point > 0xFFFF) return false;
        const int byte = platform::EncodeCp1255(static_cast<uint16_t>(point));
        if (byte < 0) return false;
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

std::string Cp1255ToUtf8(const std::string& bytes) {
    std::string out;
    for (char byte : bytes) AppendUtf8(out, platform::DecodeCp1255(static_cast<uint8_t>(byte)));
    return out;
}

std::vector<QueryWord> ReadQueries(const std::string& path) {
    std::istringstream lines(ReadWholeFile(path));
    std::vector<QueryWord> words;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.size() < 3 || (line[0] != 'F' && line[0] != 'N') || line[1] != '\t') {
            Fail("malformed query line in " + path + ": " + line);
        }
        QueryWord word;
        word.expectFound = line[0] == 'F';
        word.utf8 = line.substr(2);
        if (!Utf8ToWide(word.utf8, word.wide)) Fail("query is not UTF-8 in " + path + ": " + line);
        words.push_back(std::move(word));
    }
    if (words.empty()) Fail("no queries in " + path);
    return words;
}

void WriteQueries(const std::string& path, const std::vector<QueryWord>& words) {
    std::ofstream out(path, std::ios::binary);
    for (const QueryWord& word : words)
        out << (word.expectFound ? 'F' : 'N') << '\t' << word.utf8 << '\n';
    if (!out) Fail("cannot write " + path);
}

} // namespace thes::bench
