// Lookup engine: senses (work in progress).
#include "lookup/lookup.h"
namespace thes {
int32_t ListSenses(const uint8_t*, uint8_t* list, int32_t, int32_t*) { list[0] = list[1] = 0; return 0; }
int32_t ListedSenseEntry(const uint8_t*, int32_t, int32_t) { return -1; }
}
