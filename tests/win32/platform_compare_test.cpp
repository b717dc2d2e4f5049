// The engine's own code page 1255 codec and digit table against the system's: every byte through
// MultiByteToWideChar, every unit through WideCharToMultiByte without best fit, and every unit
// through GetStringTypeW's digit class. Where the two disagree by design, the table below says
// where and why; everything else must agree exactly.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace thes {
namespace {

// Bytes where the system's code page 1255 and the engine's differ. Only bytes that the engine's
// table leaves undefined differ, and each row covers those in [first, last]. windowsFirst is the
// unit the system gives the first of them, the others following in order; 0 means that the
// system gives each byte the unit of its own value. Either way the system also encodes that unit
// back to its byte, while the engine's strict encoding refuses it.
struct CodePageDifference {
    uint8_t first;
    uint8_t last;
    uint16_t windowsFirst;
    const char* reason;
};

constexpr CodePageDifference kCodePageDifferences[] = {
    {0x80, 0x9F, 0,
     "undefined bytes among the punctuation: the system passes each through as the C1 control "
     "of its value and back, the engine decodes them the same way but encodes no unit that "
     "stands for no character"},
    {0xCA, 0xCA, 0x05BA,
     "the system places the point holam haser for vav here; the engine's table follows the "
     "published mapping, which leaves 0xCA undefined"},
    {0xD9, 0xFF, 0xF88D,
     "undefined bytes of the letter area: the system gives them private-use units, the engine "
     "the unit of the same value"},
};

// Units where the system's digit class and the engine's digit table differ: none. The system
// under test marks exactly the ASCII digits, the superscripts two, three and one and the
// decimal digits of the Basic Multilingual Plane, as the engine's table does.
struct DigitDifference {
    uint16_t first;
    uint16_t last;
    const char* reason;
};
constexpr std::array<DigitDifference, 0> kDigitDifferences{};

bool EngineLeavesUndefined(uint8_t byte) {
    return platform::EncodeCp1255(platform::DecodeCp1255(byte)) != byte;
}

// The unit the system is expected to give a byte, and whether that is a listed difference.
struct ExpectedByte {
    uint16_t windowsUnit;
    bool differs;
};

ExpectedByte ExpectedWindowsUnit(uint8_t byte) {
    for (const CodePageDifference& row : kCodePageDifferences) {
        if (byte < row.first || byte > row.last || !EngineLeavesUndefined(byte)) continue;
        if (row.windowsFirst == 0) return {byte, true};
        uint16_t unit = row.windowsFirst;
        for (unsigned earlier = row.first; earlier < byte; ++earlier) {
            if (EngineLeavesUndefined(static_cast<uint8_t>(earlier))) ++unit;
        }
        return {unit, true};
    }
    return {platform::DecodeCp1255(byte), false};
}

uint16_t WindowsDecode(uint8_t byte) {
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    EXPECT_EQ(MultiByteToWideChar(1255, 0, &narrow, 1, &wide, 1), 1) << "byte " << int{byte};
    return static_cast<uint16_t>(wide);
}

// The byte the system gives a unit without best fit, or -1 where it needs its default character.
int WindowsEncode(uint16_t unit) {
    const wchar_t wide = static_cast<wchar_t>(unit);
    char narrow[4] = {};
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(1255, WC_NO_BEST_FIT_CHARS, &wide, 1, narrow,
                                            sizeof narrow, nullptr, &usedDefault);
    if (written != 1 || usedDefault) return -1;
    return static_cast<uint8_t>(narrow[0]);
}

TEST(PlatformCompare, DecodingOfEveryByte) {
    int differences = 0;
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        const ExpectedByte expected = ExpectedWindowsUnit(byte);
        EXPECT_EQ(WindowsDecode(byte), expected.windowsUnit) << "byte 0x" << std::hex << value;
        if (expected.differs) {
            ++differences;
            EXPECT_EQ(platform::DecodeCp1255(byte), value) << "byte 0x" << std::hex << value;
        }
    }
    // The rows cover exactly the engine's undefined bytes: 0x81, 0x8A, 0x8C-0x90, 0x9A,
    // 0x9C-0x9F, 0xCA, 0xD9-0xDF, 0xFB, 0xFC and 0xFF.
    EXPECT_EQ(differences, 23);
}

TEST(PlatformCompare, EncodingOfEveryUnit) {
    // The units the system encodes although the engine does not: those it decodes the listed
    // bytes to.
    std::vector<int> windowsByte(65536, -2);
    for (unsigned value = 0; value < 256; ++value) {
        const ExpectedByte expected = ExpectedWindowsUnit(static_cast<uint8_t>(value));
        if (expected.differs) windowsByte[expected.windowsUnit] = static_cast<int>(value);
    }
    int mismatches = 0;
    for (unsigned value = 0; value < 65536; ++value) {
        const auto unit = static_cast<uint16_t>(value);
        const int engine = platform::EncodeCp1255(unit);
        const int system = WindowsEncode(unit);
        const bool listed = windowsByte[value] != -2;
        const bool asExpected =
            listed ? engine == -1 && system == windowsByte[value] : engine == system;
        if (!asExpected && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << value << ": engine " << engine << ", system "
                          << system << (listed ? " (a listed difference)" : "");
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PlatformCompare, DigitClassOfEveryUnit) {
    std::vector<wchar_t> units(65536);
    for (unsigned value = 0; value < 65536; ++value) units[value] = static_cast<wchar_t>(value);
    std::vector<WORD> types(65536);
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, units.data(), 65536, types.data()));

    auto listed = [](unsigned value) {
        for (const DigitDifference& row : kDigitDifferences) {
            if (value >= row.first && value <= row.last) return true;
        }
        return false;
    };
    int mismatches = 0;
    int systemDigits = 0;
    for (unsigned value = 0; value < 65536; ++value) {
        const bool system = (types[value] & C1_DIGIT) != 0;
        systemDigits += system;
        const bool engine = platform::IsDigitUnit(static_cast<uint16_t>(value));
        if ((engine != system) != listed(value) && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << value << ": engine " << engine << ", system "
                          << system;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(systemDigits, 300) << "the system's digit class looks empty";
}

} // namespace
} // namespace thes
