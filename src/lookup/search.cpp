// The headword search: ordering a query against an entry's key (its plain text without '-'),
// and finding the first entry of the run of entries whose key equals the query in the sorted
// entry table. Keys are unscrambled on the fly, eight bytes at a time, as they are compared.
#include <bit>
#include <cstddef>
#include <cstring>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHyphens = 0x2D2D2D2D2D2D2D2Du;

// Byte-wise (stored - key) mod 256 of eight bytes, no borrow crossing from one byte to the next.
uint64_t Unscramble8(uint64_t stored, uint64_t key) {
    return ((stored | kHighBits) - (key & ~kHighBits)) ^ ((stored ^ ~key) & kHighBits);
}

// The high bit of the lowest zero byte of value is set, and no bit below it.
uint64_t ZeroBytes(uint64_t value) {
    return (value - kOnes) & ~value & kHighBits;
}

const uint8_t* StoredText(int32_t index) {
    return lexiconTables.entries + static_cast<size_t>(index) * kEntrySize;
}

// The comparison one byte at a time from stored byte i and query byte q on, the two positions
// having matched so far: unscramble each byte, skip the '-' bytes the key leaves out, and stop
// at the first byte that differs. The key ends at the text's zero byte or after the 24 bytes;
// the terminator never joins it.
int CompareFrom(const uint8_t* query, const uint8_t* stored, int i, int q) {
    for (; i < kEntryTextSize; ++i) {
        const auto plain = static_cast<uint8_t>(stored[i] - EntryTextKey[i]);
        if (plain == 0) break;
        if (plain == '-') continue;
        const uint8_t byte = query[q];
        if (byte != plain) return byte < plain ? -1 : 1;
        ++q;
    }
    // The key has ended: equal when the query ends here too, otherwise the key is its prefix.
    return query[q] == 0 ? 0 : 1;
}

// The same comparison for a query in a key buffer (kKeyBufferSize bytes, zero behind the text),
// eight bytes at a time: each group is unscrambled at once and tested for a byte that differs,
// the key's end and a '-'. Only a '-' falls back to the byte loop, from where it stands.
int CompareKey(const uint8_t* key, int32_t index) {
    const uint8_t* stored = StoredText(index);
    for (int at = 0; at < kEntryTextSize; at += 8) {
        const uint64_t plain = Unscramble8(ReadU64(stored + at), ReadU64(EntryTextKey + at));
        const uint64_t events =
            (plain ^ ReadU64(key + at)) | ZeroBytes(plain) | ZeroBytes(plain ^ kHyphens);
        if (events == 0) continue;
        const int first = std::countr_zero(events) / 8;
        const auto byte = static_cast<uint8_t>(plain >> (8 * first));
        const int position = at + first;
        if (byte == '-') return CompareFrom(key, stored, position, position);
        if (byte == 0) return key[position] == 0 ? 0 : 1;
        return key[position] < byte ? -1 : 1;
    }
    return key[kEntryTextSize] == 0 ? 0 : 1;
}

// Copies the query into key, zero-padded. Only its first kEntryTextSize + 1 bytes can take part
// in a comparison: a key has at most kEntryTextSize.
void PadQuery(const uint8_t* query, uint8_t* key) {
    int length = 0;
    while (length <= kEntryTextSize && query[length] != 0) {
        key[length] = query[length];
        ++length;
    }
    for (; length < kKeyBufferSize; ++length) key[length] = 0;
}

// Lower bound: the first entry whose key is not below the key buffer's, then one equality test.
// Every entry is reachable, and the first of a run of equal keys is the one found.
int32_t FindKey(const uint8_t* key) {
    const int32_t total = lexiconTables.entryTotal;
    if (total <= 0) return -1;
    int32_t low = 0;
    int32_t high = total;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (CompareKey(key, middle) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < total && CompareKey(key, low) == 0) return low;
    return -1;
}

// The last run FindHeadwordRun found, for the key buffer it was found for, and the generation
// of the tables it was found in; generation 0 is none.
struct LastSearch {
    uint64_t generation;
    uint8_t key[kKeyBufferSize];
    HeadwordRun run;
};

thread_local LastSearch lastSearch = {};

} // namespace

int CompareHeadword(const uint8_t* query, int32_t index) {
    uint8_t key[kKeyBufferSize];
    PadQuery(query, key);
    return CompareKey(key, index);
}

int32_t FindHeadword(const uint8_t* query) {
    uint8_t key[kKeyBufferSize];
    PadQuery(query, key);
    return FindKey(key);
}

HeadwordRun FindHeadwordRun(const uint8_t* query) {
    // The query without its '-' bytes; one that is still longer than any key equals none.
    uint8_t key[kKeyBufferSize] = {};
    int length = 0;
    for (const uint8_t* byte = query; *byte != 0; ++byte) {
        if (*byte == '-') continue;
        if (length == kEntryTextSize) return {-1, -1};
        key[length++] = *byte;
    }
    // A host asks for the senses of a word and then for the words of each: every one of those
    // calls searches for the same key, so the last run found is remembered, per thread, for as
    // long as the tables it was found in stay loaded.
    LastSearch& last = lastSearch;
    if (last.generation == lexiconGeneration && std::memcmp(last.key, key, sizeof key) == 0) {
        return last.run;
    }
    HeadwordRun run{FindKey(key), -1};
    if (run.first >= 0) {
        run.end = run.first + 1;
        while (run.end < lexiconTables.entryTotal && CompareKey(key, run.end) == 0) ++run.end;
    }
    last.generation = lexiconGeneration;
    std::memcpy(last.key, key, sizeof key);
    last.run = run;
    return run;
}

} // namespace thes
