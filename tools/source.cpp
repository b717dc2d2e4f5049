// The lexicon source: the parser of the line-based UTF-8 format and the writer that turns a
// model back into that format. Texts are turned into code page 1255 as they are read, so every
// problem with a character is reported at its own line and column.
#include "source.h"

#include <optional>

#include "labels.h"
#include "platform/platform.h"
#include "text.h"

namespace thes::tools {
namespace {

// Splits source text into lines of code points, reads each line into a headword, sense or word of
// the model, and writes a model back as text. ParseSource feeds each line to ParseLine, which
// picks a line parser by the first token; these share ReadText for escapes, trimming and
// conversion to bytes. A ParseState carries the current headword and sense from line to line, so a
// sense must follow its headword and a word its sense. Problems are collected as diagnostics and
// reading goes on. EscapeText asks the same CharacterByte as the parser, so it escapes what the
// parser would refuse as a plain character.
bool IsBlank(int32_t c) {
    return c == ' ' || c == '\t';
}

// The three code points beside the ASCII range are the superscript two, three and one, which count
// as digits here too.
bool IsDigitCharacter(int32_t c) {
    return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9;
}

// Why a headword may not hold a character: lookups drop or fold it before they search, so a
// headword holding it would never be found. Empty when the character is fine.
std::string_view HeadwordRefusal(int32_t c) {
    if (IsDigitCharacter(c)) return "lookups drop digits";
    if (c == 0x05BE) return "lookups read a maqaf as a space";
    // The two ranges leave out only 0x05BE, the maqaf, which has its own reason above; they end
    // just before the letters, which begin at 0x05D0.
    if ((c >= 0x0591 && c <= 0x05BD) || (c >= 0x05BF && c <= 0x05CF)) {
        return "lookups drop points and cantillation marks";
    }
    if (c >= 0x05F0 && c <= 0x05F2) return "lookups split this ligature into its letters";
    return {};
}

// The code page 1255 byte of one character of a text of the given kind, or -1 with a reason.
int CharacterByte(int32_t c, TextKind kind, std::string& reason, Problem& problem) {
    // Every refusal but the headword one is an encoding problem, so that is set first and replaced
    // only there.
    problem = Problem::Encoding;
    // This must come first: the branches below name the character or write it as UTF-8, and -1
    // stands for no character.
    if (c < 0) {
        reason = "invalid UTF-8";
        return -1;
    }
    // A tab is refused here as well, so ReadText takes blanks out before it asks, while
    // EncodeText, which does not, fails on a tab.
    if (c < 0x20 || c == 0x7F) {
        reason = "control character " + CodePointName(c) + " in a text";
        return -1;
    }
    const int byte = EncodeCodePoint(c);
    if (byte < 0) {
        std::string shown;
        AppendUtf8(shown, static_cast<uint32_t>(c));
        reason = "'" + shown + "' (" + CodePointName(c) + ") has no code page 1255 byte";
        return -1;
    }
    // The headword rule comes last, so a character without a byte is reported as Encoding even in
    // a headword.
    if (kind == TextKind::Headword) {
        std::string_view why = HeadwordRefusal(c);
        if (!why.empty()) {
            std::string shown;
            AppendUtf8(shown, static_cast<uint32_t>(c));
            problem = Problem::HeadwordText;
            reason = "a headword cannot hold '" + shown + "' (" + CodePointName(c) +
                     "): " + std::string(why) + ", so it could never be found";
            return -1;
        }
    }
    return byte;
}

int HexValue(int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line, decoded into characters; malformed UTF-8 bytes are -1.
struct Line {
    // There is one element per character, however many bytes it took in the file, so an index plus
    // one is the column.
    std::vector<int32_t> chars;
    uint32_t file = 0;
    uint32_t number = 0;
};

// The name is kept without its blanks, so "[ note : x]" has the name "note". Whether a name is
// allowed is decided by the line parser, not here.
struct Attribute {
    std::string name;
    SourceText value;
    size_t open = 0; // the index of its '['
};

// A text of a line with the attributes that follow it.
struct ParsedText {
    SourceText text;
    bool empty = true; // nothing at all was written (no character, no escape)
    std::vector<Attribute> attributes;
};

// The sense is an index into the senses of the current headword, not of the whole lexicon; -1
// means there is none yet. Indices stay valid when the vectors grow, where pointers to their
// elements would not.
struct ParseState {
    SourceLexicon& lexicon;
    std::vector<Diagnostic>& diagnostics;
    int32_t headword = -1;
    int32_t sense = -1;
};

Location At(const Line& line, size_t index) {
    return Location{line.file, line.number, static_cast<uint32_t>(index + 1)};
}

// The warning flag keeps its default of false, so whatever is reported here counts as an error in
// HasErrors.
void Report(ParseState& state, const Line& line, size_t index, Problem problem,
            std::string message) {
    Diagnostic diagnostic;
    diagnostic.at = At(line, index);
    diagnostic.message = std::move(message);
    diagnostic.problem = problem;
    state.diagnostics.push_back(std::move(diagnostic));
}

// Reads one text from index up to the end of the line or an unescaped '[' (stopAtBracket),
// or up to an unescaped ']' (inside an attribute). Leading and trailing blanks that were
// written as such are dropped. Returns false after reporting a problem.
bool ReadText(ParseState& state, const Line& line, size_t& index, bool inAttribute, TextKind kind,
              SourceText& text, bool& empty) {
    // Each element is one byte, or no byte for \&; blanks are remembered so they can be trimmed.
    struct Element {
        int byte; // -1 for \&
        bool blank;
        size_t at;
    };
    // Elements are collected before any byte is written, because whether a blank is trailing is
    // known only once the text has ended.
    std::vector<Element> elements;
    // A problem clears ok but does not stop the loop, so one pass reports every bad character of
    // the text.
    bool ok = true;
    const auto& chars = line.chars;
    while (index < chars.size()) {
        const int32_t c = chars[index];
        // Only the bracket that ends this kind of text stops it. The other one is an ordinary
        // character: "[note: a[b]" gives the note "a[b".
        if (c == '[' && !inAttribute) break;
        if (c == ']' && inAttribute) break;
        if (c == '\\') {
            const size_t start = index;
            // The -2 means the line ended after the backslash; -1 is already taken by a malformed
            // byte.
            const int32_t next = index + 1 < chars.size() ? chars[index + 1] : -2;
            if (next == '\\' || next == '[' || next == ']') {
                elements.push_back({static_cast<int>(next), false, start});
                index += 2;
            } else if (next == '&') {
                // This element adds no byte but is not a blank, so it stops the trimming: "\& a"
                // gives a space and an a, where " a" gives only the a.
                elements.push_back({-1, false, start});
                index += 2;
            } else if (next == 'x') {
                const int high = index + 2 < chars.size() ? HexValue(chars[index + 2]) : -1;
                const int low = index + 3 < chars.size() ? HexValue(chars[index + 3]) : -1;
                if (high < 0 || low < 0) {
                    Report(state, line, start, Problem::Syntax,
                           "\\x must be followed by two hexadecimal digits");
                    ok = false;
                    // Only the backslash and the x are skipped, so the characters after them are
                    // read as ordinary text and checked in turn.
                    index += 2;
                    continue;
                }
                // For \xE0 this is 14 * 16 + 0 = 224. The byte does not pass through
                // CharacterByte, which is how bytes that no plain character can give are read
                // back. It is not marked as a blank either, so \x20 survives at the ends and \x09
                // is accepted inside a text.
                const int byte = high * 16 + low;
                if (byte == 0) {
                    Report(state, line, start, Problem::Syntax, "a text cannot hold a zero byte");
                    ok = false;
                } else {
                    elements.push_back({byte, false, start});
                }
                index += 4;
            } else {
                Report(state, line, start, Problem::Syntax,
                       "unknown escape; write \\\\ for a backslash (escapes: \\\\ \\[ \\] \\& "
                       "\\xHH)");
                ok = false;
                // At the end of the line there is only the backslash to skip; otherwise the
                // character after it goes too, so it is not reported a second time.
                index += next == -2 ? 1 : 2;
            }
            continue;
        }
        // Blanks are taken before CharacterByte, which would refuse a tab even at the ends, where
        // it is simply trimmed.
        if (IsBlank(c)) {
            elements.push_back({c == ' ' ? ' ' : '\t', true, index});
            ++index;
            continue;
        }
        std::string reason;
        Problem problem = Problem::Encoding;
        const int byte = CharacterByte(c, kind, reason, problem);
        if (byte < 0) {
            Report(state, line, index, problem, reason);
            ok = false;
        } else {
            elements.push_back({byte, false, index});
        }
        ++index;
    }
    size_t first = 0;
    size_t last = elements.size();
    while (first < last && elements[first].blank) ++first;
    while (last > first && elements[last - 1].blank) --last;
    text.bytes.clear();
    // This looks at elements, not bytes: a lone \& leaves no bytes but is not empty. Refused
    // characters add no element, so a text made only of them does count as empty.
    empty = first == last;
    // An empty text is placed where reading stopped, at the bracket or the end of the line.
    text.at = At(line, first < last ? elements[first].at : index);
    for (size_t k = first; k < last; ++k) {
        const Element& element = elements[k];
        if (element.byte < 0) continue;
        // Only a tab typed as such and left after trimming is an error; it is dropped, and the
        // bytes around it are kept.
        if (element.blank && element.byte == '\t') {
            Report(state, line, element.at, Problem::Encoding, "tab inside a text");
            ok = false;
            continue;
        }
        text.bytes.push_back(static_cast<char>(element.byte));
    }
    return ok;
}

// Reads the text of a line and the attributes after it.
bool ReadTextAndAttributes(ParseState& state, const Line& line, size_t index, TextKind kind,
                           ParsedText& parsed) {
    // ReadText stops at an unescaped '[' or at the end of the line, so the loop below begins at an
    // attribute or does not run.
    bool ok = ReadText(state, line, index, false, kind, parsed.text, parsed.empty);
    const auto& chars = line.chars;
    while (index < chars.size()) {
        if (IsBlank(chars[index])) {
            ++index;
            continue;
        }
        if (chars[index] != '[') {
            Report(state, line, index, Problem::Syntax,
                   "text after an attribute; write \\[ for a bracket in a word");
            // The rest of the line is given up, since it is unclear where the next attribute would
            // begin; what was read so far stays in parsed.
            return false;
        }
        const size_t open = index;
        ++index;
        std::string name;
        while (index < chars.size() && chars[index] != ':' && chars[index] != ']') {
            if (!IsBlank(chars[index])) AppendUtf8(name, static_cast<uint32_t>(chars[index]));
            ++index;
        }
        if (index >= chars.size() || chars[index] != ':') {
            Report(state, line, open, Problem::Syntax,
                   "'[' begins an attribute such as [note: TEXT]; write \\[ for a bracket in a "
                   "word");
            return false;
        }
        ++index;
        Attribute attribute;
        attribute.name = name;
        attribute.open = open;
        bool empty = true;
        // Unknown names are read as notes and left for the line parser to refuse. CharacterByte
        // singles out only headwords, so notes and styles follow the same character rules.
        const TextKind valueKind = name == "style" ? TextKind::Style : TextKind::Note;
        if (!ReadText(state, line, index, true, valueKind, attribute.value, empty)) ok = false;
        // Inside an attribute ReadText stops only at ']' or at the end of the line, so reaching
        // the end means the bracket is missing.
        if (index >= chars.size()) {
            Report(state, line, open, Problem::Syntax, "'[' without its closing ']'");
            return false;
        }
        ++index; // the ']'
        if (empty) {
            Report(state, line, open, Problem::Syntax,
                   "[" + name + ":] without a text; write \\& for an empty one");
            ok = false;
        }
        // The check runs before the new attribute is added, so it cannot match itself. A repeated
        // attribute is added all the same, and in ParseWordLine the later value replaces the
        // earlier one.
        for (const Attribute& earlier : parsed.attributes) {
            if (earlier.name == name) {
                Report(state, line, open, Problem::Syntax, "[" + name + ":] given twice");
                ok = false;
            }
        }
        parsed.attributes.push_back(std::move(attribute));
    }
    return ok;
}

std::string CharsToUtf8(const std::vector<int32_t>& chars, size_t from, size_t to) {
    std::string out;
    // Malformed bytes become U+FFFD, the replacement character, so a token quoted in a message
    // remains valid UTF-8.
    for (size_t k = from; k < to; ++k) AppendUtf8(out, chars[k] < 0 ? 0xFFFD : chars[k]);
    return out;
}

// The next blank-separated token from index; index moves past it and the blanks after it.
std::string Token(const Line& line, size_t& index, size_t& start) {
    // At the end of the line the token is empty and start is the line's length, which callers can
    // still report as a column.
    start = index;
    while (index < line.chars.size() && !IsBlank(line.chars[index])) ++index;
    std::string token = CharsToUtf8(line.chars, start, index);
    while (index < line.chars.size() && IsBlank(line.chars[index])) ++index;
    return token;
}

void ParseHeadwordLine(ParseState& state, const Line& line, size_t keyword, size_t index) {
    ParsedText parsed;
    // The result is not needed: problems are already in the diagnostics, and the headword is added
    // whatever they are. Otherwise the senses below it would be attached to the headword before
    // it.
    ReadTextAndAttributes(state, line, index, TextKind::Headword, parsed);
    if (parsed.empty) {
        Report(state, line, keyword, Problem::Syntax, "headword without its word");
    }
    if (!parsed.attributes.empty()) {
        Report(state, line, parsed.attributes.front().open, Problem::Syntax,
               "a headword line takes no attributes");
    }
    SourceHeadword headword;
    headword.text = parsed.text;
    headword.at = At(line, keyword);
    state.lexicon.headwords.push_back(std::move(headword));
    state.headword = static_cast<int32_t>(state.lexicon.headwords.size()) - 1;
    // The old index belongs to the previous headword's senses. Without this reset, a word line
    // right after a headword would index the new headword's empty list.
    state.sense = -1;
}

void ParseSenseLine(ParseState& state, const Line& line, size_t keyword, size_t index) {
    if (state.headword < 0) {
        Report(state, line, keyword, Problem::Syntax, "sense before the first headword");
        return;
    }
    size_t classAt = 0;
    const std::string className = Token(line, index, classAt);
    SourceSense sense;
    sense.at = At(line, keyword);
    // The token is empty only when nothing but blanks follows the keyword. The sense is still
    // added, with code 0, so that its word lines have a place to go.
    if (className.empty()) {
        Report(state, line, classAt, Problem::Syntax,
               "sense without its word class (noun, verb, adjective, ... or 0-255)");
    } else if (auto code = CodeByName(kWordClasses, className)) {
        sense.code = *code;
    } else {
        Report(state, line, classAt, Problem::Syntax,
               "unknown word class '" + className +
                   "'; expected noun, adjective, verb, none, adverb, pronoun, particle, "
                   "preposition, interjection, other, hidden or a number 0-255");
    }
    ParsedText parsed;
    ReadTextAndAttributes(state, line, index, TextKind::Word, parsed);
    // "sense noun" has no word, while "sense noun \&" has one that is empty; hasWord keeps the two
    // apart.
    sense.hasWord = !parsed.empty;
    sense.word = parsed.text;
    for (const Attribute& attribute : parsed.attributes) {
        // The value was trimmed when read, so the space after the colon does not matter, but it
        // must otherwise be exactly "none".
        if (attribute.name == "words" && attribute.value.bytes == "none") {
            sense.wordsWithheld = true;
        } else {
            Report(state, line, attribute.open, Problem::Syntax,
                   "a sense line takes only [words: none]");
        }
    }
    // The sense must be added before the line below takes the size of the list less one as its
    // index.
    state.lexicon.headwords[static_cast<size_t>(state.headword)].senses.push_back(std::move(sense));
    state.sense = static_cast<int32_t>(
                      state.lexicon.headwords[static_cast<size_t>(state.headword)].senses.size()) -
                  1;
}

void ParseWordLine(ParseState& state, const Line& line, size_t keyword, size_t index,
                   uint8_t relation) {
    // This one test covers the headword too: sense is set only under a headword and goes back to
    // -1 with each new one.
    if (state.sense < 0) {
        Report(state, line, keyword, Problem::Syntax,
               state.headword < 0 ? "word line before the first headword"
                                  : "word line before the headword's first sense");
        return;
    }
    ParsedText parsed;
    ReadTextAndAttributes(state, line, index, TextKind::Word, parsed);
    if (parsed.empty) {
        Report(state, line, keyword, Problem::Syntax,
               "word line without its word; write \\& for an empty one");
    }
    SourceWord word;
    word.relation = relation;
    word.text = parsed.text;
    word.at = At(line, keyword);
    for (Attribute& attribute : parsed.attributes) {
        if (attribute.name == "note") {
            word.hasNote = true;
            // Moving the value leaves the attribute's name intact, and each attribute is visited
            // only once.
            word.note = std::move(attribute.value);
        } else if (attribute.name == "style") {
            word.hasStyle = true;
            word.style = std::move(attribute.value);
        } else {
            Report(state, line, attribute.open, Problem::Syntax,
                   "unknown attribute [" + attribute.name +
                       ":]; a word takes [note: TEXT] and "
                       "[style: TEXT]");
        }
    }
    SourceHeadword& headword = state.lexicon.headwords[static_cast<size_t>(state.headword)];
    headword.senses[static_cast<size_t>(state.sense)].words.push_back(std::move(word));
}

void ParseLine(ParseState& state, const Line& line) {
    size_t index = 0;
    while (index < line.chars.size() && IsBlank(line.chars[index])) ++index;
    // A '#' starts a comment only as the first character after the indentation; later in a line it
    // is part of the text.
    if (index == line.chars.size() || line.chars[index] == '#') return;
    size_t keyword = 0;
    // Token leaves index at the first character after the keyword and its blanks, which is where
    // the line parsers go on. Indentation was skipped and has no meaning; only the order of lines
    // decides what belongs to what.
    const std::string first = Token(line, index, keyword);
    if (first == "headword") {
        ParseHeadwordLine(state, line, keyword, index);
    } else if (first == "sense") {
        ParseSenseLine(state, line, keyword, index);
    } else if (auto relation = CodeByName(kRelations, first)) {
        ParseWordLine(state, line, keyword, index, *relation);
    } else {
        Report(state, line, keyword, Problem::Syntax,
               "unknown line '" + first +
                   "'; expected headword, sense, or a relation (synonyms, synonym, hyponym, "
                   "opposite, related or a number 0-255)");
    }
}

} // namespace

std::string FormatDiagnostic(const SourceLexicon& lexicon, const Diagnostic& diagnostic) {
    const Location& at = diagnostic.at;
    // A location whose file index is not in the lexicon is shown as "?" instead of reading past
    // the list.
    std::string file = at.file < lexicon.files.size() ? lexicon.files[at.file] : "?";
    std::string out = file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
    if (diagnostic.warning) out += "warning: ";
    return out + diagnostic.message;
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
    // An empty list, or one of warnings alone, has no errors.
    for (const Diagnostic& diagnostic : diagnostics) {
        if (!diagnostic.warning) return true;
    }
    return false;
}

bool EncodeText(std::string_view utf8, TextKind kind, std::string& bytes, std::string& reason,
                Problem& problem) {
    bytes.clear();
    // Unlike ReadText this knows no escapes and trims nothing: a backslash or bracket is an
    // ordinary character and spaces at the ends stay. NextCodePoint moves the position on. After a
    // failure bytes holds what was converted before the bad character; an empty input succeeds
    // with no bytes.
    for (size_t at = 0; at < utf8.size();) {
        const int byte = CharacterByte(NextCodePoint(utf8, at), kind, reason, problem);
        if (byte < 0) return false;
        bytes.push_back(static_cast<char>(byte));
    }
    return true;
}

void ParseSource(std::string_view text, const std::string& fileName, SourceLexicon& lexicon,
                 std::vector<Diagnostic>& diagnostics) {
    // Taken before the name is added, the size is the index the name will have: 0 for the first
    // file.
    const auto file = static_cast<uint32_t>(lexicon.files.size());
    lexicon.files.push_back(fileName);
    // The state is new for each file, so a file cannot go on with the last headword of the one
    // before it.
    ParseState state{lexicon, diagnostics};
    // The byte order mark would otherwise become part of the first keyword, and the first line
    // would be unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Line line;
    line.file = file;
    size_t start = 0;
    // The test allows start to equal the size: a text ending in a newline gives one last empty
    // line, which ParseLine ignores.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // This accepts files with CRLF line ends; a carriage return left in place would be refused
        // as a control character.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++line.number;
        line.chars.clear();
        for (size_t at = 0; at < raw.size();) line.chars.push_back(NextCodePoint(raw, at));
        ParseLine(state, line);
        if (end == text.size()) break;
        start = end + 1;
    }
}

bool LookupsCanFind(std::string_view bytes) {
    for (char byte : bytes) {
        // The bytes are decoded first because the headword rule is stated in code points; using
        // the same rule keeps this in step with the parser.
        const uint16_t unit = platform::DecodeCp1255(static_cast<uint8_t>(byte));
        if (!HeadwordRefusal(unit).empty()) return false;
    }
    return !bytes.empty();
}

std::string EscapeText(std::string_view bytes, TextKind kind) {
    if (bytes.empty()) return "\\&";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        // These come first because CharacterByte accepts all three as plain characters, while to
        // ReadText they can begin an escape or end a text.
        if (byte == '\\' || byte == '[' || byte == ']') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
            continue;
        }
        const uint16_t unit = platform::DecodeCp1255(byte);
        std::string reason;
        Problem problem = Problem::Encoding;
        // ReadText trims plain spaces at the ends, so those are written as \x20; a space between
        // other characters stays as it is.
        const bool edgeBlank = byte == ' ' && (i == 0 || i + 1 == bytes.size());
        // A byte is written plainly only if its character reads back as that same byte. In a
        // headword the digit 1 is refused, so it becomes \x31, which ReadText takes as a byte
        // without asking CharacterByte.
        if (edgeBlank || CharacterByte(unit, kind, reason, problem) != byte) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            // The high half comes first, as ReadText expects: 0xE0 gives 14 and 0, written as E0.
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
            continue;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::string EscapeText(std::string_view bytes) {
    // The Word kind leaves out the headword rule, so digits and points stay readable in words,
    // notes and styles.
    return EscapeText(bytes, TextKind::Word);
}

std::string FormatSource(const SourceLexicon& lexicon, const std::vector<std::string>& header) {
    std::string out;
    for (const std::string& line : header) out += "# " + line + "\n";
    // A code without a name is written as a decimal number, so no code is lost.
    auto code = [](auto& table, uint8_t value) {
        std::string_view name = NameOfCode(table, value);
        return name.empty() ? std::to_string(value) : std::string(name);
    };
    for (const SourceHeadword& headword : lexicon.headwords) {
        // A blank line parts each headword from what precedes it, the header included; the test
        // keeps the output from beginning with one.
        if (!out.empty()) out += "\n";
        // The parser skips these lines, so comments do not come back when the output is read
        // again.
        for (const std::string& line : headword.comments) out += "# " + line + "\n";
        out += "headword " + EscapeText(headword.text.bytes, TextKind::Headword) + "\n";
        for (const SourceSense& sense : headword.senses) {
            out += "  sense " + code(kWordClasses, sense.code);
            // An empty word is written as \& and a missing one not at all, so hasWord survives
            // being written and read.
            if (sense.hasWord) out += " " + EscapeText(sense.word.bytes);
            if (sense.wordsWithheld) out += " [words: none]";
            out += "\n";
            for (const SourceWord& word : sense.words) {
                // The word must precede its attributes, since ReadText ends it at the first '['.
                // The space before that bracket is trimmed on reading, and a space belonging to
                // the word's end has been escaped.
                out += "    " + code(kRelations, word.relation) + " " + EscapeText(word.text.bytes);
                if (word.hasNote) out += " [note: " + EscapeText(word.note.bytes) + "]";
                if (word.hasStyle) out += " [style: " + EscapeText(word.style.bytes) + "]";
                out += "\n";
            }
        }
    }
    return out;
}

} // namespace thes::tools
