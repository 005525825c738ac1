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

class codecServices : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    std::unique_ptr<_ADMIEX> admi = std::make_unique<_ADMIEX>();
    // The version is set after the fill, which would otherwise overwrite it with 0xAA.
    void Reset(unsigned char version) {
        std::memset(admi.get(), 0xAA, sizeof(_ADMIEX));
        admi->version = version;
    }
};

TEST_F(codecServices, LayoutsPlaceTheFields) {
    struct Case {
        unsigned char version;
        std::size_t aa, rotary, name, toll;
        // These three count from aa, not from the start of the image: in version 20 the number of
        // alternates is at 140 + 136 = 276.
        std::size_t nightOp1, altCount, listAll;
    };
    // Versions 10 and 11 share one layout. In version 20 each operator block is one byte longer,
    // 32 instead of 31, which moves the first night number from 4 + 31 + 1 = 36 to 4 + 32 + 1 =
    // 37.
    const Case cases[] = {{20, 140, 408, 428, 4854, 37, 136, 265},
                          {11, 1676, 1939, 1959, 6782, 36, 132, 261},
                          {10, 1676, 1939, 1959, 6782, 36, 132, 261}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        Reset(c.version);
        ServiceTree s;
        SetAlternates(s.alternates, {"101", "102", "103"});
        // The choice bytes hold the other choice: the encoder must write them.
        unsigned char* held = admi->image + c.aa;
        // A leftover 0xAA would not do here: where nonzero means the selected choice, the encoder
        // would keep it instead of writing 1.
        held[2] = 1;
        held[3] = 0;
        held[c.listAll] = 1;
        admi->image[c.name + 2] = 0;
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 1);
        const unsigned char* aa = admi->image + c.aa;
        EXPECT_EQ(Bytes(aa, aa + 4), Bytes({10, 3, 0, 1}));
        EXPECT_EQ(Bytes(aa + c.nightOp1, aa + c.nightOp1 + 4), Bytes({0x21, 0x0F, 0xFF, 0xFF}));
        EXPECT_EQ(aa[c.altCount], 3);
        // Each alternate takes four bytes with two digits to a byte, filled up with F: "101"
        // becomes 10 1F FF FF.
        EXPECT_EQ(Bytes(aa + c.altCount + 1, aa + c.altCount + 5), Bytes({0x10, 0x1F, 0xFF, 0xFF}));
        // Three entries of four bytes follow the count, so the unused ones start at 1 + 12 = 13
        // and run for 29 * 4 = 116 bytes. The encoder clears them all to 0xFF.
        EXPECT_EQ(Bytes(aa + c.altCount + 13, aa + c.altCount + 129), Bytes(116, 0xFF));  // entries 4 to 32
        EXPECT_EQ(aa[c.listAll], 0);
        EXPECT_EQ(Bytes(admi->image + c.rotary, admi->image + c.rotary + 4), Bytes({0, 1, 2, 3}));
        EXPECT_EQ(Bytes(admi->image + c.rotary + 12, admi->image + c.rotary + 20),
                  Bytes({0x40, 0x02, 0xFF, 0xFF, 0x50, 0x03, 0xFF, 0xFF}));
        EXPECT_EQ(Bytes(admi->image + c.name, admi->image + c.name + 4), Bytes({2, 5, 1, 2}));
        EXPECT_EQ(Bytes(admi->image + c.toll, admi->image + c.toll + 2), Bytes({4, 6}));
    }
}

TEST_F(codecServices, DecodeThenEncodeGivesTheSameBytes) {
    for (unsigned char version : {10, 11, 20}) {
        SCOPED_TRACE(int(version));
        Reset(version);
        ServiceTree s;
        // The lengths differ on purpose of coverage: three digits leave half a byte to fill, four
        // fill two bytes exactly, and two fill one.
        SetAlternates(s.alternates, {"101", "9999", "55"});
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 1);
        auto first = std::make_unique<_ADMIEX>(*admi);

        ServiceTree fresh;
        // Call hold starts switched off, so the decoder must switch it on for its other fields to
        // be written again.
        fresh.callHold->GetParameterDescriptor()->SetState(0);
        ASSERT_EQ(codec.DecodeServiceSettingsParametersTree(admi.get(), &fresh.tree), 1);
        // The fill wipes the first result, so the second encode cannot pass by leaving old bytes
        // in place. Both runs start from the same fill, which lets the whole image be compared,
        // untouched bytes included.
        Reset(version);
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &fresh.tree), 1);
        EXPECT_EQ(std::memcmp(admi->image, first->image, sizeof admi->image), 0);
    }
}

// A byte the unit reads as "nonzero is on", "bit 0 is the switch" (the
// operator services) or "1 is the first choice" (hold recall and the other
// two-way choices) and holds as another value than the console writes:
// decoded it shows what the unit does with it, and encoded again with
// nothing changed it stays as the unit holds it. A choice the user changes
// is written as 1 or 0.
TEST_F(codecServices, StoredValuesComeBackAsTheUnitHoldsThem) {
    struct Layout {
        unsigned char version;
        std::size_t aa, block, callHold, listAll, name;
    };
    const Layout layouts[] = {{20, 140, 32, 132, 265, 428}, {10, 1676, 31, 128, 261, 1959}};
    struct Stored {
        const char* what;
        std::size_t (*at)(const Layout&);
        unsigned char value;
    };
    const Stored stored[] = {
        {"day operator service off: bit 0 clear", [](const Layout& L) { return L.aa + 4; }, 2},
        {"night operator service on: bit 0 set", [](const Layout& L) { return L.aa + 4 + L.block; }, 0xFF},
        {"own name: the second choice", [](const Layout& L) { return L.aa + 2; }, 2},
        {"hold recall: the second choice", [](const Layout& L) { return L.aa + 3; }, 2},
        {"call hold on", [](const Layout& L) { return L.aa + L.callHold; }, 2},
        {"call hold announcement: the second choice", [](const Layout& L) { return L.aa + L.callHold + 1; }, 3},
        {"list all names: the second choice", [](const Layout& L) { return L.aa + L.listAll; }, 7},
        {"name entry key mode: the second choice", [](const Layout& L) { return L.name + 2; }, 2},
    };
    for (const Layout& L : layouts) {
        SCOPED_TRACE(int(L.version));
        Reset(L.version);
        ServiceTree s;
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 1);
        unsigned char* image = admi->image;
        for (const Stored& st : stored) image[st.at(L)] = st.value;
        const std::vector<unsigned char> before(image, image + sizeof admi->image);

        ServiceTree shown;
        ASSERT_EQ(codec.DecodeServiceSettingsParametersTree(admi.get(), &shown.tree), 1);
        CParametersNode* day = shown.operators->GetFirstChild();
        CParametersNode* night = day->GetNextSibling();
        EXPECT_EQ(day->GetParameterDescriptor()->GetState() & 1, 0u) << "a stored 2 has bit 0 clear";
        EXPECT_EQ(night->GetParameterDescriptor()->GetState() & 1, 1u);
        EXPECT_EQ(SelectedOf(shown.callHold->GetNextSibling()), 1) << "a stored 2 is the second hold recall choice";
        EXPECT_EQ(shown.callHold->GetParameterDescriptor()->GetState() & 1, 1u);
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &shown.tree), 1);
        for (const Stored& st : stored) EXPECT_EQ(image[st.at(L)], st.value) << st.what;
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(image[i], before[i]) << "byte " << i << " of the table changed";

        // The user's own changes are written.
        day->GetParameterDescriptor()->ModifyState(1, 1);
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &shown.tree), 1);
        EXPECT_EQ(image[L.aa + 4], 1);
        day->GetParameterDescriptor()->ModifyState(1, 0);
        ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &shown.tree), 1);
        EXPECT_EQ(image[L.aa + 4], 0);
    }
}

TEST_F(codecServices, OperatorGroupNeedsTheNoAnswerNode) {
    Reset(20);
    // The false argument builds the tree without the no-answer node. That one gap makes the whole
    // settings tree fail in both directions.
    ServiceTree s(false);
    EXPECT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 0);
    EXPECT_EQ(codec.DecodeServiceSettingsParametersTree(admi.get(), &s.tree), 0);
}

TEST_F(codecServices, CallHoldOffWritesOnlyItsFlag) {
    ServiceTree s;
    s.callHold->GetParameterDescriptor()->SetState(0);
    callhold_md rec{{0xAA, 0xAA, 0xAA, 0xAA}};
    EXPECT_EQ(codec.EncodeCallHoldMode(&rec, &s.tree, s.callHold), 1);
    EXPECT_EQ(Bytes(rec.data, rec.data + 4), Bytes({0, 0xAA, 0xAA, 0xAA}));
    s.callHold->GetParameterDescriptor()->SetState(1);
    // The other three bytes still hold 0xAA, and as a redial choice that would be refused. The
    // decode succeeds because a flag of 0 ends it before they are read.
    rec.data[0] = 0;
    EXPECT_EQ(codec.DecodeCallHoldMode(&rec, &s.tree, s.callHold), 1);
    EXPECT_EQ(s.callHold->GetParameterDescriptor()->GetState() & 1, 0u);
}

TEST_F(codecServices, AlternateExtensions) {
    Reset(20);
    ServiceTree s;
    // No stream: count 0, the numbers keep their bytes.
    ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 1);
    EXPECT_EQ(admi->image[140 + 136], 0);
    EXPECT_EQ(admi->image[140 + 137], 0xAA);

    // Decoding count 0 leaves the node's stream alone.
    SetAlternates(s.alternates, {"1"});
    const Bytes before = s.alternates->GetParameterDescriptor()->GetUserStream(false)->GetContent();
    ASSERT_EQ(codec.DecodeServiceSettingsParametersTree(admi.get(), &s.tree), 1);
    EXPECT_EQ(s.alternates->GetParameterDescriptor()->GetUserStream(false)->GetContent(), before);

    // A count past the 32 entries is refused.
    admi->image[140 + 136] = 33;
    EXPECT_EQ(codec.DecodeServiceSettingsParametersTree(admi.get(), &s.tree), 0);

    // A stream listing more than 32 numbers, or cut short, is refused.
    SetAlternates(s.alternates, std::vector<std::string>(33, "1"));
    EXPECT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 0);
    // This stream announces two numbers but holds only one, so reading the second must fail.
    CMemoryStream* cut = s.alternates->GetParameterDescriptor()->CreateUserStream();
    cut->WriteInt(101);
    cut->WriteInt(2);
    cut->WriteString("12");
    EXPECT_EQ(codec.EncodeServiceSettingsParametersTree(admi.get(), &s.tree), 0);
}

// A choice the record cannot hold is refused both ways: shown as another
// choice it would go back to the unit changed.
TEST_F(codecServices, ChoicesTheRecordCannotHoldAreRefused) {
    {
        SCOPED_TRACE("redial cancel timing");
        CParametersTree tree;
        CParametersNode* hold = Add(tree, nullptr);
        // Call hold has to be on, because when it is off only the flag is written and the redial
        // choice would not be checked.
        hold->GetParameterDescriptor()->SetState(1);
        AddChoiceN(tree, hold, 2, 0);
        Add(tree, hold, "15", kInt);
        // The node offers six options but the record holds only 0 to 3, so options 4 and 5 can be
        // selected and still not be stored.
        CParametersNode* redial = AddChoiceN(tree, hold, 6, 3);
        // Held off before: switched on, the flag is written as 1.
        callhold_md rec{{0, 0xAA, 0xAA, 0xAA}};
        ASSERT_EQ(codec.EncodeCallHoldMode(&rec, &tree, hold), 1);
        EXPECT_EQ(Bytes(rec.data, rec.data + 4), Bytes({1, 1, 15, 3}));
        redial->GetParameterDescriptor()->SetSelectedEnum(4, true);
        EXPECT_EQ(codec.EncodeCallHoldMode(&rec, &tree, hold), 0);
        for (unsigned char stored : {0, 3, 4, 0xFF}) {
            SCOPED_TRACE(int(stored));
            // Selecting option 5, which no accepted byte gives, shows that the decoder sets the
            // selection each time.
            redial->GetParameterDescriptor()->SetSelectedEnum(5, true);
            rec = callhold_md{{1, 1, 15, stored}};
            const int expected = stored <= 3 ? 1 : 0;
            EXPECT_EQ(codec.DecodeCallHoldMode(&rec, &tree, hold), expected);
            if (expected) EXPECT_EQ(redial->GetParameterDescriptor()->GetSelectedEnum(), stored);
        }
    }
    {
        SCOPED_TRACE("rotary call coverage");
        ServiceTree s;
        rottel rec;
        std::memset(rec.data, 0xAA, sizeof rec.data);
        ASSERT_EQ(codec.EncodeRotaryTelephoneService(&rec, &s.tree, s.rotary), 1);
        rec.data[2] = 4;
        EXPECT_EQ(codec.DecodeRotaryTelephoneService(&rec, &s.tree, s.rotary), 0);

        CParametersTree tree;
        CParametersNode* rotary = Add(tree, nullptr);
        // All four groups have five options, and only the last one selects the option that cannot
        // be stored.
        for (int g = 0; g < 4; ++g) AddOptions(tree, Add(tree, rotary), 5, g == 3 ? 4 : 0);
        std::memset(rec.data, 0xAA, sizeof rec.data);
        EXPECT_EQ(codec.EncodeRotaryTelephoneService(&rec, &tree, rotary), 0);
        // The groups are written in order and stay written after the refusal; only the fourth byte
        // keeps its old value.
        EXPECT_EQ(Bytes(rec.data, rec.data + 4), Bytes({0, 0, 0, 0xAA}));
    }
}

// ---- Holidays ----

TEST_F(codecServices, HolidayFields) {
    struct Case {
        const char* name;
        unsigned char version;
        std::string greeting;
        int service;
        std::string value;
        unsigned char greetingByte;
        Bytes serviceBytes;  // bytes 42 to 46
    };
    const std::string system = CParametersTree::GetEnumTextByID(192).str();
    const std::string none = CParametersTree::GetEnumTextByID(191).str();
    // A greeting number is stored less one, so "5" becomes 4 and "32" becomes 31, while the system
    // and no-greeting texts become 254 and 255. A custom menu is also stored less one. The
    // interview number has four bytes in version 20 but three in 10 and 11, where byte 46 is left
    // alone. Voice mail writes only its service code.
    const Case cases[] = {
        {"greeting 5, interview 2.0", 20, "5", 2, "1234", 4, {2, 0x12, 0x34, 0xFF, 0xFF}},
        {"system greeting, interview 1.x", 11, system, 2, "12345", 254, {2, 0x12, 0x34, 0x5F, 0xAA}},
        {"no greeting, custom menu 3", 20, none, 3, "3", 255, {3, 2, 0xFF, 0xFF, 0xFF}},
        {"custom menu 1.x", 10, "32", 3, "3", 31, {3, 2, 0xFF, 0xFF, 0xAA}},
        {"voice mail", 20, "1", 0, "", 0, {0, 0xAA, 0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HolidayTree h(c.greeting, c.service, c.value);
        holiday_set rec;
        std::memset(rec.data, 0xAA, sizeof rec.data);
        // The view joins the record with the version that sets its layout. Encoding through it
        // changes rec itself, so rec must outlive it.
        THolidaySet view(&rec, c.version);
        ASSERT_EQ(codec.EncodeHolidayService(view, &h.tree), 1);
        // The name has no terminator: the eight characters of "New Year" are followed by 24 bytes
        // of 0xFF.
        Bytes name(32, 0xFF);
        std::memcpy(name.data(), "New Year", 8);
        EXPECT_EQ(Bytes(rec.data, rec.data + 32), name);
        EXPECT_EQ(Bytes(rec.data + 32, rec.data + 40), Bytes({12, 31, 18, 0, 1, 2, 0xFF, 0xFF}));
        EXPECT_EQ(rec.data[40], 1);
        EXPECT_EQ(rec.data[41], c.greetingByte);
        EXPECT_EQ(Bytes(rec.data + 42, rec.data + 47), c.serviceBytes);
        // Ports set bits from 0 up, so "1-4,24" gives 0x0F plus bit 23, 0x80000F. Only three bytes
        // belong to this mask, and the top one keeps its 0xAA.
        EXPECT_EQ(GetLE32(rec.data + 48), 0xAA80000Fu);
        // The trunk mask fills eight bytes: "1-3,5" sets bits 0, 1, 2 and 4, which is 0x17.
        EXPECT_EQ(Bytes(rec.data + 52, rec.data + 60), Bytes({0x17, 0, 0, 0, 0, 0, 0, 0}));

        HolidayTree back("x", 0, "");
        ASSERT_EQ(codec.DecodeHolidayService(view, &back.tree), 1);
        EXPECT_EQ(TextOf(back.greeting), c.greeting);
        EXPECT_EQ(TextOf(back.ports), "1-4,24");
        EXPECT_EQ(TextOf(back.trunks), "1-3,5");
        holiday_set again = rec;
        // Bytes 0 to 46 go back to the fill, so the second encode has to write them again. The
        // masks after them keep the first result.
        std::memset(again.data, 0xAA, 47);
        THolidaySet againView(&again, c.version);
        ASSERT_EQ(codec.EncodeHolidayService(againView, &back.tree), 1);
        EXPECT_EQ(Bytes(again.data, again.data + 60), Bytes(rec.data, rec.data + 60));
    }
}

// The unit reads a retain byte of 1 as the first choice and any other value
// as the second: a holiday decoded and encoded untouched keeps the value the
// unit holds; a changed choice is written as 1 or 0.
TEST_F(codecServices, HolidayRetainKeepsAStoredValueOfTheSameMeaning) {
    struct Case {
        unsigned char stored;
        int choice;  // -1: left as decoded
        unsigned char written;
    } const cases[] = {{2, -1, 2}, {0xFF, -1, 0xFF}, {1, -1, 1}, {2, 0, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " choice " + std::to_string(c.choice));
        HolidayTree h("5", 2, "1234");
        holiday_set rec;
        std::memset(rec.data, 0xAA, sizeof rec.data);
        THolidaySet view(&rec, 20);
        ASSERT_EQ(codec.EncodeHolidayService(view, &h.tree), 1);
        rec.data[40] = c.stored;
        const Bytes before(rec.data, rec.data + sizeof rec.data);
        HolidayTree back("x", 0, "");
        ASSERT_EQ(codec.DecodeHolidayService(view, &back.tree), 1);
        EXPECT_EQ(back.retain->GetParameterDescriptor()->GetSelectedEnum(), c.stored == 1 ? 0 : 1);
        if (c.choice >= 0) back.retain->GetParameterDescriptor()->SetSelectedEnum(c.choice, true);
        ASSERT_EQ(codec.EncodeHolidayService(view, &back.tree), 1);
        EXPECT_EQ(rec.data[40], c.written);
        if (c.choice < 0) EXPECT_EQ(Bytes(rec.data, rec.data + sizeof rec.data), before);
    }
}

TEST_F(codecServices, HolidayDefaultsAndBadRecords) {
    holiday_set rec;
    std::memset(rec.data, 0x00, sizeof rec.data);
    // Byte 51 is the top byte of the word that holds the port mask. Its own value here shows that
    // the defaults leave it alone too.
    rec.data[51] = 0x42;
    // With no tree the encoder still succeeds and writes defaults: blank name and dates, the
    // second retain choice, the system greeting (254), service 1 with no number, and all ports and
    // trunks set.
    ASSERT_EQ(codec.EncodeHolidayService(THolidaySet(&rec, 20), nullptr), 1);
    EXPECT_EQ(Bytes(rec.data, rec.data + 40), Bytes(40, 0xFF));
    EXPECT_EQ(Bytes(rec.data + 40, rec.data + 47), Bytes({0, 254, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(GetLE32(rec.data + 48), 0x42FFFFFFu);
    EXPECT_EQ(Bytes(rec.data + 52, rec.data + 60), Bytes(8, 0xFF));

    HolidayTree h("1", 3, "2");
    holiday_set bad;
    ASSERT_EQ(codec.EncodeHolidayService(THolidaySet(&bad, 20), &h.tree), 1);
    // Byte 43 holds the menu number less one for this service, and 255 is not a menu.
    bad.data[43] = 255;
    EXPECT_EQ(codec.DecodeHolidayService(THolidaySet(&bad, 20), &h.tree), 0);
    bad.data[42] = 7;  // no such service
    EXPECT_EQ(codec.DecodeHolidayService(THolidaySet(&bad, 20), &h.tree), 0);

    // An empty trunk mask decodes to the "none" text.
    ASSERT_EQ(codec.EncodeHolidayService(THolidaySet(&bad, 20), &h.tree), 1);
    std::memset(bad.data + 52, 0, 8);
    ASSERT_EQ(codec.DecodeHolidayService(THolidaySet(&bad, 20), &h.tree), 1);
    EXPECT_EQ(TextOf(h.trunks), CParametersTree::GetEnumTextByID(102).str());
}

}  // namespace
