// Host interface: sessions (work in progress).
#include "thes/module.h"
StatusCode THES_CALL ThesaurusVersion(VersionInfo*) { return StatusNotSupported; }
StatusCode THES_CALL ThesaurusInit(SessionHandle*, const InitInfo*) { return StatusNotSupported; }
StatusCode THES_CALL ThesaurusTerminate(SessionHandle, uint32_t) { return StatusNotSupported; }
StatusCode THES_CALL ThesaurusSetOptions(SessionHandle, uint32_t, uint32_t) { return StatusNotSupported; }
StatusCode THES_CALL ThesaurusGetOptions(SessionHandle, uint32_t, uint32_t*) { return StatusNotSupported; }
