// Word analysis of Hebrew for lookups: the ways a word as it stands in text may be read as
// prefix particles (ו ה ב כ ל מ ש) before a base to look up, from the built-in prefix rules and
// from hspell's analyses, in order of preference; and the prefix put back on an offered word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hebrew/hspell.h"

namespace thes::hebrew {

// One written prefix Hebrew allows: its letters in their fixed order (ו, then ש כש מש לכש, then
// ב כ ל מ, then ה), and whether an article may hide in it (after ב כ ל: בבית = ב + ה + בית).
struct PrefixForm {
    std::string letters;
    bool articleMayBeHidden = false;
};

// Every allowed prefix, fewer letters first.
const std::vector<PrefixForm>& PrefixForms();

struct PrefixSplit {
    std::string prefix; // written letters, UTF-8
    std::string base;   // what is left, with the doubled ו of full spelling undone
    bool articleMayBeHidden = false;
};

// The splits of a word into an allowed prefix and a base of at least two letters that does not
// begin with a final letter form, fewer prefix letters first. After a prefix other than a lone
// ו, a base written with וו first is tried with one ו (הוורד: ה + ורד), then as it stands.
// Points are dropped first. The word itself (no prefix) is not among them.
// Input longer than kMaxAnalysedBytes (no Hebrew word is so long), or holding anything but ASCII
// and two-byte UTF-8 characters (Hebrew letters, points, geresh), is not split at all.
std::vector<PrefixSplit> SplitPrefixes(std::string_view word);
constexpr size_t kMaxAnalysedBytes = 256;

// The written prefix put on a word: a word beginning with a single ו takes וו after any prefix
// but a lone ו (ה + ורד = הוורד, ו + ורד = וורד). A phrase takes it on its first word.
std::string AttachPrefix(std::string_view prefix, std::string_view word);

// The part of a written prefix that a finite verb can take: the conjunction ו and ש כש מש לכש,
// without the prepositions and the article that follow them ("וב" gives "ו", "כשה" gives "כש").
std::string VerbalPrefix(std::string_view prefix);

// The particles of a written prefix, with the hidden article where it may be: "וב" gives
// ו, ב, (ה).
std::vector<std::string> PrefixParticles(std::string_view prefix, bool articleMayBeHidden);

// Where a reading came from.
struct AnalysisSources {
    bool prefixes = false; // the built-in prefix rules
    bool hspell = false;   // hspell's analysis (its lemma, its prefix split)
};

// One reading of a word: look the base up, and offer its words with the prefix put back.
struct WordAnalysis {
    std::string prefix; // written letters, empty for none
    std::string base;   // the form to look up: as written, or hspell's lemma
    bool articleMayBeHidden = false;
    bool inflected = false; // the base is a lemma other than the written form
    AnalysisSources sources;
    std::vector<PartOfSpeech> partsOfSpeech; // as hspell gives them for this base, if it did
};

// The readings of a word other than the word itself, each base once, in order of preference:
// fewer prefix letters first; at equal prefixes the written form before a lemma, and a lemma
// read without a possessive or object suffix before one read with it; then hspell's order,
// then the built-in rules'. hspell may be null (prefix rules alone). Readings whose prefix
// leaves no base, or that give back the word itself, are left out.
std::vector<WordAnalysis> AnalyseWord(std::string_view word, const HspellAnswer* hspell);

// "prefixes", "hspell" or "prefixes+hspell".
std::string SourceName(const AnalysisSources& sources);

// The word without points and cantillation marks, as prefix analysis reads it.
std::string WithoutPoints(std::string_view word);

} // namespace thes::hebrew
