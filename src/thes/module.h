// The host interface's module-wide state and shared helpers: session counters, the registry of
// issued session records and lexicon handles, the argument probe and the copyright copy.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "thesaurus.h"

namespace thes {

// A session record as the module allocates it: the host's handle is the address of record,
// and next links every record ever issued, so that the module can recognise its own records
// and they stay reachable for the life of the process.
struct SessionCell {
    SessionRecord record;
    SessionCell* next;
};

// A lexicon handle cell, linked the same way.
struct LexiconCell {
    LexiconHandle handle;
    LexiconCell* next;
};

extern SessionCell* issuedSessions;
extern LexiconCell* issuedLexiconHandles;

struct SessionCounters {
    int32_t initialised;
    int32_t liveCount;
    uint32_t createdCount;
};

extern SessionCounters sessionCounters;

// Sessions whose lexiconOpen is set; the tables are released when it returns to 0.
extern int32_t openLexiconSessions;

// The code page of the engine's text, as a session records it.
constexpr uint32_t kCodePage = 1255;
// The largest copyright buffer a host may name, in UTF-16 units.
constexpr int32_t kMaxCopyrightCapacity = 1255;

// The one-byte read probe applied to every pointer that the host hands in: the byte at address,
// and when it is 0 the last of its length bytes as well, must be readable.
inline bool ProbePointer(const void* address, int32_t length) {
    if (address == nullptr) return false;
    uint8_t value = 0;
    if (!platform::SafeRead8(address, &value)) return false;
    if (value != 0) return true;
    const auto last = reinterpret_cast<uintptr_t>(address) + static_cast<uintptr_t>(length) - 1;
    return platform::SafeRead8(reinterpret_cast<const void*>(last), &value);
}

// The handle sign test: positive as a signed integer of pointer width, or a record or cell that
// this module issued (which a large-address-aware host may receive above 2 GiB).
bool SessionHandlePositive(const void* handle);
bool LexiconHandlePositive(const void* handle);

// True when the session record was made by ThesaurusInit.
bool IsIssuedSession(const void* handle);

// Bounded UTF-16 copy; returns an HRESULT.
constexpr uint32_t kHresultOk = 0;
constexpr uint32_t kHresultInsufficientBuffer = 0x8007007A;
constexpr uint32_t kHresultInvalidArg = 0x80070057;
uint32_t CopyWideBounded(ThesUnit* destination, uint32_t destinationUnits, const ThesUnit* source,
                         uint32_t maxSourceUnits);

// The module's copyright notice, NUL-terminated.
extern const ThesUnit* const CopyrightText;

// Copies CopyrightText into the host's buffer with fault-safe stores. Returns false when a store
// faulted (the buffer is not writable); what was stored before stays.
bool WriteCopyright(ThesUnit* buffer, int32_t capacity);

// Back to the state at load: counters zero, no lexicon loaded. Issued records stay reachable.
void ResetModuleForTesting();

} // namespace thes
