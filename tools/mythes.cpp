// MyThes import and export. Import decodes the .dat file, maps parts of speech and relation
// markers onto label codes, leaves out (and counts) what the lexicon format cannot hold, and
// lets the compiler say which listed words lie beyond what a link can address. Export writes the
// answers of a lexicon as a .dat file and its sorted .idx.
#include "mythes.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

#include "compiler.h"
#include "labels.h"
#include "platform/platform.h"
#include "text.h"

namespace thes::tools {
namespace {

// One row of the table used in both directions: import searches it by name, so several names may
// share a code, and export searches it by code and stops at the first hit.
struct PartOfSpeech {
    std::string_view name;
    uint8_t code;
};

// MyThes parts of speech; the first name of each code is the one export writes.
constexpr PartOfSpeech kPartsOfSpeech[] = {
    {"noun", 0},         {"adj", 1},         {"adjective", 1}, {"verb", 2},        {"adv", 4},
    {"adverb", 4},       {"pron", 5},        {"pronoun", 5},   {"part", 6},        {"particle", 6},
    {"conj", 6},         {"conjunction", 6}, {"prep", 7},      {"preposition", 7}, {"interj", 8},
    {"interjection", 8}, {"other", 9},
};

// A row is found by its text on import. On export the rows before kFirstRegisterMarker are found
// by relation and the later ones by position, so the row order matters: a relation row belongs in
// front, and a register row needs its code at the same place in kRegisterMarkerCodes.
struct Marker {
    std::string_view text; // UTF-8, between the parentheses
    uint8_t relation;
    std::string_view style; // UTF-8; empty for none
};

// Relation markers after a word. The register markers are the display texts of the register
// codes, each paired with a style that gives that code; export writes the first marker of a
// code.
constexpr Marker kMarkers[] = {
    {"antonym", kOppositeRelation, ""},
    {"related term", kRelatedRelation, ""},
    {"similar term", kRelatedRelation, ""},
    {"generic term", kHyponymRelation, ""},
    {"\xD7\xA1\xD7\x9C\xD7\xA0\xD7\x92", kSynonymsRelation, "\xD7\xA1\xD7\x9C\xD7\xA0\xD7\x92"},
    {"\xD7\x93\xD7\x99\xD7\x91\xD7\x95\xD7\xA8\xD7\x99", kSynonymsRelation,
     "\xD7\x91\xD7\x9C\xD7\xA9\xD7\x95\xD7\x9F \xD7\x94\xD7\x93\xD7\x99\xD7\x91\xD7\x95\xD7\xA8"},
    {"\xD7\x9E\xD7\x9C\xD7\x99\xD7\xA6\xD7\x99", kSynonymsRelation,
     "\xD7\x9C\xD7\xA9\xD7\x95\xD7\x9F \xD7\x92\xD7\x91\xD7\x95\xD7\x94\xD7\x94"},
    {"\xD7\x94\xD7\x9E\xD7\x95\xD7\xA0\xD7\x99\xD7\xAA", kSynonymsRelation,
     "\xD7\x94\xD7\x9E\xD7\x95\xD7\xA0\xD7\x99\xD7\xAA"},
};

// The code each register marker stands for, in the order of kMarkers' register rows.
constexpr uint8_t kRegisterMarkerCodes[] = {kSlangCode, kColloquialCode, kElevatedCode,
                                            kVulgarCode};
// Index of the first register row in kMarkers. It must move when a relation row is added or
// removed, because MarkedWord adds it to an index into kRegisterMarkerCodes to reach the marker
// text.
constexpr size_t kFirstRegisterMarker = 4;

// Source encodings of a .dat file. Names are compared without case, '-' and '_'.
enum class Encoding { Utf8, Latin1, Hebrew8859, Cp1255 };

// Reduces the name to upper-case ASCII without separators and looks for an exact match, so
// "iso8859-8" becomes "ISO88598" and is found. On an unknown name encoding keeps the value it had.
bool EncodingByName(std::string_view name, Encoding& encoding) {
    std::string plain;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        plain.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    struct Named {
        std::string_view name;
        Encoding encoding;
    };
    static constexpr Named kEncodings[] = {
        {"UTF8", Encoding::Utf8},     {"ISO88591", Encoding::Latin1},
        {"LATIN1", Encoding::Latin1}, {"ISO88598", Encoding::Hebrew8859},
        {"CP1255", Encoding::Cp1255}, {"WINDOWS1255", Encoding::Cp1255},
    };
    for (const Named& known : kEncodings) {
        if (plain == known.name) {
            encoding = known.encoding;
            return true;
        }
    }
    return false;
}

// ISO 8859-8 byte to code point; -1 for the bytes it leaves undefined.
int32_t Hebrew8859(uint8_t byte) {
    // ASCII and the control range up to 0x9F have the same numbers in Unicode.
    if (byte < 0xA0) return byte;
    if (byte == 0xA1 || (byte >= 0xBF && byte <= 0xDE) || byte == 0xFB || byte == 0xFC ||
        byte == 0xFF) {
        return -1;
    }
    // The multiplication and division signs sit elsewhere than in Latin-1, so they must be picked
    // out before the final return, which passes a byte through as its own code point.
    if (byte == 0xAA) return 0xD7;
    if (byte == 0xBA) return 0xF7;
    if (byte == 0xDF) return 0x2017;
    // The 27 letter forms, finals included, are contiguous in both sets: 0xE0 gives U+05D0 and
    // 0xFA gives 0x05D0 + 26 = U+05EA.
    if (byte >= 0xE0 && byte <= 0xFA) return 0x05D0 + (byte - 0xE0);
    if (byte == 0xFD) return 0x200E;
    if (byte == 0xFE) return 0x200F;
    return byte;
}

// A line of the .dat file as UTF-8; false when it holds bytes its encoding does not define.
bool DecodeLine(std::string_view line, Encoding encoding, std::string& out) {
    out.clear();
    bool valid = true;
    // The loop has no step of its own: each case has to move at forward, NextCodePoint through its
    // argument and the single-byte encodings by one.
    for (size_t at = 0; at < line.size();) {
        const auto byte = static_cast<uint8_t>(line[at]);
        int32_t codePoint = 0;
        switch (encoding) {
        case Encoding::Utf8:
            codePoint = NextCodePoint(line, at);
            break;
        case Encoding::Latin1:
            codePoint = byte, ++at;
            break;
        case Encoding::Hebrew8859:
            codePoint = Hebrew8859(byte), ++at;
            break;
        case Encoding::Cp1255:
            codePoint = platform::DecodeCp1255(byte), ++at;
            break;
        }
        // An undefined byte becomes U+FFFD and decoding goes on, so out covers the whole line even
        // when the result is false. The import drops such a line instead of using the text.
        if (codePoint < 0) {
            valid = false;
            codePoint = 0xFFFD;
        }
        AppendUtf8(out, static_cast<uint32_t>(codePoint));
    }
    return valid;
}

// Returns a view into the same storage, so the result lives only as long as the text passed in. A
// carriage return is stripped at the end only.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits "word (marker)" into the word and its marker row, or null when it carries none.
const Marker* SplitMarker(std::string_view& word) {
    // The caller's view is trimmed even when no marker is found, and the import relies on that: a
    // field of blanks comes back empty and is dropped as such.
    word = Trim(word);
    // Cheap way out for the common word without parentheses, before a suffix string is built for
    // each row.
    if (word.empty() || word.back() != ')') return nullptr;
    for (const Marker& marker : kMarkers) {
        const std::string suffix = "(" + std::string(marker.text) + ")";
        // The size must be strictly greater, so a field that is nothing but "(antonym)" stays a
        // word instead of becoming empty. "hot (antonym)" gives "hot" and the antonym row.
        // Parentheses with other text stay part of the word, and only the last marker is taken
        // off.
        if (word.size() > suffix.size() && word.substr(word.size() - suffix.size()) == suffix) {
            word = Trim(word.substr(0, word.size() - suffix.size()));
            return &marker;
        }
    }
    return nullptr;
}

// The word class of a "(pos)" field: a known name, a number 0-255, or none.
bool PartOfSpeechCode(std::string_view field, uint8_t& code) {
    field = Trim(field);
    // An empty field is a valid way to say that there is no word class. It gives 3 like an unknown
    // name does, but returns true, so the caller does not count it as adjusted.
    if (field.empty()) {
        code = 3;
        return true;
    }
    // The parentheses are optional: "(noun)" and "noun" both give 0. The size test keeps a lone
    // "(" or ")" from being cut, since one character could be both front and back.
    if (field.front() == '(' && field.back() == ')' && field.size() >= 2) {
        field = Trim(field.substr(1, field.size() - 2));
    }
    for (const PartOfSpeech& part : kPartsOfSpeech) {
        if (part.name == field) {
            code = part.code;
            return true;
        }
    }
    // Code 3 has no row in kPartsOfSpeech, so its name is supplied here for the lookup that also
    // reads numbers.
    static constexpr NamedCode kNone[] = {{"none", 3}};
    if (auto number = CodeByName(kNone, field)) {
        code = *number;
        return true;
    }
    code = 3;
    return false;
}

// Converts one text for the model; false (and counts why) when the lexicon cannot hold it.
bool Convert(std::string_view utf8, TextKind kind, const char* what, std::string& bytes,
             ImportReport& report) {
    std::string reason;
    Problem problem = Problem::Encoding;
    // The counter's key is built from what plus the reason, so what must read as the start of that
    // phrase, as in "words over 24 bytes". A text that fails is counted under one reason only.
    if (!EncodeText(utf8, kind, bytes, reason, problem)) {
        if (problem == Problem::HeadwordText) {
            ++report.dropped[std::string(what) +
                             " holding a digit, point, maqaf or ligature, which lookups drop or "
                             "fold (they could never be found)"];
        } else {
            ++report
                  .dropped[std::string(what) + " with a character code page 1255 cannot represent"];
        }
        return false;
    }
    // The limit applies to the encoded bytes, not to the UTF-8 input, where a Hebrew letter takes
    // two bytes against one in code page 1255.
    if (bytes.size() > kMaxTextBytes) {
        ++report.dropped[std::string(what) + " over 24 bytes"];
        return false;
    }
    return true;
}

// Hands out the lines as views into text, which must outlive them. The line number is that of the
// line last returned, starting at 1, and serves for messages and locations.
struct DatReader {
    std::string_view text;
    size_t at = 0;
    uint32_t line = 0;
    bool Next(std::string_view& out) {
        if (at >= text.size()) return false;
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        out = text.substr(at, end - at);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        // Steps past the line break. For a last line without one, at ends up one beyond the size,
        // which is why the test above is >= and not ==. A final line break does not produce an
        // extra empty line.
        at = end + 1;
        ++line;
        return true;
    }
};

// Drops what the compiler says lies beyond the entries a link can address, until it says
// nothing more. Returns false with the first other error, which would be a fault of the import.
bool FitLinks(SourceLexicon& lexicon, ImportReport& report, std::string& error) {
    // Each round compiles the whole model again, because removing words or senses can change which
    // entries remain and where they fall. The bound keeps the loop from running forever if it does
    // not settle.
    for (int round = 0; round < 16; ++round) {
        LexiconImage image;
        std::vector<Diagnostic> diagnostics;
        // Only the written words must fit: the compiler fits made senses into what is left.
        if (CompileLexicon(lexicon, image, diagnostics, {false})) return true;
        // Sets rather than lists: an item reported twice is erased once, and the order by
        // headword, sense and word is what the backward erasing below depends on.
        std::set<std::pair<int32_t, int32_t>> senses;
        std::set<std::tuple<int32_t, int32_t, int32_t>> words;
        for (const Diagnostic& diagnostic : diagnostics) {
            // Only errors say what has to go; warnings neither remove anything nor end the import.
            if (diagnostic.warning) continue;
            const ModelRef& ref = diagnostic.ref;
            if (diagnostic.problem == Problem::BeyondLink && ref.part == Part::Word) {
                words.insert({ref.headword, ref.sense, ref.word});
            } else if (diagnostic.problem == Problem::BeyondLink && ref.part == Part::SenseWord) {
                senses.insert({ref.headword, ref.sense});
            } else {
                error = FormatDiagnostic(lexicon, diagnostic);
                return false;
            }
        }
        // Erase from the back so that the indices of what is still to go stay valid.
        for (auto w = words.rbegin(); w != words.rend(); ++w) {
            auto& sense = lexicon.headwords[static_cast<size_t>(std::get<0>(*w))]
                              .senses[static_cast<size_t>(std::get<1>(*w))];
            sense.words.erase(sense.words.begin() + std::get<2>(*w));
            ++report.dropped["words beyond entry 65535, the last a link can address"];
        }
        // Senses go after the words, because the word positions collected above name senses by
        // their index before any sense is erased.
        for (auto s = senses.rbegin(); s != senses.rend(); ++s) {
            auto& list = lexicon.headwords[static_cast<size_t>(s->first)].senses;
            // Counts only the words still in the sense; those erased above are subtracted together
            // after the loops. For a sense of 5 words with 2 beyond reach, 3 go here and 2 there.
            report.wordsKept -= list[static_cast<size_t>(s->second)].words.size();
            list.erase(list.begin() + s->second);
            ++report.dropped["meanings whose first word lies beyond entry 65535, the last a "
                             "sense can name"];
        }
        // Headwords are removed last and by rebuilding the list, so the headword indices in both
        // sets hold until the erasing is done.
        std::vector<SourceHeadword> kept;
        for (SourceHeadword& headword : lexicon.headwords) {
            if (headword.senses.empty()) {
                ++report.dropped["headwords left without meanings"];
                continue;
            }
            kept.push_back(std::move(headword));
        }
        lexicon.headwords = std::move(kept);
        report.wordsKept -= words.size();
        report.sensesKept -= senses.size();
    }
    error = "the import did not settle within the entries a link can address";
    return false;
}

} // namespace

// Works in one pass over the lines: a headword line, then as many meaning lines as it announces,
// each filtered into the model, and FitLinks at the end on the whole. The lexicon is reset first,
// but the counts in report are added to what it already holds, so a new import needs a fresh
// report. On false the lexicon may be partly filled.
bool ImportMyThes(std::string_view dat, const std::string& name, const ImportOptions& options,
                  SourceLexicon& lexicon, ImportReport& report, std::string& error) {
    lexicon = SourceLexicon{};
    // The only file of the model, at index 0, which is the first value of each Location made
    // below.
    lexicon.files.push_back(name);
    DatReader reader{dat};
    std::string_view line;
    if (!reader.Next(line)) {
        error = name + ": empty file; a MyThes .dat file begins with its encoding";
        return false;
    }
    Encoding encoding = Encoding::Utf8;
    report.encoding = std::string(Trim(line));
    if (!EncodingByName(report.encoding, encoding)) {
        error = name + ":1: unsupported encoding '" + report.encoding +
                "'; expected UTF-8, ISO8859-1, ISO8859-8 or windows-1255";
        return false;
    }

    // Texts and lookup keys of the headwords accepted so far, used to refuse later ones that would
    // collide.
    std::unordered_set<std::string> texts;
    std::unordered_set<std::string> keys;
    std::string decoded;
    std::string meaningText;
    // The limit counts headwords read, including those dropped afterwards, so fewer may be kept
    // than were asked for.
    while (options.limit == 0 || report.headwordsRead < options.limit) {
        if (!reader.Next(line)) break;
        // Blank lines are skipped between records only. Inside a record a blank line uses up one
        // of the announced meanings.
        if (Trim(line).empty()) continue;
        const uint32_t headLine = reader.line;
        // The last bar separates the count. It can be sought before decoding because '|' is an
        // ASCII byte that no multi-byte UTF-8 sequence contains.
        const size_t bar = line.rfind('|');
        size_t count = 0;
        // Without a bar, bar + 1 wraps round to 0, so numeric has to be false here to keep the
        // loop from reading the whole line as a number. "word|" without digits fails too.
        bool numeric = bar != std::string_view::npos && bar + 1 < line.size();
        for (size_t k = bar + 1; numeric && k < line.size(); ++k) {
            const char c = line[k];
            // The count is tested before the next digit is added, which keeps it from overflowing:
            // the largest number accepted is 1000009. A blank after the digits also makes the line
            // invalid.
            if (c < '0' || c > '9' || count > 100000) numeric = false;
            count = count * 10 + static_cast<size_t>(c - '0');
        }
        if (!numeric) {
            error = name + ":" + std::to_string(headLine) +
                    ": expected 'word|count', the headword and its number of meanings";
            return false;
        }
        ++report.headwordsRead;
        if (options.progress && report.headwordsRead % 1000 == 0) {
            // The share of the headwords asked for, or of the file when all are.
            options.progress(
                report.headwordsRead,
                options.limit > 0
                    ? static_cast<double>(report.headwordsRead) / static_cast<double>(options.limit)
                    : static_cast<double>(reader.at) / static_cast<double>(dat.size()));
        }

        SourceHeadword headword;
        headword.at = Location{0, headLine, 1};
        headword.text.at = headword.at;
        bool keep = true;
        if (!DecodeLine(line.substr(0, bar), encoding, decoded)) {
            ++report.dropped["headwords with bytes their encoding does not define"];
            keep = false;
        } else if (!Convert(Trim(decoded), TextKind::Headword, "headwords", headword.text.bytes,
                            report)) {
            keep = false;
        }
        size_t senseListBytes = 1;
        for (size_t m = 0; m < count; ++m) {
            if (!reader.Next(line)) {
                error = name + ":" + std::to_string(headLine) + ": the headword announces " +
                        std::to_string(count) + " meanings, but the file ends after " +
                        std::to_string(m);
                return false;
            }
            // The meaning lines of a dropped headword must still be read, or the next one would be
            // taken for a headword line.
            if (!keep) continue;
            if (!DecodeLine(line, encoding, meaningText)) {
                ++report.dropped["meanings with bytes their encoding does not define"];
                continue;
            }
            const std::vector<std::string_view> fields = SplitAt(meaningText, '|');
            SourceSense sense;
            sense.at = Location{0, reader.line, 1};
            if (!PartOfSpeechCode(fields[0], sense.code)) {
                ++report.adjusted["meanings with an unknown part of speech, given no word class"];
            }
            std::string_view first = fields.size() > 1 ? fields[1] : std::string_view{};
            // The call matters for its effect on first, which it trims and strips of the marker;
            // the row itself is not needed, as a meaning's first word has no relation.
            if (SplitMarker(first)) {
                ++report.adjusted["first words of meanings carrying a relation marker (the "
                                  "marker is left out)"];
            }
            if (first.empty()) {
                ++report.dropped["meanings without a word"];
                continue;
            }
            sense.hasWord = true;
            sense.word.at = sense.at;
            if (!Convert(first, TextKind::Word, "meanings whose first word is", sense.word.bytes,
                         report)) {
                continue;
            }
            for (size_t f = 2; f < fields.size(); ++f) {
                std::string_view text = fields[f];
                const Marker* marker = SplitMarker(text);
                if (text.empty()) {
                    ++report.dropped["empty words"];
                    continue;
                }
                SourceWord word;
                word.at = sense.at;
                word.text.at = sense.at;
                if (!Convert(text, TextKind::Word, "words", word.text.bytes, report)) continue;
                // Compared after conversion, so the test is on the bytes the lexicon would hold
                // and not on the spelling in the file.
                if (word.text.bytes == sense.word.bytes) {
                    ++report.dropped["words that repeat their meaning's first word (a lookup "
                                     "never shows them)"];
                    continue;
                }
                // Tested after the other reasons for dropping, so empty, unusable or repeated
                // words do not use up places in the sense.
                if (sense.words.size() == kMaxWordsPerSense) {
                    ++report.dropped["words beyond the 100 a sense can list"];
                    continue;
                }
                word.relation = marker ? marker->relation : kSynonymsRelation;
                if (marker && !marker->style.empty()) {
                    std::string reason;
                    Problem problem = Problem::Encoding;
                    // A register is expressed by a style on a plain synonym. If the style could
                    // not be encoded, hasStyle is false and the word stays as a synonym without
                    // it.
                    word.hasStyle = EncodeText(marker->style, TextKind::Style, word.style.bytes,
                                               reason, problem);
                    word.style.at = sense.at;
                }
                sense.words.push_back(std::move(word));
            }
            // Each meaning costs its first word's bytes plus 2, on top of the initial 1: first
            // words of 4 and 6 bytes bring the total to 1 + 6 + 8 = 15.
            senseListBytes += sense.word.bytes.size() + 2;
            if (senseListBytes > kSenseListBytes) {
                ++report.dropped["meanings beyond what the engine's sense list holds"];
                // The cost is taken back, so a later meaning with a shorter first word may still
                // fit.
                senseListBytes -= sense.word.bytes.size() + 2;
                continue;
            }
            headword.senses.push_back(std::move(sense));
        }
        if (!keep) continue;
        if (headword.senses.empty()) {
            ++report.dropped["headwords left without meanings"];
            continue;
        }
        // Comes after the test for meanings, so a headword that lost all of them does not block a
        // later one with the same text. Exact repeats are caught here first and so are counted
        // apart from those that share only a key.
        if (!texts.insert(headword.text.bytes).second) {
            ++report.dropped["headwords given again (the later ones)"];
            continue;
        }
        if (!keys.insert(HeadwordKey(headword.text.bytes)).second) {
            ++report.dropped["headwords that differ from an earlier one only in '-' (lookups "
                             "cannot tell them apart)"];
            continue;
        }
        // Senses and words are counted only once the headword is certain to enter the model;
        // FitLinks subtracts what it removes later.
        report.sensesKept += headword.senses.size();
        for (const SourceSense& sense : headword.senses) report.wordsKept += sense.words.size();
        lexicon.headwords.push_back(std::move(headword));
    }
    if (options.progress) options.progress(report.headwordsRead, 1.0);
    if (!FitLinks(lexicon, report, error)) return false;
    // Taken from the finished model because FitLinks may have removed whole headwords.
    report.headwordsKept = lexicon.headwords.size();
    return true;
}

namespace {

// The reverse of PartOfSpeechCode: 3 becomes an empty field, a known code its first name, such as
// "(adj)" for 1, and another code its number, such as "(12)", so an import gets the same code
// back.
std::string PartOfSpeechField(uint8_t code) {
    if (code == 3) return "";
    for (const PartOfSpeech& part : kPartsOfSpeech) {
        if (part.code == code) return "(" + std::string(part.name) + ")";
    }
    return "(" + std::to_string(code) + ")";
}

// A text for a MyThes field, which cannot hold '|' or a line break.
std::string Field(std::string_view bytes, ExportReport& report) {
    std::string text = Cp1255ToUtf8(bytes);
    // Replacing after the conversion is possible byte by byte, since these three characters are
    // single ASCII bytes in UTF-8 and never part of a longer sequence.
    for (char& c : text) {
        if (c == '|' || c == '\n' || c == '\r') {
            c = c == '|' ? '/' : ' ';
            ++report.adjusted["texts holding '|' or a line break, written with '/' or a space"];
        }
    }
    return text;
}

std::string MarkedWord(const ListedItem& item, ExportReport& report) {
    std::string text = Field(item.text, report);
    // Must stop before the register rows: they all carry kSynonymsRelation, so an ordinary synonym
    // would otherwise get the first register's marker. With several rows for a relation the first
    // wins, so a related word is written as "related term".
    for (size_t k = 0; k < kFirstRegisterMarker; ++k) {
        if (kMarkers[k].relation == item.code)
            return text + " (" + std::string(kMarkers[k].text) + ")";
    }
    for (size_t k = 0; k < std::size(kRegisterMarkerCodes); ++k) {
        if (kRegisterMarkerCodes[k] == item.code) {
            return text + " (" + std::string(kMarkers[kFirstRegisterMarker + k].text) + ")";
        }
    }
    // These codes are written without a marker and without being counted; any other code that gets
    // this far loses its meaning in the file, which the report records.
    if (item.code != kSynonymsRelation && item.code != 136 && item.code != kPlaceholderCode) {
        ++report.adjusted["words with a code MyThes has no marker for, written plain"];
    }
    return text;
}

} // namespace

void ExportMyThes(const LexiconFile& file, std::string& dat, std::string& idx,
                  ExportReport& report) {
    dat = "UTF-8\n";
    std::vector<std::pair<std::string, size_t>> index;
    for (const EntryRun& run : EntryRuns(file)) {
        const std::vector<ListedSense> senses = RunAnswers(file, run);
        if (senses.empty()) continue;
        // The meanings are collected before the headword line is written, because that line needs
        // their number and senses with an empty text are left out of it.
        std::string meanings;
        size_t meaningCount = 0;
        for (const ListedSense& sense : senses) {
            if (sense.sense.text.empty()) {
                ++report.adjusted["senses with an empty text left out (MyThes cannot hold one)"];
                continue;
            }
            meanings += PartOfSpeechField(sense.sense.code) + "|" + Field(sense.sense.text, report);
            for (const ListedItem& word : ShownWords(sense)) {
                meanings += "|" + MarkedWord(word, report);
            }
            meanings += "\n";
            ++meaningCount;
        }
        if (meaningCount == 0) continue;
        // Every text of the run's listed senses is a headword: a lookup of any of them answers
        // with the run's senses.
        std::vector<std::string> texts;
        for (int32_t i = run.first; i < run.end; ++i) {
            if (!IsListedSense(file, i)) continue;
            std::string text = Field(EntryText(file, i), report);
            // Compared in the written form, so two entries of the run that look alike after Field
            // replaced characters give one record.
            if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end())
                continue;
            texts.push_back(std::move(text));
        }
        for (const std::string& text : texts) {
            // The offset is taken before the record is appended, so it points at the first byte of
            // the headword line. The encoding line counts too: the first record is at offset 6,
            // the length of "UTF-8" and its line break.
            index.emplace_back(text, dat.size());
            dat += text + "|" + std::to_string(meaningCount) + "\n" + meanings;
            ++report.headwords;
            report.meanings += meaningCount;
        }
    }
    // Only the index is sorted; the records keep their order in dat, and each offset travels with
    // its text. The order is by the bytes of the UTF-8 text.
    std::sort(index.begin(), index.end(),
              [](const auto& a, const auto& b) { return CompareBytes(a.first, b.first) < 0; });
    idx = "UTF-8\n" + std::to_string(index.size()) + "\n";
    for (const auto& [text, offset] : index) idx += text + "|" + std::to_string(offset) + "\n";
}

} // namespace thes::tools
