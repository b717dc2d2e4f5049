// The sense list: the senses of a word as a PackedList, one item per entry of its run that names
// a sense, and the entry behind a sense's position in that list. The query's '-' bytes are
// dropped first, as the keys drop theirs.
#include <cstddef>
#include <cstdint>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {
namespace {

const uint8_t* EntryBytes(int32_t index) {
    return lexiconTables.entries + static_cast<size_t>(index) * kEntrySize;
}

// True when entry index is shown in the sense list: its code is not the hidden one and its sense
// word lies inside the entry table (0 meaning none).
bool IsListedSense(int32_t index, uint16_t* senseWord) {
    const uint8_t* entry = EntryBytes(index);
    *senseWord = ReadU16(entry + kEntrySenseWordOffset);
    if (entry[kEntryCodeOffset] == kHiddenSenseCode) return false;
    return *senseWord != 0 && *senseWord < lexiconTables.entryTotal;
}

// The list's rule for an item of a text of length bytes at position: the item (code, text, zero
// byte) and the list's closing zero byte fit into capacity bytes.
bool ItemFits(int64_t position, int32_t length, int32_t capacity) {
    return position + length + 3 <= capacity;
}

// Where the items end and how many there are.
struct PlacedItems {
    int64_t end;
    int32_t count;
};

// Places the items of the run's listed senses in a list of capacity bytes, in the run's order,
// and stops at the first that does not fit, so that positions stay those of the run's order.
// place(entry, text, length, position) is told of each item placed.
template <class Place>
PlacedItems PlaceSenseItems(HeadwordRun run, int32_t capacity, Place&& place) {
    PlacedItems placed{0, 0};
    for (int32_t i = run.first; i < run.end; ++i) {
        uint16_t senseWord = 0;
        if (!IsListedSense(i, &senseWord)) continue;
        uint8_t text[kEntryTextBuffer];
        const int32_t length = ReadEntryText(senseWord, text);
        if (!ItemFits(placed.end, length, capacity)) break;
        place(i, text, length, placed.end);
        placed.end += length + 2;
        ++placed.count;
    }
    return placed;
}

} // namespace

int32_t ListSensesOfRun(HeadwordRun run, uint8_t* list, int32_t capacity, int32_t* firstMatch) {
    if (capacity >= 1) list[0] = 0;
    if (capacity >= 2) list[1] = 0;
    if (run.first < 0) return 0;
    *firstMatch = run.first;

    // The sense words lie anywhere in the table: all of them are asked for from memory before
    // the first is read, so that their misses overlap. So are the links of each sense, which
    // the host asks for next.
    for (int32_t i = run.first; i < run.end; ++i) PrefetchEntrySense(i);

    const PlacedItems placed = PlaceSenseItems(
        run, capacity,
        [list, capacity](int32_t entry, const uint8_t* text, int32_t length, int64_t position) {
            uint8_t* item = list + position;
            item[0] = EntryBytes(entry)[kEntryCodeOffset];
            PutEntryText(item + 1, text, length, capacity - (position + 1));
            item[1 + length] = 0;
        });
    if (capacity >= 1) list[placed.end] = 0;
    return placed.count;
}

ChosenSense ChooseSenseOfRun(HeadwordRun run, int32_t capacity, int32_t senseIndex, uint8_t* text) {
    ChosenSense chosen{0, -1, 0};
    if (run.first < 0) return chosen;
    // An item takes at most kEntryTextBuffer + 1 bytes (code, text of up to 25 bytes, zero
    // byte): when that many items and the closing byte fit, every listed sense is an item.
    int32_t listed = 0;
    for (int32_t i = run.first; i < run.end; ++i) {
        uint16_t senseWord = 0;
        if (!IsListedSense(i, &senseWord)) continue;
        if (listed == senseIndex) {
            chosen.entry = i;
            chosen.length = ReadEntryText(senseWord, text);
        }
        ++listed;
    }
    if (static_cast<int64_t>(listed) * (kEntryTextBuffer + 1) + 1 <= capacity) {
        chosen.count = listed;
    } else {
        // Otherwise the items are measured as the list would place them.
        chosen.count =
            PlaceSenseItems(run, capacity, [](int32_t, const uint8_t*, int32_t, int64_t) {}).count;
    }
    if (senseIndex < 0 || senseIndex >= chosen.count) chosen.entry = -1;
    return chosen;
}

int32_t ListSenses(const uint8_t* query, uint8_t* list, int32_t capacity, int32_t* firstMatch) {
    return ListSensesOfRun(FindHeadwordRun(query), list, capacity, firstMatch);
}

int32_t ListedSenseEntryOfRun(HeadwordRun run, int32_t senseIndex) {
    if (run.first < 0 || senseIndex < 0) return -1;
    int32_t listed = 0;
    for (int32_t i = run.first; i < run.end; ++i) {
        uint16_t senseWord = 0;
        if (!IsListedSense(i, &senseWord)) continue;
        if (listed == senseIndex) return i;
        ++listed;
    }
    return -1;
}

int32_t ListedSenseEntry(const uint8_t* query, int32_t firstMatch, int32_t senseIndex) {
    // firstMatch is the one ListSenses gave for this query: the first entry of its run.
    const HeadwordRun run = FindHeadwordRun(query);
    if (run.first != firstMatch) return -1;
    return ListedSenseEntryOfRun(run, senseIndex);
}

} // namespace thes
