// The headword search: ordering a query against an entry's key (its plain text without '-'),
// and finding the first entry of the run of entries whose key equals the query in the sorted
// entry table. Stored texts are compared eight bytes at a time as they stand, still scrambled.
#include <bit>
#include <cstddef>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"

namespace thes {
namespace {

constexpr int kGroups = kEntryTextSize / 8; // eight-byte groups of an entry's text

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

// A query in a key buffer (kKeyBufferSize bytes, zero behind the text), prepared to be compared
// with stored texts as they are, eight bytes at a time: scrambling is byte-wise, so a stored byte
// equals the query's exactly when it equals the query's byte scrambled, ends the text exactly
// when it equals the key byte (a plain zero), and is a '-' exactly when it equals '-' scrambled.
struct SearchKey {
    const uint8_t* plain;
    bool hyphenFree; // the query holds no '-'
    uint64_t prefix; // KeyPrefix of the query
    uint64_t scrambled[kGroups];
    uint64_t end[kGroups];
    uint64_t hyphen[kGroups];
    uint64_t queryEnd[kGroups]; // the high bit of the byte where the query ends, in its group
};

// The query in key has length bytes before its zero byte (at most kEntryTextSize + 1).
SearchKey PrepareKey(const uint8_t* key, int length, bool hyphenFree) {
    SearchKey prepared;
    prepared.plain = key;
    prepared.hyphenFree = hyphenFree;
    prepared.prefix = KeyPrefix(key);
    for (int g = 0; g < kGroups; ++g) {
        const uint64_t textKey = ReadU64(EntryTextKey + 8 * g);
        prepared.scrambled[g] = AddBytes(ReadU64(key + 8 * g), textKey);
        // Set only in the group where the query ends, without a branch on its length.
        const auto offset = static_cast<uint32_t>(length - 8 * g);
        prepared.queryEnd[g] = static_cast<uint64_t>(offset < 8) << (8 * (offset & 7) + 7);
        // Only a query with '-' bytes looks for the text's end and its '-' bytes.
        prepared.end[g] = hyphenFree ? 0 : textKey;
        prepared.hyphen[g] = hyphenFree ? 0 : AddBytes(kHyphens, textKey);
    }
    return prepared;
}

// The position of the first stored byte that differs from the query, ends the text or is a
// '-'; kEntryTextSize when the 24 bytes hold none of them. For a query without '-' the first of
// these is always the first difference or the query's own end: up to there the stored bytes
// are the query's, none of them zero or '-', and where the query ends a text that is not longer
// ends too. So only those two are looked for.
template <bool HyphenFree>
[[gnu::always_inline]] inline int FirstEvent(const SearchKey& key, const uint8_t* stored) {
    for (int g = 0; g < kGroups; ++g) {
        const uint64_t group = ReadU64(stored + 8 * g);
        uint64_t events = (group ^ key.scrambled[g]);
        if constexpr (HyphenFree) {
            events |= key.queryEnd[g];
        } else {
            events |= ZeroBytes(group ^ key.end[g]) | ZeroBytes(group ^ key.hyphen[g]);
        }
        if (events != 0) return 8 * g + std::countr_zero(events) / 8;
    }
    return kEntryTextSize;
}

uint8_t PlainByte(const uint8_t* stored, int at) {
    return static_cast<uint8_t>(stored[at] - EntryTextKey[at]);
}

// Orders the query against entry index's key: -1, 0 or +1. Only a '-' falls back to the byte
// loop, from where it stands.
template <bool HyphenFree> int CompareKeyAs(const SearchKey& key, int32_t index) {
    const uint8_t* stored = StoredText(index);
    const int at = FirstEvent<HyphenFree>(key, stored);
    if (at == kEntryTextSize) return key.plain[kEntryTextSize] == 0 ? 0 : 1;
    const uint8_t plain = PlainByte(stored, at);
    if (plain == '-') return CompareFrom(key.plain, stored, at, at);
    const uint8_t byte = key.plain[at];
    if (plain == 0) return byte == 0 ? 0 : 1;
    return byte < plain ? -1 : 1;
}

int CompareKey(const SearchKey& key, int32_t index) {
    return key.hyphenFree ? CompareKeyAs<true>(key, index) : CompareKeyAs<false>(key, index);
}

// True when the key of the entry whose text is stored there sorts before the query. At the first
// event the key's byte is below the query's exactly then, also where the key ends (its zero byte)
// and the query goes on.
template <bool HyphenFree>
[[gnu::always_inline]] inline bool TextBelow(const SearchKey& key, const uint8_t* stored) {
    const int at = FirstEvent<HyphenFree>(key, stored);
    if (at == kEntryTextSize) return key.plain[kEntryTextSize] != 0;
    const uint8_t plain = PlainByte(stored, at);
    if (plain == '-') return CompareFrom(key.plain, stored, at, at) > 0;
    return plain < key.plain[at];
}

// Copies the query into key, zero-padded, and prepares it. Only its first kEntryTextSize + 1
// bytes can take part in a comparison: a key has at most kEntryTextSize.
SearchKey PadQuery(const uint8_t* query, uint8_t* key) {
    int length = 0;
    bool hyphenFree = true;
    while (length <= kEntryTextSize && query[length] != 0) {
        if (query[length] == '-') hyphenFree = false;
        key[length] = query[length];
        ++length;
    }
    for (int i = length; i < kKeyBufferSize; ++i) key[i] = 0;
    return PrepareKey(key, length, hyphenFree);
}

// Returns chosen when condition holds and other when it does not, without a branch.
const uint8_t* SelectIf(bool condition, const uint8_t* chosen, const uint8_t* other) {
    const uintptr_t mask = 0 - static_cast<uintptr_t>(condition);
    const auto a = reinterpret_cast<uintptr_t>(chosen);
    const auto b = reinterpret_cast<uintptr_t>(other);
    return reinterpret_cast<const uint8_t*>(b ^ ((a ^ b) & mask));
}

// Lower bound, the first entry whose key is not below the query, then one equality test. Every
// entry is reachable, and the first of a run of equal keys is the one found. The first halvings
// compare the query with the key index, and read an entry only where its prefix equals the
// query's. The halving moves without a branch on the comparison.
template <bool HyphenFree> int32_t FindKeyAs(const SearchKey& key) {
    const auto total = static_cast<uint32_t>(lexiconTables.entryTotal);
    const uint8_t* const entries = lexiconTables.entries;
    const size_t* const halfBytes = lexiconTables.halfBytes;
    const uint8_t* base = entries;

    const uint64_t* const index = lexiconTables.keyIndex;
    const int indexLevels = lexiconTables.keyIndexLevels;
    uint32_t place = kFirstKeyIndexPlace;
    size_t start = 0; // the range's first entry, in bytes of the table
    int level = 0;
    for (; level < indexLevels; ++level) {
        // The probes three halvings on share a cache line, which is asked for now.
        if (level + 3 < indexLevels) __builtin_prefetch(index + 8 * static_cast<size_t>(place));
        const uint64_t prefix = index[place];
        const size_t half = halfBytes[level];
        const bool below = prefix == key.prefix ? TextBelow<HyphenFree>(key, base + start + half)
                                                : prefix < key.prefix;
        // Both moves are arithmetic on the outcome: a branch on it would be mispredicted half
        // of the time.
        start += half & (size_t{0} - static_cast<size_t>(below));
        place = NextKeyIndexPlace(place, below);
    }
    base += start;
    // Whichever way this probe and the next one send the search, the entry probed after them
    // is already on its way from memory.
    for (const int halvings = lexiconTables.halvings; level < halvings; ++level) {
        const uint8_t* middle = base + halfBytes[level];
        const size_t next = halfBytes[level + 1];
        const size_t after = halfBytes[level + 2];
        __builtin_prefetch(base + after);
        __builtin_prefetch(base + next + after);
        __builtin_prefetch(middle + after);
        __builtin_prefetch(middle + next + after);
        base = SelectIf(TextBelow<HyphenFree>(key, middle), middle, base);
    }
    const auto first = static_cast<uint32_t>((base - entries) / kEntrySize) +
                       (TextBelow<HyphenFree>(key, base) ? 1u : 0u);
    if (first < total && CompareKeyAs<HyphenFree>(key, static_cast<int32_t>(first)) == 0) {
        return static_cast<int32_t>(first);
    }
    return -1;
}

int32_t FindKey(const SearchKey& key) {
    if (lexiconTables.entryTotal <= 0) return -1;
    return key.hyphenFree ? FindKeyAs<true>(key) : FindKeyAs<false>(key);
}

} // namespace

int CompareHeadword(const uint8_t* query, int32_t index) {
    uint8_t key[kKeyBufferSize];
    return CompareKey(PadQuery(query, key), index);
}

int32_t FindHeadword(const uint8_t* query) {
    uint8_t key[kKeyBufferSize];
    return FindKey(PadQuery(query, key));
}

namespace {

// The run of the query in key, a key buffer that holds no '-' byte.
HeadwordRun FindRunOfKey(const uint8_t* key, int length) {
    const SearchKey prepared = PrepareKey(key, length, true);
    HeadwordRun run{FindKey(prepared), -1};
    if (run.first >= 0) {
        // What the sense list reads of the first entry lies anywhere in the tables: it is asked
        // for now, so that the walk to the run's end and the caller's own work overlap it.
        PrefetchEntrySense(run.first);
        run.end = run.first + 1;
        while (run.end < lexiconTables.entryTotal && CompareKey(prepared, run.end) == 0) ++run.end;
    }
    return run;
}

} // namespace

HeadwordRun FindHeadwordRun(const uint8_t* query) {
    // The query without its '-' bytes; one that is still longer than any key equals none.
    uint8_t key[kKeyBufferSize] = {};
    int length = 0;
    for (const uint8_t* byte = query; *byte != 0; ++byte) {
        if (*byte == '-') continue;
        if (length == kEntryTextSize) return {-1, -1};
        key[length++] = *byte;
    }
    return FindRunOfKey(key, length);
}

HeadwordRun FindPaddedHeadwordRun(const uint8_t* query, int32_t length) {
    // A query that is a key as it stands is searched for in place; it holds a '-' exactly when
    // one of its first kEntryTextSize bytes is one, since the rest are zero.
    uint64_t hyphens = 0;
    for (int g = 0; g < kGroups; ++g) hyphens |= ZeroBytes(ReadU64(query + 8 * g) ^ kHyphens);
    if (length <= kEntryTextSize && hyphens == 0) return FindRunOfKey(query, length);
    return FindHeadwordRun(query);
}

} // namespace thes
