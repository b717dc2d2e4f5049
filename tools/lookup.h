// thes lookup: looks words up through the engine's nine exported functions exactly as a host
// does, and prints the senses and words it answers with, with their labels.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace thes::tools {

struct LookupOptions {
    std::string lexicon; // path of the lexicon file
    bool json = false;
    std::vector<std::string> words; // UTF-8; empty: read words from standard input
};

// Runs the lookups and prints to out (messages about failures to err). Returns the exit code:
// 0 when every word was found, 1 when some word was not found, 2 on any error.
int RunLookup(const LookupOptions& options, std::FILE* out, std::FILE* err);

} // namespace thes::tools
