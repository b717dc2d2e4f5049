// thes lint: the quality checks of lexicon sources beyond what the compiler refuses. Structure
// checks need only the model; spelling and word-class checks ask a word analyser (hspell, through
// its pipe) about every Hebrew word, with the exceptions that a source's X.exceptions file grants.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hebrew/hspell.h"
#include "source.h"

namespace thes::tools {

// What the analyser says of one word (UTF-8, no niqqud), from its readings without a prefix.
// hspell tells nouns, verbs and adjectives apart and puts adverbs, pronouns, prepositions,
// conjunctions and particles together as one class of other words.
struct WordAnalysis {
    bool known = false;             // the dictionary takes the word as it stands
    bool noun = false;              // a reading as a noun
    bool adjective = false;         // as an adjective
    bool verb = false;              // as a verb in any form but the present
    bool participle = false;        // as a verb in the present (also a noun or adjective of it)
    bool other = false;             // as an adverb, pronoun, preposition, conjunction, particle
    bool verbPastThirdMasc = false; // as a verb in 3rd person masculine singular past
};

// What hspell's answer says of a word, from its analyses without a prefix: ע (and a proper
// noun) a noun, ת an adjective, פ a verb (in the present, הווה, a participle), x another word.
WordAnalysis FromHspell(const hebrew::HspellAnswer& answer);

// Analyses the words, one result per word, in order. False with a reason when the analyser fails.
using AnalyseWords = std::function<bool(const std::vector<std::string>& words,
                                        std::vector<WordAnalysis>& results, std::string& error)>;

// One exception line of an X.exceptions file.
struct LintException {
    enum Kind { Spelling, Class } kind = Spelling;
    std::string word;       // UTF-8
    uint8_t senseClass = 0; // for Class: the sense class (a code of the source format) excepted
    std::string reason;
    Location at; // its file is an index into the lexicon's files
    bool used = false;
};

// The exceptions of one source file, read from the file beside it; they hold for the words of
// every source of the lexicon.
struct LintExceptions {
    uint32_t sourceFile = 0; // index of the source in SourceLexicon::files
    std::vector<LintException> entries;
};

// Parses the text of an exceptions file (tab-separated lines "spelling WORD reason" and
// "class WORD CLASS reason", # comments) whose name is files[fileIndex]. Problems go to errors.
void ParseExceptions(std::string_view text, uint32_t fileIndex, uint32_t sourceFile,
                     LintExceptions& exceptions, std::vector<Diagnostic>& errors);

struct LintReport {
    std::vector<Diagnostic> findings; // sorted by place
    std::vector<std::string> notes;   // what was skipped and why, the share of exceptions
    size_t distinctWords = 0;         // distinct Hebrew words checked for spelling
    size_t exceptedWords = 0;         // of them, excepted from spelling or class
    bool analysed = false;            // spelling and class checks ran
};

// The largest share of distinct words that the exceptions may cover.
constexpr double kMaxExceptedShare = 0.03;

// The structure checks: opposites mutual where both are headwords, no sense listing its own
// headword or (except first, as its name) its sense word, no word twice in a sense, no headword
// twice, at least 2 words in a sense with words, the naming conventions of data/README.md.
void CheckStructure(const SourceLexicon& lexicon, std::vector<Diagnostic>& findings);

// Every check: the structure, then spelling and word class through analyse when it is given
// (otherwise those are skipped with a note). Exceptions are those of the sources' files; the
// exceptions' own files must be in lexicon.files for their places. Returns false with a reason
// when the analyser fails.
bool Lint(const SourceLexicon& lexicon, std::vector<LintExceptions>& exceptions,
          const AnalyseWords* analyse, LintReport& report, std::string& error);

// Closure: a listed word that is a common word of the language should have an entry of its own,
// so that following it finds it. The common words come from word lists (UTF-8, one word a line,
// # comments and blank lines skipped).
void ReadWordList(std::string_view text, std::set<std::string>& words);

struct ClosureGap {
    std::string word; // UTF-8
    Location at;      // where it is first listed
};

// The listed words (sense words and word lines) that are common words but no headword, each once,
// in the order of the sources.
std::vector<ClosureGap> FindClosureGaps(const SourceLexicon& lexicon,
                                        const std::set<std::string>& common);

} // namespace thes::tools
