// A lexicon file as the tools read it: its records, checked against its trailer, and the answers
// the engine gives from it, worked out with the bounds of the file format. thes dump, the MyThes
// export and the round-trip checks compare lexicons by these answers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"

namespace thes::tools {

struct LexiconFile {
    std::vector<uint8_t> bytes;
    LexiconTrailer totals{};
    size_t extraBytes = 0; // bytes between the style table and the trailer

    const uint8_t* Entry(int32_t index) const;
    const uint8_t* Link(int32_t index) const;
    const uint8_t* Note(int32_t index) const;  // 0-based record position
    const uint8_t* Style(int32_t index) const; // 0-based record position
};

// Takes bytes as a lexicon file; false with a reason when the trailer's totals are negative or
// describe more bytes than the file holds.
bool ReadLexiconFile(std::vector<uint8_t> bytes, LexiconFile& file, std::string& error);

// The plain text of an entry up to its first zero byte: the 24 unscrambled bytes and the
// terminator, so 25 bytes when the text fills its field and the terminator is not 0.
std::string EntryText(const LexiconFile& file, int32_t index);
// The key of an entry, from its 24 text bytes only.
std::string EntryKey(const LexiconFile& file, int32_t index);
// A note or style record's text up to its zero byte, or the whole record when it holds none.
std::string RecordText(const uint8_t* record, int size);

// One item of an engine list.
struct ListedItem {
    uint8_t code = 0;
    std::string text; // code page 1255
    bool operator==(const ListedItem&) const = default;
};

// One sense as a lookup lists it, with the words the engine lists for it.
struct ListedSense {
    int32_t entry = 0;
    ListedItem sense;
    bool wordsListed = true;       // false: asking for the words gives no synonyms
    std::vector<ListedItem> words; // a sense without words lists the placeholder item
    bool operator==(const ListedSense& other) const {
        return sense == other.sense && wordsListed == other.wordsListed && words == other.words;
    }
};

// A run of entries with one key: [first, end).
struct EntryRun {
    int32_t first = 0;
    int32_t end = 0;
    std::string key;
};

std::vector<EntryRun> EntryRuns(const LexiconFile& file);
// True when the entries are in key order, as the engine's search needs them.
bool EntriesInOrder(const LexiconFile& file, int32_t* firstOutOfOrder);

// Whether entry index is listed as a sense: its code is not the hidden one and its sense word
// lies inside the entry table.
bool IsListedSense(const LexiconFile& file, int32_t index);

// The senses a lookup of the run's key lists, in order, each with its words: the engine's sense
// list (within its 5120 bytes) and synonym list for each listed sense.
std::vector<ListedSense> RunAnswers(const LexiconFile& file, const EntryRun& run);

// The words a host is shown for a sense: the engine's list without the items that repeat the
// sense's own text and without empty ones (the placeholder of a sense without words).
std::vector<ListedItem> ShownWords(const ListedSense& sense);

// Every key that a lookup finds with at least one sense, and what it lists.
std::map<std::string, std::vector<ListedSense>> AllAnswers(const LexiconFile& file);

} // namespace thes::tools
