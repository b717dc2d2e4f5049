// The lexicon source: its model in memory (headwords, senses and words in code page 1255, each
// with the place it came from), the parser of the UTF-8 text format, and the writer that turns
// a model back into text. The format is described in docs/lexicon-source.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace thes::tools {

// A place in a source file: the file's position in SourceLexicon::files, a 1-based line and a
// 1-based column counted in characters.
struct Location {
    uint32_t file = 0;
    uint32_t line = 0;
    uint32_t column = 0;
};

// A text of the source, already in code page 1255, and where it begins.
struct SourceText {
    std::string bytes;
    Location at;
};

struct SourceWord {
    uint8_t relation = 128;
    SourceText text;
    bool hasNote = false;
    SourceText note;
    bool hasStyle = false;
    SourceText style;
    Location at;
};

struct SourceSense {
    uint8_t code = 0;
    bool hasWord = false; // without a word the sense names nothing and is not listed
    SourceText word;
    bool wordsWithheld = false; // [words: none]: asking for its words gives no answer
    std::vector<SourceWord> words;
    Location at;
};

struct SourceHeadword {
    SourceText text;
    std::vector<SourceSense> senses;
    Location at;
    std::vector<std::string> comments; // written as comment lines before it; never read
};

struct SourceLexicon {
    std::vector<std::string> files; // names for locations
    std::vector<SourceHeadword> headwords;
};

// What a diagnostic is about, so that a tool that builds a model itself (the importer) can drop
// the offending part and try again.
enum class Problem {
    Syntax,
    Encoding,
    HeadwordText,  // a character that lookups drop or fold: such a headword is never found
    TooLong,       // a headword or word over 24 bytes, a note over 9, a style over 24
    TooManyWords,  // over 100 words in a sense
    TooManyNotes,  // over 255 distinct note texts
    TooManyStyles, // over 255 distinct style texts
    BeyondLink,    // a listed word's entry lies beyond what a link or sense can address
    SenseListFull, // the senses of one lookup key overflow the engine's sense list
    Duplicate,     // a headword given twice
    NoSenses,      // a headword without senses
    WordsWithheld, // word lines under a sense marked [words: none]
    SharedKey,     // warning: two headwords that lookups cannot tell apart
};

// Which part of the model a diagnostic names: indices into headwords, senses and words, -1
// where it does not apply. part says which text of that word or sense is meant.
enum class Part { Headword, SenseWord, Word, Note, Style, Sense };
struct ModelRef {
    int32_t headword = -1;
    int32_t sense = -1;
    int32_t word = -1;
    Part part = Part::Headword;
};

struct Diagnostic {
    Location at;
    std::string message;
    Problem problem = Problem::Syntax;
    ModelRef ref;
    bool warning = false;
};

// "file:line:column: message", with "warning: " before the message of a warning.
std::string FormatDiagnostic(const SourceLexicon& lexicon, const Diagnostic& diagnostic);
// True when any diagnostic is an error.
bool HasErrors(const std::vector<Diagnostic>& diagnostics);

// What a text is, for the character rules: a headword may not hold what lookups drop or fold.
enum class TextKind { Headword, Word, Note, Style };

// Converts one UTF-8 text of the given kind to code page 1255, with the rules the parser applies
// to a character. On failure returns false with the reason and the kind of problem.
bool EncodeText(std::string_view utf8, TextKind kind, std::string& bytes, std::string& reason,
                Problem& problem);

// True when a lookup can find the code page 1255 text as it stands: it is not empty and holds
// nothing that lookups drop or fold (the characters a headword may not hold).
bool LookupsCanFind(std::string_view bytes);

// Parses the UTF-8 text of one source file, appending its headwords to lexicon and its file name
// to lexicon.files. Every problem goes to diagnostics; parsing goes on after an error.
void ParseSource(std::string_view text, const std::string& fileName, SourceLexicon& lexicon,
                 std::vector<Diagnostic>& diagnostics);

// The text of a model, in the format ParseSource reads: one line per headword, sense and word,
// names for codes that have one, escapes for bytes that a plain character cannot say. header
// lines, if any, are written first as comments.
std::string FormatSource(const SourceLexicon& lexicon, const std::vector<std::string>& header);

// A code page 1255 text as source text: UTF-8 with escapes for '\', '[', ']', control bytes,
// bytes the code page leaves undefined, spaces at either end, and \& for an empty text.
std::string EscapeText(std::string_view bytes);

} // namespace thes::tools
