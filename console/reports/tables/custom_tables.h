// The custom service report data in the report database: one row a service
// in TCustomServiceReport and, under it, the rows of the table of its kind
// (menu keys, week days, time periods, date periods, passwords) with the
// counts of each branch.
#pragma once

#include "console/reports/kinds/custom_data.h"
#include "console/reports/report_database.h"

namespace reports {

// Writes the 100 entries of the wrapper's custom service data. False when
// there is none, or when an entry's two kinds disagree (that error is shown
// and ends the run; earlier entries stay). `failed` counts the entries whose
// rows could not be written.
bool WriteCustomServiceRecords(CADODatabaseWrapper& db, int& failed);
// One service's row and the rows of its kind; throws CGenericException
// when the record and the counters name different kinds.
bool WriteCustomServiceRecord(CADODatabaseWrapper& db, int number, const CustomServiceEntry& entry);

// The tables of the custom service data, as SQL that makes them.
extern const char kCustomServiceTablesSql[];

}  // namespace reports
