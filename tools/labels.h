// The names the lexicon source gives to label codes: word classes of senses and relations of
// words, and the style text that stands for the elevated register.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace thes::tools {

struct NamedCode {
    std::string_view name;
    uint8_t code;
};

// Word classes of a sense line.
constexpr NamedCode kWordClasses[] = {
    {"noun", 0},         {"adjective", 1}, {"verb", 2},     {"none", 3},
    {"adverb", 4},       {"pronoun", 5},   {"particle", 6}, {"preposition", 7},
    {"interjection", 8}, {"other", 9},     {"hidden", 130},
};

// Relations of a word line.
constexpr NamedCode kRelations[] = {
    {"synonyms", 128}, {"synonym", 136}, {"hyponym", 129}, {"opposite", 130}, {"related", 65},
};

constexpr uint8_t kNounClass = 0;
constexpr uint8_t kAdjectiveClass = 1;
constexpr uint8_t kVerbClass = 2;
constexpr uint8_t kNoClass = 3;
constexpr uint8_t kAdverbClass = 4;
constexpr uint8_t kPronounClass = 5;
constexpr uint8_t kInterjectionClass = 8;
constexpr uint8_t kOtherClass = 9;
constexpr uint8_t kHiddenClass = 130;
constexpr uint8_t kPlaceholderCode = 137; // the engine's one item for a sense without words
constexpr uint8_t kSynonymsRelation = 128;
constexpr uint8_t kSynonymRelation = 136;
constexpr uint8_t kRelatedRelation = 65;
constexpr uint8_t kHyponymRelation = 129;
constexpr uint8_t kOppositeRelation = 130;
// A synonym, plain or with a register or style label: the words a sense's group is made of.
constexpr bool IsSynonymRelation(uint8_t relation) {
    return relation == kSynonymsRelation || relation == kSynonymRelation;
}
constexpr uint8_t kSlangCode = 132;
constexpr uint8_t kColloquialCode = 133;
constexpr uint8_t kElevatedCode = 134;
constexpr uint8_t kVulgarCode = 135;

// A name of the table, or a decimal number 0..255.
template <size_t N>
std::optional<uint8_t> CodeByName(const NamedCode (&table)[N], std::string_view name) {
    for (const NamedCode& entry : table) {
        if (entry.name == name) return entry.code;
    }
    if (name.empty() || name.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

// The table's name of a code, or empty when it has none (then the number is written).
template <size_t N> std::string_view NameOfCode(const NamedCode (&table)[N], uint8_t code) {
    for (const NamedCode& entry : table) {
        if (entry.code == code) return entry.name;
    }
    return {};
}

// The code a word shows for its style is the engine's ClassifyStyle (lookup/lookup.h).

// A style text, in code page 1255, that the engine shows as the elevated register.
extern const std::string_view kElevatedStyleText;

} // namespace thes::tools
