// The fault-safe access on Windows: reads and writes against every kind of page the system has
// (guard pages, reserved pages, execute-only protections), through the exception handler and
// through the system calls behind it; exceptions that are not the probe's reaching the handlers
// after it; and the cost of a probe, printed for the record.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/platform.h"

namespace thes {
namespace {

struct Routines {
    const char* name;
    bool (*read8)(const void*, uint8_t*);
    bool (*write8)(void*, uint8_t);
    bool (*write16)(void*, uint16_t);
    bool (*write32)(void*, uint32_t);
};

constexpr Routines kRoutines[] = {
    {"handler", platform::SafeRead8, platform::SafeWrite8, platform::SafeWrite16,
     platform::SafeWrite32},
    {"system call", platform::SystemCallRead8, platform::SystemCallWrite8,
     platform::SystemCallWrite16, platform::SystemCallWrite32},
};

// One page of each kind behind a writable page, the page's bytes all 0x5A where readable.
struct PageKind {
    const char* name;
    DWORD protection; // 0: reserved, not committed
    bool readable;
    bool writable;
};

constexpr PageKind kPageKinds[] = {
    {"read-write", PAGE_READWRITE, true, true},
    {"execute-read-write", PAGE_EXECUTE_READWRITE, true, true},
    {"read-only", PAGE_READONLY, true, false},
    {"execute-read", PAGE_EXECUTE_READ, true, false},
    {"no access", PAGE_NOACCESS, false, false},
    {"guard", PAGE_READWRITE | PAGE_GUARD, false, false},
    {"reserved", 0, false, false},
};

struct TwoPages {
    explicit TwoPages(DWORD secondProtection) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size = info.dwPageSize;
        base = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * size, MEM_RESERVE, PAGE_NOACCESS));
        VirtualAlloc(base, size, MEM_COMMIT, PAGE_READWRITE);
        std::memset(base, 0xEE, size);
        if (secondProtection != 0) {
            VirtualAlloc(base + size, size, MEM_COMMIT, PAGE_READWRITE);
            std::memset(base + size, 0x5A, size);
            DWORD old = 0;
            VirtualProtect(base + size, size, secondProtection, &old);
        }
    }
    ~TwoPages() { VirtualFree(base, 0, MEM_RELEASE); }
    TwoPages(const TwoPages&) = delete;
    TwoPages& operator=(const TwoPages&) = delete;
    uint8_t* boundary() const { return base + size; }
    DWORD protectionOfSecond() const {
        MEMORY_BASIC_INFORMATION region{};
        VirtualQuery(boundary(), &region, sizeof region);
        return region.State == MEM_COMMIT ? region.Protect : 0;
    }
    uint8_t* base = nullptr;
    size_t size = 0;
};

TEST(WindowsProbe, EveryKindOfPageByBothRoutes) {
    ASSERT_TRUE(platform::FastProbeActive());
    for (const Routines& r : kRoutines) {
        for (const PageKind& kind : kPageKinds) {
            SCOPED_TRACE(std::string(r.name) + ", " + kind.name + " page");
            TwoPages pages(kind.protection);
            uint8_t* at = pages.boundary();
            uint8_t value = 0x11;
            EXPECT_EQ(r.read8(at, &value), kind.readable);
            EXPECT_EQ(value, kind.readable ? 0x5A : 0x11);
            // A guard page read by the probe has spent its guard, as any read would; give it back
            // for the writes.
            DWORD old = 0;
            if (kind.protection & PAGE_GUARD) VirtualProtect(at, 1, kind.protection, &old);

            // Writes wholly inside the page, and ones that begin on the writable page before it.
            EXPECT_EQ(r.write8(at, 1), kind.writable);
            EXPECT_EQ(r.write16(at - 1, 0x0202), kind.writable);
            EXPECT_EQ(r.write32(at - 3, 0x03030303), kind.writable);
            EXPECT_EQ(r.write32(at + 4, 0x04040404), kind.writable);
            const uint8_t before[3] = {at[-3], at[-2], at[-1]};
            if (kind.writable) {
                EXPECT_EQ(std::memcmp(before, "\x03\x03\x03", 3), 0);
            } else {
                EXPECT_EQ(std::memcmp(before, "\xEE\xEE\xEE", 3), 0) << "a failed write wrote";
                EXPECT_EQ(pages.protectionOfSecond(), kind.protection)
                    << "a failed write changed the page's protection";
            }
        }
    }
}

TEST(WindowsProbe, NullAndTheTopOfTheAddressSpace) {
    for (const Routines& r : kRoutines) {
        SCOPED_TRACE(r.name);
        uint8_t value = 0x11;
        EXPECT_FALSE(r.read8(nullptr, &value));
        EXPECT_FALSE(r.read8(reinterpret_cast<const void*>(0xFFFFFFFFu), &value));
        EXPECT_FALSE(r.write8(nullptr, 1));
        EXPECT_FALSE(r.write32(reinterpret_cast<void*>(0xFFFFFFFEu), 1)) << "wraps around";
        EXPECT_EQ(value, 0x11);
    }
}

// What the handler added after the probe's saw.
struct Seen {
    DWORD code = 0;
    ULONG_PTR address = 0;
    int count = 0;
    uint8_t* page = nullptr;
    size_t pageSize = 0;
} seen;

constexpr DWORD kOwnException = 0xE0001234;

// Takes the test's own exception, and an access violation on the page under test.
LONG CALLBACK LaterHandler(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode == kOwnException) {
        seen.code = record->ExceptionCode;
        ++seen.count;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && seen.page != nullptr) {
        seen.code = record->ExceptionCode;
        seen.address = record->ExceptionInformation[1];
        ++seen.count;
        // Make the page readable, so that the faulting read runs again and succeeds.
        DWORD old = 0;
        VirtualProtect(seen.page, seen.pageSize, PAGE_READWRITE, &old);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(WindowsProbe, OtherExceptionsGoOnToLaterHandlers) {
    TwoPages pages(PAGE_NOACCESS);
    uint8_t value = 0;
    ASSERT_FALSE(platform::SafeRead8(pages.boundary(), &value)); // the probe's handler is in
    void* later = AddVectoredExceptionHandler(0, LaterHandler);
    ASSERT_NE(later, nullptr);

    seen = {};
    RaiseException(kOwnException, 0, 0, nullptr);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.code, kOwnException);

    // A fault outside the probe's routines, on memory the probe also fails on.
    seen = {};
    seen.page = pages.boundary();
    seen.pageSize = pages.size;
    EXPECT_FALSE(platform::SafeRead8(pages.boundary(), &value));
    EXPECT_EQ(seen.count, 0) << "the probe's own fault reached a later handler";
    value = *static_cast<volatile uint8_t*>(pages.boundary());
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(seen.address, reinterpret_cast<ULONG_PTR>(pages.boundary()));
    EXPECT_EQ(value, 0x5A);
    RemoveVectoredExceptionHandler(later);
}

// Nanoseconds per call of read over a readable page.
double ReadCost(bool (*read)(const void*, uint8_t*), int rounds) {
    TwoPages pages(PAGE_NOACCESS);
    for (size_t i = 0; i < 256; ++i) pages.base[i] = static_cast<uint8_t>(i);
    uint64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        uint8_t value = 0;
        read(pages.base + (i & 0xFF), &value);
        sum += value;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(sum, uint64_t(rounds) / 256 * (255 * 256 / 2));
    return std::chrono::duration<double, std::nano>(elapsed).count() / rounds;
}

TEST(WindowsProbe, ReadableProbeCost) {
    ASSERT_TRUE(platform::FastProbeActive());
    const double handler = ReadCost(platform::SafeRead8, 256 * 8192);
    const double system = ReadCost(platform::SystemCallRead8, 256 * 4);

    TwoPages pages(PAGE_NOACCESS);
    constexpr int kFaults = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFaults; ++i) {
        uint8_t value = 0;
        EXPECT_FALSE(platform::SafeRead8(pages.boundary(), &value));
    }
    const double fault =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        kFaults;
    std::cout << "[ probe    ] readable: " << handler << " ns by the handler, " << system
              << " ns by the system call; unreadable: " << fault << " ns by the handler\n";
    // The probe of readable memory makes no system call: it is far below the cost of one.
    EXPECT_LT(handler * 10, system);
}

} // namespace
} // namespace thes
