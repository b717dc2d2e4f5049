// The lexicon writer (work in progress).
#include "lexicon/writer.h"
namespace thes {
bool WriteLexicon(const LexiconImage&, std::vector<uint8_t>&, std::string& error) { error = "not built"; return false; }
bool WriteLexiconFile(const LexiconImage&, const std::string&, std::string& error) { error = "not built"; return false; }
} // namespace thes
