// A loadable module for the dynamic library tests.
#include "platform/dynlib.h"

#include <cstring>
#include <string>

extern "C" int vp_test_add(int a, int b) {
    return a + b;
}

// Writes the folder of this module, as seen from inside it, into buf.
extern "C" int vp_test_own_dir(char* buf, int size) {
    std::string dir = platform::moduleDirOf(reinterpret_cast<const void*>(&vp_test_add));
    if (size <= 0 || static_cast<int>(dir.size()) >= size) return -1;
    std::memcpy(buf, dir.c_str(), dir.size() + 1);
    return static_cast<int>(dir.size());
}
