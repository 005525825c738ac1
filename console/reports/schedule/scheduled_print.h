// The print of a scheduled report: the job's template opened in a report
// viewer that is never shown, the report database refilled with the unit's
// fresh data for the job's report type, the template bound to the type's
// main table and given its parameters, and the report printed on the job's
// printer without a dialog.
//
// The viewer is reached through ScheduledReportViewer, which the report
// viewer without a window implements; the table writers of the report kinds
// through the writer table below, which the kinds fill at start-up.
#pragma once

#include "console/document/report_operations.h"
#include "console/document/schedules.h"
#include "console/reports/report_database.h"
#include "console/reports/report_kinds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace radurad {
class MessageBoxService;
}

namespace reports {

using radurad::CReportSchedule;
using radurad::ScheduleCriteria;

// What the scheduled print needs of a report viewer without a window.
class ScheduledReportViewer {
public:
    virtual ~ScheduledReportViewer() = default;
    // Opens the template file in the viewer's report engine.
    virtual bool OpenTemplate(const std::string& path) = 0;
    // The call a freshly opened report gets before its data is bound (its
    // saved data is discarded); the result is not looked at.
    virtual void DiscardSavedData() = 0;
    // The report's rows become those of the report database table.
    virtual bool BindTable(const std::string& table) = 0;
    virtual bool SetParameter(const std::string& name, const std::string& value) = 0;
    // The mailbox assignment report's sort choice: 1 by the owner's first
    // name, 2 by class of service, any other value the template's order.
    virtual bool ApplySortChoice(int32_t kind) = 0;
    // Prints one collated copy on the named printer, without a dialog.
    virtual bool PrintOnPrinter(const std::string& printer) = 0;
    // Where the viewer's own errors are shown.
    virtual void SetMessageBoxes(radurad::MessageBoxService*) {}
    // Gives the bound report the labels and words a shown report of the
    // type has, so that the print holds what the preview holds; false when
    // the report refused them.
    virtual bool TakeShownTexts(int /*type*/, const CReportOutputOptions& /*options*/) { return true; }
};

// One row of the report types the database fill knows (types 0 to 14).
struct ScheduledFillRow {
    int type = 0;
    // The fetch: the job's mailboxes, or none (0, -1, -1).
    bool jobMailboxes = true;
    // The fetch buffer; 0: the reply as a whole (the message status report).
    size_t bufferSize = 0;
    int slot = 0;                     // the database's record slot that takes the data
    std::vector<std::string> tables;  // emptied in this order
    const char* emptyKey = "";        // the key of the emptying failure's text
    std::string boundTable;
};
// The row of a report type; null above 14.
const ScheduledFillRow* FillRowOfType(int type);
// The document's table groups a type's writer looks mailboxes up in (their
// names, their class of service): read from the unit before the fill.
std::vector<int> ScheduledDocumentGroups(int type);

// A kind's table writer: writes the rows of its tables from the data in the
// database's slot; 1 written, 0 not (what it wrote before the failure is
// kept, and the run fails). failed counts the records it refused.
using ScheduledTableWriter = std::function<int(CADODatabaseWrapper& db, uint32_t& failed)>;
void SetScheduledTableWriter(int type, ScheduledTableWriter writer);
ScheduledTableWriter GetScheduledTableWriter(int type);
// Sets the writers of the report kinds' tables for types 0 to 14 (at the
// console's start).
void RegisterScheduledTableWriters();

// The template parameters of a report type from the fetched data and the
// job's mailboxes, in the order they are set ({name, text}); the names are
// those the type's templates declare (report_parameters.h).
std::vector<std::pair<std::string, std::string>> ScheduledParameters(int type, const std::vector<uint8_t>& data,
                                                                     int32_t firstMailbox, int32_t lastMailbox);
// The stamp at the start of report data as "%d-%b-%Y %H:%M" (C locale);
// empty when the data is shorter than the stamp.
std::string ReportStampText(const std::vector<uint8_t>& data);

struct ScheduledPrintServices {
    // Fetches a report type's data (RequestReportIntoBuffer); 1 on success.
    std::function<int(int32_t type, radurad::ReportOutput output, int32_t all, int32_t first, int32_t last)> fetch;
    // The report database of a run, opened (none: the report folder's file).
    std::function<std::unique_ptr<CADODatabaseWrapper>()> openDatabase;
    // A viewer without a window; null when none can be made.
    std::function<std::unique_ptr<ScheduledReportViewer>()> makeViewer;
    // The full path of a template file.
    std::function<std::string(const std::string& templateFile)> templatePath;
    // Where failures are told (the viewer's too).
    radurad::MessageBoxService* boxes = nullptr;
};

// The full path of a schedule's template file: the file of that name in the
// template folder, else the kinds' numbered file of the name ("port_usage.rpt"
// -> "port_usage3.rpt") when only that is there; templatePath (none: the name
// as it is) gives a name's full path.
std::string ResolveScheduledTemplate(const std::string& templateFile,
                                     const std::function<std::string(const std::string&)>& templatePath);

// Refills the database for the job and binds it to the opened report; 1 or 0
// (after its message box; a failed fetch shows its own). A failure keeps what
// the run did up to it: the tables emptied stay empty, the rows written stay.
// A table that cannot be bound fails the print (the report would hold none of
// the unit's data); refused parameters, sort choice or labels do not.
int FillReportDatabase(ScheduledReportViewer& viewer, const CReportSchedule& job,
                       const ScheduledPrintServices& services);
// Opens, fills and prints; 1 when printed.
int PrintScheduledReport(const CReportSchedule& job, const ScheduledPrintServices& services);

}  // namespace reports
