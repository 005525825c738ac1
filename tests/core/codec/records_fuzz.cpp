// Decodes arbitrary bytes as every record kind the codec reads (and encodes
// back what decodes): no crash, no read or write outside a record.

#include "record_kinds.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<codec_test::RecordKind> kinds = codec_test::RecordKinds();
    if (size < 1) return 0;
    const auto& kind = kinds[data[0] % kinds.size()];
    std::vector<unsigned char> record(kind.size, 0xFF);
    std::memcpy(record.data(), data + 1, std::min(size - 1, record.size()));
    CEncoderDecoder codec;
    kind.decodeThenEncode(codec, record.data());
    return 0;
}
