// Fuzz target: the input is a word as thes lookup may be given it (any bytes), analysed as a word
// not found as it stands is, and, split into lines, an answer as hspell might print it. Every
// prefix split must spell the word again, put back and split again, and every reading must be a
// distinct, non-empty base in order of prefix length; what is sent to hspell is one line of its
// code page.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "hebrew/analysis.h"
#include "hebrew/hspell.h"

using namespace thes::hebrew;

namespace {

size_t Letters(std::string_view text) {
    size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

bool HasSplit(const std::vector<PrefixSplit>& splits, const PrefixSplit& wanted) {
    for (const PrefixSplit& split : splits) {
        if (split.prefix == wanted.prefix && split.base == wanted.base) return true;
    }
    return false;
}

void CheckSplits(std::string_view input) {
    const std::string word = WithoutPoints(input);
    for (const PrefixSplit& split : SplitPrefixes(input)) {
        FUZZ_CHECK(!split.prefix.empty() && Letters(split.base) >= 2);
        // The split spells the word: the prefix, then the base (or the base with its ו doubled).
        FUZZ_CHECK(split.prefix + split.base == word || split.prefix + "ו" + split.base == word);
        // Put back, the base splits off again.
        const std::string again = AttachPrefix(split.prefix, split.base);
        if (again.size() <= kMaxAnalysedBytes) FUZZ_CHECK(HasSplit(SplitPrefixes(again), split));
    }
}

void CheckReadings(std::string_view input, const HspellAnswer* answer) {
    const std::vector<WordAnalysis> readings = AnalyseWord(input, answer);
    for (size_t k = 0; k < readings.size(); ++k) {
        FUZZ_CHECK(!readings[k].base.empty());
        FUZZ_CHECK(readings[k].sources.prefixes || readings[k].sources.hspell);
        // What of the prefix a verb takes is its leading part.
        const std::string verbal = VerbalPrefix(readings[k].prefix);
        FUZZ_CHECK(readings[k].prefix.compare(0, verbal.size(), verbal) == 0);
        for (size_t j = 0; j < k; ++j) FUZZ_CHECK(readings[j].base != readings[k].base);
        if (k > 0) FUZZ_CHECK(Letters(readings[k - 1].prefix) <= Letters(readings[k].prefix));
    }
}

void CheckEncoding(std::string_view input) {
    std::string bytes;
    std::string reason;
    if (!HspellEncode(input, bytes, reason)) {
        FUZZ_CHECK(!reason.empty());
        return;
    }
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= input.size());
    for (const char byte : bytes) FUZZ_CHECK(byte != '\n' && byte != '\0' && byte != '\r');
    FUZZ_CHECK(HspellDecode(bytes).find("\xEF\xBF\xBD") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckSplits(input);
    CheckEncoding(input);
    CheckReadings(input, nullptr);

    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= input.size()) {
        const size_t end = std::min(input.find('\n', from), input.size());
        lines.push_back(HspellDecode(input.substr(from, end - from)));
        from = end + 1;
    }
    const HspellAnswer answer = ParseHspellAnswer(lines);
    CheckReadings(input, &answer);
    // The word of the first line, read as hspell read it.
    if (!lines.empty()) CheckReadings(lines.front(), &answer);
    return 0;
}
