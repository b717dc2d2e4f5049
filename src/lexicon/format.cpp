// Lexicon record reads and headword scrambling (work in progress).
#include "lexicon/lexicon.h"
namespace thes {
const uint8_t EntryTextKey[kEntryTextSize] = {};
EntryRecord ReadEntryRecord(const uint8_t*) { return {}; }
LinkRecord ReadLinkRecord(const uint8_t*) { return {}; }
LexiconTrailer ReadTrailer(const uint8_t*) { return {}; }
void UnscrambleText(uint8_t*) {}
void ScrambleText(uint8_t*) {}
} // namespace thes
