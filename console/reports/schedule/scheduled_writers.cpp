// The table writers of the scheduled print, one a report type: each writes
// the kind's tables from the data the fill handed the database. An error a
// writer throws ends its write with its message shown; the fill then keeps
// what was written before the error and fails the run.
#include "console/reports/schedule/scheduled_print.h"
#include "console/reports/tables/assign_tables.h"
#include "console/reports/tables/custom_tables.h"
#include "console/reports/tables/hourly_tables.h"
#include "console/reports/tables/mbxinfo_tables.h"
#include "console/reports/tables/port_tables.h"
#include "console/reports/tables/status_tables.h"
#include "console/reports/tables/usage_tables.h"
#include "console/document/error_object.h"

#include <exception>

namespace reports {

namespace {

using DB = CADODatabaseWrapper;

// A writer of the form "written or not, with a count of refused records".
template <typename Write>
ScheduledTableWriter Counted(Write write) {
    return [write](DB& db, uint32_t& failed) {
        int failures = 0;
        const bool written = write(db, failures);
        failed = failures > 0 ? static_cast<uint32_t>(failures) : 0;
        return written ? 1 : 0;
    };
}

template <typename Write>
ScheduledTableWriter Plain(Write write) {
    return [write](DB& db, uint32_t& failed) {
        failed = 0;
        return write(db) ? 1 : 0;
    };
}

// The writer with the errors the kinds' writers throw turned into a shown
// message and a refusal.
ScheduledTableWriter Guarded(ScheduledTableWriter write) {
    return [write = std::move(write)](DB& db, uint32_t& failed) {
        try {
            return write(db, failed);
        } catch (const radurad::Exception& e) {
            db.ShowError(e.GetMessage());
        } catch (const CGenericException& e) {
            if (e.show) db.ShowError(e.message);
        } catch (const std::exception& e) {
            db.ShowError(e.what());
        }
        return 0;
    };
}

}  // namespace

void RegisterScheduledTableWriters() {
    const ScheduledTableWriter writers[15] = {
        Counted([](DB& db, int& failures) { return WriteMailboxInfoRecords(db, failures) == 1; }),
        Plain([](DB& db) { return WriteCallAccountRecords(db); }),
        Plain([](DB& db) { return WritePortUsageRecords(db, kUnitPorts); }),
        Plain([](DB& db) { return WriteHddUsageRecords(db, db.SlotData(DB::kDiskUsage)); }),
        Counted([](DB& db, int& failures) { return WriteMbxUsageRecords(db, failures); }),
        Counted([](DB& db, int& failures) { return WriteFaxCallRecords(db, failures); }),
        Plain([](DB& db) { return WriteCallHandlingStatistics(db); }),
        Counted([](DB& db, int& failures) { return WriteCustomServiceRecords(db, failures); }),
        Counted([](DB& db, int& failures) {
            return WriteMessageStatusRecords(db, LoadMessageStatusData(db.SlotData(DB::kMessageStatus)), failures,
                                             db.Boxes());
        }),
        Counted([](DB& db, int& failures) { return WriteSubscriberStatusRecords(db, failures); }),
        Counted([](DB& db, int& failures) { return WriteSecurityInfoRecords(db, failures); }),
        Counted([](DB& db, int& failures) { return WriteHourlyStatisticsRecords(db, failures); }),
        Counted([](DB& db, int& failures) { return WriteEmailInfoRecords(db, failures); }),
        Plain([](DB& db) { return WriteMbxAssignRecords(db) == 1; }),
        Plain([](DB& db) { return WriteCOSRecords(db) == 1; }),
    };
    for (int type = 0; type < 15; ++type) SetScheduledTableWriter(type, Guarded(writers[type]));
}

}  // namespace reports
