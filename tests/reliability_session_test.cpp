// A whole host session as a program runs it, for the leak check under valgrind
// (scripts/ test-reliability runs it under memcheck): version, two sessions,
// open, lookups and display texts, host records in unreadable and read-only
// memory, a close, and a session ended without closing. Every block the module
// keeps stays reachable from it; nothing is lost.
#include <gtest/gtest.h>

#include <cstring>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "lexicon/lexicon.h"
#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

TEST(ReliabilitySession, WholeHostSessionsWithFaultingRecords) {
    ResetModule();
    TempDir dir;
    const std::string path = dir.file("session.thes");
    WriteFixture(path, BuildLexicon({{"dog", 2, "run", {}},
                                     {"dog", 0, "walk", {{"go", 128, 1, 0}, {"stand", 130, 0, 1}}},
                                     {"cat", 1, "pet", {{"puss", 133}}}},
                                    {"rare", ""}, {"slang", ""}));
    const WString wide = FromUtf8(path);

    ThesUnit copyright[40];
    VersionInfo version{copyright, 0, 0, 0, 40, 9};
    ASSERT_EQ(ThesaurusVersion(&version), StatusOk);

    SessionHandle first = nullptr;
    SessionHandle second = nullptr;
    const InitInfo init{0x03000000};
    ASSERT_EQ(ThesaurusInit(&first, &init), StatusOk);
    ASSERT_EQ(ThesaurusInit(&second, &init), StatusOk);
    LexiconRequest request{wide.c_str(), 0, 4, 1037};
    LexiconInfo info{copyright, nullptr, 40, 0, 0, 0};
    ASSERT_EQ(ThesaurusOpenLex(first, &request, &info), StatusOk);
    LexiconHandle* firstLexicon = info.lexicon;
    const WString notApplicable = W(u"n/a");
    LexiconRequest attach{notApplicable.c_str(), 0, 4, 0};
    LexiconInfo secondInfo{};
    ASSERT_EQ(ThesaurusOpenLex(second, &attach, &secondInfo), StatusOk);

    // Lookups in both modes, and the display text of every code they give.
    const Answer senses = Check(first, LookupSenses, W(u"dog"));
    ASSERT_EQ(senses.status, StatusOk);
    EXPECT_EQ(senses.codes, (std::vector<uint32_t>{2, 0}));
    const Answer words = Check(second, LookupSynonyms, W(u"dog"), 1);
    ASSERT_EQ(words.status, StatusOk);
    EXPECT_EQ(words.texts, (std::vector<WString>{W(u"go rare"), W(u"stand")}));
    for (uint32_t code : words.codes) {
        EXPECT_NE(ThesaurusGetString(0, static_cast<int32_t>(code))[0], 0);
    }
    EXPECT_EQ(Check(first, LookupSenses, W(u"emu")).status, StatusNotFound);

    // Host records the probes find unreadable or read-only: each call is refused,
    // none ends the process.
    GuardedPages unreadable(Access::None, Access::None);
    auto* nowhere = unreadable.first();
    EXPECT_EQ(ThesaurusVersion(reinterpret_cast<VersionInfo*>(nowhere)), StatusModuleError);
    EXPECT_EQ(ThesaurusInit(reinterpret_cast<SessionHandle*>(nowhere), &init), StatusModuleError);
    EXPECT_EQ(ThesaurusTerminate(reinterpret_cast<SessionHandle>(nowhere), 0),
              StatusInvalidSession);
    EXPECT_EQ(ThesaurusCloseLex(first, reinterpret_cast<LexiconHandle*>(nowhere), 0),
              StatusInvalidLexicon);
    std::vector<ThesUnit> text(64);
    std::vector<uint32_t> codes(8);
    const WString dog = W(u"dog");
    const void* pointers[1] = {dog.c_str()};
    QueryRecord query{dog.c_str(), pointers, 3, 1, 0};
    ResultRecord result{reinterpret_cast<ThesUnit*>(nowhere), codes.data(), 0, 64, 8, 0, 0, 0};
    EXPECT_EQ(ThesaurusCheck(first, LookupSenses, &query, &result), StatusInvalidSession);
    QueryRecord lost{reinterpret_cast<const ThesUnit*>(nowhere), pointers, 3, 1, 0};
    ResultRecord fine{text.data(), codes.data(), 0, 64, 8, 0, 0, 0};
    EXPECT_EQ(ThesaurusCheck(first, LookupSenses, &lost, &fine), StatusModuleError);

#ifndef _WIN32
    // A page that was never readable: memcheck itself takes it for unaddressable memory, and
    // the probe still reports it without a fault reaching the process.
    void* never = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(never, MAP_FAILED);
    QueryRecord unmapped{static_cast<const ThesUnit*>(never), pointers, 3, 1, 0};
    EXPECT_EQ(ThesaurusCheck(first, LookupSenses, &unmapped, &fine), StatusModuleError);
    EXPECT_FALSE(ProbePointer(never, 4));
    munmap(never, 4096);
#endif

    GuardedPages readOnly(Access::ReadWrite, Access::None);
    auto* record = reinterpret_cast<VersionInfo*>(readOnly.first());
    *record = VersionInfo{nullptr, 11, 12, 13, 0, 14};
    readOnly.protectFirst(Access::ReadOnly);
    EXPECT_EQ(ThesaurusVersion(record), StatusModuleError);
    EXPECT_EQ(ThesaurusInit(reinterpret_cast<SessionHandle*>(readOnly.first()), &init),
              StatusModuleError);

    // The first session closes and ends; the second ends without closing, so the
    // tables stay loaded, reachable from the module, until the module is reset
    // for the next test.
    EXPECT_EQ(ThesaurusCloseLex(first, firstLexicon, 0), StatusOk);
    EXPECT_EQ(ThesaurusTerminate(first, 0), StatusOk);
    EXPECT_EQ(Check(second, LookupSenses, W(u"cat")).status, StatusOk);
    EXPECT_EQ(ThesaurusTerminate(second, 0), StatusOk);
    EXPECT_GT(lexiconTables.entryTotal, 0);
    EXPECT_EQ(sessionCounters.initialised, 0);
    ResetModule();
}

} // namespace
