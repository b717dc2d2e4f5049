// thes lookup: looks words up through the engine's nine exported functions exactly as a host
// does, and prints the senses and words it answers with, with their labels. A word not found as
// it stands is analysed (prefixes, lemmas through hspell) and its readings are looked up.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace thes::tools {

struct LookupOptions {
    std::string lexicon; // path of the lexicon file
    bool json = false;
    bool exact = false;             // no word analysis: the word as it stands only
    std::vector<std::string> words; // UTF-8; empty: read words from standard input
};

// Runs the lookups and prints to out (messages about failures to err). hspell, for lemmas, is
// the program THES_HSPELL names (default "hspell"), started at most once, when first needed.
// Returns the exit code: 0 when every word was found, 1 when some word was not found, 2 on any
// error.
int RunLookup(const LookupOptions& options, std::FILE* out, std::FILE* err);

} // namespace thes::tools
