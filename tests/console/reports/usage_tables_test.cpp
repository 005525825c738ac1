// The mailbox usage, fax call and call handling data: decoding the unit's
// bytes (a damaged reply is refused whole) and writing the report database
// tables from the wrapper's copies.
#include "console/reports/tables/usage_tables.h"
#include "tests/console/reports/usage_test_support.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"
#include "tools/unitsim/handlers_reports_usage.h"

#include <gtest/gtest.h>

using namespace reports;
using unitsim::Bytes;
using usagetest::ReportDatabaseTest;

namespace {

// Checks usage, fax and call handling data in two stages, with simulator builders supplying the
// unit's bytes. The first group of tests decodes replies in memory and reads counts and column
// values from the records. The second loads the same kind of bytes into a slot of an open database
// wrapper, runs a writer, and reads the tables back through a separate SQLite connection. Mailbox
// capacity comes from a source function that outlives a single test, so the tests that set it
// clear it at their end.
unitsim::UsageMailbox Mailbox(uint32_t number) {
    return unitsim::sampleUsage(number);
}

}  // namespace

// Expected values come from the simulator's record, so builder and decoder must agree on the
// layout. The second mailbox, 106, shows that the decoder steps to the right place after a full
// record.
TEST(console_reports_UsageData, AMailboxUsageRecordDecodesEveryField) {
    unitsim::UsageMailbox m = Mailbox(105);
    m.firstName = "Anna-Lena Christiane";  // all 20 bytes, no padding
    const auto records = DecodeMbxUsageData(unitsim::mbxUsageData({m, Mailbox(106)}));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    const MbxUsageRecord& r = records->front();
    EXPECT_EQ(r.mailbox, 105u);
    EXPECT_EQ(r.mailboxDigits, "105");
    EXPECT_EQ(r.ownerFirstName, "Anna-Lena Christiane");
    EXPECT_EQ(r.ownerLastName, "Box105");
    EXPECT_EQ(r.ClearStamp().month, m.clearDate[1]);
    EXPECT_EQ(r.featureCounts[0], m.features[0]);
    EXPECT_EQ(r.featureCounts[4], m.features[4]);
    EXPECT_EQ(r.outCallCounts[1], m.outCounts[1]);
    EXPECT_EQ(r.outCallTimes[1], m.outTimes[1]);
    EXPECT_EQ(r.receivedMessages, m.received);
    EXPECT_EQ(r.deletedMessages, m.deleted);
    EXPECT_EQ(r.expiredMessages, m.expired);
    EXPECT_EQ(r.accesses[1].outCallTime, m.accesses[1].outCallTime);
    EXPECT_EQ(r.accesses[0].port, m.accesses[0].port);
    EXPECT_EQ(r.newMessageCount, m.newCount);
    EXPECT_EQ(r.externalDeliveryCount, m.externalCount);
    EXPECT_EQ(r.useSeconds, m.useSeconds);
    EXPECT_EQ((*records)[1].mailbox, 106u);
}

TEST(console_reports_UsageData, DamagedRepliesAreRefusedWhole) {
    const Bytes two = unitsim::mbxUsageData({Mailbox(101), Mailbox(102)});
    // The count is stored low byte first: 0x01 + 0x04 * 256 = 1025. The reply is then grown to 4
    // header bytes plus 1025 records of 212 bytes, so its length fits its count and only the bound
    // on the count can refuse it.
    Bytes tooMany = unitsim::mbxUsageData({});
    tooMany[0] = 0x01;
    tooMany[1] = 0x04;  // 1025 records
    tooMany.resize(4 + 1025 * 212, 0);
    Bytes fax = unitsim::faxCallData({8, 3, 1, 0, 0}, unitsim::sampleFaxCalls());
    Bytes faxTooMany = fax;
    // Byte 24 of the 32-byte fax header holds the number of entries; the entries follow it at 8
    // bytes apiece.
    faxTooMany[24] = 101;
    // The usage flag picks the decoder for a case. Cutting the fax data at 32 + 3 * 8 - 1 = 55
    // bytes leaves the third entry one byte short, and the whole reply is refused, not just that
    // entry.
    const struct {
        const char* name;
        Bytes data;
        bool usage;
    } cases[] = {
        {"usage: one byte short of its second record", Bytes(two.begin(), two.end() - 1), true},
        {"usage: no count", Bytes(1, 0), true},
        {"usage: 1025 records", tooMany, true},
        {"fax: shorter than the header", Bytes(fax.begin(), fax.begin() + 31), false},
        {"fax: the last entry cut", Bytes(fax.begin(), fax.begin() + 32 + 3 * 8 - 1), false},
        {"fax: 101 entries", faxTooMany, false},
    };
    for (const auto& c : cases) {
        // The checks in the loop are EXPECTs, so one failing case does not hide the others; the
        // trace tells which one failed.
        SCOPED_TRACE(c.name);
        if (c.usage)
            EXPECT_FALSE(DecodeMbxUsageData(c.data));
        else
            EXPECT_FALSE(DecodeFaxCallData(c.data));
    }
    // A count of 0 is an empty list, not an error.
    const auto none = DecodeMbxUsageData(unitsim::mbxUsageData({}));
    // A refused reply has no value at all, while an empty one has a value holding no records, so
    // both must be checked.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(console_reports_UsageData, AccessCountsTestMonthAndDayOnly) {
    unitsim::UsageMailbox m = Mailbox(101);
    // Entries start with year, month, day, hour and minute. Two of these five pass, because only
    // month and day decide.
    m.accesses = {
        {{8, 3, 1, 9, 0}, 1, 0, 0},     // counted
        {{0, 3, 2, 9, 0}, 1, 0, 0},     // year 0: still counted
        {{8, 0, 2, 9, 0}, 1, 0, 0},     // month 0: not
        {{8, 0xFF, 2, 9, 0}, 1, 0, 0},  // month 0xFF: not
        {{8, 3, 0xFF, 9, 0}, 1, 0, 0},  // day 0xFF: not
    };
    unitsim::UsageMailbox none = Mailbox(102);
    // A mailbox without accesses still gets its own 0, which keeps the counts in step with the
    // records.
    none.accesses.clear();
    const auto records = DecodeMbxUsageData(unitsim::mbxUsageData({m, none, Mailbox(103)}));
    ASSERT_TRUE(records);
    std::vector<uint32_t> counts;
    // The total is 2 + 0 + 2 = 4; the last 2 are the accesses the sample mailbox brings with it.
    EXPECT_EQ(CountSubscriberAccesses(*records, counts), 4u);
    EXPECT_EQ(counts, (std::vector<uint32_t>{2, 0, 2}));
}

TEST(console_reports_UsageData, ValuesOfTheMailboxUsageSource) {
    unitsim::UsageMailbox m = Mailbox(104);
    unitsim::UsageMailbox badDate = Mailbox(105);
    // Month 13 does not stop the decoding: the record is accepted and the date fails only when its
    // value is asked for.
    badDate.clearDate = {8, 13, 1, 0, 0};
    const auto records = DecodeMbxUsageData(unitsim::mbxUsageData({m, badDate}));
    ASSERT_TRUE(records);
    // The source is set after decoding, so the capacity cannot be part of the decoded record; it
    // is looked up by the mailbox's digits.
    SetMailboxCapacitySource([](const std::string& digits) -> std::optional<int32_t> {
        if (digits == "104") return 300;
        return std::nullopt;
    });
    // std::get throws when the variant holds another type, so these lines fix the type of a column
    // as well as its value.
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 0)), 104);
    EXPECT_EQ(std::get<std::string>(GetMbxUsageValue(*records, 0, 2)), "Box104");
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 5)), 300);
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 7)), m.features[1]);
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 18)), m.outTimes[3]);
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 24)), m.expired);
    EXPECT_EQ(std::get<int64_t>(GetMbxUsageValue(*records, 0, 25)), m.accessTotal);
    EXPECT_FALSE(std::get<std::string>(GetMbxUsageValue(*records, 0, 26)).empty());
    // The unit sends the year as an offset from 2000, so a year byte of 8 means 2008.
    const DeviceStamp clear{2000 + m.clearDate[0], m.clearDate[1], m.clearDate[2], m.clearDate[3], m.clearDate[4]};
    EXPECT_DOUBLE_EQ(std::get<DateValue>(GetMbxUsageValue(*records, 0, 3)).days, ToDateValue(clear));
    // A mailbox the document does not hold has no capacity; a clear date
    // that is no time has no date; rows and fields beyond the end are empty.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetMbxUsageValue(*records, 1, 5)));
    EXPECT_THROW(GetMbxUsageValue(*records, 1, 3), radurad::Exception);
    // Both indexes are one past the end: there are two records, and field 26 is the last one with
    // a value.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetMbxUsageValue(*records, 2, 0)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetMbxUsageValue(*records, 0, 27)));
    // Without this, later tests in the same process would still get this test's capacities.
    SetMailboxCapacitySource(nullptr);
}

TEST(console_reports_UsageData, CapacityOfAClassOfServiceMessageTime) {
    // The time is in minutes and the capacity in seconds: 5 * 60 = 300. The enumeration's text,
    // which stands in place of a number, gives 0.
    EXPECT_EQ(CapacityOfMessageTime("5"), 300);
    EXPECT_EQ(CapacityOfMessageTime(text::GetSectionText("PARAMETERS.ENUM", "IDCOSMbxCapMaxMessTime_Enum1")), 0);
}

// ---------------------------------------------------------------- writers

class console_reports_UsageTables : public ReportDatabaseTest {};

TEST_F(console_reports_UsageTables, UsageRowsWithTheirAccessesAndSkips) {
    unitsim::UsageMailbox a = Mailbox(104);
    // Year 0 is treated differently here than in the access count, which includes such an entry.
    a.accesses.push_back({{0, 4, 1, 9, 0}, 5, 1, 1});  // no year: not in the table
    unitsim::UsageMailbox outside = Mailbox(1234);     // one digit more than the unit's numbers
    unitsim::UsageMailbox unknown = Mailbox(107);      // not in the document
    SetMailboxCapacitySource([](const std::string& digits) -> std::optional<int32_t> {
        if (digits == "104") return 300;
        // The mailbox outside the range has a capacity, so its missing row can only come from its
        // number.
        if (digits == "1234") return 60;
        return std::nullopt;
    });
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kMailboxUsage, unitsim::mbxUsageData({a, outside, unknown})));
    // Starting at -1 shows that the writer sets the count itself.
    int failures = -1;
    // The result is true even though one record fails; a caller has to look at the count to learn
    // of it.
    EXPECT_TRUE(WriteMbxUsageRecords(db, failures));
    EXPECT_EQ(failures, 1);  // the unknown mailbox; the one outside is skipped
    // Rows opens its own connection while db is still open, so it sees only what the writer has
    // committed.
    const auto rows = Rows(
        "SELECT MailboxNo, OwnerFirstName, OwnerLastName, NewMsgCount, MbxUseSec, MbxCapacity, FeatCntEM,"
        " OutCallTimeLC, ExpMsgCounts, SubsAcsTotal FROM TMbxUsageReport");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"104", "Owner", "Box104", std::to_string(a.newCount),
                                                 std::to_string(a.useSeconds), "300", std::to_string(a.features[0]),
                                                 std::to_string(a.outTimes[1]), std::to_string(a.expired),
                                                 std::to_string(a.accessTotal)}));
    const auto access = Rows(
        "SELECT MailboxNo, PortNo, ExitStatus, OutCallTime, SubsDate IS NOT NULL,"
        " SubsDateTime FROM TSubsAccessInfo ORDER BY rowid");
    // Mailbox 104 has three accesses, and the one without a year is left out.
    ASSERT_EQ(access.size(), 2u);
    EXPECT_EQ(access[0][0], "104");
    EXPECT_EQ(access[0][1], std::to_string(a.accesses[0].port));
    EXPECT_EQ(access[1][3], std::to_string(a.accesses[1].outCallTime));
    EXPECT_EQ(access[1][4], "1");
    const DeviceStamp first{2000 + a.accesses[0].time[0], a.accesses[0].time[1], a.accesses[0].time[2],
                            a.accesses[0].time[3], a.accesses[0].time[4]};
    // The date comes back as text with limited digits, hence the tolerance of 1e-9 days, less than
    // a tenth of a millisecond.
    EXPECT_NEAR(std::stod(access[0][5]), ToDateValue(first), 1e-9);
    // A mailbox without a capacity is only counted; no message box appears for it.
    EXPECT_TRUE(boxes.shown.empty());
    SetMailboxCapacitySource(nullptr);
}

// The store of a mailbox's last access row failing (here the only one) is
// the accesses failing: the usage row is not written and counts as failed,
// not as written without its accesses.
TEST_F(console_reports_UsageTables, AnAccessRowThatIsNotStoredFailsItsUsageRecord) {
    unitsim::UsageMailbox a = Mailbox(104);
    a.accesses.resize(1);
    unitsim::UsageMailbox b = Mailbox(105);
    b.accesses.clear();
    SetMailboxCapacitySource([](const std::string&) -> std::optional<int32_t> { return 60; });
    // The trigger makes SQLite abort inserts into the access table with this message, while the
    // usage table stays writable.
    Rows("CREATE TRIGGER NoAccess BEFORE INSERT ON TSubsAccessInfo BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kMailboxUsage, unitsim::mbxUsageData({a, b})));
    int failures = -1;
    EXPECT_TRUE(WriteMbxUsageRecords(db, failures));
    EXPECT_EQ(failures, 1);
    // Mailbox 105 has no accesses to store, so the trigger does not touch it; its row also shows
    // that the writer goes on after a failed record.
    EXPECT_EQ(Rows("SELECT MailboxNo FROM TMbxUsageReport"), (std::vector<std::vector<std::string>>{{"105"}}));
    EXPECT_TRUE(Rows("SELECT * FROM TSubsAccessInfo").empty());
    ASSERT_EQ(boxes.shown.size(), 1u) << "the database's error is shown";
    EXPECT_NE(boxes.shown[0].first.find("disk full"), std::string::npos) << boxes.shown[0].first;
    SetMailboxCapacitySource(nullptr);
}

TEST_F(console_reports_UsageTables, WithoutDataOrBeyondTheBoundNothingIsWritten) {
    CADODatabaseWrapper db(&boxes);
    db.Open();
    int failures = -1;
    // No slot has been filled yet, so all three writers return false, unlike a run whose single
    // records fail.
    EXPECT_FALSE(WriteMbxUsageRecords(db, failures));
    EXPECT_FALSE(WriteFaxCallRecords(db, failures));
    EXPECT_FALSE(WriteCallHandlingStatistics(db));

    Bytes fax = unitsim::faxCallData({8, 3, 1, 0, 0}, {});
    // Setting the slot accepts these bytes; the bound of 100 entries is applied when the writer
    // runs.
    fax[24] = 101;
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kFaxCalls, fax));
    EXPECT_FALSE(WriteFaxCallRecords(db, failures));
    EXPECT_TRUE(Rows("SELECT * FROM TFaxCallReport").empty());
}

TEST_F(console_reports_UsageTables, AHundredFaxEntriesAreWrittenWithPortsFromOne) {
    std::vector<unitsim::FaxCall> calls;
    // One hundred is the largest count accepted. The day stays within 1 to 28 and the minute below
    // 60, so the dates are valid.
    for (uint8_t i = 0; i < 100; ++i)
        calls.push_back({{8, 3, static_cast<uint8_t>(1 + i % 28), 10, static_cast<uint8_t>(i % 60)},
                         static_cast<uint8_t>(i % 24),
                         static_cast<uint8_t>(i % 3),
                         1});
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kFaxCalls, unitsim::faxCallData({8, 3, 1, 0, 0}, calls)));
    int failures = -1;
    EXPECT_TRUE(WriteFaxCallRecords(db, failures));
    EXPECT_EQ(failures, 0);
    const auto rows = Rows("SELECT PortNo, RecvStatus, NotifStatus, FaxDate IS NOT NULL FROM TFaxCallReport");
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "0", "1", "1"}));
    // Ports are sent from 0 and stored from 1: entry 23 has port 23 and is stored as 24, entry 24
    // has 24 % 24 = 0 and is stored as 1.
    EXPECT_EQ(rows[23][0], "24");
    EXPECT_EQ(rows[24][0], "1");
}

TEST_F(console_reports_UsageTables, CallHandlingCountersSkipTheUnshownWord) {
    std::array<uint32_t, 25> counters{};
    // Each counter gets its own value, 100 plus its index, so a column filled from the wrong word
    // shows at once.
    for (size_t i = 0; i < counters.size(); ++i) counters[i] = static_cast<uint32_t>(100 + i);
    Bytes block = unitsim::callHandlingData({8, 3, 1, 0, 0}, counters);
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kCallHandling, block));
    EXPECT_TRUE(WriteCallHandlingStatistics(db));
    const auto rows = Rows(
        "SELECT CallerDialedGreet, LeftMsgSubs, CallConnectHold, HoldAbandon, Discn FROM "
        "TCallHandlingStatisticsReport");
    ASSERT_EQ(rows.size(), 1u);
    // Counter i sits at byte 8 + 4i; the word at 76 (counter 17) is no column.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"100", "107", "116", "118", "124"}));
}

// A row the database refuses fails its writer in every table of these kinds:
// the usage record, the fax entry and the call handling row count as failed,
// with the database's error shown, never as written.
TEST_F(console_reports_UsageTables, ARowTheDatabaseRefusesFailsItsWriter) {
    struct Case {
        const char* table;
        int slot;
    };
    const Case cases[] = {
        {"TMbxUsageReport", CADODatabaseWrapper::kMailboxUsage},
        {"TFaxCallReport", CADODatabaseWrapper::kFaxCalls},
        {"TCallHandlingStatisticsReport", CADODatabaseWrapper::kCallHandling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        boxes.shown.clear();
        // The database lasts through all the cases, so the previous case's trigger must go before
        // the next one is created under the same name.
        Rows("DROP TRIGGER IF EXISTS Refuse");
        Rows(std::string("CREATE TRIGGER Refuse BEFORE INSERT ON ") + c.table +
             " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        // With a capacity for any mailbox, the usage record can't fail for lack of one, which
        // leaves the trigger as the cause.
        SetMailboxCapacitySource([](const std::string&) -> std::optional<int32_t> { return 60; });
        CADODatabaseWrapper db(&boxes);
        db.Open();
        ASSERT_TRUE(db.IsOpen());
        int failures = -1;
        if (c.slot == CADODatabaseWrapper::kMailboxUsage) {
            ASSERT_TRUE(db.SetSlotData(c.slot, unitsim::mbxUsageData({Mailbox(104)})));
            // The usage and fax writers return true and report the refused row in the count.
            EXPECT_TRUE(WriteMbxUsageRecords(db, failures));
            EXPECT_EQ(failures, 1);
        } else if (c.slot == CADODatabaseWrapper::kFaxCalls) {
            ASSERT_TRUE(db.SetSlotData(c.slot, unitsim::faxCallData({8, 3, 1, 0, 0}, {{{8, 3, 2, 10, 5}, 1, 0, 1}})));
            EXPECT_TRUE(WriteFaxCallRecords(db, failures));
            EXPECT_EQ(failures, 1);
        } else {
            std::array<uint32_t, 25> counters{};
            ASSERT_TRUE(db.SetSlotData(c.slot, unitsim::callHandlingData({8, 3, 1, 0, 0}, counters)));
            // This writer stores a single row and has no count, so its result alone reports the
            // refusal.
            EXPECT_FALSE(WriteCallHandlingStatistics(db));
        }
        EXPECT_TRUE(Rows(std::string("SELECT * FROM ") + c.table).empty());
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(boxes.shown.empty()) << "the database's error is shown";
        EXPECT_NE(boxes.shown.back().first.find("disk full"), std::string::npos) << boxes.shown.back().first;
        SetMailboxCapacitySource(nullptr);
    }
}
