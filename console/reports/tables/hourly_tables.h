// The report database tables of the hourly statistics
// (THourlyStatisticsReport with 24 TPortHourlyStatistics rows under each
// record) and of the e-mail notifications (TEmailInfoReport), written from
// the record slots of a CADODatabaseWrapper; and the shared error the table
// writers throw when a row cannot be written.
#pragma once

#include "console/reports/report_database.h"
#include "console/document/error_object.h"

#include <cstdint>
#include <span>

namespace reports {

constexpr size_t kHourlyRecordSize = 392;
constexpr uint16_t kMaxHourlyRecords = 60;
constexpr size_t kEmailRecordSize = 140;
constexpr uint16_t kMaxEmailRecords = 1000;

extern const char kHourlyTablesSchema[];

// Every hourly statistics record: false when the slot is not set or counts
// more than 60 records; else true, with failed the number of records that
// could not be written (the others are written).
bool WriteHourlyStatisticsRecords(CADODatabaseWrapper& db, int& failed);
// One record: its parent row and the 24 rows of its hours.
bool WriteHourlyStatisticsRecord(CADODatabaseWrapper& db, std::span<const uint8_t> record);
// The 24 rows of one record under the parent row's key.
bool WritePortHourlyRows(CADODatabaseWrapper& db, int64_t hourlyLogId, std::span<const uint8_t> record);

// Every e-mail record, as for the hourly records with the bound 1000.
bool WriteEmailInfoRecords(CADODatabaseWrapper& db, int& failed);
bool WriteEmailInfoRecord(CADODatabaseWrapper& db, std::span<const uint8_t> record);

// Prepares the shared write error from the translated text (called once at
// start-up); the error carries the text it had then.
void InitAnonymousDBWriteError();
const radurad::Exception& AnonymousDBWriteError();

}  // namespace reports
