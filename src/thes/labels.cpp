// Display texts of the label codes: ThesaurusGetString turns a code of an answer into the short
// text a host shows beside the item: word classes for senses, relations and registers for words.
#include <array>

#include "platform/platform.h"
#include "thes/module.h"

using namespace thes;

namespace {

struct LabelRow {
    int32_t code;
    const char* text; // code page 1255
};

// Hebrew texts in code page 1255. Codes 65 and 129 have English texts (below); every code not
// listed has none.
constexpr LabelRow kLabels[] = {
    {0, "\xF9\x22\xF2"},                             // noun
    {1, "\xFA\x27"},                                 // adjective
    {2, "\xF4\x27"},                                 // verb
    {3, ""},                                         // no label
    {4, "\xFA\xE4\x22\xF4"},                         // adverb
    {5, "\xEB\xE9\xF0\xE5\xE9"},                     // pronoun
    {6, "\xEE\xE9\xEC\xE9\xFA"},                     // particle
    {7, "\xEE\x22\xE9"},                             // preposition
    {8, "\xEE\xE9\xEC\xFA\x20\xF7\xF8\xE9\xE0\xE4"}, // interjection
    {9, "\xF6\x27"},                                 // a further word class
    {128, "\xF0\xF8\xE3\xF4\xE5\xFA"},               // synonyms
    {130, "\xE4\xE9\xF4\xEA"},                       // opposite
    {132, "\xF1\xEC\xF0\xE2"},                       // slang
    {133, "\xE3\xE9\xE1\xE5\xF8\xE9"},               // colloquial
    {134, "\xEE\xEC\xE9\xF6\xE9"},                   // elevated
    {135, "\xE4\xEE\xE5\xF0\xE9\xFA"},               // vulgar
    {136, "\xF0\xF8\xE3\xF4\xFA"},                   // synonym
    {137, "\xF0\xF8\xE3\xF4\xFA"},                   // synonym
};

// The rows indexed by code, so that a call costs one table read.
constexpr auto MakeLabelIndex() {
    std::array<const char*, 256> index{};
    for (auto& text : index) text = "";
    for (const LabelRow& row : kLabels) index[static_cast<size_t>(row.code)] = row.text;
    return index;
}
constexpr auto kLabelIndex = MakeLabelIndex();

constexpr auto Units(const char16_t* text) {
    std::array<ThesUnit, 16> units{};
    for (size_t i = 0; text[i] != 0; ++i) units[i] = static_cast<ThesUnit>(text[i]);
    return units;
}
constexpr auto kRelatedWords = Units(u"Related Words");
constexpr auto kHyponym = Units(u"Hyponym");
constexpr ThesUnit kEmptyText[1] = {0};

constexpr int kLabelBufferUnits = 100;

// Each thread has its own buffer, so a text stays valid for the thread that asked for it until
// that thread asks again.
thread_local ThesUnit labelTextBuffer[kLabelBufferUnits];

// This thread's buffer, its address worked out once and out of line: code that names the
// thread-local buffer itself may work it out again for every unit it stores.
[[gnu::noinline]] ThesUnit* ThisThreadsLabelBuffer() {
    return labelTextBuffer;
}

} // namespace

extern "C" const ThesUnit* THES_CALL ThesaurusGetString(uint32_t /*unused*/, int32_t code) {
    if (code == 65) return kRelatedWords.data();
    if (code == 129) return kHyponym.data();
    const char* text = (code >= 0 && code < 256) ? kLabelIndex[static_cast<size_t>(code)] : "";
    char copy[kLabelBufferUnits];
    int length = 0;
    while (length < kLabelBufferUnits - 1 && text[length] != 0) {
        copy[length] = text[length];
        ++length;
    }
    copy[length] = 0;
    if (copy[0] == 0) return kEmptyText;
    ThesUnit* const buffer = ThisThreadsLabelBuffer();
    for (int i = 0; i <= length; ++i) {
        buffer[i] = platform::DecodeCp1255(static_cast<uint8_t>(copy[i]));
    }
    return buffer;
}
