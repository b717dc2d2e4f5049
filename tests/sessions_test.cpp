// Sessions, version and options from the host's side: handle tests and their order, the id and
// counter rules, the copyright copy, and bad host memory that must give a status, not a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

// Drives the module's session, version and options calls as a host would, and pins the status and
// side effects of each refusal. The counters in sessionCounters are shared by the whole process,
// so the fixture resets the module around each test, and expected ids and counts start from zero.
// That reset also lets a test leave sessions unterminated. Faults are provoked with pairs of
// guarded pages, where the boundary marks the first byte of the second page. Buffers and records
// are filled with marker values beforehand, so a stray or partial write shows up as a changed
// marker.
class Sessions : public ::testing::Test {
  protected:
    void SetUp() override { ResetModule(); }
    void TearDown() override { ResetModule(); }

    // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. A
    // failed start therefore does not stop the test, and the caller goes on with whatever handle
    // was left.
    static SessionHandle Init() {
        SessionHandle handle = nullptr;
        InitInfo info{0x03000000};
        EXPECT_EQ(ThesaurusInit(&handle, &info), StatusOk);
        return handle;
    }
    // Counts the units before the first NUL, so callers add 1 when they also compare the
    // terminator.
    static size_t CopyrightLength() {
        size_t n = 0;
        while (CopyrightText[n] != 0) ++n;
        return n;
    }
};

// With size 4 the probe looks at byte 0 and, only when that byte is zero, at byte 3. The cases
// move a pointer back from an unreadable page to tell the two reads apart.
TEST_F(Sessions, ProbePointerReadsOneOrTwoBytes) {
    GuardedPages pages(Access::ReadWrite, Access::None);
    uint8_t* edge = pages.boundary();
    EXPECT_FALSE(ProbePointer(nullptr, 4));
    edge[-1] = 7; // a non-zero byte followed by unreadable memory passes
    EXPECT_TRUE(ProbePointer(edge - 1, 4));
    edge[-3] = 0; // a zero byte whose fourth byte is unreadable fails
    EXPECT_FALSE(ProbePointer(edge - 3, 4));
    edge[-4] = 0; // a zero byte whose fourth byte is readable passes
    EXPECT_TRUE(ProbePointer(edge - 4, 4));
    EXPECT_FALSE(ProbePointer(edge, 4));
    GuardedPages readOnly(Access::ReadOnly, Access::None);
    // The probe only reads, so it accepts read-only memory. Calls that go on to write need their
    // own handling of a fault.
    EXPECT_TRUE(ProbePointer(readOnly.first(), 4));
}

// The destination size includes the terminator, while the source limit does not. For abc, size 3
// leaves room for two letters and a NUL and reports truncation; with a source limit of 1 the same
// size gives one letter, a NUL and success, since the limit and not the buffer ended the copy.
// Counts of 0x80000000 must be refused before the first write, as the real buffer has 8 units.
TEST_F(Sessions, CopyWideBoundedCounts) {
    const ThesUnit abc[] = {'a', 'b', 'c', 0};
    const ThesUnit ab[] = {'a', 'b', 0};
    struct Case {
        const ThesUnit* source;
        uint32_t destinationUnits, maxSourceUnits, result;
        std::vector<ThesUnit> written;
    } cases[] = {
        {abc, 3, 10, kHresultInsufficientBuffer, {'a', 'b', 0}},
        {ab, 3, 10, kHresultOk, {'a', 'b', 0}},
        {abc, 3, 1, kHresultOk, {'a', 0, 0xEEEE}},
        {abc, 0, 10, kHresultInvalidArg, {0xEEEE}},
        {abc, 0x80000000u, 1, kHresultInvalidArg, {0xEEEE}},
        {abc, 3, 0x80000000u, kHresultInvalidArg, {0xEEEE, 0xEEEE, 0xEEEE}},
    };
    for (const Case& c : cases) {
        std::vector<ThesUnit> destination(8, 0xEEEE);
        EXPECT_EQ(
            CopyWideBounded(destination.data(), c.destinationUnits, c.source, c.maxSourceUnits),
            c.result);
        // Compares just the leading units listed for the case; a trailing 0xEEEE entry shows where
        // writing must have stopped.
        for (size_t i = 0; i < c.written.size(); ++i) EXPECT_EQ(destination[i], c.written[i]);
    }
}

TEST_F(Sessions, WriteCopyrightCapacities) {
    const size_t length = CopyrightLength();
    // Makes sure that the capacity of 10 used below really cuts the text short.
    ASSERT_GT(length, 20u);
    // Larger than the biggest capacity tried, so index 1255 is a valid marker just past the end.
    std::vector<ThesUnit> buffer(1300, 0xEEEE);
    WriteCopyright(buffer.data(), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xEEEE);

    std::fill(buffer.begin(), buffer.end(), 0xEEEE);
    // Capacity 10 holds nine units of text at indexes 0 to 8 and the NUL at index 9.
    WriteCopyright(buffer.data(), 10);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 9, CopyrightText));
    EXPECT_EQ(buffer[9], 0);
    EXPECT_EQ(buffer[10], 0xEEEE);

    std::fill(buffer.begin(), buffer.end(), 0xEEEE);
    WriteCopyright(buffer.data(), 1255);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length + 1, CopyrightText));
    EXPECT_EQ(buffer[length + 1], 0xEEEE); // units between the two NULs keep their contents
    // The last unit of the given capacity is set to NUL even though the text ended much earlier.
    EXPECT_EQ(buffer[1254], 0);
    EXPECT_EQ(buffer[1255], 0xEEEE);
}

TEST_F(Sessions, VersionWritesFixedWords) {
    VersionInfo info{};
    // Preset to a non-zero value so that the zero expected below proves the call stored it.
    info.reservedZero = 0xDEAD;
    EXPECT_EQ(ThesaurusVersion(&info), StatusOk);
    EXPECT_EQ(info.interfaceVersion, 0x03000000u);
    EXPECT_EQ(info.engineVersion, 0x01210000u);
    EXPECT_EQ(info.engineCode, 70u);
    EXPECT_EQ(info.reservedZero, 0u);

    std::vector<ThesUnit> buffer(1255, 0xEEEE);
    // 1255 units is the largest capacity accepted; the refusal cases start at 1256.
    info = VersionInfo{buffer.data(), 0, 0, 0, 1255, 1};
    EXPECT_EQ(ThesaurusVersion(&info), StatusOk);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + CopyrightLength() + 1, CopyrightText));
    EXPECT_EQ(buffer[1254], 0);
}

// Capacity is what decides whether the buffer pointer matters. With capacity 0 an unreadable
// pointer is never touched and the call succeeds, while with capacity 2 the same pointer is
// refused.
TEST_F(Sessions, VersionRefusals) {
    GuardedPages unreadable(Access::None, Access::None);
    std::vector<ThesUnit> buffer(4, 0xEEEE);
    struct Case {
        ThesUnit* buffer;
        int32_t capacity;
        StatusCode status;
    } cases[] = {
        {buffer.data(), 1256, StatusModuleError},
        {buffer.data(), -1, StatusModuleError},
        {nullptr, 1, StatusModuleError},
        {nullptr, 1256, StatusModuleError},
        {reinterpret_cast<ThesUnit*>(unreadable.first()), 0, StatusOk},
        {reinterpret_cast<ThesUnit*>(unreadable.first()), 2, StatusModuleError},
    };
    for (const Case& c : cases) {
        VersionInfo info{c.buffer, 1, 2, 3, c.capacity, 4};
        EXPECT_EQ(ThesaurusVersion(&info), c.status) << c.capacity;
        if (c.status != StatusOk) {
            EXPECT_EQ(info.interfaceVersion, 1u); // nothing written
        }
    }
    // The cases with a good buffer but a bad capacity must not have copied any text.
    EXPECT_EQ(buffer[0], 0xEEEE);
    EXPECT_EQ(ThesaurusVersion(nullptr), StatusModuleError);
    EXPECT_EQ(ThesaurusVersion(reinterpret_cast<VersionInfo*>(unreadable.first())),
              StatusModuleError);
}

TEST_F(Sessions, VersionInReadOnlyMemoryFailsWithoutWriting) {
    GuardedPages pages(Access::ReadWrite, Access::None);
    auto* info = reinterpret_cast<VersionInfo*>(pages.first());
    *info = VersionInfo{nullptr, 11, 12, 13, 0, 14};
    // The record has to be filled while the page is still writable. Afterwards it can be read but
    // not stored to, so it is the write that fails.
    pages.protectFirst(Access::ReadOnly);
    EXPECT_EQ(ThesaurusVersion(info), StatusModuleError);
    EXPECT_EQ(info->interfaceVersion, 11u);

    // A writable record with a read-only copyright buffer: the words are written, the buffer
    // is not, and the call reports the fault.
    GuardedPages bufferPage(Access::ReadOnly, Access::None);
    VersionInfo writable{reinterpret_cast<ThesUnit*>(bufferPage.first()), 0, 0, 0, 10, 9};
    EXPECT_EQ(ThesaurusVersion(&writable), StatusModuleError);
    EXPECT_EQ(writable.interfaceVersion, 0x03000000u);
    EXPECT_EQ(writable.reservedZero, 9u);
    EXPECT_EQ(bufferPage.first()[0], 0);
}

TEST_F(Sessions, InitChecksVersionAndCounts) {
    SessionHandle handle = nullptr;
    InitInfo old{0x02000000};
    EXPECT_EQ(ThesaurusInit(&handle, &old), StatusNotSupported);
    EXPECT_EQ(sessionCounters.createdCount, 0u);
    EXPECT_EQ(sessionCounters.liveCount, 0);
    // The version here is also unsupported, so this status shows that the null handle place is
    // reported ahead of the version.
    EXPECT_EQ(ThesaurusInit(nullptr, &old), StatusModuleError);
    EXPECT_EQ(ThesaurusInit(&handle, nullptr), StatusModuleError);

    // Only the top byte, 3, is compared; the lower three bytes may hold anything.
    InitInfo lowBytes{0x03ABCDEF};
    ASSERT_EQ(ThesaurusInit(&handle, &lowBytes), StatusOk);
    // The refused calls above used up no number, so the first accepted session gets id 1.
    EXPECT_EQ(handle->id, 1u);
    EXPECT_EQ(handle->codePage, 1255u);
    EXPECT_EQ(handle->lexiconOpen, 0);
    EXPECT_EQ(sessionCounters.initialised, 1);
}

// A new id equals the number of live sessions including the new one. Ending S1 leaves one, so S3
// becomes 2, the id S2 still holds; ids therefore cannot serve as unique keys.
TEST_F(Sessions, IdsRepeatAndInitialisedFollowsLiveCount) {
    SessionHandle s1 = Init(), s2 = Init();
    EXPECT_EQ(s1->id, 1u);
    EXPECT_EQ(s2->id, 2u);
    EXPECT_EQ(ThesaurusTerminate(s1, 0), StatusOk);
    SessionHandle s3 = Init();
    EXPECT_EQ(s3->id, 2u);
    EXPECT_EQ(ThesaurusTerminate(s2, 0), StatusOk);
    EXPECT_EQ(ThesaurusTerminate(s3, 0), StatusOk);
    EXPECT_EQ(sessionCounters.initialised, 0);

    LexiconRequest request{nullptr, 0, 4, 0};
    LexiconInfo info{};
    // No session is live at this point, so the old handle is refused before the request is looked
    // at.
    EXPECT_EQ(ThesaurusOpenLex(s1, &request, &info), StatusInvalidSession);
    SessionHandle s4 = Init();
    EXPECT_EQ(s4->id, 1u);
    // S1's handle passes the handle tests again and fails on the next test, the info probe.
    EXPECT_EQ(ThesaurusOpenLex(s1, &request, nullptr), StatusModuleError);
    EXPECT_EQ(ThesaurusTerminate(s4, 0), StatusOk);
}

TEST_F(Sessions, HandleTestsOfForeignRecords) {
    SessionHandle real = Init();
    Init(); // createdCount 2
    SessionRecord zero{};
    // Id 3 is one above the two sessions created, which puts it just outside the accepted range.
    SessionRecord tooHigh{3, 1255, 0, 1, 0};
    LexiconRequest request{nullptr, 0, 4, 0};
    LexiconInfo info{};
    uint32_t options = 7;
    EXPECT_EQ(ThesaurusTerminate(&zero, 0), StatusInvalidSession);
    EXPECT_EQ(ThesaurusOpenLex(&zero, &request, &info), StatusInvalidSession);
    // GetOptions does not test the id: a zeroed record gets the same answer as a real session, and
    // the output is cleared.
    EXPECT_EQ(ThesaurusGetOptions(&zero, 0, &options), StatusNotSupported);
    EXPECT_EQ(options, 0u);
    // Passes the probe and the sign test of CloseLex, then fails on lexiconOpen.
    EXPECT_EQ(ThesaurusCloseLex(&zero, nullptr, 0), StatusInvalidSession);
    // CloseLex does not compare the id with the counters either. This record is marked open, so
    // the call gets as far as the null lexicon handle and reports that instead.
    EXPECT_EQ(ThesaurusCloseLex(&tooHigh, nullptr, 0), StatusInvalidLexicon);
    EXPECT_EQ(ThesaurusTerminate(&tooHigh, 0), StatusInvalidSession);
    EXPECT_EQ(ThesaurusOpenLex(&tooHigh, &request, &info), StatusInvalidSession);
    EXPECT_EQ(ThesaurusTerminate(nullptr, 0), StatusInvalidSession);
    // Refused terminations must not lower the count of live sessions.
    EXPECT_EQ(sessionCounters.liveCount, 2);
    EXPECT_EQ(ThesaurusTerminate(real, 0), StatusOk);
}

// If the repeated call were counted, the live count would go from 1 to 0 and clear the initialised
// flag while S2 is still in use.
TEST_F(Sessions, SecondTerminateChangesNoCounter) {
    SessionHandle s1 = Init(), s2 = Init();
    EXPECT_EQ(ThesaurusTerminate(s1, 0), StatusOk);
    EXPECT_EQ(ThesaurusTerminate(s1, 0), StatusInvalidSession);
    EXPECT_EQ(sessionCounters.liveCount, 1);
    EXPECT_EQ(sessionCounters.initialised, 1); // s2 is not locked out
    EXPECT_EQ(ThesaurusTerminate(s2, 0), StatusOk);
    EXPECT_EQ(sessionCounters.initialised, 0);
}

// The handle place can be read, so the fault appears only when the handle is stored. All three
// counters must then be back at their earlier values, or later ids would be shifted.
TEST_F(Sessions, InitWithReadOnlyHandlePlaceUndoesItsCounting) {
    GuardedPages pages(Access::ReadWrite, Access::None);
    std::memset(pages.first(), 0x5A, 16);
    pages.protectFirst(Access::ReadOnly);
    InitInfo info{0x03000000};
    EXPECT_EQ(ThesaurusInit(reinterpret_cast<SessionHandle*>(pages.first()), &info),
              StatusModuleError);
    EXPECT_EQ(pages.first()[0], 0x5A);
    EXPECT_EQ(sessionCounters.liveCount, 0);
    EXPECT_EQ(sessionCounters.createdCount, 0u);
    EXPECT_EQ(sessionCounters.initialised, 0);

    // A handle place that starts writable and ends in a read-only page stores nothing either.
    GuardedPages split(Access::ReadWrite, Access::ReadOnly);
    // Half a pointer before the boundary, which is 4 bytes with 8-byte pointers, so the store
    // straddles both pages. The marker in the last writable byte shows that no half of the handle
    // was left behind.
    auto* place = reinterpret_cast<SessionHandle*>(split.boundary() - sizeof(void*) / 2);
    std::memset(split.boundary() - 8, 0x5A, 8);
    EXPECT_EQ(ThesaurusInit(place, &info), StatusModuleError);
    EXPECT_EQ(split.boundary()[-1], 0x5A);
}

TEST_F(Sessions, InitInUnreadableMemory) {
    GuardedPages pages(Access::None, Access::None);
    SessionHandle handle = nullptr;
    EXPECT_EQ(ThesaurusInit(reinterpret_cast<SessionHandle*>(pages.first()), nullptr),
              StatusModuleError);
    EXPECT_EQ(ThesaurusInit(&handle, reinterpret_cast<InitInfo*>(pages.first())),
              StatusModuleError);
    // The version byte at offset 3 lies in an unreadable page.
    GuardedPages edge(Access::ReadWrite, Access::None);
    // A non-zero first byte satisfies a probe at this address without a look at byte 3, so the
    // read of the version byte itself has to cope with the fault.
    edge.boundary()[-1] = 3;
    EXPECT_EQ(ThesaurusInit(&handle, reinterpret_cast<InitInfo*>(edge.boundary() - 1)),
              StatusModuleError);
    EXPECT_EQ(sessionCounters.createdCount, 0u);
}

TEST_F(Sessions, Options) {
    SessionHandle session = Init();
    uint32_t options = 9;
    EXPECT_EQ(ThesaurusSetOptions(nullptr, 0, 0), StatusNotSupported);
    EXPECT_EQ(ThesaurusSetOptions(session, 1, 2), StatusNotSupported);
    EXPECT_EQ(ThesaurusGetOptions(session, 0, nullptr), StatusModuleError);
    EXPECT_EQ(ThesaurusGetOptions(nullptr, 0, &options), StatusInvalidSession);
    // A refused session leaves the output alone, whereas the accepted one below clears it to 0 and
    // still answers not supported.
    EXPECT_EQ(options, 9u);
    EXPECT_EQ(ThesaurusGetOptions(session, 0, &options), StatusNotSupported);
    EXPECT_EQ(options, 0u);
    GuardedPages readOnly(Access::ReadOnly, Access::None);
    // The page is opened briefly to plant a 1, since a stored 0 could not be told from a page that
    // already held zeros.
    readOnly.protectFirst(Access::ReadWrite);
    readOnly.first()[0] = 1;
    readOnly.protectFirst(Access::ReadOnly);
    EXPECT_EQ(ThesaurusGetOptions(session, 0, reinterpret_cast<uint32_t*>(readOnly.first())),
              StatusModuleError);
    EXPECT_EQ(readOnly.first()[0], 1);
    EXPECT_EQ(ThesaurusTerminate(session, 0), StatusOk);
}

TEST_F(Sessions, NegativeAddressesIssuedByTheModulePass) {
    SessionHandle session = Init();
    EXPECT_TRUE(SessionHandlePositive(session));
    // All bits set less 15 is -16 when read as a signed address, and it is not one the module
    // handed out.
    EXPECT_FALSE(SessionHandlePositive(reinterpret_cast<void*>(~uintptr_t{0} - 15)));
    EXPECT_FALSE(SessionHandlePositive(nullptr));
    EXPECT_EQ(ThesaurusTerminate(session, 0), StatusOk);
}

} // namespace
