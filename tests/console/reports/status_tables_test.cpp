// The message status, subscriber status and security information data:
// decoding the unit's bytes (a damaged reply is refused whole), the values
// the report sources serve, and the report database tables.
#include "console/reports/tables/status_tables.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"
#include "tests/console/reports/usage_test_support.h"
#include "tools/unitsim/handlers_reports_usage.h"

#include <gtest/gtest.h>

using namespace reports;
using unitsim::Bytes;
using usagetest::ReportDatabaseTest;

namespace {

// The stamp is year since 2000, month, day, hour, minute and second, so day 2 means 2 March 2008,
// 10:05:30. The length is 10 + id, which lets a test recognise a message by its length.
unitsim::StatusMessage Message(uint8_t id, uint8_t day) {
    return {id, {8, 3, day, 10, 5, 30}, "5551234", "Caller", static_cast<uint16_t>(10 + id)};
}

// New messages get ids from 1 and saved ones from 10, so the two ranges stay apart up to nine new
// messages. StatusBox(102, 3, 2) holds the ids 1, 2, 3 and 10, 11.
unitsim::StatusMailbox StatusBox(uint32_t mailbox, int fresh, int saved) {
    unitsim::StatusMailbox m;
    m.mailbox = mailbox;
    m.firstName = "Owner";
    m.lastName = "Box" + std::to_string(mailbox);
    for (int i = 0; i < fresh; ++i) m.newMessages.push_back(Message(static_cast<uint8_t>(i + 1), 2));
    for (int i = 0; i < saved; ++i) m.savedMessages.push_back(Message(static_cast<uint8_t>(10 + i), 3));
    return m;
}

}  // namespace

TEST(console_reports_StatusData, MessageStatusMailboxesWithTheirMessages) {
    unitsim::StatusMailbox full = StatusBox(103, 1, 1);
    full.firstName = "Maximilian Alexander";  // 20 bytes, no padding
    full.lastName.clear();                    // a name starting with 0xFF
    const Bytes data = unitsim::messageStatusData({StatusBox(101, 0, 0), StatusBox(102, 3, 2), full});
    const auto loaded = LoadMessageStatusData(data);
    ASSERT_TRUE(loaded);
    // The mailboxes vary in size with their messages. Ending exactly at the last byte shows that
    // each one was measured correctly, including the one without messages.
    EXPECT_EQ(loaded->consumed, data.size());
    ASSERT_EQ(loaded->mailboxes.size(), 3u);
    EXPECT_TRUE(loaded->mailboxes[0].messages.empty());
    const MessageStatusMailbox& b = loaded->mailboxes[1];
    EXPECT_EQ(b.mailbox, 102u);
    EXPECT_EQ(b.newMessages, 3);
    EXPECT_EQ(b.savedMessages, 2);
    ASSERT_EQ(b.messages.size(), 5u);
    EXPECT_EQ(b.messages[3].messageId, 10);  // the saved ones follow the new ones
    EXPECT_EQ(b.messages[0].callerDigits, "5551234");
    EXPECT_EQ(b.messages[0].callerDial, "5551234");
    EXPECT_EQ(b.messages[0].callerName, "Caller");
    // Index 4 is the second saved message, id 11, and Message gave it the length 10 + 11 = 21.
    EXPECT_EQ(b.messages[4].length, 21);
    EXPECT_EQ(loaded->mailboxes[2].ownerFirstName, "Maximilian Alexander");
    EXPECT_EQ(loaded->mailboxes[2].ownerLastName, "");
}

TEST(console_reports_StatusData, DamagedRepliesAreRefusedWhole) {
    const Bytes status = unitsim::messageStatusData({StatusBox(101, 1, 0), StatusBox(102, 2, 1)});
    Bytes moreMailboxes = status;
    // Raises the count at the start from 2 to 3 while the data still holds two mailboxes, so
    // reading the third runs past the end.
    moreMailboxes[0] = 3;
    const Bytes subscribers =
        unitsim::subscriberStatusData({unitsim::sampleSubscriber(101), unitsim::sampleSubscriber(102)});
    const Bytes security = unitsim::securityInfoData({unitsim::sampleSecurity(101), unitsim::sampleSecurity(102)});
    const struct {
        const char* name;
        int kind;  // 0 message status, 1 subscriber status, 2 security
        Bytes data;
    } cases[] = {
        {"message status: the last message cut", 0, Bytes(status.begin(), status.end() - 1)},
        {"message status: a mailbox more than it holds", 0, moreMailboxes},
        {"message status: no count", 0, Bytes(1, 0)},
        {"subscriber status: the last record cut", 1, Bytes(subscribers.begin(), subscribers.end() - 1)},
        {"security: the last record cut", 2, Bytes(security.begin(), security.end() - 1)},
        {"security: no count", 2, Bytes()},
    };
    // Each decoder must return an empty result, not the records it had read before the damage; one
    // missing byte at the very end is enough. A reply too short to hold the count is refused as
    // well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == 0) EXPECT_FALSE(LoadMessageStatusData(c.data));
        if (c.kind == 1) EXPECT_FALSE(DecodeSubscriberStatusData(c.data));
        if (c.kind == 2) EXPECT_FALSE(DecodeSecurityInfoData(c.data));
    }
}

TEST(console_reports_StatusData, SourceValuesOfTheLastAccessStamps) {
    unitsim::SubscriberStatus accessed = unitsim::sampleSubscriber(101);
    accessed.lastAccess = {8, 3, 4, 11, 20};
    // Eight different values reveal a shifted or swapped greeting: field 4 must give the first, 1,
    // and field 11 the last, 8.
    accessed.greetings = {1, 2, 3, 4, 5, 6, 7, 8};
    unitsim::SubscriberStatus never = unitsim::sampleSubscriber(102);
    never.lastAccess = {8, 0, 4, 11, 20};  // month 0: never accessed
    const auto subscribers = DecodeSubscriberStatusData(unitsim::subscriberStatusData({accessed, never}));
    ASSERT_TRUE(subscribers);
    // Field 0 is the position of the record in the list, counted from 0, so the record at index 1
    // gives 1.
    EXPECT_EQ(std::get<int64_t>(GetSubscriberStatusValue(*subscribers, 1, 0)), 1);
    EXPECT_EQ(std::get<int64_t>(GetSubscriberStatusValue(*subscribers, 0, 1)), 101);
    EXPECT_EQ(std::get<int64_t>(GetSubscriberStatusValue(*subscribers, 0, 4)), 1);
    EXPECT_EQ(std::get<int64_t>(GetSubscriberStatusValue(*subscribers, 0, 11)), 8);
    EXPECT_FALSE(std::get<std::string>(GetSubscriberStatusValue(*subscribers, 0, 14)).empty());
    // The year byte 8 becomes 2008. The value counts in days, with the time of day as its
    // fraction.
    EXPECT_DOUBLE_EQ(std::get<DateValue>(GetSubscriberStatusValue(*subscribers, 0, 15)).days,
                     ToDateValue({2008, 3, 4, 11, 20}));
    // Both the text (14) and the date (15) of the last access are left without a value when the
    // month is 0. A date made from the remaining bytes would show an access that never took place.
    for (size_t field : {14u, 15u}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(GetSubscriberStatusValue(*subscribers, 1, field)));
    }
    // The list has two records, so index 2 lies just past its end and must give no value instead
    // of reading beyond it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetSubscriberStatusValue(*subscribers, 2, 0)));

    unitsim::SecurityInfo badMonth = unitsim::sampleSecurity(103);
    // 0xFF is not zero, so the month passes as set, but no date can be made from it. That is the
    // case in which both stamp fields throw.
    badMonth.lastAccess = {8, 0xFF, 4, 11, 20};
    unitsim::SecurityInfo none = unitsim::sampleSecurity(104);
    none.lastAccess = {8, 3, 0, 11, 20};
    const auto security = DecodeSecurityInfoData(unitsim::securityInfoData({badMonth, none}));
    ASSERT_TRUE(security);
    // Month and day set but no time: no value; month or day 0: an empty
    // text and no date.
    EXPECT_THROW(GetSecurityInfoValue(*security, 0, 4), radurad::Exception);
    EXPECT_THROW(GetSecurityInfoValue(*security, 0, 5), radurad::Exception);
    // This differs from the subscriber source above, whose text field has no value at all in the
    // same situation; here it is an empty string.
    EXPECT_EQ(std::get<std::string>(GetSecurityInfoValue(*security, 1, 4)), "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetSecurityInfoValue(*security, 1, 5)));
    EXPECT_FALSE(std::get<std::string>(GetSecurityInfoValue(*security, 1, 2)).empty());
    EXPECT_EQ(std::get<int64_t>(GetSecurityInfoValue(*security, 1, 6)), none.accessTotal);
    EXPECT_EQ(std::get<int64_t>(GetSecurityInfoValue(*security, 1, 8)), none.passwordFailures);
}

// ---------------------------------------------------------------- writers

class console_reports_StatusTables : public ReportDatabaseTest {};

TEST_F(console_reports_StatusTables, MessagesHangUnderTheirMailboxRow) {
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    const auto data = LoadMessageStatusData(
        unitsim::messageStatusData({StatusBox(101, 0, 0), StatusBox(102, 3, 2), StatusBox(103, 1, 0)}));
    // Starts at -1 so that the check for 0 also proves that the writer sets the count itself.
    int failed = -1;
    EXPECT_TRUE(WriteMessageStatusRecords(db, data, failed, &boxes));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(boxes.shown.empty());
    const auto parents = Rows("SELECT MsgMbxRecord_ID, MailboxNo FROM TMessageStatusReport ORDER BY MailboxNo");
    ASSERT_EQ(parents.size(), 3u);
    // The LEFT JOIN keeps mailbox 101, which has no messages, and COUNT(m.MessageID) skips the
    // NULL it gets there, giving 0. An inner join would drop that row and hide a missing or extra
    // mailbox.
    const auto counts = Rows(
        "SELECT p.MailboxNo, COUNT(m.MessageID) FROM TMessageStatusReport p LEFT JOIN TMsgStatusInfo m"
        " ON m.MsgMbxRecord_ID = p.MsgMbxRecord_ID GROUP BY p.MailboxNo ORDER BY p.MailboxNo");
    EXPECT_EQ(counts, (std::vector<std::vector<std::string>>{{"101", "0"}, {"102", "5"}, {"103", "1"}}));
    // Id 10 is the first saved message, and only mailbox 102 has saved ones, so exactly one row
    // matches. Its length is 10 + 10 = 20.
    const auto message = Rows(
        "SELECT MessageID, CallerId_MbxNo, CallerIdName, MsgLength, MsgDate IS NOT NULL, MsgDateTime"
        " FROM TMsgStatusInfo WHERE MessageID = 10");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0][1], "5551234");
    EXPECT_EQ(message[0][3], "20");
    EXPECT_EQ(message[0][4], "1");
    // The seconds of the message time count.
    EXPECT_NEAR(std::stod(message[0][5]), ToDateValue({2008, 3, 3, 10, 5}) + 30.0 / 86400, 1e-9);
}

TEST_F(console_reports_StatusTables, NoListAndEmptyList) {
    CADODatabaseWrapper db(&boxes);
    db.Open();
    int failed = -1;
    // No list means the reply could not be decoded, and that is a failure. An empty list is a
    // valid reply from a unit without mailboxes: it succeeds, writes nothing and sets the failure
    // count to 0.
    EXPECT_FALSE(WriteMessageStatusRecords(db, std::nullopt, failed, &boxes));
    EXPECT_TRUE(WriteMessageStatusRecords(db, LoadMessageStatusData(unitsim::messageStatusData({})), failed, &boxes));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(Rows("SELECT * FROM TMessageStatusReport").empty());
    // These two writers take their data from a slot of the database object. None was set in this
    // test, so they have nothing to decode and return false.
    EXPECT_FALSE(WriteSubscriberStatusRecords(db, failed));
    EXPECT_FALSE(WriteSecurityInfoRecords(db, failed));
}

TEST_F(console_reports_StatusTables, FailedMailboxesAreToldOnceAfterAll) {
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    // A database without the message table: every mailbox with messages fails.
    ASSERT_TRUE(db.EmptyTable("TMsgStatusInfo"));
    // The table is dropped through a second connection while the wrapper is already open, so the
    // failure appears when the messages are written and not in Open.
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_exec(raw, "DROP TABLE TMsgStatusInfo", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const auto data = LoadMessageStatusData(
        unitsim::messageStatusData({StatusBox(101, 1, 0), StatusBox(102, 0, 0), StatusBox(103, 0, 1)}));
    int failed = -1;
    EXPECT_TRUE(WriteMessageStatusRecords(db, data, failed, &boxes));
    // Mailboxes 101 and 103 have one message each and fail; 102 has none and doesn't need the
    // missing table. The writer still returns true, so a caller has to look at the count to learn
    // of the two failures.
    EXPECT_EQ(failed, 2);
    const auto warning = text::GetTranslatedText("IDMsgADODatabaseWrapper_cpp3");
    // Other boxes may be shown along the way, so only those with this warning are counted: one for
    // both failed mailboxes together.
    EXPECT_EQ(std::count_if(boxes.shown.begin(), boxes.shown.end(), [&](const auto& b) { return b.first == warning; }),
              1);
}

TEST_F(console_reports_StatusTables, SubscriberAndSecurityRowsWithNullDates) {
    std::vector<unitsim::SubscriberStatus> subscribers;
    std::vector<unitsim::SecurityInfo> security;
    // Fills both reports with 1024 records, mailboxes 1000 to 2023. This is the largest number
    // accepted; the next test goes one above it.
    for (uint32_t m = 1000; m < 1000 + 1024; ++m) {
        subscribers.push_back(unitsim::sampleSubscriber(m));
        security.push_back(unitsim::sampleSecurity(m));
    }
    subscribers[0].lastAccess = {8, 3, 0, 0, 0};  // day 0: no date
    CADODatabaseWrapper db(&boxes);
    db.Open();
    // The slots take the raw reply. The writers decode it themselves, so the slots must be filled
    // before they are called.
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kSubscriberStatus, unitsim::subscriberStatusData(subscribers)));
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kSecurityInformation, unitsim::securityInfoData(security)));
    int failed = -1;
    EXPECT_TRUE(WriteSubscriberStatusRecords(db, failed));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(WriteSecurityInfoRecords(db, failed));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TSubscriberStatusReport")[0][0], "1024");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TSecurityInfoReport")[0][0], "1024");
    const auto first = Rows(
        "SELECT MailboxNo, OwnerLastName, PersBusyGreeting, PasswdChangeFlag, LastSubscriberAccessDate,"
        " LastSubscriberAccessTime FROM TSubscriberStatusReport WHERE MailboxNo = 1000");
    ASSERT_EQ(first.size(), 1u);
    // Rows gives the text NULL for a null column, so the last two entries are null dates and not
    // empty strings.
    EXPECT_EQ(first[0], (std::vector<std::string>{"1000", "Box1000", "0", "0", "NULL", "NULL"}));
    // Mailbox 1001 was accessed; 1003 never was (every third mailbox).
    EXPECT_EQ(
        Rows("SELECT LastSubscriberAccessDate IS NOT NULL FROM TSubscriberStatusReport WHERE MailboxNo = 1001")[0][0],
        "1");
    // A mailbox without an access still gets its row with its counters. Both forms of the last
    // access are NULL, while the date of the password change, a separate stamp, is kept.
    const auto noAccess = Rows(
        "SELECT SubscriberAccessTotal, NoLogin, NoPassFailNum, AccessLastDate, DateMbxAccessLast,"
        " PassChangeLastDate IS NOT NULL FROM TSecurityInfoReport WHERE MailboxNo = 1003");
    ASSERT_EQ(noAccess.size(), 1u);
    EXPECT_EQ(noAccess[0], (std::vector<std::string>{"13", "3", "0", "NULL", "NULL", "1"}));
}

TEST_F(console_reports_StatusTables, MoreThan1024RecordsAreRefused) {
    Bytes data = unitsim::subscriberStatusData({});
    // The count is held low byte first: 0x01 and 0x04 make 0x0401, which is 1025.
    data[0] = 0x01;
    data[1] = 0x04;
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.SetSlotData(CADODatabaseWrapper::kSubscriberStatus, data));
    int failed = -1;
    EXPECT_FALSE(WriteSubscriberStatusRecords(db, failed));
    EXPECT_TRUE(Rows("SELECT * FROM TSubscriberStatusReport").empty());
}
