// thes dump: turns the entries of a lexicon file back into headwords, senses and words. Entry 0
// and the entries of listed words that are no headwords are left for the compiler to make
// again, so a file the compiler wrote comes back byte for byte; anything the compiler would lay
// out differently is written so that the lookups still answer the same.
#include "dump.h"

#include <map>
#include <set>

#include "compiler.h"
#include "labels.h"
#include "lookup/lookup.h"
#include "text.h"

namespace thes::tools {
namespace {

struct Warnings {
    std::map<std::string, size_t> counts;
    void Add(const std::string& what) { ++counts[what]; }
};

// True when the entry is exactly what the compiler writes for an entry that names no sense and
// lists no words: entry 0, and the entry of a listed word that is no headword.
bool IsBareEntry(const LexiconFile& file, int32_t index) {
    const uint8_t* bytes = file.Entry(index);
    uint8_t plain[kEntryTextSize];
    for (int i = 0; i < kEntryTextSize; ++i) plain[i] = bytes[i];
    UnscrambleText(plain);
    size_t length = 0;
    while (length < static_cast<size_t>(kEntryTextSize) && plain[length] != 0) ++length;
    for (size_t i = length; i < static_cast<size_t>(kEntryTextSize); ++i) {
        if (plain[i] != 0) return false;
    }
    const EntryRecord entry = ReadEntryRecord(bytes);
    return entry.terminator == 0 && entry.reserved == 0 && entry.senseWord == 0 &&
           entry.code == kHiddenClass && entry.linkCount == 0 && entry.firstLink == 0;
}

bool IsMadeSense(const LexiconFile& file, int32_t index) {
    return ReadEntryRecord(file.Entry(index)).reserved == kMadeSenseMark;
}

struct Dumper {
    const LexiconFile& file;
    SourceLexicon& source;
    Warnings warnings;
    std::set<std::string> referenced;
    std::set<int32_t> beyondSenseList; // listed senses the engine's sense list has no room for

    // An entry's text as a source can hold it.
    std::string Text(int32_t index) {
        std::string text = EntryText(file, index);
        if (text.size() > kMaxTextBytes) {
            warnings.Add("entry texts of 25 bytes (no zero byte and a terminator that is not "
                         "0) cut to 24");
            text.resize(kMaxTextBytes);
        }
        return text;
    }

    SourceText Listed(int32_t index) {
        SourceText text;
        text.bytes = Text(index);
        referenced.insert(text.bytes);
        return text;
    }

    void DumpWords(const EntryRecord& entry, SourceSense& sense) {
        const LexiconTrailer& totals = file.totals;
        if (entry.linkCount == 0) return;
        if (entry.linkCount > kMaxLinksPerSense || entry.firstLink < 0 ||
            entry.firstLink >= totals.linkTotal) {
            sense.wordsWithheld = true;
            return;
        }
        const int64_t end =
            std::min<int64_t>(int64_t{entry.firstLink} + entry.linkCount, totals.linkTotal);
        if (end < int64_t{entry.firstLink} + entry.linkCount) {
            warnings.Add("link ranges running past the end of the link table (only the links "
                         "inside it are dumped, as the engine lists them)");
        }
        for (auto j = static_cast<int32_t>(entry.firstLink); j < end; ++j) {
            const LinkRecord link = ReadLinkRecord(file.Link(j));
            if (link.target >= totals.entryTotal) {
                warnings.Add("links to entries outside the entry table left out (the engine "
                             "skips them)");
                continue;
            }
            SourceWord word;
            word.relation = link.relation;
            word.text = Listed(link.target);
            if (link.note >= 1 && link.note < totals.noteTotal) {
                word.hasNote = true;
                word.note.bytes = RecordText(file.Note(link.note - 1), kNoteSize);
                if (word.note.bytes.size() > kMaxNoteBytes) {
                    warnings.Add("notes without a zero byte cut to 9 bytes");
                    word.note.bytes.resize(kMaxNoteBytes);
                }
            }
            if (link.style >= 1 && link.style < totals.styleTotal) {
                std::string style = RecordText(file.Style(link.style - 1), kStyleSize);
                if (style.size() <= kMaxStyleBytes) {
                    word.hasStyle = true;
                    word.style.bytes = std::move(style);
                } else if (ClassifyStyle(file.Style(link.style - 1), link.relation) !=
                           link.relation) {
                    // A style without a zero byte can only be the elevated register.
                    warnings.Add("styles without a zero byte written as a style of the same "
                                 "code");
                    word.hasStyle = true;
                    word.style.bytes = std::string(kElevatedStyleText);
                }
            }
            sense.words.push_back(std::move(word));
        }
        if (sense.words.empty()) sense.wordsWithheld = true;
    }

    SourceSense DumpSense(int32_t index) {
        const EntryRecord entry = ReadEntryRecord(file.Entry(index));
        SourceSense sense;
        sense.code = entry.code;
        if (beyondSenseList.count(index)) {
            warnings.Add("senses beyond the engine's 5120-byte sense list written as hidden");
            sense.code = kHiddenClass;
        }
        if (entry.senseWord != 0 && entry.senseWord < file.totals.entryTotal) {
            sense.hasWord = true;
            sense.word = Listed(entry.senseWord);
        }
        DumpWords(entry, sense);
        return sense;
    }

    void AddHeadword(std::string text, const std::vector<int32_t>& entries) {
        SourceHeadword headword;
        headword.text.bytes = std::move(text);
        bool made = true;
        for (int32_t index : entries) {
            headword.senses.push_back(DumpSense(index));
            made = made && IsMadeSense(file, index);
        }
        if (made) {
            headword.comments.push_back("made by thes compile: a sense for each group the word "
                                        "is listed in");
        }
        source.headwords.push_back(std::move(headword));
    }
};

// The source of file, the made senses left out unless all.
void DumpEntries(const LexiconFile& file, const std::string& name, SourceLexicon& source,
                 std::vector<std::string>& warnings, bool all) {
    source = SourceLexicon{};
    source.files.push_back(name);
    Dumper dumper{file, source, {}, {}, {}};
    const int32_t total = file.totals.entryTotal;
    int32_t outOfOrder = 0;
    if (!EntriesInOrder(file, &outOfOrder)) {
        warnings.push_back("entry " + std::to_string(outOfOrder) +
                           " is out of key order, so the engine's search may miss entries of "
                           "this file; the dump is sorted and may find more");
    }
    if (file.extraBytes > 0) {
        warnings.push_back(std::to_string(file.extraBytes) +
                           " bytes between the tables and the trailer ignored");
    }
    const bool firstIsBare = total > 0 && IsBareEntry(file, 0) && EntryText(file, 0).empty();

    // Candidates for entries the compiler makes by itself: one bare entry alone with its text.
    struct Group {
        std::vector<int32_t> entries;
        std::string text;
    };
    std::vector<Group> groups;
    for (const EntryRun& run : EntryRuns(file)) {
        const std::vector<ListedSense> listed = RunAnswers(file, run);
        std::set<int32_t> fits;
        for (const ListedSense& sense : listed) fits.insert(sense.entry);
        std::vector<int32_t> entries;
        for (int32_t i = run.first; i < run.end; ++i) {
            if (i == 0 && firstIsBare) continue;
            if (!all && IsMadeSense(file, i)) continue;
            entries.push_back(i);
            if (IsListedSense(file, i) && fits.count(i) == 0) dumper.beyondSenseList.insert(i);
        }
        if (entries.empty()) continue;
        // The compiler orders a run by text; a run whose texts are in that order comes back as
        // one headword per text, any other under the text of its first entry, so that its
        // senses keep their order.
        bool byText = true;
        for (size_t k = 1; k < entries.size(); ++k) {
            if (CompareBytes(EntryText(file, entries[k - 1]), EntryText(file, entries[k])) > 0) {
                byText = false;
            }
        }
        if (!byText) {
            dumper.warnings.Add("runs whose entries are not in text order dumped under the "
                                "text of their first entry");
            groups.push_back({entries, dumper.Text(entries.front())});
            continue;
        }
        for (int32_t index : entries) {
            std::string text = dumper.Text(index);
            if (groups.empty() || groups.back().text != text ||
                groups.back().entries.back() + 1 != index) {
                groups.push_back({{}, text});
            }
            groups.back().entries.push_back(index);
        }
    }
    // A bare entry alone with its text, whose text is listed somewhere, is one the compiler
    // makes again for the listing; every other group is a headword.
    std::vector<bool> bare(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        bare[g] = groups[g].entries.size() == 1 && IsBareEntry(file, groups[g].entries.front());
        dumper.AddHeadword(groups[g].text, groups[g].entries);
    }
    std::vector<SourceHeadword> kept;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (bare[g] && dumper.referenced.count(groups[g].text)) continue;
        kept.push_back(std::move(source.headwords[g]));
    }
    source.headwords = std::move(kept);
    for (const auto& [what, count] : dumper.warnings.counts) {
        warnings.push_back(std::to_string(count) + " " + what);
    }
}

} // namespace

bool HasMadeSenses(const LexiconFile& file) {
    for (int32_t i = 0; i < file.totals.entryTotal; ++i) {
        if (IsMadeSense(file, i)) return true;
    }
    return false;
}

CompileOptions DumpLexicon(const LexiconFile& file, const std::string& name, SourceLexicon& source,
                           std::vector<std::string>& warnings, const DumpOptions& options) {
    const bool made = HasMadeSenses(file);
    std::vector<std::string> found;
    DumpEntries(file, name, source, found, options.all);
    if (options.all || !made) {
        warnings.insert(warnings.end(), found.begin(), found.end());
        return {false};
    }
    // The made senses are left to the compiler, which must then give the same answers.
    if (CheckDump(file, source, {true}).sameAnswers) {
        warnings.insert(warnings.end(), found.begin(), found.end());
        return {true};
    }
    found.clear();
    DumpEntries(file, name, source, found, true);
    warnings.insert(warnings.end(), found.begin(), found.end());
    warnings.push_back("senses marked as made for listed words that thes compile would not make "
                       "from the rest, written as senses");
    return {false};
}

DumpCheck CheckDump(const LexiconFile& file, const SourceLexicon& source) {
    return CheckDump(file, source, {HasMadeSenses(file)});
}

DumpCheck CheckDump(const LexiconFile& file, const SourceLexicon& source,
                    const CompileOptions& options) {
    DumpCheck check;
    LexiconImage image;
    std::vector<Diagnostic> diagnostics;
    if (!options.groups) {
        LexiconImage grouped;
        std::vector<Diagnostic> ignored;
        GroupReport report;
        check.needsNoGroups =
            CompileLexicon(source, grouped, ignored, {true}, &report) && report.senses > 0;
    }
    if (!CompileLexicon(source, image, diagnostics, options)) {
        for (const Diagnostic& diagnostic : diagnostics) {
            if (!diagnostic.warning) check.errors.push_back(FormatDiagnostic(source, diagnostic));
        }
        return check;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteLexicon(image, bytes, error)) {
        check.errors.push_back(error);
        return check;
    }
    check.compiles = true;
    check.identical = bytes == file.bytes;
    if (check.identical) {
        check.sameAnswers = true;
        return check;
    }
    LexiconFile again;
    if (!ReadLexiconFile(std::move(bytes), again, error)) {
        check.errors.push_back(error);
        return check;
    }
    const auto before = AllAnswers(file);
    const auto after = AllAnswers(again);
    check.sameAnswers = before == after;
    if (!check.sameAnswers) {
        auto a = before.begin();
        auto b = after.begin();
        while (a != before.end() && b != after.end() && *a == *b) ++a, ++b;
        const std::string& key = a != before.end() ? a->first : b->first;
        check.firstDifference = Cp1255ToUtf8(key);
    }
    return check;
}

} // namespace thes::tools
