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

std::string PasswordOf(CParametersNode* n) {
    CMemoryStream* s = n->GetParameterDescriptor()->GetUserStream(false);
    if (!s) return "<none>";
    std::string text;
    s->ReadString(text);
    return text;
}

class codecSecurity : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    std::unique_ptr<_ADMIEX> admi = std::make_unique<_ADMIEX>();
    void SetUp() override {
        std::memset(admi.get(), 0xAA, sizeof(_ADMIEX));
        admi->version = 20;
    }
};

TEST_F(codecSecurity, RecordsInPlace) {
    SecurityTree s(1, "0000", "72");
    // The access and choice bytes hold the other choice: the encoder must
    // write them.
    admi->image[2 + 17] = 0;
    admi->image[2 + 26] = 1;
    admi->image[38 + 3] = 1;
    ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &s.tree), 1);
    const unsigned char* a = admi->image + 2;
    Bytes pw = {'A', 'd', 'm', '!', 'n'};
    pw.resize(16, 0xFF);
    EXPECT_EQ(Bytes(a, a + 16), pw);
    EXPECT_EQ(a[16], 5);
    EXPECT_EQ(a[17], 1);
    EXPECT_EQ(Bytes(a + 18, a + 26), Bytes({0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(a[26], 0);
    EXPECT_EQ(Bytes(a + 27, a + 35), Bytes(8, 0xFF));
    EXPECT_EQ(a[35], 0xAA);  // not the codec's

    const unsigned char* sub = admi->image + 38;
    EXPECT_EQ(Bytes(sub, sub + 5), Bytes({4, 1, 3, 0, 2}));
    EXPECT_EQ(Bytes(sub + 5, sub + 13), Bytes({0x72, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sub[13], 0xAA);
}

// Telephone access held as 2 (the unit takes any nonzero as on) and the
// subscriber choices held as other values than 1: decoded and encoded again,
// both records stay as the unit holds them.
TEST_F(codecSecurity, StoredChoicesComeBackAsTheUnitHoldsThem) {
    SecurityTree s(1, "0000", "72");
    ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &s.tree), 1);
    admi->image[2 + 17] = 2;
    admi->image[2 + 26] = 0xFF;
    admi->image[38 + 1] = 2;
    admi->image[38 + 3] = 7;
    const Bytes held(admi->image, admi->image + 52);
    SecurityTree shown(1, "0000", "72");
    ASSERT_EQ(codec.DecodeSystemSecurity(admi.get(), &shown.tree), 1);
    ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &shown.tree), 1);
    EXPECT_EQ(Bytes(admi->image, admi->image + 52), held);
}

TEST_F(codecSecurity, DefaultPasswordModes) {
    struct Case {
        int option;
        const char* fixed;
        const char* prefix;
        unsigned char mode;
    };
    const Case cases[] = {
        {0, "0000", "", 0}, {1, "", "7", 1}, {1, "", "72", 2}, {1, "", "", 0xFF}, {1, "", "123", 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.fixed << "/" << c.prefix);
        SecurityTree s(c.option, c.fixed, c.prefix);
        ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &s.tree), 1);
        EXPECT_EQ(admi->image[38 + 4], c.mode);

        // Decode into a tree that starts on the other option with other texts:
        // every mode, 0xFF included, comes back as the option and digits stored.
        SecurityTree back(1 - c.option, "9", "9");
        ASSERT_EQ(codec.DecodeSystemSecurity(admi.get(), &back.tree), 1);
        int pos = -1;
        back.tree.GetRadioCheck(back.options, &pos);
        EXPECT_EQ(pos, c.option);
        EXPECT_EQ(TextOf(c.option == 0 ? back.options : back.options->GetNextSibling()),
                  c.option == 0 ? c.fixed : c.prefix);
    }
}

// A unit that holds no default password kind (mode 0xFF, no digits) keeps it
// through a decode and encode, even from a tree on the fixed digits.
TEST_F(codecSecurity, NoDefaultPasswordKindIsWrittenBackUnchanged) {
    struct Case {
        const char* name;
        Bytes digits;  // bytes 5..12 of the subscriber record
        const char* prefix;
    };
    const Case cases[] = {
        {"no digits", Bytes(8, 0xFF), ""},
        {"three digits", Bytes({0x12, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecurityTree s(0, "0000", "");
        ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &s.tree), 1);
        unsigned char* sub = admi->image + 38;
        sub[4] = 0xFF;
        std::memcpy(sub + 5, c.digits.data(), 8);
        const Bytes served(admi->image, admi->image + 60);

        SecurityTree back(0, "5937", "83");
        ASSERT_EQ(codec.DecodeSystemSecurity(admi.get(), &back.tree), 1);
        int pos = -1;
        back.tree.GetRadioCheck(back.options, &pos);
        EXPECT_EQ(pos, 1);
        EXPECT_EQ(TextOf(back.options->GetNextSibling()), c.prefix);
        EXPECT_EQ(TextOf(back.options), "5937");  // the fixed digits keep their text

        std::memset(admi->image, 0xAA, 60);
        ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &back.tree), 1);
        EXPECT_EQ(sub[4], 0xFF);
        EXPECT_EQ(Bytes(sub + 5, sub + 13), c.digits);
        EXPECT_EQ(Bytes(admi->image + 2, admi->image + 37), Bytes(served.begin() + 2, served.begin() + 37));
    }
}

TEST_F(codecSecurity, DecodeThenEncodeGivesTheSameBytes) {
    SecurityTree s(0, "0000", "");
    ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &s.tree), 1);
    const Bytes first(admi->image, admi->image + 60);
    SecurityTree back(1, "", "5");
    ASSERT_EQ(codec.DecodeSystemSecurity(admi.get(), &back.tree), 1);
    EXPECT_EQ(PasswordOf(back.admin->GetFirstChild()), "Adm!n");
    EXPECT_EQ(PasswordOf(Child(back.admin, 5)), "");
    std::memset(admi->image, 0xAA, 60);
    ASSERT_EQ(codec.EncodeSystemSecurity(admi.get(), &back.tree), 1);
    EXPECT_EQ(Bytes(admi->image, admi->image + 60), first);
}

TEST_F(codecSecurity, BadModeAndMissingNodes) {
    SecurityTree s(0, "0000", "");
    codec.EncodeSystemSecurity(admi.get(), &s.tree);
    admi->image[38 + 4] = 5;
    admi->image[38] = 9;
    SecurityTree back(0, "1", "");
    EXPECT_EQ(codec.DecodeSystemSecurity(admi.get(), &back.tree), 0);
    EXPECT_EQ(TextOf(back.subscriber->GetFirstChild()), "9");  // the values before the mode are set

    // No option on: the default password cannot be encoded.
    SecurityTree none(-1, "1", "2");
    EXPECT_EQ(codec.EncodeSystemSecurity(admi.get(), &none.tree), 0);

    CParametersTree onlyAdmin;
    CParametersNode* a = Add(onlyAdmin, nullptr);
    Add(onlyAdmin, a);
    EXPECT_EQ(codec.EncodeSystemSecurity(admi.get(), &onlyAdmin), 0);
}

}  // namespace
