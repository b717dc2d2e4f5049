// The lexicon file format and the process-wide loaded lexicon: record layouts with their
// little-endian field reads, the headword scrambling, and loading and unloading the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/codec.h"

namespace thes {

// Record sizes of the four tables and the trailer.
constexpr int kEntrySize = 35;
constexpr int kLinkSize = 5;
constexpr int kNoteSize = 10;
constexpr int kStyleSize = 25;
constexpr int kTrailerSize = 16;
constexpr int kEntryTextSize = 24;        // scrambled headword bytes of an entry
constexpr int kEntryTextBuffer = 26;      // ReadEntryText's buffer: text, terminator, zero
constexpr uint8_t kHiddenSenseCode = 130; // an entry with this code is not a listed sense
constexpr int kMaxLinksPerSense = 100;

// Explicit little-endian reads at unaligned places.
inline uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
// Eight bytes as one little-endian value, for readers that work on eight bytes at a time.
inline uint64_t ReadU64(const uint8_t* p) {
    return static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[1]) << 8) |
           (static_cast<uint64_t>(p[2]) << 16) | (static_cast<uint64_t>(p[3]) << 24) |
           (static_cast<uint64_t>(p[4]) << 32) | (static_cast<uint64_t>(p[5]) << 40) |
           (static_cast<uint64_t>(p[6]) << 48) | (static_cast<uint64_t>(p[7]) << 56);
}

// Eight bytes at a time, as one little-endian value, with the platform layer's byte-wise
// arithmetic.
using platform::AddBytes;
using platform::kHighBits;
using platform::kOnes;
using platform::SubtractBytes;
using platform::ZeroBytes;
constexpr uint64_t kHyphens = 0x2D2D2D2D2D2D2D2Du; // eight '-' bytes

// Length of a note or style record's text: up to its zero byte, or the whole record when it
// holds none.
inline int RecordTextLength(const uint8_t* record, int size) {
    int length = 0;
    while (length < size && record[length] != 0) ++length;
    return length;
}

// One sense of one headword (35 bytes in the file).
struct EntryRecord {
    uint8_t text[kEntryTextSize]; // scrambled
    uint8_t terminator;
    uint16_t reserved;
    uint16_t senseWord;
    uint8_t code;
    uint8_t linkCount;
    int32_t firstLink;
};

// One word filed under a sense (5 bytes).
struct LinkRecord {
    uint16_t target;
    uint8_t relation;
    uint8_t note;  // 1-based, 0 none
    uint8_t style; // 1-based, 0 none
};

// The last 16 bytes of the file.
struct LexiconTrailer {
    int32_t entryTotal;
    int32_t linkTotal;
    int32_t noteTotal;
    int32_t styleTotal;
};

EntryRecord ReadEntryRecord(const uint8_t* bytes);

inline LinkRecord ReadLinkRecord(const uint8_t* bytes) {
    return {ReadU16(bytes), bytes[2], bytes[3], bytes[4]};
}

LexiconTrailer ReadTrailer(const uint8_t* bytes);

// Field offsets inside an EntryRecord, for readers that take one field at a time.
constexpr int kEntryTerminatorOffset = 24;
constexpr int kEntrySenseWordOffset = 27;
constexpr int kEntryCodeOffset = 29;
constexpr int kEntryLinkCountOffset = 30;
constexpr int kEntryFirstLinkOffset = 31;

// The fixed key of the headword scrambling: stored = plain + key (mod 256), byte by byte.
extern const uint8_t EntryTextKey[kEntryTextSize];

// Turns 24 stored headword bytes into plain bytes, in place.
void UnscrambleText(uint8_t* bytes);
// The reverse, for writers.
void ScrambleText(uint8_t* bytes);

// The first eight bytes of a key, zero-padded, as one number: two keys that differ in them are
// ordered as the numbers are, since a key ends at its first zero byte.
inline uint64_t KeyPrefix(const uint8_t* key) {
    // Written out byte by byte, which compilers turn into one byte-swapped load.
    return (static_cast<uint64_t>(key[0]) << 56) | (static_cast<uint64_t>(key[1]) << 48) |
           (static_cast<uint64_t>(key[2]) << 40) | (static_cast<uint64_t>(key[3]) << 32) |
           (static_cast<uint64_t>(key[4]) << 24) | (static_cast<uint64_t>(key[5]) << 16) |
           (static_cast<uint64_t>(key[6]) << 8) | static_cast<uint64_t>(key[7]);
}

// The headword search halves a range of entries: of (base, count) it probes entry
// base + count / 2, and goes on with (base + count / 2, count - count / 2) when that entry's key
// is below the query, with (base, count - count / 2) otherwise. Its first halvings probe the
// same few entries in every search; the key index holds the KeyPrefix of each of them, so that
// those probes read a small block that stays in the cache rather than entries spread over the
// table.
//
// The index is a tree of those probes in the order of their halvings: the first probe in place
// 1 and, after the probe in place p, the next one in place 2p when the key was not below the
// query and in place 2p + 1 when it was; place 0 is not used. So the eight probes three
// halvings after the one in place p lie together in places 8p to 8p + 7, one cache line of an
// index that begins on one, and the search can ask for them from memory that far ahead.
constexpr int kKeyIndexLevels = 9; // 511 probes, 4 KiB
constexpr uint32_t kFirstKeyIndexPlace = 1;

// The places of an index of levels halvings, the unused place 0 counted.
constexpr uint32_t KeyIndexPlaces(int levels) {
    return uint32_t{1} << levels;
}

// The place of the probe after the one in place, where below says whether the probed key was
// below the query.
inline uint32_t NextKeyIndexPlace(uint32_t place, bool below) {
    return 2 * place + static_cast<uint32_t>(below);
}

// The halvings of a search of a table of up to 2^31 - 1 entries.
constexpr int kMaxHalvings = 31;

// The one loaded lexicon of the process. Loaded exactly while entryTotal is above 0.
struct LexiconTables {
    int32_t entryTotal;
    int32_t linkTotal;
    int32_t noteTotal;
    int32_t styleTotal;
    uint8_t* entries;
    uint8_t* links;
    uint8_t* notes;
    uint8_t* styles;
    uint64_t* keyIndex;     // its places, behind the entries in their heap block
    int32_t keyIndexLevels; // the halvings the index covers: kKeyIndexLevels or fewer
    // What each halving of a search moves by, in bytes of the entry table, the same in every
    // search: halvings of them, then two zeros, so that a halving can look two ahead.
    int32_t halvings;
    size_t halfBytes[kMaxHalvings + 2];
};

extern LexiconTables lexiconTables;

// Changes with every load and unload of lexiconTables, and is never 0, so that a reader that
// remembers something found in the tables can tell whether it still holds.
extern uint64_t lexiconGeneration;

// Reads the file at the code page 1255 path into lexiconTables; succeeds at once while a
// lexicon is loaded. Fails, leaving nothing loaded or allocated, on a file it cannot trust.
bool LoadLexicon(const char* path);
// Releases lexiconTables; nothing while none is loaded.
void UnloadLexicon();

// Writes the plain text of entry index (0 <= index < entryTotal) into a 26-byte buffer: the 24
// unscrambled bytes, the terminator, and a zero byte. Returns the text's length, the bytes
// before the buffer's first zero byte (at most 25).
int32_t ReadEntryText(int32_t index, uint8_t* buffer);

// Asks for what a sense list reads of entry index (0 <= index < entryTotal) from memory: the
// entry its sense word names and its first link record, which lie anywhere in the tables.
// Nothing for either where it lies outside its table.
inline void PrefetchEntrySense(int32_t index) {
    const uint8_t* entry = lexiconTables.entries + static_cast<size_t>(index) * kEntrySize;
    const uint16_t senseWord = ReadU16(entry + kEntrySenseWordOffset);
    if (senseWord < lexiconTables.entryTotal) {
        __builtin_prefetch(lexiconTables.entries + static_cast<size_t>(senseWord) * kEntrySize);
    }
    const int32_t firstLink = ReadI32(entry + kEntryFirstLinkOffset);
    if (firstLink >= 0 && firstLink < lexiconTables.linkTotal) {
        __builtin_prefetch(lexiconTables.links + static_cast<size_t>(firstLink) * kLinkSize);
    }
}

// Puts the text of length bytes that ReadEntryText wrote into buffer at out, where room bytes
// are free. Where the whole buffer fits, all of it is copied, in a few moves of fixed size: the
// bytes behind the text are the caller's to overwrite. Otherwise only the text is.
inline void PutEntryText(uint8_t* out, const uint8_t* buffer, int32_t length, int64_t room) {
    if (room >= kEntryTextBuffer) {
        std::memcpy(out, buffer, kEntryTextBuffer);
    } else {
        for (int32_t k = 0; k < length; ++k) out[k] = buffer[k];
    }
}

} // namespace thes
