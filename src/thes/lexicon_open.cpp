// Host interface: lexicon_open (work in progress).
#include "thes/module.h"
StatusCode THES_CALL ThesaurusOpenLex(SessionHandle, const LexiconRequest*, LexiconInfo*) { return StatusNotSupported; }
StatusCode THES_CALL ThesaurusCloseLex(SessionHandle, LexiconHandle*, uint32_t) { return StatusNotSupported; }
