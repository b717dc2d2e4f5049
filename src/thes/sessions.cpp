// Version, sessions and options: ThesaurusVersion, ThesaurusInit, ThesaurusTerminate and the two
// option calls. Version and Init guard every access to host memory, so that a bad record ends
// the call with StatusModuleError instead of ending the process.
#include <new>

#include "platform/platform.h"
#include "thes/guarded.h"
#include "thes/module.h"

using namespace thes;

namespace {

constexpr uint32_t kInterfaceVersion = 0x03000000;
constexpr uint32_t kEngineVersion = 0x01210000;
constexpr uint32_t kEngineCode = 70;
constexpr uint8_t kRequiredInterface = 3;

// The id tests that Terminate and OpenLex share.
bool IdValid(const SessionRecord* session) {
    return session->id != 0 && session->id <= sessionCounters.createdCount;
}

SessionCell* FindIssued(const SessionRecord* session) {
    for (SessionCell* cell = issuedSessions; cell != nullptr; cell = cell->next) {
        if (&cell->record == session) return cell;
    }
    return nullptr;
}

} // namespace

extern "C" {

StatusCode THES_CALL ThesaurusVersion(VersionInfo* info) {
    if (!ProbePointer(info, 4)) return StatusModuleError;
    ThesUnit* buffer = nullptr;
    int32_t capacity = 0;
    if (!LoadGuarded(&info->copyrightBuffer, &buffer) ||
        !LoadGuarded(&info->copyrightCapacity, &capacity)) {
        return StatusModuleError;
    }
    if (!ProbePointer(buffer, 4) && capacity >= 1 && capacity <= kMaxCopyrightCapacity) {
        return StatusModuleError;
    }
    if (capacity < 0 || capacity > kMaxCopyrightCapacity) return StatusModuleError;
    if (!StoreGuarded(&info->interfaceVersion, kInterfaceVersion) ||
        !StoreGuarded(&info->engineCode, kEngineCode) ||
        !StoreGuarded(&info->engineVersion, kEngineVersion)) {
        return StatusModuleError;
    }
    if (!WriteCopyright(buffer, capacity)) return StatusModuleError;
    if (!StoreGuarded(&info->reservedZero, uint32_t{0})) return StatusModuleError;
    return StatusOk;
}

StatusCode THES_CALL ThesaurusInit(SessionHandle* handlePlace, const InitInfo* info) {
    if (!ProbePointer(handlePlace, 4)) return StatusModuleError;
    if (!ProbePointer(info, 4)) return StatusModuleError;
    uint8_t version = 0;
    if (!platform::SafeRead8(reinterpret_cast<const uint8_t*>(info) + 3, &version)) {
        return StatusModuleError;
    }
    if (version != kRequiredInterface) return StatusNotSupported;

    void* block = platform::Allocate(sizeof(SessionCell));
    if (block == nullptr) return StatusOutOfMemory;
    auto* cell = new (block) SessionCell{};
    cell->record.codePage = kCodePage;
    cell->record.lexiconOpen = 0;
    sessionCounters.liveCount += 1;
    cell->record.id = static_cast<uint32_t>(sessionCounters.liveCount);
    sessionCounters.createdCount += 1;

    if (!StoreGuarded(handlePlace, &cell->record)) {
        // Nobody could ever end a session whose handle was not delivered: undo the counting
        // and release the record.
        sessionCounters.liveCount -= 1;
        sessionCounters.createdCount -= 1;
        platform::Release(block);
        return StatusModuleError;
    }
    cell->next = issuedSessions;
    issuedSessions = cell;
    sessionCounters.initialised = 1;
    return StatusOk;
}

StatusCode THES_CALL ThesaurusTerminate(SessionHandle session, uint32_t /*unused*/) {
    if (!ProbePointer(session, 4)) return StatusInvalidSession;
    if (!IdValid(session)) return StatusInvalidSession;
    if (sessionCounters.initialised != 1) return StatusInvalidSession;
    // A session of this module's own ends once; ending it again would count another session out.
    SessionCell* cell = FindIssued(session);
    if (cell != nullptr) {
        if (cell->record.ended != 0) return StatusInvalidSession;
        cell->record.ended = 1;
    }
    sessionCounters.liveCount -= 1;
    if (sessionCounters.liveCount == 0) sessionCounters.initialised = 0;
    return StatusOk;
}

StatusCode THES_CALL ThesaurusSetOptions(SessionHandle session, uint32_t /*unused1*/,
                                         uint32_t /*unused2*/) {
    (void)ProbePointer(session, 4);
    return StatusNotSupported;
}

StatusCode THES_CALL ThesaurusGetOptions(SessionHandle session, uint32_t /*unused*/,
                                         uint32_t* options) {
    if (!ProbePointer(session, 4) || !SessionHandlePositive(session)) return StatusInvalidSession;
    if (!ProbePointer(options, 4)) return StatusModuleError;
    if (!StoreGuarded(options, uint32_t{0})) return StatusModuleError;
    return StatusNotSupported;
}

} // extern "C"
