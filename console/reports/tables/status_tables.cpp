/*
 * Turns message status, subscriber status and security data from the device into records, then
 * delivers them as database rows and, for the last two kinds, also as single values picked by row
 * and field index. Decoding finishes before any row is written, so data shorter than its own
 * counts gives no records instead of a partial set. The batch writers count a record that fails
 * and carry on with the next. Message status is nested: the mailbox row is stored first, and its
 * row id then links the message rows to it.
 */
#include "console/reports/tables/status_tables.h"

#include "console/reports/report_field_readers.h"
#include "console/reports/report_kinds.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"

namespace reports {

namespace {

// Little-endian read: bytes 2C 01 give 300. There is no bounds check here, so callers must make
// sure that at + 1 lies inside the span.
uint16_t StatusTableU16At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The first byte counts years from 2000, so 24 means 2024; month, day, hour and minute follow.
DeviceStamp StampOf(const std::array<uint8_t, 5>& s) {
    return {2000 + s[0], s[1], s[2], s[3], s[4]};
}

// Tells a stamp that was filled in from an empty one. It is no validity check: month 13 passes.
bool MonthAndDaySet(const std::array<uint8_t, 5>& s) {
    return s[1] != 0 && s[2] != 0;
}

// Gives empty text for a stamp that does not convert to a valid time, so callers can pass
// unchecked stamps.
std::string DateOnlyText(const DeviceStamp& stamp) {
    const DeviceTime t = ToDeviceTime(stamp);
    if (t.state != DeviceTime::State::kValid) return {};
    std::tm tm{};
    localtime_r(&t.value, &tm);
    return CReportDate(tm, false).GetText();
}

// Shared decoder for data made of a 16-bit count and records of one fixed size. The total length
// is checked once, before the loop, which lets the decode callbacks read at fixed offsets without
// checks of their own. Bytes after the last counted record are ignored, and a count of 0 gives an
// empty list, not nullopt.
template <class Record, class Decode>
std::optional<std::vector<Record>> DecodeCounted(std::span<const uint8_t> data, size_t size, Decode decode) {
    if (data.size() < 2) return std::nullopt;
    const size_t count = StatusTableU16At(data, 0);
    if (data.size() < kStatusRecordsAt + count * size) return std::nullopt;
    std::vector<Record> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.push_back(decode(data.subspan(kStatusRecordsAt + i * size, size)));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- message status

std::optional<MessageStatusData> LoadMessageStatusData(std::span<const uint8_t> data) {
    // Mailbox entries vary in length, because each header is followed by its own messages. The
    // position therefore has to be carried from one mailbox to the next, and DecodeCounted cannot
    // be used. Any shortfall discards everything read so far.
    if (data.size() < 2) return std::nullopt;
    const size_t count = StatusTableU16At(data, 0);
    MessageStatusData out;
    size_t at = kMessageStatusRecordsAt;
    for (size_t i = 0; i < count; ++i) {
        if (data.size() < at + kMessageStatusMailboxSize) return std::nullopt;
        const auto h = data.subspan(at, kMessageStatusMailboxSize);
        MessageStatusMailbox m;
        m.mailbox = BcdNumber(h.subspan(0, 3));
        m.ownerFirstName = NameText(h.subspan(4, 20));
        m.ownerLastName = NameText(h.subspan(24, 20));
        m.newMessages = StatusTableU16At(h, 44);
        m.savedMessages = StatusTableU16At(h, 46);
        // The two counts share one run of messages, new ones first: 2 new and 3 saved mean five
        // messages, with the saved ones at indexes 2 to 4. WriteMessageRows depends on this order.
        const size_t messages = size_t{m.newMessages} + m.savedMessages;
        at += kMessageStatusMailboxSize;
        if (data.size() < at + messages * kMessageStatusMessageSize) return std::nullopt;
        for (size_t k = 0; k < messages; ++k) {
            const auto b = data.subspan(at + k * kMessageStatusMessageSize, kMessageStatusMessageSize);
            MessageStatusMessage msg;
            msg.messageId = b[0];
            // Six bytes here, one more than the stamps elsewhere in this file: the last one holds
            // the seconds.
            std::copy_n(b.begin() + 1, 6, msg.time.begin());
            // The same ten bytes are read twice, once as plain digits and once as a dial sequence.
            // The table writer below stores only the digits.
            msg.callerDigits = BcdDigitText(b.subspan(8, 10));
            msg.callerDial = DialSequenceText(b.subspan(8, 10));
            msg.callerName = NameText(b.subspan(18, 20));
            msg.length = StatusTableU16At(b, 38);
            m.messages.push_back(std::move(msg));
        }
        at += messages * kMessageStatusMessageSize;
        out.mailboxes.push_back(std::move(m));
    }
    // Tells the caller how many bytes the data took up, so trailing bytes can be noticed. With no
    // mailboxes it is simply the offset where records would start, which is not compared with the
    // data size.
    out.consumed = count ? at : kMessageStatusRecordsAt;
    return out;
}

// ---------------------------------------------------------------- subscriber status and security

std::optional<std::vector<SubscriberStatusRecord>> DecodeSubscriberStatusData(std::span<const uint8_t> data) {
    // Fixed offsets within one record: mailbox in bytes 0 to 2, names from 4 and 24, eight
    // greeting flags at 44 to 51, two single flags, then the five-byte stamp at 54 to 58.
    return DecodeCounted<SubscriberStatusRecord>(data, kSubscriberStatusRecordSize, [](std::span<const uint8_t> b) {
        SubscriberStatusRecord r;
        r.mailbox = BcdNumber(b.subspan(0, 3));
        r.ownerFirstName = NameText(b.subspan(4, 20));
        r.ownerLastName = NameText(b.subspan(24, 20));
        std::copy_n(b.begin() + 44, 8, r.greetings.begin());
        r.ownNameRecorded = b[52];
        r.passwordChanged = b[53];
        std::copy_n(b.begin() + 54, 5, r.lastAccess.begin());
        return r;
    });
}

std::optional<std::vector<SecurityInfoRecord>> DecodeSecurityInfoData(std::span<const uint8_t> data) {
    return DecodeCounted<SecurityInfoRecord>(data, kSecurityInfoRecordSize, [](std::span<const uint8_t> b) {
        SecurityInfoRecord r;
        r.mailbox = BcdNumber(b.subspan(0, 3));
        // Both stamps take five bytes, at 4 to 8 and 10 to 14; bytes 9 and 15 are skipped, and the
        // counters start at 16.
        std::copy_n(b.begin() + 4, 5, r.lastPasswordChange.begin());
        std::copy_n(b.begin() + 10, 5, r.lastAccess.begin());
        r.accessTotal = StatusTableU16At(b, 16);
        r.noLogin = StatusTableU16At(b, 18);
        r.passwordFailures = StatusTableU16At(b, 20);
        return r;
    });
}

// An unset stamp gives an empty column value instead of a made-up date. Only zero month or day
// counts as unset; other impossible dates are passed on to the conversion.
ColumnValue StampDateValue(const std::array<uint8_t, 5>& stamp) {
    if (!MonthAndDaySet(stamp)) return {};
    return DateValue{ToDateValue(StampOf(stamp))};
}

// Overload for the raw five-byte stamp. It is stricter than StampDateValue, since a stamp that is
// set but not a valid time also gives empty text.
std::string StampDateText(const std::array<uint8_t, 5>& stamp) {
    return MonthAndDaySet(stamp) ? DateOnlyText(StampOf(stamp)) : std::string();
}

// The position of a name is the field index that GetSubscriberStatusValue switches on, so
// reordering this list means changing the switch as well. The null pointer marks the end.
const char* const kSubscriberStatusFields[] = {"SubscriberStatus_ID",
                                               "MailboxNo",
                                               "OwnerFirstName",
                                               "OwnerLastName",
                                               "PersNoAnswerGreeting",
                                               "PersBusyGreeting",
                                               "PersAfterHourGreeting",
                                               "PersCallerID1Greeting",
                                               "PersCallerID2Greeting",
                                               "PersCallerID3Greeting",
                                               "PersCallerID4Greeting",
                                               "PersTemporaryGreeting",
                                               "OwnNameRecFlag",
                                               "PasswdChangeFlag",
                                               "LastSubscriberAccessDate",
                                               "LastSubscriberAccessTime",
                                               nullptr};

// Positions match the cases of GetSecurityInfoValue. Each stamp takes two neighbouring fields,
// first the text and then the date value.
const char* const kSecurityInfoFields[] = {"SecurityInfo_ID",       "MailboxNo",
                                           "PassChangeLastDate",    "DateMbxPassChgLast",
                                           "AccessLastDate",        "DateMbxAccessLast",
                                           "SubscriberAccessTotal", "NoLogin",
                                           "NoPassFailNum",         nullptr};

// Answers from the decoded records without touching the database. A row or field outside the range
// gives an empty value, not an error.
RowValue GetSubscriberStatusValue(const std::vector<SubscriberStatusRecord>& records, size_t row, size_t field) {
    if (row >= records.size()) return {};
    const SubscriberStatusRecord& r = records[row];
    switch (field) {
        case 0:
            // The row index, starting at 0, stands in for an ID, as the records carry none.
            return static_cast<int32_t>(row);
        case 1:
            return static_cast<int32_t>(r.mailbox);
        case 2:
            return r.ownerFirstName;
        case 3:
            return r.ownerLastName;
        case 12:
            return int32_t{r.ownNameRecorded};
        case 13:
            return int32_t{r.passwordChanged};
        case 14:
        case 15: {
            // One check serves both the text and the value field, so an unusable stamp leaves the
            // two empty together.
            const auto stamp = ValidDeviceStamp(r.lastAccess);
            if (!stamp) return {};
            if (field == 15) return DateValue{ToDateValue(*stamp)};
            std::string text = DateOnlyText(*stamp);
            if (text.empty()) return {};
            return text;
        }
        default:
            // Fields 4 to 11 map to greetings 0 to 7: field 6 reads greetings[2], the after-hour
            // one.
            if (field >= 4 && field <= 11) return int32_t{r.greetings[field - 4]};
            return {};
    }
}

// Works like GetSubscriberStatusValue except for stamps: one that is set but impossible throws
// here instead of giving an empty value, so callers must be ready for ReportTimeRangeError.
RowValue GetSecurityInfoValue(const std::vector<SecurityInfoRecord>& records, size_t row, size_t field) {
    if (row >= records.size()) return {};
    const SecurityInfoRecord& r = records[row];
    // A stamp with a month and a day must be a real time.
    auto stampValue = [](const std::array<uint8_t, 5>& s, bool text) -> RowValue {
        // An unset stamp still keeps the field's kind: empty text for the text field, no value for
        // the date field.
        if (!MonthAndDaySet(s)) return text ? RowValue(std::string()) : RowValue();
        const auto stamp = ValidDeviceStamp(s);
        if (!stamp) throw ReportTimeRangeError();
        if (text) return DateOnlyText(*stamp);
        return DateValue{ToDateValue(*stamp)};
    };
    switch (field) {
        case 0:
            return static_cast<int32_t>(row);
        case 1:
            return static_cast<int32_t>(r.mailbox);
        case 2:
            return stampValue(r.lastPasswordChange, true);
        case 3:
            return stampValue(r.lastPasswordChange, false);
        case 4:
            return stampValue(r.lastAccess, true);
        case 5:
            return stampValue(r.lastAccess, false);
        case 6:
            return int32_t{r.accessTotal};
        case 7:
            return int32_t{r.noLogin};
        case 8:
            return int32_t{r.passwordFailures};
        default:
            return {};
    }
}

// ---------------------------------------------------------------- writers

const char kStatusTablesSchema[] =
    "CREATE TABLE IF NOT EXISTS TMessageStatusReport (MsgMbxRecord_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, OwnerFirstName TEXT, OwnerLastName TEXT);"
    "CREATE TABLE IF NOT EXISTS TMsgStatusInfo (MsgMbxRecord_ID INTEGER, MessageID INTEGER, MsgDate TEXT,"
    " MsgDateTime REAL, CallerId_MbxNo TEXT, CallerIdName TEXT, MsgLength INTEGER, MsgSaved INTEGER);"
    "CREATE TABLE IF NOT EXISTS TSubscriberStatusReport (MailboxNo INTEGER, OwnerFirstName TEXT,"
    " OwnerLastName TEXT, PersNoAnswerGreeting INTEGER, PersBusyGreeting INTEGER, PersAfterHourGreeting INTEGER,"
    " PersCallerID1Greeting INTEGER, PersCallerID2Greeting INTEGER, PersCallerID3Greeting INTEGER,"
    " PersCallerID4Greeting INTEGER, PersTemporaryGreeting INTEGER, OwnNameRecFlag INTEGER,"
    " PasswdChangeFlag INTEGER, LastSubscriberAccessTime REAL, LastSubscriberAccessDate TEXT);"
    "CREATE TABLE IF NOT EXISTS TSecurityInfoReport (MailboxNo INTEGER, SubscriberAccessTotal INTEGER,"
    " NoLogin INTEGER, NoPassFailNum INTEGER, DateMbxAccessLast REAL, AccessLastDate TEXT,"
    " DateMbxPassChgLast REAL, PassChangeLastDate TEXT);";

// The result says only whether there was data; it is true even when every mailbox failed, so
// callers must look at failed as well. However many mailboxes fail, one warning is shown after the
// loop, and a null boxes suppresses it.
bool WriteMessageStatusRecords(CADODatabaseWrapper& db, const std::optional<MessageStatusData>& data, int& failed,
                               radurad::MessageBoxService* boxes) {
    failed = 0;
    if (!data) return false;
    for (const MessageStatusMailbox& m : data->mailboxes)
        if (!WriteMessageStatusRecord(db, m)) ++failed;
    if (failed && boxes)
        boxes->Show(text::GetTranslatedText("IDMsgADODatabaseWrapper_cpp3"),
                    radurad::mb::kOk | radurad::mb::kIconWarning);
    return true;
}

// Writes the mailbox row and then its messages. If the messages fail, the mailbox row is already
// stored, yet the mailbox counts as failed.
bool WriteMessageStatusRecord(CADODatabaseWrapper& db, const MessageStatusMailbox& m) {
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TMessageStatusReport");
    if (!rows || !rows->AddNew()) return false;
    if (!rows->PutField("MailboxNo", static_cast<int32_t>(m.mailbox)) ||
        !rows->PutField("OwnerFirstName", m.ownerFirstName) || !rows->PutField("OwnerLastName", m.ownerLastName))
        return false;
    // The row must be stored before LastRowId is read, because the database assigns the id that
    // the message rows refer to.
    if (!rows->Update()) return false;
    return WriteMessageRows(db, m.messages, rows->LastRowId(), m.newMessages);
}

// The newMessages argument is the index of the first saved message. An empty list succeeds before
// the database is even looked at.
bool WriteMessageRows(CADODatabaseWrapper& db, const std::vector<MessageStatusMessage>& messages, int64_t parentId,
                      size_t newMessages) {
    if (messages.empty()) return true;
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TMsgStatusInfo");
    if (!rows) return false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const MessageStatusMessage& msg = messages[i];
        if (!rows->AddNew()) return false;
        // The saved messages follow the new ones: the report counts both.
        if (!rows->PutField("MsgSaved", int32_t{i >= newMessages ? 1 : 0})) return false;
        const DeviceStamp stamp = msg.Stamp();
        // DeviceStamp stops at the minute, so the seconds are added as a fraction of a day: 30
        // seconds is 30 / 86400, about 0.000347.
        const double seconds = msg.time[5] / 86400.0;
        if (!rows->PutField("MsgMbxRecord_ID", static_cast<int32_t>(parentId)) ||
            !rows->PutField("MessageID", int32_t{msg.messageId}) || !rows->PutField("MsgDate", DateOnlyText(stamp)) ||
            !rows->PutField("MsgDateTime", DateValue{ToDateValue(stamp) + seconds}) ||
            !rows->PutField("CallerId_MbxNo", msg.callerDigits) || !rows->PutField("CallerIdName", msg.callerName) ||
            !rows->PutField("MsgLength", int32_t{msg.length}))
            return false;
    }
    return rows->Update();
}

// Returns false when the slot is unusable as a whole and leaves failed at 0 in that case. Failures
// of single records show up only in failed.
bool WriteSubscriberStatusRecords(CADODatabaseWrapper& db, int& failed) {
    failed = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kSubscriberStatus);
    // The size test has to stand first, since it guards the two-byte read of the count. The limit
    // is applied before decoding, so an excessive count allocates nothing.
    if (data.size() < 2 || StatusTableU16At(data, 0) > kMaxStatusRecords) return false;
    const auto records = DecodeSubscriberStatusData(data);
    if (!records) return false;
    for (const SubscriberStatusRecord& r : *records)
        if (!WriteSubscriberStatusRecord(db, r)) ++failed;
    return true;
}

bool WriteSubscriberStatusRecord(CADODatabaseWrapper& db, const SubscriberStatusRecord& r) {
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TSubscriberStatusReport");
    if (!rows || !rows->AddNew()) return false;
    // Same order as the greeting bytes in the record: kGreetings[i] names the column for
    // greetings[i]. The loop below runs over the record's greetings, so another greeting would
    // need its column name here.
    static const char* const kGreetings[] = {"PersNoAnswerGreeting",  "PersBusyGreeting",      "PersAfterHourGreeting",
                                             "PersCallerID1Greeting", "PersCallerID2Greeting", "PersCallerID3Greeting",
                                             "PersCallerID4Greeting", "PersTemporaryGreeting"};
    if (!rows->PutField("MailboxNo", static_cast<int32_t>(r.mailbox)) ||
        !rows->PutField("OwnerFirstName", r.ownerFirstName) || !rows->PutField("OwnerLastName", r.ownerLastName))
        return false;
    for (size_t i = 0; i < r.greetings.size(); ++i)
        if (!rows->PutField(kGreetings[i], int32_t{r.greetings[i]})) return false;
    // The last access goes into two columns, a date value for calculation and a text for display.
    // An unset stamp leaves the first without a value and the second as an empty string.
    if (!rows->PutField("OwnNameRecFlag", int32_t{r.ownNameRecorded}) ||
        !rows->PutField("PasswdChangeFlag", int32_t{r.passwordChanged}) ||
        !rows->PutField("LastSubscriberAccessTime", StampDateValue(r.lastAccess)) ||
        !rows->PutField("LastSubscriberAccessDate", StampDateText(r.lastAccess)))
        return false;
    return rows->Update();
}

// Follows the same steps as WriteSubscriberStatusRecords, on the security slot: check the count,
// decode everything, then write record by record.
bool WriteSecurityInfoRecords(CADODatabaseWrapper& db, int& failed) {
    failed = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kSecurityInformation);
    if (data.size() < 2 || StatusTableU16At(data, 0) > kMaxStatusRecords) return false;
    const auto records = DecodeSecurityInfoData(data);
    if (!records) return false;
    for (const SecurityInfoRecord& r : *records)
        if (!WriteSecurityInfoRecord(db, r)) ++failed;
    return true;
}

// Columns are addressed by name, so their order here need not match the table or
// kSecurityInfoFields. Unlike GetSecurityInfoValue, the stamp helpers used here do not test for an
// impossible date and throw ReportTimeRangeError themselves.
bool WriteSecurityInfoRecord(CADODatabaseWrapper& db, const SecurityInfoRecord& r) {
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TSecurityInfoReport");
    if (!rows || !rows->AddNew()) return false;
    if (!rows->PutField("MailboxNo", static_cast<int32_t>(r.mailbox)) ||
        !rows->PutField("SubscriberAccessTotal", int32_t{r.accessTotal}) ||
        !rows->PutField("NoLogin", int32_t{r.noLogin}) ||
        !rows->PutField("NoPassFailNum", int32_t{r.passwordFailures}) ||
        !rows->PutField("DateMbxAccessLast", StampDateValue(r.lastAccess)) ||
        !rows->PutField("AccessLastDate", StampDateText(r.lastAccess)) ||
        !rows->PutField("DateMbxPassChgLast", StampDateValue(r.lastPasswordChange)) ||
        !rows->PutField("PassChangeLastDate", StampDateText(r.lastPasswordChange)))
        return false;
    return rows->Update();
}

}  // namespace reports
