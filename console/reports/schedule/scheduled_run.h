// The run of a due report schedule: it asks the user (or, without a unit,
// the main window) whether to go on, then prints, exports and mails the
// schedule's report in that fixed order, each step whatever became of the
// one before. The run talks to the world only through ScheduledRunHost, so
// its order and questions are tested without a window or a unit.
#pragma once

#include "console/document/schedules.h"
#include "console/reports/report_kinds.h"

#include <cstdint>
#include <memory>
#include <string>

namespace reports {

using radurad::CReportSchedule;
using radurad::ScheduleCriteria;

class ScheduledRunHost {
public:
    virtual ~ScheduledRunHost() = default;
    // Whether the core's transport holds a unit connection.
    virtual bool IsConnected() = 0;
    // A question box (Yes and No, question icon); the answer (mb::kIdYes ...).
    virtual int Ask(const std::string& text) = 0;
    // Sends a message to the main window; its answer.
    virtual intptr_t SendFrameMessage(uint32_t message, uintptr_t wparam) = 0;
    // The three actions; each says whether it succeeded.
    virtual bool Print(const CReportSchedule& schedule) = 0;
    virtual bool Export(const CReportSchedule& schedule, const CReportOutputOptions& criteria,
                        const std::string& exportFile) = 0;
    virtual bool Mail(CReportSchedule& schedule) = 0;
};

// The report's output options from a schedule's criteria: the mailboxes and
// option word copied, each flag set when its word is not 0.
CReportOutputOptions OutputOptionsFromCriteria(const ScheduleCriteria& criteria);

// What an action code does, in order (action 9 or 17: nothing).
struct ScheduledSteps {
    bool print = false, exportFile = false, mail = false;
};
ScheduledSteps StepsOfAction(uint32_t action);

// The question before a run with a unit connected: the action's question,
// a blank, the report title and " ?".
std::string ScheduledRunQuestion(const CReportSchedule& schedule);

// Runs the schedule (the copy is owned and freed here). Without a unit the
// main window is asked by message 1035 first and told by message 1036 with
// wparam 1 once the actions ran; an exception from an action ends the run.
void RunScheduledReport(ScheduledRunHost& host, std::unique_ptr<CReportSchedule> schedule);

}  // namespace reports
