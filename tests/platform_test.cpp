// Tests of the platform layer on Linux: fault-safe reads and writes against pages with no access
// and read-only pages and across their edges, by the fault handler and by system calls; faults
// elsewhere still reaching the handler installed before; the code page 1255 codec and the digit
// table against data generated from Python; files with Hebrew names; the heap's test hook.
// On Windows all but the mapped-file and signal tests run too.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace thes {
namespace {

using test::Access;
using test::GuardedPages;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// ---- Fault-safe access ----------------------------------------------------------------------

struct AccessRoutines {
    const char* name;
    bool (*read8)(const void*, uint8_t*);
    bool (*write8)(void*, uint8_t);
    bool (*write16)(void*, uint16_t);
    bool (*write32)(void*, uint32_t);
};

// Writes value with the routine of its width (1, 2 or 4 bytes).
bool WriteWidth(const AccessRoutines& routines, uint8_t* at, size_t width, uint32_t value) {
    switch (width) {
    case 1:
        return routines.write8(at, static_cast<uint8_t>(value));
    case 2:
        return routines.write16(at, static_cast<uint16_t>(value));
    default:
        return routines.write32(at, value);
    }
}

class SafeAccess : public ::testing::TestWithParam<AccessRoutines> {};

TEST_P(SafeAccess, ReadsUpToTheEdgeOfAnUnreadablePage) {
    const AccessRoutines& r = GetParam();
    GuardedPages pages(Access::ReadWrite, Access::None);
    pages.boundary()[-1] = 0x5A;
    pages.first()[0] = 0xC3;
    uint8_t value = 0;
    EXPECT_TRUE(r.read8(pages.boundary() - 1, &value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_TRUE(r.read8(pages.first(), &value));
    EXPECT_EQ(value, 0xC3);

    value = 0x77;
    EXPECT_FALSE(r.read8(pages.boundary(), &value));
    EXPECT_FALSE(r.read8(pages.boundary() + pages.pageSize - 1, &value));
    EXPECT_FALSE(r.read8(nullptr, &value));
#if UINTPTR_MAX > 0xFFFFFFFFu
    // A non-canonical address and one in the kernel's half.
    EXPECT_FALSE(r.read8(reinterpret_cast<const void*>(uintptr_t{1} << 63), &value));
    EXPECT_FALSE(r.read8(reinterpret_cast<const void*>(~uintptr_t{0} - 4095), &value));
#endif
    EXPECT_EQ(value, 0x77) << "a failed read stored a value";

    // A page that is read-only is readable; one whose access is taken away is not.
    pages.protectFirst(Access::ReadOnly);
    EXPECT_TRUE(r.read8(pages.boundary() - 1, &value));
    EXPECT_EQ(value, 0x5A);
    pages.protectFirst(Access::None);
    EXPECT_FALSE(r.read8(pages.first(), &value));
}

TEST_P(SafeAccess, WritesInsideWritableMemoryLittleEndian) {
    const AccessRoutines& r = GetParam();
    GuardedPages pages(Access::ReadWrite, Access::None);
    uint8_t* end = pages.boundary();
    EXPECT_TRUE(r.write32(end - 4, 0x11223344u));
    EXPECT_TRUE(r.write16(end - 6, 0x5566));
    EXPECT_TRUE(r.write8(end - 7, 0x77));
    const uint8_t expected[] = {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(end - 7, expected, sizeof expected), 0);
    EXPECT_TRUE(r.write32(pages.first() + 1, 0xA1B2C3D4u)) << "an unaligned write";
    EXPECT_EQ(pages.first()[1], 0xD4);
    EXPECT_EQ(pages.first()[4], 0xA1);
}

// Every width at every offset that reaches past the end of the writable page, into a page with
// no access and into a read-only page, and writes into a read-only first page that reach into
// a writable one: each fails, and no byte of either page changes.
TEST_P(SafeAccess, AFailedWriteWritesNothing) {
    const AccessRoutines& r = GetParam();
    for (Access second : {Access::None, Access::ReadOnly}) {
        GuardedPages pages(Access::ReadWrite, second);
        for (size_t width : {1u, 2u, 4u}) {
            for (size_t before = 0; before < width; ++before) {
                uint8_t* at = pages.boundary() - before;
                std::memset(pages.boundary() - 8, 0xEE, 8);
                EXPECT_FALSE(WriteWidth(r, at, width, 0x01020304u))
                    << "width " << width << ", " << before << " bytes before the edge";
                for (int i = 1; i <= 8; ++i) EXPECT_EQ(pages.boundary()[-i], 0xEE);
                if (second == Access::ReadOnly) {
                    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(pages.second()[i], 0);
                }
            }
        }
    }

    GuardedPages pages(Access::ReadWrite, Access::ReadWrite);
    std::memset(pages.first(), 0xEE, pages.pageSize);
    std::memset(pages.second(), 0xDD, pages.pageSize);
    pages.protectFirst(Access::ReadOnly);
    for (size_t width : {1u, 2u, 4u}) {
        for (size_t before = 1; before <= width; ++before) {
            EXPECT_FALSE(WriteWidth(r, pages.boundary() - before, width, 0x01020304u))
                << "width " << width << ", " << before << " bytes before the edge";
        }
    }
    EXPECT_FALSE(r.write8(pages.first(), 1));
    EXPECT_FALSE(r.write32(pages.first(), 1));
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(pages.boundary()[-i], 0xEE);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(pages.second()[i], 0xDD);
    EXPECT_EQ(pages.first()[0], 0xEE);
}

#ifndef _WIN32
// Past the end of a mapped file the processor's fault is SIGBUS, not SIGSEGV.
TEST_P(SafeAccess, MemoryBeyondTheEndOfAMappedFile) {
    const AccessRoutines& r = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("short.bin");
    test::WriteFile(path, {0x42});
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<uint8_t*>(mapped);
    uint8_t value = 0;
    EXPECT_TRUE(r.read8(bytes, &value));
    EXPECT_EQ(value, 0x42);
    EXPECT_FALSE(r.read8(bytes + page, &value));
    EXPECT_FALSE(r.write8(bytes + page, 1));
    EXPECT_FALSE(r.write16(bytes + page - 1, 0x0101));
    EXPECT_EQ(bytes[page - 1], 0);
    munmap(mapped, 2 * page);
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Platform, SafeAccess,
    ::testing::Values(AccessRoutines{"FaultHandler", platform::SafeRead8, platform::SafeWrite8,
                                     platform::SafeWrite16, platform::SafeWrite32},
                      AccessRoutines{"SystemCall", platform::SystemCallRead8,
                                     platform::SystemCallWrite8, platform::SystemCallWrite16,
                                     platform::SystemCallWrite32}),
    [](const ::testing::TestParamInfo<AccessRoutines>& info) { return info.param.name; });

TEST(PlatformProbe, FaultHandlerTakesOnX86) {
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(platform::FastProbeActive());
#else
    EXPECT_FALSE(platform::FastProbeActive());
#endif
#if THES_INLINE_READS
    // Reads are then made where they are used, and their faults end as refusals too.
    EXPECT_TRUE(platform::inlineReads.load());
    GuardedPages pages(Access::ReadWrite, Access::None);
    pages.first()[pages.pageSize - 1] = 7;
    EXPECT_EQ(platform::InlineRead8(pages.first() + pages.pageSize - 1),
              platform::kReadSucceeded | 7);
    EXPECT_EQ(platform::InlineRead8(pages.second()), 0u);
    uint8_t value = 0;
    EXPECT_FALSE(platform::SafeRead8(pages.second(), &value));
#endif
}

// Threads fault at the same time, each on its own addresses.
TEST(PlatformProbe, ConcurrentFaultsAreEachTheirThreadsOwn) {
    GuardedPages pages(Access::ReadWrite, Access::None);
    std::memset(pages.first(), 0x3C, pages.pageSize);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&pages, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                uint8_t value = 0;
                const size_t offset = static_cast<size_t>(i * 8 + t) % pages.pageSize;
                if (!platform::SafeRead8(pages.first() + offset, &value) || value != 0x3C) ++wrong;
                if (platform::SafeRead8(pages.second() + offset, &value)) ++wrong;
                if (platform::SafeWrite8(pages.second() + offset, 1)) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The cost of a probe of readable memory, printed for the record: it must involve no system
// call when the fault handler took.
TEST(PlatformProbe, ReadableProbeCost) {
    GuardedPages pages(Access::ReadWrite, Access::None);
    for (size_t i = 0; i < 256; ++i) pages.first()[i] = static_cast<uint8_t>(i);
    // Fewer rounds where each probe is a system call.
    const int kRounds = platform::FastProbeActive() ? 256 * 8192 : 256 * 64;
    uint64_t sum = 0;
    bool allRead = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        uint8_t value = 0;
        allRead &= platform::SafeRead8(pages.first() + (i & 0xFF), &value);
        sum += value;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / kRounds;
    std::cout << "[ probe    ] " << ns << " ns per readable probe ("
              << (platform::FastProbeActive() ? "fault handler" : "system call") << ")\n";
    EXPECT_TRUE(allRead);
    EXPECT_EQ(sum, static_cast<uint64_t>(kRounds) / 256 * (255 * 256 / 2));
}

#ifndef _WIN32
// ---- Faults that are not the probe's -------------------------------------------------------
// Each case runs in a fresh process (the threadsafe death test style executes the test program
// again), where the test installs its handler before the probe installs its own; so nothing
// here may use the probe before the case's statement runs.

uint8_t* unreadable = nullptr;
// Read by the handler, so written before the fault whatever the compiler moves around it.
void* volatile expectedFaultAddress = nullptr;

void InfoHandler(int signal, siginfo_t* info, void*) {
    _exit(signal == SIGSEGV && info->si_addr == expectedFaultAddress ? 42 : 43);
}

void PlainHandler(int signal) {
    _exit(signal == SIGSEGV ? 44 : 45);
}

// Makes the probe install its handler (checking it on a failing and a passing read), then
// faults outside it.
[[noreturn]] void ProbeThenFault() {
    alarm(30); // a fault handed on to nobody would repeat for ever
    uint8_t value = 0;
    uint8_t readable = 9;
    if (platform::SafeRead8(unreadable, &value)) _exit(50);
    if (!platform::SafeRead8(&readable, &value) || value != 9) _exit(51);
    if (!platform::FastProbeActive()) _exit(52);
    expectedFaultAddress = unreadable;
    value = *static_cast<volatile uint8_t*>(unreadable);
    _exit(53 + value);
}

void Install(int signal, void (*handler)(int), void (*infoHandler)(int, siginfo_t*, void*)) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (infoHandler != nullptr) {
        action.sa_sigaction = infoHandler;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = handler;
    }
    sigaction(signal, &action, nullptr);
}

class FaultChain : public ::testing::Test {
  protected:
    void SetUp() override {
#if !defined(__x86_64__) && !defined(__i386__)
        GTEST_SKIP() << "no fault handler on this architecture";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        unreadable = pages.second();
    }
    GuardedPages pages{Access::ReadWrite, Access::None};
};

TEST_F(FaultChain, ReachesAnEarlierHandlerWithItsArguments) {
    EXPECT_EXIT(
        {
            Install(SIGSEGV, nullptr, InfoHandler);
            ProbeThenFault();
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(
        {
            Install(SIGSEGV, PlainHandler, nullptr);
            ProbeThenFault();
        },
        ::testing::ExitedWithCode(44), "");
}

TEST_F(FaultChain, DefaultActionStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            Install(SIGSEGV, SIG_DFL, nullptr);
            ProbeThenFault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // An ignored SIGSEGV cannot hold back a fault: the kernel ends the process all the same.
    EXPECT_EXIT(
        {
            Install(SIGSEGV, SIG_IGN, nullptr);
            ProbeThenFault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // A SIGSEGV sent by a process is not a fault of the probe's, and takes the default action.
    EXPECT_EXIT(
        {
            Install(SIGSEGV, SIG_DFL, nullptr);
            uint8_t value = 0;
            platform::SafeRead8(unreadable, &value);
            raise(SIGSEGV);
            _exit(60);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// With the handlers the test program starts with: the sanitizer's report, or the default end.
TEST_F(FaultChain, ReachesTheSanitizerOrTheDefault) {
    EXPECT_DEATH(ProbeThenFault(), kAddressSanitizer ? "AddressSanitizer: SEGV" : "");
}
#endif

// ---- Code page 1255 and digits -------------------------------------------------------------

struct ExpectedUnicode {
    std::vector<int> cp1255; // the unit of each byte, -1 where the code page leaves it undefined
    std::vector<bool> digit; // by unit
};

ExpectedUnicode LoadExpected() {
    ExpectedUnicode expected;
    expected.digit.assign(65536, false);
    std::ifstream in(std::string(THES_TEST_DATA_DIR) + "/unicode_expected.txt");
    EXPECT_TRUE(in.good()) << "tests/data/unicode_expected.txt is missing";
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, cell;
        fields >> kind;
        if (kind == "cp1255") {
            while (fields >> cell) {
                expected.cp1255.push_back(cell == "----" ? -1 : std::stoi(cell, nullptr, 16));
            }
        } else if (kind == "digit") {
            std::string first, last;
            fields >> first >> last;
            for (int unit = std::stoi(first, nullptr, 16); unit <= std::stoi(last, nullptr, 16);
                 ++unit) {
                expected.digit[static_cast<size_t>(unit)] = true;
            }
        }
    }
    EXPECT_EQ(expected.cp1255.size(), 256u);
    return expected;
}

TEST(PlatformCodec, DecodesEveryByte) {
    const ExpectedUnicode expected = LoadExpected();
    ASSERT_EQ(expected.cp1255.size(), 256u);
    for (int byte = 0; byte < 256; ++byte) {
        const int unit = expected.cp1255[static_cast<size_t>(byte)];
        EXPECT_EQ(platform::DecodeCp1255(static_cast<uint8_t>(byte)), unit < 0 ? byte : unit)
            << "byte " << std::hex << byte;
    }
}

// Runs of every length up to 40, from ASCII and Hebrew letters (the groups decoded by addition)
// mixed with every other byte at every place, decode as their bytes do one by one, and nothing
// is written past the run.
TEST(PlatformCodec, DecodesRunsAsEachByte) {
    std::mt19937 random(1255);
    const uint8_t kinds[][2] = {{0x20, 0x7F}, {0xE0, 0xFA}, {0x00, 0xFF}};
    for (int round = 0; round < 3000; ++round) {
        const int32_t count = static_cast<int32_t>(random() % 41);
        const auto& kind = kinds[round % 3];
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(kind[0] + random() % (kind[1] - kind[0] + 1u));
        }
        if (count > 0 && round % 2 == 0) {
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random() % 256);
        }
        std::vector<uint16_t> units(static_cast<size_t>(count) + 4, 0xBEEF);
        platform::DecodeCp1255Run(bytes.data(), count, units.data());
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(units[static_cast<size_t>(i)],
                      platform::DecodeCp1255(bytes[static_cast<size_t>(i)]))
                << "byte " << i << " of " << count;
        }
        for (size_t i = static_cast<size_t>(count); i < units.size(); ++i)
            ASSERT_EQ(units[i], 0xBEEF);
    }
}

TEST(PlatformCodec, EncodesExactlyTheUnitsOfDefinedBytes) {
    const ExpectedUnicode expected = LoadExpected();
    ASSERT_EQ(expected.cp1255.size(), 256u);
    std::vector<int> byteOf(65536, -1);
    for (int byte = 0; byte < 256; ++byte) {
        const int unit = expected.cp1255[static_cast<size_t>(byte)];
        if (unit >= 0) byteOf[static_cast<size_t>(unit)] = byte;
    }
    int mismatches = 0;
    for (int unit = 0; unit < 65536; ++unit) {
        const int byte = platform::EncodeCp1255(static_cast<uint16_t>(unit));
        if (byte != byteOf[static_cast<size_t>(unit)] && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << unit << " encodes to " << byte << ", expected "
                          << byteOf[static_cast<size_t>(unit)];
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The units of undefined bytes decode but have no byte of their own.
    EXPECT_EQ(platform::EncodeCp1255(0x0081), -1);
    EXPECT_EQ(platform::EncodeCp1255(platform::DecodeCp1255(0xFF)), -1);
}

TEST(PlatformCodec, DigitTableForEveryUnit) {
    const ExpectedUnicode expected = LoadExpected();
    int mismatches = 0;
    for (int unit = 0; unit < 65536; ++unit) {
        const bool digit = platform::IsDigitUnit(static_cast<uint16_t>(unit));
        if (digit != expected.digit[static_cast<size_t>(unit)] && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << unit << (digit ? " counted" : " not counted")
                          << " as a digit";
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(platform::IsDigitUnit(0x0660));  // Arabic-Indic zero
    EXPECT_FALSE(platform::IsDigitUnit(0x00BC)); // vulgar fraction one quarter
    EXPECT_FALSE(platform::IsDigitUnit(0xFFFF));
}

// ---- Files ---------------------------------------------------------------------------------

TEST(PlatformFiles, HebrewNamesExistAndOpen) {
    test::TempDir dir;
    const std::string hebrew = dir.file("\xD7\x9E\xD7\x99\xD7\x9C\xD7\x95\xD7\x9F.lex"); // מילון
    test::WriteFile(hebrew, {'o', 'k'});
    const std::string folder =
        dir.file("\xD7\xAA\xD7\x99\xD7\xA7\xD7\x99\xD7\x99\xD7\x94"); // תיקייה
    ASSERT_TRUE(std::filesystem::create_directory(test::NativePath(folder)));
    const std::string outsideBmp = dir.file("\xF0\x9F\x93\x98.lex"); // U+1F4D8, a surrogate pair
    test::WriteFile(outsideBmp, {});

    EXPECT_TRUE(platform::PathExists(test::FromUtf8(hebrew).c_str()));
    EXPECT_TRUE(platform::PathExists(test::FromUtf8(folder).c_str()));
    EXPECT_TRUE(platform::PathExists(test::FromUtf8(outsideBmp).c_str()));
    EXPECT_FALSE(platform::PathExists(test::FromUtf8(dir.file("missing")).c_str()));
    EXPECT_FALSE(platform::PathExists(test::FromUtf8("").c_str()));
    EXPECT_FALSE(platform::PathExists(nullptr));

    std::FILE* file = platform::OpenForReading(test::Cp1255(hebrew).c_str());
    ASSERT_NE(file, nullptr);
    char content[3] = {};
    EXPECT_EQ(std::fread(content, 1, sizeof content, file), 2u);
    EXPECT_STREQ(content, "ok");
    std::fclose(file);
    EXPECT_EQ(platform::OpenForReading(test::Cp1255(dir.file("missing")).c_str()), nullptr);
}

TEST(PlatformFiles, OddPaths) {
    test::TempDir dir;
    // A lone surrogate names no file, whatever lies on the disk.
    test::WString lone = test::FromUtf8(dir.file("a"));
    lone.push_back(0xD800);
    EXPECT_FALSE(platform::PathExists(lone.c_str()));
    lone.back() = 0xDC00;
    EXPECT_FALSE(platform::PathExists(lone.c_str()));

    // Paths longer than the system takes are refused without harm.
    const test::WString longWide(8000, u'\x05D0');
    EXPECT_FALSE(platform::PathExists(longWide.c_str()));
    const std::string longNarrow(8000, '\xE0');
    EXPECT_EQ(platform::OpenForReading(longNarrow.c_str()), nullptr);

    // A byte the code page leaves undefined names the file of the unit of the same value.
    const std::string name = dir.file("x\xC2\x81.lex"); // U+0081
    test::WriteFile(name, {'u'});
    std::string narrow = dir.file("x") + "\x81.lex";
    std::FILE* file = platform::OpenForReading(narrow.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'u');
    std::fclose(file);
}

// ---- Heap ----------------------------------------------------------------------------------

TEST(PlatformHeap, HookDecidesEachAllocation) {
    static size_t lastAsked = 0;
    platform::SetAllocationHook([](size_t bytes) {
        lastAsked = bytes;
        return bytes != 13;
    });
    EXPECT_EQ(platform::Allocate(13), nullptr);
    EXPECT_EQ(lastAsked, 13u);
    void* block = platform::Allocate(12);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(lastAsked, 12u);
    platform::Release(block);

    platform::SetAllocationHook(nullptr);
    block = platform::Allocate(13);
    EXPECT_NE(block, nullptr);
    std::memset(block, 0, 13);
    platform::Release(block);
    block = platform::Allocate(0);
    EXPECT_NE(block, nullptr) << "a zero-byte request still gets a block";
    platform::Release(block);
}

} // namespace
} // namespace thes
