// Tests of the word folding: points and marks dropped, maqaf to space, ligatures split,
// presentation forms to letters, code page 1255 bytes out, and the cut at the capacity without a
// byte written beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "lookup/lookup.h"
#include "platform/platform.h"

namespace thes {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kGuard = 0xA5;

// Normalises units with the given capacity into a guarded buffer; checks that nothing past the
// capacity was touched and that the zero byte follows the result.
Bytes Normalise(const std::vector<uint16_t>& units, int32_t capacity, int32_t* result = nullptr) {
    std::vector<ThesUnit> word(units.begin(), units.end());
    word.push_back(0);
    Bytes output(static_cast<size_t>(capacity) + 8, kGuard);
    const int32_t length = NormaliseWord(word.data(), output.data(), capacity);
    if (result) *result = length;
    for (size_t i = static_cast<size_t>(capacity); i < output.size(); ++i) {
        EXPECT_EQ(output[i], kGuard) << "byte " << i << " written beyond capacity " << capacity;
    }
    if (capacity <= 0) {
        EXPECT_EQ(length, 0);
        return {};
    }
    EXPECT_GE(length, 0);
    EXPECT_LT(length, capacity);
    EXPECT_EQ(output[static_cast<size_t>(length)], 0) << "no zero byte after the text";
    return Bytes(output.begin(), output.begin() + length);
}

Bytes Normalise(const std::vector<uint16_t>& units) {
    return Normalise(units, static_cast<int32_t>(2 * units.size() + 1));
}

struct FoldCase {
    const char* what;
    std::vector<uint16_t> word;
    Bytes expected;
};

TEST(NormaliseWord, FoldsAndConverts) {
    const FoldCase cases[] = {
        {"pointed shalom",
         {0x05E9, 0x05B8, 0x05C1, 0x05DC, 0x05D5, 0x05B9, 0x05DD},
         {0xF9, 0xEC, 0xE5, 0xED}},
        {"maqaf becomes a space",
         {0x05D1, 0x05D9, 0x05EA, 0x05BE, 0x05E1, 0x05E4, 0x05E8},
         {0xE1, 0xE9, 0xFA, 0x20, 0xF1, 0xF4, 0xF8}},
        {"shin with dot", {0xFB2A, 0x05DC, 0x05D5, 0x05DD}, {0xF9, 0xEC, 0xE5, 0xED}},
        {"points only", {0x05B8, 0x05B4}, {}},
        {"point between letters", {0x05D0, 0x0591, 0x05D1}, {0xE0, 0xE1}},
        {"double vav", {0x05F0}, {0xE5, 0xE5}},
        {"vav yod: yod first", {0x05F1}, {0xE9, 0xE5}},
        {"double yod", {0x05F2}, {0xE9, 0xE9}},
        {"yod yod patah", {0xFB1F}, {0xE9, 0xE9}},
        {"alef lamed", {0xFB4F}, {0xE0, 0xEC}},
        {"wide final mem", {0xFB26}, {0xED}},
        {"vav holam", {0xFB4B}, {0xE5}},
        {"geresh and gershayim stay", {0x05F3, 0x05F4}, {0xD7, 0xD8}},
        {"hyphen stays", {0x002D}, {0x2D}},
        {"ascii letters", {'a', 'b', 'c'}, {0x61, 0x62, 0x63}},
        {"empty word", {}, {}},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(Normalise(c.word), c.expected) << c.what;
    }
}

// Every presentation form that folds, grouped by the letter it gives.
TEST(NormaliseWord, PresentationFormsGiveTheirLetter) {
    struct Row {
        std::vector<uint16_t> forms;
        uint8_t letter;
    };
    const Row rows[] = {
        {{0xFB21, 0xFB2E, 0xFB2F, 0xFB30}, 0xE0},
        {{0xFB31, 0xFB4C}, 0xE1},
        {{0xFB32}, 0xE2},
        {{0xFB22, 0xFB33}, 0xE3},
        {{0xFB23, 0xFB34}, 0xE4},
        {{0xFB35, 0xFB4B}, 0xE5},
        {{0xFB36}, 0xE6},
        {{0xFB38}, 0xE8},
        {{0xFB1D, 0xFB39}, 0xE9},
        {{0xFB3A}, 0xEA},
        {{0xFB24, 0xFB3B, 0xFB4D}, 0xEB},
        {{0xFB25, 0xFB3C}, 0xEC},
        {{0xFB26}, 0xED},
        {{0xFB3E}, 0xEE},
        {{0xFB40}, 0xF0},
        {{0xFB41}, 0xF1},
        {{0xFB20}, 0xF2},
        {{0xFB43}, 0xF3},
        {{0xFB44, 0xFB4E}, 0xF4},
        {{0xFB46}, 0xF6},
        {{0xFB47}, 0xF7},
        {{0xFB27, 0xFB48}, 0xF8},
        {{0xFB2A, 0xFB2B, 0xFB2C, 0xFB2D, 0xFB49}, 0xF9},
        {{0xFB28, 0xFB4A}, 0xFA},
    };
    for (const Row& row : rows) {
        for (uint16_t form : row.forms) {
            EXPECT_EQ(Normalise({form}), Bytes{row.letter}) << "U+" << std::hex << form;
        }
    }
}

TEST(NormaliseWord, DropsEveryPointAndMark) {
    std::vector<uint16_t> marks;
    for (uint16_t unit = 0x0591; unit <= 0x05CF; ++unit) {
        if (unit != 0x05BE) marks.push_back(unit);
    }
    int32_t result = -1;
    EXPECT_EQ(Normalise(marks, static_cast<int32_t>(marks.size() + 1), &result), Bytes{});
    EXPECT_EQ(result, 0);
}

// Units that fold to themselves but have no code page 1255 byte still give one byte each, so
// the count follows the units.
TEST(NormaliseWord, UnrepresentableUnitsKeepTheCount) {
    const std::vector<uint16_t> words[] = {
        {0xFB1E}, {0xFB29}, {0xFB37}, {0xD83D, 0xDE00}, {0x05D0, 0x4E00, 0x05D1}};
    for (const auto& word : words) {
        int32_t result = -1;
        const Bytes out = Normalise(word, static_cast<int32_t>(word.size() + 1), &result);
        ASSERT_EQ(result, static_cast<int32_t>(word.size()));
        for (size_t i = 0; i < word.size(); ++i) {
            const int byte = platform::EncodeCp1255(word[i]);
            EXPECT_EQ(out[i], byte < 0 ? '?' : byte) << "unit " << i;
        }
    }
}

// Outside the two folded blocks every unit stands for itself: one byte, the codec's byte.
TEST(NormaliseWord, UnitsOutsideTheFoldedBlocksPassUnchanged) {
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        const bool folded =
            (unit >= 0x0590 && unit <= 0x05FF) || (unit >= 0xFB1D && unit <= 0xFB4F);
        int32_t result = -1;
        const Bytes out = Normalise({static_cast<uint16_t>(unit)}, 3, &result);
        ASSERT_LE(result, 2) << "U+" << std::hex << unit;
        if (folded) continue;
        ASSERT_EQ(result, 1) << "U+" << std::hex << unit;
        const int byte = platform::EncodeCp1255(static_cast<uint16_t>(unit));
        ASSERT_EQ(out[0], byte < 0 ? '?' : byte) << "U+" << std::hex << unit;
    }
}

TEST(NormaliseWord, CutsAtCapacityMinusOne) {
    struct Case {
        std::vector<uint16_t> word;
        int32_t capacity;
        Bytes expected;
    };
    const Case cases[] = {
        {{0x05F0}, 3, {0xE5, 0xE5}},
        {{0x05F0}, 2, {0xE5}},
        {{0x05F0}, 1, {}},
        {{0x05F0}, 0, {}},
        {{0x05F0}, -4, {}},
        {{0x05D0, 0x05F1, 0x05D1}, 4, {0xE0, 0xE9, 0xE5}},
        {{'a', 'b', 'c'}, 3, {'a', 'b'}},
    };
    for (const Case& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(Normalise(c.word, c.capacity, &result), c.expected) << "capacity " << c.capacity;
        EXPECT_EQ(result, static_cast<int32_t>(c.expected.size()));
    }
}

// Words far longer than the host ever passes fold whole when the capacity allows, and are cut
// cleanly when it does not.
TEST(NormaliseWord, LongWordsFoldWithoutLimit) {
    const std::vector<uint16_t> ligatures(1000, 0x05F0);
    int32_t result = -1;
    EXPECT_EQ(Normalise(ligatures, 2001, &result), Bytes(2000, 0xE5));
    EXPECT_EQ(result, 2000);
    EXPECT_EQ(Normalise(ligatures, 1001, &result), Bytes(1000, 0xE5));
    EXPECT_EQ(result, 1000);

    std::vector<uint16_t> pointed;
    for (int i = 0; i < 500; ++i) pointed.insert(pointed.end(), {0x05D0, 0x05B8});
    EXPECT_EQ(Normalise(pointed, 1001, &result), Bytes(500, 0xE0));
    EXPECT_EQ(result, 500);
}

} // namespace
} // namespace thes

namespace thes {
namespace {

// The word as a lookup takes it, the long way: drop the digits, keep at most maxKept units, then
// NormaliseWord the units kept.
KeptWord ReferenceKept(const std::vector<uint16_t>& units, int32_t maxKept, Bytes& text) {
    KeptWord kept{0, 0, 0, 0};
    std::vector<ThesUnit> word;
    size_t at = 0;
    for (; at < units.size() && kept.units < maxKept; ++at) {
        if (platform::IsDigitUnit(units[at])) {
            ++kept.digits;
        } else {
            word.push_back(units[at]);
            ++kept.units;
        }
    }
    kept.walked = static_cast<int32_t>(at);
    word.push_back(0);
    Bytes output(2 * static_cast<size_t>(maxKept) + 1);
    kept.bytes = NormaliseWord(word.data(), output.data(), 2 * kept.units + 1);
    text.assign(output.begin(), output.begin() + kept.bytes);
    return kept;
}

TEST(NormaliseKeptUnits, DropsDigitsAndFoldsInOnePass) {
    std::vector<std::vector<uint16_t>> words = {
        {},
        {'7'},
        {'1', '2', '3'},
        {'a', '1', 'b', '2'},
        {0x05E9, 0x05C1, 0x05DC, 0x05D5, 0x05DD, '3'},    // points dropped, digit dropped
        {0x05F0, 0x0660, 0x05F1, 0x06F5, 0x05F2},         // ligatures, Arabic-Indic digits
        {0x0966, 0xFB2A, 0xFF10, 0xFB4F, 0x05BE, 0x0591}, // Devanagari and fullwidth digits
        {0x05B8, 0x05B8},                                 // only marks: kept, folded to nothing
        {0x20AC, '9', 0x4E00},                            // units without a code page byte
    };
    std::vector<uint16_t> longWord; // digits among more than 100 letters
    for (int i = 0; i < 180; ++i) longWord.push_back(i % 3 == 0 ? '0' + i % 10 : 0x05D0 + i % 27);
    words.push_back(longWord);
    std::vector<uint16_t> ligatures(120, 0x05F0); // 100 kept units give 200 bytes
    words.push_back(ligatures);
    std::mt19937 random(1255);
    const uint16_t pool[] = {'a', '5', 0x05D0, 0x05B4, 0x05F1, 0x0665, 0xFB2C, 0xFF19, 0x0300};
    for (int n = 0; n < 200; ++n) {
        std::vector<uint16_t> word(random() % 130);
        for (uint16_t& unit : word) unit = pool[random() % std::size(pool)];
        words.push_back(word);
    }

    for (const auto& units : words) {
        for (int32_t maxKept : {100, 3, 1}) {
            Bytes expectedText;
            const KeptWord expected = ReferenceKept(units, maxKept, expectedText);
            std::vector<ThesUnit> word(units.begin(), units.end());
            word.push_back(0);
            Bytes output(2 * static_cast<size_t>(maxKept) + 1 + 8, kGuard);
            const KeptWord kept = NormaliseKeptUnits(word.data(), maxKept, output.data());
            ASSERT_EQ(kept.units, expected.units);
            ASSERT_EQ(kept.digits, expected.digits);
            ASSERT_EQ(kept.walked, expected.walked);
            ASSERT_EQ(kept.bytes, expected.bytes);
            ASSERT_EQ(Bytes(output.begin(), output.begin() + kept.bytes), expectedText);
            ASSERT_EQ(output[static_cast<size_t>(kept.bytes)], 0);
            for (size_t i = 2 * static_cast<size_t>(maxKept) + 1; i < output.size(); ++i) {
                ASSERT_EQ(output[i], kGuard) << "written beyond the output";
            }
            // Output zeroed beforehand is still zero behind the text.
            Bytes zeroed(2 * static_cast<size_t>(maxKept) + 1, 0);
            NormaliseKeptUnits(word.data(), maxKept, zeroed.data());
            ASSERT_EQ(Bytes(zeroed.begin(), zeroed.begin() + kept.bytes), expectedText);
            for (size_t i = static_cast<size_t>(kept.bytes); i < zeroed.size(); ++i) {
                ASSERT_EQ(zeroed[i], 0) << "non-zero byte " << i << " behind the text";
            }
        }
    }
}

} // namespace
} // namespace thes
