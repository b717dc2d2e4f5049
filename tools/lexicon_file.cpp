// Reading a lexicon file for the tools, and working out the engine's answers from it with the
// same bounds the engine applies: senses whose sense word lies outside the table are not listed,
// links outside the table are skipped, note and style indices must lie below their totals.
#include "lexicon_file.h"

#include <algorithm>
#include <cstring>

#include "labels.h"
#include "lookup/lookup.h"
#include "text.h"

namespace thes::tools {
namespace {

// RunAnswers charges each listed sense its text length plus 2 bytes against this limit, and asks
// for one byte more to be free.
constexpr int64_t kSenseListCapacity = 5120;

} // namespace

// The file holds its entries, links, notes and styles one after another, so each table starts
// where the one before it ends. These accessors check no bounds; callers test the index first. It
// is widened before the multiplication so that the offset is not computed in 32 bits.
const uint8_t* LexiconFile::Entry(int32_t index) const {
    return bytes.data() + static_cast<size_t>(index) * kEntrySize;
}
const uint8_t* LexiconFile::Link(int32_t index) const {
    return bytes.data() + static_cast<size_t>(totals.entryTotal) * kEntrySize +
           static_cast<size_t>(index) * kLinkSize;
}
// Link(linkTotal) is the place just behind the last link, which is where the notes begin; Style
// finds its table from the notes in the same way.
const uint8_t* LexiconFile::Note(int32_t index) const {
    return Link(totals.linkTotal) + static_cast<size_t>(index) * kNoteSize;
}
const uint8_t* LexiconFile::Style(int32_t index) const {
    return Note(totals.noteTotal) + static_cast<size_t>(index) * kStyleSize;
}

// The checks build on each other: size, then signs, then the sum of the tables. file is written
// only after all have passed, so a refused file leaves it as it was.
bool ReadLexiconFile(std::vector<uint8_t> bytes, LexiconFile& file, std::string& error) {
    if (bytes.size() < static_cast<size_t>(kTrailerSize)) {
        error = "not a lexicon file: " + std::to_string(bytes.size()) +
                " bytes, fewer than the 16 of its trailer";
        return false;
    }
    // The trailer is the last thing in the file. The size test above keeps this subtraction from
    // going below the start.
    const LexiconTrailer totals = ReadTrailer(bytes.data() + bytes.size() - kTrailerSize);
    if (totals.entryTotal < 0 || totals.linkTotal < 0 || totals.noteTotal < 0 ||
        totals.styleTotal < 0) {
        error = "not a lexicon file: its trailer holds a negative total";
        return false;
    }
    // A negative total would turn into a huge number in these casts, which is why the signs are
    // tested first. The products are taken in 64 bits, since a large total times its record size
    // can exceed 32.
    const uint64_t needed = uint64_t{static_cast<uint32_t>(totals.entryTotal)} * kEntrySize +
                            uint64_t{static_cast<uint32_t>(totals.linkTotal)} * kLinkSize +
                            uint64_t{static_cast<uint32_t>(totals.noteTotal)} * kNoteSize +
                            uint64_t{static_cast<uint32_t>(totals.styleTotal)} * kStyleSize +
                            kTrailerSize;
    if (needed > bytes.size()) {
        error = "not a lexicon file: its trailer describes " + std::to_string(needed) +
                " bytes, but it has " + std::to_string(bytes.size());
        return false;
    }
    // This needs bytes.size(), so it has to stand before the move below. More bytes than needed
    // are accepted and only counted.
    file.extraBytes = static_cast<size_t>(bytes.size() - needed);
    file.totals = totals;
    file.bytes = std::move(bytes);
    return true;
}

std::string EntryText(const LexiconFile& file, int32_t index) {
    uint8_t plain[kEntryTextBuffer] = {};
    const uint8_t* entry = file.Entry(index);
    std::memcpy(plain, entry, kEntryTextSize);
    UnscrambleText(plain);
    // The terminator is taken from the file as it stands, after the unscrambling of the text
    // bytes. When it is not 0 it becomes part of the text.
    plain[kEntryTextSize] = entry[kEntryTerminatorOffset];
    size_t length = 0;
    while (length < kEntryTextBuffer - 1 && plain[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(plain), length);
}

std::string EntryKey(const LexiconFile& file, int32_t index) {
    std::string text = EntryText(file, index);
    // A nonzero terminator can make the text one byte longer than its field; that byte is cut off
    // so that it does not change the key.
    if (text.size() > static_cast<size_t>(kEntryTextSize)) text.resize(kEntryTextSize);
    return HeadwordKey(text);
}

std::string RecordText(const uint8_t* record, int size) {
    return std::string(reinterpret_cast<const char*>(record),
                       static_cast<size_t>(RecordTextLength(record, size)));
}

std::vector<EntryRun> EntryRuns(const LexiconFile& file) {
    std::vector<EntryRun> runs;
    for (int32_t i = 0; i < file.totals.entryTotal; ++i) {
        std::string key = EntryKey(file, i);
        // Only neighbours are joined: keys a, a, b give the runs [0, 2) and [2, 3), while a, b, a
        // would give three runs. In a file out of order a key can thus have several runs.
        if (runs.empty() || runs.back().key != key) runs.push_back({i, i, std::move(key)});
        runs.back().end = i + 1;
    }
    return runs;
}

bool EntriesInOrder(const LexiconFile& file, int32_t* firstOutOfOrder) {
    std::string previous;
    for (int32_t i = 0; i < file.totals.entryTotal; ++i) {
        std::string key = EntryKey(file, i);
        // Equal keys are in order, since the senses of one headword are neighbouring entries with
        // the same key. firstOutOfOrder may be null and is left untouched when the answer is true.
        if (i > 0 && CompareBytes(previous, key) > 0) {
            if (firstOutOfOrder) *firstOutOfOrder = i;
            return false;
        }
        previous = std::move(key);
    }
    return true;
}

bool IsListedSense(const LexiconFile& file, int32_t index) {
    // A senseWord of 0 counts as no sense word, so entry 0 cannot name a sense.
    const EntryRecord entry = ReadEntryRecord(file.Entry(index));
    return entry.code != kHiddenClass && entry.senseWord != 0 &&
           entry.senseWord < file.totals.entryTotal;
}

namespace {

// The engine's synonym list for one entry.
void ListWords(const LexiconFile& file, int32_t index, ListedSense& sense) {
    const EntryRecord entry = ReadEntryRecord(file.Entry(index));
    const LexiconTrailer& totals = file.totals;
    // wordsListed stays true here: the engine does answer, with the placeholder. ShownWords later
    // drops it for its empty text.
    if (entry.linkCount == 0) {
        sense.words.push_back({kPlaceholderCode, ""});
        return;
    }
    if (entry.linkCount > kMaxLinksPerSense || entry.firstLink < 0 ||
        entry.firstLink >= totals.linkTotal) {
        sense.wordsListed = false;
        return;
    }
    // A range that runs past the link table is cut, not refused: firstLink 98 with 5 links in a
    // table of 100 gives links 98 and 99. The sum is taken in 64 bits so that it cannot overflow.
    const int64_t end =
        std::min<int64_t>(int64_t{entry.firstLink} + entry.linkCount, totals.linkTotal);
    for (auto j = static_cast<int32_t>(entry.firstLink); j < end; ++j) {
        const LinkRecord link = ReadLinkRecord(file.Link(j));
        if (link.target >= totals.entryTotal) continue;
        ListedItem item;
        item.code = link.relation;
        // Style and note numbers count from 1, and 0 means none, hence the - 1 for the record
        // position. With a styleTotal of 3 the numbers 1 and 2 are looked up, as records 0 and 1.
        if (link.style >= 1 && link.style < totals.styleTotal) {
            item.code = ClassifyStyle(file.Style(link.style - 1), link.relation);
        }
        item.text = EntryText(file, link.target);
        if (link.note >= 1 && link.note < totals.noteTotal) {
            item.text += ' ';
            item.text += RecordText(file.Note(link.note - 1), kNoteSize);
        }
        sense.words.push_back(std::move(item));
    }
    // Every link skipped: the engine lists nothing.
    if (sense.words.empty()) sense.wordsListed = false;
}

} // namespace

std::vector<ListedSense> RunAnswers(const LexiconFile& file, const EntryRun& run) {
    std::vector<ListedSense> senses;
    int64_t position = 0;
    for (int32_t i = run.first; i < run.end; ++i) {
        if (!IsListedSense(file, i)) continue;
        const EntryRecord entry = ReadEntryRecord(file.Entry(i));
        ListedSense sense;
        sense.entry = i;
        sense.sense.code = entry.code;
        sense.sense.text = EntryText(file, entry.senseWord);
        // The sense list stops at the first sense that does not fit the engine's scratch.
        const auto length = static_cast<int64_t>(sense.sense.text.size());
        // At position 5100 a text of 17 bytes still fits (5120), one of 18 does not. The break
        // also leaves out later senses that are shorter, because the list ends here.
        if (position + length + 3 > kSenseListCapacity) break;
        position += length + 2;
        ListWords(file, i, sense);
        senses.push_back(std::move(sense));
    }
    return senses;
}

std::vector<ListedItem> ShownWords(const ListedSense& sense) {
    std::vector<ListedItem> shown;
    for (const ListedItem& item : sense.words) {
        // A word with a note has the note in its text, so it differs from the bare sense word and
        // stays.
        if (item.text.empty() || item.text == sense.sense.text) continue;
        shown.push_back(item);
    }
    return shown;
}

std::map<std::string, std::vector<ListedSense>> AllAnswers(const LexiconFile& file) {
    std::map<std::string, std::vector<ListedSense>> answers;
    for (const EntryRun& run : EntryRuns(file)) {
        std::vector<ListedSense> senses = RunAnswers(file, run);
        // Keys without a listed sense are left out. If a key has several runs, emplace keeps the
        // answers of the first that lists a sense.
        if (!senses.empty()) answers.emplace(run.key, std::move(senses));
    }
    return answers;
}

} // namespace thes::tools
