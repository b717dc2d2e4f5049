// Host interface: check (work in progress).
#include "thes/module.h"
StatusCode THES_CALL ThesaurusCheck(SessionHandle, int32_t, const QueryRecord*, ResultRecord*) { return StatusNotSupported; }
