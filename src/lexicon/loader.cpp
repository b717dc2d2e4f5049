// The process-wide lexicon: loads a lexicon file's four tables into heap blocks, releases them,
// and gives the plain headword text of one entry. A file is taken only when it supplies every
// byte its trailer announces; anything else fails and leaves nothing loaded or allocated.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "lexicon/lexicon.h"
#include "platform/platform.h"

namespace thes {

LexiconTables lexiconTables = {};
uint64_t lexiconGeneration = 1;

namespace {

// 64-bit positions on every platform, so files above 2 GiB are measured correctly.
bool SeekTo(std::FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

int64_t Position(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

struct TableSpec {
    int32_t LexiconTrailer::*total;
    uint8_t* LexiconTables::*block;
    int recordSize;
};

// The four tables in file order, which is also the order of allocation and reading.
constexpr TableSpec kTables[] = {
    {&LexiconTrailer::entryTotal, &LexiconTables::entries, kEntrySize},
    {&LexiconTrailer::linkTotal, &LexiconTables::links, kLinkSize},
    {&LexiconTrailer::noteTotal, &LexiconTables::notes, kNoteSize},
    {&LexiconTrailer::styleTotal, &LexiconTables::styles, kStyleSize},
};

void ReleaseBlocks(LexiconTables& tables) {
    for (const TableSpec& table : kTables) {
        if (tables.*table.block != nullptr) platform::Release(tables.*table.block);
        tables.*table.block = nullptr;
    }
    tables.keyIndex = nullptr; // it lies in the entries' block
    tables.keyIndexLevels = 0;
    tables.halvings = 0;
}

// The halvings of every search of tables, whichever way it goes.
void NoteHalvings(LexiconTables& tables) {
    for (auto count = static_cast<uint32_t>(tables.entryTotal); count > 1; count -= count / 2) {
        tables.halfBytes[tables.halvings++] = static_cast<size_t>(count / 2) * kEntrySize;
    }
}

// The halvings of tables that the key index covers.
int KeyIndexLevels(const LexiconTables& tables) {
    return tables.halvings < kKeyIndexLevels ? tables.halvings : kKeyIndexLevels;
}

constexpr size_t kCacheLine = 64;

// The bytes the entries' heap block needs for the entries and, behind them, the index, which
// begins on a cache line wherever the heap block begins.
size_t EntriesBlockBytes(int32_t entryTotal, int levels) {
    const size_t entries = static_cast<size_t>(entryTotal) * kEntrySize;
    if (levels == 0) return entries;
    return entries + kCacheLine - 1 + KeyIndexPlaces(levels) * sizeof(uint64_t);
}

uint64_t* KeyIndexPlace(uint8_t* entries, int32_t entryTotal) {
    const size_t end = static_cast<size_t>(entryTotal) * kEntrySize;
    const size_t misalignment = (reinterpret_cast<uintptr_t>(entries) + end) % kCacheLine;
    const size_t offset = misalignment == 0 ? end : end + kCacheLine - misalignment;
    return reinterpret_cast<uint64_t*>(entries + offset);
}

// The KeyPrefix of the key of the entry stored at text: its plain text without '-' bytes, up to
// its zero byte or its 24 bytes. Eight bytes at a time while no '-' comes before the key's end.
uint64_t EntryKeyPrefix(const uint8_t* text) {
    const uint64_t plain = SubtractBytes(ReadU64(text), ReadU64(EntryTextKey));
    const uint64_t zeros = ZeroBytes(plain);
    const uint64_t hyphens = ZeroBytes(plain ^ kHyphens);
    uint8_t bytes[8] = {};
    if (hyphens == 0 || (zeros != 0 && std::countr_zero(zeros) < std::countr_zero(hyphens))) {
        const int kept = zeros == 0 ? 8 : std::countr_zero(zeros) / 8;
        for (int i = 0; i < kept; ++i) bytes[i] = static_cast<uint8_t>(plain >> (8 * i));
        return KeyPrefix(bytes);
    }
    int length = 0;
    for (int i = 0; i < kEntryTextSize && length < 8; ++i) {
        const auto byte = static_cast<uint8_t>(text[i] - EntryTextKey[i]);
        if (byte == 0) break;
        if (byte != '-') bytes[length++] = byte;
    }
    return KeyPrefix(bytes);
}

// Puts the entry of every probe from the one at level, in place, on into its place: a probe of
// the range beginning at base reads base + the level's half, and the probe after it halves the
// range below that entry, or the range from it.
void PlaceProbes(const LexiconTables& tables, int levels, int level, uint32_t base,
                 uint32_t place) {
    if (level == levels) return;
    const auto entry = static_cast<uint32_t>(base + tables.halfBytes[level] / kEntrySize);
    tables.keyIndex[place] = entry;
    PlaceProbes(tables, levels, level + 1, base, NextKeyIndexPlace(place, false));
    PlaceProbes(tables, levels, level + 1, entry, NextKeyIndexPlace(place, true));
}

// Fills the key index of tables, whose place is allocated: first the entry each probe reads,
// then, place by place, that entry's KeyPrefix.
void BuildKeyIndex(LexiconTables& tables) {
    const int levels = KeyIndexLevels(tables);
    tables.keyIndexLevels = levels;
    uint64_t* const index = tables.keyIndex;
    const uint32_t places = KeyIndexPlaces(levels);
    index[0] = 0;
    PlaceProbes(tables, levels, 0, 0, kFirstKeyIndexPlace);
    // The entries lie all over a table that has just been read and is mostly not in the cache:
    // each is asked for from memory a few places ahead, so that the misses overlap.
    constexpr uint32_t kAhead = 32;
    for (uint32_t i = kFirstKeyIndexPlace; i < places; ++i) {
        if (i + kAhead < places) {
            __builtin_prefetch(tables.entries + index[i + kAhead] * kEntrySize);
        }
        index[i] = EntryKeyPrefix(tables.entries + index[i] * kEntrySize);
    }
}

// Reads the trailer and the tables into tables, with every block allocated. On failure the
// blocks allocated so far are left in tables for the caller to release.
bool ReadTables(std::FILE* file, LexiconTables& tables) {
    if (!SeekTo(file, 0, SEEK_END)) return false;
    const int64_t fileSize = Position(file);
    if (fileSize < kTrailerSize || !SeekTo(file, fileSize - kTrailerSize, SEEK_SET)) return false;
    uint8_t trailerBytes[kTrailerSize];
    if (std::fread(trailerBytes, 1, kTrailerSize, file) != kTrailerSize) return false;
    const LexiconTrailer trailer = ReadTrailer(trailerBytes);

    // Every total is below 2^31 and every record at most 35 bytes, so 64 bits cannot overflow.
    int64_t needed = kTrailerSize;
    for (const TableSpec& table : kTables) {
        const int32_t total = trailer.*table.total;
        if (total < 0) return false;
        const int64_t bytes = static_cast<int64_t>(total) * table.recordSize;
        if (static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max()) return false;
        needed += bytes;
    }
    if (needed > fileSize) return false;

    tables.entryTotal = trailer.entryTotal;
    tables.linkTotal = trailer.linkTotal;
    tables.noteTotal = trailer.noteTotal;
    tables.styleTotal = trailer.styleTotal;
    NoteHalvings(tables);
    const int levels = KeyIndexLevels(tables);
    for (const TableSpec& table : kTables) {
        auto bytes = static_cast<size_t>(trailer.*table.total) * table.recordSize;
        if (table.block == &LexiconTables::entries) {
            bytes = EntriesBlockBytes(trailer.entryTotal, levels);
        }
        tables.*table.block = static_cast<uint8_t*>(platform::Allocate(bytes));
        if (tables.*table.block == nullptr) return false;
    }

    if (!SeekTo(file, 0, SEEK_SET)) return false;
    for (const TableSpec& table : kTables) {
        const auto count = static_cast<size_t>(trailer.*table.total);
        if (count != 0 && std::fread(tables.*table.block, table.recordSize, count, file) != count) {
            return false;
        }
    }
    if (levels > 0) {
        tables.keyIndex = KeyIndexPlace(tables.entries, trailer.entryTotal);
        BuildKeyIndex(tables);
    }
    return true;
}

} // namespace

bool LoadLexicon(const char* path) {
    if (lexiconTables.entryTotal > 0) return true;
    std::FILE* file = platform::OpenForReading(path);
    if (file == nullptr) return false;

    // The tables are built aside and published only when complete, so a failure leaves
    // lexiconTables as it was: not loaded.
    LexiconTables tables = {};
    const bool read = ReadTables(file, tables);
    std::fclose(file);
    if (!read) {
        ReleaseBlocks(tables);
        return false;
    }
    if (tables.entryTotal == 0) {
        // A lexicon without entries is no lexicon: nothing stays allocated for it.
        ReleaseBlocks(tables);
    }
    lexiconTables = tables;
    ++lexiconGeneration;
    return true;
}

void UnloadLexicon() {
    if (lexiconTables.entryTotal == 0) return;
    lexiconTables.entryTotal = 0;
    ++lexiconGeneration;
    ReleaseBlocks(lexiconTables);
}

int32_t ReadEntryText(int32_t index, uint8_t* buffer) {
    const uint8_t* entry = lexiconTables.entries + static_cast<size_t>(index) * kEntrySize;
    // Unscrambled as it is copied, in one pass that compilers turn into a few vector steps (from
    // a copy, which the buffer cannot overlap).
    uint8_t stored[kEntryTextSize];
    std::memcpy(stored, entry, kEntryTextSize);
    for (int i = 0; i < kEntryTextSize; ++i) {
        buffer[i] = static_cast<uint8_t>(stored[i] - EntryTextKey[i]);
    }
    buffer[kEntryTextSize] = entry[kEntryTerminatorOffset];
    buffer[kEntryTextSize + 1] = 0;
    // The first zero byte, looked for eight bytes at a time; byte 25 is one.
    for (int at = 0; at < kEntryTextSize; at += 8) {
        const uint64_t zeros = ZeroBytes(ReadU64(buffer + at));
        if (zeros != 0) return at + std::countr_zero(zeros) / 8;
    }
    return buffer[kEntryTextSize] == 0 ? kEntryTextSize : kEntryTextSize + 1;
}

} // namespace thes
