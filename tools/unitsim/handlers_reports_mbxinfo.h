// The unit's report data of its configuration: the mailbox information
// report (code 21, one 1562-byte record a mailbox), the mailbox assignment
// listing (code 20, 60-byte records) and the custom service report (code
// 28, a 240-byte entry for each of the 100 custom services). They are made
// from the unit's own mailboxes (table 1) and custom services (table 5), so
// that the reports show what the unit holds; mailboxes of the list that the
// unit has no record of get a record of their own with the number alone.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/unitsim/unit.h"

namespace unitsim {

constexpr uint32_t kMailboxAssignReport = 20;
constexpr uint32_t kMailboxInfoReport = 21;
constexpr uint32_t kCustomServiceReport = 28;
constexpr size_t kMailboxInfoRecordSize = 1562;
constexpr size_t kMailboxAssignRecordSize = 60;
constexpr size_t kCustomServiceEntrySize = 240;

// The mailbox information record of a mailbox record of table 1 (1536 bytes
// in layouts 1.x, 1704 in 2.0): the settings the record holds and fixed
// answers, greetings and recorded flags of the unit's own.
Bytes mailboxInfoRecord(const Bytes& mailboxRecord);
// The mailbox assignment record of a mailbox record.
Bytes mailboxAssignRecord(const Bytes& mailboxRecord);
// A reply of counted records: the count, two unused bytes, the records.
Bytes countedReport(const std::vector<Bytes>& records);
// The custom service entry of service n (its 188-byte record and the
// counters the unit keeps for it).
Bytes customServiceEntry(const Bytes& serviceRecord, uint32_t n);
// The 100 entries of the custom service table (table 5).
Bytes customServiceReport(const Bytes& services);

// A blank mailbox record of the mailbox alone (layout 1.x).
Bytes numberOnlyMailboxRecord(uint32_t mailbox);

// Makes the three reports from the unit's tables 1 and 5 and the mailbox
// list: one table for all mailboxes and one for each mailbox.
void installMailboxInfoReportData(Unit& unit, const std::vector<uint32_t>& mailboxes);

}  // namespace unitsim
