// The unit's report data with realistic records: the mailbox list (table 53)
// and the call account report (code 22), one table per mailbox (keyed by its
// mailbox word) and one for all mailboxes. A test reads the calls the unit
// holds, changes them and can have report reads refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/unitsim/guarded.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

constexpr uint32_t kMailboxListTable = 53;
constexpr uint32_t kCallAccountReport = 22;

// One call of the call account report.
struct ReportCall {
    uint32_t mailbox = 0;
    uint8_t year = 8;  // since 2000
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t kind = 0;
    std::string dialled;  // digits, '*' and '#'
    uint8_t port = 0;     // 0-based
    uint8_t exitStatus = 0;
    int32_t connectTime = 0;
};

struct ReportsState {
    // Report codes (READ table ids) answered RETURN_NG {refusalError}.
    std::set<uint32_t> refused;
    uint32_t refusalError = 9;
    // The reports of the unit's configuration (mailbox information and
    // assignment, custom services) as last made from its tables. A READ of
    // one makes them again from the tables as they are then, unless a test
    // has put report data of its own in their place.
    Unit::TableMap madeFromTables;
};

class Reports : public Guarded<ReportsState> {};

// 3-byte packed mailbox number (high nibble first, 0xF after the last digit).
Bytes packedMailbox(uint32_t mailbox);
// The mailbox list of these mailboxes.
Bytes mailboxList(const std::vector<uint32_t>& mailboxes);
// One 32-byte call account record.
Bytes callAccountRecord(const ReportCall& call);
// A call account reply: the 12-byte header (the date stamp of the first call,
// the record count) and the records.
Bytes callAccountData(const std::vector<ReportCall>& calls);
// The calls the realistic unit holds for a mailbox (two, told apart by the
// mailbox number).
std::vector<ReportCall> sampleCalls(uint32_t mailbox);
// Puts the calls into the unit's call account tables: one per mailbox that
// has calls (and an empty one for the others of the list) and one for all.
void setReportCalls(Unit& unit, const std::vector<uint32_t>& mailboxes, const std::vector<ReportCall>& calls);

// The numbers of mailboxes given as digit texts.
std::vector<uint32_t> mailboxNumbers(const std::vector<std::string>& digits);

// Seeds the mailbox list and the sample calls of every mailbox, makes the
// reports of the unit's configuration from its tables at each read of one,
// and installs the refusal of report reads.
std::shared_ptr<Reports> installReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes);

}  // namespace unitsim
