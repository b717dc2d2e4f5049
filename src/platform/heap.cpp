// The engine's heap: every block it allocates comes from malloc through Allocate, behind a test
// hook that can refuse any one allocation. The hook pointer is atomic, so concurrent lookups
// read it safely while a test sets or clears it.
#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace thes::platform {

namespace {
std::atomic<AllocationHook> allocationHook{nullptr};
} // namespace

void* Allocate(size_t bytes) {
    const AllocationHook hook = allocationHook.load(std::memory_order_acquire);
    if (hook != nullptr && !hook(bytes)) return nullptr;
    // A request for zero bytes still gets a block of its own, so null always means failure.
    return std::malloc(bytes != 0 ? bytes : 1);
}

void Release(void* block) {
    std::free(block);
}

void SetAllocationHook(AllocationHook hook) {
    allocationHook.store(hook, std::memory_order_release);
}

} // namespace thes::platform
