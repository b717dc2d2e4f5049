// The ground every entry point stands on: the session counters, the registry of the records and
// cells the module hands out, the argument probe, the handle sign test and the copyright copy.
#include <array>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "thes/guarded.h"
#include "thes/module.h"

namespace thes {

SessionCounters sessionCounters = {};
int32_t openLexiconSessions = 0;
SessionCell* issuedSessions = nullptr;
LexiconCell* issuedLexiconHandles = nullptr;

bool IsIssuedSession(const void* handle) {
    for (const SessionCell* cell = issuedSessions; cell != nullptr; cell = cell->next) {
        if (static_cast<const void*>(&cell->record) == handle) return true;
    }
    return false;
}

static bool IsIssuedLexiconHandle(const void* handle) {
    for (const LexiconCell* cell = issuedLexiconHandles; cell != nullptr; cell = cell->next) {
        if (static_cast<const void*>(&cell->handle) == handle) return true;
    }
    return false;
}

// A handle counts as positive when it is above 0 as a signed integer of pointer width. Records
// and cells this module issued pass whatever their address, since a host may receive heap
// addresses with the highest bit set; the registry is only walked for such addresses.
bool SessionHandlePositive(const void* handle) {
    return reinterpret_cast<intptr_t>(handle) > 0 || IsIssuedSession(handle);
}

bool LexiconHandlePositive(const void* handle) {
    return reinterpret_cast<intptr_t>(handle) > 0 || IsIssuedLexiconHandle(handle);
}

uint32_t CopyWideBounded(ThesUnit* destination, uint32_t destinationUnits, const ThesUnit* source,
                         uint32_t maxSourceUnits) {
    if (destinationUnits > 0x7FFFFFFFu || maxSourceUnits > 0x7FFFFFFFu) return kHresultInvalidArg;
    if (destinationUnits == 0) return kHresultInvalidArg;
    uint32_t written = 0;
    while (written < destinationUnits && written < maxSourceUnits && source[written] != 0) {
        destination[written] = source[written];
        ++written;
    }
    if (written == destinationUnits) {
        destination[written - 1] = 0;
        return kHresultInsufficientBuffer;
    }
    destination[written] = 0;
    return kHresultOk;
}

namespace {
constexpr char kCopyrightAscii[] =
    "Hebrew thesaurus engine. Copyright (c) 2026 the engine's authors. All rights reserved.";

constexpr auto MakeCopyright() {
    std::array<ThesUnit, sizeof kCopyrightAscii> text{};
    for (size_t i = 0; i < sizeof kCopyrightAscii; ++i) {
        text[i] = static_cast<ThesUnit>(kCopyrightAscii[i]);
    }
    return text;
}
constexpr auto kCopyright = MakeCopyright();
} // namespace

const ThesUnit* const CopyrightText = kCopyright.data();

bool WriteCopyright(ThesUnit* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) return true;
    if (capacity > kMaxCopyrightCapacity) capacity = kMaxCopyrightCapacity;
    // The copy is made into the module's own buffer first, then stored unit by unit with
    // fault-safe stores, so that a buffer that is not writable ends the copy instead of the
    // process.
    std::array<ThesUnit, kMaxCopyrightCapacity> copy;
    auto units = static_cast<uint32_t>(capacity);
    CopyWideBounded(copy.data(), units, CopyrightText, units - 1);
    uint32_t stored = 0;
    while (copy[stored] != 0) ++stored;
    for (uint32_t i = 0; i <= stored; ++i) {
        if (!StoreGuarded(buffer + i, copy[i])) return false;
    }
    return StoreGuarded(buffer + (units - 1), ThesUnit{0});
}

void ResetModuleForTesting() {
    sessionCounters = {};
    openLexiconSessions = 0;
    UnloadLexicon();
}

} // namespace thes
