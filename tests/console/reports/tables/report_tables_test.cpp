// The mailbox information, custom service and assignment data in the report
// database: the rows each writer adds, the keys that tie detail rows to
// their masters, and the limits and failures of each writer.
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/reports/report_table_rows.h"
#include "console/reports/tables/assign_tables.h"
#include "console/reports/tables/custom_tables.h"
#include "console/reports/tables/mbxinfo_tables.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace reporttest;

namespace {

// Each test fills one data slot with hand-made records in the unit's byte layout, runs a writer
// and reads the tables back with SQL. Messages land in boxes instead of on the screen, so a test
// can also require that none was shown.
class console_reports_ReportTables : public ReportDatabaseTest {
protected:
    void SetUp() override {
        // The three scripts are joined so that one database serves every writer.
        std::string sql = std::string(kMailboxInfoTablesSql) + kCustomServiceTablesSql + kAssignTablesSql;
        MakeDatabase(sql.c_str());
        SetReportRowMessageBoxes(&boxes);
    }
    void TearDown() override {
        // The service is a pointer shared beyond this fixture, and boxes dies with the fixture, so
        // the pointer has to be taken back here.
        SetReportRowMessageBoxes(nullptr);
        // Checked after every test, so also after the runs that end by an exception or an error:
        // no writer may leave the connection for rows open.
        EXPECT_FALSE(RowConnectionIsOpen());
    }
    // Gives a wrapper that is open and already holds the raw data of one slot, from which the
    // writers take their records. It uses EXPECT because ASSERT does not compile in a function
    // that returns a value. The wrapper points to boxes and so must not outlive the fixture.
    std::unique_ptr<CADODatabaseWrapper> Open(int slot, const Bytes& data) {
        auto db = std::make_unique<CADODatabaseWrapper>(&boxes);
        db->Open();
        EXPECT_TRUE(db->IsOpen());
        EXPECT_TRUE(db->SetSlotData(slot, data));
        return db;
    }
};

}  // namespace

// ---------------------------------------------------------------- mailbox information

TEST_F(console_reports_ReportTables, MailboxInformationCountsAreBounded) {
    struct Case {
        int count;
        size_t records;
        int result;
        size_t rows;
    };
    // The count in the data decides, not the records behind it: 0 with one record present writes
    // nothing and still succeeds. 1025 is over the limit and gives result 0 with no row, not even
    // for the record that is there.
    const Case cases[] = {{0, 0, 1, 0}, {0, 1, 1, 0}, {1025, 1, 0, 0}, {2, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Bytes> records;
        for (size_t i = 0; i < c.records; ++i) records.push_back(MbxInfoRecord(101 + static_cast<uint32_t>(i)));
        auto db = Open(CADODatabaseWrapper::kMailboxInformation, MbxInfoData(records, c.count));
        // Starts at a value no run can count to, which proves that the writer sets the number
        // itself, even when it refuses the data.
        int failures = -1;
        EXPECT_EQ(WriteMailboxInfoRecords(*db, failures), c.result);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(Rows("SELECT MailboxNo FROM TMbxInfoReport").size(), c.rows);
        // All cases use the same database, so the rows just counted must go before the next case
        // counts its own.
        db->EmptyTable("TMbxInfoReport");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(console_reports_ReportTables, AMailboxsDetailsCarryItsKeys) {
    // The numbers derive from the mailbox: the record for 205 comes with extension 305 and the
    // first name First205, as the first query below expects.
    Bytes r = MbxInfoRecord(205);
    // The digits must not reach the database: the Password column is expected to read ****.
    PutDigits(r, 47, 8, "4711");
    // Notification entries are 94 bytes each and start at 131, so the second begins at 225 and its
    // mode byte lies at 259.
    r[131 + 94 + 34] = 2;  // the second notification entry is scheduled
    r[131 + 94 + 66] = 255;  // its Sunday's second frame is not used
    r[826] = 6;            // the members' total, never a count of lists
    // A personal list takes 154 bytes from 828 on: 32 for the name, one for the number of members
    // at +32, then three bytes for each member from +33. The second list, "Empty", thus starts at
    // 828 + 154 = 982.
    PutText(r, 828, 32, "Sales");
    r[828 + 32] = 2;
    PutDigits(r, 828 + 33, 3, "201");
    PutDigits(r, 828 + 36, 3, "202");
    PutText(r, 828 + 154, 32, "Empty");
    // The keys start at 428, so +7 is the eighth, which is read back below as the row with Order
    // 8. Its code 14 comes out as argument 2, the second outside number.
    r[428 + 7] = 14;  // key [0]: the second outside number
    r[436 + 28] = 5;
    r[1545] = 9;
    r[1546] = 1;
    // An hour of 240 marks a whole day. Its row for DayIndex 6 must hold a text in place of times,
    // with start and end NULL.
    const uint8_t allDay[] = {240, 0, 0, 0};
    std::copy(std::begin(allDay), std::end(allDay), r.begin() + 785);
    // Custom services are held 0-based, 255 for none.
    r[92] = 255;
    r[93] = 0x80;  // no answer: transfer to custom service 4
    r[127] = 3;
    r[94] = 0x80;  // busy: the same, no service given
    r[128] = 255;
    auto db = Open(CADODatabaseWrapper::kMailboxInformation, MbxInfoData({r}));
    int failures = -1;
    ASSERT_EQ(WriteMailboxInfoRecords(*db, failures), 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_EQ(Rows("SELECT MailboxNo, ExtensionNo, OwnFirstname, Password, IwQuestion10 FROM TMbxInfoReport"),
              (Table{{"205", "305", "First205", "****", "9"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TNotificationSettings WHERE MailboxNo = 205"), (Table{{"3"}}));
    // The two tables are joined without a condition, but one settings row has Order 2, so the
    // count is simply that of all schedule rows: seven days. The smallest key belongs to the
    // second entry, and the next query finds no other key, so all seven rows do.
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(t.IDNotifSet) = s.IDNotifSet FROM TNotificationTimeSchedule t, "
                   "TNotificationSettings s WHERE s.\"Order\" = 2 GROUP BY s.IDNotifSet"),
              (Table{{"7", "1"}}));
    EXPECT_EQ(Rows("SELECT COUNT(DISTINCT IDNotifSet) FROM TNotificationTimeSchedule"), (Table{{"1"}}));
    // A frame not in use holds no times; one in use does.
    EXPECT_EQ(Rows("SELECT \"Order\", Frame1Used, Frame1Start IS NULL, Frame2Used, Frame2Start IS NULL, "
                   "Frame2End IS NULL FROM TNotificationTimeSchedule WHERE \"Order\" IN (1, 7) ORDER BY \"Order\""),
              (Table{{"1", "1", "0", "1", "0", "0"}, {"7", "1", "0", "0", "1", "1"}}));
    EXPECT_EQ(Rows("SELECT \"Order\", PersListName FROM TPersonalDistributionList WHERE MailboxNo = 205 ORDER BY \"Order\""),
              (Table{{"1", "Sales"}, {"2", "Empty"}}))
        << "up to the last list with a name or members";
    // The join runs over the key the database gave the list, so it shows that both members hang on
    // Sales and none on Empty.
    EXPECT_EQ(Rows("SELECT l.PersListName, m.MemberAddress FROM TPersonalListMembers m JOIN "
                   "TPersonalDistributionList l USING (IDPersDistrList) ORDER BY m.MemberAddress"),
              (Table{{"Sales", "201"}, {"Sales", "202"}}));
    // The expected wording comes from the language texts without its last word, to which the
    // number is added as " (#2)"; a fixed English string would tie the test to one language.
    const std::string outside =
        text::GetSectionTextWithoutLastWord("REPORTS.MailboxInformationReport.PersonalCustomService", "IDTransfOut");
    EXPECT_EQ(Rows("SELECT KeyName, KeyArg, KeyOpeAssign FROM TPersonalCustomService WHERE \"Order\" = 8"),
              (Table{{"[0]", "2", outside + " (#2)"}}));
    // Every key of the mailbox gets a row, whether or not the record assigns something to it.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TPersonalCustomService WHERE MailboxNo = 205"), (Table{{"8"}}));
    EXPECT_EQ(Rows("SELECT TimeText IS NOT NULL, StartTime, EndTime FROM TEmailScheduleTFrame WHERE DayIndex = 6"),
              (Table{{"1", "NULL", "NULL"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TEmailScheduleTFrame WHERE MailboxNo = 205"), (Table{{"7"}}));
    EXPECT_EQ(Rows("SELECT MailboxNo, NoAnsw FROM TPersonalGreeting"), (Table{{"205", "1"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TCallTransferStatus WHERE MailboxNo = 205"), (Table{{"1"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TIncompleteHandlingFlag WHERE MailboxNo = 205"), (Table{{"1"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TIncompleteCallHandlingBusy WHERE MailboxNo = 205"), (Table{{"1"}}));
    // The stored number is one more than the record's: 3 becomes 4. The mark 255 has to be
    // recognized before that step, since it must give NULL and not 256.
    EXPECT_EQ(Rows("SELECT CustomServNo FROM TCallTransferStatus"), (Table{{"NULL"}}));
    EXPECT_EQ(Rows("SELECT CstmServNo FROM TIncompleteHandlingFlag"), (Table{{"4"}}));
    EXPECT_EQ(Rows("SELECT CstmServNo FROM TIncompleteCallHandlingBusy"), (Table{{"NULL"}}));
}

// A record holds four lists; the written ones run up to the last list with
// a name or members, whatever the word before the lists holds (the total
// of the members), and an empty list's name may be filled with 0xFF (as the
// unit writes it) or with zeros (never written). The preview's tables give
// the same lists.
TEST_F(console_reports_ReportTables, TheWrittenListsAreThoseThePreviewShows) {
    // A null name and an empty one are different things here. Null leaves the block as the fill
    // made it; an empty string stands for a list in use that has members but no name.
    struct List {
        const char* name;  // nullptr: an empty list
        int members;
    };
    struct Case {
        const char* what;
        uint8_t emptyFill;
        uint16_t totalWord;
        std::vector<List> lists;
        // Expected of the database and of the preview alike, so the two cannot drift apart
        // unnoticed.
        Table written;  // order, name, members
    };
    // An empty list before a used one keeps its row, so that Order stays the list's place in the
    // record: Sales, nothing, Night gives rows 1, 2 and 3, and the empty fourth is dropped.
    // Members in the fourth list alone bring out all four rows. The last case has a total of 6 and
    // still no rows.
    const Case cases[] = {
        {"one list as the unit writes it", 0xFF, 2, {{"Team", 2}, {}, {}, {}}, {{"1", "Team", "2"}}},
        {"one list, the rest never written", 0x00, 2, {{"Team", 2}, {}, {}, {}}, {{"1", "Team", "2"}}},
        {"an empty list before a used one", 0xFF, 3, {{"Sales", 2}, {}, {"Night", 1}, {}},
         {{"1", "Sales", "2"}, {"2", "", "0"}, {"3", "Night", "1"}}},
        {"members without a name", 0x00, 1, {{}, {}, {}, {"", 1}}, {{"1", "", "0"}, {"2", "", "0"}, {"3", "", "0"}, {"4", "", "1"}}},
        {"no list", 0xFF, 0, {{}, {}, {}, {}}, {}},
        {"no list, a stray total", 0x00, 6, {{}, {}, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes r = MbxInfoRecord(301);
        PutU16(r, 826, c.totalWord);
        for (size_t l = 0; l < 4; ++l) {
            // The four blocks start at 828, 982, 1136 and 1290.
            const size_t at = 828 + 154 * l;
            std::fill_n(r.begin() + static_cast<long>(at), 154, c.emptyFill);
            // The fill has gone over the member count too. Left at 0xFF it would claim 255 members
            // for a list that is meant to be empty.
            r[at + 32] = 0;
            const List& list = c.lists[l];
            if (!list.name) continue;
            PutText(r, at, 32, list.name);
            // The name of a used but nameless list starts with 0xFF even where the rest is zeros,
            // and must still be read as an empty text.
            if (!*list.name) r[at] = 0xFF;
            r[at + 32] = static_cast<uint8_t>(list.members);
            // Members get the numbers 302, 303 and so on, three bytes apart.
            for (int m = 0; m < list.members; ++m)
                PutDigits(r, at + 33 + 3 * static_cast<size_t>(m), 3, std::to_string(302 + m));
        }
        const Bytes data = MbxInfoData({r});
        auto db = Open(CADODatabaseWrapper::kMailboxInformation, data);
        int failures = -1;
        ASSERT_EQ(WriteMailboxInfoRecords(*db, failures), 1);
        EXPECT_EQ(failures, 0);
        // The members are counted in a subquery and not by a join, because a join would lose the
        // lists that have none, and those rows are what several cases are about.
        EXPECT_EQ(Rows("SELECT l.\"Order\", l.PersListName, (SELECT COUNT(*) FROM TPersonalListMembers m"
                       " WHERE m.IDPersDistrList = l.IDPersDistrList) FROM TPersonalDistributionList l"
                       " ORDER BY l.\"Order\""),
                  c.written);

        // Built from the same bytes as the database rows. Of the sources, number 6 gives the
        // lists, with the order in column 2 and the name in column 3, and number 5 the members.
        const auto sources = BuildMailboxInfoSources(data);
        const MbxInfoSource& lists = *sources[6];
        Table shown;
        for (uint32_t row = 0; row < lists.RowCount(); ++row) {
            const auto order = std::get<int16_t>(lists.Value(row, 2));
            int members = 0;
            const MbxInfoSource& listMembers = *sources[5];
            // A member names its list in column 1 by the list's row, counted from 0, and not by
            // its Order, counted from 1. With one record in the data the row alone is enough to
            // tell the lists apart.
            for (uint32_t m = 0; m < listMembers.RowCount(); ++m)
                if (std::get<int32_t>(listMembers.Value(m, 1)) == static_cast<int32_t>(row)) ++members;
            shown.push_back({std::to_string(order), std::get<std::string>(lists.Value(row, 3)), std::to_string(members)});
        }
        EXPECT_EQ(shown, c.written) << "the preview's lists";
        // The members go first, then the lists they refer to, then the mailboxes. Rows left behind
        // would be counted in the next case.
        for (const char* table : {"TPersonalListMembers", "TPersonalDistributionList", "TMbxInfoReport"})
            db->EmptyTable(table);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// The notification settings, the lamp and the no answer time are stored as
// the record's codes, in whole-number columns.
TEST_F(console_reports_ReportTables, CodedColumnsHoldTheRecordsCodes) {
    Bytes first = MbxInfoRecord(101);
    Bytes second = MbxInfoRecord(102);
    // 0 is a real no answer time and must be stored as 0, not as NULL or as an empty text.
    first[90] = 0;
    second[90] = 25;
    // The lamp is the lowest bit of this byte: 0x01 gives 1, while 0x04 has other bits only and
    // gives 0.
    first[129] = 0x01;
    second[129] = 0x04;  // device notification only: the lamp is off
    // Entries are numbered from 0 here and from 1 in the table, so entry1 is the row with Order 2
    // and entry2 the one with Order 3. The untouched first entry gives the row of zeros.
    const size_t entry1 = 131 + 94;
    first[entry1] = 1;       // urgent only
    first[entry1 + 33] = 1;  // beeper
    first[entry1 + 34] = 1;  // continuously
    const size_t entry2 = 131 + 2 * 94;
    // Codes that have no word must pass through unchanged: 7 and 9 are expected in the table as
    // they are.
    first[entry2] = 7;  // codes without a word on the mailbox page
    first[entry2 + 33] = 9;
    first[entry2 + 34] = 2;  // scheduled
    auto db = Open(CADODatabaseWrapper::kMailboxInformation, MbxInfoData({first, second}));
    int failures = -1;
    ASSERT_EQ(WriteMailboxInfoRecords(*db, failures), 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(boxes.shown.empty());

    // Rows gives every value as text, so 25 stored as a number and as a string would look alike.
    // SQLite's typeof tells them apart.
    EXPECT_EQ(Rows("SELECT MailboxNo, CallTransfNoAnswTime, typeof(CallTransfNoAnswTime) FROM TMbxInfoReport "
                   "ORDER BY MailboxNo"),
              (Table{{"101", "0", "integer"}, {"102", "25", "integer"}}));
    EXPECT_EQ(Rows("SELECT MailboxNo, MsgWaitLamp, typeof(MsgWaitLamp) FROM TMessageWaitingNotification "
                   "ORDER BY MailboxNo"),
              (Table{{"101", "1", "integer"}, {"102", "0", "integer"}}));
    EXPECT_EQ(Rows("SELECT \"Order\", NotifType, PhoneMode, UseDevMode, typeof(NotifType) || typeof(PhoneMode) || "
                   "typeof(UseDevMode) FROM TNotificationSettings WHERE MailboxNo = 101 ORDER BY \"Order\""),
              (Table{{"1", "0", "0", "0", "integerintegerinteger"},
                     {"2", "1", "1", "1", "integerintegerinteger"},
                     {"3", "7", "9", "2", "integerintegerinteger"}}));
    // The scheduled entry still has its days.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TNotificationTimeSchedule t JOIN TNotificationSettings s USING (IDNotifSet) "
                   "WHERE s.MailboxNo = 101 AND s.\"Order\" = 3"),
              (Table{{"7"}}));
}

TEST_F(console_reports_ReportTables, AMailboxOutsideTheNumberingEndsTheRunAfterTheEarlierOnes) {
    // 1234 does not fit the three-digit numbering. The valid 103 after it shows that the run
    // really stops and does not merely skip one record.
    auto db = Open(CADODatabaseWrapper::kMailboxInformation,
                   MbxInfoData({MbxInfoRecord(101), MbxInfoRecord(1234), MbxInfoRecord(103)}));
    int failures = -1;
    EXPECT_THROW(WriteMailboxInfoRecords(*db, failures), radurad::Exception);
    EXPECT_EQ(Rows("SELECT MailboxNo FROM TMbxInfoReport"), (Table{{"101"}}));
    // The greeting is written when its mailbox's row ends, so this count shows that mailbox 101
    // was finished completely before the exception came.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TPersonalGreeting"), (Table{{"1"}}));
}

TEST_F(console_reports_ReportTables, ADatabaseFailureCountsTheRecordAndTheRunGoesOn) {
    auto db = Open(CADODatabaseWrapper::kMailboxInformation, MbxInfoData({MbxInfoRecord(101), MbxInfoRecord(102)}));
    // A master table the database lacks fails every record.
    {
        // A second connection changes the file behind the wrapper's back, after the wrapper has
        // opened it. It is closed again before the run so that it cannot hold a lock on the
        // database.
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw, "DROP TABLE TMbxInfoReport", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    int failures = -1;
    // The result says that the run went through to the end, not that something was stored. Here it
    // is 1 although both records failed, so a caller has to look at failures as well.
    EXPECT_EQ(WriteMailboxInfoRecords(*db, failures), 1);
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(boxes.shown.empty()) << "the database's own text is shown";
}

// A detail written when its mailbox's row ends (the greetings, after the
// record's writer has returned) that the database refuses is told where the
// database tells its own failures, though no one set the rows a service, as
// in the program.
TEST_F(console_reports_ReportTables, ADetailRefusedWhenItsMailboxEndsIsToldByTheDatabasesBoxes) {
    // Takes back what SetUp installed, so a message can arrive in boxes only by way of the
    // wrapper, which was given them when it was made.
    SetReportRowMessageBoxes(nullptr);
    auto db = Open(CADODatabaseWrapper::kMailboxInformation, MbxInfoData({MbxInfoRecord(101)}));
    {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        // The trigger refuses inserts into this one table and leaves all others working, so the
        // mailbox's own row goes in and just its detail fails.
        sqlite3_exec(raw,
                     "CREATE TRIGGER RefuseGreeting BEFORE INSERT ON TPersonalGreeting "
                     "BEGIN SELECT RAISE(ABORT, 'greeting refused'); END",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    int failures = -1;
    EXPECT_EQ(WriteMailboxInfoRecords(*db, failures), 1);
    // The refused detail does not undo its mailbox: the master row stays, without a greeting.
    EXPECT_EQ(Rows("SELECT MailboxNo FROM TMbxInfoReport"), (Table{{"101"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TPersonalGreeting"), (Table{{"0"}}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("greeting refused"), std::string::npos) << boxes.shown[0];
    // The run may put in a service for its own time, but must restore what it found, which here is
    // none.
    EXPECT_EQ(ReportRowMessageBoxes(), nullptr) << "the run gives the rows back the service they had";
}

// ---------------------------------------------------------------- custom services

TEST_F(console_reports_ReportTables, EachServiceGetsTheRowsOfItsKind) {
    // The first two arguments are the kind as it is given in two places, with 255 for not given.
    // One of them is enough: 255 and 2 makes a time service, and 1 and 255 further down a day
    // service.
    Bytes time = ServiceEntry(255, 2, "Hours", 20);
    // Hour and minute of the start, then of the end: 8:30 to 24:00. In minutes, as queried below,
    // that is 510 and 1440. The end is measured from the start's day, because 24:00 already
    // belongs to the next day and would otherwise come out as 0.
    const uint8_t morning[] = {8, 30, 24, 0};  // period 1; the others left empty (0xFF)
    std::copy(std::begin(morning), std::end(morning), time.begin() + 34 + 16);
    Bytes date = ServiceEntry(3, 3, "Dates", 30);
    // Month and day of the start, then of the end. The 255 means that no start is set, so
    // StartDate is expected to hold a label from the language texts, while EndDate holds June 30.
    const uint8_t period[] = {255, 1, 6, 30};
    std::copy(std::begin(period), std::end(period), date.begin() + 34 + 16);
    auto db = Open(CADODatabaseWrapper::kCustomServices,
                   ServiceData({ServiceEntry(0, 0, "Main", 40), ServiceEntry(1, 255, "Week"), time, date,
                                ServiceEntry(4, 4, "Secret", 60)}));
    int failed = -1;
    ASSERT_TRUE(WriteCustomServiceRecords(*db, failed));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(boxes.shown.empty());

    // Five services are given and still a hundred rows come out. Those without a service carry the
    // flag 255 and NULL for the rest, as number 5 shows in the next query.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TCustomServiceReport"), (Table{{"100"}}));
    // The last argument of ServiceEntry is the first of a run of rising counters. The menu starts
    // at 40 and has twelve keys, so its no-input counter is 40 + 12 = 52; the password service
    // starts at 60 and has it at 66. The other kinds have no such counter and give NULL.
    EXPECT_EQ(Rows("SELECT CstmService_ID, CstmFlag, Description, NoDtmfInputCounter FROM TCustomServiceReport "
                   "WHERE CstmService_ID < 6 ORDER BY CstmService_ID"),
              (Table{{"0", "0", "Main", "52"},
                     {"1", "1", "Week", "NULL"},
                     {"2", "2", "Hours", "NULL"},
                     {"3", "3", "Dates", "NULL"},
                     {"4", "4", "Secret", "66"},
                     {"5", "255", "NULL", "NULL"}}));
    EXPECT_EQ(Rows("SELECT PromptMd IS NULL FROM TCustomServiceReport WHERE CstmService_ID IN (0, 5) "
                   "ORDER BY CstmService_ID"),
              (Table{{"0"}, {"1"}}));
    // The rows follow the keypad and the counters do not: 0 has the first counter, 40, yet stands
    // between * and # as on a telephone.
    EXPECT_EQ(Rows("SELECT KeyAssignment, KeyOperation FROM TKeypadOperation ORDER BY \"Order\""),
              (Table{{"1", "41"},
                     {"2", "42"},
                     {"3", "43"},
                     {"4", "44"},
                     {"5", "45"},
                     {"6", "46"},
                     {"7", "47"},
                     {"8", "48"},
                     {"9", "49"},
                     {"*", "50"},
                     {"0", "40"},
                     {"#", "51"}}));
    // Here too the rows are not in the counters' order: row 7 holds 0 and row 8 holds 7.
    EXPECT_EQ(Rows("SELECT \"Order\", Count FROM TCustom_DayControl WHERE \"Order\" IN (7, 8) ORDER BY \"Order\""),
              (Table{{"7", "0"}, {"8", "7"}}));
    // Six rows, none of them for a service below 2: time rows are written for the time service and
    // not for the menu or the day service before it.
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(CstmService_ID) FROM TCustom_TimeControl"), (Table{{"6", "2"}}));
    // The two branches put the label together differently: the time rows have no blank before the
    // number, the date rows have one.
    const std::string period0 = text::GetSectionText("REPORTS.CustomServiceReport", "IDPeriod");
    EXPECT_EQ(Rows("SELECT SystemDescription FROM TCustom_TimeControl WHERE \"Order\" = 1"),
              (Table{{"[" + period0 + "1]:"}}));
    // Times of today; an empty period has none, and 24:00 ends the day.
    EXPECT_EQ(Rows("SELECT \"Order\", ROUND((StartTime - CAST(StartTime AS INTEGER)) * 1440),"
                   " ROUND((EndTime - CAST(StartTime AS INTEGER)) * 1440), bySHh FROM TCustom_TimeControl"
                   " WHERE \"Order\" <= 2 ORDER BY \"Order\""),
              (Table{{"1", "510.0", "1440.0", "8"}, {"2", "NULL", "NULL", "255"}}));
    EXPECT_EQ(Rows("SELECT SystemDescription, StartDate, EndDate FROM TCustom_DateControl WHERE \"Order\" = 1"),
              (Table{{"[" + period0 + " 1]:", text::GetSectionText("REPORTS.CustomServiceReport", "IDStartTimeEndTime"),
                      CustomPeriodDate(6, 30, "")}}));
    // The last counters are not in row order either: row 6 shows the no-input counter 66 and row 7
    // the one before it, 65.
    EXPECT_EQ(Rows("SELECT \"Order\", Count FROM TCustom_PasswordControl WHERE \"Order\" >= 6 ORDER BY \"Order\""),
              (Table{{"6", "66"}, {"7", "65"}, {"8", "67"}}));
}

TEST_F(console_reports_ReportTables, DisagreeingKindsEndTheRunWithTheDeviceError) {
    // The second service gives its kind as 0x01 in one place and 3 in the other. Neither is 255,
    // so no choice between them is possible and the run ends.
    auto db = Open(CADODatabaseWrapper::kCustomServices,
                   ServiceData({ServiceEntry(0, 0, "Main"), ServiceEntry(1, 3, "Odd"), ServiceEntry(0, 0, "Late")}));
    int failed = -1;
    EXPECT_FALSE(WriteCustomServiceRecords(*db, failed));
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{text::GetSectionText("REPORTS.Errors", "IDErrorDevice")}));
    // Neither the service after the bad one nor the rows for unused numbers are written; the first
    // service keeps its row and its twelve keys.
    EXPECT_EQ(Rows("SELECT CstmService_ID FROM TCustomServiceReport"), (Table{{"0"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TKeypadOperation"), (Table{{"12"}}));
}

// A kind the report does not know keeps its service row, writes no branch
// rows and counts as failed; the run goes on with the next service.
TEST_F(console_reports_ReportTables, AnUnknownKindKeepsItsServiceRowAndCountsAsFailed) {
    // Both places agree on 7, so this is no device error as above, only a kind without a branch
    // table.
    auto db = Open(CADODatabaseWrapper::kCustomServices,
                   ServiceData({ServiceEntry(7, 7, "Odd"), ServiceEntry(0, 0, "Main", 40)}));
    int failed = -1;
    EXPECT_TRUE(WriteCustomServiceRecords(*db, failed));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Rows("SELECT CstmService_ID, CstmFlag, Description FROM TCustomServiceReport WHERE CstmService_ID < 2"
                   " ORDER BY CstmService_ID"),
              (Table{{"0", "7", "Odd"}, {"1", "0", "Main"}}));
    EXPECT_EQ(Rows("SELECT DISTINCT CstmService_ID FROM TKeypadOperation"), (Table{{"1"}}));
    EXPECT_TRUE(boxes.shown.empty());
}

// A table that lacks a column the writer sets refuses that service alone:
// its error is shown once, the service counts as failed, none of its rows
// of that table is stored, and the services after it are written.
TEST_F(console_reports_ReportTables, AColumnATableLacksFailsItsServiceOnce) {
    struct Case {
        const char* what;
        // Recreated under the same name, so that the table is found and the insert fails on the
        // column alone.
        const char* recreate;  // the table made again without one column
        bool menuFails;        // the failing service is a menu (else a day service)
        const char* rowsOfFailed;
    };
    // The day table lacks Count, which every one of the service's day rows sets; this is the case
    // that could show an error for each row. The service table lacks a column only a menu fills,
    // so the password service after it must still get through.
    const Case cases[] = {
        {"a branch table",
         "DROP TABLE TCustom_DayControl; CREATE TABLE TCustom_DayControl (CstmService_ID INTEGER,"
         " \"Order\" INTEGER, DayName TEXT)",
         false, "SELECT COUNT(*) FROM TCustom_DayControl"},
        {"the service table",
         "DROP TABLE TCustomServiceReport; CREATE TABLE TCustomServiceReport (CstmService_ID"
         " INTEGER, PromptMode INTEGER, AbandonCounter INTEGER, AccessCounter INTEGER,"
         " TotalAccessCounter INTEGER, Description TEXT, NoDtmfInputCounter INTEGER,"
         " CstmFlag INTEGER)",  // no PromptMd, which only a menu sets
         true, "SELECT COUNT(*) FROM TKeypadOperation WHERE CstmService_ID = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case, since the last one has a damaged table. Calling the pair
        // by hand keeps them balanced with the calls googletest makes, and checks the row
        // connection between the cases too.
        TearDown();
        SetUp();
        {
            sqlite3* raw = nullptr;
            sqlite3_open(path.c_str(), &raw);
            // If the table could not be recreated the case would test nothing, so the test stops
            // here.
            ASSERT_EQ(sqlite3_exec(raw, c.recreate, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        // Unlike the database, boxes lives on through the loop and still holds the message of the
        // case before.
        boxes.shown.clear();
        // The failing service first, then one of another kind.
        auto db = Open(CADODatabaseWrapper::kCustomServices,
                       ServiceData({c.menuFails ? ServiceEntry(0, 0, "Main") : ServiceEntry(1, 1, "Week"),
                                    ServiceEntry(4, 4, "Secret", 60)}));
        int failed = -1;
        EXPECT_TRUE(WriteCustomServiceRecords(*db, failed));
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(boxes.shown.size(), 1u)
            << "one error for the service, not one a row: " << (boxes.shown.empty() ? "" : boxes.shown[0]);
        EXPECT_EQ(Rows(c.rowsOfFailed), (Table{{"0"}}));
        // The healthy service stands second in the data and so has the number 1. Its eight rows
        // show that the failure before it cost it nothing.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM TCustom_PasswordControl WHERE CstmService_ID = 1"), (Table{{"8"}}));
    }
}

TEST_F(console_reports_ReportTables, CustomServicesNeedTheirData) {
    // Made directly and not through Open, because that helper would put data into the slot.
    // Without data the writer refuses, sets the count to 0 and does not write even the rows for
    // unused numbers.
    CADODatabaseWrapper db(&boxes);
    db.Open();
    int failed = -1;
    EXPECT_FALSE(WriteCustomServiceRecords(db, failed));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(Rows("SELECT * FROM TCustomServiceReport").empty());
}

// ---------------------------------------------------------------- assignments

namespace {

// One record in the unit's layout: three digits of mailbox, four of extension (2 before the
// mailbox, so 101 has 2101), two names of 20 bytes each, the class of service at 47 and three
// telephone mode bytes from 55 to 57. The parameter mode sets the last of these.
Bytes AssignRecord(const std::string& mailbox, const std::string& first, uint8_t cos, uint8_t mode) {
    Bytes r(kMbxAssignRecordSize, 0);
    PutDigits(r, 0, 3, mailbox);
    PutDigits(r, 3, 4, "2" + mailbox);
    PutText(r, 7, 20, first);
    PutText(r, 27, 20, "Doe");
    r[47] = cos;
    PutDigits(r, 48, 4, "");
    PutDigits(r, 52, 3, "999");
    r[55] = 0;
    r[56] = 1;
    r[57] = mode;
    return r;
}

// A header of four bytes, with the count in the first two, followed by the records. Any count that
// is not negative replaces the real number, so data can claim 1025 records and hold one.
Bytes AssignData(const std::vector<Bytes>& records, int count = -1) {
    Bytes b(4, 0);
    PutU16(b, 0, count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(count));
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

}  // namespace

TEST_F(console_reports_ReportTables, MailboxAssignmentRowsAndTheirLimits) {
    struct Case {
        const char* what;
        Bytes data;
        int result;
        Table rows;
    };
    Bytes noNumber = AssignRecord("103", "", 2, 2);
    // Spoils the first byte of the mailbox number only. The row is still written, with 0 as its
    // mailbox, and the extension 2103 stays because it has a field of its own.
    noNumber[0] = 0xF0;
    // In the good rows the modes 0, 1 and 2 come out as Tel, Bep and a dash, the blank covering
    // extension as 0, and the empty first name as NULL.
    const Case cases[] = {
        {"no records", AssignData({}), 1, {}},
        {"too many", AssignData({AssignRecord("101", "Ann", 1, 0)}, 1025), 0, {}},
        {"two records",
         AssignData({AssignRecord("101", "Ann", 1, 0), noNumber}),
         1,
         {{"101", "2101", "Ann", "1", "0", "999", "Tel", "Bep", "Tel"},
          {"0", "2103", "NULL", "2", "0", "999", "Tel", "Bep", "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = Open(CADODatabaseWrapper::kMailboxAssignment, c.data);
        EXPECT_EQ(WriteMbxAssignRecords(*db), c.result);
        EXPECT_EQ(Rows("SELECT Mailbox_No, Extension_No, Own_First_No, COS_No, COV_Ext_No, IVMbx_No, Tel_Mode1, "
                       "Tel_Mode2, Tel_Mode3 FROM TMbxAssignReport"),
                  c.rows);
        db->EmptyTable("TMbxAssignReport");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(console_reports_ReportTables, ClassesOfServiceGiveSixtyFourRows) {
    // All 64 records start as 0xFF, which is how an entry without a name looks; COS 2 is left that
    // way and must give NULL.
    Bytes cos(kCosRecordSize * kClassesOfService, 0xFF);
    Bytes& b = cos;
    // Clears the settings half of the first record. With the 0xFF left in, every switch would read
    // as on and the bits set below would prove nothing.
    std::fill_n(b.begin() + 32, 32, 0);
    PutText(b, 0, 32, "Standard");
    PutU16(b, 32, 300);
    b[46] = 0x81;  // the voice mail menu and caller ID screening
    b[47] = 0x08;  // bit 3 is not a setting
    b[48] = 0x0F;
    b[49] = 90;
    auto db = Open(CADODatabaseWrapper::kClassesOfService, cos);
    EXPECT_EQ(WriteCOSRecords(*db), 1);
    // Numbered from 1, and each class gets its row whether it was filled in or not.
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(COSNo), MAX(COSNo) FROM TCOSAssignReport"), (Table{{"64", "1", "64"}}));
    // The bytes 0x81 and 0x08 together switch on just VMMenu and CallerIDScreen among the settings
    // they hold; the stray bit 3 must not show up in any column.
    EXPECT_EQ(Rows("SELECT COSName, PGreetLength, VMMenu, PlaySystemPrmpt, CallerIDScreen, CallerIDCallback, "
                   "NotifyTransfer, DirectoryList, AutoReceipt, AnnMsgTransfInfo, NewMsgLengthAnn, MbxCapacityWarning "
                   "FROM TCOSAssignReport WHERE COSNo = 1"),
              (Table{{"Standard", "300", "1", "0", "1", "0", "0", "0", "0", "0", "1", "90"}}));
    EXPECT_EQ(Rows("SELECT COSName FROM TCOSAssignReport WHERE COSNo = 2"), (Table{{"NULL"}}));
    EXPECT_TRUE(boxes.shown.empty());
}
