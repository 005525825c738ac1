/*
 * Copies call account, port usage and disk usage records from raw device bytes into three report
 * tables. The call account and port usage batch writers fetch their slot from the wrapper, check
 * its size, cut it into fixed-size records and hand each one to a single-record writer, stopping
 * at the first failure. Disk usage arrives as bytes from the caller and becomes two rows. A row is
 * built with AddNew, one PutField per column and then Update; a writer that gives up midway
 * returns without calling Update.
 */
#include "console/reports/tables/port_tables.h"

#include "console/reports/report_kinds.h"
#include "console/reports/report_records.h"
#include "console/text/text_lookup.h"

namespace reports {

// Date holds display text, while Time holds the numeric date value of the same stamp. The writers
// leave the ID columns to the database. IF NOT EXISTS lets the script run again where the tables
// already exist.
const char kPortTablesSchema[] =
    "CREATE TABLE IF NOT EXISTS TCallAccountReport (CallAccount_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Mailbox_No INTEGER, Date TEXT, Time REAL, Port INTEGER, Kind INTEGER, ExitStatus TEXT, CallType INTEGER,"
    " ConnectTime INTEGER, OutDialNo TEXT);"
    "CREATE TABLE IF NOT EXISTS TPortUsageReport (PortUsageInfoID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " PortNo INTEGER, ExtMsgDelCount INTEGER, MsgDevNotifCount INTEGER, RecCount INTEGER, ConnectTime INTEGER);"
    "CREATE TABLE IF NOT EXISTS THddUsageReport (HddUsage_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " DriveIndex INTEGER, Availability INTEGER, Used INTEGER, TotalNewMsg INTEGER, TotalCopyMsg INTEGER,"
    " TotalDelMsg INTEGER, TotalAutoDelMsg INTEGER);";

namespace {

constexpr char kPortCallAccountSection[] = "REPORTS.CallAccountReport";

int32_t Signed(uint32_t value) {
    return static_cast<int32_t>(value);
}

}  // namespace

// std::tm counts years from 1900 and months from 0, so March 2024 becomes tm_year 124 and tm_mon
// 2. The -1 in tm_isdst leaves daylight saving undecided. Weekday and day of the year stay 0,
// because nothing here normalises the result.
std::tm StampLocalTime(const DeviceStamp& stamp) {
    std::tm tm{};
    tm.tm_year = stamp.year - 1900;
    tm.tm_mon = stamp.month - 1;
    tm.tm_mday = stamp.day;
    tm.tm_hour = stamp.hour;
    tm.tm_min = stamp.minute;
    tm.tm_isdst = -1;
    return tm;
}

std::string StampDateText(const DeviceStamp& stamp, bool showTime) {
    return CReportDate(StampLocalTime(stamp), showTime).GetText();
}

std::string ExitStatusText(uint8_t status) {
    if (status == 0) return text::GetSectionText(kPortCallAccountSection, "IDExitStatusOut");
    if (status == 1) return text::GetSectionText(kPortCallAccountSection, "IDExitStatusTransf");
    return {};
}

bool WriteCallAccountRecords(CADODatabaseWrapper& db) {
    const std::span<const uint8_t> slot = db.SlotData(CADODatabaseWrapper::kCallAccount);
    if (slot.size() < kReportHeaderSize) return false;
    // The record count is little-endian: bytes D0 07 give 2000. The header size check above must
    // come first, or these reads could run past an unset slot.
    const uint16_t count = static_cast<uint16_t>(slot[6] | slot[7] << 8);
    if (count > kMaxCallAccountRecords) return false;
    for (uint16_t r = 0; r < count; ++r) {
        const size_t at = kReportHeaderSize + size_t{r} * kCallAccountRecordSize;
        // The count comes from the data itself, so each record is checked against the real slot
        // size before it is cut out. Rows of earlier records are already written by then.
        if (at + kCallAccountRecordSize > slot.size()) return false;
        if (!WriteCallAccountRecord(db, slot.subspan(at, kCallAccountRecordSize))) return false;
    }
    return true;
}

bool WriteCallAccountRecord(CADODatabaseWrapper& db, std::span<const uint8_t> bytes) {
    if (!db.IsOpen()) return false;
    const auto record = DecodeCallAccountRecord(bytes);
    if (!record) return false;
    try {
        auto rows = db.OpenTable("TCallAccountReport");
        if (!rows) return false;
        rows->AddNew();
        // The upper bound keeps the cast to the signed 32-bit column from changing the number.
        if (record->mailbox < 1 || record->mailbox > INT32_MAX) return false;
        rows->PutField("Mailbox_No", static_cast<int32_t>(record->mailbox));
        rows->PutField("Date", StampDateText(record->time, false));
        rows->PutField("Time", DateValue{ToDateValue(record->time)});
        // The record counts ports from 0 and the table from 1, so port 0 is stored as 1.
        rows->PutField("Port", int32_t{record->port} + 1);
        rows->PutField("Kind", int32_t{record->kind});
        rows->PutField("ExitStatus", ExitStatusText(record->exitStatus));
        const int callType =
            record->dialled ? CallTypeOf(*record->dialled, CurrentReportAdminValues().longDistanceLength) : -1;
        rows->PutField("CallType", int32_t{callType});
        rows->PutField("ConnectTime", record->connectTime);
        // A record without a dialled number leaves here, before Update, so the -1 call type above
        // is only a placeholder.
        if (!record->dialled) return false;
        rows->PutField("OutDialNo", record->dialled->substr(0, 32));
        return rows->Update();
    } catch (...) {
        return false;
    }
}

bool WritePortUsageRecords(CADODatabaseWrapper& db, int ports) {
    if (ports > kUnitPorts) return false;
    const std::span<const uint8_t> slot = db.SlotData(CADODatabaseWrapper::kPortUsage);
    // 24 records of 16 bytes take 384 of the 396 bytes, which leaves 12 for the header. The whole
    // slot is required even when fewer ports are asked for.
    if (slot.size() < kPortUsageSize) return false;
    for (int p = 1; p <= ports; ++p) {
        // Ports count from 1 and records from 0: port 3 starts 32 bytes after the header.
        const size_t at = kReportHeaderSize + kPortUsageRecordSize * static_cast<size_t>(p - 1);
        if (!WritePortUsageRecord(db, p, slot.subspan(at, kPortUsageRecordSize))) return false;
    }
    return true;
}

bool WritePortUsageRecord(CADODatabaseWrapper& db, int port, std::span<const uint8_t> bytes) {
    if (!db.IsOpen()) return false;
    const ReportRecordView record(bytes);
    const auto deliveries = record.U32(0), notifications = record.U32(4), recordings = record.U32(8),
               connect = record.U32(12);
    // This field has the highest offset, so its presence also vouches for the three read before
    // it.
    if (!connect) return false;
    auto rows = db.OpenTable("TPortUsageReport");
    if (!rows) return false;
    rows->AddNew();
    rows->PutField("PortNo", int32_t{port});
    rows->PutField("ExtMsgDelCount", *deliveries);
    rows->PutField("MsgDevNotifCount", *notifications);
    rows->PutField("RecCount", *recordings);
    rows->PutField("ConnectTime", *connect);
    return rows->Update();
}

bool WriteHddUsageRecords(CADODatabaseWrapper& db, std::span<const uint8_t> bytes) {
    if (!db.IsOpen()) return false;
    const ReportRecordView record(bytes);
    if (record.size() < kDiskUsageSize) return false;
    auto rows = db.OpenTable("THddUsageReport");
    if (!rows) return false;
    // The no-drive marker is stored as 0, so in the table a missing drive looks the same as one
    // reporting 0.
    auto drive = [](uint32_t value) { return value == kNoDrive ? 0 : Signed(value); };
    for (int d = 1; d <= 2; ++d) {
        // The per-drive values lie in pairs: availability at 24 and 28, used space at 32 and 36.
        // The message totals have no drive of their own and are repeated in both rows.
        const size_t shift = 4 * static_cast<size_t>(d - 1);
        rows->AddNew();
        rows->PutField("DriveIndex", int32_t{d});
        rows->PutField("Availability", drive(*record.U32(24 + shift)));
        rows->PutField("Used", drive(*record.U32(32 + shift)));
        rows->PutField("TotalNewMsg", Signed(*record.U32(8)));
        rows->PutField("TotalCopyMsg", Signed(*record.U32(12)));
        rows->PutField("TotalDelMsg", Signed(*record.U32(16)));
        rows->PutField("TotalAutoDelMsg", Signed(*record.U32(20)));
        if (!rows->Update()) return false;
    }
    return true;
}

}  // namespace reports
