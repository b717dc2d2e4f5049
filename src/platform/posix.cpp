// Fault-safe memory access and files on POSIX systems (work in progress).
#include <cstring>
#include "platform/platform.h"
namespace thes::platform {
bool SafeRead8(const void* address, uint8_t* value) { *value = *static_cast<const uint8_t*>(address); return true; }
bool SafeWrite8(void* address, uint8_t value) { std::memcpy(address, &value, 1); return true; }
bool SafeWrite16(void* address, uint16_t value) { std::memcpy(address, &value, 2); return true; }
bool SafeWrite32(void* address, uint32_t value) { std::memcpy(address, &value, 4); return true; }
bool FastProbeActive() { return false; }
bool PathExists(const ThesUnit*) { return false; }
std::FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }
} // namespace thes::platform
