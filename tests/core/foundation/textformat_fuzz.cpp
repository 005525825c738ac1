// Any translated text used as a format must format or be refused, never
// read an argument that is not there or of another type.
#include "core/foundation/textformat.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view format(reinterpret_cast<const char*>(data), size);
    vm::FormatText(format, {static_cast<int32_t>(size), std::string_view("row text"), -1, 'x'});
    return 0;
}
