// Folding the host's word into the code page 1255 text that the headword search compares:
// points and cantillation marks are dropped, the maqaf becomes a space, ligatures are split
// and presentation forms become their plain letters. Each unit is folded on its own.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "lookup/lookup.h"
#include "platform/platform.h"

namespace thes {
namespace {

// What one unit of the word becomes: count units (0, 1 or 2) of units.
struct Fold {
    uint8_t count;
    uint16_t units[2];
};

// A row of the folding rules: every unit from first to last becomes fold.
struct FoldRow {
    uint16_t first;
    uint16_t last;
    Fold fold;
};

constexpr Fold kDrop = {0, {0, 0}};
constexpr Fold One(uint16_t unit) {
    return {1, {unit, 0}};
}
constexpr Fold Two(uint16_t a, uint16_t b) {
    return {2, {a, b}};
}

// The rules as they read. Units that no row names stay as they are.
constexpr FoldRow kFoldRows[] = {
    {0x0591, 0x05BD, kDrop},       // cantillation marks and points up to meteg
    {0x05BE, 0x05BE, One(0x0020)}, // maqaf
    {0x05BF, 0x05CF, kDrop},       // rafe, paseq, sof pasuq, further points and marks
    {0x05F0, 0x05F0, Two(0x05D5, 0x05D5)},
    {0x05F1, 0x05F1, Two(0x05D9, 0x05D5)}, // yod first, then vav
    {0x05F2, 0x05F2, Two(0x05D9, 0x05D9)},
    {0xFB1F, 0xFB1F, Two(0x05D9, 0x05D9)},
    {0xFB4F, 0xFB4F, Two(0x05D0, 0x05DC)},
    {0xFB21, 0xFB21, One(0x05D0)},
    {0xFB2E, 0xFB30, One(0x05D0)},
    {0xFB31, 0xFB31, One(0x05D1)},
    {0xFB4C, 0xFB4C, One(0x05D1)},
    {0xFB32, 0xFB32, One(0x05D2)},
    {0xFB22, 0xFB22, One(0x05D3)},
    {0xFB33, 0xFB33, One(0x05D3)},
    {0xFB23, 0xFB23, One(0x05D4)},
    {0xFB34, 0xFB34, One(0x05D4)},
    {0xFB35, 0xFB35, One(0x05D5)},
    {0xFB4B, 0xFB4B, One(0x05D5)},
    {0xFB36, 0xFB36, One(0x05D6)},
    {0xFB38, 0xFB38, One(0x05D8)},
    {0xFB1D, 0xFB1D, One(0x05D9)},
    {0xFB39, 0xFB39, One(0x05D9)},
    {0xFB3A, 0xFB3A, One(0x05DA)},
    {0xFB24, 0xFB24, One(0x05DB)},
    {0xFB3B, 0xFB3B, One(0x05DB)},
    {0xFB4D, 0xFB4D, One(0x05DB)},
    {0xFB25, 0xFB25, One(0x05DC)},
    {0xFB3C, 0xFB3C, One(0x05DC)},
    {0xFB26, 0xFB26, One(0x05DD)},
    {0xFB3E, 0xFB3E, One(0x05DE)},
    {0xFB40, 0xFB40, One(0x05E0)},
    {0xFB41, 0xFB41, One(0x05E1)},
    {0xFB20, 0xFB20, One(0x05E2)},
    {0xFB43, 0xFB43, One(0x05E3)},
    {0xFB44, 0xFB44, One(0x05E4)},
    {0xFB4E, 0xFB4E, One(0x05E4)},
    {0xFB46, 0xFB46, One(0x05E6)},
    {0xFB47, 0xFB47, One(0x05E7)},
    {0xFB27, 0xFB27, One(0x05E8)},
    {0xFB48, 0xFB48, One(0x05E8)},
    {0xFB2A, 0xFB2D, One(0x05E9)},
    {0xFB49, 0xFB49, One(0x05E9)},
    {0xFB28, 0xFB28, One(0x05EA)},
    {0xFB4A, 0xFB4A, One(0x05EA)},
};

// The rules touch two blocks only; each gets a table indexed by the unit's offset in it, built
// from the rows at compile time, so a unit is folded with one range test and one index.
template <uint16_t Base, size_t Size> constexpr std::array<Fold, Size> BuildFoldBlock() {
    std::array<Fold, Size> block{};
    for (size_t i = 0; i < Size; ++i) block[i] = One(static_cast<uint16_t>(Base + i));
    for (const FoldRow& row : kFoldRows) {
        for (uint32_t unit = row.first; unit <= row.last; ++unit) {
            if (unit >= Base && unit < Base + Size) block[unit - Base] = row.fold;
        }
    }
    return block;
}

constexpr uint16_t kHebrewBase = 0x0590;
constexpr uint16_t kPresentationBase = 0xFB1D;
constexpr auto kHebrewBlock = BuildFoldBlock<kHebrewBase, 0x0600 - kHebrewBase>();
constexpr auto kPresentationBlock = BuildFoldBlock<kPresentationBase, 0xFB50 - kPresentationBase>();

static_assert(kHebrewBlock[0x05B8 - kHebrewBase].count == 0);
static_assert(kHebrewBlock[0x05D0 - kHebrewBase].units[0] == 0x05D0);
static_assert(kPresentationBlock[0xFB2A - kPresentationBase].units[0] == 0x05E9);
static_assert(kPresentationBlock[0xFB29 - kPresentationBase].units[0] == 0xFB29);

constexpr Fold FoldUnit(uint16_t unit) {
    if (unit >= kHebrewBase && unit < kHebrewBase + kHebrewBlock.size())
        return kHebrewBlock[unit - kHebrewBase];
    if (unit >= kPresentationBase && unit < kPresentationBase + kPresentationBlock.size())
        return kPresentationBlock[unit - kPresentationBase];
    return One(unit);
}

// The byte written for a unit that code page 1255 has no byte for; the byte count still
// follows the units.
constexpr uint8_t kUnmappedByte = '?';

constexpr uint8_t EncodeUnit(uint16_t unit) {
    const int byte = platform::EncodeCp1255(unit);
    return byte < 0 ? kUnmappedByte : static_cast<uint8_t>(byte);
}

// What one unit of the word becomes: a count of code page 1255 bytes (0, 1 or 2) in the low two
// bits, then the bytes themselves in the second and third byte, and kDigitBit when the
// platform's digit test takes the unit.
using FoldedBytes = uint32_t;
constexpr FoldedBytes kDigitBit = 4;

constexpr FoldedBytes Folded(int count, uint8_t first, uint8_t second) {
    return static_cast<FoldedBytes>(count) | (static_cast<FoldedBytes>(first) << 8) |
           (static_cast<FoldedBytes>(second) << 16);
}

constexpr FoldedBytes FoldAndEncode(uint16_t unit) {
    const Fold fold = FoldUnit(unit);
    uint8_t bytes[2] = {0, 0};
    for (int k = 0; k < fold.count; ++k) bytes[k] = EncodeUnit(fold.units[k]);
    return Folded(fold.count, bytes[0], bytes[1]) | (platform::IsDigitUnit(unit) ? kDigitBit : 0);
}

// Every unit below the end of the Hebrew block, and every unit of the presentation block,
// folded and converted in advance, so that a unit of a word costs one table step. Built at
// compile time from the rules above and the platform's encoder.
constexpr uint16_t kLowUnits = kHebrewBase + kHebrewBlock.size();

struct FoldedTables {
    FoldedBytes low[kLowUnits];
    FoldedBytes presentation[kPresentationBlock.size()];
};

constexpr FoldedTables BuildFoldedTables() {
    FoldedTables tables{};
    for (uint16_t unit = 0; unit < kLowUnits; ++unit) tables.low[unit] = FoldAndEncode(unit);
    for (size_t i = 0; i < kPresentationBlock.size(); ++i) {
        tables.presentation[i] = FoldAndEncode(static_cast<uint16_t>(kPresentationBase + i));
    }
    return tables;
}

constexpr FoldedTables kFolded = BuildFoldedTables();

static_assert((kFolded.low[0x37] & kDigitBit) != 0 &&
              (kFolded.low[0x61] & kDigitBit) == 0); // '7' and 'a'

// The unit folded, as FoldAndEncode gives it, from the tables where they hold it. Units above the
// Hebrew block are rare in a word, and kept out of the loops that fold it.
[[gnu::noinline]] FoldedBytes FoldedHighUnit(uint16_t unit);

FoldedBytes FoldedUnit(uint16_t unit) {
    if (unit < kLowUnits) [[likely]]
        return kFolded.low[unit];
    return FoldedHighUnit(unit);
}

FoldedBytes FoldedHighUnit(uint16_t unit) {
    const auto offset = static_cast<uint16_t>(unit - kPresentationBase);
    if (offset < kPresentationBlock.size()) return kFolded.presentation[offset];
    return FoldAndEncode(unit); // a unit outside both blocks stays as it is
}

// Stores the two bytes of a folded unit, its second and third byte, at out: with one store
// where the machine's byte order puts them in that order already.
void StoreFoldedPair(uint8_t* out, FoldedBytes folded) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto pair = static_cast<uint16_t>(folded >> 8);
        std::memcpy(out, &pair, sizeof pair);
    } else {
        out[0] = static_cast<uint8_t>(folded >> 8);
        out[1] = static_cast<uint8_t>(folded >> 16);
    }
}

} // namespace

int32_t NormaliseWord(const ThesUnit* word, uint8_t* output, int32_t capacity) {
    if (capacity <= 0) return 0; // not even room for the zero byte
    // Each unit is folded and converted on its own, so the word is never held whole and nothing
    // is allocated. The text is cut at capacity - 1 bytes.
    const int32_t limit = capacity - 1;
    int32_t written = 0;
    for (const ThesUnit* unit = word; written < limit && *unit != 0; ++unit) {
        const FoldedBytes folded = FoldedUnit(static_cast<uint16_t>(*unit));
        // Both bytes are stored, whatever the count: written < limit, so both places lie within
        // the capacity, and what lies beyond the count is overwritten by what follows or by the
        // zero byte.
        StoreFoldedPair(output + written, folded);
        written += static_cast<int32_t>(folded & 3);
    }
    if (written > limit) written = limit;
    output[written] = 0;
    return written;
}

KeptWord NormaliseKeptUnits(const ThesUnit* word, int32_t maxKept, uint8_t* output) {
    const ThesUnit* unit = word;
    uint8_t* out = output;
    int32_t units = 0;
    int32_t digits = 0;
    while (units < maxKept && *unit != 0) {
        const FoldedBytes folded = FoldedUnit(static_cast<uint16_t>(*unit++));
        if (folded & kDigitBit) {
            ++digits;
            continue;
        }
        ++units;
        // Both bytes are stored whatever the count, as in NormaliseWord: a kept unit has room
        // for two.
        StoreFoldedPair(out, folded);
        out += folded & 3;
    }
    *out = 0;
    return {static_cast<int32_t>(out - output), units, digits, static_cast<int32_t>(unit - word)};
}

} // namespace thes
