// The lookup entry point, ThesaurusCheck: tests the host's records in a fixed order, drops the
// digits from the word, has the lookup engine list the word's senses or the words of one sense,
// and stores the items as UTF-16 texts with their codes in the host's result record.
#include <cstring>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"
#include "platform/platform.h"
#include "thes/module.h"

using namespace thes;

namespace {

constexpr int32_t kMaxWordLength = 65535;
constexpr int32_t kItemTextLimit = 255; // an item's text is cut to this many bytes

// The last word this thread looked up and the run the search found for it, so that the calls
// that follow for the same word (the words of each of its senses) neither fold nor search it
// again. Only a word that got as far as the search is kept, and only while the tables it was
// searched in stay loaded.
constexpr int32_t kRememberedUnits = 128;

struct LastWord {
    uint64_t generation; // lexiconGeneration of the search; 0 is none
    int32_t walked;      // units of the host's word the digit walk read
    bool full;           // the walk stopped because kMaxKeptUnits units were kept
    ThesUnit units[kRememberedUnits];
    HeadwordRun run;
};

thread_local LastWord lastWord = {};

// This thread's LastWord, its address worked out once per lookup and out of line. Code that
// names the thread-local record itself may work the address out again at every use, and in a
// shared library that is a call each time, also inside a loop.
[[gnu::noinline]] LastWord& ThisThreadsLastWord() {
    return lastWord;
}

// True when the digit walk of word would read the remembered units and stop where it stopped
// then: it keeps the same units, which fold to the same text. No unit beyond word's terminator
// is read, since every remembered unit is non-zero.
bool IsLastWord(const LastWord& last, const ThesUnit* word) {
    if (last.generation != lexiconGeneration) return false;
    // The remembered units and their number are taken once: the host's word could lie anywhere,
    // so the compiler would otherwise reload them after every unit it reads.
    const ThesUnit* const units = last.units;
    const int32_t walked = last.walked;
    for (int32_t i = 0; i < walked; ++i) {
        if (word[i] != units[i]) return false;
    }
    return last.full || word[walked] == 0;
}

void RememberWord(LastWord& last, const ThesUnit* word, const KeptWord& kept, HeadwordRun run) {
    if (kept.walked > kRememberedUnits) {
        last.generation = 0;
        return;
    }
    last.generation = lexiconGeneration;
    last.walked = kept.walked;
    last.full = kept.units == kMaxKeptUnits;
    std::memcpy(last.units, word, sizeof(ThesUnit) * static_cast<size_t>(kept.walked));
    last.run = run;
}

// One item of a PackedList: its code and its text, and where the next item begins.
struct Item {
    uint8_t code;
    const uint8_t* text;
    int32_t length; // bytes of text, cut at kItemTextLimit
    const uint8_t* next;
};

Item ReadItem(const uint8_t* at) {
    Item item{at[0], at + 1, 0, nullptr};
    auto full = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(item.text)));
    item.length = full < kItemTextLimit ? full : kItemTextLimit;
    item.next = item.text + full + 1;
    return item;
}

// Stores one item's code and text, the room test first: the text and its terminating unit
// must fit. Returns false when they do not.
bool StoreItem(ResultRecord* result, uint8_t code, const uint8_t* text, int32_t length) {
    if (result->textUsed + length + 1 > result->textCapacity) return false;
    result->codeArray[result->codeCount] = code;
    result->codeCount += 1;
    ThesUnit* out = result->textBuffer + result->textUsed;
    platform::DecodeCp1255Run(text, length, out);
    out[length] = 0;
    result->textUsed += length + 1;
    return true;
}

// The two zero units that close an answer, only where they fit.
StatusCode Close(ResultRecord* result, StatusCode status) {
    if (result->textUsed + 2 > result->textCapacity) return StatusBufferTooSmall;
    result->textBuffer[result->textUsed] = 0;
    result->textBuffer[result->textUsed + 1] = 0;
    result->textUsed += 2;
    return status;
}

StatusCode StoreSenses(ResultRecord* result, const uint8_t* list, int32_t senseCount) {
    const uint8_t* at = list;
    for (int32_t k = 0; k < senseCount; ++k) {
        Item item = ReadItem(at);
        if (result->textUsed + item.length + 1 > result->textCapacity) return StatusBufferTooSmall;
        if (result->codeCapacity < senseCount) return StatusBufferTooSmall;
        StoreItem(result, item.code, item.text, item.length);
        at = item.next;
    }
    return Close(result, StatusOk);
}

// The words of the chosen sense, of which the caller has found that the word has senses.
StatusCode StoreSynonyms(ResultRecord* result, HeadwordRun run, const ChosenSense& sense,
                         const uint8_t* senseText, int32_t senseIndex) {
    if (senseIndex < 0 || senseIndex >= sense.count) return StatusModuleError;
    // The chosen sense's text as the sense list shows it, cut at kItemTextLimit bytes.
    const uint8_t* chosen = senseText;
    const int32_t chosenLength = sense.length < kItemTextLimit ? sense.length : kItemTextLimit;

    // The host numbers senses as they were listed: the chosen one is the entry of the
    // senseIndex-th listed sense, whatever entries of the run the list left out.
    // A host that lists every sense asks for the next one's words next; their links were asked
    // for with the senses.
    if (sense.entry + 1 < run.end) PrefetchSynonyms(sense.entry + 1);
    uint8_t list[kScratchListSize];
    const int32_t wordCount =
        ListSynonyms(run.first, sense.entry - run.first, list, kScratchListSize);
    if (wordCount == 0) return StatusNoSynonyms;
    if (result->codeCapacity < wordCount) return StatusBufferTooSmall;

    const uint8_t* at = list;
    for (int32_t k = 0; k < wordCount; ++k) {
        Item item = ReadItem(at);
        at = item.next;
        bool sameAsSense =
            item.length == chosenLength && std::memcmp(item.text, chosen, chosenLength) == 0;
        if (wordCount > 1) {
            if (sameAsSense) continue;
            if (!StoreItem(result, item.code, item.text, item.length)) return StatusBufferTooSmall;
        } else {
            // A single word is always shown; it is shown empty when it only repeats the sense
            // or is the placeholder of a sense without words. The room test counts its text.
            if (result->textUsed + item.length + 1 > result->textCapacity) {
                return StatusBufferTooSmall;
            }
            bool shownEmpty = sameAsSense || item.length == 0;
            StoreItem(result, item.code, item.text, shownEmpty ? 0 : item.length);
        }
    }
    return Close(result, StatusOk);
}

} // namespace

extern "C" StatusCode THES_CALL ThesaurusCheck(SessionHandle session, int32_t mode,
                                               const QueryRecord* query, ResultRecord* result) {
    if (sessionCounters.initialised != 1) return StatusInvalidSession;
    if (!ProbePointer(session, 4) || !SessionHandlePositive(session)) return StatusInvalidSession;
    if (!ProbePointer(query, 4) || !ProbePointer(result, 4)) return StatusInvalidSession;
    if (!ProbePointer(result->textBuffer, 4) || !ProbePointer(result->codeArray, 4)) {
        return StatusInvalidSession;
    }
    const ThesUnit* word = query->word;
    if (!ProbePointer(word, 4)) return StatusModuleError;
    if (!ProbePointer(query->pointerList, 4)) return StatusModuleError;
    if (mode != LookupSenses && mode != LookupSynonyms) return StatusNotSupported;
    const int32_t pointerCount = query->pointerCount;
    if (pointerCount <= 0) return StatusModuleError;
    for (int32_t k = 0; k < pointerCount; ++k) {
        if (!ProbePointer(query->pointerList[k], 4)) return StatusModuleError;
    }
    const int32_t wordLength = query->wordLength;
    if (word[0] == 0 && wordLength == 0) return StatusBufferTooSmall;
    if (wordLength <= 0 || wordLength > kMaxWordLength) return StatusModuleError;

    HeadwordRun run{-1, -1};
    LastWord& last = ThisThreadsLastWord();
    if (IsLastWord(last, word)) {
        // The remembered word got past the digit and emptiness tests and folded to a text.
        if (session->lexiconOpen == 0) return StatusModuleError;
        run = last.run;
    } else {
        // The word without its digits, folded in the same pass. A ligature folds into two
        // letters, so the narrow word has room for twice the units kept. Its start is zeroed
        // first: a short word is then a zero-padded key as it stands.
        uint8_t narrow[2 * kMaxKeptUnits + 1];
        static_assert(sizeof narrow >= kKeyBufferSize);
        std::memset(narrow, 0, kKeyBufferSize);
        const KeptWord kept = NormaliseKeptUnits(word, kMaxKeptUnits, narrow);
        // Every unit of the word was a digit (the walk only stops early once units were kept).
        if (kept.digits > 0 && kept.units == 0) return StatusBufferTooSmall;
        if (word[0] == 0) return StatusBufferTooSmall;
        if (session->lexiconOpen == 0) return StatusModuleError;
        if (kept.bytes == 0) return StatusBadEntry;
        run = FindPaddedHeadwordRun(narrow, kept.bytes);
        RememberWord(last, word, kept, run);
    }

    result->codeCount = 0;
    result->textUsed = 0;
    if (mode == LookupSynonyms) {
        // The words of a sense need only the number of senses and the chosen one's text, not
        // the list of every sense.
        uint8_t senseText[kEntryTextBuffer];
        const int32_t senseIndex = query->senseIndex;
        const ChosenSense sense = ChooseSenseOfRun(run, kScratchListSize, senseIndex, senseText);
        if (sense.count == 0) return Close(result, StatusNotFound);
        return StoreSynonyms(result, run, sense, senseText, senseIndex);
    }
    uint8_t list[kScratchListSize];
    int32_t firstMatch = -1;
    const int32_t senseCount = ListSensesOfRun(run, list, kScratchListSize, &firstMatch);
    if (senseCount == 0) return Close(result, StatusNotFound);
    // A host that shows a word's senses asks for the first one's words next.
    PrefetchSynonyms(ListedSenseEntryOfRun(run, 0));
    return StoreSenses(result, list, senseCount);
}
