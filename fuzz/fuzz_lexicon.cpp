// Fuzz target: the input is a lexicon file. It is opened through the host interface, refused
// exactly when its tables are not all in it, and looked up with words drawn from its own entries
// and from the input, in both modes, with several senses and capacities. Where its entries are
// in order the engine's lists must equal the tools' model of them. Then it is closed.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lexicon/lexicon.h"
#include "model_check.h"
#include "platform/platform.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::fuzz;

namespace {

// The loader takes a file exactly when it holds a trailer, no total is negative and the tables
// the totals announce fit before the trailer.
bool Acceptable(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kTrailerSize)) return false;
    const LexiconTrailer totals = ReadTrailer(data + size - kTrailerSize);
    const int32_t counts[] = {totals.entryTotal, totals.linkTotal, totals.noteTotal,
                              totals.styleTotal};
    const int64_t sizes[] = {kEntrySize, kLinkSize, kNoteSize, kStyleSize};
    int64_t needed = kTrailerSize;
    for (int k = 0; k < 4; ++k) {
        if (counts[k] < 0) return false;
        needed += counts[k] * sizes[k];
    }
    return needed <= static_cast<int64_t>(size);
}

std::string Text(int32_t index) {
    uint8_t buffer[kEntryTextBuffer];
    ReadEntryText(index, buffer);
    return reinterpret_cast<const char*>(buffer);
}

bool Same(const Lookup& a, const Lookup& b) {
    return a.status == b.status && a.codeCount == b.codeCount && a.textUsed == b.textUsed &&
           a.codes == b.codes && a.text == b.text;
}

constexpr int32_t kAmpleText = 8192;
constexpr int32_t kAmpleCodes = 256;

// Looks the word up in mode and sense with ample room, then again with capacities around what
// the answer needs; each answer keeps the rules, and room enough gives the same answer.
void LookUp(SessionHandle session, InputReader& input, const WString& word, int32_t mode,
            int32_t sense) {
    const Lookup ample = CheckWord(session, mode, word, sense, kAmpleText, kAmpleCodes);
    CheckAnswerRules(ample, kAmpleText, kAmpleCodes);
    FUZZ_CHECK(Same(ample, CheckWord(session, mode, word, sense, kAmpleText, kAmpleCodes)));
    const int32_t used = ample.textUsed > 0 ? ample.textUsed : 2;
    const int32_t textCapacities[] = {used, used - 1, used - 2, 0, 1, input.Byte() % 64};
    const int32_t codeCapacities[] = {ample.codeCount, ample.codeCount - 1, 0, 1, 100};
    for (int k = 0; k < 2; ++k) {
        const int32_t textCapacity = input.Pick(textCapacities);
        const int32_t codeCapacity = input.Pick(codeCapacities);
        const Lookup tight = CheckWord(session, mode, word, sense, textCapacity, codeCapacity);
        CheckAnswerRules(tight, textCapacity, codeCapacity);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetModuleForInput();
    MemoryFile& file = SharedMemoryFile();
    Replace(file, data, size);

    SessionHandle session = nullptr;
    const InitInfo init{0x03000000};
    FUZZ_CHECK(ThesaurusInit(&session, &init) == StatusOk);
    const LexiconRequest request{file.widePath.c_str(), 0, 4, 1037};
    LexiconInfo info{};
    const StatusCode opened = ThesaurusOpenLex(session, &request, &info);
    const bool acceptable = Acceptable(data, size);
    FUZZ_CHECK(opened == (acceptable ? StatusOk : StatusModuleError));
    if (opened != StatusOk) {
        FUZZ_CHECK(lexiconTables.entryTotal == 0 && lexiconTables.entries == nullptr);
        FUZZ_CHECK(session->lexiconOpen == 0);
        return 0;
    }

    const int32_t total = lexiconTables.entryTotal;
    if (total > 0) CompareWithModel(std::vector<uint8_t>(data, data + size));

    // Words: the texts of the first, middle and last entries and of a few the input names, the
    // input's first bytes as code page 1255 text and its first pairs of bytes as UTF-16 units.
    InputReader input{data, size};
    std::vector<WString> words;
    if (total > 0) {
        for (int32_t index : {0, total / 2, total - 1}) words.push_back(Decode(Text(index)));
        for (int k = 0; k < 4; ++k) {
            words.push_back(Decode(Text(static_cast<int32_t>(input.U16() % total))));
        }
    }
    WString bytes, units;
    for (size_t i = 0; i < size && i < 30 && data[i] != 0; ++i) {
        bytes.push_back(platform::DecodeCp1255(data[i]));
    }
    for (size_t i = 0; i + 1 < size && i < 60; i += 2) {
        const auto unit = static_cast<ThesUnit>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    words.push_back(bytes);
    words.push_back(units);

    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const WString& word : words) {
        if (word.empty()) continue;
        LookUp(session, input, word, LookupSenses, 0);
        const Lookup senses = CheckWord(session, LookupSenses, word, 0, kAmpleText, kAmpleCodes);
        const int32_t count = senses.status == StatusOk ? senses.codeCount : 0;
        // Every sense of a found word, and senses just outside the list.
        std::set<int32_t> chosen = {-1, count, static_cast<int32_t>(input.Byte())};
        for (int32_t sense = 0; sense < count; ++sense) chosen.insert(sense);
        for (int32_t sense : chosen) LookUp(session, input, word, LookupSynonyms, sense);
    }

    FUZZ_CHECK(ThesaurusCloseLex(session, info.lexicon, 0) == StatusOk);
    FUZZ_CHECK(lexiconTables.entryTotal == 0);
    FUZZ_CHECK(ThesaurusTerminate(session, 0) == StatusOk);
    return 0;
}
