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

// Asks for the entries that links first to last - 1 name, from memory.
void PrefetchTargets(const LexiconTables& tables, int32_t first, int32_t last) {
    for (int32_t j = first; j < last; ++j) {
        const uint16_t target = ReadU16(tables.links + static_cast<size_t>(j) * kLinkSize);
        if (target < tables.entryTotal) {
            __builtin_prefetch(tables.entries + static_cast<size_t>(target) * kEntrySize);
        }
    }
}

// The links of a sense that are read: links first to end - 1.
struct LinkRange {
    int32_t first;
    int32_t end;
};

// The links that the sense stored at entry names, as far as they lie inside the link table,
// also when its range runs past the table's end. None when it names none, more than a sense may
// have, or a first link outside the table.
LinkRange ReadableLinks(const LexiconTables& tables, const uint8_t* entry) {
    const int linkCount = entry[kEntryLinkCountOffset];
    const int32_t firstLink = ReadI32(entry + kEntryFirstLinkOffset);
    if (linkCount == 0 || linkCount > kMaxLinksPerSense) return {0, 0};
    if (firstLink < 0 || firstLink >= tables.linkTotal) return {0, 0};
    const int64_t endLink = static_cast<int64_t>(firstLink) + linkCount;
    return {firstLink,
            static_cast<int32_t>(endLink < tables.linkTotal ? endLink : tables.linkTotal)};
}

} // namespace

void PrefetchSynonyms(int32_t index) {
    const LexiconTables& tables = lexiconTables;
    if (index < 0 || index >= tables.entryTotal) return;
    const LinkRange links =
        ReadableLinks(tables, tables.entries + static_cast<size_t>(index) * kEntrySize);
    PrefetchTargets(tables, links.first, links.end);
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
    const LinkRange links = ReadableLinks(tables, entry);
    if (links.first == links.end) return 0;
    if (capacity < 1) return 0;

    // The linked entries lie anywhere in the table: all of them are asked for from memory
    // before the first is read, so that their misses overlap.
    PrefetchTargets(tables, links.first, links.end);
    list[0] = 0;
    int64_t position = 0;
    int32_t count = 0;
    for (int32_t j = links.first; j < links.end; ++j) {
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
        int at = 1 + textLength;
        PutEntryText(item + 1, text, textLength, capacity - (position + 1));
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
