/*
 * Checks the routing codecs by encoding trees, comparing bytes at fixed offsets, then decoding
 * into differently filled trees and encoding again. Many buffers are filled with 0xAA first, which
 * makes bytes the codec leaves alone visible. Codec calls return 1 when they succeed and 0 when
 * they refuse. The later tests cover whole tables, local codes and their limits.
 */
#include "core/codec/encoderdecoder.h"
#include "record_trees.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

// GoogleTest makes a new fixture object for each test, so no codec state carries over.
class codecRouting : public ::testing::Test {
protected:
    CEncoderDecoder codec;
};

// The first ten bytes hold the number as two digits per byte, padded with 0xFF. The description
// starts at byte 10, and four routes of five bytes start at 30.
TEST_F(codecRouting, EntryBytes) {
    CParametersTree t;
    BuildEntry(t, "0123456789", kRoutes, true);
    cid_rout rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    ASSERT_EQ(codec.EncodeCallerID(&rec, &t), 1);
    EXPECT_EQ(Bytes(rec.data, rec.data + 10), Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rec.data[10], 'F');
    EXPECT_EQ(rec.data[29], 0xFF);
    // A route is four target bytes and a mode byte: 255, 6, 2 and 1 for the four options in order.
    // The custom service target "7" is stored as 6, one less, while the other targets are packed
    // digits, so "56789" becomes 56 78 9F FF.
    EXPECT_EQ(Bytes(rec.data + 30, rec.data + 50), Bytes({0xAA, 0xAA, 0xAA, 0xAA, 255,  //
                                                          6,    0xFF, 0xFF, 0xFF, 6,    //
                                                          0x12, 0x34, 0xFF, 0xFF, 2,    //
                                                          0x56, 0x78, 0x9F, 0xFF, 1}));
    EXPECT_EQ(rec.data[50], 0xAA);  // bytes 50 to 67 are not the codec's

    CParametersTree back;
    // Every route starts on option 0 with the text "x", so the later match can come only from
    // decoding.
    BuildEntry(back, "", {{0, "x"}, {0, "x"}, {0, "x"}, {0, "x"}}, true);
    ASSERT_EQ(codec.DecodeCallerID(&rec, &back), 1);
    // Copying keeps bytes 50 to 67 equal for the final comparison. The first 50 are then wiped, so
    // they match only if the encoder writes them again.
    cid_rout again = rec;
    std::memset(again.data, 0xAA, 50);
    ASSERT_EQ(codec.EncodeCallerID(&again, &back), 1);
    // The "None" route keeps no target, so its four bytes are whatever was there.
    std::memset(again.data + 30, 0xAA, 4);
    EXPECT_EQ(Bytes(again.data, again.data + 68), Bytes(rec.data, rec.data + 68));
}

// The second predefined text is stored as the marker 0xDD followed by nine 0xFF bytes, and
// decoding turns it back into option index 1.
TEST_F(codecRouting, PredefinedCallerNumbers) {
    const std::string second = CParametersTree::GetEnumTextByID(46).str();
    CParametersTree t;
    BuildEntry(t, second, kRoutes, true);
    cid_rout cid;
    ASSERT_EQ(codec.EncodeCallerID(&cid, &t), 1);
    Bytes marker(10, 0xFF);
    marker[0] = 0xDD;
    EXPECT_EQ(Bytes(cid.data, cid.data + 10), marker);
    CParametersTree back;
    BuildEntry(back, "1", kRoutes, true);
    ASSERT_EQ(codec.DecodeCallerID(&cid, &back), 1);
    EXPECT_EQ(SelectedOf(back.GetRootItem()->GetFirstChild()), 1);

    // A DID entry has no predefined numbers: the text goes through BCD (nothing of it is a digit).
    CParametersTree did;
    BuildEntry(did, second, kRoutes, false);
    did_rout d;
    ASSERT_EQ(codec.EncodeDIDMode(&d, &did), 1);
    EXPECT_NE(d.data[0], 0xDD);
}

TEST_F(codecRouting, DecodeRouteFaults) {
    CParametersTree t;
    BuildEntry(t, "1", kRoutes, false);
    pin_rout rec;
    ASSERT_EQ(codec.EncodePINMode(&rec, &t), 1);

    // A custom-service target of 255 leaves the choice node's text.
    pin_rout keep = rec;
    // Byte 35 is 30 + 5, the first target byte of the second route.
    keep.data[35] = 255;
    CParametersTree back;
    BuildEntry(back, "", {{0, "x"}, {0, "old"}, {0, "x"}, {0, "x"}}, false);
    ASSERT_EQ(codec.DecodePINMode(&keep, &back), 1);
    // Child 3 of the root is the second route, after the number, the description and the first
    // route. Its child 1 is the custom service option.
    EXPECT_EQ(TextOf(Child(Child(back.GetRootItem(), 3), 1)), "old");

    pin_rout bad = rec;
    // Byte 34 is the mode of the first route, after its four target bytes.
    bad.data[30 + 4] = 3;  // no such mode
    EXPECT_EQ(codec.DecodePINMode(&bad, &back), 0);

    pin_rout empty;
    EXPECT_EQ(codec.EncodeDefaultPIN(&empty), 1);
    EXPECT_EQ(Bytes(empty.data, empty.data + 50), Bytes(50, 0xFF));
}

// The table is a 16-bit little-endian count followed by 68-byte entries, 200 at most. An empty
// list is valid and writes a count of 0.
TEST_F(codecRouting, WholeTables) {
    auto table = std::make_unique<cid_rout_inf>();
    std::memset(table->data, 0xAA, sizeof table->data);
    CidDidPinList list;
    ASSERT_EQ(codec.EncodeCallerIDRoutingMode(table.get(), list), 1);
    EXPECT_EQ(GetLE16(table->data), 0);

    for (int i = 0; i < 200; ++i) {
        auto e = std::make_unique<_CID_DID_PIN>();
        BuildEntry(*e->tree, std::to_string(1000 + i), kRoutes, true);
        list.push_back(std::move(e));
    }
    ASSERT_EQ(codec.EncodeCallerIDRoutingMode(table.get(), list), 1);
    EXPECT_EQ(GetLE16(table->data), 200);
    // The last entry starts at 2 + 68 * 199 = 13534, and the first two digits of "1199" pack into
    // 0x11.
    EXPECT_EQ(table->data[2 + 68 * 199], 0x11);  // number 1199

    auto extra = std::make_unique<_CID_DID_PIN>();
    BuildEntry(*extra->tree, "1", kRoutes, true);
    list.push_back(std::move(extra));
    // The 201st entry makes the encoder refuse the list.
    EXPECT_EQ(codec.EncodeCallerIDRoutingMode(table.get(), list), 0);

    // Decoding creates one element per stored entry, its tree from the factory.
    list.pop_back();
    ASSERT_EQ(codec.EncodeCallerIDRoutingMode(table.get(), list), 1);
    CidDidPinList decoded;
    auto makeTree = [] {
        auto t = std::make_unique<CParametersTree>();
        BuildEntry(*t, "", {{0, ""}, {0, ""}, {0, ""}, {0, ""}}, true);
        return t;
    };
    ASSERT_EQ(codec.DecodeCallerIDRoutingMode(table.get(), decoded, makeTree), 1);
    ASSERT_EQ(decoded.size(), 200u);
    EXPECT_EQ(decoded[199]->index, -1);
    EXPECT_EQ(TextOf(decoded[199]->tree->GetRootItem()->GetFirstChild()), "1199");
    auto again = std::make_unique<cid_rout_inf>();
    // Starting from a copy makes the bytes the codec never writes equal, so the whole table can be
    // compared.
    std::memcpy(again->data, table->data, sizeof again->data);
    ASSERT_EQ(codec.EncodeCallerIDRoutingMode(again.get(), decoded), 1);
    for (int i = 0; i < 200; ++i) std::memset(again->data + 2 + 68 * i + 30, 0xAA, 4);  // "None" routes keep no target
    for (int i = 0; i < 200; ++i) std::memset(table->data + 2 + 68 * i + 30, 0xAA, 4);
    EXPECT_EQ(std::memcmp(again->data, table->data, sizeof again->data), 0);
    // Without node trees nothing can be decoded.
    EXPECT_EQ(codec.DecodeCallerIDRoutingMode(table.get(), decoded), 0);
    PutLE16(table->data, 0);
    // With a count of 0 no tree is needed, so the call succeeds without a factory and the list
    // ends up empty.
    EXPECT_EQ(codec.DecodeCallerIDRoutingMode(table.get(), decoded), 1);
    EXPECT_TRUE(decoded.empty());
    // A count past the table's 200 entries is refused.
    PutLE16(table->data, 201);
    EXPECT_EQ(codec.DecodeCallerIDRoutingMode(table.get(), decoded), 0);
}

TEST_F(codecRouting, LocalAreaCodes) {
    _LocalAreaCallCode item;
    std::strcpy(item.code, "0#,N");
    item.length = 4;
    item.flag = 0x5A;
    std::strcpy(item.second, "*9");
    item.secondLength = 2;
    cmtlocl_inf rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    ASSERT_EQ(codec.EncodeLocalAreaInternationalCallCode(&rec, &item), 1);
    // The code takes bytes 0 to 5, its length byte 6, the flag byte 7, the second code bytes 8 to
    // 11 and its length byte 12. Digits are stored as their value, '*' as 10, '#' as 11, ',' as
    // 134 and 'N' as 133. Bytes 13 to 15 are left alone.
    EXPECT_EQ(Bytes(rec.data, rec.data + 16),
              Bytes({0, 11, 134, 133, 0xFF, 0xFF, 4, 0x5A, 10, 9, 0xFF, 0xFF, 2, 0xAA, 0xAA, 0xAA}));
    _LocalAreaCallCode back;
    ASSERT_EQ(codec.DecodeLocalAreaInternationalCallCode(&rec, &back), 1);
    EXPECT_STREQ(back.code, "0#,N");
    EXPECT_STREQ(back.second, "*9");
    EXPECT_EQ(back.flag, 0x5A);
    EXPECT_EQ(back.length, 4);

    _LocalAreaCallCode tooLong;
    std::strcpy(tooLong.code, "1234567");
    tooLong.length = 7;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    // Seven characters do not fit the six-byte field. The refusal must come before any write,
    // which the untouched 0xAA bytes confirm.
    EXPECT_EQ(codec.EncodeLocalAreaInternationalCallCode(&rec, &tooLong), 0);
    EXPECT_EQ(Bytes(rec.data, rec.data + 16), Bytes(16, 0xAA));

    rec.data[6] = 7;  // a stored length past the field
    EXPECT_EQ(codec.DecodeLocalAreaInternationalCallCode(&rec, &back), 0);
}

TEST_F(codecRouting, ModifyTableRoundTrip) {
    CParametersTree t;
    CParametersNode* table = Add(t, nullptr);
    Add(t, table);  // the codes come from the vector
    CParametersNode* ld = Add(t, table);
    Add(t, ld, "2", kInt);
    Add(t, ld, "*01");
    _LocalAreaCodeVector codes;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(codes.codes[i].code, sizeof codes.codes[i].code, "%d", 100 + i);
        codes.codes[i].length = 3;
    }
    auto rec = std::make_unique<cmt_tbl>();
    std::memset(rec->data, 0xAA, sizeof rec->data);
    ASSERT_EQ(codec.EncodeCallerIDModifyTable(rec.get(), 2, &t, table, &codes), 1);
    // The codes of a table take 160 bytes from offset 1, so table 2 starts at 1 + 2 * 160 = 321.
    // The 1 is the first digit of "100".
    EXPECT_EQ(rec->data[1 + 320], 1);
    // The remaining settings take 8 bytes per table from offset 641, which puts table 2 at 657.
    // The count comes first, the digits of "*01" start two bytes later, and their length 3 follows
    // the four digit bytes.
    EXPECT_EQ(rec->data[641 + 16], 2);
    EXPECT_EQ(Bytes(rec->data + 643 + 16, rec->data + 648 + 16), Bytes({0x0A, 0, 1, 0xFF, 3}));
    EXPECT_EQ(rec->data[1 + 160], 0xAA);  // table 1 untouched

    _LocalAreaCodeVector back;
    CParametersTree t2;
    CParametersNode* table2 = Add(t2, nullptr);
    Add(t2, table2);
    CParametersNode* ld2 = Add(t2, table2);
    Add(t2, ld2, "0", kInt);
    Add(t2, ld2, "");
    ASSERT_EQ(codec.DecodeCallerIDModifyTable(rec.get(), 2, &t2, table2, &back), 1);
    EXPECT_STREQ(back.codes[9].code, "109");
    EXPECT_EQ(TextOf(Child(ld2, 1)), "*01");
    // Valid indexes run from 0 to 3, so 4 is refused.
    EXPECT_EQ(codec.EncodeCallerIDModifyTable(rec.get(), 4, &t, table, &codes), 0);
}

}  // namespace
