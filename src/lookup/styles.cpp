// The style classification: the code a listed word shows for the style text of its link. Three
// register labels give their own code, a list of labels keeps the link's relation, and any other
// text gives the elevated register. Stateless, so the tools classify styles with it too.
#include <cstdint>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {
namespace {

constexpr uint8_t kLiteraryCode = 134; // a style text that no label names

// Style labels that give their own code, compared with their zero byte included.
struct StyleLabel {
    const uint8_t* bytes;
    int length;
    uint8_t code;
};

constexpr uint8_t kSlangLabel[] = {0xF1, 0xEC, 0xF0, 0xE2, 0x00};
constexpr uint8_t kColloquialLabel[] = {0xE1, 0xEC, 0xF9, 0xE5, 0xEF, 0x20, 0xE4,
                                        0xE3, 0xE9, 0xE1, 0xE5, 0xF8, 0x00};
constexpr uint8_t kVulgarLabel[] = {0xE4, 0xEE, 0xE5, 0xF0, 0xE9, 0xFA, 0x00};

constexpr StyleLabel kStyleLabels[] = {
    {kSlangLabel, sizeof kSlangLabel, 132},
    {kColloquialLabel, sizeof kColloquialLabel, 133},
    {kVulgarLabel, sizeof kVulgarLabel, 135},
};

// The styles that keep the link's own relation, each between commas. A style text found anywhere
// in it, as a plain substring, keeps the relation.
constexpr uint8_t relationStyleList[] = {
    0x2C, 0xEE, 0xEC, 0xE9, 0xF6, 0xE9, 0xFA, 0x2C, 0xF1, 0xF4, 0xF8, 0xE5, 0xFA, 0xE9, 0xFA,
    0x2C, 0xF0, 0xE3, 0xE9, 0xF8, 0x2C, 0xE1, 0xEC, 0xF9, 0xE5, 0xEF, 0x20, 0xE4, 0xEE, 0xF7,
    0xF8, 0xE0, 0x2C, 0xE1, 0xEC, 0xF9, 0xE5, 0xEF, 0x20, 0xE7, 0xE6, 0x22, 0xEC, 0x2C, 0xEC,
    0xEE, 0xE3, 0xF0, 0xE9, 0xFA, 0x2C, 0xEE, 0xE9, 0xE5, 0xF9, 0xEF, 0x2C, 0x00};
constexpr int kRelationStyleListLength = sizeof relationStyleList - 1;
static_assert(kRelationStyleListLength == 57);

bool SameBytes(const uint8_t* a, const uint8_t* b, int length) {
    for (int i = 0; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool InRelationStyleList(const uint8_t* text, int length) {
    for (int start = 0; start + length <= kRelationStyleListLength; ++start) {
        if (SameBytes(relationStyleList + start, text, length)) return true;
    }
    return false;
}

} // namespace

uint8_t ClassifyStyle(const uint8_t* styleRecord, uint8_t relation) {
    for (const StyleLabel& label : kStyleLabels) {
        if (SameBytes(styleRecord, label.bytes, label.length)) return label.code;
    }
    const int length = RecordTextLength(styleRecord, kStyleSize);
    return InRelationStyleList(styleRecord, length) ? relation : kLiteraryCode;
}

} // namespace thes
