// The document's side of a scheduled report: the run of a due schedule on
// the shared work queue against the active document, with its print,
// export and mail.
//
// Two operations come from elsewhere and are connected at start-up: the report
// generation of the Reports tab on a page that has no window (export, and
// the PDF copy of a mailed report) and the report viewer without a window
// (print). Until they are connected, those actions report failure.
#pragma once

#include "console/document/raduraddoc.h"
#include "console/reports/schedule/scheduled_mail.h"
#include "console/reports/schedule/scheduled_print.h"
#include "console/reports/schedule/scheduled_run.h"

#include <functional>
#include <memory>
#include <string>

namespace reports {

struct ScheduledReportHooks {
    // Generates the report the schedule names (its report type and template
    // file) with the criteria into file (a PDF copy when pdfCopy is set, else
    // the export the schedule names); true when the file was written.
    std::function<bool(radurad::CRaduradDoc& doc, const CReportSchedule& schedule, const CReportOutputOptions& criteria,
                       const std::string& file, bool pdfCopy)>
        generate;
    // A report viewer without a window; empty: the report engine's own
    // (MakeDefaultScheduledViewer).
    std::function<std::unique_ptr<ScheduledReportViewer>()> makeViewer;
    // The full path of a template file; empty: ScheduledTemplatePath.
    std::function<std::string(const std::string& templateFile)> templatePath;
};
// The viewer the scheduled print uses unless another is set: the report
// engine's, printing on the system's printer of the job's name.
std::unique_ptr<ScheduledReportViewer> MakeDefaultScheduledViewer();
void SetScheduledReportHooks(ScheduledReportHooks hooks);
ScheduledReportHooks GetScheduledReportHooks();

// The console's generation: the Reports tab's on a page without a window
// (CTabReportPage::GenerateScheduledReport) against the document.
bool GenerateScheduledReport(radurad::CRaduradDoc& doc, const CReportSchedule& schedule,
                             const CReportOutputOptions& criteria, const std::string& file, bool pdfCopy);
// Makes GenerateScheduledReport the hooks' generation (the other hooks
// stay) and registers the report engine's exporters.
void InstallScheduledReportGeneration();

// The full path of a template file: the "Reports" folder beside the program.
std::string ScheduledTemplatePath(const std::string& templateFile);

// The run's host on a document: the question through the main window's
// message boxes, the connection of the document's core.
class DocumentScheduledRunHost : public ScheduledRunHost {
public:
    explicit DocumentScheduledRunHost(radurad::CRaduradDoc& doc) : m_doc(doc) {}
    bool IsConnected() override;
    int Ask(const std::string& text) override;
    intptr_t SendFrameMessage(uint32_t message, uintptr_t wparam) override;
    bool Print(const CReportSchedule& schedule) override;
    bool Export(const CReportSchedule& schedule, const CReportOutputOptions& criteria,
                const std::string& exportFile) override;
    bool Mail(CReportSchedule& schedule) override;

private:
    radurad::CRaduradDoc& m_doc;
};

// The document's operations of a scheduled report.
int PrintScheduledReport(radurad::CRaduradDoc& doc, const CReportSchedule& job);
int MailScheduledReport(radurad::CRaduradDoc& doc, CReportSchedule& job);
void RunScheduledReport(radurad::CRaduradDoc& doc, std::unique_ptr<CReportSchedule> schedule);

// Makes RunScheduledReport the document's runner of due report schedules.
void InstallReportScheduleRunner();

}  // namespace reports
