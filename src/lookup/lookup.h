// The lookup engine: normalising the host's word, finding it among the headwords, and listing
// its senses or the words of one sense as a PackedList. It reports no errors: it returns counts,
// lengths or -1, and skips lexicon indices that lie outside their tables.
#pragma once

#include <cstdint>

#include "thesaurus.h"

namespace thes {

constexpr int kScratchListSize = 5120; // the lookup's scratch PackedList
constexpr int kMaxKeptUnits = 100;     // units of the host's word that a lookup keeps

// Folds the NUL-terminated word (points and marks dropped, maqaf to space, ligatures split,
// presentation forms to their letters) and converts it to code page 1255 into output, at most
// capacity - 1 bytes and a zero byte. Returns the number of text bytes.
int32_t NormaliseWord(const ThesUnit* word, uint8_t* output, int32_t capacity);

// The word as a lookup takes it: its digits (the platform's digit test) dropped, at most maxKept
// of its other units kept, the walk ending at the terminator or once maxKept units are kept, and
// the kept units folded and converted as NormaliseWord does, into output (2 * maxKept + 1
// bytes) with a zero byte. One pass, which gives what NormaliseWord gives for the kept units.
// Behind the text's zero byte it writes zero bytes only, so that output that was zero beforehand
// stays zero there.
struct KeptWord {
    int32_t bytes;  // text bytes written
    int32_t units;  // units kept
    int32_t digits; // digits dropped
    int32_t walked; // units of word read, the terminator not counted
};
KeptWord NormaliseKeptUnits(const ThesUnit* word, int32_t maxKept, uint8_t* output);

// Orders the NUL-terminated query against the HeadwordKey of entry index: -1, 0 or +1.
int CompareHeadword(const uint8_t* query, int32_t index);

// The lowest index of the run of entries whose key equals the query, or -1.
int32_t FindHeadword(const uint8_t* query);

// The run of entries whose key equals the query once the query's '-' bytes are dropped, as the
// keys drop theirs: entries first to end - 1; first is -1 when there is none. The first entry's
// sense word and links, which a sense list reads next, are asked for from memory once it is found.
struct HeadwordRun {
    int32_t first;
    int32_t end;
};
HeadwordRun FindHeadwordRun(const uint8_t* query);

// A query as the search compares it: zero-padded to this size, so that it can be read eight
// bytes at a time.
constexpr int kKeyBufferSize = 32;

// FindHeadwordRun of a query of length bytes whose buffer is zero from its end up to
// kKeyBufferSize bytes at least: a query without '-' that fits a key is searched for where it
// lies, without being measured or copied.
HeadwordRun FindPaddedHeadwordRun(const uint8_t* query, int32_t length);

// A PackedList: items of one code byte, a text and a zero byte, back to back, then one zero byte.
// The lists below write nothing at or beyond their capacity; the bytes of the capacity behind
// the closing zero byte are scratch, which they may overwrite (a text is copied in moves of
// fixed size).
// Lists the senses of the query into list (capacity bytes), only items that fit whole. Writes
// the first-match index when the word is found. Returns the number of items. The query's '-'
// bytes are ignored, as the keys ignore theirs.
int32_t ListSenses(const uint8_t* query, uint8_t* list, int32_t capacity, int32_t* firstMatch);

// The entry of the listed sense at position senseIndex of the query's run, whose first entry
// ListSenses gave as firstMatch; -1 when the run lists fewer senses or firstMatch is not its
// first entry. The query is taken as ListSenses takes it.
int32_t ListedSenseEntry(const uint8_t* query, int32_t firstMatch, int32_t senseIndex);

// The same two for a run that FindHeadwordRun found, for a caller that searches once for both.
int32_t ListSensesOfRun(HeadwordRun run, uint8_t* list, int32_t capacity, int32_t* firstMatch);
int32_t ListedSenseEntryOfRun(HeadwordRun run, int32_t senseIndex);

// What the words of one sense need of a run's sense list, without writing it: the number of
// senses ListSensesOfRun lists into capacity bytes and, when senseIndex is one of them, the
// entry of that sense (-1 otherwise) and its text, written into text (26 bytes) as
// ReadEntryText writes it, with its length.
struct ChosenSense {
    int32_t count;
    int32_t entry;
    int32_t length;
};
ChosenSense ChooseSenseOfRun(HeadwordRun run, int32_t capacity, int32_t senseIndex, uint8_t* text);

// Lists the words of entry (firstMatch + senseOffset) into list (capacity bytes). Returns their
// number; 0 when the sense gives nothing, and then the list may be left as it was.
int32_t ListSynonyms(int32_t firstMatch, int32_t senseOffset, uint8_t* list, int32_t capacity);

// Asks for the entries that the words of entry index name from memory, so that a ListSynonyms
// of it soon after finds them in the cache; nothing for an index outside the table. Its links
// should be in the cache already: they are read.
void PrefetchSynonyms(int32_t index);

// The code a link's style text gives it, or the link's own relation.
uint8_t ClassifyStyle(const uint8_t* styleRecord, uint8_t relation);

} // namespace thes
