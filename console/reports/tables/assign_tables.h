// The unit's configuration listings in the report database: the mailbox
// assignment records (one row a mailbox in TMbxAssignReport) and the
// class-of-service table (64 rows in TCOSAssignReport).
#pragma once

#include "console/reports/report_database.h"

#include <span>

namespace reports {

constexpr size_t kMbxAssignRecordSize = 60;
constexpr size_t kMbxAssignRecordsAt = 4;
constexpr uint16_t kMaxMbxAssignRecords = 1024;
constexpr size_t kCosRecordSize = 64;
constexpr int kClassesOfService = 64;

// Every record of the wrapper's mailbox assignment data: 1 written (or none
// to write), 0 when the count is above 1024, the database is not open or a
// row cannot be stored (the rows stored before stay).
int WriteMbxAssignRecords(CADODatabaseWrapper& db);
// The 64 classes of service of the wrapper's data, class 1 first: 1 when
// all are written, 0 at the first that is not.
int WriteCOSRecords(CADODatabaseWrapper& db);
int WriteCOSRecord(CADODatabaseWrapper& db, int number, std::span<const uint8_t> record);

// The two tables, as SQL that makes them.
extern const char kAssignTablesSql[];

}  // namespace reports
