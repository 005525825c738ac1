/*
 * Turns a schedule into one run: its criteria become output options, its action code becomes three
 * step switches, and a go-ahead is obtained before the first step. With a unit connected the user
 * answers a question built from the action code; without one the main window's reply decides.
 * Printing, exporting, mailing and asking all go through the host.
 */
#include "console/reports/schedule/scheduled_run.h"

#include "console/common/messages.h"
#include "console/text/text_lookup.h"

namespace reports {

CReportOutputOptions OutputOptionsFromCriteria(const ScheduleCriteria& c) {
    CReportOutputOptions o;
    if (c.AllMailboxes() != 0) o.flags |= CReportOutputOptions::kAllMailboxes;
    if (c.Option1() != 0) o.flags |= CReportOutputOptions::kKindOption;
    if (c.ByPort() != 0) o.flags |= CReportOutputOptions::kByPort;
    o.firstMailbox = c.FirstMailbox();
    o.lastMailbox = c.LastMailbox();
    // This number and the kKindOption flag come from two separate criteria words, so one can be
    // set without the other.
    o.option = static_cast<int32_t>(c.OptionWord());
    return o;
}

ScheduledSteps StepsOfAction(uint32_t action) {
    switch (action) {
        case CReportSchedule::kPrint:
            return {true, false, false};
        case CReportSchedule::kExport:
            return {false, true, false};
        case CReportSchedule::kMail:
            return {false, false, true};
        case CReportSchedule::kPrintExport:
            return {true, true, false};
        case CReportSchedule::kPrintMail:
            return {true, false, true};
        case CReportSchedule::kExportMail:
            return {false, true, true};
        case CReportSchedule::kPrintExportMail:
            return {true, true, true};
        default:
            return {};
    }
}

std::string ScheduledRunQuestion(const CReportSchedule& schedule) {
    const uint32_t a = schedule.Action();
    // The texts are numbered by distance from kPrint, so kPrint gives 1 and kPrint + 3 gives 4. A
    // code outside the range still gets a question, text 8, though StepsOfAction then yields no
    // step.
    const int n = a >= CReportSchedule::kPrint && a <= CReportSchedule::kPrintExportMail
                      ? static_cast<int>(a - CReportSchedule::kPrint) + 1
                      : 8;
    return text::GetTranslatedText("IDS_RaduradDoc_cpp_Rpt" + std::to_string(n)) + " " + schedule.ReportTitle() + " ?";
}

void RunScheduledReport(ScheduledRunHost& host, std::unique_ptr<CReportSchedule> schedule) {
    if (!schedule) return;
    const CReportOutputOptions criteria = OutputOptionsFromCriteria(schedule->criteria);
    // Read once, so the closing disconnect request depends on the state before the question, even
    // if the main window connects meanwhile.
    const bool connected = host.IsConnected();
    bool go;
    if (!connected)
        go = host.SendFrameMessage(radurad::frame_msg::kScheduledBackupRun, 0) != 0;
    else
        go = host.Ask(ScheduledRunQuestion(*schedule)) == radurad::mb::kIdYes;
    if (!go) return;
    try {
        const ScheduledSteps steps = StepsOfAction(schedule->Action());
        // Each action runs whatever became of the one before; a failed
        // export has shown its own message.
        if (steps.print) host.Print(*schedule);
        if (steps.exportFile) host.Export(*schedule, criteria, schedule->ExportFile());
        // Mail alone takes the schedule as non-const; coming last, it cannot alter what Print and
        // Export see.
        if (steps.mail) host.Mail(*schedule);
        if (!connected) host.SendFrameMessage(radurad::frame_msg::kDisconnectRequest, 1);
    } catch (...) {
        // The actions show their own messages; the run just ends.
    }
}

}  // namespace reports
