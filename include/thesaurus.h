/* The exported interface of the Hebrew thesaurus engine: the nine entry points, the records
 * that a host passes to them, and the status values they return. Usable from C and C++.
 * Text at this boundary is UTF-16; the engine works in code page 1255 inside. */
#ifndef THESAURUS_H
#define THESAURUS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling convention of every entry point: __stdcall in the 32-bit Windows module. */
#if defined(_WIN32) && !defined(_WIN64)
#define THES_CALL __stdcall
#else
#define THES_CALL
#endif

/* Symbol visibility of the entry points (the Windows module exports through its .def file). */
#if defined(THES_BUILDING_LIBRARY) && !defined(_WIN32)
#define THES_EXPORT __attribute__((visibility("default")))
#else
#define THES_EXPORT
#endif

/* One UTF-16 code unit. */
#ifdef _WIN32
typedef wchar_t ThesUnit;
#else
typedef uint16_t ThesUnit;
#endif

/* The result of every entry point but ThesaurusGetString. */
typedef uint32_t StatusCode;

enum {
    StatusOk = 0,
    StatusOutOfMemory = 1,
    StatusModuleError = 2,
    StatusLexiconError = 3,
    StatusNotSupported = 5,
    StatusBufferTooSmall = 6,
    StatusNotFound = 7,
    StatusNoSynonyms = 142,
    StatusInvalidSession = 0x00810002,
    StatusInvalidLexicon = 0x00830002,
    StatusBadEntry = 0x008E0002,
    StatusBadLanguage = 0x00960003
};

/* Lookup modes of ThesaurusCheck. */
enum { LookupSenses = 0, LookupSynonyms = 1 };

/* What a session handle points to. Hosts treat it as opaque; the layout is given so that the
 * handle tests can be understood: the first 32 bits are the session number. */
typedef struct SessionRecord {
    uint32_t id;
    uint32_t codePage;
    uint16_t language;
    uint8_t lexiconOpen;
    uint8_t ended; /* set by ThesaurusTerminate, so that a session cannot be ended twice */
} SessionRecord;

typedef SessionRecord* SessionHandle;

/* ThesaurusVersion's record. */
typedef struct VersionInfo {
    ThesUnit* copyrightBuffer; /* in: buffer for the copyright text, or null */
    uint32_t interfaceVersion; /* out: 0x03000000 */
    uint32_t engineVersion;    /* out: 0x01210000 */
    uint32_t engineCode;       /* out: 70 */
    int32_t copyrightCapacity; /* in: units in copyrightBuffer, 0..1255 */
    uint32_t reservedZero;     /* out: 0 */
} VersionInfo;

/* ThesaurusInit's record: the highest byte of interfaceVersion must be 3. */
typedef struct InitInfo {
    uint32_t interfaceVersion;
} InitInfo;

/* A cell that ThesaurusOpenLex hands out and ThesaurusCloseLex takes back. */
typedef struct LexiconHandle {
    int32_t value;
} LexiconHandle;

/* ThesaurusOpenLex's request. */
typedef struct LexiconRequest {
    const ThesUnit* path; /* NUL-terminated lexicon path */
    uint32_t reserved;    /* not read */
    int32_t kind;         /* must be 4 */
    uint16_t language;    /* 0, 1037 (Hebrew) or 0xFFFF */
} LexiconRequest;

/* ThesaurusOpenLex's answer. */
typedef struct LexiconInfo {
    ThesUnit* copyrightBuffer; /* in: buffer for the copyright text, or null */
    LexiconHandle* lexicon;    /* out: the new lexicon handle */
    int32_t copyrightCapacity; /* in: units in copyrightBuffer */
    uint32_t reservedZero;     /* out: 0 */
    uint32_t reservedOne;      /* out: 1 */
    uint16_t language;         /* out: 1037 */
} LexiconInfo;

/* ThesaurusCheck's query; only read. */
typedef struct QueryRecord {
    const ThesUnit* word;           /* the selected word, NUL-terminated */
    const void* const* pointerList; /* pointerCount pointers, each probed */
    int32_t wordLength;             /* 1..65535; used for the validity tests only */
    int32_t pointerCount;           /* at least 1 */
    int32_t senseIndex;             /* LookupSynonyms: position in the sense list */
} QueryRecord;

/* ThesaurusCheck's answer: item texts, each NUL-terminated, then two more NUL units; one code
 * per item. */
typedef struct ResultRecord {
    ThesUnit* textBuffer;
    uint32_t* codeArray;
    uint32_t reserved1; /* neither read nor written */
    int32_t textCapacity;
    int32_t codeCapacity;
    uint32_t reserved2; /* neither read nor written */
    int32_t codeCount;  /* out */
    int32_t textUsed;   /* out: units stored, every terminator included */
} ResultRecord;

/* Threads: ThesaurusCheck and ThesaurusGetString may run from several threads at once, also on
 * one session; each lookup keeps its state in its own call. A text from ThesaurusGetString
 * belongs to the calling thread and stays valid until that thread calls ThesaurusGetString again
 * (the texts of codes 65 and 129 and the empty text stay valid while the module is loaded).
 * ThesaurusInit, ThesaurusTerminate, ThesaurusOpenLex and ThesaurusCloseLex change state that
 * every call reads: the host runs each of them with no other call into the module at the same
 * time. */

THES_EXPORT StatusCode THES_CALL ThesaurusVersion(VersionInfo* info);
THES_EXPORT StatusCode THES_CALL ThesaurusInit(SessionHandle* handlePlace, const InitInfo* info);
THES_EXPORT StatusCode THES_CALL ThesaurusTerminate(SessionHandle session, uint32_t unused);
THES_EXPORT StatusCode THES_CALL ThesaurusOpenLex(SessionHandle session,
                                                  const LexiconRequest* request, LexiconInfo* info);
THES_EXPORT StatusCode THES_CALL ThesaurusCloseLex(SessionHandle session, LexiconHandle* lexicon,
                                                   uint32_t unused);
THES_EXPORT StatusCode THES_CALL ThesaurusSetOptions(SessionHandle session, uint32_t unused1,
                                                     uint32_t unused2);
THES_EXPORT StatusCode THES_CALL ThesaurusGetOptions(SessionHandle session, uint32_t unused,
                                                     uint32_t* options);
THES_EXPORT StatusCode THES_CALL ThesaurusCheck(SessionHandle session, int32_t mode,
                                                const QueryRecord* query, ResultRecord* result);
THES_EXPORT const ThesUnit* THES_CALL ThesaurusGetString(uint32_t unused, int32_t code);

#if defined(__cplusplus) && defined(_WIN32) && !defined(_WIN64)
/* The host records are laid out for a 32-bit process. */
static_assert(offsetof(VersionInfo, interfaceVersion) == 4, "VersionInfo layout");
static_assert(offsetof(VersionInfo, engineVersion) == 8, "VersionInfo layout");
static_assert(offsetof(VersionInfo, engineCode) == 12, "VersionInfo layout");
static_assert(offsetof(VersionInfo, copyrightCapacity) == 16, "VersionInfo layout");
static_assert(offsetof(VersionInfo, reservedZero) == 20, "VersionInfo layout");
static_assert(offsetof(LexiconRequest, kind) == 8, "LexiconRequest layout");
static_assert(offsetof(LexiconRequest, language) == 12, "LexiconRequest layout");
static_assert(offsetof(LexiconInfo, lexicon) == 4, "LexiconInfo layout");
static_assert(offsetof(LexiconInfo, copyrightCapacity) == 8, "LexiconInfo layout");
static_assert(offsetof(LexiconInfo, reservedZero) == 12, "LexiconInfo layout");
static_assert(offsetof(LexiconInfo, reservedOne) == 16, "LexiconInfo layout");
static_assert(offsetof(LexiconInfo, language) == 20, "LexiconInfo layout");
static_assert(offsetof(QueryRecord, pointerList) == 4, "QueryRecord layout");
static_assert(offsetof(QueryRecord, wordLength) == 8, "QueryRecord layout");
static_assert(offsetof(QueryRecord, pointerCount) == 12, "QueryRecord layout");
static_assert(offsetof(QueryRecord, senseIndex) == 16, "QueryRecord layout");
static_assert(offsetof(ResultRecord, codeArray) == 4, "ResultRecord layout");
static_assert(offsetof(ResultRecord, textCapacity) == 12, "ResultRecord layout");
static_assert(offsetof(ResultRecord, codeCapacity) == 16, "ResultRecord layout");
static_assert(offsetof(ResultRecord, codeCount) == 24, "ResultRecord layout");
static_assert(offsetof(ResultRecord, textUsed) == 28, "ResultRecord layout");
static_assert(offsetof(SessionRecord, codePage) == 4, "SessionRecord layout");
static_assert(offsetof(SessionRecord, language) == 8, "SessionRecord layout");
static_assert(offsetof(SessionRecord, lexiconOpen) == 10, "SessionRecord layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* THESAURUS_H */
