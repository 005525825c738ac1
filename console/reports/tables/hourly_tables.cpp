/*
 * Copies hourly statistics and e-mail notification records from the wrapper's slots into their
 * report tables, and holds the write error shared by the table writers. SlotRecords checks a slot
 * and cuts it into records, which the two plural writers pass on one at a time, counting those
 * that fail. An hourly record becomes a parent row and 24 hour rows, and the parent must be stored
 * first because its generated key links them.
 */
#include "console/reports/tables/hourly_tables.h"

#include "console/reports/report_fields.h"
#include "console/reports/report_records.h"
#include "console/reports/tables/port_tables.h"
#include "console/text/text_lookup.h"

#include <memory>

namespace reports {

// LogDate, TimePeriod and SendDate are REAL because they hold date values, in which a day is 1.0.
// HourlyLog_ID is generated in the parent table and copied into the hour rows.
const char kHourlyTablesSchema[] =
    "CREATE TABLE IF NOT EXISTS THourlyStatisticsReport (HourlyLog_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " LogDate REAL, LogDateStr TEXT);"
    "CREATE TABLE IF NOT EXISTS TPortHourlyStatistics (PortHourly_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " HourlyLog_ID INTEGER, TimePeriod REAL, PortNo INTEGER, ExtMsgDelCount INTEGER, MsgDevNotifCount INTEGER,"
    " RecCount INTEGER, ConnectTime INTEGER);"
    "CREATE TABLE IF NOT EXISTS TEmailInfoReport (EmailInfo_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, MsgStatus INTEGER, SendDate REAL, SendDateOnly TEXT, EmailAddress TEXT);";

namespace {

// An hourly record is 8 leading bytes and 24 entries of 16 bytes: 8 + 24 * 16 = 392, which is
// kHourlyRecordSize.
constexpr size_t kHourEntrySize = 16;
constexpr size_t kHourEntriesAt = 8;

// The holder is created at its first use, so it does not depend on the order in which static
// objects are set up. It is empty until InitAnonymousDBWriteError fills it.
std::unique_ptr<radurad::Exception>& WriteErrorHolder() {
    static std::unique_ptr<radurad::Exception> error;
    return error;
}

// The records of a slot laid out as a 12-byte header (count at bytes 6-7)
// and records from byte 12; none when the slot is not set, counts more than
// max or holds fewer records than it counts.
std::optional<std::vector<std::span<const uint8_t>>> SlotRecords(const CADODatabaseWrapper& db, int slot, size_t size,
                                                                 uint16_t max) {
    const std::span<const uint8_t> data = db.SlotData(slot);
    if (data.size() < kReportHeaderSize) return std::nullopt;
    const uint16_t count = static_cast<uint16_t>(data[6] | data[7] << 8);
    // The whole slot is checked before a record is cut out: 60 hourly records need 12 + 392 * 60 =
    // 23532 bytes. A count of 0 passes and gives an empty list, which the callers treat as
    // success.
    if (count > max || kReportHeaderSize + size * count > data.size()) return std::nullopt;
    std::vector<std::span<const uint8_t>> records;
    // The spans refer to the slot's bytes without copying them, so the slot must stay unchanged
    // while they are in use.
    for (uint16_t r = 0; r < count; ++r) records.push_back(data.subspan(kReportHeaderSize + size * r, size));
    return records;
}

}  // namespace

bool WriteHourlyStatisticsRecords(CADODatabaseWrapper& db, int& failed) {
    failed = 0;
    const auto records = SlotRecords(db, CADODatabaseWrapper::kHourlyStatistics, kHourlyRecordSize, kMaxHourlyRecords);
    if (!records) return false;
    for (const auto& record : *records)
        if (!WriteHourlyStatisticsRecord(db, record)) ++failed;
    return true;
}

bool WriteHourlyStatisticsRecord(CADODatabaseWrapper& db, std::span<const uint8_t> record) {
    if (!db.IsOpen() || record.size() < kHourlyRecordSize) return false;
    const auto stamp = ReadDeviceStamp(record.first(kDeviceTimeSize));
    auto rows = db.OpenTable("THourlyStatisticsReport");
    // A record whose stamp cannot be read is refused here, before a parent row is added.
    if (!rows || !stamp) return false;
    rows->AddNew();
    rows->PutField("LogDate", DateValue{ToDateValue(*stamp)});
    rows->PutField("LogDateStr", StampDateText(*stamp, false));
    if (!rows->Update()) return false;
    // The key is taken after Update has stored the row. If the hour rows then fail, the parent row
    // stays and the record counts as failed.
    return WritePortHourlyRows(db, rows->LastRowId(), record);
}

bool WritePortHourlyRows(CADODatabaseWrapper& db, int64_t hourlyLogId, std::span<const uint8_t> bytes) {
    if (!db.IsOpen()) return false;
    const ReportRecordView record(bytes);
    // This check is what allows the U32 results below to be used untested: the last one read is at
    // 8 + 16 * 23 + 12 = 388 and ends at byte 392.
    if (record.size() < kHourlyRecordSize) return false;
    auto rows = db.OpenTable("TPortHourlyStatistics");
    if (!rows) return false;
    for (int hour = 0; hour < 24; ++hour) {
        const size_t at = kHourEntriesAt + kHourEntrySize * static_cast<size_t>(hour);
        rows->AddNew();
        rows->PutField("HourlyLog_ID", static_cast<int32_t>(hourlyLogId));
        // The hour is stored as a part of a day: hour 6 gives TimePeriod 0.25, with PortNo 7.
        rows->PutField("TimePeriod", DateValue{hour / 24.0});
        rows->PutField("PortNo", int32_t{hour + 1});
        rows->PutField("ExtMsgDelCount", static_cast<int32_t>(*record.U32(at)));
        rows->PutField("MsgDevNotifCount", static_cast<int32_t>(*record.U32(at + 4)));
        rows->PutField("RecCount", static_cast<int32_t>(*record.U32(at + 8)));
        rows->PutField("ConnectTime", static_cast<int32_t>(*record.U32(at + 12)));
        // The hours are stored one by one, so a failure leaves the earlier hours of the record in
        // the table.
        if (!rows->Update()) return false;
    }
    return true;
}

bool WriteEmailInfoRecords(CADODatabaseWrapper& db, int& failed) {
    failed = 0;
    const auto records = SlotRecords(db, CADODatabaseWrapper::kEmailInformation, kEmailRecordSize, kMaxEmailRecords);
    if (!records) return false;
    for (const auto& record : *records)
        if (!WriteEmailInfoRecord(db, record)) ++failed;
    return true;
}

bool WriteEmailInfoRecord(CADODatabaseWrapper& db, std::span<const uint8_t> record) {
    if (!db.IsOpen() || record.size() < kEmailRecordSize) return false;
    // The record holds the mailbox number as BCD in bytes 0-2, the status in byte 3, the stamp
    // from byte 4 and the address in bytes 12-139, which ends it at 140.
    const auto stamp = ReadDeviceStamp(record.subspan(4, kDeviceTimeSize));
    auto rows = db.OpenTable("TEmailInfoReport");
    if (!rows || !stamp) return false;
    rows->AddNew();
    rows->PutField("MailboxNo", static_cast<int32_t>(BcdNumber(record.first(3))));
    rows->PutField("MsgStatus", int32_t{record[3]});
    rows->PutField("SendDate", DateValue{ToDateValue(*stamp)});
    rows->PutField("SendDateOnly", StampDateText(*stamp, false));
    rows->PutField("EmailAddress", NameText(record.subspan(12, 128)));
    return rows->Update();
}

void InitAnonymousDBWriteError() {
    // The text is fixed at this moment, so a later change of language needs another call. That
    // call destroys the old object, and a reference obtained before it must no longer be used.
    WriteErrorHolder() = std::make_unique<radurad::Exception>(
        text::GetSectionText("REPORTS.Errors", "IDErrorAnonDBWrite"), radurad::Exception::kPlain);
}

const radurad::Exception& AnonymousDBWriteError() {
    // Creates the error on demand when start-up has not prepared it, so the reference returned
    // refers to a real object.
    if (!WriteErrorHolder()) InitAnonymousDBWriteError();
    return *WriteErrorHolder();
}

}  // namespace reports
