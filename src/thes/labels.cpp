// Host interface: labels (work in progress).
#include "thes/module.h"
static const ThesUnit kEmpty[1] = {0};
const ThesUnit* THES_CALL ThesaurusGetString(uint32_t, int32_t) { return kEmpty; }
