// Tests of the word a lookup remembers for the calls that follow: it answers only a word whose
// digit walk reads the same units, only while the same tables stay loaded, and never in place
// of a status that the word or the session calls for.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

class LastWord : public ::testing::Test {
  protected:
    void SetUp() override { ResetModule(); }
    void TearDown() override { ResetModule(); }
    std::string Lexicon(const std::string& name, const std::vector<FixtureSense>& senses) {
        const std::string path = dir.file(name);
        WriteFixture(path, BuildLexicon(senses));
        return path;
    }
    static std::vector<WString> Texts(std::initializer_list<const char16_t*> texts) {
        std::vector<WString> out;
        for (const char16_t* text : texts) out.push_back(W(text));
        return out;
    }
    TempDir dir;
};

// The same word in a lexicon opened in place of the first, where it has other entries.
TEST_F(LastWord, ForgottenWhenTheLexiconIsReplaced) {
    const std::string first =
        Lexicon("first.thes", {{"dog", 0, "hound", {{"cur", 128}}}, {"eel", 0, "fish", {}}});
    const std::string second = Lexicon(
        "second.thes",
        {{"ant", 0, "bug", {}}, {"dog", 2, "trail", {{"tail", 129}}}, {"emu", 0, "bird", {}}});
    {
        HostSession host(first);
        EXPECT_EQ(Check(host.session, LookupSenses, W(u"dog")).texts, Texts({u"hound"}));
        EXPECT_EQ(Check(host.session, LookupSynonyms, W(u"dog")).texts, Texts({u"cur"}));
    }
    HostSession host(second);
    const Answer senses = Check(host.session, LookupSenses, W(u"dog"));
    EXPECT_EQ(senses.texts, Texts({u"trail"}));
    EXPECT_EQ(senses.codes, (std::vector<uint32_t>{2}));
    const Answer words = Check(host.session, LookupSynonyms, W(u"dog"));
    EXPECT_EQ(words.texts, Texts({u"tail"}));
    EXPECT_EQ(words.codes, (std::vector<uint32_t>{129}));
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"eel")).status, StatusNotFound);
}

// Words whose walks read other units than the remembered one, in turn with it: each gets its
// own answer. Digits are dropped, so "do1g" is looked up as "dog" and gets its answer too.
TEST_F(LastWord, EachWordItsOwnAnswer) {
    HostSession host(Lexicon("words.thes", {{"do", 1, "act", {}},
                                            {"dog", 0, "hound", {}},
                                            {"dogs", 0, "pack", {}},
                                            {"og", 0, "ogre", {}}}));
    ASSERT_EQ(host.openStatus, StatusOk);
    struct Case {
        const char16_t* word;
        const char16_t* sense; // nullptr: not found
    };
    const Case cases[] = {
        {u"dog", u"hound"}, {u"do", u"act"},     {u"dog", u"hound"},  {u"dogs", u"pack"},
        {u"dog", u"hound"}, {u"do1g", u"hound"}, {u"dog", u"hound"},  {u"d", nullptr},
        {u"dog", u"hound"}, {u"og", u"ogre"},    {u"dog1", u"hound"}, {u"dogx", nullptr},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Answer answer = Check(host.session, LookupSenses, W(cases[k].word));
        if (cases[k].sense == nullptr) {
            EXPECT_EQ(answer.status, StatusNotFound);
        } else {
            EXPECT_EQ(answer.texts, Texts({cases[k].sense}));
        }
    }
}

// A word of more than 100 units is looked up as its first 100, here "do" among points: whatever
// follows them gets the same answer, and a word that differs within them its own ("dog").
TEST_F(LastWord, WordsCutAtTheirHundredthUnit) {
    HostSession host(Lexicon("long.thes", {{"do", 1, "act", {}}, {"dog", 0, "hound", {}}}));
    ASSERT_EQ(host.openStatus, StatusOk);
    const WString points(60, 0x05B8);
    const WString hundred = W(u"d") + points + W(u"o") + WString(38, 0x05B8);
    ASSERT_EQ(hundred.size(), 100u);
    WString changed = hundred;
    changed[99] = u'g';
    struct Case {
        WString word;
        const char16_t* sense;
    };
    const Case cases[] = {
        {hundred + W(u"g"), u"act"}, {hundred + W(u"xyz"), u"act"}, {changed + W(u"x"), u"hound"},
        {hundred, u"act"},           {changed, u"hound"},           {hundred + W(u"1"), u"act"},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Check(host.session, LookupSenses, cases[k].word).texts, Texts({cases[k].sense}));
    }
}

// The words of each sense, asked for right after the word's senses (from the remembered run)
// and after another word's (searched again), are the same: for a run with a hidden entry among
// its senses, for one with many senses, for a word whose walk is too long to be remembered, and
// for sense numbers outside the list.
TEST_F(LastWord, WordsOfTheRememberedRunAsSearchedAgain) {
    std::vector<FixtureSense> senses = {
        {"dog", 0, "hound", {{"cur", 128}, {"hound", 128}}},
        {"dog", 130, "hidden", {{"secret", 128}}},
        {"dog", 2, "trail", {{"tail", 129}, {"track", 65}}},
    };
    for (int k = 0; k < 10; ++k) {
        senses.push_back({"many",
                          static_cast<uint8_t>(k),
                          "sense" + std::to_string(k),
                          {{"word" + std::to_string(k), 128}}});
    }
    HostSession host(Lexicon("runs.thes", senses));
    ASSERT_EQ(host.openStatus, StatusOk);
    // "dog" with 130 digits behind it is looked up as "dog", but its walk is too long to keep.
    const WString words[] = {W(u"dog"), W(u"many"), W(u"dog") + WString(130, u'1')};
    for (const WString& word : words) {
        for (int32_t senseIndex = -1; senseIndex <= 11; ++senseIndex) {
            SCOPED_TRACE(senseIndex);
            Check(host.session, LookupSenses, W(u"other"));
            const Answer searched = Check(host.session, LookupSynonyms, word, senseIndex);
            ASSERT_EQ(Check(host.session, LookupSenses, word).status, StatusOk);
            const Answer remembered = Check(host.session, LookupSynonyms, word, senseIndex);
            EXPECT_EQ(remembered.status, searched.status);
            EXPECT_EQ(remembered.texts, searched.texts);
            EXPECT_EQ(remembered.codes, searched.codes);
        }
    }
    // The two listed senses of "dog" and the words of each, the repeated sense word left out.
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"dog")).texts, Texts({u"hound", u"trail"}));
    EXPECT_EQ(Check(host.session, LookupSynonyms, W(u"dog"), 0).texts, Texts({u"cur"}));
    EXPECT_EQ(Check(host.session, LookupSynonyms, W(u"dog"), 1).texts, Texts({u"tail", u"track"}));
}

// The statuses that the word or the session call for come first, whatever was remembered. A
// session that closes the lexicon is refused even while another keeps the same tables loaded.
TEST_F(LastWord, StatusesBeforeTheRememberedAnswer) {
    const std::string path = Lexicon("status.thes", {{"dog", 0, "hound", {{"cur", 128}}}});
    HostSession keeper(path);
    HostSession host(path);
    ASSERT_EQ(host.openStatus, StatusOk);
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"dog")).status, StatusOk);
    EXPECT_EQ(Check(host.session, LookupSynonyms, W(u"dog"), 1).status, StatusModuleError);
    EXPECT_EQ(Check(host.session, 2, W(u"dog")).status, StatusNotSupported);
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"12")).status, StatusBufferTooSmall);
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"\u05B8")).status, StatusBadEntry);
    EXPECT_EQ(Check(host.session, LookupSynonyms, W(u"dog")).texts, Texts({u"cur"}));

    ASSERT_EQ(ThesaurusCloseLex(host.session, host.lexicon, 0), StatusOk);
    host.openStatus = StatusModuleError; // closed here, so not again when the test ends
    EXPECT_EQ(Check(host.session, LookupSenses, W(u"dog")).status, StatusModuleError);
    EXPECT_EQ(Check(keeper.session, LookupSenses, W(u"dog")).texts, Texts({u"hound"}));
}

} // namespace
