// The 64 classes of service: decoded from the unit's table and encoded back,
// the manager classes, the model's ranges and the stream form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/tables/cos_parameters.h"
#include "console/schema/schema_text.h"
#include "core/codec/cos.h"
#include "core/codec/encoderdecoder.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using editorstest::ValueAt;

namespace {

// The tests take the class table from a simulated unit, decode it into a CCOSParameters set with
// one tree per class, and read or edit settings through paths such as IDCOS|IDCOSName. Encode then
// writes over a buffer, and what that buffer already holds matters: where it still matches the
// bytes the set was read from, unedited settings keep their bytes, otherwise they are written from
// the trees. Whole sets are compared through their stream form, which also shows differences in
// names, colours and locks. Decoding has to come before encoding, since a set without all its
// classes is refused.
std::string Enum(int id) {
    return CParametersTree::GetEnumTextByID(id).str();
}

// Besides the class table, Decode needs two areas of the unit's administration image, found here
// by their offsets. The table must be full size, as only a pointer is passed. The product code
// decides the ranges shown in the names.
bool DecodeUnit(UnitHost& host, CCOSParameters& set, const unsigned char* table, uint32_t product = 3) {
    const unsigned char* admi = host.GetAdminTable()->image;
    return set.Decode(host.GetEncoderDecoder(), table, admi + costable::kGuidanceOffset, admi + costable::kPbxOffset, product);
}

class CosLayouts : public ::testing::TestWithParam<int> {};

TEST_P(CosLayouts, UnitTableDecodesAndEncodesBackUnchanged) {
    UnitHost host(GetParam());
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), static_cast<size_t>(costable::kTableSize));
    CCOSParameters set;
    ASSERT_TRUE(DecodeUnit(host, set, table->data()));
    ASSERT_EQ(set.GetCount(), 64);
    // Trees count from 0 and the unit's default names from 1, so tree 4 is class 5.
    EXPECT_EQ(ValueAt(*set.GetTree(4), "IDCOS|IDCOSName"), "Class of Service 5");
    std::vector<uint8_t> encoded(static_cast<size_t>(costable::kTableSize), 0);
    // Encode gets a buffer that already holds the table, as it would when writing back to a unit.
    // Equality therefore covers both the bytes it writes and those it leaves alone.
    std::memcpy(encoded.data(), table->data(), encoded.size());
    ASSERT_TRUE(set.Encode(host.GetEncoderDecoder(), encoded.data()));
    EXPECT_EQ(encoded, *table);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CosLayouts, ::testing::Values(10, 11, 20));

// The test framework builds a new fixture for each test, so edits to one host do not reach the
// next. The layout is fixed at 20 here; the round trip above covers the others.
class Cos : public ::testing::Test {
protected:
    Cos() : host(20) {}
    UnitHost host;
};

TEST_F(Cos, ZeroFilledRecordsShowTheSpecialEntries) {
    // Code 0 is a valid choice in these settings and stands for a special entry, not for a missing
    // value. Only the name is empty.
    std::vector<uint8_t> zeros(static_cast<size_t>(costable::kTableSize), 0);
    CCOSParameters set;
    ASSERT_TRUE(DecodeUnit(host, set, zeros.data()));
    const CParametersTree& t = *set.GetTree(0);
    struct Case {
        const char* path;
        std::string value;
    };
    const Case cases[] = {
        {"IDCOS|IDCOSName", ""},
        {"IDCOS|IDCOSMessLen", Enum(1)},
        {"IDCOS|IDCOSMbxCapMaxMessTime_200", Enum(2)},
        {"IDCOS|IDCOSNewMessRetTime", Enum(3)},
        {"IDCOS|IDCOSSavedMessRetTime", Enum(4)},
        {"IDCOS|IDCOSMsgRetrievalOrder", Enum(5)},
        {"IDCOS|IDCOSNoOfCIDSforSCNA", Enum(10)},
        {"IDCOS|IDCOSMsgEnvSetting", Enum(11)},
        {"IDCOS|IDCOSNewMsgAnnNo", Enum(16)},
        {"IDCOS|IDCOSMsgAnnTotalNo", Enum(19)},
        {"IDCOS|IDCOSWarnForRemMessTime", Enum(20)},
        {"IDCOSPersOptions|IDCOSVMMenu", Enum(108)},
        {"IDCOSPersOptions|IDCOSNewMsgLenAnn", Enum(108)},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueAt(t, c.path), c.value) << c.path;
}

TEST_F(Cos, ManagerClassesHaveFixedNamesAndLockedNodes) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    std::vector<uint8_t> named(table->begin(), table->end());
    // With 64 bytes per class, class 62 starts at byte 3968, where its name lies. The name written
    // there must not appear in the tree, since the last two classes take theirs from the
    // translated texts.
    std::memcpy(named.data() + 62 * 64, "Taken", 5);  // never shown
    CCOSParameters set;
    ASSERT_TRUE(DecodeUnit(host, set, named.data()));
    const struct {
        int index;
        const char* key;
        bool remoteForwardDisabled;
    } cases[] = {{62, "IDNewMessagecosparameters00", false}, {63, "IDNewMessagecosparameters01", true}};
    for (const auto& c : cases) {
        const CParametersTree& t = *set.GetTree(c.index);
        const CParametersNode* name = t.GetParameterNodeByID("IDCOS|IDCOSName");
        EXPECT_EQ(name->GetParameterDescriptor()->GetValueAsString().str(), schema::GetTranslatedText(c.key));
        // Two kinds of lock are in use: the name is shown but cannot be edited, while the settings
        // checked below are disabled.
        EXPECT_FALSE(name->GetParameterDescriptor()->IsEditable());
        EXPECT_EQ(name->GetColor(), 0xFF0000u);
        EXPECT_TRUE(t.GetParameterDescriptorByID("IDCOS|IDCOSPersGreetLen")->IsDisabled());
        EXPECT_TRUE(t.GetParameterDescriptorByID("IDCOSPersOptions|IDCOSCAllTransOut")->IsDisabled());
        // This setting is where the two manager classes differ: it stays open in class 62 and is
        // locked in class 63.
        EXPECT_EQ(t.GetParameterDescriptorByID("IDCOSPersOptions|IDCOSRemCallFwdCO")->IsDisabled(),
                  c.remoteForwardDisabled);
    }
    // Class 61 is the last ordinary one, so this guards the boundary where the locking begins.
    EXPECT_FALSE(set.GetTree(61)->GetParameterDescriptorByID("IDCOS|IDCOSPersGreetLen")->IsDisabled());
    // Encoding writes blank names for the manager classes.
    ASSERT_TRUE(set.Encode(host.GetEncoderDecoder(), named.data()));
    // The 32 name bytes from 3968 on become 0xFF, which also overwrites the name put there above.
    // Neither that name nor the translated one goes back to the unit.
    EXPECT_EQ(std::vector<uint8_t>(named.begin() + 62 * 64, named.begin() + 62 * 64 + 32),
              std::vector<uint8_t>(32, 0xFF));
}

TEST_F(Cos, RangesInNamesFollowTheUnitModel) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    // The type is static and shared by the whole process, so it is put back after the decode or
    // later decodes would read product codes by the wrong rule.
    const ORV_TYPE before = CEncoderDecoder::GetOrvType();
    CEncoderDecoder::SetOrvType(ORV_TYPE_R12);  // product code 10 then means model 11
    CCOSParameters small;
    ASSERT_TRUE(DecodeUnit(host, small, table->data(), 10));
    CEncoderDecoder::SetOrvType(before);
    // The type is already back to its old value here, yet the small ranges stay: they were put
    // into the names while decoding. The upper limit is 30 where product 3 gives 60.
    EXPECT_EQ(small.GetTree(0)->GetParameterNodeByID("IDCOS|IDCOSMessLen")->GetName().str(),
              "Message Length (1-30 min/unlimited)");
    EXPECT_EQ(small.GetTree(0)->GetParameterNodeByID("IDCOS|IDCOSPersGreetLen")->GetName().str(),
              "Personal Greeting Length (1-120 s)");
    CCOSParameters usual;
    ASSERT_TRUE(DecodeUnit(host, usual, table->data(), 3));
    EXPECT_EQ(usual.GetTree(0)->GetParameterNodeByID("IDCOS|IDCOSMessLen")->GetName().str(),
              "Message Length (1-60 min/unlimited)");
}

// The set's trees in stream form, to compare two sets whole.
std::vector<uint8_t> Streamed(CCOSParameters& set) {
    CMemoryStream s(true);
    // The second argument gives the direction, 1 to write and 0 to read, and a result of 1 means
    // success.
    EXPECT_EQ(set.Serialize(s.GetStream(), 1), 1);
    return s.GetContent();
}

TEST_F(Cos, ReadingAgainShowsWhatAFirstReadShows) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    std::vector<uint8_t> first(table->begin(), table->end());
    // Codes outside their choices leave their nodes as the blank tree has them.
    std::vector<uint8_t> second = first;
    for (int i = 0; i < costable::kClasses; ++i) {
        unsigned char* r = second.data() + i * costable::kRecordSize;
        // These codes match no choice, so decoding selects nothing for them. A set that was read
        // before could then keep showing its old selection, which is the difference this test
        // looks for.
        r[vpcodec::cos::kEnvelope] = 9;
        r[vpcodec::cos::kNewAnnouncement] = 7;
        r[vpcodec::cos::kTotalAnnouncement] = 7;
    }
    const ORV_TYPE before = CEncoderDecoder::GetOrvType();
    CEncoderDecoder::SetOrvType(ORV_TYPE_R12);
    CCOSParameters reread;
    ASSERT_TRUE(DecodeUnit(host, reread, first.data(), 10));  // names with the small model's ranges
    CEncoderDecoder::SetOrvType(before);
    // What the user changed since goes as well.
    CParametersTree& edited = *reread.GetTree(5);
    // Four kinds of change are made, each of which a second read must undo: a value, a lock, a
    // colour and an emptied list of choices.
    edited.GetParameterDescriptorByID("IDCOS|IDCOSName")->SetValue("Sales");
    edited.GetParameterDescriptorByID("IDCOS|IDCOSPersGreetLen")->Disable(true, true);
    edited.GetParameterNodeByID("IDCOS|IDCOSMessLen")->SetColor(0xFF0000);
    edited.GetParameterDescriptorByID("IDCOS|IDCOSPromptMode")->ClearEnum();

    ASSERT_TRUE(DecodeUnit(host, reread, second.data(), 3));
    CCOSParameters fresh;
    ASSERT_TRUE(DecodeUnit(host, fresh, second.data(), 3));
    // The streams must match byte for byte, so the small model's ranges from the first read have
    // to be gone from the names too.
    EXPECT_EQ(Streamed(reread), Streamed(fresh));

    // A tree of another shape in the set is replaced by the class tree.
    reread.GetTree(7)->DeleteItem(reread.GetTree(7)->GetParameterNodeByID("IDCOS|IDCOSMessLen"));
    ASSERT_TRUE(DecodeUnit(host, reread, second.data(), 3));
    EXPECT_EQ(Streamed(reread), Streamed(fresh));
}

// What the user did not change goes back with the bytes it was read with, also
// the codes a tree cannot show; an edited setting is written from its tree.
TEST_F(Cos, UntouchedClassesKeepTheirBytes) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    std::vector<uint8_t> read(table->begin(), table->end());
    // Both classes get codes a tree cannot show. Class 9 is then left alone and class 19 gets one
    // edit, to tell apart keeping a whole class and keeping the rest of an edited one.
    for (int i : {9, 19}) {
        unsigned char* r = read.data() + i * costable::kRecordSize;
        r[vpcodec::cos::kEnvelope] = 9;
        r[vpcodec::cos::kNewAnnouncement] = 7;
        r[vpcodec::cos::kRetrievalOrder] = 0xFF;
    }
    auto classBytes = [](const std::vector<uint8_t>& t, int i) {
        return std::vector<uint8_t>(t.begin() + i * costable::kRecordSize, t.begin() + (i + 1) * costable::kRecordSize);
    };
    CCOSParameters set;
    ASSERT_TRUE(DecodeUnit(host, set, read.data()));
    set.GetTree(0)->GetParameterDescriptorByID("IDCOS|IDCOSName")->SetValue("Sales");
    set.GetTree(19)->GetParameterDescriptorByID("IDCOS|IDCOSMsgEnvSetting")->SetSelectedEnum(1, true);

    // The page edits a copy and hands it back.
    CCOSParameters copy;
    // The bytes a class was read with must travel with Assign in both directions. If they were
    // lost, Encode would have only the trees, and these cannot give back codes such as 9 or 0xFF.
    copy.Assign(set);
    set.Assign(copy);
    // The buffer starts equal to the table that was read, which is the condition for keeping the
    // bytes of untouched settings.
    std::vector<uint8_t> written = read;
    ASSERT_TRUE(set.Encode(host.GetEncoderDecoder(), written.data()));
    EXPECT_EQ(classBytes(written, 9), classBytes(read, 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data()), 5), "Sales");
    const unsigned char* edited = written.data() + 19 * costable::kRecordSize;
    // The selected choice 1 replaces the unknown 9, while the unknown codes beside it stay because
    // their settings were not edited.
    EXPECT_EQ(edited[vpcodec::cos::kEnvelope], 1);
    // The edited class takes only the edited setting.
    EXPECT_EQ(edited[vpcodec::cos::kNewAnnouncement], 7);
    EXPECT_EQ(edited[vpcodec::cos::kRetrievalOrder], 0xFF);
    // Classes 62 and 63 are left out of this comparison, since their names are written as 0xFF
    // whatever was read.
    for (int i : {1, 30, 61}) EXPECT_EQ(classBytes(written, i), classBytes(read, i)) << i;

    // A table that changed since it was read is written from the trees.
    std::vector<uint8_t> other = read;
    // The envelope code was read as 9 and the buffer now says 8, so it no longer matches and the
    // tree decides. The tree can show neither code, so the test asks only that the 8 is replaced.
    other[9 * costable::kRecordSize + vpcodec::cos::kEnvelope] = 8;
    ASSERT_TRUE(set.Encode(host.GetEncoderDecoder(), other.data()));
    EXPECT_NE(other[9 * costable::kRecordSize + vpcodec::cos::kEnvelope], 8);
}

TEST_F(Cos, WithoutCodecOrAllClassesNothingIsCoded) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    std::vector<uint8_t> bytes(table->begin(), table->end());
    CCOSParameters set;
    // The three areas are valid pointers to the same bytes, so the missing codec is the reason for
    // the failure.
    EXPECT_FALSE(set.Decode(nullptr, bytes.data(), bytes.data(), bytes.data(), 3));
    // One tree instead of 64 is too few to fill the table. Encode must refuse before it writes
    // anything, as the comparison with the earlier bytes checks.
    set.AddTree(new CCOSTree());
    const std::vector<uint8_t> before = bytes;
    EXPECT_FALSE(set.Encode(host.GetEncoderDecoder(), bytes.data()));
    EXPECT_EQ(bytes, before);
}

TEST_F(Cos, StreamAndAssign) {
    const unitsim::Bytes* table = host.unit().find(unitsim::table::kClassesOfService);
    CCOSParameters set;
    ASSERT_TRUE(DecodeUnit(host, set, table->data()));
    set.GetTree(9)->GetParameterDescriptorByID("IDCOS|IDCOSName")->SetValue("Sales");
    CCOSParameters copy;
    copy.Assign(set);
    ASSERT_EQ(copy.GetCount(), 64);
    EXPECT_EQ(ValueAt(*copy.GetTree(9), "IDCOS|IDCOSName"), "Sales");
    // Both buffers start as zeros and not as the table that was read, so equal results mean that
    // the copy writes the same as its source, the edited name included.
    std::vector<uint8_t> a(static_cast<size_t>(costable::kTableSize)), b(a.size());
    ASSERT_TRUE(set.Encode(host.GetEncoderDecoder(), a.data()));
    ASSERT_TRUE(copy.Encode(host.GetEncoderDecoder(), b.data()));
    EXPECT_EQ(a, b);

    // A stream cut inside a tree fails and keeps the trees read so far.
    CMemoryStream s(true);
    ASSERT_EQ(set.Serialize(s.GetStream(), 1), 1);
    std::vector<uint8_t> bytes = s.GetContent();
    bytes.resize(bytes.size() / 2);
    CMemoryStream cut(true);
    cut.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so without going back the read would find no data
    // and no tree could be kept.
    cut.SeekToBegin();
    CCOSParameters partial;
    EXPECT_EQ(partial.Serialize(cut.GetStream(), 0), 0);
    // Half the stream holds some complete trees but not all 64, so the count must lie strictly
    // between the two.
    EXPECT_GT(partial.GetCount(), 0);
    EXPECT_LT(partial.GetCount(), 64);
}

TEST(CosRanges, ReplaceRangeNumbers) {
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    // A range needs two numbers joined by a dash: 1-60 becomes 1-30 and the words after it stay.
    // The single number 360 is no range, so the result is false and the text is unchanged, as it
    // is for an empty text.
    const Case cases[] = {
        {"Message Length (1-60 min/unlimited)", true, "Message Length (1-30 min/unlimited)"},
        {"Length (360)", false, "Length (360)"},
        {"", false, ""},
    };
    for (Case c : cases) {
        std::string text = c.in;
        EXPECT_EQ(ReplaceRangeNumbers(text, 1, 30), c.ok);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
