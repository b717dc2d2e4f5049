// Word analysis of Hebrew: the prefix rules in both directions (every particle and allowed
// sequence, the hidden article, the doubled ו, phrases), and the order in which the readings of
// the prefix rules and of hspell's answers (as hspell prints them) are offered.
#include <gtest/gtest.h>

#include "hebrew/analysis.h"

namespace thes::hebrew {
namespace {

bool HasSplit(const std::vector<PrefixSplit>& splits, const std::string& prefix,
              const std::string& base) {
    for (const PrefixSplit& split : splits) {
        if (split.prefix == prefix && split.base == base) return true;
    }
    return false;
}

TEST(Prefixes, StripsEveryParticleAndSequence) {
    struct Case {
        std::string word, prefix, base;
        bool articleMayBeHidden;
    };
    const Case cases[] = {
        {"ובית", "ו", "בית", false},
        {"הבית", "ה", "בית", false},
        {"בבית", "ב", "בית", true},
        {"כבית", "כ", "בית", true},
        {"לבית", "ל", "בית", true},
        {"מבית", "מ", "בית", false},
        {"שבית", "ש", "בית", false},
        {"ובבית", "וב", "בית", true},
        {"מהבית", "מה", "בית", false},
        {"ומהבית", "ומה", "בית", false},
        {"שבבית", "שב", "בית", true},
        {"כשהילדים", "כשה", "ילדים", false},
        {"וכשהילדים", "וכשה", "ילדים", false},
        {"לכשיגיע", "לכש", "יגיע", false},
        {"משהגיע", "מש", "הגיע", false},
        {"ושלבית", "ושל", "בית", true},
        {"הוורד", "ה", "ורד", false},
        {"והוורד", "וה", "ורד", false},
        {"בוורד", "ב", "ורד", true},
        {"וורד", "ו", "ורד", false},
        {"וּבַבַּיִת", "וב", "בית", true}, // points dropped
    };
    for (const Case& c : cases) {
        const std::vector<PrefixSplit> splits = SplitPrefixes(c.word);
        bool found = false;
        for (const PrefixSplit& split : splits) {
            if (split.prefix != c.prefix || split.base != c.base) continue;
            found = true;
            EXPECT_EQ(split.articleMayBeHidden, c.articleMayBeHidden) << c.word;
        }
        EXPECT_TRUE(found) << c.word << " should split as " << c.prefix << " + " << c.base;
    }
}

TEST(Prefixes, KeepsToWhatHebrewWrites) {
    // Fewer prefix letters first; the undoubled ו before the base as it stands.
    const std::vector<PrefixSplit> house = SplitPrefixes("ובבית");
    ASSERT_EQ(house.size(), 2u);
    EXPECT_EQ(house[0].prefix, "ו");
    EXPECT_EQ(house[0].base, "בבית");
    EXPECT_EQ(house[1].prefix, "וב");
    const std::vector<PrefixSplit> rose = SplitPrefixes("הוורד");
    ASSERT_EQ(rose.size(), 2u);
    EXPECT_EQ(rose[0].base, "ורד");
    EXPECT_EQ(rose[1].base, "וורד");
    // After a lone ו the next ו is the base's own.
    EXPECT_FALSE(HasSplit(SplitPrefixes("ווילון"), "ו", "ילון"));
    // The article is not written after ב, nor the conjunction after the article.
    EXPECT_FALSE(HasSplit(SplitPrefixes("בהבית"), "בה", "בית"));
    EXPECT_FALSE(HasSplit(SplitPrefixes("הובית"), "הו", "בית"));
    const std::string none[] = {
        "דבית",                         // not a prefix letter
        "בך",                           // a base of one letter
        "במים" + std::string(300, 'x'), // too long to be a word
        "",
    };
    for (const std::string& word : none) EXPECT_TRUE(SplitPrefixes(word).empty()) << word;
    // No base begins with a final form or a non-letter.
    for (const char* word : {"בםים", "ב-בית", "ב1בית", "ושמ"}) {
        for (const PrefixSplit& split : SplitPrefixes(word)) {
            EXPECT_NE(split.base.substr(0, 2), std::string("ם")) << word;
            EXPECT_NE(split.base.front(), '-') << word;
            EXPECT_NE(split.base.front(), '1') << word;
        }
    }
    EXPECT_TRUE(SplitPrefixes("ושמ").size() == 1u && SplitPrefixes("ושמ")[0].base == "שמ");
}

TEST(Prefixes, PutsThePrefixBackAsHebrewSpellsIt) {
    struct Case {
        std::string prefix, word, expected;
    };
    const Case cases[] = {
        {"וב", "מעון", "ובמעון"},   {"ה", "מעון", "המעון"},
        {"ב", "מעון", "במעון"}, // ב + ה + מעון: the article stays hidden
        {"ה", "ורד", "הוורד"},      {"ו", "ורד", "וורד"},
        {"וה", "וילה", "והווילה"},  {"ב", "ווילון", "בווילון"},
        {"ל", "בית אב", "לבית אב"}, {"ו", "ועד בית", "וועד בית"},
        {"כש", "ורד", "כשוורד"},    {"", "ורד", "ורד"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachPrefix(c.prefix, c.word), c.expected) << c.prefix << " + " << c.word;
    }
}

TEST(Prefixes, TellTheConjunctionsAVerbTakesFromPrepositionsAndTheArticle) {
    const std::pair<std::string, std::string> cases[] = {
        {"ו", "ו"},     {"ש", "ש"},  {"כש", "כש"},  {"מש", "מש"}, {"לכש", "לכש"},
        {"וכש", "וכש"}, {"ה", ""},   {"ב", ""},     {"מה", ""},   {"וב", "ו"},
        {"כשה", "כש"},  {"של", "ש"}, {"ושמ", "וש"}, {"ומה", "ו"}, {"", ""},
    };
    for (const auto& [prefix, verbal] : cases) EXPECT_EQ(VerbalPrefix(prefix), verbal) << prefix;
}

TEST(Prefixes, EveryFormRoundTrips) {
    const std::vector<PrefixForm>& forms = PrefixForms();
    for (const char* required : {"ו", "ה", "ב", "כ", "ל", "מ", "ש", "וכש", "ומה", "שב", "לכש",
                                 "כשה", "וכשה", "ושב", "מש"}) {
        EXPECT_TRUE(std::any_of(forms.begin(), forms.end(), [&](const PrefixForm& form) {
            return form.letters == required;
        })) << required;
    }
    for (size_t k = 1; k < forms.size(); ++k) {
        EXPECT_LE(forms[k - 1].letters.size(), forms[k].letters.size());
    }
    for (const PrefixForm& form : forms) {
        for (const char* base : {"בית", "ורד", "מעון"}) {
            const std::string word = AttachPrefix(form.letters, base);
            EXPECT_TRUE(HasSplit(SplitPrefixes(word), form.letters, base))
                << form.letters << " + " << base << " = " << word;
        }
    }
}

// The readings of a word given hspell's answer to it, each as prefix + base [source].
std::vector<std::string> Readings(const std::string& word, const std::vector<std::string>& said) {
    const HspellAnswer answer = ParseHspellAnswer(said);
    std::vector<std::string> readings;
    for (const WordAnalysis& analysis : AnalyseWord(word, said.empty() ? nullptr : &answer)) {
        readings.push_back(analysis.prefix + " + " + analysis.base + " [" +
                           SourceName(analysis.sources) + "]");
    }
    return readings;
}

TEST(Analysis, OrdersAndMergesTheReadingsOfBothSources) {
    // hspell's answers as hspell 1.4 gives them. A reading without an object suffix comes before
    // one with it; hspell's lemma of the word before any prefix split; the word itself is not a
    // reading of its own (the exact lookup is); without hspell, or when it rejects the word, the
    // prefix rules alone.
    struct Case {
        std::string word;
        std::vector<std::string> said;
        std::vector<std::string> readings;
    };
    const Case cases[] = {
        {"שמחים",
         {"*", "מילה חוקית: שמחים", "\tשימח(פ,נ,2,יחיד,ציווי,כינוי/ז,3,רבים)",
          "\tשמח(פ,ז,רבים,הווה)"},
         {" + שמח [hspell]", " + שימח [hspell]", "ש + מחים [prefixes]", "שמ + חים [prefixes]"}},
        {"ובבית",
         {"*", "צירוף חוקי: וב+בית", "\tבית(ע,ז,יחיד)", "\tבית(ע,ז,יחיד,סמיכות)"},
         {"ו + בבית [prefixes]", "וב + בית [prefixes+hspell]"}},
        {"מספר",
         {"*", "מילה חוקית: מספר", "\tמספר(ע,ז,יחיד)", "\tסיפר(פ,ז,יחיד,הווה)", "צירוף חוקי: מ+ספר",
          "\tסיפר(פ,מקור)", "\tספר(ע,ז,יחיד)"},
         {" + סיפר [hspell]", "מ + ספר [prefixes+hspell]"}},
        {"ובבית", {}, {"ו + בבית [prefixes]", "וב + בית [prefixes]"}},
        {"ובבית", {"# ובבית 0"}, {"ו + בבית [prefixes]", "וב + בית [prefixes]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Readings(c.word, c.said), c.readings) << c.word;

    const HspellAnswer glad = ParseHspellAnswer(cases[0].said);
    const WordAnalysis lemma = AnalyseWord("שמחים", &glad).front();
    EXPECT_TRUE(lemma.inflected);
    EXPECT_EQ(lemma.partsOfSpeech, std::vector<PartOfSpeech>{PartOfSpeech::Verb});
    EXPECT_TRUE(AnalyseWord("ובבית", nullptr)[1].articleMayBeHidden);
    EXPECT_EQ(PrefixParticles("וב", true), (std::vector<std::string>{"ו", "ב", "(ה)"}));
}

} // namespace
} // namespace thes::hebrew
