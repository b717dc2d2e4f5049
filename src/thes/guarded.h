// Fault-safe loads and stores of whole values in host memory, for the calls that must survive
// a bad host record: a fault ends the access with false instead of ending the process, and a
// store that would fault anywhere stores nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace thes {

template <class T> bool LoadGuarded(const T* place, T* value) {
    uint8_t bytes[sizeof(T)];
    auto base = reinterpret_cast<uintptr_t>(place);
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (!platform::SafeRead8(reinterpret_cast<const void*>(base + i), &bytes[i])) return false;
    }
    std::memcpy(value, bytes, sizeof(T));
    return true;
}

// The value spans at most two pages, so it is stored only after its first and last bytes have
// been shown writable (each rewritten with its own value).
template <class T> bool StoreGuarded(T* place, T value) {
    auto base = reinterpret_cast<uintptr_t>(place);
    for (uintptr_t probe : {base, base + sizeof(T) - 1}) {
        uint8_t old = 0;
        auto* at = reinterpret_cast<void*>(probe);
        if (!platform::SafeRead8(at, &old) || !platform::SafeWrite8(at, old)) return false;
    }
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (!platform::SafeWrite8(reinterpret_cast<void*>(base + i), bytes[i])) return false;
    }
    return true;
}

} // namespace thes
