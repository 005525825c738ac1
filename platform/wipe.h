// Wiping secrets (passwords, login codes and their encoded forms) from memory
// before the memory is reused or freed. explicit_bzero is a write the compiler
// keeps even when nothing reads the memory afterwards, where a plain memset,
// fill or assign before a free may be dropped as a dead store.
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline void WipeSecret(void* data, std::size_t size) {
    if (data && size) ::explicit_bzero(data, size);
}

// Zeroes the whole buffer (to its capacity, where an earlier, longer value may
// still lie) and leaves the string empty.
inline void WipeSecret(std::string& s) {
    s.resize(s.capacity());
    WipeSecret(s.data(), s.size());
    s.clear();
}

inline void WipeSecret(std::vector<uint8_t>& v) {
    v.resize(v.capacity());
    WipeSecret(v.data(), v.size());
    v.clear();
}

}  // namespace platform
