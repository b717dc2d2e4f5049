// The synonym list: the words filed under one sense as a PackedList, each the linked entry's
// text with its note appended, and a code taken from the link's style text or its relation.
// Indices that lie outside their tables are skipped; the list never runs past its capacity.
#include <cstddef>
#include <cstdint>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {
namespace {

constexpr uint8_t kPlaceholderCode = 137; // the one item of a sense without words
constexpr uint8_t kLiteraryCode = 134;    // a style text that no label names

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

// Length of a record's text: up to its zero byte, or the whole record when it holds none.
int RecordTextLength(const uint8_t* record, int size) {
    int length = 0;
    while (length < size && record[length] != 0) ++length;
    return length;
}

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

int32_t ListSynonyms(int32_t firstMatch, int32_t senseOffset, uint8_t* list, int32_t capacity) {
    const LexiconTables& tables = lexiconTables;
    const int64_t sense = static_cast<int64_t>(firstMatch) + senseOffset;
    if (sense < 0 || sense >= tables.entryTotal) return 0;
    const uint8_t* entry = tables.entries + static_cast<size_t>(sense) * kEntrySize;

    const int linkCount = entry[kEntryLinkCountOffset];
    if (linkCount == 0) {
        if (capacity < 3) return 0;
        list[0] = kPlaceholderCode;
        list[1] = 0;
        list[2] = 0;
        return 1;
    }
    if (linkCount > kMaxLinksPerSense) return 0;
    const int32_t firstLink = ReadI32(entry + kEntryFirstLinkOffset);
    if (firstLink < 0 || firstLink >= tables.linkTotal) return 0;
    if (capacity < 1) return 0;

    // Only links inside the link table are read, also when the range runs past its end.
    const int64_t endLink = static_cast<int64_t>(firstLink) + linkCount;
    const int32_t lastLink =
        static_cast<int32_t>(endLink < tables.linkTotal ? endLink : tables.linkTotal);

    // The linked entries lie anywhere in the table: all of them are asked for from memory
    // before the first is read, so that their misses overlap.
    for (int32_t j = firstLink; j < lastLink; ++j) {
        const uint16_t target = ReadU16(tables.links + static_cast<size_t>(j) * kLinkSize);
        if (target < tables.entryTotal) {
            __builtin_prefetch(tables.entries + static_cast<size_t>(target) * kEntrySize);
        }
    }

    list[0] = 0;
    int64_t position = 0;
    int32_t count = 0;
    for (int32_t j = firstLink; j < lastLink; ++j) {
        const LinkRecord link = ReadLinkRecord(tables.links + static_cast<size_t>(j) * kLinkSize);
        if (link.target >= tables.entryTotal) continue;

        uint8_t code = link.relation;
        if (link.style >= 1 && link.style < tables.styleTotal) {
            code = ClassifyStyle(tables.styles + static_cast<size_t>(link.style - 1) * kStyleSize,
                                 link.relation);
        }
        uint8_t text[kEntryTextBuffer];
        const int textLength = ReadEntryText(link.target, text);
        const uint8_t* note = nullptr;
        int noteLength = 0;
        if (link.note >= 1 && link.note < tables.noteTotal) {
            note = tables.notes + static_cast<size_t>(link.note - 1) * kNoteSize;
            noteLength = RecordTextLength(note, kNoteSize);
        }
        const int itemText = textLength + (note ? 1 + noteLength : 0);
        // The item (code, text, zero byte) and the closing zero byte must fit; the list stops
        // at the first item that does not.
        if (position + itemText + 3 > capacity) break;

        uint8_t* item = list + position;
        item[0] = code;
        int at = 1;
        for (int k = 0; k < textLength; ++k) item[at++] = text[k];
        if (note) {
            item[at++] = ' ';
            for (int k = 0; k < noteLength; ++k) item[at++] = note[k];
        }
        item[at] = 0;
        position += itemText + 2;
        ++count;
    }
    list[position] = 0;
    return count;
}

} // namespace thes
