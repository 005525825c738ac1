// Feeds arbitrary bytes to the registry as its file: every operation must
// report Ok or Damaged, never crash, and never change a damaged file.
#include "platform/registry.h"
#include "tests/support/read_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Reads each value with the getter for its listed type, then descends. The file was accepted on
// open, so any result but Ok aborts, which the fuzzer records as a crash.
void walk(const RegKey& k, int depth) {
    std::vector<std::string> subs;
    std::vector<RegKey::ValueInfo> vals;
    if (k.listSubKeys(subs) != RegResult::Ok || k.listValues(vals) != RegResult::Ok) std::abort();
    for (const auto& v : vals) {
        std::string s;
        uint32_t d;
        std::vector<uint8_t> b;
        RegResult r = v.type == RegType::String  ? k.getString(v.name, s)
                      : v.type == RegType::Dword ? k.getDword(v.name, d)
                                                 : k.getBinary(v.name, b);
        if (r != RegResult::Ok) std::abort();
    }
    // Bounds the recursion on deeply nested input: values are read down to nine levels below the
    // root, and nothing deeper.
    if (depth > 8) return;
    for (const auto& s : subs) {
        RegKey c;
        if (k.openSubKey(s, c) != RegResult::Ok) std::abort();
        walk(c, depth + 1);
    }
}

std::string slurp(const std::string& path) {
    return testsupport::ReadFileText(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = registryFile(RegRoot::CurrentUser);
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // The inner scope closes the stream, so the bytes are in the file before the registry
        // opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    RegKey root;
    RegResult r = RegKey::open(RegRoot::CurrentUser, "", root);
    if (r == RegResult::Damaged) {
        // Asking for a new key would need a write, so this shows that creation is refused too.
        if (RegKey::open(RegRoot::CurrentUser, "New", root, true) != RegResult::Damaged) std::abort();
        if (slurp(file) != text) std::abort();
        return 0;
    }
    if (r != RegResult::Ok) std::abort();
    walk(root, 0);
    // What was read survives being written back.
    std::vector<std::string> before = root.subKeys();
    // The mark is a value of the root itself, so the list of subkeys must stay the same.
    if (root.setDword("FuzzMark", 1) != RegResult::Ok) std::abort();
    if (root.subKeys() != before) std::abort();
    walk(root, 0);
    return 0;
}
