// Allocation failure and allocation-free lookups: each heap allocation of
// ThesaurusInit and ThesaurusOpenLex is made to fail in turn, and must give its
// status, leave the module and the host's records as they were and leak
// nothing; a lookup must allocate nothing at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "thes/module.h"

// Which sanitizer runtime the build has: its allocator counts live bytes and
// reports every malloc, and the address sanitizer's leak checker can be run at
// any time.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THES_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define THES_THREAD_SANITIZER 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define THES_ADDRESS_SANITIZER 1
#endif
#ifdef __SANITIZE_THREAD__
#define THES_THREAD_SANITIZER 1
#endif

// The runtimes' own interface, declared here: not every compiler ships its
// headers.
#if defined(THES_ADDRESS_SANITIZER) || defined(THES_THREAD_SANITIZER)
#define THES_SANITIZER_ALLOCATOR 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif
#ifdef THES_ADDRESS_SANITIZER
#define THES_LEAK_CHECK 1
extern "C" int __lsan_do_recoverable_leak_check();
#endif

using namespace thes;
using namespace thes::test;

namespace {

// Bytes in live heap blocks of the whole process.
size_t LiveBytes() {
#ifdef THES_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    // No exact count elsewhere: glibc counts the blocks held in its per-thread caches as in use,
    // and the Windows C runtime gives none. There the memcheck run of scripts/test-reliability
    // checks these tests for leaks.
    return 0;
#endif
}

// No block of the process is unreachable, where the address sanitizer's leak checker can tell.
bool NothingLeaked() {
#ifdef THES_LEAK_CHECK
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

// The engine heap's hook: counts the allocations asked for and refuses the one
// numbered failAt (from 1; 0 refuses none).
std::atomic<int> asked{0};
std::atomic<int> failAt{0};
bool CountAndFail(size_t) {
    return ++asked != failAt.load();
}

// Every malloc of the process while counting is set, where the sanitizer's
// allocator can report them; the engine heap's hook sees the engine's own.
std::atomic<bool> counting{false};
std::atomic<int> mallocs{0};
#ifdef THES_SANITIZER_ALLOCATOR
void OnMalloc(const volatile void*, size_t) {
    if (counting) ++mallocs;
}
void OnFree(const volatile void*) {}
#endif

class ReliabilityAllocation : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModule();
        path = dir.file("lexicon.thes");
        wide = FromUtf8(path);
        WriteFixture(path, BuildLexicon({{"dog", 2, "run", {}},
                                         {"dog", 0, "walk", {{"go", 128}, {"stand", 130}}},
                                         {"cat", 1, "pet", {{"puss", 133, 1, 1}}}},
                                        {"rare", ""}, {"slang", ""}));
        InitInfo init{0x03000000};
        ASSERT_EQ(ThesaurusInit(&session, &init), StatusOk);
    }
    void TearDown() override {
        platform::SetAllocationHook(nullptr);
        ResetModule();
    }

    // Opens the fixture on session with the allocation numbered fail refused,
    // from a record that the call must leave as it was when it fails.
    StatusCode OpenFailing(SessionHandle on, int fail) {
        LexiconRequest request{wide.c_str(), 0, 4, 1037};
        std::memset(&info, 0x5A, sizeof info);
        info.copyrightBuffer = copyright;
        info.copyrightCapacity = 16;
        std::memset(copyright, 0x5A, sizeof copyright);
        asked = 0;
        failAt = fail;
        platform::SetAllocationHook(CountAndFail);
        const StatusCode status = ThesaurusOpenLex(on, &request, &info);
        platform::SetAllocationHook(nullptr);
        return status;
    }
    bool InfoUntouched() const {
        LexiconInfo expected;
        std::memset(&expected, 0x5A, sizeof expected);
        expected.copyrightBuffer = const_cast<ThesUnit*>(copyright);
        expected.copyrightCapacity = 16;
        ThesUnit buffer[16];
        std::memset(buffer, 0x5A, sizeof buffer);
        return std::memcmp(&info, &expected, sizeof info) == 0 &&
               std::memcmp(copyright, buffer, sizeof buffer) == 0;
    }

    TempDir dir;
    std::string path;
    WString wide;
    SessionHandle session = nullptr;
    LexiconInfo info{};
    ThesUnit copyright[16];
};

TEST_F(ReliabilityAllocation, InitRecordFailureCountsNothing) {
    const SessionCounters before = sessionCounters;
    const SessionCell* issued = issuedSessions;
    const size_t live = LiveBytes();
    SessionHandle place = reinterpret_cast<SessionHandle>(0x5A5A);
    InitInfo init{0x03000000};
    asked = 0;
    failAt = 1;
    platform::SetAllocationHook(CountAndFail);
    EXPECT_EQ(ThesaurusInit(&place, &init), StatusOutOfMemory);
    platform::SetAllocationHook(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(place, reinterpret_cast<SessionHandle>(0x5A5A));
    EXPECT_EQ(sessionCounters.initialised, before.initialised);
    EXPECT_EQ(sessionCounters.liveCount, before.liveCount);
    EXPECT_EQ(sessionCounters.createdCount, before.createdCount);
    EXPECT_EQ(issuedSessions, issued);
    EXPECT_EQ(LiveBytes(), live);
    // The next call is given its record.
    EXPECT_EQ(ThesaurusInit(&place, &init), StatusOk);
    EXPECT_EQ(place->id, 2u);
}

TEST_F(ReliabilityAllocation, EachAllocationOfAnOpenFailsInTurn) {
    // A first open and close, so that one-time allocations of the C library are
    // behind us, and the allocations of an open counted: the path, the four
    // tables and the handle cell.
    ASSERT_EQ(OpenFailing(session, 0), StatusOk);
    ASSERT_EQ(asked, 6);
    ASSERT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);

    struct Case {
        int fail;
        StatusCode status;
        const char* what;
    };
    const Case cases[] = {
        {1, StatusOutOfMemory, "the scratch path"}, {2, StatusModuleError, "the entry table"},
        {3, StatusModuleError, "the link table"},   {4, StatusModuleError, "the note table"},
        {5, StatusModuleError, "the style table"},  {6, StatusOutOfMemory, "the handle cell"},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.what);
        SessionRecord record = *session;
        const LexiconCell* handles = issuedLexiconHandles;
        const size_t live = LiveBytes();
        EXPECT_EQ(OpenFailing(session, failing.fail), failing.status);
        EXPECT_EQ(asked, failing.fail) << "allocations went on after the failure";
        EXPECT_TRUE(InfoUntouched());
        EXPECT_EQ(std::memcmp(&record, session, sizeof record), 0);
        EXPECT_EQ(session->lexiconOpen, 0);
        EXPECT_EQ(issuedLexiconHandles, handles);
        EXPECT_EQ(lexiconTables.entryTotal, 0);
        EXPECT_EQ(lexiconTables.entries, nullptr);
        EXPECT_EQ(lexiconTables.links, nullptr);
        EXPECT_EQ(lexiconTables.notes, nullptr);
        EXPECT_EQ(lexiconTables.styles, nullptr);
        EXPECT_EQ(LiveBytes(), live) << "blocks of the failed open are still allocated";
        EXPECT_TRUE(NothingLeaked());
        EXPECT_EQ(Check(session, LookupSenses, W(u"dog")).status, StatusModuleError);
    }
    // The next open reads the file again and answers.
    ASSERT_EQ(OpenFailing(session, 0), StatusOk);
    EXPECT_EQ(Check(session, LookupSenses, W(u"dog")).codes, (std::vector<uint32_t>{2, 0}));
    EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
}

TEST_F(ReliabilityAllocation, FailedOpenOfASecondSessionKeepsTheLoadedTables) {
    ASSERT_EQ(OpenFailing(session, 0), StatusOk);
    LexiconHandle* first = info.lexicon;
    SessionHandle other = nullptr;
    InitInfo init{0x03000000};
    ASSERT_EQ(ThesaurusInit(&other, &init), StatusOk);
    const uint8_t* entries = lexiconTables.entries;

    // With the tables loaded an open allocates the path and the handle cell only.
    for (int fail : {1, 2}) {
        SCOPED_TRACE(fail);
        const size_t live = LiveBytes();
        EXPECT_EQ(OpenFailing(other, fail), StatusOutOfMemory);
        EXPECT_EQ(asked, fail);
        EXPECT_TRUE(InfoUntouched());
        EXPECT_EQ(other->lexiconOpen, 0);
        EXPECT_EQ(lexiconTables.entries, entries);
        EXPECT_EQ(LiveBytes(), live);
        EXPECT_EQ(Check(session, LookupSenses, W(u"dog")).status, StatusOk);
    }
    EXPECT_TRUE(NothingLeaked());
    EXPECT_EQ(ThesaurusCloseLex(session, first, 0), StatusOk);
    EXPECT_EQ(lexiconTables.entryTotal, 0);
}

TEST_F(ReliabilityAllocation, LookupsAllocateNothing) {
#ifdef THES_SANITIZER_ALLOCATOR
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    ASSERT_TRUE(installed);
#endif
    ASSERT_EQ(OpenFailing(session, 0), StatusOk);
    struct Call {
        int32_t mode;
        const char16_t* word;
        int32_t sense;
        int32_t textCapacity;
    };
    const Call calls[] = {
        {LookupSenses, u"dog", 0, 4096},    {LookupSynonyms, u"dog", 1, 4096},
        {LookupSynonyms, u"dog", 0, 4096},  {LookupSynonyms, u"cat", 0, 4096},
        {LookupSenses, u"cat", 0, 5},       {LookupSenses, u"emu", 0, 4096},
        {LookupSenses, u"12", 0, 4096},     {LookupSynonyms, u"dog", 7, 4096},
        {LookupSenses, u"\u05B8", 0, 4096}, {LookupSenses, u"d1o2g\uFB2E", 0, 4096},
    };
    // The buffers are made before counting starts.
    std::vector<ThesUnit> text(4096);
    std::vector<uint32_t> codes(64);
    for (const Call& call : calls) {
        SCOPED_TRACE(::testing::Message() << "mode " << call.mode << " sense " << call.sense);
        const WString word = W(call.word);
        const void* pointers[1] = {word.c_str()};
        QueryRecord query{word.c_str(), pointers, static_cast<int32_t>(word.size()), 1, call.sense};
        ResultRecord result{text.data(), codes.data(), 0, call.textCapacity, 64, 0, 0, 0};
        asked = 0;
        failAt = 0;
        mallocs = 0;
        platform::SetAllocationHook(CountAndFail);
        counting = true;
        ThesaurusCheck(session, call.mode, &query, &result);
        ThesaurusGetString(0, static_cast<int32_t>(codes[0] & 0xFF));
        counting = false;
        platform::SetAllocationHook(nullptr);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(mallocs, 0);
    }
    EXPECT_EQ(ThesaurusCloseLex(session, info.lexicon, 0), StatusOk);
}

} // namespace
