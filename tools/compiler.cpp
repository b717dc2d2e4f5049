// The lexicon compiler: checks every text against the width of its record, lays out the entry
// table in the engine's search order, resolves listed words to entries, and numbers notes and
// styles. Every limit of the file format is checked here, so the writer is never handed
// anything it would have to cut.
#include "compiler.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "labels.h"
#include "text.h"

namespace thes::tools {
namespace {

std::string Quoted(std::string_view bytes) {
    return "'" + Cp1255ToUtf8(bytes) + "'";
}

std::string Place(const SourceLexicon& lexicon, const Location& at) {
    std::string file = at.file < lexicon.files.size() ? lexicon.files[at.file] : "?";
    return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

struct Reporter {
    std::vector<Diagnostic>& diagnostics;
    void operator()(const Location& at, Problem problem, ModelRef ref, std::string message,
                    bool warning = false) {
        Diagnostic diagnostic;
        diagnostic.at = at;
        diagnostic.problem = problem;
        diagnostic.ref = ref;
        diagnostic.message = std::move(message);
        diagnostic.warning = warning;
        diagnostics.push_back(std::move(diagnostic));
    }
};

void CheckLength(Reporter& report, const SourceText& text, size_t limit, const char* what,
                 ModelRef ref) {
    if (text.bytes.size() <= limit) return;
    report(text.at, Problem::TooLong, ref,
           std::string(what) + " " + Quoted(text.bytes) + " has " +
               std::to_string(text.bytes.size()) + " bytes in code page 1255; a " + what +
               " holds at most " + std::to_string(limit));
}

// The checks that need no layout: widths, counts per sense, senses per headword.
void CheckTexts(const SourceLexicon& lexicon, Reporter& report) {
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        const SourceHeadword& headword = lexicon.headwords[h];
        const auto hi = static_cast<int32_t>(h);
        CheckLength(report, headword.text, kMaxTextBytes, "headword", {hi, -1, -1, Part::Headword});
        if (headword.senses.empty()) {
            report(headword.at, Problem::NoSenses, {hi, -1, -1, Part::Headword},
                   "headword " + Quoted(headword.text.bytes) + " has no senses");
        }
        for (size_t s = 0; s < headword.senses.size(); ++s) {
            const SourceSense& sense = headword.senses[s];
            const auto si = static_cast<int32_t>(s);
            if (sense.hasWord) {
                CheckLength(report, sense.word, kMaxTextBytes, "word",
                            {hi, si, -1, Part::SenseWord});
            }
            if (sense.wordsWithheld && !sense.words.empty()) {
                report(sense.words.front().at, Problem::WordsWithheld, {hi, si, 0, Part::Word},
                       "a sense marked [words: none] cannot list words");
            }
            if (sense.words.size() > kMaxWordsPerSense) {
                report(sense.words[kMaxWordsPerSense].at, Problem::TooManyWords,
                       {hi, si, static_cast<int32_t>(kMaxWordsPerSense), Part::Word},
                       "sense has " + std::to_string(sense.words.size()) +
                           " words; the engine lists at most " + std::to_string(kMaxWordsPerSense) +
                           " words of a sense");
            }
            for (size_t w = 0; w < sense.words.size(); ++w) {
                const SourceWord& word = sense.words[w];
                const auto wi = static_cast<int32_t>(w);
                CheckLength(report, word.text, kMaxTextBytes, "word", {hi, si, wi, Part::Word});
                if (word.hasNote) {
                    CheckLength(report, word.note, kMaxNoteBytes, "note", {hi, si, wi, Part::Note});
                }
                if (word.hasStyle) {
                    CheckLength(report, word.style, kMaxStyleBytes, "style",
                                {hi, si, wi, Part::Style});
                }
            }
        }
    }
}

// One entry to be laid out: a sense of a headword, a listed word that is no headword, or a sense
// made for such a word.
struct Planned {
    std::string_view text;
    std::string key;
    int32_t headword; // -1 for a listed word's entry
    int32_t sense;
    int32_t made = -1; // the made sense, an index into MadeSenses::senses
};

// A sense made for a listed word from one group: a written sense (the group) that lists the
// word as a synonym.
struct MadeWord {
    const SourceText* text;
    uint8_t relation;
    const SourceWord* written; // its note and style; null for the group's headword
    int32_t at;                // the planned entry its text is first at
};
struct MadeSense {
    int32_t at;         // the planned entry of the word it is made for
    int32_t headwordAt; // the planned entry its group's headword is linked at, or -1
    int32_t headword;   // the group
    int32_t sense;
    std::vector<MadeWord> words;
};
struct MadeSenses {
    std::vector<MadeSense> senses;
    std::vector<std::vector<int32_t>> of; // by planned entry: its kept made senses, in order
    std::vector<int32_t> entries;         // by planned entry: its first entry in the file
};

// Adds delta at a position and sums the positions below one, in logarithmic time.
struct PrefixSums {
    std::vector<int32_t> tree;
    explicit PrefixSums(size_t size) : tree(size + 1, 0) {}
    void Add(size_t at, int32_t delta) {
        for (size_t i = at + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += delta;
    }
    int64_t Below(size_t at) const {
        int64_t sum = 0;
        for (size_t i = at; i > 0; i -= i & (~i + 1)) sum += tree[i];
        return sum;
    }
};

// The senses made for the listed words of planned (sorted, without made senses yet). A group
// is a listed sense that lists words; groups are taken in the order of the file (key, text,
// sense), which does not depend on the order of the sources. For each word of a group listed
// as a synonym that is no headword, that no headword shares a key with, and that a lookup can
// find: a sense of the group's class and sense word, listing the group's headword (where it is
// not the sense word), then the group's synonyms and opposites other than the word itself,
// each text once. A made sense with the class of an earlier one of the word and only words of
// it (the sense word counted among them, their order and labels aside) is merged into it, and
// a word gets at most kMaxMadeSenses. The limits of the file then keep them in group order
// as long as they fit: a listed entry up to kMaxLinkedEntry, the engine's sense list, 100
// words a sense; the written layout is never changed, only made senses are left out.
MadeSenses MakeSenses(const SourceLexicon& lexicon, const std::vector<Planned>& planned,
                      GroupReport& report) {
    MadeSenses made;
    made.of.resize(planned.size());
    std::unordered_map<std::string_view, int32_t> firstAt;
    for (size_t i = 0; i < planned.size(); ++i) {
        firstAt.emplace(planned[i].text, static_cast<int32_t>(i));
    }
    auto senseOf = [&](int32_t headword, int32_t sense) -> const SourceSense& {
        return lexicon.headwords[static_cast<size_t>(headword)].senses[static_cast<size_t>(sense)];
    };

    // The written layout: every listed text, and the last of them, which a link must reach. A
    // layout that does not fit without made senses gets none.
    int64_t lastLinked = -1;
    auto linked = [&](const std::string& text) {
        const auto found = firstAt.find(text);
        if (found != firstAt.end()) lastLinked = std::max<int64_t>(lastLinked, found->second);
    };
    for (const Planned& plan : planned) {
        if (plan.headword < 0) continue;
        const SourceSense& sense = senseOf(plan.headword, plan.sense);
        if (sense.hasWord) linked(sense.word.bytes);
        for (const SourceWord& word : sense.words) linked(word.text.bytes);
    }
    if (lastLinked + 1 > kMaxLinkedEntry) return made;

    // The listed words that may get made senses: found by lookups, and in a run of one key
    // without a headword, whose senses a lookup of the key lists already.
    std::vector<bool> eligible(planned.size(), false);
    for (size_t first = 0, end = 0; first < planned.size(); first = end) {
        bool headword = false;
        for (end = first; end < planned.size() && planned[end].key == planned[first].key; ++end) {
            headword = headword || planned[end].headword >= 0;
        }
        for (size_t i = first; i < end && !headword; ++i) {
            eligible[i] = LookupsCanFind(planned[i].text);
        }
    }

    // The candidates, in group order, at most kMaxMadeSenses a word once merged. A group's
    // words (its headword where it is not the sense word, then its synonyms and opposites,
    // each text once) are gathered once, with the planned entry of each; a word's sense lists
    // them without itself. Its signature is its class and the entries of its words and sense
    // word as a sorted set, opposites apart: a sense whose signature an earlier one of the
    // word includes shows nothing new, and is merged into it.
    struct Signature {
        uint8_t code;
        std::vector<uint64_t> members;
    };
    std::vector<std::vector<Signature>> signatures(planned.size());
    std::vector<MadeWord> words;
    std::vector<int32_t> wordAt;
    std::vector<int32_t> listed;
    Signature signature;
    auto member = [](int32_t at, bool opposite) {
        return (static_cast<uint64_t>(at) << 1) | static_cast<uint64_t>(opposite);
    };
    for (const Planned& group : planned) {
        if (group.headword < 0) continue;
        const SourceSense& sense = senseOf(group.headword, group.sense);
        if (!sense.hasWord || sense.code == kHiddenClass || sense.wordsWithheld) continue;
        const SourceText& headword = lexicon.headwords[static_cast<size_t>(group.headword)].text;
        words.clear();
        wordAt.clear();
        listed.clear();
        // Adds a word unless its text is there already; its planned entry.
        auto add = [&](const SourceText& word, uint8_t relation, const SourceWord* written) {
            const int32_t at = firstAt.at(word.bytes);
            if (std::find(wordAt.begin(), wordAt.end(), at) == wordAt.end()) {
                words.push_back({&word, relation, written, at});
                wordAt.push_back(at);
            }
            return at;
        };
        int32_t headwordAt = -1;
        if (headword.bytes != sense.word.bytes) {
            headwordAt = add(headword, kSynonymsRelation, nullptr);
        }
        for (const SourceWord& word : sense.words) {
            if (word.relation == kOppositeRelation) add(word.text, word.relation, &word);
            if (IsSynonymRelation(word.relation)) {
                const int32_t at = add(word.text, word.relation, &word);
                if (eligible[static_cast<size_t>(at)] &&
                    std::find(listed.begin(), listed.end(), at) == listed.end()) {
                    listed.push_back(at);
                }
            }
        }
        const int32_t senseWordAt = firstAt.at(sense.word.bytes);
        for (int32_t at : listed) {
            MadeSense candidate{at, headwordAt, group.headword, group.sense, {}};
            signature.code = sense.code;
            std::vector<uint64_t>& members = signature.members;
            members.assign(1, member(senseWordAt, false));
            for (size_t k = 0; k < words.size(); ++k) {
                if (wordAt[k] == at) continue;
                candidate.words.push_back(words[k]);
                members.push_back(member(wordAt[k], words[k].relation == kOppositeRelation));
            }
            std::sort(members.begin(), members.end());
            members.erase(std::unique(members.begin(), members.end()), members.end());
            std::vector<Signature>& earlier = signatures[static_cast<size_t>(at)];
            auto includes = [&](const Signature& kept) {
                return kept.code == signature.code &&
                       std::includes(kept.members.begin(), kept.members.end(), members.begin(),
                                     members.end());
            };
            if (std::any_of(earlier.begin(), earlier.end(), includes)) {
                ++report.merged;
            } else if (earlier.size() >= kMaxMadeSenses) {
                ++report.overBound;
            } else {
                earlier.push_back(signature);
                made.senses.push_back(std::move(candidate));
            }
        }
    }

    // The start of each run of one key, for its sense list: a made sense's run holds no
    // headword, so its list holds only made senses.
    std::vector<int32_t> runOf(planned.size());
    for (size_t i = 0; i < planned.size(); ++i) {
        runOf[i] =
            i > 0 && planned[i].key == planned[i - 1].key ? runOf[i - 1] : static_cast<int32_t>(i);
    }
    std::unordered_map<int32_t, size_t> runBytes;

    // An entry's place in the file is 1 + its planned place + the made senses before it beyond
    // the first of each word (the first takes the place of the word's bare entry).
    PrefixSums extra(planned.size());
    auto entryAt = [&](int64_t at) { return 1 + at + extra.Below(static_cast<size_t>(at)); };
    auto drop = [&](const MadeSense& sense, const std::string& why) {
        if (report.dropped.empty()) {
            const SourceSense& group = senseOf(sense.headword, sense.sense);
            report.firstDropped =
                "'" + Cp1255ToUtf8(planned[static_cast<size_t>(sense.at)].text) +
                "' from the sense '" + Cp1255ToUtf8(group.word.bytes) + "' of '" +
                Cp1255ToUtf8(lexicon.headwords[static_cast<size_t>(sense.headword)].text.bytes) +
                "' (" + Place(lexicon, group.at) + ")";
        }
        ++report.dropped[why];
    };
    for (size_t m = 0; m < made.senses.size(); ++m) {
        const MadeSense& sense = made.senses[m];
        const auto at = static_cast<size_t>(sense.at);
        if (sense.words.size() > kMaxWordsPerSense) {
            drop(sense, "with more than 100 words, the most the engine lists of a sense");
            continue;
        }
        // Its words other than the headword are listed by the group already.
        const int64_t last = std::max<int64_t>(lastLinked, sense.headwordAt);
        const bool another = !made.of[at].empty();
        const int64_t lastEntry =
            entryAt(last) + (another && static_cast<int64_t>(at) < last ? 1 : 0);
        if (last >= 0 && lastEntry > kMaxLinkedEntry) {
            drop(sense, "that would put a listed word beyond entry 65535, the last a link can "
                        "name");
            continue;
        }
        const size_t bytes = senseOf(sense.headword, sense.sense).word.bytes.size() + 2;
        size_t& list = runBytes.emplace(runOf[at], size_t{1}).first->second;
        if (list + bytes > kSenseListBytes) {
            drop(sense, "beyond the engine's 5120-byte sense list of their word");
            continue;
        }
        list += bytes;
        if (another) extra.Add(at, 1);
        lastLinked = last;
        made.of[at].push_back(static_cast<int32_t>(m));
        ++report.senses;
        if (!another) ++report.words;
    }
    return made;
}

// Numbers the distinct texts of a note or style table by first use.
struct TextTable {
    std::unordered_map<std::string_view, uint8_t> index;
    std::vector<std::string>* records;
    bool full = false;
};

uint8_t TableIndex(TextTable& table, const SourceText& text, Reporter& report, Problem problem,
                   ModelRef ref, const char* what) {
    auto found = table.index.find(text.bytes);
    if (found != table.index.end()) return found->second;
    if (table.records->size() >= kMaxTableTexts) {
        report(text.at, problem, ref,
               std::string("the lexicon has more than ") + std::to_string(kMaxTableTexts) +
                   " different " + what + "s; a word's " + what + " index names at most " +
                   std::to_string(kMaxTableTexts));
        return 0;
    }
    table.records->push_back(text.bytes);
    const auto index = static_cast<uint8_t>(table.records->size());
    table.index.emplace(text.bytes, index);
    return index;
}

} // namespace

bool CompileLexicon(const SourceLexicon& lexicon, LexiconImage& image,
                    std::vector<Diagnostic>& diagnostics, const CompileOptions& options,
                    GroupReport* groups) {
    std::vector<Diagnostic> found;
    Reporter report{found};
    CheckTexts(lexicon, report);

    // Headwords by text (a second one is an error) and by key (a second one is a warning).
    std::unordered_map<std::string_view, int32_t> headwordByText;
    std::unordered_map<std::string, int32_t> headwordByKey;
    std::vector<bool> laidOut(lexicon.headwords.size(), false);
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        const SourceHeadword& headword = lexicon.headwords[h];
        const auto hi = static_cast<int32_t>(h);
        auto [at, inserted] = headwordByText.emplace(headword.text.bytes, hi);
        if (!inserted) {
            const SourceHeadword& first = lexicon.headwords[static_cast<size_t>(at->second)];
            report(headword.at, Problem::Duplicate, {hi, -1, -1, Part::Headword},
                   "headword " + Quoted(headword.text.bytes) + " is given again (first at " +
                       Place(lexicon, first.at) + "); give all its senses under one headword");
            continue;
        }
        laidOut[h] = true;
        auto [same, fresh] = headwordByKey.emplace(HeadwordKey(headword.text.bytes), hi);
        if (!fresh) {
            const SourceHeadword& first = lexicon.headwords[static_cast<size_t>(same->second)];
            report(headword.at, Problem::SharedKey, {hi, -1, -1, Part::Headword},
                   "headword " + Quoted(headword.text.bytes) + " differs from " +
                       Quoted(first.text.bytes) + " (" + Place(lexicon, first.at) +
                       ") only in '-'; lookups cannot tell them apart and list the senses of both",
                   true);
        }
    }

    // The entries: every sense of every headword, and every listed word that is no headword.
    std::vector<Planned> planned;
    std::unordered_map<std::string_view, bool> listedOnly;
    auto listWord = [&](const std::string& text) {
        if (headwordByText.count(text) == 0 && listedOnly.emplace(text, true).second) {
            planned.push_back({text, HeadwordKey(text), -1, -1});
        }
    };
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        if (!laidOut[h]) continue;
        const SourceHeadword& headword = lexicon.headwords[h];
        for (size_t s = 0; s < headword.senses.size(); ++s) {
            planned.push_back({headword.text.bytes, HeadwordKey(headword.text.bytes),
                               static_cast<int32_t>(h), static_cast<int32_t>(s)});
        }
    }
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        if (!laidOut[h]) continue;
        for (const SourceSense& sense : lexicon.headwords[h].senses) {
            if (sense.hasWord) listWord(sense.word.bytes);
            for (const SourceWord& word : sense.words) listWord(word.text.bytes);
        }
    }
    // Key, then text, then source order. Listed words' texts are unique and no headword's, so
    // only a headword's own senses ever tie on the text, and they keep their order.
    std::sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) {
        if (int order = CompareBytes(a.key, b.key)) return order < 0;
        if (int order = CompareBytes(a.text, b.text)) return order < 0;
        if (a.headword != b.headword) return a.headword < b.headword;
        return a.sense < b.sense;
    });

    // A listed word's made senses take the place of its bare entry, in group order.
    GroupReport made;
    MadeSenses senses;
    if (options.groups && !HasErrors(found)) {
        senses = MakeSenses(lexicon, planned, made);
        std::vector<Planned> expanded;
        expanded.reserve(planned.size() + made.senses - made.words);
        senses.entries.resize(planned.size());
        for (size_t i = 0; i < planned.size(); ++i) {
            senses.entries[i] = static_cast<int32_t>(expanded.size() + 1);
            if (senses.of[i].empty()) {
                expanded.push_back(std::move(planned[i]));
                continue;
            }
            for (int32_t m : senses.of[i]) {
                Planned plan{planned[i].text, planned[i].key, -1, -1, m};
                expanded.push_back(std::move(plan));
            }
        }
        planned = std::move(expanded);
    }
    if (groups) *groups = made;

    // Entry 0 names nothing, so a sense word, which must not be 0, never has to be it; every
    // text is found at its first entry from 1 on.
    std::unordered_map<std::string_view, int32_t> entryOf;
    for (size_t i = 0; i < planned.size(); ++i) {
        entryOf.emplace(planned[i].text, static_cast<int32_t>(i + 1));
    }
    if (planned.size() + 1 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        report(Location{}, Problem::BeyondLink, {}, "too many entries for one lexicon file");
    }

    LexiconImage out;
    out.entries.reserve(planned.size() + 1);
    WriterEntry none;
    none.code = kHiddenClass;
    out.entries.push_back(none);
    TextTable notes{{}, &out.notes};
    TextTable styles{{}, &out.styles};
    auto linkEntry = [&](int32_t entry, const SourceText& text, ModelRef ref,
                         const char* what) -> uint16_t {
        if (entry > kMaxLinkedEntry) {
            report(text.at, Problem::BeyondLink, ref,
                   std::string(what) + " " + Quoted(text.bytes) + " is entry " +
                       std::to_string(entry) + " of this lexicon; a " + what +
                       " can only name entries up to " + std::to_string(kMaxLinkedEntry));
            return 0;
        }
        return static_cast<uint16_t>(entry);
    };
    auto linkTo = [&](const SourceText& text, ModelRef ref, const char* what) -> uint16_t {
        // Only a headword without senses has no entry, and that is reported as an error.
        const auto found = entryOf.find(text.bytes);
        return found == entryOf.end() ? 0 : linkEntry(found->second, text, ref, what);
    };

    size_t runStart = 0;
    size_t runBytes = 1;
    bool runReported = false;
    for (size_t i = 0; i < planned.size(); ++i) {
        const Planned& plan = planned[i];
        if (i == 0 || plan.key != planned[runStart].key) {
            runStart = i;
            runBytes = 1;
            runReported = false;
        }
        WriterEntry entry;
        entry.text = std::string(plan.text);
        if (plan.made >= 0) {
            const MadeSense& sense = senses.senses[static_cast<size_t>(plan.made)];
            const SourceSense& group = lexicon.headwords[static_cast<size_t>(sense.headword)]
                                           .senses[static_cast<size_t>(sense.sense)];
            const ModelRef ref{sense.headword, sense.sense, -1, Part::Sense};
            entry.code = group.code;
            entry.reserved = kMadeSenseMark;
            entry.senseWord = linkTo(group.word, ref, "sense word");
            runBytes += group.word.bytes.size() + 2;
            if (!sense.words.empty()) {
                entry.linkCount = static_cast<uint8_t>(sense.words.size());
                entry.firstLink = static_cast<int32_t>(out.links.size());
            }
            for (const MadeWord& word : sense.words) {
                WriterLink link;
                link.target = linkEntry(senses.entries[static_cast<size_t>(word.at)], *word.text,
                                        ref, "word");
                link.relation = word.relation;
                if (word.written && word.written->hasNote) {
                    link.note = TableIndex(notes, word.written->note, report, Problem::TooManyNotes,
                                           ref, "note");
                }
                if (word.written && word.written->hasStyle) {
                    link.style = TableIndex(styles, word.written->style, report,
                                            Problem::TooManyStyles, ref, "style");
                }
                out.links.push_back(link);
            }
            out.entries.push_back(std::move(entry));
            continue;
        }
        if (plan.headword < 0) {
            entry.code = kHiddenClass;
            out.entries.push_back(std::move(entry));
            continue;
        }
        const auto& headword = lexicon.headwords[static_cast<size_t>(plan.headword)];
        const SourceSense& sense = headword.senses[static_cast<size_t>(plan.sense)];
        const ModelRef senseRef{plan.headword, plan.sense, -1, Part::SenseWord};
        entry.code = sense.code;
        if (sense.hasWord) entry.senseWord = linkTo(sense.word, senseRef, "sense word");
        if (sense.hasWord && sense.code != kHiddenClass) {
            runBytes += sense.word.bytes.size() + 2;
            if (runBytes > kSenseListBytes && !runReported) {
                runReported = true;
                report(sense.at, Problem::SenseListFull,
                       {plan.headword, plan.sense, -1, Part::Sense},
                       "the senses of " + Quoted(plan.key) + " need " + std::to_string(runBytes) +
                           " bytes or more in the engine's sense list, which holds " +
                           std::to_string(kSenseListBytes) +
                           " (each sense takes its word's length and 2)");
            }
        }
        if (sense.wordsWithheld) {
            entry.linkCount = kWithheldLinkCount;
        } else if (!sense.words.empty()) {
            entry.linkCount = static_cast<uint8_t>(std::min(sense.words.size(), size_t{255}));
            entry.firstLink = static_cast<int32_t>(out.links.size());
            for (size_t w = 0; w < sense.words.size(); ++w) {
                const SourceWord& word = sense.words[w];
                const ModelRef ref{plan.headword, plan.sense, static_cast<int32_t>(w), Part::Word};
                WriterLink link;
                link.target = linkTo(word.text, ref, "word");
                link.relation = word.relation;
                if (word.hasNote) {
                    link.note = TableIndex(notes, word.note, report, Problem::TooManyNotes,
                                           {ref.headword, ref.sense, ref.word, Part::Note}, "note");
                }
                if (word.hasStyle) {
                    link.style =
                        TableIndex(styles, word.style, report, Problem::TooManyStyles,
                                   {ref.headword, ref.sense, ref.word, Part::Style}, "style");
                }
                out.links.push_back(link);
            }
        }
        out.entries.push_back(std::move(entry));
    }
    // The engine never reads the last record of the note and style tables.
    if (!out.notes.empty()) out.notes.emplace_back();
    if (!out.styles.empty()) out.styles.emplace_back();

    std::stable_sort(found.begin(), found.end(), [](const Diagnostic& a, const Diagnostic& b) {
        if (a.at.file != b.at.file) return a.at.file < b.at.file;
        if (a.at.line != b.at.line) return a.at.line < b.at.line;
        return a.at.column < b.at.column;
    });
    const bool ok = !HasErrors(found);
    diagnostics.insert(diagnostics.end(), found.begin(), found.end());
    if (ok) image = std::move(out);
    return ok;
}

} // namespace thes::tools
