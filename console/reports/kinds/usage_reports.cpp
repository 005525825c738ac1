/*
 * Builds the mailbox usage, message status and hourly statistics reports from the little-endian
 * blocks the unit sends. Prepare passes the data to ReadData, which tests it for two of the kinds,
 * and then sets the parameters; BuildRowSets separately turns the same data into shared row sets.
 * The value functions serve those sets by row and field number, and derived rows such as accesses
 * and hours are mapped back to the record that holds them. An invalid device time throws
 * ReportTimeRangeError for the date field asked for, while the other fields of the row stay
 * readable. The registration keeps the display names that both the kinds and the report
 * constructors point to.
 */
#include "console/reports/kinds/usage_reports.h"

#include "console/reports/kinds/usage_labels.h"
#include "console/reports/report_field_readers.h"
#include "console/text/text_lookup.h"

#include <ctime>

namespace reports {

namespace {

constexpr char kParameters[] = "PARAMETERS";
constexpr char kUsageReportsSection[] = "REPORTS";
constexpr char kUsageSection[] = "REPORTS.MailboxUsageReport";

const char* const kMbxUsageTables[] = {"TMbxUsageReport", "TSubsAccessInfo", nullptr};
const char* const kMessageStatusTables[] = {"TMessageStatusReport", "TMsgStatusInfo", nullptr};
const char* const kHourlyTables[] = {"THourlyStatisticsReport", "TPortHourlyStatistics", nullptr};

// The table groups the mailbox usage report needs: the mailboxes and the
// classes of service (for each mailbox's capacity).
CTwoValueEnumerator& MailboxAndClassGroups() {
    // The report base takes the groups by reference, so they are static: built on first use,
    // shared by the mailbox usage reports and alive until the program ends.
    static CTwoValueEnumerator groups(0, 1);
    return groups;
}

// Low byte first: the bytes 0x2C 0x01 give 0x012C = 300. There is no range test, so the caller
// must know that at + 1 lies inside the span.
uint16_t UsageU16At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 as an int
// would run into the sign bit. The caller must have tested that four bytes are there.
uint32_t UsageU32At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

CReportDate UsageNow() {
    return ReportDateFromTime(std::time(nullptr), true);
}

// The date-only text of a valid device time; ReportTimeRangeError otherwise.
std::string StampDateOnly(const DeviceStamp& stamp) {
    const DeviceTime t = ToDeviceTime(stamp);
    if (t.state != DeviceTime::State::kValid) throw ReportTimeRangeError();
    std::tm tm{};
    localtime_r(&t.value, &tm);
    return CReportDate(tm, false).GetText();
}

// Turns the optional result of the validity test into an exception, so that a value function can
// use the stamp directly and a bad one costs only the field asked for.
DeviceStamp CheckedStamp(std::span<const uint8_t> five) {
    const auto stamp = ValidDeviceStamp(five);
    if (!stamp) throw ReportTimeRangeError();
    return *stamp;
}

std::string UsageText(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

// The holders of the registered kinds and their display texts.
struct UsageRegistration {
    std::string name;
    std::unique_ptr<CReportKind> kind;
};
UsageRegistration g_mailboxUsage, g_messageStatus, g_hourly;

}  // namespace

// ---------------------------------------------------------------- dates

CReportDate ReportDateFromStamp(uint32_t stamp, uint8_t minute, bool showTime) {
    std::tm tm{};
    tm.tm_year = 100 + static_cast<int>(stamp & 0xFF);
    tm.tm_mon = static_cast<int>(stamp >> 8 & 0xFF) - 1;
    tm.tm_mday = static_cast<int>(stamp >> 16 & 0xFF);
    tm.tm_hour = static_cast<int>(stamp >> 24 & 0xFF);
    tm.tm_min = minute;
    // -1 leaves it to the C library to find out whether daylight saving time applies; 0 would
    // claim standard time and could move a summer date by an hour.
    tm.tm_isdst = -1;
    return CReportDate(tm, showTime);
}

CReportDate ReportDateFromTime(std::time_t time, bool showTime) {
    std::tm tm{};
    localtime_r(&time, &tm);
    // Replaces the flag localtime_r has set, so that this date has the same form as those made
    // from stamps.
    tm.tm_isdst = -1;
    return CReportDate(tm, showTime);
}

// Needs at least five bytes and does not test them. CMailboxUsageReport::ReadData therefore asks
// ValidDeviceStamp first.
CReportDate ReportDateFromDeviceStamp(std::span<const uint8_t> s, bool showTime) {
    std::tm tm{};
    tm.tm_year = 100 + s[0];
    tm.tm_mon = s[1] - 1;
    tm.tm_mday = s[2];
    tm.tm_hour = s[3];
    tm.tm_min = s[4];
    tm.tm_isdst = -1;
    return CReportDate(tm, showTime);
}

// DeviceStamp ends at the minute, so the seconds are added afterwards as a part of a day: 30
// seconds add 30 / 86400, about 0.00035. Without this step the value would be cut to the full
// minute.
DateValue ReportDateValue(const CReportDate& date) {
    const std::time_t t = date.Value();
    std::tm tm{};
    localtime_r(&t, &tm);
    const DeviceStamp stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
    return DateValue{ToDateValue(stamp) + tm.tm_sec / 86400.0};
}

// ---------------------------------------------------------------- mailbox usage

RowValue GetMbxUsageRowValue(const MbxUsageRowSet& rows, int32_t row, int32_t field) {
    // Negative numbers are stopped before the casts, which would turn them into huge indexes.
    if (row < 0 || field < 0) return {};
    return GetMbxUsageValue(rows.records, static_cast<size_t>(row), static_cast<size_t>(field));
}

// Flattens the accesses of all mailboxes into one list of (record, entry) pairs and skips the
// entries not in use. Example: with entries 0 and 2 used in record 0 and entry 0 in record 1, the
// rows are (0,0), (0,2), (1,0), so row 1 is entry 2 of record 0. A null usage gives an empty set.
SubscriberAccessRowSet MakeSubscriberAccessRows(std::shared_ptr<const MbxUsageRowSet> usage) {
    SubscriberAccessRowSet out;
    out.usage = std::move(usage);
    if (!out.usage) return out;
    out.count = CountSubscriberAccesses(out.usage->records, out.perRecord);
    for (uint32_t i = 0; i < out.usage->records.size(); ++i)
        for (uint32_t k = 0; k < kSubscriberAccessEntries; ++k)
            if (out.usage->records[i].accesses[k].InUse()) out.rows.push_back({i, k});
    return out;
}

const char* const kSubscriberAccessFields[] = {"IDSubsAccess", "MailboxNo", "SubsDate",   "SubsDateTime",
                                               "OutCallTime",  "PortNo",    "ExitStatus", nullptr};

// The rows hold indexes and not copies, so the lookup goes through the shared usage records, which
// the row set keeps alive. The row is tested against the pair list itself, not against count.
RowValue GetSubscriberAccessValue(const SubscriberAccessRowSet& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<size_t>(row) >= rows.rows.size() || !rows.usage) return {};
    const auto [record, entry] = rows.rows[static_cast<size_t>(row)];
    const MbxUsageRecord& r = rows.usage->records[record];
    const SubscriberAccessEntry& e = r.accesses[entry];
    switch (field) {
        case 0:
            return int64_t{row};
        case 1:
            return int64_t{r.mailbox};
        case 2:
            // The time of day is set to zero since only the date is printed; an invalid hour
            // therefore does not spoil this field, but it does make the next one throw.
            return StampDateOnly({2000 + e.year, e.month, e.day, 0, 0});
        case 3: {
            const std::array<uint8_t, 5> s{e.year, e.month, e.day, e.hour, e.minute};
            return DateValue{ToDateValue(CheckedStamp(s))};
        }
        case 4:
            return int64_t{e.outCallTime};
        case 5:
            // The unit counts ports from 0, the report from 1.
            return int64_t{e.port} + 1;
        case 6:
            return int64_t{e.exitStatus};
        default:
            return {};
    }
}

CMailboxUsageReport::CMailboxUsageReport(const CReportOutputOptions& criteria)
    : CMailboxRangeReport(g_mailboxUsage.name.c_str(), "mbx_usage3.rpt", kReportCode, kMbxUsageTables,
                          criteria.firstMailbox, criteria.lastMailbox,
                          (criteria.flags & CReportOutputOptions::kAllMailboxes) != 0, MailboxAndClassGroups()),
      m_criteria(criteria),
      m_date(UsageNow()) {
    SetTemplateTexts(kMailboxUsageLabels);
}

CMailboxUsageReport::~CMailboxUsageReport() = default;

// Two sizes pass: exactly the records counted in the first two bytes, or the full block, which may
// hold more than it counts. The count has 16 bits, so the size computed from it cannot overflow
// size_t.
void CMailboxUsageReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() < 2) throw ReportError("IDErrorDevice");
    const size_t count = UsageU16At(data, 0);
    const bool complete = data.size() == kMbxUsageRecordsAt + count * kMbxUsageRecordSize;
    if (!complete && data.size() != kFullSize) throw ReportError("IDErrorDevice");
    // The report is dated by the first mailbox's clear date.
    if (count && data.size() >= kMbxUsageRecordsAt + 49) {
        const auto clear = data.subspan(kMbxUsageRecordsAt + 44, 5);
        if (ValidDeviceStamp(clear)) m_date = ReportDateFromDeviceStamp(clear, true);
    }
}

void CMailboxUsageReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    SetRangeParameters();
    SetDateFormatParameters();
    // Must follow ReadData, which may have replaced m_date. When ReadData throws, none of the
    // parameters are set.
    SetParameter("P_SDate", m_date.GetText());
    SetParameter(param::kFirstMailbox, m_criteria.firstMailbox);
    for (const QueuedParameter& p : MailboxUsageTextParameters(m_criteria)) SetParameter(p.name, p.value, p.subReport);
}

// The words are looked up at each call and not kept, so a report prepared after a language switch
// gets the new texts.
std::vector<QueuedParameter> MailboxUsageTextParameters(const CReportOutputOptions& criteria) {
    return {{{}, "Graph", (criteria.flags & CReportOutputOptions::kKindOption) != 0},
            {{}, "StrMAILBOX", UsageText("REPORTS.CallAccountReport", "IDMAILBOX")},
            {{}, "StrFrom", UsageText(kUsageReportsSection, "IDFrom")},
            {{}, "StrDisconnect", UsageText(kUsageSection, "IDDisconnect")},
            {{}, "StrLogOff", UsageText(kUsageSection, "IDLogOff")},
            {{}, "StrCyclicTone", UsageText(kUsageSection, "IDCyclic")},
            {{}, "StrReorderTone", UsageText(kUsageSection, "IDReorder")},
            {{}, "StrDTMFNoInput", UsageText(kUsageSection, "IDDTMF")},
            {{}, "StrUnlimited", UsageText("PARAMETERS.ENUM", "IDCOSMessLen_Enum1")},
            {{}, "StrOf", UsageText(kUsageSection, "IDOF")},
            {{}, "StrUsed", UsageText(kUsageSection, "IDUSED")}};
}

// Data that cannot be decoded gives empty row sets here and not an exception; the size errors are
// ReadData's task. The access rows share the very usage set built here, so their indexes and its
// records belong together.
void CMailboxUsageReport::BuildRowSets(std::span<const uint8_t> data) {
    auto usage = std::make_shared<MbxUsageRowSet>();
    // The data of a full block may count fewer records than it holds: the
    // count rules.
    if (auto records = DecodeMbxUsageData(data)) usage->records = std::move(*records);
    usage->count = static_cast<uint16_t>(usage->records.size());
    m_usage = usage;
    m_access = std::make_shared<SubscriberAccessRowSet>(MakeSubscriberAccessRows(usage));
}

// ---------------------------------------------------------------- message status

std::shared_ptr<const MessageStatusData> LoadMessageStatusRows(std::span<const uint8_t> data) {
    auto loaded = LoadMessageStatusData(data);
    if (!loaded) throw ReportError("IDErrorDeviceDatasize");
    return std::make_shared<const MessageStatusData>(std::move(*loaded));
}

// data must not be null: unlike MakeSubscriberAccessRows, this reads it without a test.
MessageStatusRowSet MakeMessageMailboxRows(std::shared_ptr<const MessageStatusData> data) {
    MessageStatusRowSet out;
    out.data = std::move(data);
    out.count = static_cast<uint32_t>(out.data->mailboxes.size());
    return out;
}

const char* const kMessageRowFields[] = {"MsgStatusInfo_ID", "MsgMbxRecord_ID", "MessageID", "MsgDate",  "MsgDateTime",
                                         "CallerId_MbxNo",   "CallerIdName",    "MsgLength", "MsgSaved", nullptr};
const char* const kMessageMailboxFields[] = {"MsgMbxRecord_ID", "MailboxNo",     "OwnerFirstName", "OwnerLastName",
                                             "NewMsgTotal",     "SavedMsgTotal", nullptr};

// entry and index locate the message inside its mailbox, while row is its number in the whole
// report and serves only as the record's id. An entry or index beyond the data gives an empty
// value.
RowValue MessageRowValue(const MessageStatusData& data, int32_t row, uint32_t entry, uint32_t index, int32_t field) {
    if (row < 0 || entry >= data.mailboxes.size() || index >= data.mailboxes[entry].messages.size()) return {};
    const MessageStatusMessage& m = data.mailboxes[entry].messages[index];
    // The time bytes are gathered for all fields but tested only in the two date cases, so a bad
    // time does not affect the others.
    const std::array<uint8_t, 5> five{m.time[0], m.time[1], m.time[2], m.time[3], m.time[4]};
    switch (field) {
        case 0:
            return int64_t{row};
        case 1:
            return int64_t{entry};
        case 2:
            return int64_t{m.messageId};
        case 3:
            return StampDateOnly(CheckedStamp(five));
        case 4:
            return DateValue{ToDateValue(CheckedStamp(five))};
        case 5:
            // A message without a dial text breaks what this field relies on, so it is reported as
            // an internal error and not shown as an empty caller.
            if (!m.callerDial) throw ReportInternalError();
            return *m.callerDial;
        case 6:
            return m.callerName;
        case 7:
            return int64_t{m.length};
        case 8:
            // The saved messages follow the new ones of their mailbox.
            return int64_t{index >= data.mailboxes[entry].newMessages ? 1 : 0};
        default:
            return {};
    }
}

RowValue GetMessageMailboxRowValue(const MessageStatusRowSet& rows, int32_t row, int32_t field) {
    if (row < 0 || !rows.data || static_cast<size_t>(row) >= rows.data->mailboxes.size()) return {};
    const MessageStatusMailbox& m = rows.data->mailboxes[static_cast<size_t>(row)];
    switch (field) {
        case 0:
            return int64_t{row};
        case 1:
            return int64_t{m.mailbox};
        case 2:
            return m.ownerFirstName;
        case 3:
            return m.ownerLastName;
        case 4:
            return int64_t{m.newMessages};
        case 5:
            return int64_t{m.savedMessages};
        default:
            return {};
    }
}

CMessageStatusReport::CMessageStatusReport(const CReportOutputOptions& criteria)
    : CMailboxRangeReport(g_messageStatus.name.c_str(), "msg_status3.rpt", kReportCode, kMessageStatusTables,
                          criteria.firstMailbox, criteria.lastMailbox,
                          (criteria.flags & CReportOutputOptions::kAllMailboxes) != 0),
      m_criteria(criteria) {
    SetTemplateTexts(kMessageStatusLabels);
}

CMessageStatusReport::~CMessageStatusReport() = default;

void CMessageStatusReport::ReadData(std::span<const uint8_t>) {
    // The data is read whole when the rows are built.
}

void CMessageStatusReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    SetRangeParameters();
    SetDateFormatParameters();
    for (const QueuedParameter& p : MessageStatusTextParameters()) SetParameter(p.name, p.value, p.subReport);
    // Names a parameter that the loop has just set, so it has to stay after the loop; in the other
    // order the loop's heading would be the last one set.
    SetAllMailboxesHeading("StrMbxRange");
}

std::vector<QueuedParameter> MessageStatusTextParameters() {
    return {{{}, "StrMbxRange", UsageText(kUsageReportsSection, "IDForMbxRange")},
            {{}, "StrMAILBOX", UsageText("REPORTS.MessageStatusReport", "IDMbxNo1")}};
}

// The rows and the message index share one loaded object. LoadMessageStatusRows throws before
// either member is assigned, so refused data leaves the former rows in place.
void CMessageStatusReport::BuildRowSets(std::span<const uint8_t> data) {
    const auto loaded = LoadMessageStatusRows(data);
    m_mailboxes = std::make_shared<MessageStatusRowSet>(MakeMessageMailboxRows(loaded));
    m_index = std::make_shared<const MessageStatusMessageIndex>(data, loaded);
}

// ---------------------------------------------------------------- hourly statistics

namespace {

// Header and records as the header counts them; empty when the data does
// not hold them.
std::optional<std::vector<uint8_t>> HourlyRecords(std::span<const uint8_t> data) {
    if (data.size() < kHourlyHeaderSize) return std::nullopt;
    const size_t count = UsageU16At(data, 6);
    if (count > kMaxHourlyRecords) return std::nullopt;
    const size_t size = kHourlyHeaderSize + count * kHourlyRecordSize;
    if (data.size() < size) return std::nullopt;
    return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<ptrdiff_t>(size));
}

}  // namespace

HourlyRowSet MakeHourlyLogRows(std::span<const uint8_t> data) {
    HourlyRowSet out;
    if (auto bytes = HourlyRecords(data)) {
        out.count = UsageU16At(*bytes, 6);
        out.data = std::move(*bytes);
    }
    return out;
}

// One row per hour of each record: 3 records give 72 rows. The bytes are the same as for the log
// rows; only the count differs.
HourlyRowSet MakePortHourlyRows(std::span<const uint8_t> data) {
    HourlyRowSet out = MakeHourlyLogRows(data);
    out.count *= 24;
    return out;
}

const char* const kHourlyLogFields[] = {"HourlyLog_ID", "LogDateStr", "LogDate", nullptr};
const char* const kPortHourlyFields[] = {"PortHourly_ID",    "HourlyLog_ID", "TimePeriod",  "PortNo", "ExtMsgDelCount",
                                         "MsgDevNotifCount", "RecCount",     "ConnectTime", nullptr};
// Runs parallel to kPortHourlyFields: the position is the field number and the value is the case
// in GetPortHourlyValue. A new field needs an entry in both tables and a higher field limit there.
const int32_t kPortHourlySelectors[] = {0, 1, 20, 2, 21, 22, 23, 24};

// Needs a set from MakeHourlyLogRows, whose count is the number of records. The count of
// MakePortHourlyRows is 24 times as large, and a row beyond the records would lie outside the
// data.
RowValue GetHourlyLogValue(const HourlyRowSet& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<uint32_t>(row) >= rows.count) return {};
    const auto record =
        std::span<const uint8_t>(rows.data).subspan(kHourlyHeaderSize + kHourlyRecordSize * static_cast<size_t>(row));
    switch (field) {
        case 0:
            return int64_t{row};
        case 1:
            return StampDateOnly(CheckedStamp(record.first(5)));
        case 2:
            return DateValue{ToDateValue(CheckedStamp(record.first(5)))};
        default:
            return {};
    }
}

// Splits the row into record and hour: row 50 is hour 2 of record 2. The hour blocks of 16 bytes
// start 8 bytes into the record, so this one begins at 8 + 32 = 40, and field 6 (selector 23)
// reads 4 * 2 = 8 bytes further on.
RowValue GetPortHourlyValue(const HourlyRowSet& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<uint32_t>(row) >= rows.count || field < 0 || field >= 8) return {};
    const size_t record = static_cast<size_t>(row) / 24, hour = static_cast<size_t>(row) % 24;
    const size_t entry = kHourlyHeaderSize + kHourlyRecordSize * record + 8 + 16 * hour;
    switch (kPortHourlySelectors[field]) {
        case 0:
            return int64_t{row};
        case 1:
            return static_cast<int64_t>(record);
        case 20:
            // The hour as a part of a day, the form of a time of day in a date value: hour 6 gives
            // 0.25.
            return DateValue{static_cast<double>(hour) / 24.0};
        case 2:
            return static_cast<int64_t>(hour);
        case 21:
        case 22:
        case 23:
        case 24:
            return int64_t{UsageU32At(rows.data, entry + 4 * static_cast<size_t>(kPortHourlySelectors[field] - 21))};
        default:
            return {};
    }
}

CHourlyStatisticsReport::CHourlyStatisticsReport(const CReportOutputOptions& criteria)
    : CReport(g_hourly.name.c_str(), "h_statistics3.rpt", kReportCode, kHourlyTables),
      m_criteria(criteria),
      m_date(UsageNow()) {
    SetTemplateTexts(kHourlyStatisticsLabels);
}

CHourlyStatisticsReport::~CHourlyStatisticsReport() = default;

// The date needs only the first five bytes and is taken before the count is looked at, so data of
// 6 or 7 bytes still sets m_date and then throws. Like the mailbox usage data, the block must
// match its count exactly or have the full size.
void CHourlyStatisticsReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() < 6) throw ReportError("IDErrorDeviceDatasize");
    m_date = ReportDateFromStamp(UsageU32At(data, 0), data[4], true);
    if (data.size() < 8) throw ReportError("IDErrorDeviceDatasize");
    const size_t count = UsageU16At(data, 6);
    if (count > kMaxHourlyRecords) throw ReportError("IDErrorDeviceDatasize");
    const bool complete = data.size() == kHourlyHeaderSize + count * kHourlyRecordSize;
    if (!complete && data.size() != kHourlyFullSize) throw ReportError("IDErrorDeviceDatasize");
}

void CHourlyStatisticsReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    RequestOpenInEngine();
    SetDateFormatParameters();
    // The start of the records is the date ReadData has just taken from the header, so it cannot
    // be set any earlier.
    SetParameter(param::kRecordsFrom, m_date.GetText());
    for (const QueuedParameter& p : HourlyStatisticsTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> HourlyStatisticsTextParameters() {
    return {{{}, "StrFrom", UsageText(kUsageReportsSection, "IDFrom")}};
}

// Both sets are made from the data on their own and keep their own copy of the bytes. Data that
// HourlyRecords refuses leaves both empty without an exception.
void CHourlyStatisticsReport::BuildRowSets(std::span<const uint8_t> data) {
    m_log = std::make_shared<HourlyRowSet>(MakeHourlyLogRows(data));
    m_ports = std::make_shared<HourlyRowSet>(MakePortHourlyRows(data));
}

// ---------------------------------------------------------------- registration

std::unique_ptr<CReport> CreateMailboxUsageReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CMailboxUsageReport>(criteria);
}

std::unique_ptr<CReport> CreateMessageStatusReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CMessageStatusReport>(criteria);
}

std::unique_ptr<CReport> CreateHourlyStatisticsReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CHourlyStatisticsReport>(criteria);
}

void RegisterUsageReports(const UsageDialogFactories& dialogs) {
    // The old kinds must go first: the assignments below may move the text of the names, and the
    // old kinds were given pointers to it.
    UnregisterUsageReports();
    SetMailboxCapacitySource(DocumentMailboxCapacity);
    g_mailboxUsage.name = UsageText(kParameters, "IDRepMbxUsage");
    g_messageStatus.name = UsageText(kParameters, "IDRepMsgStat");
    g_hourly.name = UsageText(kParameters, "IDRepHourStat");
    // Made only after the names have their final text, since the pointer passed here must stay
    // good for as long as the kind exists.
    g_mailboxUsage.kind =
        std::make_unique<CReportKind>(g_mailboxUsage.name.c_str(), CreateMailboxUsageReport, dialogs.mailboxUsage, "5");
    g_messageStatus.kind = std::make_unique<CReportKind>(g_messageStatus.name.c_str(), CreateMessageStatusReport,
                                                         dialogs.messageStatus, "9");
    g_hourly.kind = std::make_unique<CReportKind>(g_hourly.name.c_str(), CreateHourlyStatisticsReport,
                                                  dialogs.hourlyStatistics, "91");
}

// Only the kinds are released. The names and the mailbox capacity source stay set, and calling
// this with nothing registered does no harm.
void UnregisterUsageReports() {
    g_mailboxUsage.kind.reset();
    g_messageStatus.kind.reset();
    g_hourly.kind.reset();
}

}  // namespace reports
