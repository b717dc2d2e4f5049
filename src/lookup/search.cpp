// The headword search: ordering a query against an entry's key (its plain text without '-'),
// and finding the first entry of the run of entries whose key equals the query in the sorted
// entry table. Keys are unscrambled on the fly, byte by byte, as they are compared.
#include <cstddef>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {

int CompareHeadword(const uint8_t* query, int32_t index) {
    // One pass over the 24 stored bytes: unscramble each, skip the '-' bytes the key leaves out,
    // and stop at the first byte that differs from the query. The key ends at the text's zero
    // byte or after the 24 bytes; the terminator never joins it.
    const uint8_t* stored = lexiconTables.entries + static_cast<size_t>(index) * kEntrySize;
    int32_t q = 0;
    for (int i = 0; i < kEntryTextSize; ++i) {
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

int32_t FindHeadword(const uint8_t* query) {
    // Lower bound: the first entry whose key is not below the query, then one equality test.
    // Every entry is reachable, and the first of a run of equal keys is the one found.
    const int32_t total = lexiconTables.entryTotal;
    if (total <= 0) return -1;
    int32_t low = 0;
    int32_t high = total;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (CompareHeadword(query, middle) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < total && CompareHeadword(query, low) == 0) return low;
    return -1;
}

} // namespace thes
