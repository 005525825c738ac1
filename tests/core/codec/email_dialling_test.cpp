/*
 * Encodes parameter trees into fixed-layout records, compares bytes at known offsets, then decodes
 * the records back into trees. Encoder and decoder find parameters by child position, so the order
 * of the Add calls decides which field a value lands in. Where a record is first filled with 0xAA,
 * a byte that still holds it was left alone by the encoder, while 0xFF is padding the encoder
 * wrote. Before a decode the tests often blank a node or build a second tree, so that the value
 * read afterwards must come from the record. A result of 0 can still leave fields written.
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

class codecEmail : public ::testing::Test {
protected:
    CEncoderDecoder codec;
};

// Each layout is encoded, decoded into a second tree and encoded again, and the bytes must not
// change.
TEST_F(codecEmail, LayoutsRoundTrip) {
    struct Case {
        int version;
        std::string server;
        // Byte offsets within the record. Version 10 lies 96 bytes lower than version 11 (322 to
        // 226, 585 to 489, size 586 to 490), while the server field starts at 193 in all three.
        std::size_t smtpPort, popSsl, size;
    };
    const Case cases[] = {
        {20, "smtp.example.org", 322, 585, 714}, {11, "10.1.2.3", 322, 585, 586}, {10, "10.1.2.3", 226, 489, 490}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CParametersTree t;
        CParametersNode* n = BuildEmail(t, c.version == 20, c.server, "30");
        // Sized exactly to the layout under test, and viewed below as that version's record type.
        std::vector<unsigned char> rec(c.size, 0xAA);
        auto encode = [&](std::vector<unsigned char>& r, CParametersTree& tree, CParametersNode* node) {
            if (c.version == 20)
                return codec.EncodeEMailIntegration_V20(reinterpret_cast<emailinf*>(r.data()), &tree, node);
            if (c.version == 11)
                return codec.EncodeEMailIntegration_V11(reinterpret_cast<emailinf_v1_1*>(r.data()), &tree, node);
            return codec.EncodeEMailIntegration_V10(reinterpret_cast<emailinf_v1*>(r.data()), &tree, node);
        };
        auto decode = [&](std::vector<unsigned char>& r, CParametersTree& tree, CParametersNode* node) {
            if (c.version == 20)
                return codec.DecodeEMailIntegration_V20(reinterpret_cast<emailinf*>(r.data()), &tree, node);
            if (c.version == 11)
                return codec.DecodeEMailIntegration_V11(reinterpret_cast<emailinf_v1_1*>(r.data()), &tree, node);
            return codec.DecodeEMailIntegration_V10(reinterpret_cast<emailinf_v1*>(r.data()), &tree, node);
        };
        ASSERT_EQ(encode(rec, t, n), 1);
        EXPECT_EQ(rec[0], 1);
        EXPECT_EQ(GetLE16(&rec[c.smtpPort]), 587);
        EXPECT_EQ(rec[c.popSsl], 1);
        if (c.version == 20)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[193])), c.server);
        else
            EXPECT_EQ(Bytes(rec.begin() + 193, rec.begin() + 197), Bytes({10, 1, 2, 3}));

        CParametersTree back;
        // Built with an empty server and another length, so the server text checked below can come
        // only from the record.
        CParametersNode* b = BuildEmail(back, c.version == 20, "", "1");
        ASSERT_EQ(decode(rec, back, b), 1);
        EXPECT_EQ(TextOf(Child(b, 3)), c.server);
        // Encoding over a copy means that bytes the encoder skips match by themselves, so a
        // difference points to a field that was decoded or encoded wrongly.
        std::vector<unsigned char> again = rec;
        ASSERT_EQ(encode(again, back, b), 1);
        EXPECT_EQ(again, rec);
    }
}

// Lengths 0 and 31 are refused, while 30 and 5 are accepted in these tests. The refusal shows only
// in the result: the record is filled in regardless, so a caller must check the result before
// using it.
TEST_F(codecEmail, MaximumLengthAndEmptyServer) {
    for (const char* bad : {"31", "0"}) {
        CParametersTree t;
        CParametersNode* n = BuildEmail(t, true, "", bad);
        emailinf rec;
        std::memset(rec.data, 0xAA, sizeof rec.data);
        EXPECT_EQ(codec.EncodeEMailIntegration_V20(&rec, &t, n), 0);
        EXPECT_EQ(rec.data[321], std::atoi(bad));  // stored all the same
        EXPECT_EQ(rec.data[193], 0);               // empty address: a single 0
        EXPECT_EQ(rec.data[194], 0xFF);
    }
    CParametersTree t;
    CParametersNode* n = BuildEmail(t, false, "", "5");
    emailinf_v1_1 rec;
    ASSERT_EQ(codec.EncodeEMailIntegration_V11(&rec, &t, n), 1);
    // Here an empty server leaves all 32 bytes at 0xFF, without the leading 0 that version 20
    // writes.
    EXPECT_EQ(Bytes(rec.data + 193, rec.data + 225), Bytes(32, 0xFF));
}

TEST_F(codecEmail, DeliveryNotificationAndFax) {
    CParametersTree t;
    CParametersNode* emd = Add(t, nullptr);
    for (const char* v : {"3", "10", "90"}) Add(t, emd, v, kInt);
    Add(t, emd, "1-2,24");
    for (const char* v : {"6", "100", "9"}) Add(t, emd, v, kInt);
    Add(t, emd, "0123456789");
    emd_info e;
    std::memset(e.data, 0xAA, sizeof e.data);
    ASSERT_EQ(codec.EncodeExternalMessageDelivery(&e, &t, emd), 1);
    // The list "1-2,24" sets bits 0, 1 and 23, which is 0x800003, stored low byte first as 03 00
    // 80 in bytes 4 to 6. Bytes 3 and 7 are not written.
    EXPECT_EQ(Bytes(e.data, e.data + 11), Bytes({3, 10, 90, 0xAA, 0x03, 0x00, 0x80, 0xAA, 6, 100, 9}));
    EXPECT_EQ(e.data[27], 0xAA);
    CParametersTree t2;
    CParametersNode* emd2 = Add(t2, nullptr);
    // The decoder fills nodes that already exist, so eight blank children are prepared, one for
    // each parameter.
    for (int i = 0; i < 8; ++i) Add(t2, emd2);
    ASSERT_EQ(codec.DecodeExternalMessageDelivery(&e, &t2, emd2), 1);
    EXPECT_EQ(TextOf(Child(emd2, 3)), "1-2,24");
    EXPECT_EQ(TextOf(Child(emd2, 7)), "0123456789");

    CParametersNode* mwn = Add(t, nullptr);
    Add(t, mwn, "1-24");
    Add(t, mwn, CParametersTree::GetEnumTextByID(101).str());
    AddChoiceN(t, mwn, 2, 1);
    Add(t, mwn, "48", kInt);
    Add(t, mwn, "10", kInt);
    Add(t, mwn, "5551234");
    mwn_info m;
    std::memset(m.data, 0xAA, sizeof m.data);
    m.data[8] = 1;  // held as the first choice: the tree's second is written as 0
    ASSERT_EQ(codec.EncodeMessageWaitingNotification(&m, &t, mwn), 1);
    // All 24 flags fill the low three bytes and the fourth is left alone. The second word holds no
    // bits, because its parameter is a fixed choice text and not a list of numbers.
    EXPECT_EQ(GetLE32(m.data), 0xAAFFFFFFu);
    EXPECT_EQ(GetLE32(m.data + 4), 0xAA000000u);
    // Digits are packed two to a byte, high half first, and an F fills the odd half: "5551234"
    // becomes 55 51 23 4F. The 10 that was added before the digits is stored after them, in byte
    // 34.
    EXPECT_EQ(Bytes(m.data + 8, m.data + 14), Bytes({0, 48, 0x55, 0x51, 0x23, 0x4F}));
    EXPECT_EQ(m.data[34], 10);
    EXPECT_EQ(m.data[35], 0xAA);

    struct FaxCase {
        int version;
        // The same two fields sit one byte earlier in version 11 than in version 20.
        std::size_t coverage, notification;
    };
    for (const FaxCase c : {FaxCase{20, 14, 15}, FaxCase{11, 13, 14}}) {
        SCOPED_TRACE(c.version);
        CParametersTree ft;
        CParametersNode* fax = Add(ft, nullptr);
        AddChoiceN(ft, fax, 2, 0);
        Add(ft, fax, "201");
        Add(ft, fax, "202");
        Add(ft, fax, "30", kInt);
        Add(ft, fax, "12345");
        AddChoiceN(ft, fax, 3, 1);
        AddChoiceN(ft, fax, 3, 2);
        faxmng rec;
        std::memset(rec.data, 0xAA, sizeof rec.data);
        // The view carries the version along with the record, so the same encode and decode calls
        // pick the right offsets.
        TFaxManagement view(&rec, static_cast<unsigned char>(c.version));
        ASSERT_EQ(codec.EncodeFaxManagement(view, &ft, fax), 1);
        // The choices are stored as codes, not as indexes: here choice 1 becomes 32 and choice 2
        // becomes 16.
        EXPECT_EQ(rec.data[c.coverage], 32);
        EXPECT_EQ(rec.data[c.notification], 16);
        CParametersNode* notification = Child(fax, 6);
        // Moves the selection away from 2, so that the decode has to restore it from the code 16.
        notification->GetParameterDescriptor()->SetSelectedEnum(0, true);
        ASSERT_EQ(codec.DecodeFaxManagement(view, &ft, fax), 1);
        EXPECT_EQ(SelectedOf(notification), 2);
        EXPECT_EQ(TextOf(Child(fax, 4)), c.version == 20 ? "12345" : "12345");
        // 24 matches none of the choices, and the decoder reports that with 0.
        rec.data[c.notification] = 24;
        EXPECT_EQ(codec.DecodeFaxManagement(view, &ft, fax), 0);
    }
}

// ---- Dialling, paging, translation, trunk groups ----

class codecDialling : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    CParametersTree tree;
};

TEST_F(codecDialling, DiallingAndDisconnect) {
    CParametersNode* d = Add(tree, nullptr);
    for (const char* v : {"1", "30", "45", "1550", "200"}) Add(tree, d, v, kInt);
    Add(tree, d, "9,T");
    dilpara rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    ASSERT_EQ(codec.EncodeDialingParameters(&rec, &tree, d), 1);
    // The fourth and fifth values are stored in hundreds as 16-bit numbers, low byte first: 1550
    // becomes 15, 0 and 200 becomes 2, 0. The text "9,T" follows as 9, 0x86, 0x82 and the end mark
    // 0xFF.
    EXPECT_EQ(Bytes(rec.data, rec.data + 12), Bytes({1, 30, 45, 0xAA, 15, 0, 2, 0, 9, 0x86, 0x82, 0xFF}));
    EXPECT_EQ(rec.data[24], 0xAA);
    ASSERT_EQ(codec.DecodeDialingParameters(&rec, &tree, d), 1);
    // The division by 100 drops the remainder, so 1550 comes back as 15 * 100 = 1500.
    EXPECT_EQ(TextOf(Child(d, 3)), "1500");

    CParametersNode* x = Add(tree, nullptr);
    for (const char* v : {"60", "30", "20", "59"}) Add(tree, x, v, kInt);
    dispara dis;
    std::memset(dis.data, 0xAA, sizeof dis.data);
    ASSERT_EQ(codec.EncodeDisconnectParameters(&dis, &tree, x), 1);
    // The first value takes four bytes, low byte first, and the other three take one byte each.
    EXPECT_EQ(Bytes(dis.data, dis.data + 8), Bytes({60, 0, 0, 0, 30, 20, 59, 0xAA}));
}

TEST_F(codecDialling, IntercomPaging) {
    CParametersNode* p = BuildPaging(tree, 33);
    inpgpara rec;
    ASSERT_EQ(codec.EncodeIntercomPagingParameters(&rec, &tree, p), 1);
    // The codes start at byte 36, eight bytes apart, with two digits packed to a byte. Entry 0
    // begins 10 0F, and the last of the 33, at 36 + 8 * 32 = 292, holds "132" as 13 2F.
    EXPECT_EQ(Bytes(rec.data + 32, rec.data + 38), Bytes({10, 2, 5, 1, 0x10, 0x0F}));
    EXPECT_EQ(rec.data[292], 0x13);
    EXPECT_EQ(rec.data[293], 0x2F);

    CParametersTree back;
    CParametersNode* b = BuildPaging(back, 33);
    // Blanks the codes so that the text checked below must come from the record.
    for (CParametersNode* c = Child(b, 6)->GetFirstChild(); c; c = c->GetNextSibling())
        c->GetParameterDescriptor()->SetValue("");
    ASSERT_EQ(codec.DecodeIntercomPagingParameters(&rec, &back, b), 1);
    EXPECT_EQ(TextOf(Child(Child(b, 6), 32)), "132");
    inpgpara again;
    ASSERT_EQ(codec.EncodeIntercomPagingParameters(&again, &back, b), 1);
    EXPECT_EQ(Bytes(again.data, again.data + 300), Bytes(rec.data, rec.data + 300));

    // Twenty entries instead of 33 give 0, yet those twenty are written. The record still held the
    // earlier full set, so 0xFF from byte 36 + 160 = 196 up to 300 shows that the unused entries
    // are cleared and no old codes remain.
    CParametersNode* few = BuildPaging(tree, 20);
    EXPECT_EQ(codec.EncodeIntercomPagingParameters(&rec, &tree, few), 0);
    EXPECT_EQ(rec.data[36 + 8 * 19], 0x11);
    EXPECT_EQ(Bytes(rec.data + 36 + 8 * 20, rec.data + 300), Bytes(300 - 36 - 160, 0xFF));
    EXPECT_EQ(codec.FormatDefaultPagingCode(nullptr), 0);
}

TEST_F(codecDialling, InbandTonesAndTranslation) {
    CParametersNode* tones = Add(tree, nullptr);
    // One entry short of the ten the encoder needs. The nine present are still written, 16 bytes
    // apart, so "AB8" lands at 8 * 16 = 128 and the tenth slot at 144 keeps its fill. Adding one
    // more entry turns the result into 1.
    for (int i = 0; i < 9; ++i) Add(tree, tones, "AB" + std::to_string(i));
    inbandsig sig;
    std::memset(sig.data, 0xAA, sizeof sig.data);
    EXPECT_EQ(codec.EncodeInbandSignaling(&sig, &tree, tones), 0);
    EXPECT_EQ(Bytes(sig.data + 128, sig.data + 132), Bytes({0x0C, 0x0D, 8, 0xFF}));
    EXPECT_EQ(sig.data[144], 0xAA);
    Add(tree, tones, "D");
    EXPECT_EQ(codec.EncodeInbandSignaling(&sig, &tree, tones), 1);
    CParametersNode* first = tones->GetFirstChild();
    first->GetParameterDescriptor()->SetValue("");
    ASSERT_EQ(codec.DecodeInbandSignaling(&sig, &tree, tones), 1);
    EXPECT_EQ(TextOf(first), "AB0");

    // The translation pairs live in a tree of their own, while the dt node holds just the single
    // number stored in byte 0.
    CParametersTree translation;
    CParametersNode* root = Add(translation, nullptr);
    for (int i = 0; i < 8; ++i) {
        CParametersNode* e = Add(translation, root);
        Add(translation, e, std::to_string(i) + "K");
        Add(translation, e, "S" + std::to_string(i));
    }
    CParametersNode* dt = Add(tree, nullptr);
    Add(tree, dt, "3", kInt);
    dgttrntbl rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    ASSERT_EQ(codec.EncodeDigitTranslationTable(&rec, &tree, dt, &translation), 1);
    EXPECT_EQ(rec.data[0], 3);
    EXPECT_EQ(rec.data[1], 0xAA);
    // The two sides of the pairs form separate tables of eight 20-byte entries, the first at byte
    // 2 and the second at 2 + 8 * 20 = 162. Digits are stored as their value, but K and S keep
    // their character codes 0x4B and 0x53.
    EXPECT_EQ(Bytes(rec.data + 2 + 20 * 7, rec.data + 5 + 20 * 7), Bytes({7, 0x4B, 0xFF}));
    EXPECT_EQ(Bytes(rec.data + 162 + 20 * 7, rec.data + 165 + 20 * 7), Bytes({0x53, 7, 0xFF}));
    Child(Child(root, 7), 1)->GetParameterDescriptor()->SetValue("x");
    ASSERT_EQ(codec.DecodeDigitTranslationTable(&rec, &tree, dt, &translation), 1);
    EXPECT_EQ(TextOf(Child(Child(root, 7), 1)), "S7");
}

TEST_F(codecDialling, TrunkGroups) {
    // One tree for each of the 64 groups; the codec receives the array as a bare pointer.
    auto trees = std::make_unique<_TrunkGroup[]>(64);
    for (int i = 0; i < 64; ++i) {
        CParametersNode* root = Add(trees[i], nullptr);
        AddChoiceN(trees[i], root, 2, i % 2);
        AddChoiceN(trees[i], root, 2, 0);
        Add(trees[i], root, "9");
        // Stored as the number minus one, so "1" becomes 0. Group index 5 has text without a
        // number, and index 6 has a number followed by other text.
        Add(trees[i], root, i == 5 ? "none" : i == 6 ? "3 (three)" : std::to_string(1 + i % 4));
    }
    tgo_grp_tbl table;
    std::memset(table.data, 0xAA, sizeof table.data);
    // Group 64 holds its first choice: the tree's second is written as 0.
    table.data[20 * 63] = 1;
    ASSERT_EQ(codec.EncodeTrunkGroups(&table, trees.get()), 1);
    EXPECT_EQ(Bytes(table.data, table.data + 20), Bytes({1,    1,    9,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0xAA}));
    EXPECT_EQ(table.data[20 * 5 + 18], 255);  // not a number
    EXPECT_EQ(table.data[20 * 6 + 18], 2);    // its leading digits
    EXPECT_EQ(table.data[20 * 63], 0);

    // The tree held "4", stored as 3. Reading back "1" from a stored 0 shows that the decoder adds
    // the one again.
    table.data[20 * 3 + 18] = 0;
    ASSERT_EQ(codec.DecodeTrunkGroups(&table, trees.get()), 1);
    EXPECT_EQ(TextOf(Child(trees[3].GetRootItem(), 3)), "1");
    EXPECT_EQ(codec.EncodeTrunkGroups(&table, nullptr), 0);
}

// A trunk group's two choices held as other values than the console writes
// (1 is the first choice, any other value the second): decoded and encoded
// again, the table stays as the unit holds it.
TEST_F(codecDialling, TrunkGroupChoicesComeBackAsTheUnitHoldsThem) {
    auto trees = std::make_unique<_TrunkGroup[]>(64);
    for (int i = 0; i < 64; ++i) {
        CParametersNode* root = Add(trees[i], nullptr);
        AddChoiceN(trees[i], root, 2, 0);
        AddChoiceN(trees[i], root, 2, 0);
        Add(trees[i], root, "9");
        Add(trees[i], root, "1");
    }
    tgo_grp_tbl table;
    std::memset(table.data, 0xAA, sizeof table.data);
    // The trees select the first choice throughout, so the choice bytes are all 1 before two of
    // them are changed below.
    ASSERT_EQ(codec.EncodeTrunkGroups(&table, trees.get()), 1);
    table.data[0] = 2;          // group 1: external feature access, the second choice
    table.data[20 + 1] = 0xFF;  // group 2: callback, the second choice
    const tgo_grp_tbl held = table;
    ASSERT_EQ(codec.DecodeTrunkGroups(&table, trees.get()), 1);
    EXPECT_EQ(SelectedOf(Child(trees[0].GetRootItem(), 0)), 1);
    EXPECT_EQ(SelectedOf(Child(trees[1].GetRootItem(), 1)), 1);
    // Encodes over the same table on purpose. The tree knows only that the second choice is
    // selected, so 2 and 0xFF survive because the encoder sees that the bytes in place already
    // mean that choice.
    ASSERT_EQ(codec.EncodeTrunkGroups(&table, trees.get()), 1);
    EXPECT_EQ(Bytes(table.data, table.data + sizeof table.data), Bytes(held.data, held.data + sizeof held.data));
}

}  // namespace
