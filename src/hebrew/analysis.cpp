// Prefix analysis (the particles Hebrew writes before a word, and the spelling rules they bring)
// and the merging of its readings with hspell's into one list in order of preference.
#include "hebrew/analysis.h"

#include <algorithm>
#include <tuple>

#include "hebrew/letters.h"

namespace thes::hebrew {
namespace {

// The written prefix is made of up to four parts in this order; each part may be absent.
constexpr std::string_view kConjunctions[] = {"", "ו"};
// In each table the empty string stands for the absent part. Table order also decides the order of
// prefixes of equal length, because BuildPrefixForms sorts them stably.
constexpr std::string_view kSubordinators[] = {"", "ש", "כש", "מש", "לכש"};
constexpr std::string_view kPrepositions[] = {"", "ב", "כ", "ל", "מ"};
// The article is written after no preposition or after מ; after ב כ ל it is hidden.
constexpr std::string_view kArticlesAfter[] = {"", "מ"};
// Used both for the built-in forms and, through EndsWithHidingPreposition, for the prefixes hspell
// reports, so that the two sources agree on when an article may be hidden.
constexpr std::string_view kHidingPrepositions[] = {"ב", "כ", "ל"};

constexpr std::string_view kVav = "ו";
constexpr std::string_view kDoubleVav = "וו";
constexpr std::string_view kPossessiveFeature = "כינוי";
constexpr size_t kMinBaseLetters = 2;

// The letters ך ם ן ף ץ, which are written only at the end of a word; a split that leaves one at
// the front has cut in the wrong place.
constexpr bool IsFinalForm(int32_t c) {
    return c == 0x05DA || c == 0x05DD || c == 0x05DF || c == 0x05E3 || c == 0x05E5;
}

template <typename List> bool Contains(const List& list, std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) NextCharacter(text, at);
    return count;
}

// Only the last part of the prefix counts: ול and שב answer true, while מ and בה would answer
// false.
bool EndsWithHidingPreposition(std::string_view prefix) {
    for (std::string_view preposition : kHidingPrepositions) {
        if (prefix.size() >= preposition.size() &&
            prefix.substr(prefix.size() - preposition.size()) == preposition) {
            return true;
        }
    }
    return false;
}

// A base must be a Hebrew word of two letters or more, not opening with a final form, and well
// formed throughout.
bool CanBeBase(std::string_view base) {
    size_t characters = 0;
    // Only the first character has to be a letter; later ones need only decode, so an ASCII quote
    // mark inside an abbreviation does not rule a base out.
    for (size_t at = 0; at < base.size(); ++characters) {
        const int32_t c = NextCharacter(base, at);
        if (c < 0 || (characters == 0 && (!IsHebrewLetter(c) || IsFinalForm(c)))) return false;
    }
    return characters >= kMinBaseLetters;
}

// Whether the text is made of ASCII and two-byte characters only, as Hebrew words are.
bool AnalysableText(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (NextCharacter(text, at) < 0) return false;
    }
    return true;
}

// Each pair of conjunction and subordinator meets seven endings: the bare and the ה form after no
// preposition and after מ, and one form each for ב כ ל. That makes 2 * 5 * 7 = 70 combinations,
// less the empty one, so 69 forms.
std::vector<PrefixForm> BuildPrefixForms() {
    std::vector<PrefixForm> forms;
    for (std::string_view conjunction : kConjunctions) {
        for (std::string_view subordinator : kSubordinators) {
            for (std::string_view preposition : kPrepositions) {
                const bool hides = Contains(kHidingPrepositions, preposition);
                for (const bool article : {false, true}) {
                    if (article && !Contains(kArticlesAfter, preposition)) continue;
                    std::string text = std::string(conjunction) + std::string(subordinator) +
                                       std::string(preposition) + (article ? "ה" : "");
                    if (text.empty()) continue;
                    forms.push_back({std::move(text), hides});
                }
            }
        }
    }
    // Every prefix letter takes two bytes in UTF-8, so ordering by bytes is ordering by letters.
    // SplitPrefixes therefore yields the shortest prefixes first, and AnalyseWord uses that
    // position to break ties.
    std::stable_sort(forms.begin(), forms.end(), [](const PrefixForm& a, const PrefixForm& b) {
        return a.letters.size() < b.letters.size();
    });
    return forms;
}

struct Ranked {
    WordAnalysis analysis;
    // Tuples compare from left to right, so a later element matters only when all the earlier ones
    // are equal.
    std::tuple<size_t, int, int, size_t> rank; // prefix letters, inflected, suffix, order
};

} // namespace

const std::vector<PrefixForm>& PrefixForms() {
    static const std::vector<PrefixForm> forms = BuildPrefixForms();
    return forms;
}

std::string WithoutPoints(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (size_t at = 0; at < word.size();) {
        const size_t from = at;
        if (!IsPoint(NextCharacter(word, at))) out.append(word.substr(from, at - from));
    }
    return out;
}

std::vector<PrefixSplit> SplitPrefixes(std::string_view input) {
    std::vector<PrefixSplit> splits;
    // The limit applies to the input with its points still in. A word refused here simply has no
    // splits; AnalyseWord can still offer hspell's readings of it.
    if (input.size() > kMaxAnalysedBytes || !AnalysableText(input)) return splits;
    const std::string word = WithoutPoints(input);
    for (const PrefixForm& form : PrefixForms()) {
        if (word.size() <= form.letters.size() ||
            word.compare(0, form.letters.size(), form.letters))
            continue;
        const std::string_view rest = std::string_view(word).substr(form.letters.size());
        // Full spelling doubles a ו that opens a word after a prefix, but not after a lone ו.
        if (form.letters != kVav && rest.substr(0, kDoubleVav.size()) == kDoubleVav &&
            CanBeBase(rest.substr(kVav.size()))) {
            // For הוורד and the prefix ה the rest is וורד, so the base ורד is listed first and the
            // rest as written, וורד, follows below. Both are kept because the spelling alone
            // cannot tell which word is meant.
            splits.push_back({std::string(form.letters), std::string(rest.substr(kVav.size())),
                              form.articleMayBeHidden});
        }
        if (CanBeBase(rest)) {
            splits.push_back(
                {std::string(form.letters), std::string(rest), form.articleMayBeHidden});
        }
    }
    return splits;
}

// The reverse of the ו rule in SplitPrefixes: ה and ורד give הוורד, but a lone ו and ורד give
// וורד. A word that already opens with וו gets no third one. Change the two functions together, or
// a split will no longer join back to its word.
std::string AttachPrefix(std::string_view prefix, std::string_view word) {
    std::string out(prefix);
    if (!prefix.empty() && prefix != kVav && word.substr(0, kVav.size()) == kVav &&
        word.substr(0, kDoubleVav.size()) != kDoubleVav) {
        out += kVav;
    }
    out += word;
    return out;
}

// Keeps the conjunction and the subordinator and drops any preposition or article after them: ושב
// gives וש, and ב gives an empty string.
std::string VerbalPrefix(std::string_view prefix) {
    size_t at = 0;
    for (const std::string_view conjunction : kConjunctions) {
        if (!conjunction.empty() && prefix.substr(0, conjunction.size()) == conjunction) {
            at = conjunction.size();
        }
    }
    // The longest subordinator that follows: לכש before כש before ש.
    size_t longest = 0;
    for (const std::string_view subordinator : kSubordinators) {
        // The empty subordinator matches every time, so a prefix without one leaves longest at 0.
        if (prefix.substr(at, subordinator.size()) == subordinator) {
            longest = std::max(longest, subordinator.size());
        }
    }
    return std::string(prefix.substr(0, at + longest));
}

std::vector<std::string> PrefixParticles(std::string_view prefix, bool articleMayBeHidden) {
    std::vector<std::string> particles;
    for (size_t at = 0; at < prefix.size();) {
        const size_t from = at;
        NextCharacter(prefix, at);
        particles.emplace_back(prefix.substr(from, at - from));
    }
    // The brackets mark an article that is not written but may be meant; וב with the flag set
    // gives ו, ב, (ה).
    if (articleMayBeHidden) particles.push_back("(ה)");
    return particles;
}

std::string SourceName(const AnalysisSources& sources) {
    if (sources.prefixes && sources.hspell) return "prefixes+hspell";
    return sources.hspell ? "hspell" : "prefixes";
}

std::vector<WordAnalysis> AnalyseWord(std::string_view input, const HspellAnswer* hspell) {
    // The points come off here so that the test below for a reading equal to the word compares
    // unpointed spellings.
    const std::string word = WithoutPoints(input);
    std::vector<Ranked> ranked;
    // hspell's readings come before the built-in rules' at the same rank.
    constexpr size_t kBuiltInOrder = 1u << 20;
    const std::vector<PrefixSplit> splits = SplitPrefixes(word);
    for (size_t k = 0; k < splits.size(); ++k) {
        WordAnalysis analysis;
        analysis.prefix = splits[k].prefix;
        analysis.base = splits[k].base;
        analysis.articleMayBeHidden = splits[k].articleMayBeHidden;
        analysis.sources.prefixes = true;
        // The built-in rules know nothing of inflection or suffixes, so those two ranks are 0 and
        // the prefix length decides first.
        ranked.push_back(
            {std::move(analysis), {CountCharacters(splits[k].prefix), 0, 0, kBuiltInOrder + k}});
    }
    if (hspell && hspell->verdict == HspellVerdict::Known) {
        for (size_t k = 0; k < hspell->analyses.size(); ++k) {
            const HspellAnalysis& reading = hspell->analyses[k];
            // Without a lemma there is no base form to offer or to merge on.
            if (reading.lemma.empty()) continue;
            WordAnalysis analysis;
            analysis.prefix = reading.prefix;
            analysis.base = reading.lemma;
            analysis.articleMayBeHidden = EndsWithHidingPreposition(reading.prefix);
            analysis.inflected = reading.lemma != reading.base;
            const int inflected = analysis.inflected ? 1 : 0;
            analysis.sources.hspell = true;
            analysis.partsOfSpeech.push_back(reading.partOfSpeech);
            bool suffix = false;
            for (const std::string& feature : reading.features) {
                // rfind from position 0 tests only whether the feature starts with the marker, and
                // one such feature is enough.
                suffix |= feature.rfind(kPossessiveFeature, 0) == 0;
            }
            // An inflected reading without suffix at k = 2 under a one-letter prefix ranks {1, 1,
            // 0, 2}. It comes after a built-in split ranked {1, 0, 0, 1048576}, since inflection
            // is compared before the order.
            ranked.push_back({std::move(analysis),
                              {CountCharacters(reading.prefix), inflected, suffix ? 1 : 0, k}});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<WordAnalysis> analyses;
    for (Ranked& candidate : ranked) {
        WordAnalysis& analysis = candidate.analysis;
        // A reading that only gives the word back says nothing new. A lemma that differs from the
        // word stays, even without a prefix.
        if (analysis.prefix.empty() && analysis.base == word) continue;
        const auto same = std::find_if(analyses.begin(), analyses.end(), [&](const auto& kept) {
            return kept.base == analysis.base;
        });
        // Candidates arrive best rank first, so the first one with a given base fixes its prefix,
        // hidden article and inflection. Later ones with that base add only their sources and
        // parts of speech.
        if (same == analyses.end()) {
            analyses.push_back(std::move(analysis));
            continue;
        }
        same->sources.prefixes |= analysis.sources.prefixes;
        same->sources.hspell |= analysis.sources.hspell;
        for (PartOfSpeech partOfSpeech : analysis.partsOfSpeech) {
            // Several readings of one base often share a part of speech, and each is listed once,
            // in order of rank.
            if (std::find(same->partsOfSpeech.begin(), same->partsOfSpeech.end(), partOfSpeech) ==
                same->partsOfSpeech.end()) {
                same->partsOfSpeech.push_back(partOfSpeech);
            }
        }
    }
    return analyses;
}

} // namespace thes::hebrew
