// thes_bench_lexicons: writes the lexicons of growing size for the scaling figure, from a Hebrew
// word list, with the lexicon writer, and a query file for each. Every headword has the same
// shape (two senses of four words each), so that only the search depth changes with the size.
//
//   thes_bench_lexicons <word list> <output dir> <entries>...
//
// The word list is a hunspell dictionary or one word a line (UTF-8; "/flags" are dropped), or
// "generated" for random Hebrew words where no list is installed.
// Writes <output dir>/scale-<entries>.lex and scale-<entries>.queries.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "lexicon/writer.h"

using namespace thes;
using namespace thes::bench;

namespace {

constexpr int kSensesPerHeadword = 2;
constexpr int kWordsPerSense = 4;
constexpr int32_t kAddressableEntries = 65536; // a link or sense word names entries 0..65535
constexpr int kQueryCount = 10000;
constexpr int kNotFoundEvery = 5; // one query in five is a word the lexicon does not hold
constexpr uint8_t kNounCode = 0;
constexpr uint8_t kVerbCode = 2;
constexpr uint8_t kSynonymsRelation = 128;
constexpr size_t kMaxHeadwordBytes = 24;

// The list's words in code page 1255, unique and sorted as the engine orders keys (unsigned
// bytes; a word with '-' or a digit is left out, so that a word is its own key).
std::vector<std::string> ReadWords(const std::string& path) {
    std::istringstream lines(ReadWholeFile(path));
    std::set<std::string> words;
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        const bool header = first;
        first = false;
        line = line.substr(0, line.find_first_of("/\t \r"));
        // A hunspell dictionary opens with its word count.
        if (header && !line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            continue;
        }
        std::string bytes;
        if (line.empty() || !Utf8ToCp1255(line, bytes) || bytes.size() > kMaxHeadwordBytes)
            continue;
        if (bytes.find_first_of("-0123456789") != std::string::npos) continue;
        words.insert(bytes);
    }
    return {words.begin(), words.end()};
}

// Random words of two to ten Hebrew letters, unique and sorted.
std::vector<std::string> GenerateWords(size_t count) {
    std::mt19937 random(1255);
    std::uniform_int_distribution<int> length(2, 10);
    std::uniform_int_distribution<int> letter(0xE0, 0xFA);
    std::set<std::string> words;
    while (words.size() < count) {
        std::string word;
        for (int k = length(random); k > 0; --k) word.push_back(static_cast<char>(letter(random)));
        words.insert(word);
    }
    return {words.begin(), words.end()};
}

void WriteScale(const std::vector<std::string>& words, int32_t entries, const std::string& dir) {
    const int32_t headwords = entries / kSensesPerHeadword;
    if (headwords < 1 || static_cast<size_t>(headwords) > words.size()) {
        Fail("the word list has " + std::to_string(words.size()) + " words, too few for " +
             std::to_string(entries) + " entries");
    }
    std::mt19937 random(static_cast<uint32_t>(entries));
    const int32_t addressable = std::min(entries, kAddressableEntries);
    std::uniform_int_distribution<int32_t> anyNamed(1, addressable - 1);

    LexiconImage image;
    std::vector<std::string> chosen;
    for (int32_t h = 0; h < headwords; ++h) {
        const auto at = static_cast<size_t>(static_cast<uint64_t>(h) * words.size() / headwords);
        chosen.push_back(words[at]);
        for (int s = 0; s < kSensesPerHeadword; ++s) {
            WriterEntry entry;
            entry.text = words[at];
            entry.code = s == 0 ? kNounCode : kVerbCode;
            entry.senseWord = static_cast<uint16_t>(anyNamed(random));
            entry.linkCount = kWordsPerSense;
            entry.firstLink = static_cast<int32_t>(image.links.size());
            for (int w = 0; w < kWordsPerSense; ++w) {
                WriterLink link;
                link.target = static_cast<uint16_t>(anyNamed(random));
                link.relation = kSynonymsRelation;
                image.links.push_back(link);
            }
            image.entries.push_back(entry);
        }
    }
    const std::string base = dir + "/scale-" + std::to_string(entries);
    std::string error;
    if (!WriteLexiconFile(image, base + ".lex", error)) Fail(base + ".lex: " + error);

    // Found words are drawn evenly from the headwords; a missing word is a headword with one
    // more letter, which sorts right behind it, checked to be no headword itself.
    const std::set<std::string> present(chosen.begin(), chosen.end());
    std::uniform_int_distribution<int32_t> anyHeadword(0, headwords - 1);
    std::vector<QueryWord> queries;
    while (static_cast<int>(queries.size()) < kQueryCount) {
        QueryWord query;
        std::string bytes = chosen[static_cast<size_t>(anyHeadword(random))];
        query.expectFound = (queries.size() + 1) % kNotFoundEvery != 0;
        if (!query.expectFound) {
            bytes.push_back(static_cast<char>(0xE0)); // alef
            if (bytes.size() > kMaxHeadwordBytes + 1 || present.count(bytes) != 0) continue;
        }
        query.utf8 = Cp1255ToUtf8(bytes);
        queries.push_back(query);
    }
    WriteQueries(base + ".queries", queries);
    std::printf("%s.lex: %d entries, %zu links\n", base.c_str(), entries, image.links.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) Fail("usage: thes_bench_lexicons <word list> <output dir> <entries>...");
    constexpr size_t kGeneratedWords = 600000;
    const std::string list = argv[1];
    const std::vector<std::string> words =
        list == "generated" ? GenerateWords(kGeneratedWords) : ReadWords(list);
    for (int k = 3; k < argc; ++k) {
        const long entries = std::strtol(argv[k], nullptr, 10);
        if (entries < 2 || entries > 0x7FFFFFFF) Fail(std::string("bad entry count ") + argv[k]);
        WriteScale(words, static_cast<int32_t>(entries), argv[2]);
    }
    return 0;
}
