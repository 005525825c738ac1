#include "record_kinds.h"

#include <gtest/gtest.h>

#include <vector>

using namespace codec_test;

namespace {

// Records as the unit may send them, full of 0xFF or of zeros: every decoder
// handles them (a result, never a crash or a read outside the record), and a
// record that decodes encodes back within its bounds.
TEST(codecAnyBytes, FilledRecordsDecodeSafely) {
    CEncoderDecoder codec;
    for (const auto& kind : RecordKinds()) {
        for (unsigned char fill : {0xFF, 0x00}) {
            SCOPED_TRACE(kind.name + (fill ? " 0xFF" : " zeros"));
            std::vector<unsigned char> bytes(kind.size, fill);
            const int result = kind.decodeThenEncode(codec, bytes.data());
            EXPECT_TRUE(result == 0 || result == 1);
        }
    }
}

// Records that decode as they stand also encode back to the same bytes.
TEST(codecAnyBytes, FilledRecordsThatDecodeEncodeBack) {
    CEncoderDecoder codec;
    const char* stable[] = {"message delivery", "dialling", "disconnect", "inband tones", "outside transfer"};
    for (const auto& kind : RecordKinds()) {
        bool check = false;
        for (const char* s : stable) check |= kind.name == s;
        if (!check) continue;
        SCOPED_TRACE(kind.name);
        std::vector<unsigned char> bytes(kind.size, 0xFF);
        if (kind.name == "outside transfer") {
            bytes[48] = 0;  // the two choices hold valid values
            bytes[98] = 1;
        }
        if (kind.name == "message delivery") bytes[4] = bytes[5] = bytes[6] = 0xFF;
        const std::vector<unsigned char> before = bytes;
        ASSERT_EQ(kind.decodeThenEncode(codec, bytes.data()), 1);
        EXPECT_EQ(bytes, before);
    }
}

}  // namespace
