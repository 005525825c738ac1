// The report database tables of the unit's operating statistics: call
// account records (TCallAccountReport), port usage (TPortUsageReport) and
// disk usage (THddUsageReport), written from the record slots of a
// CADODatabaseWrapper. Every writer gives true when all its rows were
// stored; rows stored before a failure stay.
#pragma once

#include "console/reports/report_database.h"
#include "console/reports/report_fields.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace reports {

constexpr int kUnitPorts = 24;
constexpr size_t kPortUsageSize = 396;
constexpr size_t kPortUsageRecordSize = 16;
constexpr size_t kDiskUsageSize = 40;
constexpr uint32_t kNoDrive = 0xFFFFFFFFu;

// The local time of a device stamp (second 0).
std::tm StampLocalTime(const DeviceStamp& stamp);
// The report date text of a device stamp: the date alone with a two-digit
// year, or with showTime the four-digit year and the time.
std::string StampDateText(const DeviceStamp& stamp, bool showTime);
// The exit status text of a call account record: out, transferred, or empty
// for any other code.
std::string ExitStatusText(uint8_t status);

// The tables as the report database holds them.
extern const char kPortTablesSchema[];

// Every record of the call account slot; false when the slot is not set,
// counts more than 2000 records, or a record cannot be written (the records
// after it are not written).
bool WriteCallAccountRecords(CADODatabaseWrapper& db);
// One 32-bit record; false (nothing stored) when the database is closed, the
// mailbox number is below 1 or the dialled number does not convert.
bool WriteCallAccountRecord(CADODatabaseWrapper& db, std::span<const uint8_t> record);

// The records of ports 1..ports of the port usage slot; false above 24 ports
// or when the slot is not set.
bool WritePortUsageRecords(CADODatabaseWrapper& db, int ports);
bool WritePortUsageRecord(CADODatabaseWrapper& db, int port, std::span<const uint8_t> record);

// Two rows (drive 1, drive 2) from a 40-byte disk usage record.
bool WriteHddUsageRecords(CADODatabaseWrapper& db, std::span<const uint8_t> record);

}  // namespace reports
