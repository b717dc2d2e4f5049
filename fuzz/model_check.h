// The check that the fuzz targets which load whole lexicons share: the engine's sense and word
// lists for every key of a lexicon whose entries are in order equal the tools' model of them.
#pragma once

#include <cstdint>
#include <vector>

namespace thes::fuzz {

// The lexicon in bytes must be the one loaded. Ends the run on the first difference.
void CompareWithModel(const std::vector<uint8_t>& bytes);

} // namespace thes::fuzz
