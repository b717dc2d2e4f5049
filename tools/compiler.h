// The lexicon compiler: lays out a source model as the records of a lexicon file, in the order
// and within the limits the engine reads them, and refuses what the file cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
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
constexpr size_t kMaxMadeSenses = 8;        // made senses of one listed word
// The reserved field of an entry that the compiler made for a listed word from a group (the
// engine never reads the field): thes dump leaves such entries out, as compile makes them again.
constexpr uint16_t kMadeSenseMark = 1;

struct CompileOptions {
    // Make senses for the words that are only listed, from the senses that list them.
    bool groups = true;
};

// What the compiler made from groups, and what it left out.
struct GroupReport {
    size_t senses = 0;    // made senses in the file
    size_t words = 0;     // listed words that got at least one
    size_t merged = 0;    // made senses left out as holding only words of an earlier one
    size_t overBound = 0; // made senses beyond kMaxMadeSenses of a word
    std::map<std::string, size_t> dropped; // made senses a limit of the file left out, by reason
    std::string firstDropped;              // which one went first, for the message
};

// Lays out lexicon as image: entry 0 an empty entry that names no sense (so that no sense word
// is ever 0), then one entry per sense and one per listed word that is not a headword, sorted
// by key, then text, then source order; each sense's links in a row; notes and styles numbered
// by first use, each non-empty table closed by one unused record. With options.groups, a word
// listed as a synonym that is no headword gets, in place of its bare entry, a sense for each
// group it belongs to (see docs/lexicon-source.md), as far as the file's limits leave room; what
// was made goes to groups when given. The same model always gives the same image. Appends every
// problem to diagnostics, sorted by place, and returns false when any is an error; the image is
// then incomplete.
bool CompileLexicon(const SourceLexicon& lexicon, LexiconImage& image,
                    std::vector<Diagnostic>& diagnostics, const CompileOptions& options = {},
                    GroupReport* groups = nullptr);

} // namespace thes::tools
