// Loading and unloading the process-wide lexicon tables (work in progress).
#include "lexicon/lexicon.h"
namespace thes {
LexiconTables lexiconTables = {};
bool LoadLexicon(const char*) { return false; }
void UnloadLexicon() {}
void ReadEntryText(int32_t, uint8_t* buffer) { buffer[0] = 0; }
} // namespace thes
