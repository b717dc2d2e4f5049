// Opening and closing the lexicon: ThesaurusOpenLex checks the host's request and path, has the
// lexicon store load the file and hands out a lexicon handle; ThesaurusCloseLex detaches a
// session and releases the tables once no session has the lexicon open.
#include <new>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "thes/guarded.h"
#include "thes/module.h"

using namespace thes;

namespace {

constexpr int32_t kLexiconKind = 4;
constexpr uint16_t kLanguageHebrew = 1037;
constexpr uint16_t kLanguageAny = 0xFFFF;

// Bytes that a lexicon path may not hold besides the control characters.
constexpr uint8_t kForbiddenPathBytes[] = {'*', '?', '<', '>', '!', '"'};

bool PathByteAllowed(uint8_t byte) {
    if (byte < 0x20) return false;
    for (uint8_t forbidden : kForbiddenPathBytes) {
        if (byte == forbidden) return false;
    }
    return true;
}

bool IsNotApplicablePath(const char* path) {
    return path[0] == 'n' && path[1] == '/' && path[2] == 'a' && path[3] == 0;
}

// Converts the host's path to code page 1255 into path (units + 1 bytes), refusing any unit
// the code page cannot represent, and tests each byte.
StatusCode ConvertPath(const ThesUnit* wide, size_t units, char* path) {
    for (size_t i = 0; i < units; ++i) {
        int byte = platform::EncodeCp1255(static_cast<uint16_t>(wide[i]));
        if (byte < 0) return StatusLexiconError;
        path[i] = static_cast<char>(byte);
    }
    path[units] = 0;
    for (size_t i = 0; i < units; ++i) {
        if (!PathByteAllowed(static_cast<uint8_t>(path[i]))) return StatusLexiconError;
    }
    return StatusOk;
}

StatusCode OpenWithPath(SessionHandle session, const LexiconRequest* request, LexiconInfo* info,
                        bool copyrightProbed, const char* path) {
    if (!IsNotApplicablePath(path) && !platform::PathExists(request->path)) {
        return StatusLexiconError;
    }
    uint16_t language = request->language;
    if (language != 0 && language != kLanguageHebrew && language != kLanguageAny) {
        return StatusBadLanguage;
    }
    bool wasLoaded = lexiconTables.entryTotal > 0;
    if (!LoadLexicon(path)) return StatusModuleError;

    void* block = platform::Allocate(sizeof(LexiconCell));
    if (block == nullptr) {
        // Nothing is handed out: the tables go again if this call loaded them for nobody.
        if (!wasLoaded && openLexiconSessions == 0) UnloadLexicon();
        return StatusOutOfMemory;
    }
    auto* cell = new (block) LexiconCell{};
    cell->handle.value = 1;
    cell->next = issuedLexiconHandles;
    issuedLexiconHandles = cell;

    info->lexicon = &cell->handle;
    info->reservedOne = 1;
    if (copyrightProbed) WriteCopyright(info->copyrightBuffer, info->copyrightCapacity);
    info->reservedZero = 0;
    info->language = kLanguageHebrew;

    session->language = language;
    session->codePage = kCodePage;
    if (session->lexiconOpen == 0) openLexiconSessions += 1;
    session->lexiconOpen = 1;
    return StatusOk;
}

} // namespace

extern "C" {

StatusCode THES_CALL ThesaurusOpenLex(SessionHandle session, const LexiconRequest* request,
                                      LexiconInfo* info) {
    if (!ProbePointer(session, 4) || !SessionHandlePositive(session) ||
        sessionCounters.initialised != 1 || session->id == 0 ||
        session->id > sessionCounters.createdCount) {
        return StatusInvalidSession;
    }
    if (!ProbePointer(info, 4)) return StatusModuleError;
    if (!ProbePointer(request, 4)) return StatusModuleError;
    const ThesUnit* wide = request->path;
    if (!ProbePointer(wide, 4)) return StatusModuleError;
    if (wide[0] == 0) return StatusModuleError;

    bool copyrightProbed = ProbePointer(info->copyrightBuffer, 4);
    int32_t capacity = info->copyrightCapacity;
    bool capacityInRange = capacity >= 0 && capacity <= kMaxCopyrightCapacity;
    if (!copyrightProbed && capacity >= 1 && capacity <= kMaxCopyrightCapacity) {
        return StatusModuleError;
    }
    if (copyrightProbed && !capacityInRange) return StatusModuleError;

    if (request->kind != kLexiconKind) return StatusNotSupported;

    size_t units = 0;
    while (wide[units] != 0) ++units;
    auto* path = static_cast<char*>(platform::Allocate(units + 1));
    if (path == nullptr) return StatusOutOfMemory;
    StatusCode status = ConvertPath(wide, units, path);
    if (status == StatusOk) status = OpenWithPath(session, request, info, copyrightProbed, path);
    platform::Release(path);
    return status;
}

StatusCode THES_CALL ThesaurusCloseLex(SessionHandle session, LexiconHandle* lexicon,
                                       uint32_t /*unused*/) {
    if (!ProbePointer(session, 4) || !SessionHandlePositive(session) || session->lexiconOpen == 0) {
        return StatusInvalidSession;
    }
    if (!ProbePointer(lexicon, 4) || !LexiconHandlePositive(lexicon)) return StatusInvalidLexicon;
    session->lexiconOpen = 0;
    if (openLexiconSessions > 0) openLexiconSessions -= 1;
    if (openLexiconSessions == 0) UnloadLexicon();
    return StatusOk;
}

} // extern "C"
