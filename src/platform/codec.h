// The code page 1255 codec and the digit table, shared by every build: compile-time tables, no
// calls into the OS, usable in constant expressions so that the lookup engine can derive its own
// tables from them at compile time. Decoding maps each byte to one UTF-16 unit; encoding is
// strict and takes one table step per unit; the digit test is one bit of a 64 Ki-bit map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace thes::platform {

// Eight bytes at a time, as one value: byte-wise arithmetic, no carry or borrow crossing from one
// byte to the next. The decoding below uses it, and so do the lexicon's readers.
inline constexpr uint64_t kHighBits = 0x8080808080808080u;
inline constexpr uint64_t kOnes = 0x0101010101010101u;

// Byte-wise (a + b) mod 256.
constexpr uint64_t AddBytes(uint64_t a, uint64_t b) {
    return ((a & ~kHighBits) + (b & ~kHighBits)) ^ ((a ^ b) & kHighBits);
}

// Byte-wise (a - b) mod 256.
constexpr uint64_t SubtractBytes(uint64_t a, uint64_t b) {
    return ((a | kHighBits) - (b & ~kHighBits)) ^ ((a ^ ~b) & kHighBits);
}

// The high bit of the lowest zero byte of value is set, and no bit below it.
constexpr uint64_t ZeroBytes(uint64_t value) {
    return (value - kOnes) & ~value & kHighBits;
}

namespace codec {

// The units of the bytes 0x80..0xFF; 0 marks a byte the code page leaves undefined (it decodes
// to the unit of its own value, and that unit has no byte). Bytes below 0x80 are ASCII.
inline constexpr uint16_t kNone = 0;
// clang-format off
inline constexpr uint16_t kHighUnits[128] = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, kNone,  0x2039, kNone,  kNone,  kNone,  kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, kNone,  0x203A, kNone,  kNone,  kNone,  kNone,   // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7,  // A0: sheqel sign at A4
    0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8: times sign at AA
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8: division sign at BA
    0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,  // C0: points and marks
    0x05B8, 0x05B9, kNone,  0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF,  // C8
    0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,  // D0: ligatures from D4
    0x05F4, kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,   // D8
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,  // E0: letters
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,  // E8
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,  // F0
    0x05E8, 0x05E9, 0x05EA, kNone,  kNone,  0x200E, 0x200F, kNone,   // F8: direction marks
};
// clang-format on

constexpr uint16_t DefinedUnit(unsigned byte) {
    return byte < 0x80 ? static_cast<uint16_t>(byte) : kHighUnits[byte - 0x80];
}

// The encoder: the high byte of a unit selects one of a few 256-entry blocks, the low byte the
// entry, which holds the code page byte or -1. Block 0 holds only -1 and serves every high byte
// the code page has no unit in. Both tables are derived from the decoding table above.
inline constexpr size_t kEncodeBlocks = 7; // the empty block and the six high bytes in use

struct EncodeTable {
    std::array<uint8_t, 256> blockOf{};
    std::array<std::array<int16_t, 256>, kEncodeBlocks> blocks{};
};

constexpr EncodeTable BuildEncodeTable() {
    EncodeTable table;
    for (auto& block : table.blocks) block.fill(-1);
    size_t used = 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const uint16_t unit = DefinedUnit(byte);
        if (byte != 0 && unit == kNone) continue;
        const unsigned high = unit >> 8;
        if (table.blockOf[high] == 0) {
            // Too many blocks makes this a non-constant expression, so the build fails.
            if (used == kEncodeBlocks) throw "kEncodeBlocks is too small";
            table.blockOf[high] = static_cast<uint8_t>(used++);
        }
        table.blocks[table.blockOf[high]][unit & 0xFF] = static_cast<int16_t>(byte);
    }
    return table;
}

inline constexpr EncodeTable kEncode = BuildEncodeTable();

// Digits: the ASCII digits, the superscripts two, three and one, and the Unicode decimal digits
// (general category Nd) of the Basic Multilingual Plane, as first and last unit of each run.
struct UnitRange {
    uint16_t first;
    uint16_t last;
};
inline constexpr UnitRange kDigitRanges[] = {
    {0x0030, 0x0039}, {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x0660, 0x0669}, {0x06F0, 0x06F9},
    {0x07C0, 0x07C9}, {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF},
    {0x0B66, 0x0B6F}, {0x0BE6, 0x0BEF}, {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F},
    {0x0DE6, 0x0DEF}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9}, {0x0F20, 0x0F29}, {0x1040, 0x1049},
    {0x1090, 0x1099}, {0x17E0, 0x17E9}, {0x1810, 0x1819}, {0x1946, 0x194F}, {0x19D0, 0x19D9},
    {0x1A80, 0x1A89}, {0x1A90, 0x1A99}, {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49},
    {0x1C50, 0x1C59}, {0xA620, 0xA629}, {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xA9D0, 0xA9D9},
    {0xA9F0, 0xA9F9}, {0xAA50, 0xAA59}, {0xABF0, 0xABF9}, {0xFF10, 0xFF19},
};

using DigitMap = std::array<uint64_t, 65536 / 64>;

constexpr DigitMap BuildDigitMap() {
    DigitMap map{};
    for (const UnitRange& range : kDigitRanges) {
        for (unsigned unit = range.first; unit <= range.last; ++unit) {
            map[unit / 64] |= uint64_t{1} << (unit % 64);
        }
    }
    return map;
}

inline constexpr DigitMap kDigitMap = BuildDigitMap();

// The decoding of every byte; an undefined byte decodes to the unit of its own value.
constexpr std::array<uint16_t, 256> BuildDecodeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const uint16_t unit = DefinedUnit(byte);
        table[byte] = byte != 0 && unit == kNone ? static_cast<uint16_t>(byte) : unit;
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> kDecode = BuildDecodeTable();

} // namespace codec

// Every byte decodes to one UTF-16 unit; bytes the code page leaves undefined decode to the unit
// of the same value.
constexpr uint16_t DecodeCp1255(uint8_t byte) {
    return codec::kDecode[byte];
}

namespace codec {

// The bytes that decode by an addition: ASCII to its own value, and the 27 Hebrew letters, alef
// to tav, to U+05D0 on.
inline constexpr uint8_t kFirstLetterByte = 0xE0;
inline constexpr uint8_t kLetterBytes = 27;
inline constexpr uint16_t kLetterOffset = 0x05D0 - kFirstLetterByte;

constexpr bool DecodesByAddition() {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (kDecode[byte] != byte) return false;
    }
    for (unsigned k = 0; k < kLetterBytes; ++k) {
        if (kDecode[kFirstLetterByte + k] != kFirstLetterByte + k + kLetterOffset) return false;
    }
    return true;
}
static_assert(DecodesByAddition());

// True when each of the eight bytes is a Hebrew letter: less the first letter's byte, it is
// below kLetterBytes, so that neither it nor it plus (128 - kLetterBytes) reaches 128.
constexpr bool AllLetters(uint64_t group) {
    const uint64_t fromFirst = SubtractBytes(group, kFirstLetterByte * kOnes);
    const uint64_t raised = AddBytes(fromFirst, (0x80 - kLetterBytes) * kOnes);
    return ((fromFirst | raised) & kHighBits) == 0;
}
static_assert(AllLetters(0xFAE0E1F9EAE5E0FAu) && !AllLetters(0xFAE0E1F9EAE5E0FBu) &&
              !AllLetters(0xDFE0E1F9EAE5E0FAu) && !AllLetters(0x20E0E1F9EAE5E0FAu));

} // namespace codec

// Decodes count bytes into count units, each as DecodeCp1255 decodes it: eight at a time while
// the eight are all ASCII or all Hebrew letters, which one test of the eight tells and whose
// units follow from the byte by one addition shared by the group, without the table; the others
// one by one through the table.
// Unit is the host's UTF-16 unit type (uint16_t, or wchar_t on Windows).
template <class Unit> void DecodeCp1255Run(const uint8_t* bytes, int32_t count, Unit* units) {
    static_assert(sizeof(Unit) == sizeof(uint16_t));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The tests below are byte by byte, so the eight bytes may be taken in either order.
        uint64_t group;
        std::memcpy(&group, bytes + i, sizeof group);
        uint16_t offset = 0;
        if ((group & kHighBits) != 0) {
            if (!codec::AllLetters(group)) break;
            offset = codec::kLetterOffset;
        }
        for (int k = 0; k < 8; ++k) units[i + k] = static_cast<Unit>(bytes[i + k] + offset);
    }
    for (; i < count; ++i) units[i] = static_cast<Unit>(DecodeCp1255(bytes[i]));
}

// Strict: a unit that the code page cannot represent gives -1, never a look-alike.
constexpr int EncodeCp1255(uint16_t unit) {
    return codec::kEncode.blocks[codec::kEncode.blockOf[unit >> 8]][unit & 0xFF];
}

// The digit test of the lookup entry point: ASCII digits, superscripts two, three and one, and
// the Unicode decimal digits from U+0100 up.
constexpr bool IsDigitUnit(uint16_t unit) {
    return (codec::kDigitMap[unit / 64] >> (unit % 64)) & 1;
}

} // namespace thes::platform
