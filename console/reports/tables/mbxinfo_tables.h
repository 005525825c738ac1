// The mailbox information records in the report database: one master row a
// mailbox in TMbxInfoReport and its detail rows (call transfer, incomplete
// call handling, message waiting and notification with its schedules,
// personal distribution lists and their members, personal custom service
// keys, the e-mail schedule and the greetings), written through the report
// table rows so that every detail receives its master's key.
#pragma once

#include "console/reports/kinds/mbxinfo_sources.h"
#include "console/reports/report_database.h"

namespace reports {

// Writes every record of the wrapper's mailbox information data. 1 when it
// ran, 0 when there is no data or more than 1024 records; `failures`
// receives the number of records that could not be written. A mailbox
// number outside the unit's numbering throws radurad::Exception with the
// database write error text and ends the run (earlier records stay).
int WriteMailboxInfoRecords(CADODatabaseWrapper& db, int& failures);
// One record: 1 written, 0 failed (a database error is shown through the
// wrapper; a caller ID, automatic login or remote forward number that does
// not convert ends the record with what was set so far).
int WriteMailboxInfoRecord(CADODatabaseWrapper& db, mbxinfo::Record record);

// The tables of the mailbox information records, as SQL that makes them.
extern const char kMailboxInfoTablesSql[];

}  // namespace reports
