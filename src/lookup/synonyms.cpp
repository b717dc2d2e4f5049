// Lookup engine: synonyms (work in progress).
#include "lookup/lookup.h"
namespace thes {
int32_t ListSynonyms(int32_t, int32_t, uint8_t*, int32_t) { return 0; }
uint8_t ClassifyStyle(const uint8_t*, uint8_t relation) { return relation; }
}
