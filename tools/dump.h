// thes dump: a lexicon file back to source. A file that thes compile wrote comes back as a source
// that compiles to the same bytes; any other valid file as a source that gives the same answers
// to every lookup. The dump checks itself by compiling what it wrote.
#pragma once

#include <string>
#include <vector>

#include "compiler.h"
#include "lexicon_file.h"
#include "source.h"

namespace thes::tools {

struct DumpOptions {
    // Write the senses thes compile made for listed words as well, as senses of their own
    // headwords, for review; the dump then gives the same answers, not the same bytes.
    bool all = false;
};

// True when the file holds senses that thes compile made for listed words (marked with
// kMadeSenseMark).
bool HasMadeSenses(const LexiconFile& file);

// The source of file; name is used for the source's locations. The senses marked as made are
// left out, since compiling the rest makes them again; where it would not (a file that another
// tool marked), they are written as senses, with a warning. Everything the source cannot say
// exactly (texts that overflow their records, links to entries outside the table, ...) is
// described in warnings, each with how often it occurred. Returns the options under which the
// source compiles back to the file.
CompileOptions DumpLexicon(const LexiconFile& file, const std::string& name, SourceLexicon& source,
                           std::vector<std::string>& warnings, const DumpOptions& options = {});

// How a dumped source compares with its file.
struct DumpCheck {
    bool compiles = false;
    bool identical = false;          // compiling the source gives the file's bytes
    bool sameAnswers = false;        // every lookup gives the same answer
    std::string firstDifference;     // the key of the first lookup that differs, as UTF-8
    std::vector<std::string> errors; // the compiler's messages when it refused the source
    // Compiled without groups, and the compiler would make senses with them: the file comes
    // back only from thes compile --no-groups.
    bool needsNoGroups = false;
};
// Compiles source with options and compares the result with file.
DumpCheck CheckDump(const LexiconFile& file, const SourceLexicon& source,
                    const CompileOptions& options);
// The same with groups exactly when the file holds made senses.
DumpCheck CheckDump(const LexiconFile& file, const SourceLexicon& source);

} // namespace thes::tools
