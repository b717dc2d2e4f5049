// thes dump: a lexicon file back to source. A file that thes compile wrote comes back as a source
// that compiles to the same bytes; any other valid file as a source that gives the same answers
// to every lookup. The dump checks itself by compiling what it wrote.
#pragma once

#include <string>
#include <vector>

#include "lexicon_file.h"
#include "source.h"

namespace thes::tools {

// The source of file; name is used for the source's locations. Everything the source cannot say
// exactly (texts that overflow their records, links to entries outside the table, ...) is
// described in warnings, each with how often it occurred.
void DumpLexicon(const LexiconFile& file, const std::string& name, SourceLexicon& source,
                 std::vector<std::string>& warnings);

// How a dumped source compares with its file.
struct DumpCheck {
    bool compiles = false;
    bool identical = false;          // compiling the source gives the file's bytes
    bool sameAnswers = false;        // every lookup gives the same answer
    std::string firstDifference;     // the key of the first lookup that differs, as UTF-8
    std::vector<std::string> errors; // the compiler's messages when it refused the source
};
DumpCheck CheckDump(const LexiconFile& file, const SourceLexicon& source);

} // namespace thes::tools
