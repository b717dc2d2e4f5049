// The engine's platform layer: fault-safe access to host memory, the heap, files, and the
// code page 1255 codec and digit table. The codec and digit table are portable (codec.h);
// memory and files have one implementation per OS (posix.cpp, win32.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/codec.h"
#include "thesaurus.h"

namespace thes::platform {

// Fault-safe access. Each reads or writes one value at an arbitrary address and reports a fault
// (unmapped, unreadable, read-only where it writes, a guard page) as false instead of ending the
// process. A failed write has written nothing.
//
// The read is what every argument probe does, so it costs one load of the routine in use and
// one call of it, or less (below); each OS's file sets the routine (on Linux, once the first
// access has decided between its fault handler and system calls).
// The routine returns the byte with kReadSucceeded set, and 0 where the read faults.
constexpr uint32_t kReadSucceeded = 0x100;
using Read8Routine = uint32_t (*)(const void* address);
extern std::atomic<Read8Routine> safeRead8;

#if defined(__linux__) && defined(__x86_64__)
// On x86-64 Linux, once the fault handler has taken, the read is one instruction where it is
// used, which spares every probe a call. Each such instruction is listed in the section
// thes_read_sites as a FaultSite, with the place its fault resumes at: code that puts 0 in the
// read's register and goes on after the read. The handler looks the faulting instruction up
// there. Both go into the section group of the code around them ("?"), so that a copy of an
// inline function that the linker drops takes its entries along.
#define THES_INLINE_READS 1
extern std::atomic<bool> inlineReads; // set once the fault handler has taken

// Both offsets count from the field's own address, so the list needs no relocation.
struct FaultSite {
    int32_t access;
    int32_t resume;
};

// The byte at address with kReadSucceeded set, or 0 where the read faults. Only while
// inlineReads is set.
inline uint32_t InlineRead8(const void* address) {
    uint32_t read;
    asm volatile("1:\tmovzbl (%[address]), %k[read]\n"
                 "\torl $0x100, %k[read]\n"
                 "2:\n"
                 "\t.pushsection .text.thes_read_resume, \"ax?\"\n"
                 "3:\txorl %k[read], %k[read]\n"
                 "\tjmp 2b\n"
                 "\t.popsection\n"
                 "\t.pushsection thes_read_sites, \"a?\"\n"
                 "\t.balign 4\n"
                 "\t.long 1b - ., 3b - .\n"
                 "\t.popsection"
                 : [read] "=r"(read)
                 : [address] "r"(address));
    return read;
}
#else
#define THES_INLINE_READS 0
#endif

inline bool SafeRead8(const void* address, uint8_t* value) {
#if THES_INLINE_READS
    const uint32_t read = inlineReads.load(std::memory_order_acquire)
                              ? InlineRead8(address)
                              : safeRead8.load(std::memory_order_acquire)(address);
#else
    const uint32_t read = safeRead8.load(std::memory_order_acquire)(address);
#endif
    if (read == 0) return false;
    *value = static_cast<uint8_t>(read);
    return true;
}
bool SafeWrite8(void* address, uint8_t value);
bool SafeWrite16(void* address, uint16_t value);
bool SafeWrite32(void* address, uint32_t value);

// The same access through system calls, which the fault-safe access falls back on where no
// fault handler takes; tests run it beside the handler's.
bool SystemCallRead8(const void* address, uint8_t* value);
bool SystemCallWrite8(void* address, uint8_t value);
bool SystemCallWrite16(void* address, uint16_t value);
bool SystemCallWrite32(void* address, uint32_t value);

// True when the fault-safe access runs without a system call (a fault handler took).
bool FastProbeActive();

// The engine's heap. Every block the engine allocates comes from here, so that tests can make
// any one allocation fail.
void* Allocate(size_t bytes);
void Release(void* block);

// Test hook: when set, Allocate asks it first and fails when it returns false. Never set by the
// engine itself.
using AllocationHook = bool (*)(size_t bytes);
void SetAllocationHook(AllocationHook hook);

// The code page 1255 codec and the digit test: DecodeCp1255, EncodeCp1255 and IsDigitUnit, as
// constant expressions in codec.h.

// Files. The path of PathExists is the host's UTF-16 path; OpenForReading takes the engine's code
// page 1255 path and opens it for binary reading, shared with other readers and writers.
bool PathExists(const ThesUnit* path);
std::FILE* OpenForReading(const char* cp1255Path);

} // namespace thes::platform
