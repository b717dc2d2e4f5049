// Opening and closing the lexicon from the host's side: the tests of the request in their
// order, the path rules, the outputs, the shared tables and the counted close.
#include <gtest/gtest.h>

#include <filesystem>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

// Two tiny lexicons that answer the word "abc" with different sense texts.
LexiconImage Lexicon(const std::string& senseText) {
    LexiconImage image;
    // The entries must ascend because the headword search is binary: the empty text comes first,
    // then abc, then xyz or uvw. The two files differ only in that last text, so a lookup of abc
    // tells which file is loaded.
    image.entries = {{""}, {"abc", 0, 0, 2, 0, 0, 0}, {senseText}}; // senseText sorts after abc
    return image;
}

// The loaded tables are shared by all sessions, so each test starts from a reset module, two
// lexicon files on disk and one initialised session with nothing open. A test may therefore end
// with a lexicon still open.
class OpenClose : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModule();
        first = dir.file("first.thes");
        second = dir.file("second.thes");
        WriteFixture(first, Lexicon("xyz"));
        WriteFixture(second, Lexicon("uvw"));
        InitInfo init{0x03000000};
        ASSERT_EQ(ThesaurusInit(&session, &init), StatusOk);
    }
    void TearDown() override { ResetModule(); }

    // Fills info afresh on every call, so a test that needs an earlier handle must copy it before
    // opening again. The three 77s are marks: a successful open overwrites them, and one still
    // there after a refusal shows that the field was left alone.
    StatusCode Open(const WString& path, uint16_t language = 1037, int32_t kind = 4,
                    ThesUnit* buffer = nullptr, int32_t capacity = 0) {
        LexiconRequest request{path.c_str(), 0, kind, language};
        info = LexiconInfo{buffer, nullptr, capacity, 77, 77, 77};
        return ThesaurusOpenLex(session, &request, &info);
    }
    // A refused or empty answer comes back as text such as "status 0", which equals no sense text,
    // so the caller's comparison fails and shows the status. Narrowing each unit to a char is
    // enough because the fixtures' sense texts are ASCII.
    std::string SenseOf(SessionHandle s, const char16_t* word) {
        Answer answer = Check(s, LookupSenses, W(word));
        if (answer.status != StatusOk || answer.texts.empty())
            return "status " + std::to_string(answer.status);
        std::string text;
        for (ThesUnit unit : answer.texts[0]) text.push_back(static_cast<char>(unit));
        return text;
    }

    TempDir dir;
    std::string first, second;
    SessionHandle session = nullptr;
    LexiconInfo info{};
};

TEST_F(OpenClose, OpensAndFillsTheInfo) {
    std::vector<ThesUnit> buffer(20, 0xEEEE);
    // The requested language 0xFFFF is accepted and kept in the session as given, while the info
    // reports the lexicon's own 1037.
    ASSERT_EQ(Open(FromUtf8(first), 0xFFFF, 4, buffer.data(), 20), StatusOk);
    ASSERT_NE(info.lexicon, nullptr);
    EXPECT_EQ(info.lexicon->value, 1);
    EXPECT_EQ(info.reservedZero, 0u);
    EXPECT_EQ(info.reservedOne, 1u);
    EXPECT_EQ(info.language, 1037);
    EXPECT_EQ(session->language, 0xFFFF);
    EXPECT_EQ(session->lexiconOpen, 1);
    // The capacity of 20 includes the terminator: 19 units of the text are copied and the
    // twentieth becomes 0. The 0xEEEE fill proves that this zero was written.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 19, CopyrightText));
    EXPECT_EQ(buffer[19], 0);
    EXPECT_EQ(SenseOf(session, u"abc"), "xyz");
    EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
    EXPECT_EQ(session->lexiconOpen, 0);
    EXPECT_EQ(lexiconTables.entryTotal, 0);
}

TEST_F(OpenClose, RefusalsInTheirOrder) {
    const WString good = FromUtf8(first);
    const WString missing = FromUtf8(dir.file("missing.thes"));
    // Only four units are really there, while one case claims 1256, so the capacity has to be
    // refused before anything is copied.
    std::vector<ThesUnit> buffer(4);
    struct Case {
        const char* what;
        WString path;
        uint16_t language;
        int32_t kind;
        ThesUnit* buffer;
        int32_t capacity;
        StatusCode status;
    } cases[] = {
        {"empty path", W(u""), 1037, 4, nullptr, 0, StatusModuleError},
        {"kind before path tests", W(u"**??"), 1037, 3, nullptr, 0, StatusNotSupported},
        {"null buffer with capacity", good, 1037, 4, nullptr, 10, StatusModuleError},
        {"buffer with capacity 1256", good, 1037, 4, buffer.data(), 1256, StatusModuleError},
        {"buffer with capacity -1", good, 1037, 4, buffer.data(), -1, StatusModuleError},
        {"asterisk", FromUtf8(first + "*"), 1037, 4, nullptr, 0, StatusLexiconError},
        {"question mark", FromUtf8(first + "?"), 1037, 4, nullptr, 0, StatusLexiconError},
        {"tab", FromUtf8(first + "\t"), 1037, 4, nullptr, 0, StatusLexiconError},
        {"exclamation", FromUtf8(first + "!"), 1037, 4, nullptr, 0, StatusLexiconError},
        {"Chinese character", FromUtf8(first + "\xE4\xB8\xAD"), 1037, 4, nullptr, 0,
         StatusLexiconError},
        {"missing before language", missing, 1033, 4, nullptr, 0, StatusLexiconError},
        {"N/A is tested for existence", W(u"N/A"), 1037, 4, nullptr, 0, StatusLexiconError},
        {"language 1033", good, 1033, 4, nullptr, 0, StatusBadLanguage},
        {"directory", FromUtf8(dir.path), 1037, 4, nullptr, 0, StatusModuleError},
        {"n/a with nothing loaded", W(u"n/a"), 1037, 4, nullptr, 0, StatusModuleError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.path, c.language, c.kind, c.buffer, c.capacity), c.status) << c.what;
        EXPECT_EQ(info.lexicon, nullptr) << c.what;
        EXPECT_EQ(info.reservedOne, 77u) << c.what;
        EXPECT_EQ(session->lexiconOpen, 0) << c.what;
        EXPECT_EQ(lexiconTables.entryTotal, 0) << c.what;
    }
}

TEST_F(OpenClose, CopyrightBufferRules) {
    // A null buffer with an out-of-range capacity is accepted and nothing is copied.
    EXPECT_EQ(Open(FromUtf8(first), 1037, 4, nullptr, 1256), StatusOk);
    // Capacity 1 has room for the terminator alone, so the second unit must keep its mark.
    ThesUnit one[2] = {0xEEEE, 0xEEEE};
    EXPECT_EQ(Open(FromUtf8(first), 1037, 4, one, 1), StatusOk);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 0xEEEE);
}

TEST_F(OpenClose, HebrewPathAndNotApplicable) {
    const std::string hebrew = dir.file("\xD7\x90\xD7\x95\xD7\xA6\xD7\xA8.thes"); // אוצר
    std::filesystem::copy_file(NativePath(first), NativePath(hebrew));
    ASSERT_EQ(Open(FromUtf8(hebrew)), StatusOk);
    // Kept because the next Open overwrites info.
    LexiconHandle* handle = info.lexicon;
    // While loaded, "n/a" and another file attach to the loaded lexicon without reading.
    ASSERT_EQ(Open(W(u"n/a")), StatusOk);
    EXPECT_NE(info.lexicon, handle);
    ASSERT_EQ(Open(FromUtf8(second)), StatusOk);
    EXPECT_EQ(SenseOf(session, u"abc"), "xyz");
    // Three opens by one session count once, so a single close, even with the first handle,
    // empties the tables. Only then does opening the second file read it and give uvw.
    EXPECT_EQ(ThesaurusCloseLex(session, handle, 0), StatusOk);
    EXPECT_EQ(lexiconTables.entryTotal, 0);
    ASSERT_EQ(Open(FromUtf8(second)), StatusOk);
    EXPECT_EQ(SenseOf(session, u"abc"), "uvw");
}

TEST_F(OpenClose, CloseRefusals) {
    ASSERT_EQ(Open(FromUtf8(first)), StatusOk);
    EXPECT_EQ(ThesaurusCloseLex(session, nullptr, 0), StatusInvalidLexicon);
    EXPECT_EQ(session->lexiconOpen, 1);
    LexiconHandle any{5}; // any readable address passes
    EXPECT_EQ(ThesaurusCloseLex(session, &any, 0), StatusOk);
    // The close before this one cleared lexiconOpen, so the session is refused although the handle
    // would pass.
    EXPECT_EQ(ThesaurusCloseLex(session, &any, 0), StatusInvalidSession);
    EXPECT_EQ(ThesaurusCloseLex(nullptr, &any, 0), StatusInvalidSession);
    // A lookup after the close is refused.
    EXPECT_EQ(Check(session, LookupSenses, W(u"abc")).status, StatusModuleError);
}

TEST_F(OpenClose, CloseByOneSessionKeepsTheTablesForTheOthers) {
    SessionHandle other = nullptr;
    InitInfo init{0x03000000};
    ASSERT_EQ(ThesaurusInit(&other, &init), StatusOk);
    ASSERT_EQ(Open(FromUtf8(first)), StatusOk);
    LexiconHandle* mine = info.lexicon;
    ASSERT_EQ(Open(FromUtf8(first)), StatusOk); // a second open of the same session counts once
    WString path = FromUtf8(first);
    LexiconRequest request{path.c_str(), 0, 4, 0};
    LexiconInfo otherInfo{};
    ASSERT_EQ(ThesaurusOpenLex(other, &request, &otherInfo), StatusOk);

    // Two sessions hold the tables here, and this close leaves one holder, so abc is still
    // answered. The last close below empties them.
    EXPECT_EQ(ThesaurusCloseLex(other, otherInfo.lexicon, 0), StatusOk);
    EXPECT_EQ(SenseOf(session, u"abc"), "xyz");
    // A session ended without closing still holds the lexicon until it is closed.
    EXPECT_EQ(ThesaurusTerminate(session, 0), StatusOk);
    EXPECT_GT(lexiconTables.entryTotal, 0);
    EXPECT_EQ(ThesaurusCloseLex(session, mine, 0), StatusOk);
    EXPECT_EQ(lexiconTables.entryTotal, 0);
}

TEST_F(OpenClose, HandleAllocationFailureLeavesEverythingAsItWas) {
    // Count the allocations of a successful open; the handle cell is the last of them.
    static int calls = 0;
    static int failAt = 0;
    // Returning false makes an allocation fail. Calls are counted from 1, so failAt = 1 fails the
    // first one and -1 fails none.
    platform::SetAllocationHook([](size_t) { return ++calls != failAt; });
    calls = 0;
    failAt = -1;
    ASSERT_EQ(Open(FromUtf8(first)), StatusOk);
    const int perOpen = calls;
    // The tables must be empty again before the next open: one made while they are loaded attaches
    // without reading, and perOpen would no longer point at its last allocation.
    ASSERT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);

    calls = 0;
    // By now the tables have been read, so the checks below prove that a late failure unloads them
    // again and leaves the session and the info untouched.
    failAt = perOpen; // the handle cell comes last
    EXPECT_EQ(Open(FromUtf8(first)), StatusOutOfMemory);
    EXPECT_EQ(info.lexicon, nullptr);
    EXPECT_EQ(info.reservedOne, 77u);
    EXPECT_EQ(session->lexiconOpen, 0);
    EXPECT_EQ(lexiconTables.entryTotal, 0);

    calls = 0;
    failAt = 1; // the scratch path
    EXPECT_EQ(Open(FromUtf8(first)), StatusOutOfMemory);
    // The hook is global and would go on deciding allocations in later tests.
    platform::SetAllocationHook(nullptr);
}

} // namespace
