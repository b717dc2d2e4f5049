// The lookup entry point from the host's side: every status in the order of its tests, the
// layout of answers and their capacity edges, both modes, and a whole Hebrew session.
#include <gtest/gtest.h>

#include <cstring>

#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

// The word "dog" has two senses: code 2 named "run" (no words) and code 0 named "walk", whose
// words are "go" (128), "walk" itself (128) and "stand" (130). "cat" has entries with the codes
// 2, 130 and 0; "one" has a single word; "pair" a single word equal to its sense.
std::vector<FixtureSense> HostFixture() {
    // The entries of a word stand in the order in which its senses are expected back: "dog"
    // answers with the codes 2 and then 0. The text lengths matter as well, since the unit counts
    // in the tests below follow from them. Both words of "same" repeat its sense, which leaves
    // that answer without words.
    return {
        {"dog", 2, "run", {}},
        {"dog", 0, "walk", {{"go", 128}, {"walk", 128}, {"stand", 130}}},
        {"cat", 2, "feline", {{"kitty", 128}}},
        {"cat", 130, "hidden", {{"secret", 128}}},
        {"cat", 0, "pet", {{"puss", 133}, {"tom", 128}}},
        {"one", 1, "single", {{"sole", 128}}},
        {"pair", 1, "twin", {{"twin", 128}}},
        {"same", 1, "echo", {{"echo", 128}, {"echo", 130}}},
    };
}

// The fixture has the same name as the lookup helper and hides it inside the tests, which is why
// they call thes::test::Check by its full name.
class Check : public ::testing::Test {
  protected:
    // The order counts: the module state is reset before a session exists, and the lexicon file is
    // written before HostSession opens it.
    void SetUp() override {
        ResetModule();
        path = dir.file("host.thes");
        WriteFixture(path, BuildLexicon(HostFixture()));
        host = std::make_unique<HostSession>(path);
    }
    void TearDown() override {
        // The session has to end before the module is reset. With the counters already at zero,
        // its id of 1 would lie above createdCount, and ThesaurusTerminate would answer
        // StatusInvalidSession. In a test that has already ended the session this does nothing.
        host.reset();
        ResetModule();
    }
    // An empty literal still makes one text, so Words({u""}) stands for an answer with a single
    // empty text, while {} stands for an answer with none.
    static std::vector<WString> Words(std::initializer_list<const char16_t*> words) {
        std::vector<WString> out;
        for (const char16_t* word : words) out.push_back(W(word));
        return out;
    }
    TempDir dir;
    std::string path;
    std::unique_ptr<HostSession> host;
};

TEST_F(Check, SensesAndTheirCapacityEdges) {
    Answer answer = thes::test::Check(host->session, LookupSenses, W(u"dog"), 0, 100, 10);
    EXPECT_EQ(answer.status, StatusOk);
    EXPECT_EQ(answer.codes, (std::vector<uint32_t>{2, 0}));
    EXPECT_EQ(answer.texts, Words({u"run", u"walk"}));
    // Each text takes its units and a NUL, and two closing units end the answer: 4 for "run", 5
    // for "walk" and 2 make 11. A capacity of exactly 11 therefore succeeds below.
    EXPECT_EQ(answer.textUsed, 11);
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, W(u"dog"), 0, 11, 10).status,
              StatusOk);

    // With 8 units "run" fits in 4, but "walk" would need 9 in total. The answer stops at the last
    // whole item, and both counts describe what was written up to there.
    Answer cut = thes::test::Check(host->session, LookupSenses, W(u"dog"), 0, 8, 10);
    EXPECT_EQ(cut.status, StatusBufferTooSmall);
    EXPECT_EQ(cut.codeCount, 1);
    EXPECT_EQ(cut.textUsed, 4);
    EXPECT_EQ(cut.codes, (std::vector<uint32_t>{2}));

    // Too few codes end the call differently from too little text: two senses do not fit one code,
    // and no item is delivered at all, not even the first.
    Answer codes = thes::test::Check(host->session, LookupSenses, W(u"dog"), 0, 100, 1);
    EXPECT_EQ(codes.status, StatusBufferTooSmall);
    EXPECT_EQ(codes.codeCount, 0);
    EXPECT_EQ(codes.textUsed, 0);

    // The items fit but the closing units do not: nothing is written beyond the capacity.
    Answer closing = thes::test::Check(host->session, LookupSenses, W(u"dog"), 0, 10, 10);
    EXPECT_EQ(closing.status, StatusBufferTooSmall);
    EXPECT_EQ(closing.textUsed, 9);
    EXPECT_EQ(closing.codeCount, 2);
}

TEST_F(Check, ExactBuffersOfAnAnswer) {
    ThesUnit text[16] = {};
    uint32_t codes[4];
    // The fill value marks what the call leaves alone, so that a store beyond the end of the
    // answer shows up in the comparisons below.
    std::fill(std::begin(text), std::end(text), 0xAAAA);
    std::fill(std::begin(codes), std::end(codes), 0xAAAA);
    const WString word = W(u"dog");
    const void* pointers[1] = {&word};
    QueryRecord query{word.c_str(), pointers, 3, 1, 1};
    // The text capacity of 11 is just what the answer needs: 3 units for "go", 6 for "stand" and 2
    // to close. Both counts start at 5, a value that is wrong for either, so the call has to set
    // them.
    ResultRecord result{text, codes, 0, 11, 4, 0, 5, 5};
    ASSERT_EQ(ThesaurusCheck(host->session, LookupSynonyms, &query, &result), StatusOk);
    // "go", then "stand"; "walk" repeats the chosen sense and is left out.
    const ThesUnit expected[] = {'g', 'o', 0, 's', 't', 'a', 'n', 'd', 0, 0, 0, 0xAAAA};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), text));
    EXPECT_EQ(result.codeCount, 2);
    EXPECT_EQ(result.textUsed, 11);
    EXPECT_EQ(codes[0], 128u);
    EXPECT_EQ(codes[1], 130u);
    EXPECT_EQ(codes[2], 0xAAAAu);
    // Two codes were enough to hold the answer above, yet the capacity is compared with the three
    // words of the sense before the repeated one is dropped.
    result.codeCapacity = 2; // all three listed words count
    EXPECT_EQ(ThesaurusCheck(host->session, LookupSynonyms, &query, &result), StatusBufferTooSmall);
    EXPECT_EQ(result.codeCount, 0);
}

TEST_F(Check, SynonymCases) {
    struct Case {
        const char16_t* word;
        int32_t senseIndex;
        StatusCode status;
        std::vector<uint32_t> codes;
        std::vector<WString> texts;
        // Counted as for senses, closing units included: "puss" and "tom" give 5 + 4 + 2 = 11, one
        // empty text gives 1 + 2 = 3, and an answer without any text still takes 2.
        int32_t textUsed;
    } cases[] = {
        // A sense without words gives the placeholder, shown empty.
        {u"dog", 0, StatusOk, {137}, Words({u""}), 3},
        {u"dog", 2, StatusModuleError, {}, {}, 0},
        {u"dog", -1, StatusModuleError, {}, {}, 0},
        // The host's second sense of "cat" is the third entry; the hidden one is skipped.
        {u"cat", 1, StatusOk, {133, 128}, Words({u"puss", u"tom"}), 11},
        {u"cat", 0, StatusOk, {128}, Words({u"kitty"}), 8},
        // A single word keeps its text, unless it only repeats the sense.
        {u"one", 0, StatusOk, {128}, Words({u"sole"}), 7},
        {u"pair", 0, StatusOk, {128}, Words({u""}), 3},
        // Every word repeats the sense: an empty answer.
        {u"same", 0, StatusOk, {}, {}, 2},
    };
    for (const Case& c : cases) {
        Answer answer = thes::test::Check(host->session, LookupSynonyms, W(c.word), c.senseIndex);
        EXPECT_EQ(answer.status, c.status) << c.senseIndex;
        EXPECT_EQ(answer.codes, c.codes);
        EXPECT_EQ(answer.texts, c.texts);
        EXPECT_EQ(answer.textUsed, c.textUsed);
        if (c.status != StatusOk) {
            EXPECT_EQ(answer.codeCount, 0);
        }
    }
}

TEST_F(Check, NotFoundAndWordRules) {
    Answer missing = thes::test::Check(host->session, LookupSenses, W(u"wolf"));
    EXPECT_EQ(missing.status, StatusNotFound);
    // A word that is not found still gets an empty answer, made of the two closing units. With
    // room for one unit the shortage is reported in place of StatusNotFound.
    EXPECT_EQ(missing.textUsed, 2);
    EXPECT_EQ(missing.codeCount, 0);
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, W(u"wolf"), 0, 1).status,
              StatusBufferTooSmall);
    // Dropping the digits leaves nothing to look up, which gives the same status as an empty word.
    // A word made of points alone, at the end of this test, gets StatusBadEntry instead.
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, W(u"12")).status,
              StatusBufferTooSmall);
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, W(u"1d2o3g")).status, StatusOk);
    // Only the first 100 units are kept; the digits before them are dropped, not counted.
    WString longWord = W(u"9dog") + WString(147, 'x');
    // Without its 9 the word has 150 units, and the 100 that are kept are "dog" and 97 times x,
    // which is no entry.
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, longWord).status, StatusNotFound);
    EXPECT_EQ(thes::test::Check(host->session, LookupSenses, W(u"\u05B8\u05B4")).status,
              StatusBadEntry);
}

TEST_F(Check, StatusesInTheOrderOfTheTests) {
    // Pages without access give an address that is not null but faults when read, so a refusal has
    // to come from the guarded access and not from a null test.
    GuardedPages unreadable(Access::None, Access::None);
    void* bad = unreadable.first();
    ThesUnit text[16] = {};
    uint32_t codes[8] = {};
    const WString word = W(u"dog");
    const WString empty;
    const void* pointers[2] = {&word, &word};
    // The bad pointer stands second, so a call that looked at the first one alone would miss it.
    const void* badPointers[2] = {&word, bad};
    struct Case {
        const char* what;
        SessionHandle session;
        int32_t mode;
        bool query, result;
        const ThesUnit* word;
        const void* const* pointerList;
        // The length is tested for its range but does not cut the word: "dog" with length 1
        // succeeds, although "d" is no entry. A length of 0 is accepted for an empty word and
        // refused for any other.
        int32_t wordLength, pointerCount;
        ThesUnit* textBuffer;
        uint32_t* codeArray;
        StatusCode status;
    };
    SessionHandle s = host->session;
    // A bad session, query, result or answer buffer gives StatusInvalidSession, while a bad word
    // or pointer list gives StatusModuleError. The row "mode before count" breaks two rules at
    // once, and its status shows which test runs first.
    const Case cases[] = {
        {"session", nullptr, 0, true, true, word.c_str(), pointers, 3, 1, text, codes,
         StatusInvalidSession},
        {"query", s, 0, false, true, word.c_str(), pointers, 3, 1, text, codes,
         StatusInvalidSession},
        {"result", s, 0, true, false, word.c_str(), pointers, 3, 1, text, codes,
         StatusInvalidSession},
        {"textBuffer", s, 0, true, true, word.c_str(), pointers, 3, 1, static_cast<ThesUnit*>(bad),
         codes, StatusInvalidSession},
        {"codeArray", s, 0, true, true, word.c_str(), pointers, 3, 1, text, nullptr,
         StatusInvalidSession},
        {"word", s, 0, true, true, nullptr, pointers, 3, 1, text, codes, StatusModuleError},
        {"pointerList", s, 0, true, true, word.c_str(), nullptr, 3, 1, text, codes,
         StatusModuleError},
        {"mode before count", s, 2, true, true, word.c_str(), pointers, 3, 0, text, codes,
         StatusNotSupported},
        {"count", s, 0, true, true, word.c_str(), pointers, 3, 0, text, codes, StatusModuleError},
        {"a listed pointer", s, 0, true, true, word.c_str(), badPointers, 3, 2, text, codes,
         StatusModuleError},
        {"empty word, length 0", s, 0, true, true, empty.c_str(), pointers, 0, 1, text, codes,
         StatusBufferTooSmall},
        {"empty word, length 5", s, 0, true, true, empty.c_str(), pointers, 5, 1, text, codes,
         StatusBufferTooSmall},
        {"empty word, length -1", s, 0, true, true, empty.c_str(), pointers, -1, 1, text, codes,
         StatusModuleError},
        {"empty word, length 65536", s, 0, true, true, empty.c_str(), pointers, 65536, 1, text,
         codes, StatusModuleError},
        {"word, length 0", s, 0, true, true, word.c_str(), pointers, 0, 1, text, codes,
         StatusModuleError},
        {"length need not match", s, 0, true, true, word.c_str(), pointers, 1, 1, text, codes,
         StatusOk},
    };
    for (const Case& c : cases) {
        QueryRecord query{c.word, c.pointerList, c.wordLength, c.pointerCount, 0};
        // The records are built anew for each case, with capacities that match the arrays. The -7
        // is a count that no answer can have, so finding it afterwards proves that a refused call
        // wrote neither field. This differs from an answer cut short for lack of text, which does
        // report its counts.
        ResultRecord result{c.textBuffer, c.codeArray, 0, 16, 8, 0, -7, -7};
        StatusCode status = ThesaurusCheck(c.session, c.mode, c.query ? &query : nullptr,
                                           c.result ? &result : nullptr);
        EXPECT_EQ(status, c.status) << c.what;
        if (status != StatusOk) {
            EXPECT_EQ(result.codeCount, -7) << c.what; // untouched
            EXPECT_EQ(result.textUsed, -7) << c.what;
        }
    }
}

TEST_F(Check, SessionStates) {
    // The handle is kept apart because the HostSession is destroyed below while the handle is used
    // once more.
    SessionHandle session = host->session;
    EXPECT_EQ(ThesaurusCloseLex(session, host->lexicon, 0), StatusOk);
    // The session is still live here and lacks only its lexicon, hence StatusModuleError. Once it
    // has ended, the same call gives StatusInvalidSession.
    EXPECT_EQ(thes::test::Check(session, LookupSenses, W(u"dog")).status, StatusModuleError);
    host->openStatus = StatusModuleError; // already closed
    host.reset();
    EXPECT_EQ(sessionCounters.initialised, 0);
    // Reading through the old handle is defined, because ThesaurusTerminate marks the record as
    // ended and leaves it allocated and linked in issuedSessions.
    EXPECT_EQ(thes::test::Check(session, LookupSenses, W(u"dog")).status, StatusInvalidSession);
}

// A Hebrew lexicon: a pointed word, maqaf, ligatures, presentation forms, digits and '-'.
TEST(CheckHebrew, WholeSessionAsAHostRunsIt) {
    // This test has no fixture class, so it resets the module itself, here and at its end.
    ResetModule();
    TempDir dir;
    const std::string path = dir.file("hebrew.thes");
    // The two lists at the end hold a note and a style, which words refer to by number, counted
    // from 1. The third value of a word picks the note, which is appended to its text after a
    // space. The fourth picks the style, which turns the code 128 into 132.
    WriteFixture(path,
                 BuildLexicon(
                     {
                         {Cp1255("שלום"),
                          0,
                          Cp1255("שלום"),
                          {{Cp1255("שלווה"), 128}, {Cp1255("מלחמה"), 130}}},
                         {Cp1255("שלום"), 8, Cp1255("ברכה"), {{Cp1255("היי"), 128, 0, 1}}},
                         {Cp1255("בית-ספר"), 0, Cp1255("בית-ספר"), {{Cp1255("אולפנה"), 128, 1}}},
                         {Cp1255("בית ספר"), 0, Cp1255("מוסד"), {}},
                         {Cp1255("וו"), 0, Cp1255("וו"), {{Cp1255("אונקל"), 128}}},
                     },
                     {Cp1255("נדיר"), ""}, {Cp1255("סלנג"), ""}));
    VersionInfo version{};
    ASSERT_EQ(ThesaurusVersion(&version), StatusOk);
    {
        // The inner block ends the session before the counters are checked after it.
        HostSession host(path);
        struct Case {
            // Points, digits and '-' do not count in a lookup, and ligatures and presentation
            // forms match their plain letters. A maqaf is matched as a space, so it finds the
            // entry written with a space and not the one with '-'. The texts come back as stored,
            // '-' included.
            const char16_t* word;
            std::vector<uint32_t> codes;
            std::vector<WString> texts;
        } cases[] = {
            {u"שָׁלוֹם", {0, 8}, {W(u"שלום"), W(u"ברכה")}},
            {u"\uFB2Aלום", {0, 8}, {W(u"שלום"), W(u"ברכה")}},
            {u"שלום2026", {0, 8}, {W(u"שלום"), W(u"ברכה")}},
            {u"ביתספר", {0}, {W(u"בית-ספר")}},
            {u"בית-ספר", {0}, {W(u"בית-ספר")}},
            {u"בית\u05BEספר", {0}, {W(u"מוסד")}},
            {u"\u05F0", {0}, {W(u"וו")}},
        };
        for (const Case& c : cases) {
            Answer answer = thes::test::Check(host.session, LookupSenses, W(c.word));
            EXPECT_EQ(answer.status, StatusOk);
            EXPECT_EQ(answer.codes, c.codes);
            EXPECT_EQ(answer.texts, c.texts);
        }
        Answer words = thes::test::Check(host.session, LookupSynonyms, W(u"שלום"), 0);
        EXPECT_EQ(words.codes, (std::vector<uint32_t>{128, 130}));
        EXPECT_EQ(words.texts, (std::vector<WString>{W(u"שלווה"), W(u"מלחמה")}));
        // Index 1 is the second listed sense, the one with code 8.
        Answer greeting = thes::test::Check(host.session, LookupSynonyms, W(u"שלום"), 1);
        EXPECT_EQ(greeting.codes, (std::vector<uint32_t>{132})); // slang style
        EXPECT_EQ(WString(ThesaurusGetString(0, 132)), W(u"סלנג"));
        Answer noted = thes::test::Check(host.session, LookupSynonyms, W(u"ביתספר"), 0);
        EXPECT_EQ(noted.texts, (std::vector<WString>{W(u"אולפנה נדיר")}));
    }
    // Ending the one live session brought liveCount back to 0, which clears the flag.
    EXPECT_EQ(sessionCounters.initialised, 0);
    ResetModule();
}

} // namespace
