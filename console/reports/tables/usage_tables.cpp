/*
 * Turns the raw replies for mailbox usage, fax calls and call handling into rows, serves the usage
 * rows as data source fields, and stores all three kinds in the report database. The decoders
 * compare a reply's length with its count before they read an entry, since the byte readers check
 * nothing. The usage and fax write-all functions decode their slot and hand the records one by one
 * to a record writer, counting the failures. Writing usage rows also needs a capacity source,
 * registered beforehand and shared behind a mutex.
 */
#include "console/reports/tables/usage_tables.h"

#include "console/reports/report_field_readers.h"
#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"

#include <charconv>
#include <mutex>

namespace reports {

namespace {

std::mutex g_capacityLock;
MailboxCapacitySource g_capacitySource;

// month indexes the table directly and must be 1 to 12, which ValidDeviceStamp checks first. The
// year is the full one: 2000 and 2024 give February 29 days, 2100 gives 28.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Little-endian: the bytes 34 12 (hex) give 0x1234. The caller must have made sure that at + 1
// lies inside the span.
uint16_t U16At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by 24
// as an int would reach the sign bit.
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The text is in the machine's local time, through localtime_r. A stamp that ToDeviceTime does not
// find valid gives an empty text instead of an error.
std::string DateText(const DeviceStamp& stamp, bool withTime) {
    const DeviceTime t = ToDeviceTime(stamp);
    if (t.state != DeviceTime::State::kValid) return {};
    std::tm tm{};
    localtime_r(&t.value, &tm);
    return CReportDate(tm, withTime).GetText();
}

// A column value that SQLite stores as a signed 32-bit integer.
int32_t Int(uint32_t v) {
    // Values from 2147483648 up turn negative with their bits kept: 4294967295 is stored as -1.
    return static_cast<int32_t>(v);
}

}  // namespace

std::optional<DeviceStamp> ValidDeviceStamp(Field field) {
    const auto stamp = ReadDeviceStamp(field);
    if (!stamp) return std::nullopt;
    if (stamp->month < 1 || stamp->month > 12) return std::nullopt;
    if (stamp->day < 1 || stamp->day > DaysInMonth(stamp->year, stamp->month)) return std::nullopt;
    if (stamp->hour > 23 || stamp->minute > 59) return std::nullopt;
    if (ToDeviceTime(*stamp).state != DeviceTime::State::kValid) return std::nullopt;
    return stamp;
}

// ---------------------------------------------------------------- mailbox usage

std::optional<MbxUsageRecord> DecodeMbxUsageRecord(std::span<const uint8_t> b) {
    // Checked once for the whole record: the furthest read is the four bytes at 208, which end the
    // 212. A new field must stay inside that size.
    if (b.size() < kMbxUsageRecordSize) return std::nullopt;
    MbxUsageRecord r;
    // The same three packed bytes are kept twice: the digit text is the key of the capacity
    // lookup, the number serves the range check and the MailboxNo column.
    r.mailboxDigits = BcdDigitText(b.subspan(0, 3));
    r.mailbox = BcdNumber(b.subspan(0, 3));
    r.ownerFirstName = NameText(b.subspan(4, 20));
    r.ownerLastName = NameText(b.subspan(24, 20));
    std::copy_n(b.begin() + 44, 5, r.clearDate.begin());
    r.accessTotal = U32At(b, 52);
    for (size_t i = 0; i < 5; ++i) r.featureCounts[i] = U16At(b, 56 + 2 * i);
    for (size_t i = 0; i < 4; ++i) r.outCallCounts[i] = U16At(b, 68 + 2 * i);
    for (size_t i = 0; i < 4; ++i) r.outCallTimes[i] = U32At(b, 76 + 4 * i);
    r.receivedMessages = U16At(b, 92);
    r.deletedMessages = U16At(b, 94);
    r.expiredMessages = U16At(b, 96);
    for (size_t k = 0; k < kSubscriberAccessEntries; ++k) {
        // Entry k starts at 100 + 10 * k, so the last one (k = 9) covers bytes 190 to 199 and ends
        // where newMessageCount begins. Byte 5 of an entry is not read.
        const auto e = b.subspan(kSubscriberAccessAt + kSubscriberAccessEntrySize * k, kSubscriberAccessEntrySize);
        SubscriberAccessEntry& a = r.accesses[k];
        a.year = e[0];
        a.month = e[1];
        a.day = e[2];
        a.hour = e[3];
        a.minute = e[4];
        a.outCallTime = U16At(e, 6);
        a.port = e[8];
        a.exitStatus = e[9];
    }
    r.newMessageCount = U16At(b, 200);
    r.receivedMessageCount = U16At(b, 202);
    r.externalDeliveryCount = U16At(b, 204);
    r.useSeconds = U32At(b, 208);
    return r;
}

std::optional<std::vector<MbxUsageRecord>> DecodeMbxUsageData(std::span<const uint8_t> data) {
    if (data.size() < 2) return std::nullopt;
    const size_t count = U16At(data, 0);
    if (count > kMaxMbxUsageRecords) return std::nullopt;
    // A count of 0 is accepted with just the two count bytes. Other counts need their records in
    // full: 2 records take 4 + 2 * 212 = 428 bytes.
    if (count && data.size() < kMbxUsageRecordsAt + count * kMbxUsageRecordSize) return std::nullopt;
    std::vector<MbxUsageRecord> records;
    records.reserve(count);
    // Each slice is exactly one record long and inside the checked size, so the decoder cannot
    // come back empty and its result is dereferenced directly.
    for (size_t i = 0; i < count; ++i)
        records.push_back(
            *DecodeMbxUsageRecord(data.subspan(kMbxUsageRecordsAt + i * kMbxUsageRecordSize, kMbxUsageRecordSize)));
    return records;
}

uint32_t CountSubscriberAccesses(const std::vector<MbxUsageRecord>& records, std::vector<uint32_t>& counts) {
    counts.assign(records.size(), 0);
    uint32_t total = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        for (const SubscriberAccessEntry& e : records[i].accesses)
            if (e.InUse()) ++counts[i];
        total += counts[i];
    }
    return total;
}

// An empty function takes the source away again. A lookup that has already copied the old source
// still finishes with it, so whatever that source refers to must outlive such a call.
void SetMailboxCapacitySource(MailboxCapacitySource source) {
    std::lock_guard lock(g_capacityLock);
    g_capacitySource = std::move(source);
}

std::optional<int32_t> MailboxCapacity(const std::string& mailboxDigits) {
    MailboxCapacitySource source;
    {
        std::lock_guard lock(g_capacityLock);
        // The copy lets the source run after the lock is released: a slow lookup does not block
        // other callers, and a source that itself calls SetMailboxCapacitySource does not deadlock
        // on the non-recursive mutex.
        source = g_capacitySource;
    }
    return source ? source(mailboxDigits) : std::nullopt;
}

int32_t CapacityOfMessageTime(const std::string& maxMessageTime) {
    if (maxMessageTime == text::GetSectionText("PARAMETERS.ENUM", "IDCOSMbxCapMaxMessTime_Enum1")) return 0;
    int32_t minutes = 0;
    const char* begin = maxMessageTime.data();
    while (begin != maxMessageTime.data() + maxMessageTime.size() && *begin == ' ') ++begin;
    // from_chars skips no blanks, hence the loop above. It stops at the first character after the
    // number and leaves minutes at 0 when there is none. A text of 45 after a blank gives 45 * 60
    // = 2700 seconds.
    std::from_chars(begin, maxMessageTime.data() + maxMessageTime.size(), minutes);
    return minutes * 60;
}

// The position of a name is its field number in GetMbxUsageValue, so inserting or moving a name
// means renumbering the cases there. The nullptr marks the end of the list.
const char* const kMbxUsageFields[] = {
    "MailboxNo",      "OwnerFirstName", "OwnerLastName",  "ClearDate",     "MbxUseSec",     "MbxCapacity",
    "FeatCntEM",      "FeatCntMN",      "FeatCntIV",      "FeatCntGM",     "FeatCntAF",     "OutCallCountLD",
    "OutCallCountLC", "OutCallCountBP", "OutCallCountEX", "OutCallTimeLD", "OutCallTimeLC", "OutCallTimeBP",
    "OutCallTimeEX",  "NewMsgCount",    "RcvMsgCount",    "EMDMsgCount",   "RecvMsgCounts", "DelMsgCounts",
    "ExpMsgCount",    "SubsAcsTotal",   "ClrDate",        nullptr};

// The 32-bit counters are widened as unsigned numbers here, so a MbxUseSec of 4294967295 stays
// positive, whereas the table column gets -1 through Int.
RowValue GetMbxUsageValue(const std::vector<MbxUsageRecord>& records, size_t row, size_t field) {
    if (row >= records.size()) return {};
    const MbxUsageRecord& r = records[row];
    switch (field) {
        case 0:
            return Int(r.mailbox);
        case 1:
            return r.ownerFirstName;
        case 2:
            return r.ownerLastName;
        case 3: {
            const auto stamp = ValidDeviceStamp(r.clearDate);
            // ClearDate must be a real date value, so a bad stamp throws. ClrDate (field 26) gives
            // the same stamp as text, which is merely empty when the stamp does not convert.
            if (!stamp) throw ReportTimeRangeError();
            return DateValue{ToDateValue(*stamp)};
        }
        case 4:
            return r.useSeconds;
        case 5:
            if (auto capacity = MailboxCapacity(r.mailboxDigits)) return *capacity;
            return {};
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            // The cases follow the order of the array: field 8 (FeatCntIV) reads featureCounts[2].
            // The two groups below do the same from 11 and 15.
            return uint32_t{r.featureCounts[field - 6]};
        case 11:
        case 12:
        case 13:
        case 14:
            return uint32_t{r.outCallCounts[field - 11]};
        case 15:
        case 16:
        case 17:
        case 18:
            return r.outCallTimes[field - 15];
        case 19:
            return uint32_t{r.newMessageCount};
        case 20:
            return uint32_t{r.receivedMessageCount};
        case 21:
            return uint32_t{r.externalDeliveryCount};
        case 22:
            // This is the counter at byte 92 of the record, not the one at byte 202 that
            // RcvMsgCount (field 20) serves.
            return uint32_t{r.receivedMessages};
        case 23:
            return uint32_t{r.deletedMessages};
        case 24:
            return uint32_t{r.expiredMessages};
        case 25:
            return r.accessTotal;
        case 26:
            return DateText(r.ClearStamp(), true);
        default:
            return {};
    }
}

// ---------------------------------------------------------------- fax calls

std::optional<FaxCallData> DecodeFaxCallData(std::span<const uint8_t> data) {
    if (data.size() < kFaxCallEntriesAt) return std::nullopt;
    const uint32_t count = U32At(data, kFaxCallCountAt);
    if (count > kMaxFaxCallEntries) return std::nullopt;
    // With 3 entries the data must have at least 32 + 3 * 8 = 56 bytes. Longer data is accepted
    // and the rest ignored.
    if (data.size() < kFaxCallEntriesAt + count * kFaxCallEntrySize) return std::nullopt;
    FaxCallData out;
    std::copy_n(data.begin(), 5, out.stamp.begin());
    for (uint32_t n = 0; n < count; ++n) {
        const auto e = data.subspan(kFaxCallEntriesAt + kFaxCallEntrySize * n, kFaxCallEntrySize);
        // The bytes fill the members in their declared order, so reordering FaxCallEntry would
        // silently change which byte each member gets.
        out.entries.push_back({e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]});
    }
    return out;
}

// ---------------------------------------------------------------- call handling

const std::array<CallHandlingCounter, 24> kCallHandlingCounters = {{
    {"CallerDialedGreet", 8}, {"CallerHangUpGreet", 12}, {"GreetComplete", 16},   {"TransfByTimeout", 20},
    {"NullKeyOperator", 24},  {"SingleKeyRequest", 28},  {"FullExtnRequest", 32}, {"LeftMsgSubs", 36},
    {"LogonSession", 40},     {"FaxCallAnswer", 44},     {"LineBusy", 48},        {"RingNoAnsw", 52},
    {"CallBlock", 56},        {"Rejected", 60},          {"IllegalNo", 64},       {"CallConnectTransf", 68},
    {"CallConnectHold", 72},  {"HoldAbandon", 80},       {"MsgTakenDiv", 84},     {"ExtTransfer", 88},
    {"IntercomPage", 92},     {"CallBeeper", 96},        {"TransferToCm", 100},   {"Discn", 104},
}};

// ---------------------------------------------------------------- writers

const char kUsageTablesSchema[] =
    "CREATE TABLE IF NOT EXISTS TMbxUsageReport (MailboxNo INTEGER, OwnerFirstName TEXT, OwnerLastName TEXT,"
    " NewMsgCount INTEGER, RcvMsgCount INTEGER, EMDMsgCount INTEGER, MbxUseSec INTEGER, MbxCapacity INTEGER,"
    " FeatCntEM INTEGER, FeatCntMN INTEGER, FeatCntIV INTEGER, FeatCntGM INTEGER, FeatCntAF INTEGER,"
    " OutCallCountLD INTEGER, OutCallCountLC INTEGER, OutCallCountBP INTEGER, OutCallCountEX INTEGER,"
    " OutCallTimeLD INTEGER, OutCallTimeLC INTEGER, OutCallTimeBP INTEGER, OutCallTimeEX INTEGER,"
    " RecvMsgCounts INTEGER, DelMsgCounts INTEGER, ExpMsgCounts INTEGER, SubsAcsTotal INTEGER);"
    "CREATE TABLE IF NOT EXISTS TSubsAccessInfo (MailboxNo INTEGER, SubsDateTime REAL, SubsDate TEXT,"
    " PortNo INTEGER, ExitStatus INTEGER, OutCallTime INTEGER);"
    "CREATE TABLE IF NOT EXISTS TFaxCallReport (FaxTime REAL, FaxDate TEXT, PortNo INTEGER, RecvStatus INTEGER,"
    " NotifStatus INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCallHandlingStatisticsReport (CallerDialedGreet INTEGER,"
    " CallerHangUpGreet INTEGER, GreetComplete INTEGER, TransfByTimeout INTEGER, NullKeyOperator INTEGER,"
    " SingleKeyRequest INTEGER, FullExtnRequest INTEGER, LeftMsgSubs INTEGER, LogonSession INTEGER,"
    " FaxCallAnswer INTEGER, LineBusy INTEGER, RingNoAnsw INTEGER, CallBlock INTEGER, Rejected INTEGER,"
    " IllegalNo INTEGER, CallConnectTransf INTEGER, CallConnectHold INTEGER, HoldAbandon INTEGER,"
    " MsgTakenDiv INTEGER, ExtTransfer INTEGER, IntercomPage INTEGER, CallBeeper INTEGER, TransferToCm INTEGER,"
    " Discn INTEGER);";

// True means that the data could be read, not that rows were stored, so callers must look at
// failures too. It also reads 0 when the data is refused.
bool WriteMbxUsageRecords(CADODatabaseWrapper& db, int& failures) {
    failures = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kMailboxUsage);
    if (data.size() < 2 || U16At(data, 0) > kMaxMbxUsageRecords) return false;
    const auto records = DecodeMbxUsageData(data);
    if (!records) return false;
    for (const MbxUsageRecord& r : *records)
        if (!WriteMbxUsageRecord(db, r)) ++failures;
    return true;
}

bool WriteMbxUsageRecord(CADODatabaseWrapper& db, const MbxUsageRecord& r) {
    try {
        if (!db.IsOpen()) return false;
        auto rows = db.OpenTable("TMbxUsageReport");
        if (!rows || !rows->AddNew()) return false;
        const auto mailbox = static_cast<int64_t>(r.mailbox);
        // A mailbox outside the unit's numbering is left out, not a failure.
        if (mailbox < GetMinMailboxNumber() || mailbox > GetMaxMailboxNumber()) return true;
        // The capacity comes from the mailbox's class of service: a mailbox
        // the document does not hold cannot be written.
        const auto capacity = MailboxCapacity(r.mailboxDigits);
        if (!capacity) return false;
        const std::pair<const char*, ColumnValue> columns[] = {
            {"MailboxNo", Int(r.mailbox)},
            {"OwnerFirstName", r.ownerFirstName},
            {"OwnerLastName", r.ownerLastName},
            {"NewMsgCount", int32_t{r.newMessageCount}},
            {"RcvMsgCount", int32_t{r.receivedMessageCount}},
            {"EMDMsgCount", int32_t{r.externalDeliveryCount}},
            {"MbxUseSec", Int(r.useSeconds)},
            {"MbxCapacity", *capacity},
            {"FeatCntEM", int32_t{r.featureCounts[0]}},
            {"FeatCntMN", int32_t{r.featureCounts[1]}},
            {"FeatCntIV", int32_t{r.featureCounts[2]}},
            {"FeatCntGM", int32_t{r.featureCounts[3]}},
            {"FeatCntAF", int32_t{r.featureCounts[4]}},
            {"OutCallCountLD", int32_t{r.outCallCounts[0]}},
            {"OutCallCountLC", int32_t{r.outCallCounts[1]}},
            {"OutCallCountBP", int32_t{r.outCallCounts[2]}},
            {"OutCallCountEX", int32_t{r.outCallCounts[3]}},
            {"OutCallTimeLD", Int(r.outCallTimes[0])},
            {"OutCallTimeLC", Int(r.outCallTimes[1])},
            {"OutCallTimeBP", Int(r.outCallTimes[2])},
            {"OutCallTimeEX", Int(r.outCallTimes[3])},
            {"RecvMsgCounts", int32_t{r.receivedMessages}},
            {"DelMsgCounts", int32_t{r.deletedMessages}},
            {"ExpMsgCounts", int32_t{r.expiredMessages}},
            {"SubsAcsTotal", Int(r.accessTotal)},
        };
        for (const auto& [column, value] : columns)
            if (!rows->PutField(column, value)) return false;
        // The usage row is written only when its accesses are.
        if (!WriteSubsAccessInfo(db, r.mailbox, r.accesses)) return false;
        // A row the database refuses is a failed record, not a written one.
        return rows->Update();
    } catch (const CGenericException& e) {
        if (e.show) db.ShowError(e.message);
        return false;
    } catch (...) {
        // Failures of other kinds end here too, so one bad record is counted by
        // WriteMbxUsageRecords and the records after it are still tried.
        return false;
    }
}

// Nothing is caught here: an exception goes on to the handlers of WriteMbxUsageRecord when that is
// the caller. Without entries the result is success and the database is not touched.
bool WriteSubsAccessInfo(CADODatabaseWrapper& db, uint32_t mailbox, std::span<const SubscriberAccessEntry> entries) {
    if (entries.empty()) return true;
    if (entries.size() > kSubscriberAccessEntries) entries = entries.first(kSubscriberAccessEntries);
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TSubsAccessInfo");
    if (!rows) return false;
    // The test below is not InUse, which ignores the year: an entry with year byte 0, month 5 and
    // day 3 is counted by CountSubscriberAccesses but gets no row.
    for (const SubscriberAccessEntry& e : entries) {
        // The table keeps the accesses with a year, a month and a day.
        if (e.year == 0 || e.month == 0 || e.day == 0) continue;
        if (!rows->AddNew()) return false;
        const DeviceStamp stamp = e.Stamp();
        if (!rows->PutField("MailboxNo", Int(mailbox)) ||
            !rows->PutField("SubsDateTime", DateValue{ToDateValue(stamp)}) ||
            !rows->PutField("SubsDate", DateText(stamp, false)) || !rows->PutField("PortNo", int32_t{e.port}) ||
            !rows->PutField("ExitStatus", int32_t{e.exitStatus}) ||
            !rows->PutField("OutCallTime", int32_t{e.outCallTime}))
            return false;
    }
    // The last row is stored here: its failure is the accesses failing.
    return rows->Update();
}

bool WriteFaxCallRecords(CADODatabaseWrapper& db, int& failures) {
    failures = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kFaxCalls);
    const auto fax = DecodeFaxCallData(data);
    if (!fax) return false;
    for (const FaxCallEntry& e : fax->entries)
        if (!WriteFaxCallRecord(db, e)) ++failures;
    return true;
}

bool WriteFaxCallRecord(CADODatabaseWrapper& db, const FaxCallEntry& e) {
    if (!db.IsOpen()) return false;
    auto rows = db.OpenTable("TFaxCallReport");
    if (!rows || !rows->AddNew()) return false;
    const DeviceStamp stamp = e.Stamp();
    // PortNo is stored 1-based, so port byte 0 becomes 1. The hour and minute are set to 0 for
    // FaxDate, whose text then depends on the calendar day alone.
    if (!rows->PutField("FaxTime", DateValue{ToDateValue(stamp)}) ||
        !rows->PutField("FaxDate", DateText({stamp.year, stamp.month, stamp.day, 0, 0}, false)) ||
        !rows->PutField("PortNo", int32_t{e.port} + 1) || !rows->PutField("RecvStatus", int32_t{e.receiveStatus}) ||
        !rows->PutField("NotifStatus", int32_t{e.notificationStatus}))
        return false;
    return rows->Update();
}

bool WriteCallHandlingStatistics(CADODatabaseWrapper& db) {
    const auto data = db.SlotData(CADODatabaseWrapper::kCallHandling);
    // U32At checks no bounds, so this test covers the counters below: the highest offset, 104,
    // needs 108 of the 112 bytes.
    if (data.size() < kCallHandlingDataSize || !db.IsOpen()) return false;
    auto rows = db.OpenTable("TCallHandlingStatisticsReport");
    if (!rows || !rows->AddNew()) return false;
    // A new counter needs an entry in kCallHandlingCounters, a column of the same name in the
    // table, and an offset of at most 108.
    for (const CallHandlingCounter& c : kCallHandlingCounters)
        if (!rows->PutField(c.column, Int(U32At(data, c.at)))) return false;
    return rows->Update();
}

}  // namespace reports
