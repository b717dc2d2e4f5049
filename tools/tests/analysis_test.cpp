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

TEST(Analysis, OrdersAndMergesTheReadingsOfBothSources) {
    // hspell's answers, as hspell 1.4 gives them.
    const HspellAnswer glad =
        ParseHspellAnswer({"*", "מילה חוקית: שמחים", "\tשימח(פ,נ,2,יחיד,ציווי,כינוי/ז,3,רבים)",
                           "\tשמח(פ,ז,רבים,הווה)"});
    const std::vector<WordAnalysis> gladReadings = AnalyseWord("שמחים", &glad);
    ASSERT_GE(gladReadings.size(), 3u);
    // The reading without an object suffix first, then the suffixed one, then ש + מחים.
    EXPECT_EQ(gladReadings[0].base, "שמח");
    EXPECT_TRUE(gladReadings[0].inflected);
    EXPECT_EQ(SourceName(gladReadings[0].sources), "hspell");
    EXPECT_EQ(gladReadings[0].partsOfSpeech, std::vector<PartOfSpeech>{PartOfSpeech::Verb});
    EXPECT_EQ(gladReadings[1].base, "שימח");
    EXPECT_EQ(gladReadings[2].prefix, "ש");
    EXPECT_EQ(gladReadings[2].base, "מחים");
    EXPECT_EQ(SourceName(gladReadings[2].sources), "prefixes");

    const HspellAnswer house =
        ParseHspellAnswer({"*", "צירוף חוקי: וב+בית", "\tבית(ע,ז,יחיד)", "\tבית(ע,ז,יחיד,סמיכות)"});
    const std::vector<WordAnalysis> houseReadings = AnalyseWord("ובבית", &house);
    ASSERT_EQ(houseReadings.size(), 2u);
    EXPECT_EQ(houseReadings[0].prefix, "ו");
    EXPECT_EQ(houseReadings[0].base, "בבית");
    EXPECT_EQ(houseReadings[1].prefix, "וב");
    EXPECT_EQ(houseReadings[1].base, "בית");
    EXPECT_TRUE(houseReadings[1].articleMayBeHidden);
    EXPECT_EQ(SourceName(houseReadings[1].sources), "prefixes+hspell");

    // A word read whole by hspell: its lemma before any prefix split; the word itself is not a
    // reading of its own (the exact lookup is).
    const HspellAnswer number =
        ParseHspellAnswer({"*", "מילה חוקית: מספר", "\tמספר(ע,ז,יחיד)", "\tסיפר(פ,ז,יחיד,הווה)",
                           "צירוף חוקי: מ+ספר", "\tסיפר(פ,מקור)", "\tספר(ע,ז,יחיד)"});
    const std::vector<WordAnalysis> numberReadings = AnalyseWord("מספר", &number);
    ASSERT_EQ(numberReadings.size(), 2u);
    EXPECT_EQ(numberReadings[0].base, "סיפר");
    EXPECT_EQ(numberReadings[0].prefix, "");
    EXPECT_EQ(numberReadings[1].base, "ספר");
    EXPECT_EQ(numberReadings[1].prefix, "מ");

    // Without hspell, or when it rejects the word, the prefix rules alone.
    const HspellAnswer rejected = ParseHspellAnswer({"# ובבית 0"});
    for (const HspellAnswer* answer : {static_cast<const HspellAnswer*>(nullptr), &rejected}) {
        const std::vector<WordAnalysis> alone = AnalyseWord("ובבית", answer);
        ASSERT_EQ(alone.size(), 2u);
        EXPECT_EQ(SourceName(alone[1].sources), "prefixes");
    }
    EXPECT_EQ(PrefixParticles("וב", true), (std::vector<std::string>{"ו", "ב", "(ה)"}));
}

} // namespace
} // namespace thes::hebrew
