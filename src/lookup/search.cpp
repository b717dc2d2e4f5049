// Lookup engine: search (work in progress).
#include "lookup/lookup.h"
namespace thes {
int CompareHeadword(const uint8_t*, int32_t) { return -1; }
int32_t FindHeadword(const uint8_t*) { return -1; }
}
