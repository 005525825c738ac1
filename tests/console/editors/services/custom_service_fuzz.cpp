// Decodes arbitrary custom-service and outside-number tables and encodes them
// back: no crash, no access outside the tables, a refused encoding leaves
// both tables as they were, and what an encoding wrote reads back unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/editors/services/custom_service_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace customservice;
    if (size < 2) return 0;
    std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
    // The first byte picks the record the input starts at; a third of the
    // rest goes to the outside-number table.
    const std::size_t at = static_cast<std::size_t>(data[0] % kRecords) * kRecordSize;
    const std::size_t rest = size - 1;
    const std::size_t toOutside = std::min(rest / 3, outside.size());
    const std::size_t toTable = std::min(rest - toOutside, table.size() - at);
    std::memcpy(table.data() + at, data + 1, toTable);
    std::memcpy(outside.data(), data + 1 + toTable, toOutside);

    CCustomServiceEditor editor;
    if (!editor.DecodeCustomServices(table, outside)) __builtin_trap();
    const std::vector<unsigned char> table0 = table, outside0 = outside;
    const EncodeResult result = editor.EncodeCustomServices(table, outside);
    if (!result.ok() && (table != table0 || outside != outside0)) __builtin_trap();
    if (result.ok()) {
        // What one encoding wrote is the canonical form: it decodes and encodes back unchanged.
        const std::vector<unsigned char> table1 = table, outside1 = outside;
        CCustomServiceEditor again;
        again.DecodeCustomServices(table, outside);
        if (!again.EncodeCustomServices(table, outside).ok() || table != table1 || outside != outside1)
            __builtin_trap();
    }
    return 0;
}
