// The service settings: decoded from the simulated unit and encoded back, the
// stream form and copies, and deleted or lengthened mailbox numbers cleaned in
// every place that names a mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "console/tables/service_settings.h"
#include "console/schema/node_table.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/foundation/bcd.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using editorstest::ValueAt;
using namespace schema;

namespace {

void BuildSettingsRouteTemplate(CParametersTree& tree) {
    tree.DeleteAllItems();
    std::vector<NodeDef> rows = {Group(-1, 1, "Entry"), TextNode(0, 2, "Number", ""),
                                 TextNode(0, 3, "Description", "", 20)};
    for (int g = 0; g < 4; ++g) {
        const int group = static_cast<int>(rows.size());
        rows.push_back(Group(0, 10 + g, "Transfer"));
        // "None" is the first option of its group, so a transfer that was reset reports radio
        // position 0.
        rows.push_back(Group(group, 20, "None").WithEditor(Editor::kOptionFirst).State(1));
        for (int o = 1; o < 4; ++o) rows.push_back(TextNode(group, 20 + o, "Option", "").WithEditor(0x5));
    }
    BuildNodes(tree, rows);
}

constexpr const char* kDayOperator1Mailbox =
    "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorMailboxNo";
constexpr const char* kNightOperator2Mailbox =
    "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo2|IDOperatorMailboxNo";

// The parameter is the unit layout handed to the simulated host. The route templates are globals,
// so the constructor fills them before a test calls Read, and the destructor clears them so that
// they don't outlive the test.
class ServiceSettings : public ::testing::TestWithParam<int> {
protected:
    ServiceSettings() : host(GetParam()) {
        BuildSettingsRouteTemplate(g_CallerIdRouteTemplate);
        BuildSettingsRouteTemplate(g_DidRouteTemplate);
        BuildSettingsRouteTemplate(g_PinRouteTemplate);
    }
    ~ServiceSettings() override { ClearRouteTemplates(); }
    // The settings as the document reads them from the unit.
    bool Read(CServiceSettings& s) {
        // These decoders report success as 1, so anything else ends the read.
        if (s.DecodeTree(codec(), host.GetAdminTable()) != 1) return false;
        // The order matters: the position in this array is the routing kind selected in the loop
        // below.
        const uint32_t ids[] = {unitsim::table::kCallerIdRouting, unitsim::table::kDidRouting,
                                unitsim::table::kPinRouting};
        for (int kind = 0; kind < routing::kKinds; ++kind) {
            const unitsim::Bytes& t = *host.unit().find(ids[kind]);
            // Decode has no kind argument and works on the selected kind. After the loop the last
            // kind, 2, stays selected, which the Clear check in StreamAndCopies relies on.
            s.GetCallRouting().SelectKind(kind);
            // The table opens with a 16-bit little-endian value, which is passed on to Decode; the
            // entries start behind it, at byte 2.
            if (s.GetCallRouting().Decode(codec(), t.data() + 2, GetLE16(t.data())) != 1) return false;
        }
        // Custom services are kept as raw bytes, so they are copied whole instead of being decoded
        // into a tree.
        std::memcpy(s.GetCustomServiceTable(), host.unit().find(unitsim::table::kCustomServices)->data(),
                    customservice::kTableSize);
        return true;
    }
    CEncoderDecoder* codec() { return host.GetEncoderDecoder(); }
    UnitHost host;
};

TEST_P(ServiceSettings, AdministrationRecordsRoundTrip) {
    CServiceSettings s;
    ASSERT_TRUE(Read(s));
    EXPECT_EQ(ValueAt(s.GetTree(), kDayOperator1Mailbox), "101");
    // The unit's three holidays, 29 February among them, in their slots.
    CHolidaySettings& h = s.GetHolidays();
    ASSERT_EQ(h.GetCount(), 3);
    // The index counts decoded holidays while the slot is the record's place in the unit: entry 1
    // sits in slot 2 because free slots give no entry.
    EXPECT_EQ(h.GetEntry(1)->slot, 2);
    const CParametersTree& leap = *h.GetTree(1);
    EXPECT_EQ(leap.GetChild(leap.GetRootItem(), 0)->GetParameterDescriptor()->GetValueAsString().str(), "Leap day");
    EXPECT_EQ(leap.GetChild(leap.GetRootItem(), 1)->GetParameterDescriptor()->GetValueAsString().str(), "29 Feb");
    // Encoding goes over a copy of the unit's table, so bytes the encoder leaves alone match
    // anyway, and a difference can only come from a value that did not survive the round trip.
    auto encoded = std::make_unique<_ADMIEX>(*host.GetAdminTable());
    ASSERT_EQ(s.EncodeTree(codec(), encoded.get()), 1);
    EXPECT_EQ(std::memcmp(encoded->image, host.GetAdminTable()->image, sizeof encoded->image), 0);

    // The four service records encoded where the caller keeps them (here in
    // a copy of the administration table): an edit reaches them, and nothing
    // else of the table changes.
    CParameterDescriptor* operator1 = s.GetTree().GetParameterDescriptorByID(kDayOperator1Mailbox);
    ASSERT_NE(operator1, nullptr);
    operator1->SetValue("107");
    const bool v20 = GetParam() == 20;
    // Byte offsets of the four records inside the image. Layouts 10 and 11 share one set, layout
    // 20 has its own.
    const size_t attendant = v20 ? 140 : 1676, rotary = v20 ? 408 : 1939, nameEntry = v20 ? 428 : 1959,
                 tollSaver = v20 ? 4854 : 6782;
    auto records = std::make_unique<_ADMIEX>(*host.GetAdminTable());
    unsigned char* image = records->image;
    ASSERT_EQ(
        s.EncodeServiceRecords(codec(), TAutomatedAttendant(image + attendant, v20 ? 20 : 11),
                               reinterpret_cast<rottel*>(image + rotary), reinterpret_cast<nment*>(image + nameEntry),
                               reinterpret_cast<tllsvr*>(image + tollSaver)),
        1);
    CServiceSettings back;
    ASSERT_EQ(back.DecodeTree(codec(), records.get()), 1);
    EXPECT_EQ(ValueAt(back.GetTree(), kDayOperator1Mailbox), "107");
    const unsigned char* unit = host.GetAdminTable()->image;
    // The three comparisons leave out only the spans that hold the records. In layout 20 these are
    // bytes 140 to 431 (attendant, rotary and name entry) and the two bytes at 4854; everything
    // around them must equal the unit's image.
    EXPECT_EQ(std::memcmp(image, unit, attendant), 0);
    EXPECT_EQ(std::memcmp(image + nameEntry + 4, unit + nameEntry + 4, tollSaver - nameEntry - 4), 0);
    EXPECT_EQ(std::memcmp(image + tollSaver + 2, unit + tollSaver + 2, sizeof records->image - tollSaver - 2), 0);
}

TEST_P(ServiceSettings, StreamAndCopies) {
    CServiceSettings fresh;
    CMemoryStream empty(true);
    ASSERT_TRUE(fresh.Save(empty.GetStream()));
    const std::vector<uint8_t> bytes = empty.GetContent();
    ASSERT_GT(bytes.size(), static_cast<size_t>(customservice::kTableSize + services::kOutsideNumbersSize));
    // The two raw tables end the stream, and in new settings both are filled with 0xFF.
    EXPECT_TRUE(std::all_of(bytes.end() - customservice::kTableSize - services::kOutsideNumbersSize, bytes.end(),
                            [](uint8_t b) { return b == 0xFF; }));

    CServiceSettings s;
    ASSERT_TRUE(Read(s));
    // Read doesn't fill the outside numbers, so a byte other than the 0xFF fill is set to show
    // that the table is copied and later survives Clear.
    s.GetOutsideNumberTable()[7] = 0x12;
    CServiceSettings copy;
    copy.GetCallRouting().SelectKind(0);
    int first = 0;
    // Index 9 is put into the target alone. Assign replaces the entries but must keep the target's
    // pending deletions, so 9 is still listed afterwards.
    copy.GetCallRouting().GetDeletedIndices(first).push_back(9);
    copy.Assign(s);
    EXPECT_EQ(copy.GetCallRouting().GetEntryCount(0), 2);
    EXPECT_EQ(ValueAt(copy.GetTree(), kDayOperator1Mailbox), "101");
    EXPECT_EQ(copy.GetOutsideNumberTable()[7], 0x12);
    int kind = 0;
    EXPECT_EQ(copy.GetCallRouting().GetDeletedIndices(kind), (std::vector<int32_t>{9}));

    // A stream that ends inside the custom-service table fails.
    CMemoryStream full(true);
    ASSERT_TRUE(s.Save(full.GetStream()));
    std::vector<uint8_t> cut = full.GetContent();
    // The outside numbers come last, so dropping them and 100 more bytes ends the stream 100 bytes
    // short of the custom-service table's end.
    cut.resize(cut.size() - services::kOutsideNumbersSize - 100);
    CMemoryStream part(true);
    part.Write(cut.data(), static_cast<uint32_t>(cut.size()));
    part.SeekToBegin();
    CServiceSettings loaded;
    EXPECT_FALSE(loaded.Load(part.GetStream()));
    // A failed Load doesn't roll back: the routing stands before the tables in the stream and has
    // already been taken over.
    EXPECT_EQ(loaded.GetCallRouting().GetEntryCount(0), 2);

    // Clearing resets the custom services but keeps the outside numbers.
    s.GetCustomServiceTable()[0] = 0;
    s.Clear();
    EXPECT_EQ(s.GetCustomServiceTable()[0], 0xFF);
    EXPECT_EQ(s.GetOutsideNumberTable()[7], 0x12);
    EXPECT_EQ(s.GetCallRouting().GetKind(), 2);
}

// Deleting mailboxes 101 and 103 cleans, in one pass, every kind of place that
// names them.
TEST_P(ServiceSettings, DeletedMailboxesAreCleanedEverywhere) {
    CMailboxList list;
    ASSERT_TRUE(list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(), nullptr));
    CServiceSettings s;
    ASSERT_TRUE(Read(s));
    // The leading zero is deliberate: the operator's number is matched by value, so "0103" counts
    // as mailbox 103. The raw custom-service table differs, where "0123" is not taken for 123.
    s.GetTree().GetParameterDescriptorByID(kNightOperator2Mailbox)->SetValue("0103");
    // A holiday whose service is interview mailbox 103.
    auto holiday = std::make_unique<CHolidayEntry>();
    holiday->tree = CHolidayTree();
    CParametersNode* group = holiday->tree.GetChild(holiday->tree.GetRootItem(), holidays::kServiceGroup);
    holiday->tree.SetRadioCheck(holiday->tree.GetChildItem(group), holidays::kInterviewOption)
        ->GetParameterDescriptor()
        ->SetValue("103");
    s.GetHolidays().AddHoliday(std::move(holiday));
    // A custom-service menu whose key 1 transfers to mailbox 101.
    unsigned char* menu = s.GetCustomServiceTable();
    // Byte 0 is the record's kind, 0 for a menu; with 0xFF the record would count as free and be
    // skipped. Key k has its operation at 44 + k and its parameter at 56 + 4k, so key 1 uses bytes
    // 45 and 60.
    menu[0] = 0;
    menu[45] = customservice::kToMailbox;
    StringToBCD(menu + 60, "101", 4);

    // Zero means success. The table is changed in place, so the menu pointer taken above still
    // shows the result.
    ASSERT_EQ(RemoveDeletedMailboxReferences(list, s, {101, 103}), 0);

    // Mailboxes: 102 listed 103 and 104; 104 sent key 3 to 103.
    {
        CMailboxRef b = list.GetAt(1);
        CMemberRecordList members;
        CMemoryStream* stream = b.GetParams()
                                    ->tree[0]
                                    .GetParameterDescriptorByID("IDPDL|IDPDLNo1|IDPersonalDistributionListMembers")
                                    ->GetUserStream(false);
        // The stream is asked for without creating it and may be null, hence the test before Load.
        ASSERT_TRUE(stream && members.Load(stream->GetStream()));
        ASSERT_EQ(members.GetCount(), 1);
        EXPECT_EQ(members.GetAt(0)->mailboxNumber, "104");
    }
    EXPECT_EQ(list.GetFieldText(1, CMailboxList::kAutoForwardNumber), "");  // 102 forwarded to 103
    // Routing: the head office's day transfer to 101 became "None".
    const CParametersTree& office = s.GetCallRouting().GetEntry(0, 0)->tree;
    int position = -1;
    // The search starts at the group's first option and writes the checked option's place into
    // position.
    office.GetRadioCheck(office.GetChildItem(office.GetChild(office.GetRootItem(), 2)), &position);
    EXPECT_EQ(position, 0);
    // Holidays, operators, custom services.
    CParametersTree& h = *s.GetHolidays().GetTree(s.GetHolidays().GetCount() - 1);
    h.GetRadioCheck(h.GetChildItem(h.GetChild(h.GetRootItem(), holidays::kServiceGroup)), &position);
    EXPECT_EQ(position, holidays::kAttendantOption);
    EXPECT_EQ(ValueAt(s.GetTree(), kDayOperator1Mailbox), "");
    EXPECT_EQ(ValueAt(s.GetTree(), kNightOperator2Mailbox), "");
    // The operation left behind depends on the place: a menu's key 1 falls back to 0, while key 0
    // or a day's operation would become 3.
    EXPECT_EQ(menu[45], 0);
}

TEST_P(ServiceSettings, LongerNumbersEverywhere) {
    CMailboxList list;
    ASSERT_TRUE(list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(), nullptr));
    CServiceSettings s;
    ASSERT_TRUE(Read(s));
    // Without the optional prefixes a number grows by zeros at its end, so 101 becomes 1010 in the
    // attendant and in the rotary service alike, and the forward to 102 becomes 1020.
    ASSERT_EQ(ExtendAllMailboxNumbers(list, s, 4), 0);
    EXPECT_EQ(ValueAt(s.GetTree(), kDayOperator1Mailbox), "1010");
    EXPECT_EQ(ValueAt(s.GetTree(), "IDRotTelService|IDRotTelCallCovNightServ|IDRotaryTelServMbx"), "1010");
    EXPECT_EQ(list.GetFieldText(0, CMailboxList::kAutoForwardNumber), "1020");
}

// Each test runs once per layout, twelve runs in all; 10 and 11 differ from 20 in the record
// offsets used above.
INSTANTIATE_TEST_SUITE_P(Layouts, ServiceSettings, ::testing::Values(10, 11, 20));

}  // namespace
