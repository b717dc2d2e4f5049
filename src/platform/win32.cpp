// Fault-safe access to host memory and files on 32-bit Windows. Each access to host memory is
// one instruction inside a tiny routine; a vectored exception handler resumes any exception
// raised by one of those instructions at a point that returns failure.
#include <share.h>
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

#if !defined(__i386__)
#error "the fault-safe access routines are written for 32-bit x86"
#endif

// The access routines (cdecl). The read returns the byte with bit 8 set, so that 0 can stand
// for a fault; the writes return 1. At each labelled access instruction the stack holds only
// the return address, so the shared recovery point can simply return 0 to the caller.
asm(R"(
    .text
    .p2align 4
thes_read8:
    movl 4(%esp), %ecx
thes_read8_access:
    movzbl (%ecx), %eax
    orl $0x100, %eax
    ret

    .p2align 4
thes_write8:
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_write8_access:
    movb %dl, (%ecx)
    movl $1, %eax
    ret

    .p2align 4
thes_write16:
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_write16_access:
    movw %dx, (%ecx)
    movl $1, %eax
    ret

    .p2align 4
thes_write32:
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
thes_write32_access:
    movl %edx, (%ecx)
    movl $1, %eax
    ret

    .p2align 4
thes_access_failed:
    xorl %eax, %eax
    ret
)");

extern "C" {
uint32_t ThesRead8(const void* address) asm("thes_read8");
uint32_t ThesWrite8(void* address, uint32_t value) asm("thes_write8");
uint32_t ThesWrite16(void* address, uint32_t value) asm("thes_write16");
uint32_t ThesWrite32(void* address, uint32_t value) asm("thes_write32");
extern const char ThesRead8Access[] asm("thes_read8_access");
extern const char ThesWrite8Access[] asm("thes_write8_access");
extern const char ThesWrite16Access[] asm("thes_write16_access");
extern const char ThesWrite32Access[] asm("thes_write32_access");
extern const char ThesAccessFailed[] asm("thes_access_failed");
}

namespace thes::platform {

namespace {

constexpr const char* kAccessInstructions[] = {ThesRead8Access, ThesWrite8Access, ThesWrite16Access,
                                               ThesWrite32Access};

// Any exception raised at one of the access instructions, whatever its code (access violation,
// guard page, in-page error), ends that access with failure. Everything else is left to the
// handlers after this one.
LONG CALLBACK ResumeFaultedAccess(EXCEPTION_POINTERS* exception) {
    const void* at = exception->ExceptionRecord->ExceptionAddress;
    for (const char* instruction : kAccessInstructions) {
        if (at == instruction) {
            exception->ContextRecord->Eip = reinterpret_cast<DWORD>(ThesAccessFailed);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The handler is installed on first use and removed when the module is unloaded (this object's
// destructor runs at the runtime's process detach), so that no handler is left pointing into a
// module that is gone.
struct FaultHandler {
    void* volatile registration;
    ~FaultHandler() {
        if (registration != nullptr) RemoveVectoredExceptionHandler(registration);
    }
};
FaultHandler faultHandler = {nullptr};

// True once the handler is in place. Concurrent first calls install it once: a call that loses
// the race removes its own registration again.
bool HandlerActive() {
    if (faultHandler.registration != nullptr) return true;
    void* mine = AddVectoredExceptionHandler(1, ResumeFaultedAccess);
    if (mine == nullptr) return false;
    if (InterlockedCompareExchangePointer(&faultHandler.registration, mine, nullptr) != nullptr) {
        RemoveVectoredExceptionHandler(mine);
    }
    return true;
}

constexpr DWORD kWritableProtections =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadableProtections = kWritableProtections | PAGE_READONLY | PAGE_EXECUTE_READ;

// True when every byte of [address, address + bytes) lies in committed pages with one of the
// given protections, none a guard page. The protection is only looked at, never changed.
bool Accessible(const void* address, size_t bytes, DWORD protections) {
    auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t last = at + bytes - 1;
    if (last < at) return false;
    for (;;) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) !=
            sizeof region) {
            return false;
        }
        if (region.State != MEM_COMMIT) return false;
        if ((region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
        if ((region.Protect & protections) == 0) return false;
        const auto base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        if (last - base < region.RegionSize) return true;
        at = base + region.RegionSize;
    }
}

bool Writable(const void* address, size_t bytes) {
    return Accessible(address, bytes, kWritableProtections);
}

template <class T> bool StoreIfWritable(void* address, T value) {
    if (!Writable(address, sizeof(T))) return false;
    *static_cast<volatile T*>(address) = value;
    return true;
}

// The writes through the handler test the protection first all the same: a store into a guard
// page would spend the guard, and a write never has a page's protection changed.
bool StoreGuarded(void* address, uint32_t value, size_t bytes, uint32_t (*store)(void*, uint32_t)) {
    if (!Writable(address, bytes)) return false;
    return store(address, value) != 0;
}

// The longest path that the Windows file functions take, in UTF-16 units.
constexpr size_t kMaxPathUnits = 32767;

} // namespace

// The access without the handler, for when it cannot be installed (declared in platform.h).
// The read tests the protection and then has the system copy the byte (Wine's copy within the
// own process ignores protections, hence the test); the writes store after the protection test,
// which then is all that stands between them and a fault.
bool SystemCallRead8(const void* address, uint8_t* value) {
    uint8_t byte = 0;
    SIZE_T copied = 0;
    if (!Accessible(address, 1, kReadableProtections)) return false;
    if (ReadProcessMemory(GetCurrentProcess(), address, &byte, 1, &copied) == 0 || copied != 1) {
        return false;
    }
    *value = byte;
    return true;
}

bool SystemCallWrite8(void* address, uint8_t value) {
    return StoreIfWritable(address, value);
}
bool SystemCallWrite16(void* address, uint16_t value) {
    return StoreIfWritable(address, value);
}
bool SystemCallWrite32(void* address, uint32_t value) {
    return StoreIfWritable(address, value);
}

namespace {
uint32_t Read8(const void* address) {
    if (!HandlerActive()) {
        uint8_t value = 0;
        return SystemCallRead8(address, &value) ? kReadSucceeded | value : 0;
    }
    return ThesRead8(address);
}
} // namespace

std::atomic<Read8Routine> safeRead8{Read8};

bool SafeWrite8(void* address, uint8_t value) {
    if (!HandlerActive()) return SystemCallWrite8(address, value);
    return StoreGuarded(address, value, sizeof value, ThesWrite8);
}

bool SafeWrite16(void* address, uint16_t value) {
    if (!HandlerActive()) return SystemCallWrite16(address, value);
    return StoreGuarded(address, value, sizeof value, ThesWrite16);
}

bool SafeWrite32(void* address, uint32_t value) {
    if (!HandlerActive()) return SystemCallWrite32(address, value);
    return StoreGuarded(address, value, sizeof value, ThesWrite32);
}

bool FastProbeActive() {
    return HandlerActive();
}

bool PathExists(const ThesUnit* path) {
    return path != nullptr && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The path is decoded with the engine's own code page 1255 table, so that the file opened is the
// one whose name the host's path converted to. The buffer is on the stack: opening a file takes
// nothing from the engine's heap.
std::FILE* OpenForReading(const char* cp1255Path) {
    if (cp1255Path == nullptr) return nullptr;
    wchar_t wide[kMaxPathUnits + 1];
    size_t units = 0;
    for (; cp1255Path[units] != 0; ++units) {
        if (units == kMaxPathUnits) return nullptr;
        wide[units] = static_cast<wchar_t>(DecodeCp1255(static_cast<uint8_t>(cp1255Path[units])));
    }
    wide[units] = 0;
    return _wfsopen(wide, L"rb", _SH_DENYNO);
}

} // namespace thes::platform
