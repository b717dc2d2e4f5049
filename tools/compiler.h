// The lexicon compiler: lays out a source model as the records of a lexicon file, in the order
// and within the limits the engine reads them, and refuses what the file cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lexicon/writer.h"
#include "source.h"

namespace thes::tools {

constexpr size_t kMaxTextBytes = 24;        // a headword or word
constexpr size_t kMaxNoteBytes = 9;         // a note, before its zero byte
constexpr size_t kMaxStyleBytes = 24;       // a style, before its zero byte
constexpr size_t kMaxWordsPerSense = 100;   // the engine lists no more
constexpr size_t kMaxTableTexts = 255;      // distinct notes or styles an 8-bit index can name
constexpr int32_t kMaxLinkedEntry = 65535;  // the highest entry a 16-bit link can name
constexpr size_t kSenseListBytes = 5120;    // the engine's scratch for one sense list
constexpr uint8_t kWithheldLinkCount = 101; // a link count the engine answers with no words

// Lays out lexicon as image: entry 0 an empty entry that names no sense (so that no sense word
// is ever 0), then one entry per sense and one per listed word that is not a headword, sorted
// by key, then text, then source order; each sense's links in a row; notes and styles numbered
// by first use, each non-empty table closed by one unused record. The same model always gives
// the same image. Appends every problem to diagnostics, sorted by place, and returns false when
// any is an error; the image is then incomplete.
bool CompileLexicon(const SourceLexicon& lexicon, LexiconImage& image,
                    std::vector<Diagnostic>& diagnostics);

} // namespace thes::tools
