// The whole administration table: the system-parameters trees encoded into each
// layout, decoded into fresh trees and encoded again give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/codec/tables/system_fixture.h"

using namespace codec2test;

// Each pass fills the table with 0xFF, encodes the source trees into it, decodes it into a second
// set of trees and encodes those over a copy. The copy already holds the first result, so a
// differing byte means a value changed on its way through the trees.
TEST(codec2_admintable, EncodeDecodeEncodeIsByteIdenticalPerLayout) {
    for (unsigned char version : {10, 11, 20}) {
        SCOPED_TRACE(static_cast<int>(version));
        CEncoderDecoder codec;
        const unsigned long model = 3;
        auto admi = std::make_unique<_ADMIEX>();
        std::memset(admi.get(), 0xFF, sizeof *admi);
        admi->version = version;
        PutLE16(admi->image, static_cast<uint16_t>(model));

        auto source = BuildSystem(version, model, true);
        ASSERT_EQ(codec.EncodeSystemParametersTree(admi.get(), source.get()), 1);
        const auto at = vpcodec::AdmiLayoutFor(version);
        // The layout supplies the offsets, so the same checks fit all three versions: the first
        // byte is 3760 + 3 = 3763 in layouts 10 and 11 and 2228 + 3 = 2231 in layout 20.
        EXPECT_EQ(admi->image[at.pbx + 3], 4);
        EXPECT_EQ(admi->image[at.vmMenuPorts], 4);
        EXPECT_EQ(admi->image[at.email], 1);

        auto decoded = BuildSystem(version, model, false);
        const auto before = std::make_unique<_ADMIEX>(*admi);
        ASSERT_EQ(codec.DecodeSystemParametersTree(admi.get(), decoded.get()), 1);
        EXPECT_EQ(std::memcmp(admi.get(), before.get(), sizeof *admi), 0);  // decoding never writes

        auto again = std::make_unique<_ADMIEX>(*admi);
        ASSERT_EQ(codec.EncodeSystemParametersTree(again.get(), decoded.get()), 1);
        for (size_t i = 0; i < sizeof again->image; ++i) ASSERT_EQ(again->image[i], admi->image[i]) << "offset " << i;
    }
}
