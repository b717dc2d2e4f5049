// Fault-safe access to host memory and the engine's files on Linux. A read or write that may
// fault runs as one instruction of a tiny assembly routine, or, for reads on x86-64, of the code
// that reads; a SIGSEGV/SIGBUS handler that finds the program counter on such an instruction
// resumes where failure is returned. Every other fault goes on to the handler installed before.
// Without that handler (another architecture, or one that did not take) the access goes through
// process_vm_readv/writev.
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ucontext.h>

#include "platform/platform.h"

#ifndef __linux__
#error "posix.cpp needs Linux: process_vm_readv and the signal context's program counter"
#endif

#if defined(__x86_64__) || defined(__i386__)
#define THES_FAULT_ROUTINES 1
#else
#define THES_FAULT_ROUTINES 0
#endif

#if THES_FAULT_ROUTINES

// Each routine touches the given address with one instruction, labelled *_access, before which
// it has pushed nothing. A fault there resumes at thes_fault_recover with the stack as it was on
// entry, so its ret returns 0 to the caller. The read returns the byte with bit 8 set, so that
// 0 can stand for the fault; the writes return 1. The symbols are hidden: the shared library
// exports none of them.
#if defined(__x86_64__)
asm(R"(
    .pushsection .text
    .p2align 4
    .globl thes_fault_read8, thes_fault_read8_access
    .hidden thes_fault_read8, thes_fault_read8_access
    .type thes_fault_read8, @function
thes_fault_read8:
    .cfi_startproc
thes_fault_read8_access:
    movzbl (%rdi), %eax
    orl $0x100, %eax
    ret
    .cfi_endproc
    .size thes_fault_read8, . - thes_fault_read8

    .p2align 4
    .globl thes_fault_write8, thes_fault_write8_access
    .hidden thes_fault_write8, thes_fault_write8_access
    .type thes_fault_write8, @function
thes_fault_write8:
    .cfi_startproc
thes_fault_write8_access:
    movb %sil, (%rdi)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write8, . - thes_fault_write8

    .p2align 4
    .globl thes_fault_write16, thes_fault_write16_access
    .hidden thes_fault_write16, thes_fault_write16_access
    .type thes_fault_write16, @function
thes_fault_write16:
    .cfi_startproc
thes_fault_write16_access:
    movw %si, (%rdi)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write16, . - thes_fault_write16

    .p2align 4
    .globl thes_fault_write32, thes_fault_write32_access
    .hidden thes_fault_write32, thes_fault_write32_access
    .type thes_fault_write32, @function
thes_fault_write32:
    .cfi_startproc
thes_fault_write32_access:
    movl %esi, (%rdi)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write32, . - thes_fault_write32

    .p2align 4
    .globl thes_fault_recover
    .hidden thes_fault_recover
    .type thes_fault_recover, @function
thes_fault_recover:
    .cfi_startproc
    xorl %eax, %eax
    ret
    .cfi_endproc
    .size thes_fault_recover, . - thes_fault_recover
    .popsection
)");
#else // i386, arguments on the stack
asm(R"(
    .pushsection .text
    .p2align 4
    .globl thes_fault_read8, thes_fault_read8_access
    .hidden thes_fault_read8, thes_fault_read8_access
    .type thes_fault_read8, @function
thes_fault_read8:
    .cfi_startproc
    movl 4(%esp), %ecx
thes_fault_read8_access:
    movzbl (%ecx), %eax
    orl $0x100, %eax
    ret
    .cfi_endproc
    .size thes_fault_read8, . - thes_fault_read8

    .p2align 4
    .globl thes_fault_write8, thes_fault_write8_access
    .hidden thes_fault_write8, thes_fault_write8_access
    .type thes_fault_write8, @function
thes_fault_write8:
    .cfi_startproc
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_fault_write8_access:
    movb %dl, (%ecx)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write8, . - thes_fault_write8

    .p2align 4
    .globl thes_fault_write16, thes_fault_write16_access
    .hidden thes_fault_write16, thes_fault_write16_access
    .type thes_fault_write16, @function
thes_fault_write16:
    .cfi_startproc
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_fault_write16_access:
    movw %dx, (%ecx)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write16, . - thes_fault_write16

    .p2align 4
    .globl thes_fault_write32, thes_fault_write32_access
    .hidden thes_fault_write32, thes_fault_write32_access
    .type thes_fault_write32, @function
thes_fault_write32:
    .cfi_startproc
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_fault_write32_access:
    movl %edx, (%ecx)
    movl $1, %eax
    ret
    .cfi_endproc
    .size thes_fault_write32, . - thes_fault_write32

    .p2align 4
    .globl thes_fault_recover
    .hidden thes_fault_recover
    .type thes_fault_recover, @function
thes_fault_recover:
    .cfi_startproc
    xorl %eax, %eax
    ret
    .cfi_endproc
    .size thes_fault_recover, . - thes_fault_recover
    .popsection
)");
#endif

#define THES_HIDDEN __attribute__((visibility("hidden")))
extern "C" {
THES_HIDDEN uint32_t thes_fault_read8(const void* address);
THES_HIDDEN bool thes_fault_write8(void* address, uint8_t value);
THES_HIDDEN bool thes_fault_write16(void* address, uint16_t value);
THES_HIDDEN bool thes_fault_write32(void* address, uint32_t value);
THES_HIDDEN void thes_fault_recover();
// Code labels, declared as bytes only to take their addresses.
THES_HIDDEN extern const char thes_fault_read8_access[];
THES_HIDDEN extern const char thes_fault_write8_access[];
THES_HIDDEN extern const char thes_fault_write16_access[];
THES_HIDDEN extern const char thes_fault_write32_access[];
}

#endif // THES_FAULT_ROUTINES

namespace thes::platform {

namespace {

// process_vm_readv and process_vm_writev on the own process honour page protections and report
// a fault as a short count or EFAULT instead of a signal.
bool ReadOwnMemory(const void* address, void* into, size_t size) {
    iovec local{into, size};
    iovec remote{const_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

ssize_t WriteOwnMemory(void* address, const void* from, size_t size) {
    iovec local{const_cast<void*>(from), size};
    iovec remote{address, size};
    return process_vm_writev(getpid(), &local, 1, &remote, 1, 0);
}

// A value that spans two pages can be written in part: process_vm_writev stops at the first
// page it cannot write. The old bytes are read first and the written part is put back, so a
// failed write leaves memory as it was. Memory that cannot be read is taken as not writable.
bool WriteOwnMemoryWhole(void* address, const void* from, size_t size) {
    uint8_t old[sizeof(uint32_t)];
    if (size > sizeof old || !ReadOwnMemory(address, old, size)) return false;
    const ssize_t written = WriteOwnMemory(address, from, size);
    if (written == static_cast<ssize_t>(size)) return true;
    if (written > 0) WriteOwnMemory(address, old, static_cast<size_t>(written));
    return false;
}

// One implementation of the four accesses.
struct AccessRoutines {
    Read8Routine read8;
    bool (*write8)(void*, uint8_t);
    bool (*write16)(void*, uint16_t);
    bool (*write32)(void*, uint32_t);
};

uint32_t SystemCallRead8Word(const void* address) {
    uint8_t value = 0;
    return SystemCallRead8(address, &value) ? kReadSucceeded | value : 0;
}

const AccessRoutines kSystemCallRoutines = {SystemCallRead8Word, SystemCallWrite8,
                                            SystemCallWrite16, SystemCallWrite32};

#if THES_FAULT_ROUTINES

// A store that faults on x86 has no effect, also when the value spans two pages and only the
// second one refuses it, so a failed write has written nothing.
const AccessRoutines kFaultHandlerRoutines = {thes_fault_read8, thes_fault_write8,
                                              thes_fault_write16, thes_fault_write32};

struct sigaction previousSegv = {};
struct sigaction previousBus = {};

const char* const kAccessSites[] = {thes_fault_read8_access, thes_fault_write8_access,
                                    thes_fault_write16_access, thes_fault_write32_access};

greg_t& ProgramCounter(void* context) {
    auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
#if defined(__x86_64__)
    return registers[REG_RIP];
#else
    return registers[REG_EIP];
#endif
}

// Hands a fault that is not ours to the handler installed before, as the kernel would have.
// A default or ignored disposition is put back: the faulting instruction then runs again on
// return and takes its old course; a signal sent by a process is raised again for the same end.
void PassOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = signal == SIGBUS ? previousBus : previousSegv;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        sigaction(signal, &previous, nullptr);
        if (info->si_code <= 0) raise(signal);
        return;
    }
    previous.sa_handler(signal);
}

#if THES_INLINE_READS
// The list of reads made where they are used (platform.h); the linker marks its ends. They are
// weak, for a program in which no such read was compiled.
extern "C" {
THES_HIDDEN extern const FaultSite __start_thes_read_sites[] __attribute__((weak));
THES_HIDDEN extern const FaultSite __stop_thes_read_sites[] __attribute__((weak));
}

// Where a fault at pc resumes when pc is one of those reads; 0 otherwise.
uintptr_t InlineReadResume(uintptr_t pc) {
    for (const FaultSite* site = __start_thes_read_sites; site < __stop_thes_read_sites; ++site) {
        const auto access = reinterpret_cast<uintptr_t>(&site->access) + site->access;
        if (access == pc) return reinterpret_cast<uintptr_t>(&site->resume) + site->resume;
    }
    return 0;
}
#endif

void OnFault(int signal, siginfo_t* info, void* context) {
    // Only a fault raised by the processor (a positive si_code) is taken for one of ours.
    if (info->si_code > 0) {
        greg_t& pc = ProgramCounter(context);
        for (const char* site : kAccessSites) {
            if (static_cast<uintptr_t>(pc) == reinterpret_cast<uintptr_t>(site)) {
                pc = static_cast<greg_t>(reinterpret_cast<uintptr_t>(&thes_fault_recover));
                return;
            }
        }
#if THES_INLINE_READS
        if (const uintptr_t resume = InlineReadResume(static_cast<uintptr_t>(pc))) {
            pc = static_cast<greg_t>(resume);
            return;
        }
#endif
    }
    PassOn(signal, info, context);
}

bool HandlerInstalled(int signal) {
    struct sigaction current = {};
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
           current.sa_sigaction == OnFault;
}

// Installs the handler for both signals and reads it back, since a sanitizer or a debugger may
// keep the signal for itself. Where either did not take, both are put back as they were.
const AccessRoutines* InstallFaultHandler() {
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    const bool segv = sigaction(SIGSEGV, &action, &previousSegv) == 0;
    const bool bus = sigaction(SIGBUS, &action, &previousBus) == 0;
    if (segv && bus && HandlerInstalled(SIGSEGV) && HandlerInstalled(SIGBUS)) {
        return &kFaultHandlerRoutines;
    }
    if (segv) sigaction(SIGSEGV, &previousSegv, nullptr);
    if (bus) sigaction(SIGBUS, &previousBus, nullptr);
    return &kSystemCallRoutines;
}

#else

const AccessRoutines* InstallFaultHandler() {
    return &kSystemCallRoutines;
}

#endif // THES_FAULT_ROUTINES

// The routines in use, decided once, on the first access from any thread (the handler is
// installed under the lock of a function-local static).
const AccessRoutines* DecideRoutines();

uint32_t DecideThenRead8(const void* address) {
    return DecideRoutines()->read8(address);
}
bool DecideThenWrite8(void* address, uint8_t value) {
    return DecideRoutines()->write8(address, value);
}
bool DecideThenWrite16(void* address, uint16_t value) {
    return DecideRoutines()->write16(address, value);
}
bool DecideThenWrite32(void* address, uint32_t value) {
    return DecideRoutines()->write32(address, value);
}
const AccessRoutines kUndecidedRoutines = {DecideThenRead8, DecideThenWrite8, DecideThenWrite16,
                                           DecideThenWrite32};

// Every access is one load of this pointer and an indirect call. Being reached through a
// pointer also keeps a translating debugger (valgrind) from folding a routine into its caller,
// where the faulting instruction's own address would be lost.
std::atomic<const AccessRoutines*> routines{&kUndecidedRoutines};

const AccessRoutines* DecideRoutines() {
    static const AccessRoutines* const decided = InstallFaultHandler();
    routines.store(decided, std::memory_order_release);
    safeRead8.store(decided->read8, std::memory_order_release);
#if THES_INLINE_READS
    if (decided == &kFaultHandlerRoutines) inlineReads.store(true, std::memory_order_release);
#endif
    return decided;
}

const AccessRoutines& Routines() {
    return *routines.load(std::memory_order_acquire);
}

} // namespace

std::atomic<Read8Routine> safeRead8{DecideThenRead8};
#if THES_INLINE_READS
std::atomic<bool> inlineReads{false};
#endif

bool SystemCallRead8(const void* address, uint8_t* value) {
    uint8_t byte = 0;
    if (!ReadOwnMemory(address, &byte, 1)) return false;
    *value = byte;
    return true;
}

bool SystemCallWrite8(void* address, uint8_t value) {
    return WriteOwnMemoryWhole(address, &value, sizeof value);
}

bool SystemCallWrite16(void* address, uint16_t value) {
    return WriteOwnMemoryWhole(address, &value, sizeof value);
}

bool SystemCallWrite32(void* address, uint32_t value) {
    return WriteOwnMemoryWhole(address, &value, sizeof value);
}

bool FastProbeActive() {
#if THES_FAULT_ROUTINES
    return DecideRoutines() == &kFaultHandlerRoutines;
#else
    return false;
#endif
}

bool SafeWrite8(void* address, uint8_t value) {
    return Routines().write8(address, value);
}

bool SafeWrite16(void* address, uint16_t value) {
    return Routines().write16(address, value);
}

bool SafeWrite32(void* address, uint32_t value) {
    return Routines().write32(address, value);
}

namespace {

// Converts zero-terminated UTF-16 (surrogate pairs allowed) to zero-terminated UTF-8 in out.
// Fails on a lone surrogate, which names no file, and when the text with its terminator does
// not fit: a path that fills PATH_MAX bytes is refused by the kernel anyway.
bool Utf16ToUtf8(const ThesUnit* text, char* out, size_t capacity) {
    size_t used = 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t point = text[i];
        if (point >= 0xD800 && point <= 0xDBFF) {
            const uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return false;
        }
        char bytes[4];
        size_t count = 0;
        if (point < 0x80) {
            bytes[count++] = static_cast<char>(point);
        } else if (point < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (point >> 6));
            bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            bytes[count++] = static_cast<char>(0xE0 | (point >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xF0 | (point >> 18));
            bytes[count++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
        }
        if (capacity - used <= count) return false; // leaves room for the terminator
        std::memcpy(out + used, bytes, count);
        used += count;
    }
    if (used >= capacity) return false;
    out[used] = 0;
    return true;
}

} // namespace

bool PathExists(const ThesUnit* path) {
    if (path == nullptr) return false;
    char utf8[PATH_MAX];
    if (!Utf16ToUtf8(path, utf8, sizeof utf8)) return false;
    struct stat info;
    return stat(utf8, &info) == 0;
}

std::FILE* OpenForReading(const char* cp1255Path) {
    if (cp1255Path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Each byte is one unit, and each unit at least one UTF-8 byte, so a path of PATH_MAX bytes
    // or more cannot be opened.
    ThesUnit wide[PATH_MAX];
    size_t units = 0;
    for (; cp1255Path[units] != 0; ++units) {
        if (units + 1 == PATH_MAX) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        wide[units] = DecodeCp1255(static_cast<uint8_t>(cp1255Path[units]));
    }
    wide[units] = 0;
    char utf8[PATH_MAX];
    if (!Utf16ToUtf8(wide, utf8, sizeof utf8)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return std::fopen(utf8, "rb");
}

} // namespace thes::platform
