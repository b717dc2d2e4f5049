// Lookup engine: normalise (work in progress).
#include "lookup/lookup.h"
namespace thes {
int32_t NormaliseWord(const ThesUnit*, uint8_t* output, int32_t) { output[0] = 0; return 0; }
}
