// The tables of the mailbox information report over the unit's records: row
// counts, the derived rows of scheduled notifications, distribution lists
// and their members, the e-mail days and personal keys, and the values the
// records give, including damaged fields and short buffers.
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace reporttest;

namespace {

// Each test writes bytes at fixed offsets into mailbox records, has Build turn them into the
// report's thirteen tables, and reads cells back by table number and field name. Build keeps the
// buffer and the tables in the fixture, and S picks a table by its id, which is also its index.
// One record feeds several tables, so a changed byte can alter row counts in one table and values
// in another. The unfilled value is NullValue in some fields and monostate in others, and the
// checks tell the two apart.
std::string Text(const CellValue& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : "<not a text>";
}

// The integer alternatives, bool among them, are widened to int64_t, and anything else becomes
// -999999 so that the comparison fails. Because true turns into 1 here, a test that cares about
// bool has to check the alternative itself.
int64_t Int(const CellValue& v) {
    return std::visit(
        [](const auto& x) -> int64_t {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<V>)
                return static_cast<int64_t>(x);
            else
                return -999999;
        },
        v);
}

// The value of a named field.
CellValue Field(const MbxInfoSource& s, uint32_t row, const std::string& name) {
    const auto fields = s.Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (name == fields[i].name) return s.Value(row, i);
    // The failure is recorded without ending the test, and the caller goes on with a default
    // value.
    ADD_FAILURE() << "no field " << name << " in table " << s.Id();
    return {};
}

class console_reports_MbxInfoSources : public ::testing::Test {
protected:
    // A count of -1 leaves the record count to the fixture helper; another value lets the buffer
    // claim more records than it holds. Calling Build again destroys the earlier tables, so a
    // reference taken from S before that must not be used afterwards.
    void Build(const std::vector<Bytes>& records, int count = -1) {
        data = MbxInfoData(records, count);
        sources = BuildMailboxInfoSources(data);
    }
    const MbxInfoSource& S(int id) { return *sources[static_cast<size_t>(id)]; }
    // Declared before sources, so the tables are destroyed first and the buffer is there as long
    // as they are.
    Bytes data;
    std::vector<std::unique_ptr<MbxInfoSource>> sources;
};

}  // namespace

TEST_F(console_reports_MbxInfoSources, RowCountsFollowTheRecords) {
    // Mailbox 101 schedules its second notification entry and has lists 0
    // and 2 with members; mailbox 102 has neither.
    Bytes first = MbxInfoRecord(101);
    // Notification entries start at byte 131 and take 94 bytes each. Byte 34 of an entry is its
    // use, where 2 means scheduled, so this marks entry 1.
    first[131 + 94 * 1 + 34] = 2;
    PutText(first, 828, 32, "Team");
    // A distribution list takes 154 bytes from byte 828 on: a name of 32 bytes, the member count
    // at byte 32, then the members.
    first[828 + 32] = 2;
    PutText(first, 828 + 2 * 154, 32, "Family");
    first[828 + 2 * 154 + 32] = 3;
    Build({first, MbxInfoRecord(102)});

    // With two mailboxes, table 1 has 7 days for the one scheduled entry, table 2 has 2 * 3
    // entries, table 4 has 2 * 7 e-mail days and table 8 has 2 * 8 keys. Table 5 has 2 + 3
    // members, while table 6 has 3 rows because the empty list 1 lies before the used list 2.
    const uint32_t expected[kMbxInfoSources] = {7, 7, 6, 2, 14, 5, 3, 2, 16, 2, 2, 2, 2};
    for (int id = 0; id < kMbxInfoSources; ++id) EXPECT_EQ(S(id).RowCount(), expected[id]) << "table " << id;

    Build({});
    // Table 0 does not depend on the records: its seven rows are there even without a mailbox.
    for (int id = 0; id < kMbxInfoSources; ++id) EXPECT_EQ(S(id).RowCount(), id == 0 ? 7u : 0u) << "table " << id;
}

TEST_F(console_reports_MbxInfoSources, AShortBufferGivesOnlyTheWholeRecordsItHolds) {
    // The buffer claims three records but holds one, so the tables have to count by what is really
    // there.
    Build({MbxInfoRecord(101)}, 3);
    EXPECT_EQ(S(12).RowCount(), 1u);
    EXPECT_EQ(S(8).RowCount(), 8u);
    // Beyond the rows: the unfilled value, never a read past the buffer.
    EXPECT_TRUE(std::holds_alternative<NullValue>(S(12).Value(1, 0)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(S(2).Value(3, 1)));
}

TEST_F(console_reports_MbxInfoSources, ScheduledEntriesGiveSevenDaysEach) {
    Bytes r = MbxInfoRecord(101);
    // An entry keeps its frames from byte 38 on, four bytes per day with Sunday first. Seven days
    // take 28 bytes, so frame 2 begins at 38 + 28 = 66, Monday's frame 1 is at 42 and Tuesday's at
    // 46.
    const size_t entry = 131 + 94 * 2;
    r[entry + 34] = 2;
    // Sunday: frame 1 08:30-17:15, frame 2 not used; Monday frame 1 all day (240).
    const uint8_t sunday[] = {8, 30, 17, 15};
    std::copy(std::begin(sunday), std::end(sunday), r.begin() + static_cast<long>(entry + 38));
    r[entry + 66] = 255;
    r[entry + 38 + 4] = 240;
    // Tuesday frame 1 20:00-24:00: an end hour of 24 stays as stored here.
    const uint8_t tuesday[] = {20, 0, 24, 0};
    std::copy(std::begin(tuesday), std::end(tuesday), r.begin() + static_cast<long>(entry + 38 + 8));
    Build({MbxInfoRecord(100), r});

    ASSERT_EQ(S(1).RowCount(), 7u);
    EXPECT_EQ(S(2).RowCount(), 6u) << "every entry is a notification row";
    // The id is record position * 3 + entry, which gives 5 and matches the IDNotifSet of row 5 in
    // table 2, so the schedule rows can be joined to their entry.
    EXPECT_EQ(Int(Field(S(1), 0, "IDNotifSet")), 1 * 3 + 2) << "record position 1, entry 2";
    // Sunday is stored first but ordered last: row 0 has Order 7, row 3 has Order 3, and DayNumber
    // is one less in both.
    EXPECT_EQ(Int(Field(S(1), 0, "Order")), 7);
    EXPECT_EQ(Int(Field(S(1), 0, "DayNumber")), 6);
    EXPECT_EQ(Int(Field(S(1), 3, "Order")), 3);
    EXPECT_EQ(Int(Field(S(1), 3, "DayNumber")), 2);
    EXPECT_EQ(std::get<bool>(Field(S(1), 0, "Frame1Used")), true);
    EXPECT_EQ(std::get<bool>(Field(S(1), 0, "Frame2Used")), false);
    // All day, stored as 240 in the start hour, counts as a frame not in use, just like 255.
    EXPECT_EQ(std::get<bool>(Field(S(1), 1, "Frame1Used")), false);
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(S(1), 0, "Frame1Start")).days, (8 * 60 + 30) / 1440.0);
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(S(1), 0, "Frame1End")).days, (17 * 60 + 15) / 1440.0);
    // 24:00 is 1440 / 1440, a whole day, so this end stays after its start at 20:00. The e-mail
    // days treat the same hour differently and show 0.
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(S(1), 2, "Frame1End")).days, 1.0);
    // A frame not in use shows no times.
    for (const char* field : {"Frame1Start", "Frame1End"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(S(1), 1, field))) << field;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(S(1), 0, "Frame2Start")));
    // The notification rows: one per entry, numbered by row.
    EXPECT_EQ(Int(Field(S(2), 5, "IDNotifSet")), 5);
    // Order counts from 1 within the mailbox: row 5 is entry 2 of the second record, hence 3.
    EXPECT_EQ(Int(Field(S(2), 5, "Order")), 3);
    EXPECT_EQ(Int(Field(S(2), 5, "UseDevMode")), 2);
    EXPECT_EQ(Int(Field(S(2), 5, "MailboxNo")), 101);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(S(2), 0, "IDMsgWaiting")));
}

TEST_F(console_reports_MbxInfoSources, ListsCountUpToTheLastUsedOneAndMembersSkipEmptyLists) {
    Bytes r = MbxInfoRecord(101);
    auto list = [&](int l, const std::string& name, std::vector<std::string> members) {
        const size_t at = 828 + 154 * static_cast<size_t>(l);
        PutText(r, at, 32, name);
        // The count byte decides how many members are read. Each member takes three bytes from
        // byte 33 on, so member m starts at 33 + 3 * m.
        r[at + 32] = static_cast<uint8_t>(members.size());
        for (size_t m = 0; m < members.size(); ++m) PutDigits(r, at + 33 + 3 * m, 3, members[m]);
    };
    list(0, "Sales", {"102", "103"});
    r[828 + 154] = 0;  // list 1: empty (a name starting with 0, no members)
    list(2, "Night", {"104"});
    // The recorded-name flags take one byte per list from 1556 on, so this sets the flag of list 2
    // alone.
    r[1556 + 2] = 1;
    // The lookup is shared beyond this fixture and is therefore cleared at the end. A number it
    // does not know gives two empty names, which show as empty text, as for 102.
    SetMailboxNameLookup([](const std::string& digits) {
        return digits == "103" ? std::pair<std::string, std::string>{"Ann", "Lee"}
                               : std::pair<std::string, std::string>{};
    });
    Build({r});

    // The result is the position of the last used list plus one, not the number of used lists:
    // lists 0 and 2 give 3, and list 1 keeps its row.
    EXPECT_EQ(mbxinfo::CountUsedDistributionLists(MbxInfoRecords(data).Record(0)), 3);
    ASSERT_EQ(S(6).RowCount(), 3u);
    EXPECT_EQ(Int(Field(S(6), 1, "Order")), 2);
    EXPECT_EQ(Int(Field(S(6), 2, "Order")), 3);
    const std::string recorded =
        text::GetSectionListItem("REPORTS.MailboxInformationReport.DistributionList", "IDRecNoRec", 0);
    EXPECT_EQ(Text(Field(S(6), 2, "PersRecFlag")), recorded);
    EXPECT_NE(Text(Field(S(6), 0, "PersRecFlag")), recorded);

    ASSERT_EQ(S(5).RowCount(), 3u);
    EXPECT_EQ(Int(Field(S(5), 0, "MemberAddress")), 102);
    EXPECT_EQ(Int(Field(S(5), 2, "MemberAddress")), 104);
    // Rows 0 and 2 belong to lists 0 and 2. Their ids differ by 2, so the id counts the skipped
    // list 1 and still leads to the right list.
    EXPECT_EQ(Int(Field(S(5), 2, "IDPersDistrList")) - Int(Field(S(5), 0, "IDPersDistrList")), 2);
    EXPECT_EQ(Text(Field(S(5), 1, "MemberNameF")), "Ann");
    EXPECT_EQ(Text(Field(S(5), 1, "MemberNameL")), "Lee");
    EXPECT_EQ(Text(Field(S(5), 0, "MemberNameF")), "");
    SetMailboxNameLookup({});
}

TEST_F(console_reports_MbxInfoSources, AMemberCountBeyondTheListsRoomStaysInsideTheList) {
    Bytes r = MbxInfoRecord(101);
    PutText(r, 828 + 154 * 3, 32, "Big");
    r[828 + 154 * 3 + 32] = 200;
    Build({r});
    // Forty members end at byte 33 + 40 * 3 = 153 of the list's 154. A forty-first would reach
    // into the next list, so the stored 200 is cut to 40.
    EXPECT_EQ(S(5).RowCount(), 40u);
}

TEST_F(console_reports_MbxInfoSources, EmailDaysShowAllDayNotUsedOrTheirTimes) {
    Bytes r = MbxInfoRecord(101);
    // The e-mail days take four bytes each from 785 on, Sunday first: start hour, start minute,
    // end hour, end minute. A start hour of 240 means all day.
    const uint8_t sunday[] = {240, 0, 0, 0};
    const uint8_t monday[] = {9, 15, 24, 0};
    std::copy(std::begin(sunday), std::end(sunday), r.begin() + 785);
    std::copy(std::begin(monday), std::end(monday), r.begin() + 789);
    r[813] = 1;
    r[814] = 1;
    Build({r});
    const char kSection[] = "REPORTS.MailboxInformationReport.EmailOption";
    EXPECT_EQ(Text(Field(S(4), 0, "TimeText")), text::GetSectionText(kSection, "IDAllDay"));
    // A row shows either a text or times: all day and not used fill TimeText, while a day with
    // hours leaves TimeText null and fills StartTime and EndTime.
    EXPECT_TRUE(std::holds_alternative<NullValue>(Field(S(4), 0, "StartTime")));
    // Both bytes at 813 and 814 are set, yet the all day row leaves this text empty and only
    // Monday's row shows it.
    EXPECT_EQ(Text(Field(S(4), 0, "DelVMsgAfterSend")), "");
    EXPECT_EQ(Text(Field(S(4), 2, "TimeText")), text::GetSectionText(kSection, "IDNotUse"));
    EXPECT_TRUE(std::holds_alternative<NullValue>(Field(S(4), 1, "TimeText")));
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(S(4), 1, "StartTime")).days, (9 * 60 + 15) / 1440.0);
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(S(4), 1, "EndTime")).days, 0.0) << "hour 24 shows as 00";
    EXPECT_EQ(Text(Field(S(4), 1, "DelVMsgAfterSend")), text::GetSectionText(kSection, "IDDelAfter"));
    EXPECT_EQ(Int(Field(S(4), 0, "DayOfWeek")), 6);
    EXPECT_EQ(Int(Field(S(4), 1, "DayIndex")), 0);
}

TEST_F(console_reports_MbxInfoSources, PersonalKeysNameTheirOperation) {
    const char kSection[] = "REPORTS.MailboxInformationReport.PersonalCustomService";
    struct Case {
        uint8_t code;
        std::string operand;  // digits, or a first operand byte as "#n"
        std::string assigned;
        int64_t arg;  // -1: not filled
    };
    const std::string outside = text::GetSectionTextWithoutLastWord(kSection, "IDTransfOut");
    // The number in the label and KeyArg do not follow one rule. For code 14 the label counts from
    // 1 while the argument stays as stored, so 5 gives "(#2)" style labels their own numbering
    // only through the operand: operand 0 shows "#1" with argument 0.
    const Case cases[] = {
        {14, "#0", outside + " (#1)", 0},
        {14, "#5", outside + " (#2)", 5},
        {1, "1234", text::GetSectionTextWithoutLastWord(kSection, "IDTransfMbx") + " (1234)", 1234},
        {2, "2001", text::GetSectionTextWithoutLastWord(kSection, "IDTransfExt") + " (2001)", 2001},
        {6, "#4", text::GetSectionTextWithoutLastWord(kSection, "IDTransfCstm") + " (5)", 5},
        {3, "#0", text::GetSectionText(kSection, "IDTransfOp"), -1},
        {19, "#0", text::GetSectionText(kSection, "IDAllnames"), -1},
        {99, "#0", "", -1},
    };
    Bytes r = MbxInfoRecord(101);
    for (size_t k = 0; k < std::size(cases); ++k) {
        // The eight codes lie at 428 to 435, one byte per key, and the operands follow from 436 on
        // with four bytes per key.
        r[428 + k] = cases[k].code;
        if (cases[k].operand[0] == '#')
            r[436 + 4 * k] = static_cast<uint8_t>(std::stoi(cases[k].operand.substr(1)));
        else
            PutDigits(r, 436 + 4 * k, 4, cases[k].operand);
    }
    Build({r});
    // Row 0 is key 3, and the rows run up to 9 and end with 0; keys 1 and 2 have no row.
    const char* const keys[] = {"[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[0]"};
    for (uint32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Text(Field(S(8), k, "KeyName")), keys[k]);
        EXPECT_EQ(Text(Field(S(8), k, "KeyOpeAssign")), cases[k].assigned);
        const CellValue arg = Field(S(8), k, "KeyArg");
        if (cases[k].arg < 0)
            EXPECT_TRUE(std::holds_alternative<NullValue>(arg));
        else
            EXPECT_EQ(Int(arg), cases[k].arg);
    }
}

TEST_F(console_reports_MbxInfoSources, TheMailboxRowShowsTheRecordsSettings) {
    Bytes r = MbxInfoRecord(215);
    PutDigits(r, 47, 8, "4711");
    r[55] = 4;
    // The class of service is held from 0, so the stored 4 shows as 5. The extension written next
    // is above 65535 and would be cut if its field were 16 bits wide.
    PutDigits(r, 56, 4, "70001");
    r[73] = 0x80;
    r[590] = 3;
    r[532] = 1;
    r[1545] = 7;
    PutDigits(r, 559, 10, "5551234");
    Bytes zeroPassword = MbxInfoRecord(216);
    PutDigits(zeroPassword, 47, 8, "0");
    Build({r, zeroPassword});
    const MbxInfoSource& m = S(12);
    EXPECT_EQ(Int(Field(m, 0, "MailboxNo")), 215);
    EXPECT_EQ(Int(Field(m, 0, "ExtensionNo")), 315);
    EXPECT_EQ(Text(Field(m, 0, "OwnFirstName")), "First215");
    // A set password shows as stars instead of its digits, and a password of 0 shows as empty.
    EXPECT_EQ(Text(Field(m, 0, "Password")), "****");
    EXPECT_EQ(Text(Field(m, 1, "Password")), "");
    EXPECT_EQ(Int(Field(m, 0, "COSNo")), 5);
    EXPECT_EQ(Int(Field(m, 0, "COVNo")), 70001) << "a covering extension above 65535 keeps its number";
    EXPECT_EQ(Text(Field(m, 0, "AllCallsToMbx")), text::GetSectionText("PARAMETERS.ENUM", "IDEnumYesNo1"));
    EXPECT_EQ(Text(Field(m, 1, "AllCallsToMbx")), text::GetSectionText("PARAMETERS.ENUM", "IDEnumYesNo2"));
    EXPECT_EQ(Text(Field(m, 0, "TollSaver")), text::GetSectionText("REPORTS", "IDTrunk"));
    EXPECT_EQ(Text(Field(m, 0, "NoDTMFInput")),
              text::GetSectionListItem("REPORTS.MailboxInformationReport.Outside", "IDNoDTMFOp", 1));
    EXPECT_EQ(Text(Field(m, 0, "CallerID1")), "5551234");
    EXPECT_EQ(Int(Field(m, 0, "IwQuestion10")), 7);
    EXPECT_TRUE(std::holds_alternative<NullValue>(Field(m, 0, "ITWMsgRecLen")));
}

TEST_F(console_reports_MbxInfoSources, ANotificationNumberThatDoesNotConvertFailsItsValueOnly) {
    Bytes r = MbxInfoRecord(101);
    r[131 + 94 + 1] = 0xEE;  // entry 1: a dial code without a character
    Build({r});
    // The number is converted when its cell is read, so Build succeeds, and the throw leaves
    // NotifType of the same row readable.
    EXPECT_ANY_THROW(Field(S(2), 1, "PhoneNo"));
    EXPECT_EQ(Int(Field(S(2), 1, "NotifType")), 0);
    EXPECT_EQ(Text(Field(S(2), 0, "PhoneNo")), "");
}

// The notification settings, the lamp and the no answer time are given as
// the record's codes, declared as whole numbers: the template names them.
TEST_F(console_reports_MbxInfoSources, CodedFieldsGiveTheRecordsCodes) {
    Bytes first = MbxInfoRecord(101);
    Bytes second = MbxInfoRecord(102);
    first[90] = 0;  // the unit's own no answer time
    second[90] = 25;
    // The two values differ in bit 0 alone, and that bit decides MsgWaitLamp: 0x05 gives 1 and
    // 0x04 gives 0.
    first[129] = 0x05;  // lamp and device notification
    second[129] = 0x04;
    // Entry 1 of the first mailbox: urgent only, beeper, continuously;
    // entry 2: codes the mailbox page has no word for.
    const uint8_t entry1[] = {1, 1, 1};
    const uint8_t entry2[] = {7, 9, 11};
    for (int i = 0; i < 3; ++i) {
        // The three codes are not adjacent: index 0 goes to byte 0 of the entry, the type, and
        // indexes 1 and 2 go to bytes 33 and 34, the device and the use.
        first[131 + 94 + (i == 0 ? 0 : 32 + i)] = entry1[i];
        first[131 + 2 * 94 + (i == 0 ? 0 : 32 + i)] = entry2[i];
    }
    Build({first, second});

    struct Case {
        int source;
        uint32_t row;
        const char* field;
        int64_t code;
    };
    const Case cases[] = {
        {2, 0, "NotifType", 0},
        {2, 0, "PhoneMode", 0},
        {2, 0, "UseDevMode", 0},
        {2, 1, "NotifType", 1},
        {2, 1, "PhoneMode", 1},
        {2, 1, "UseDevMode", 1},
        {2, 2, "NotifType", 7},
        {2, 2, "PhoneMode", 9},
        {2, 2, "UseDevMode", 11},
        {3, 0, "MsgWaitLamp", 1},
        {3, 1, "MsgWaitLamp", 0},
        {12, 0, "CallTransfNoAnswTime", 0},
        {12, 1, "CallTransfNoAnswTime", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + c.field + " row " + std::to_string(c.row));
        const CellValue v = Field(S(c.source), c.row, c.field);
        EXPECT_EQ(Int(v), c.code);
        for (const SourceField& f : S(c.source).Fields())
            if (std::string(f.name) == c.field) EXPECT_EQ(f.type, SourceFieldType::kInt);
    }
    // The lamp is a truth value, the others plain numbers.
    EXPECT_TRUE(std::holds_alternative<bool>(Field(S(3), 0, "MsgWaitLamp")));
    EXPECT_TRUE(std::holds_alternative<uint16_t>(Field(S(12), 1, "CallTransfNoAnswTime")));
    EXPECT_TRUE(std::holds_alternative<uint16_t>(Field(S(2), 2, "UseDevMode")));
}

TEST_F(console_reports_MbxInfoSources, IncompleteHandlingSetsReadTheirOwnBytes) {
    Bytes r = MbxInfoRecord(101);
    r[93] = 0x41;  // leave a message, transfer to a number
    r[94] = 0x82;  // covering extension, transfer to custom service 10 (held 0-based)
    r[128] = 9;
    r[127] = 255;  // no custom service for no answer
    r[92] = 255;   // nor for the call transfer status
    PutDigits(r, 95, 16, "0301234");
    Build({r});
    const char kSection[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
    const std::string enable = text::GetSectionListItem(kSection, "IDEnableDisable", 0);
    const std::string disable = text::GetSectionListItem(kSection, "IDEnableDisable", 1);
    EXPECT_EQ(Text(Field(S(10), 0, "LeaveMsgEnbl")), enable);
    EXPECT_EQ(Text(Field(S(10), 0, "AltExtTransEnbl")), disable);
    EXPECT_EQ(std::get<bool>(Field(S(10), 0, "TransfSpecNoEnbl")), true);
    EXPECT_EQ(Text(Field(S(10), 0, "CallTrsfTelNo")), "0301234");
    EXPECT_EQ(Text(Field(S(11), 0, "AltExtTransEnbl")), enable);
    EXPECT_EQ(std::get<bool>(Field(S(11), 0, "TransfSpecCsEnbl")), true);
    // The number is held from 0, so the stored 9 shows as 10. The value 255 is exempt from that
    // shift and gives a null cell.
    EXPECT_EQ(Int(Field(S(11), 0, "CstmServNo")), 10) << "the service's own number";
    EXPECT_TRUE(std::holds_alternative<NullValue>(Field(S(10), 0, "CstmServNo"))) << "255 is no service, not 255";
    EXPECT_TRUE(std::holds_alternative<NullValue>(Field(S(7), 0, "CustomServNo")));
    EXPECT_EQ(S(11).Fields().size(), 11u) << "the busy set has no row key";
    // The call transfer status shows the no-answer set's number.
    EXPECT_EQ(Text(Field(S(7), 0, "DialNo")), "0301234");
}
