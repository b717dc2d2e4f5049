// Host interface: probes (work in progress).
#include "thes/module.h"
namespace thes {
SessionCounters sessionCounters = {};
int32_t openLexiconSessions = 0;
bool ProbePointer(const void* address, int32_t) { return address != nullptr; }
bool SessionHandlePositive(const void* h) { return reinterpret_cast<intptr_t>(h) > 0; }
bool LexiconHandlePositive(const void* h) { return reinterpret_cast<intptr_t>(h) > 0; }
bool IsIssuedSession(const void*) { return false; }
uint32_t CopyWideBounded(ThesUnit*, uint32_t, const ThesUnit*, uint32_t) { return kHresultInvalidArg; }
const ThesUnit CopyrightText[] = {0};
bool WriteCopyright(ThesUnit*, int32_t) { return true; }
void ResetModuleForTesting() { sessionCounters = {}; }
}
