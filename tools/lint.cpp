// thes lint: structure checks of a source model against the conventions of data/README.md, and
// spelling and word-class checks of its Hebrew words through a word analyser, with the exceptions
// of X.exceptions files. Every finding names the place of the text it is about.
#include "lint.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "labels.h"
#include "text.h"

namespace thes::tools {
namespace {

// Source texts are in code page 1255 and messages in UTF-8, so a source text goes through here
// before it enters a message.
std::string Quoted(std::string_view bytes) {
    return "'" + Cp1255ToUtf8(bytes) + "'";
}

// A file index outside the list gives "?" in place of the name, so a finding can still be written.
std::string Place(const SourceLexicon& lexicon, const Location& at) {
    const std::string file = at.file < lexicon.files.size() ? lexicon.files[at.file] : "?";
    return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

void Add(std::vector<Diagnostic>& findings, const Location& at, std::string message) {
    Diagnostic finding;
    finding.at = at;
    finding.message = std::move(message);
    findings.push_back(std::move(finding));
}

// Names compared as the conventions write them: a '-' of a compound counts as a space.
std::string NameKey(std::string_view bytes) {
    // One byte replaces one byte, so this works directly on code page 1255. The result serves only
    // for comparing; messages quote the text as it was written.
    std::string key(bytes);
    std::replace(key.begin(), key.end(), '-', ' ');
    return key;
}

// The result refers into sense and is valid only as long as the lexicon is.
const Location& SenseAt(const SourceSense& sense) {
    return sense.hasWord ? sense.word.at : sense.at;
}

// The letters of a code page 1255 text as UTF-16, for the shape of a verb form.
std::u16string Letters(std::string_view bytes) {
    // The shape tests count and index letters. In UTF-16 each Hebrew letter is one unit, so size()
    // and w[3] mean what they say there, which they would not in UTF-8.
    std::u16string out;
    Utf8ToUtf16(Cp1255ToUtf8(bytes), out);
    return out;
}

// Shapes of a Hebrew word that are a verb form other than the 3rd person masc. sg. past, whatever
// the verb (the past of the lexicon's verbs never has them): infinitives, plural and 1st person
// endings, the present of hitpael.
struct VerbShape {
    // A form matches when its start, its end and its length all fit; an empty start or end fits
    // every word. The length limits keep short words out: מתוק starts like a present of hitpael
    // but has 4 letters, below the 5 asked for.
    std::u16string_view starts;
    std::u16string_view ends;
    size_t minLetters;
    size_t maxLetters;
    std::string_view reads; // what the form reads as
};
// The first row that fits decides what the finding says. The two rows for ל with a final ת do not
// overlap, since one wants exactly 4 letters and the other at least 5.
constexpr VerbShape kOtherVerbForms[] = {
    {u"לה", u"", 5, 99, "an infinitive"},     // להתחיל, להגיע
    {u"ל", u"ות", 5, 99, "an infinitive"},    // לראות, לעשות
    {u"ל", u"ת", 4, 4, "an infinitive"},      // ללכת, לשבת, לדעת
    {u"מת", u"", 5, 99, "a present form"},    // מתחיל, מתלבש
    {u"", u"תי", 4, 99, "a 1st person form"}, // הלכתי
    {u"", u"ו", 3, 99, "a plural form"},      // הלכו
};

// The qal infinitive ל??ו?: ללמוד, לכתוב (not ליווה, a past).
bool IsQalInfinitive(const std::u16string& w) {
    // The length is tested first, so the indices are in range. In ללמוד the ו is w[3] and the last
    // letter is ד, so it matches.
    return w.size() == 5 && w[0] == u'ל' && w[3] == u'ו' && w[4] != u'ה';
}

// An empty result means only that no listed shape fits, not that the word is a past form. The
// views returned point to string literals and stay valid.
std::string_view OtherVerbForm(const std::u16string& w) {
    if (IsQalInfinitive(w)) return "an infinitive";
    for (const VerbShape& shape : kOtherVerbForms) {
        if (w.size() < shape.minLetters || w.size() > shape.maxLetters) continue;
        if (w.substr(0, shape.starts.size()) != shape.starts) continue;
        // Sizes are unsigned, so the length is compared before the subtraction; a word shorter
        // than the ending would otherwise give a huge start position.
        if (w.size() < shape.ends.size() || w.substr(w.size() - shape.ends.size()) != shape.ends) {
            continue;
        }
        return shape.reads;
    }
    return {};
}

// Without a space, find gives npos and substr takes the whole text.
std::string FirstWord(std::string_view bytes) {
    const size_t space = bytes.find(' ');
    return std::string(bytes.substr(0, space));
}

constexpr std::string_view kVerbConvention =
    "verbs are named in the 3rd person masculine singular past (הלך, דיבר, התחיל)";

// The values are positions in lexicon.headwords. CheckDuplicates fills both maps, and the checks
// of opposites and synonym classes then use byName to get from a listed word to its headword.
struct HeadwordIndex {
    std::map<std::string, size_t> byText; // exact text, first headword of it
    std::map<std::string, size_t> byName; // NameKey of the text
};

void CheckDuplicates(const SourceLexicon& lexicon, HeadwordIndex& index,
                     std::vector<Diagnostic>& findings) {
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        const SourceHeadword& headword = lexicon.headwords[h];
        // emplace does not replace an existing entry, so the map keeps the first headword, and a
        // third one of the same text is also reported against the first.
        auto [first, inserted] = index.byText.emplace(headword.text.bytes, h);
        if (!inserted) {
            Add(findings, headword.text.at,
                "headword " + Quoted(headword.text.bytes) + " is given again (first at " +
                    Place(lexicon, lexicon.headwords[first->second].text.at) + ")");
        }
        // Headwords that differ only in '-' and space share a name here without a finding; the
        // first of them is the one that later lookups reach.
        index.byName.emplace(NameKey(headword.text.bytes), h);
    }
}

// How the senses of a headword are named, and that each names itself first.
void CheckNaming(const SourceHeadword& headword, std::vector<Diagnostic>& findings) {
    // The count takes in hidden and unnamed senses, although the loop skips them. A headword with
    // one listed and one hidden sense is thus held to the rules for several senses.
    const size_t senses = headword.senses.size();
    std::map<std::string, const SourceSense*> names;
    for (const SourceSense& sense : headword.senses) {
        if (!sense.hasWord || sense.code == kHiddenClass) continue;
        const std::string name = NameKey(sense.word.bytes);
        const bool isHeadword = name == NameKey(headword.text.bytes);
        if (senses == 1 && !isHeadword) {
            Add(findings, sense.word.at,
                "the only sense of " + Quoted(headword.text.bytes) + " is named " +
                    Quoted(sense.word.bytes) +
                    "; a headword with one sense names it with the headword itself");
        }
        if (senses > 1 && isHeadword) {
            Add(findings, sense.word.at,
                Quoted(headword.text.bytes) + " has " + std::to_string(senses) +
                    " senses, and this one is named with the headword itself; name each with a "
                    "word that tells it apart");
        }
        // names points into headword.senses, which does not change during the check. Comparing by
        // NameKey makes names that differ only in '-' and space count as the same.
        auto [first, inserted] = names.emplace(name, &sense);
        if (!inserted) {
            Add(findings, sense.word.at,
                "a second sense of " + Quoted(headword.text.bytes) + " is named " +
                    Quoted(sense.word.bytes) + " (first at line " +
                    std::to_string(first->second->word.at.line) + ")");
        }
        // It is enough here that the word stands anywhere in the list. A wrong place is reported
        // by CheckWords, so one mistake does not give two findings. A sense without words has
        // nothing to list and is left alone.
        if (senses > 1 && !isHeadword && !sense.words.empty() &&
            std::none_of(sense.words.begin(), sense.words.end(), [&](const SourceWord& word) {
                return NameKey(word.text.bytes) == name;
            })) {
            Add(findings, sense.words.front().text.at,
                "the sense " + Quoted(sense.word.bytes) +
                    " does not list its own word first; a sense named with another word than "
                    "the headword lists that word first");
        }
        if (sense.code == kVerbClass) {
            // A verb phrase is judged by its first word, where the verb is expected; the words
            // after it have no influence.
            const std::string_view reads = OtherVerbForm(Letters(FirstWord(sense.word.bytes)));
            if (!reads.empty()) {
                Add(findings, sense.word.at,
                    "the verb sense " + Quoted(sense.word.bytes) + " is named by " +
                        std::string(reads) + "; " + std::string(kVerbConvention));
            }
        }
    }
}

// The words of one sense: the headword and the sense word are not listed (but for the sense
// word as the first word of a sense that it names), no word twice, at least two words.
void CheckWords(const SourceHeadword& headword, const SourceSense& sense,
                std::vector<Diagnostic>& findings) {
    // Repeats are found by the exact bytes, while the comparisons with the headword and the sense
    // word go by NameKey.
    std::map<std::string, const SourceWord*> seen;
    const std::string headwordName = NameKey(headword.text.bytes);
    const std::string senseName = sense.hasWord ? NameKey(sense.word.bytes) : std::string();
    for (size_t k = 0; k < sense.words.size(); ++k) {
        const SourceWord& word = sense.words[k];
        const std::string name = NameKey(word.text.bytes);
        auto [first, inserted] = seen.emplace(word.text.bytes, &word);
        if (!inserted) {
            Add(findings, word.text.at,
                Quoted(word.text.bytes) + " is listed twice in this sense (first at line " +
                    std::to_string(first->second->at.line) + ")");
            // A repeated word gets this one finding; the tests below have already seen its first
            // occurrence.
            continue;
        }
        // This test comes first, so when headword and sense word have the same name, the word is
        // reported as the headword, whatever its place.
        if (name == headwordName) {
            Add(findings, word.text.at,
                "the sense lists its own headword " + Quoted(word.text.bytes));
        } else if (sense.hasWord && name == senseName && k > 0) {
            // k counts from 0 and the message from 1: a word at k = 2 stands at place 3.
            Add(findings, word.text.at,
                "the sense's own word " + Quoted(word.text.bytes) + " stands at place " +
                    std::to_string(k + 1) + "; list it first");
        }
    }
    // A sense with no words at all is allowed; only a list of exactly one is a finding.
    if (sense.words.size() == 1) {
        Add(findings, SenseAt(sense),
            "the sense " + (sense.hasWord ? Quoted(sense.word.bytes) + " " : std::string()) +
                "lists one word; a sense with words lists at least 2");
    }
}

// Opposites are mutual: where a sense of A gives B as an opposite and B is a headword, some
// sense of B gives A (its headword or the sense's word) as an opposite.
void CheckOpposites(const SourceLexicon& lexicon, const HeadwordIndex& index,
                    std::vector<Diagnostic>& findings) {
    // One set for each headword, with the opposites of all its senses together. They are collected
    // before anything is compared, because the headword to look at may come later in the lexicon.
    std::vector<std::set<std::string>> opposites(lexicon.headwords.size());
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        for (const SourceSense& sense : lexicon.headwords[h].senses) {
            for (const SourceWord& word : sense.words) {
                if (word.relation == kOppositeRelation) {
                    opposites[h].insert(NameKey(word.text.bytes));
                }
            }
        }
    }
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            for (const SourceWord& word : sense.words) {
                if (word.relation != kOppositeRelation) continue;
                auto other = index.byName.find(NameKey(word.text.bytes));
                // A word that is no headword has no senses that could list anything back.
                if (other == index.byName.end()) continue;
                const std::set<std::string>& back = opposites[other->second];
                // Either name will do: if the sense S of A gives B as an opposite, B may list A or
                // S in any of its senses.
                if (back.count(NameKey(headword.text.bytes)) ||
                    (sense.hasWord && back.count(NameKey(sense.word.bytes)))) {
                    continue;
                }
                Add(findings, word.text.at,
                    Quoted(word.text.bytes) + " is an opposite of " + Quoted(headword.text.bytes) +
                        " here, but the headword " + Quoted(word.text.bytes) +
                        " lists no opposite " + Quoted(headword.text.bytes) +
                        (sense.hasWord && sense.word.bytes != headword.text.bytes
                             ? " or " + Quoted(sense.word.bytes)
                             : std::string()) +
                        " (it is at " + Place(lexicon, lexicon.headwords[other->second].text.at) +
                        ")");
            }
        }
    }
}

// --- Spelling and word class ---

bool IsHebrewLetter(char16_t c) {
    // The range runs from alef to tav and includes the final forms of the letters.
    return c >= u'\u05D0' && c <= u'\u05EA';
}
bool IsPoint(char16_t c) {
    // Maqaf lies inside this range but is excepted, because SpellerWords splits at it; taken as a
    // point it would be dropped and would join two words into one.
    return c >= u'\u0591' && c <= u'\u05C7' && c != u'\u05BE';
}

// The Hebrew words of a text for the speller: split at blanks, '-' and maqaf, points dropped,
// punctuation at either end dropped (a geresh after a letter is kept: ג'ירפה, בראנץ'). Words
// without a Hebrew letter are not checked.
std::vector<std::string> SpellerWords(std::string_view bytes) {
    std::u16string text;
    Utf8ToUtf16(Cp1255ToUtf8(bytes), text);
    std::vector<std::string> words;
    std::u16string word;
    // Trims the collected word, keeps it if any letter remains, and clears it for the next.
    // Characters between the first and the last letter are left as they are.
    auto flush = [&] {
        size_t first = 0;
        size_t last = word.size();
        while (first < last && !IsHebrewLetter(word[first])) ++first;
        // The apostrophe is kept only behind something that remains: in (בראנץ') the brackets go
        // and the geresh stays. A word without a Hebrew letter has first at its end already, so
        // nothing is added.
        while (last > first && !IsHebrewLetter(word[last - 1]) &&
               !(word[last - 1] == u'\'' && last - 1 > first)) {
            --last;
        }
        if (first < last) words.push_back(Utf16ToUtf8(word.substr(first, last - first)));
        word.clear();
    };
    for (char16_t c : text) {
        if (c == u' ' || c == u'-' || c == u'\u05BE') {
            // Several separators in a row only flush an empty word, which adds nothing.
            flush();
        } else if (!IsPoint(c)) {
            word.push_back(c);
        }
    }
    // The last word has no separator behind it, so it is flushed here.
    flush();
    return words;
}

// Whether hspell's readings of a sense word agree with the sense's class. A word read in several
// classes agrees with any of them. hspell files many adjectives as nouns (צעיר, עשיר, מתוק), so
// an adjective agrees with a noun's reading; the present of a verb serves as a noun and an
// adjective (שומר, מעניין); adverbs come from adjectives and nouns (מהר, אגב, ממש), prepositions
// and particles from nouns in construct (קודם); the classes that hspell does not tell apart
// (pronoun, particle, preposition, other) agree with its class of other words. An interjection
// is a word of any class used as a call (סליחה, נכון, סבבה), and a sense without a class is not
// compared either.
bool ClassAgrees(uint8_t code, const WordAnalysis& a) {
    switch (code) {
    case kNounClass:
        return a.noun || a.participle;
    case kAdjectiveClass:
        return a.adjective || a.noun || a.participle;
    case kVerbClass:
        return a.verb || a.participle;
    case kAdverbClass:
        return a.other || a.adjective || a.noun;
    case kNoClass:
    case kInterjectionClass:
        return true;
    default:
        // Interjection lies within this range but was answered above, so pronoun, particle,
        // preposition and other are the classes compared here. A code outside the range, such as
        // one written as a number, always agrees.
        return code >= kPronounClass && code <= kOtherClass ? a.other || a.noun : true;
    }
}

std::string_view ClassName(uint8_t code) {
    const std::string_view name = NameOfCode(kWordClasses, code);
    // A source may give a class as a number that has no name in the table; the message then needs
    // other words.
    return name.empty() ? std::string_view("this class") : name;
}

std::string ReadingsOf(const WordAnalysis& a) {
    std::string out;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!out.empty()) out += ", ";
        out += name;
    };
    add(a.noun, "noun");
    add(a.adjective, "adjective");
    add(a.verb, "verb");
    add(a.participle, "present of a verb");
    add(a.other, "other word");
    // A word with both a noun and a verb reading gives "noun, verb"; the order is that of the
    // calls above.
    return out.empty() ? "no class" : out;
}

// The exceptions of the lexicon, found by word: an exception of one source's file holds for the
// words of every source, since they make one lexicon. One given again in another file is a
// finding at the later place.
struct ExceptionTable {
    // The pointers lead into the vectors given to IndexExceptions, so that used can be set through
    // them. Those vectors must not grow or move while the table is in use.
    std::map<std::string, LintException*> spelling;
    std::map<std::pair<std::string, uint8_t>, LintException*> classes;
};

ExceptionTable IndexExceptions(const SourceLexicon& lexicon, std::vector<LintExceptions>& all,
                               std::vector<Diagnostic>& findings) {
    ExceptionTable table;
    for (LintExceptions& file : all) {
        for (LintException& entry : file.entries) {
            // operator[] makes a null pointer for a new key, and first refers to that place in the
            // map. A null therefore means that this exception is the first of its kind, and the
            // assignment below stores it.
            LintException*& first = entry.kind == LintException::Spelling
                                        ? table.spelling[entry.word]
                                        : table.classes[std::pair(entry.word, entry.senseClass)];
            if (!first) {
                first = &entry;
                continue;
            }
            // Without this, the last loop of CheckWithAnalyser would report the same entry once
            // more as no longer needed.
            entry.used = true; // the finding says enough
            Add(findings, entry.at,
                "the exception for '" + entry.word + "' is given again (first at " +
                    Place(lexicon, first->at) +
                    "); the exceptions of every source hold for "
                    "the whole lexicon");
        }
    }
    return table;
}

// Where a text to be spelt stands.
struct SpeltText {
    // A view into the lexicon, not a copy, so the lexicon has to outlive the list.
    std::string_view bytes;
    Location at;
};

// The order is that of the source: a headword, then each sense word with its words. The speller
// reports an unknown word at its first place in this order.
std::vector<SpeltText> TextsToSpell(const SourceLexicon& lexicon) {
    std::vector<SpeltText> texts;
    for (const SourceHeadword& headword : lexicon.headwords) {
        texts.push_back({headword.text.bytes, headword.text.at});
        for (const SourceSense& sense : headword.senses) {
            if (sense.hasWord) texts.push_back({sense.word.bytes, sense.word.at});
            for (const SourceWord& word : sense.words) {
                texts.push_back({word.text.bytes, word.text.at});
            }
        }
    }
    return texts;
}

// Collects the distinct words, has them analysed in one call, then checks spelling, classes and
// unused exceptions in that order. It returns false only when the analyser fails or answers a
// wrong number of words; findings are no failure.
bool CheckWithAnalyser(const SourceLexicon& lexicon, std::vector<LintExceptions>& exceptions,
                       const AnalyseWords& analyse, LintReport& report, std::string& error) {
    const std::vector<SpeltText> texts = TextsToSpell(lexicon);
    std::map<std::string, size_t> wordIndex;
    std::vector<std::string> words;
    auto indexOf = [&](const std::string& word) {
        // words.size() is read before the word is added, so it is the place the word will get: the
        // third distinct word gets 2. analyses is indexed by the same numbers.
        auto [it, inserted] = wordIndex.emplace(word, words.size());
        if (inserted) words.push_back(word);
        return it->second;
    };
    for (const SpeltText& text : texts) {
        for (const std::string& word : SpellerWords(text.bytes)) indexOf(word);
    }
    // Sense words of one word are analysed for their class too.
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            if (!sense.hasWord) continue;
            const std::vector<std::string> parts = SpellerWords(sense.word.bytes);
            if (!parts.empty()) indexOf(parts.front());
        }
    }
    std::vector<WordAnalysis> analyses;
    if (!analyse(words, analyses, error)) return false;
    // Answers belong to words by position alone, so with a different count there is no telling
    // which answer is whose.
    if (analyses.size() != words.size()) {
        error = "the word analyser answered " + std::to_string(analyses.size()) + " words of " +
                std::to_string(words.size());
        return false;
    }

    ExceptionTable table = IndexExceptions(lexicon, exceptions, report.findings);
    // excepted holds each word once, however often it occurs, for the share at the end. reported
    // limits an unknown word to one finding for each source file.
    std::set<std::string> excepted;
    std::set<std::pair<uint32_t, std::string>> reported;
    for (const SpeltText& text : texts) {
        for (const std::string& word : SpellerWords(text.bytes)) {
            if (analyses[wordIndex[word]].known) continue;
            // Exceptions are looked up by the word as SpellerWords gives it, so each part of a
            // phrase needs an exception of its own.
            auto exception = table.spelling.find(word);
            if (exception != table.spelling.end()) {
                exception->second->used = true;
                excepted.insert(word);
                continue;
            }
            // The insertion fails when this file already has a finding for the word; in another
            // file the word is reported again.
            if (!reported.insert({text.at.file, word}).second) continue;
            Add(report.findings, text.at,
                "'" + word + "' is not in hspell's dictionary; correct it, or except it in " +
                    "the source's .exceptions file with its reason");
        }
    }

    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            if (!sense.hasWord || sense.code == kHiddenClass) continue;
            const std::vector<std::string> parts = SpellerWords(sense.word.bytes);
            if (parts.empty()) continue;
            const WordAnalysis& first = analyses[wordIndex[parts.front()]];
            // (Unless its shape has told so already.)
            if (sense.code == kVerbClass && first.verb && !first.verbPastThirdMasc &&
                !first.participle && OtherVerbForm(Letters(FirstWord(sense.word.bytes))).empty()) {
                // A verb reading alone is not enough for this finding: it needs a word with
                // neither a past 3rd person masculine singular nor a present reading. A word that
                // can be read in several ways passes if one of them fits.
                Add(report.findings, sense.word.at,
                    "hspell reads the verb sense " + Quoted(sense.word.bytes) +
                        " only as another form of a verb; " + std::string(kVerbConvention));
            }
            // A phrase's class is not its first word's; a word read only with a prefix has
            // no class of its own.
            const bool classified =
                first.noun || first.adjective || first.verb || first.participle || first.other;
            // The finding above also covers the first word of a phrase, but from here on only
            // senses of a single word are compared.
            if (parts.size() != 1 || !classified || ClassAgrees(sense.code, first)) continue;
            // The class is part of the key, so an exception for a word as an adverb does not cover
            // a sense of the same word as a verb.
            auto exception = table.classes.find({parts.front(), sense.code});
            if (exception != table.classes.end()) {
                exception->second->used = true;
                excepted.insert(parts.front());
                continue;
            }
            Add(report.findings, sense.word.at,
                "the sense " + Quoted(sense.word.bytes) + " has the class " +
                    std::string(ClassName(sense.code)) + ", but hspell reads it only as " +
                    ReadingsOf(first) + "; correct its class, or except it in the source's " +
                    ".exceptions file with its reason");
        }
    }

    // This has to follow both the spelling and the class loop, since they are what marks
    // exceptions as used.
    for (const LintExceptions& file : exceptions) {
        for (const LintException& entry : file.entries) {
            if (entry.used) continue;
            Add(report.findings, entry.at,
                "the exception for '" + entry.word + "' is no longer needed: " +
                    (entry.kind == LintException::Spelling
                         ? "hspell takes the word, or the source no longer has it"
                         : "hspell agrees with the class, or the source no longer has the "
                           "sense"));
        }
    }

    report.analysed = true;
    report.distinctWords = words.size();
    // A word excepted for its spelling and for its class counts once, because excepted is a set of
    // words.
    report.exceptedWords = excepted.size();
    // An empty lexicon has no words to divide by and gets a share of 0. With 3 of 200 words the
    // share is 0.015, written as 1.50%.
    const double share = words.empty() ? 0.0 : double(excepted.size()) / double(words.size());
    char line[160];
    std::snprintf(line, sizeof line, "%zu of %zu distinct words excepted (%.2f%%, at most %.0f%%)",
                  excepted.size(), words.size(), share * 100.0, kMaxExceptedShare * 100.0);
    report.notes.push_back(line);
    if (share >= kMaxExceptedShare) {
        // The finding concerns all exceptions together but needs one place, so it goes to the
        // first entry of the first file that has any, and the break keeps it single.
        for (const LintExceptions& file : exceptions) {
            if (file.entries.empty()) continue;
            Add(report.findings, file.entries.front().at,
                std::string("the exceptions cover too many words: ") + line +
                    "; correct words instead");
            break;
        }
    }
    return true;
}

// Turns a byte offset into a column that counts characters from 1. NextCodePoint moves at forward
// by a whole character, so a Hebrew letter counts once although it takes two bytes in UTF-8.
uint32_t CharacterColumn(std::string_view line, size_t byte) {
    uint32_t column = 1;
    for (size_t at = 0; at < byte && at < line.size();) {
        NextCodePoint(line, at);
        ++column;
    }
    return column;
}

bool HasFeature(const hebrew::HspellAnalysis& analysis, std::string_view feature) {
    return std::find(analysis.features.begin(), analysis.features.end(), feature) !=
           analysis.features.end();
}

} // namespace

// Folds all readings of a word into flags. They add up over the readings, so a word that is both a
// noun and a verb has both flags set.
WordAnalysis FromHspell(const hebrew::HspellAnswer& answer) {
    using hebrew::PartOfSpeech;
    WordAnalysis result;
    // This comes from the verdict, not from the readings: a word can be known and still have no
    // class when each of its readings has a prefix.
    result.known = answer.verdict == hebrew::HspellVerdict::Known;
    for (const hebrew::HspellAnalysis& analysis : answer.analyses) {
        if (!analysis.prefix.empty()) continue; // a reading of another word
        switch (analysis.partOfSpeech) {
        case PartOfSpeech::Noun:
        case PartOfSpeech::ProperNoun:
            result.noun = true;
            break;
        case PartOfSpeech::Adjective:
            result.adjective = true;
            break;
        case PartOfSpeech::Other:
            result.other = true;
            break;
        case PartOfSpeech::Verb:
            // A present form sets participle and not verb, which lets ClassAgrees accept it for
            // nouns and adjectives while a plain verb reading is not accepted there.
            if (HasFeature(analysis, "הווה")) {
                result.participle = true;
                break;
            }
            result.verb = true;
            // The four features mean past, 3rd person, masculine and singular. All must stand in
            // one reading; features spread over several readings do not make the form.
            if (HasFeature(analysis, "עבר") && HasFeature(analysis, "3") &&
                HasFeature(analysis, "ז") && HasFeature(analysis, "יחיד")) {
                result.verbPastThirdMasc = true;
            }
            break;
        case PartOfSpeech::Unknown:
            break;
        }
    }
    return result;
}

// Adds the entries of one exceptions file to exceptions. A bad line gives an error and is left
// out, and reading goes on, so one run shows the mistakes of all lines. fileIndex is the
// exceptions file itself, for the locations; sourceFile is stored as given.
void ParseExceptions(std::string_view text, uint32_t fileIndex, uint32_t sourceFile,
                     LintExceptions& exceptions, std::vector<Diagnostic>& errors) {
    exceptions.sourceFile = sourceFile;
    // A byte order mark would otherwise become part of the first field, and the kind of the first
    // exception would not be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    uint32_t number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Counted before blank lines and comments are passed over, so the number is the line's
        // real place in the file.
        ++number;
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] != '#') {
            // The whole line is split, not the part from first on, so blanks before the kind stay
            // in the field and make it unknown.
            const std::vector<std::string_view> fields = SplitAt(line, '\t');
            // Each earlier field counts with its tab. In spelling, tab, שלום, tab, reason, the
            // reason starts at byte 9 + 8 + 1 = 18, which CharacterColumn turns into column 15,
            // since the four letters take eight bytes.
            auto at = [&](size_t field) {
                size_t byte = 0;
                for (size_t k = 0; k < field && k < fields.size(); ++k) {
                    byte += fields[k].size() + 1;
                }
                return Location{fileIndex, number, CharacterColumn(line, byte)};
            };
            auto fail = [&](size_t field, std::string message) {
                Diagnostic diagnostic;
                diagnostic.at = at(field);
                diagnostic.message = std::move(message);
                errors.push_back(std::move(diagnostic));
            };
            LintException entry;
            entry.at = at(0);
            const bool isClass = fields[0] == "class";
            const size_t expected = isClass ? 4 : 3;
            // The order of these tests matters: the number of fields is settled before fields[1]
            // and the class field are read.
            if (fields[0] != "spelling" && !isClass) {
                fail(0, "unknown exception '" + std::string(fields[0]) +
                            "'; a line is spelling<TAB>WORD<TAB>reason or "
                            "class<TAB>WORD<TAB>CLASS<TAB>reason");
            } else if (fields.size() != expected) {
                fail(0, std::string(fields[0]) + " exception with " +
                            std::to_string(fields.size()) + " tab-separated fields, not " +
                            std::to_string(expected) +
                            (isClass ? " (class WORD CLASS reason)" : " (spelling WORD reason)"));
            } else if (fields[1].empty()) {
                // An empty word would be stored and never match anything.
                fail(1, "exception without its word");
            } else if (fields.back().find_first_not_of(" ") == std::string_view::npos) {
                fail(fields.size() - 1, "exception without its reason");
            } else {
                entry.kind = isClass ? LintException::Class : LintException::Spelling;
                entry.word = std::string(fields[1]);
                entry.reason = std::string(fields.back());
                bool ok = true;
                if (isClass) {
                    // Besides the names, CodeByName takes a decimal number up to 255, so a class
                    // without a name can be excepted too.
                    const auto code = CodeByName(kWordClasses, fields[2]);
                    if (!code) {
                        fail(2, "unknown word class '" + std::string(fields[2]) + "'");
                        ok = false;
                    } else {
                        entry.senseClass = *code;
                    }
                }
                // This finds repeats among the entries read into this object; those between
                // different files are found by IndexExceptions. Testing ok first limits a repeated
                // line to one error.
                for (const LintException& earlier : exceptions.entries) {
                    if (ok && earlier.kind == entry.kind && earlier.word == entry.word &&
                        earlier.senseClass == entry.senseClass) {
                        fail(1, "exception given again (first at line " +
                                    std::to_string(earlier.at.line) + ")");
                        ok = false;
                    }
                }
                if (ok) exceptions.entries.push_back(std::move(entry));
            }
        }
        // The last line may lack its line break; end is then the size of the text and the loop
        // stops. After a final line break one empty line is read, and passed over.
        if (end == text.size()) break;
    }
}

// Two headwords that list each other as synonyms do so in senses of one class: where a sense of
// A lists B and B is a headword whose senses list A, one of those senses has the class of A's.
void CheckSynonymClasses(const SourceLexicon& lexicon, const HeadwordIndex& index,
                         std::vector<Diagnostic>& findings) {
    for (const SourceHeadword& headword : lexicon.headwords) {
        const std::string name = NameKey(headword.text.bytes);
        for (const SourceSense& sense : headword.senses) {
            for (const SourceWord& word : sense.words) {
                if (!IsSynonymRelation(word.relation)) continue;
                auto other = index.byName.find(NameKey(word.text.bytes));
                if (other == index.byName.end()) continue;
                const SourceHeadword& target = lexicon.headwords[other->second];
                // A headword that lists itself is reported by CheckWords and would say nothing
                // about two classes here.
                if (&target == &headword) continue;
                bool listsBack = false;
                bool agrees = false;
                uint8_t theirs = 0;
                for (const SourceSense& back : target.senses) {
                    for (const SourceWord& listed : back.words) {
                        if (!IsSynonymRelation(listed.relation) ||
                            NameKey(listed.text.bytes) != name)
                            continue;
                        // Only the class of the first sense that lists back is kept, for the
                        // message; agrees looks at all of them.
                        if (!listsBack) theirs = back.code;
                        listsBack = true;
                        agrees = agrees || back.code == sense.code;
                    }
                }
                // A synonym given on one side only is no finding, and one sense of the same class
                // is enough even if others differ.
                if (!listsBack || agrees) continue;
                // The loop reaches a pair from both headwords. If a noun sense of A and a verb
                // sense of B are the only ones listing each other, each of the two places gets a
                // finding.
                Add(findings, word.text.at,
                    Quoted(word.text.bytes) + " and " + Quoted(headword.text.bytes) +
                        " list each other as synonyms, but in senses of other classes: " +
                        std::string(ClassName(sense.code)) + " here, " +
                        std::string(ClassName(theirs)) + " at " + Place(lexicon, target.text.at));
            }
        }
    }
}

void CheckStructure(const SourceLexicon& lexicon, std::vector<Diagnostic>& findings) {
    HeadwordIndex index;
    // This has to run first, because it fills the index that the last two checks look words up in.
    CheckDuplicates(lexicon, index, findings);
    for (const SourceHeadword& headword : lexicon.headwords) {
        CheckNaming(headword, findings);
        for (const SourceSense& sense : headword.senses) CheckWords(headword, sense, findings);
    }
    CheckOpposites(lexicon, index, findings);
    CheckSynonymClasses(lexicon, index, findings);
}

// Adds to words without clearing it, so several lists can be read into one set. Blank lines and
// lines starting with # are passed over.
void ReadWordList(std::string_view text, std::set<std::string>& words) {
    for (std::string_view line : SplitAt(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const size_t last = line.find_last_not_of(" \t");
        // Blanks at both ends are dropped, those inside a phrase stay. A word given twice is
        // stored once.
        words.emplace(line.substr(first, last - first + 1));
    }
}

// Finds words of the common list that the lexicon uses but has no headword for. Each gap is given
// once, at the first place the text occurs.
std::vector<ClosureGap> FindClosureGaps(const SourceLexicon& lexicon,
                                        const std::set<std::string>& common) {
    std::set<std::string> headwords;
    for (const SourceHeadword& headword : lexicon.headwords) {
        headwords.insert(NameKey(headword.text.bytes));
    }
    std::vector<ClosureGap> gaps;
    std::set<std::string> seen;
    auto check = [&](const SourceText& text) {
        // Headwords are compared by NameKey, so a compound written with a space is covered by a
        // headword with '-'. Repeats are told by exact bytes.
        if (headwords.count(NameKey(text.bytes)) || !seen.insert(text.bytes).second) return;
        std::string word = Cp1255ToUtf8(text.bytes);
        // common is compared in UTF-8 and by exact text, unlike the headwords above.
        if (common.count(word)) gaps.push_back({std::move(word), text.at});
    };
    for (const SourceHeadword& headword : lexicon.headwords) {
        for (const SourceSense& sense : headword.senses) {
            if (sense.hasWord) check(sense.word);
            for (const SourceWord& word : sense.words) check(word.text);
        }
    }
    return gaps;
}

// Without an analyser only the structure is checked, and the exceptions stay unused and
// unreported. On false, report already holds the structure findings, not yet sorted.
bool Lint(const SourceLexicon& lexicon, std::vector<LintExceptions>& exceptions,
          const AnalyseWords* analyse, LintReport& report, std::string& error) {
    CheckStructure(lexicon, report.findings);
    if (analyse) {
        if (!CheckWithAnalyser(lexicon, exceptions, *analyse, report, error)) return false;
    }
    // The checks add findings in their own order; sorting brings them into the order of the
    // sources. Being stable, it keeps findings at the same place in the order in which the checks
    // made them.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return std::tie(a.at.file, a.at.line, a.at.column) <
                                std::tie(b.at.file, b.at.line, b.at.column);
                     });
    return true;
}

} // namespace thes::tools
