// The engine's heap (work in progress).
#include <cstdlib>
#include "platform/platform.h"
namespace thes::platform {
void* Allocate(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void Release(void* block) { std::free(block); }
void SetAllocationHook(AllocationHook) {}
} // namespace thes::platform
