// Conversion between the MyThes thesaurus format (a .dat file of headwords and meanings, with a
// sorted .idx of byte offsets) and this system's lexicons. The mapping of parts of speech and
// relation markers onto label codes is described in docs/mythes.md.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lexicon_file.h"
#include "source.h"

namespace thes::tools {

struct ImportOptions {
    size_t limit = 0; // import only the first limit headwords; 0 for all
    // Called now and then with the headwords read so far and the share of the file done (0..1).
    std::function<void(size_t headwords, double done)> progress;
};

struct ImportReport {
    std::string encoding;
    size_t headwordsRead = 0;
    size_t headwordsKept = 0;
    size_t sensesKept = 0;
    size_t wordsKept = 0;
    std::map<std::string, size_t> dropped;  // what was left out, and how often
    std::map<std::string, size_t> adjusted; // what was kept in another form, and how often
};

// Reads the MyThes .dat text into a source model that the compiler accepts: everything the
// lexicon format cannot hold is left out and counted in report instead of failing. Returns false
// with a reason ("name:line: ...") only when the file is not MyThes data at all.
bool ImportMyThes(std::string_view dat, const std::string& name, const ImportOptions& options,
                  SourceLexicon& lexicon, ImportReport& report, std::string& error);

struct ExportReport {
    size_t headwords = 0;
    size_t meanings = 0;
    std::map<std::string, size_t> adjusted; // what was written in another form, and how often
};

// The lexicon's answers as MyThes files, in UTF-8: a record for every text of an entry that is a
// listed sense, holding what a lookup of it lists (the senses of its key, each with the words a
// host is shown).
void ExportMyThes(const LexiconFile& file, std::string& dat, std::string& idx,
                  ExportReport& report);

} // namespace thes::tools
