// The run of a due report schedule: the question (or, without a unit, the
// main window's answer) and the fixed order of its actions; the criteria the
// actions get.
#include "console/reports/schedule/scheduled_run.h"
#include "console/common/messages.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace reports;
namespace frame_msg = radurad::frame_msg;
namespace mb = radurad::mb;

// Records every call in order.
class RecordingHost : public ScheduledRunHost {
public:
    // Decides the path of the run: true leads to the question in Ask, false to the message for the
    // main window. It leaves no entry in calls, so the expected lists don't mention it.
    bool IsConnected() override { return connected; }
    int Ask(const std::string& text) override {
        calls.push_back("ask:" + text);
        return answer;
    }
    // Only kScheduledBackupRun gets the configured answer; other messages get 0. Number and wparam
    // are both part of the recorded text, so a message sent with the wrong wparam fails the
    // comparison too.
    intptr_t SendFrameMessage(uint32_t message, uintptr_t wparam) override {
        calls.push_back("msg" + std::to_string(message) + ":" + std::to_string(wparam));
        return message == frame_msg::kScheduledBackupRun ? frameAnswer : 0;
    }
    // The call is recorded before the throw, so a case with printThrows still expects "print" as
    // its last entry.
    bool Print(const CReportSchedule&) override {
        calls.push_back("print");
        if (printThrows) throw std::runtime_error("printer gone");
        return false;  // a failed print does not stop what follows
    }
    // Keeps a copy of the options, because the last test reads them after RunScheduledReport has
    // returned.
    bool Export(const CReportSchedule&, const CReportOutputOptions& c, const std::string& file) override {
        calls.push_back("export:" + file);
        criteria = c;
        return exportWorks;
    }
    bool Mail(CReportSchedule&) override {
        calls.push_back("mail");
        return true;
    }
    bool connected = true;
    int answer = mb::kIdYes;
    intptr_t frameAnswer = 1;
    bool printThrows = false;
    bool exportWorks = true;
    std::vector<std::string> calls;
    CReportOutputOptions criteria;
};

class console_reports_ScheduledRun : public ::testing::Test {
protected:
    // The expected questions are spelled out as language texts. The fatal assertion keeps the test
    // body from running when the language can't be started.
    void SetUp() override { ASSERT_TRUE(testsupport::StartLanguage()); }
    // The action number goes into reportKind. The title turns up in the question and the file in
    // the "export:" entry, so both must match the expected lists.
    static std::unique_ptr<CReportSchedule> Job(uint32_t action) {
        auto s = std::make_unique<CReportSchedule>();
        s->reportKind = action;
        s->ReportTitle() = "Weekly";
        s->ExportFile() = "/tmp/weekly.pdf";
        return s;
    }
};

TEST_F(console_reports_ScheduledRun, ConnectedTheUserIsAskedAndTheActionsRunInOrder) {
    const std::string ask = "ask:";
    struct Case {
        uint32_t action;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {10, {ask + "Print the scheduled report Weekly ?", "print"}},
        {11, {ask + "Export the scheduled report Weekly ?", "export:/tmp/weekly.pdf"}},
        {12, {ask + "E-mail the scheduled report Weekly ?", "mail"}},
        {13, {ask + "Print and export the scheduled report Weekly ?", "print", "export:/tmp/weekly.pdf"}},
        {14, {ask + "Print and e-mail the scheduled report Weekly ?", "print", "mail"}},
        {15, {ask + "Export and e-mail the scheduled report Weekly ?", "export:/tmp/weekly.pdf", "mail"}},
        {16,
         {ask + "Print, export and e-mail the scheduled report Weekly ?", "print", "export:/tmp/weekly.pdf", "mail"}},
        // Outside 10 to 16: the general question, then nothing.
        {9, {ask + "Run the scheduled report Weekly ?"}},
    };
    // Each case gets a new host, connected and answering Yes, with an empty call list. Action 14
    // must give the question, "print" and "mail": Print returns false here, and the mail still
    // follows.
    for (const Case& c : cases) {
        RecordingHost host;
        RunScheduledReport(host, Job(c.action));
        EXPECT_EQ(host.calls, c.calls) << "action " << c.action;
    }
}

// Every action runs whatever became of the one before: a failed export is
// followed by the mail all the same.
TEST_F(console_reports_ScheduledRun, AFailedExportIsStillFollowedByTheMail) {
    for (uint32_t action : {CReportSchedule::kExportMail, CReportSchedule::kPrintExportMail}) {
        RecordingHost host;
        host.exportWorks = false;
        RunScheduledReport(host, Job(action));
        // Guards the index below: size() is unsigned, so with fewer than two entries size() - 2
        // would wrap around. Looking at the last two entries suits both actions, whether or not a
        // print comes first.
        ASSERT_GE(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[host.calls.size() - 2], "export:/tmp/weekly.pdf") << "action " << action;
        EXPECT_EQ(host.calls.back(), "mail") << "action " << action;
    }
}

TEST_F(console_reports_ScheduledRun, AnswersThatStopOrEndTheRun) {
    struct Case {
        const char* name;
        bool connected;
        int answer;
        intptr_t frameAnswer;
        bool printThrows;
        std::vector<std::string> calls;
    };
    const std::string ask = "ask:Print, export and e-mail the scheduled report Weekly ?";
    const std::string m1035 = "msg" + std::to_string(frame_msg::kScheduledBackupRun) + ":0";
    const std::string m1036 = "msg" + std::to_string(frame_msg::kDisconnectRequest) + ":1";
    // Without a unit the user's answer plays no part: the second case holds kIdNo and runs, the
    // third holds kIdYes and stops at the window's 0. The disconnect request is expected just
    // where such a run got through all its actions.
    const Case cases[] = {
        {"the user says No", true, mb::kIdNo, 1, false, {ask}},
        {"no unit: the main window lets it run",
         false,
         mb::kIdNo,
         1,
         false,
         {m1035, "print", "export:/tmp/weekly.pdf", "mail", m1036}},
        {"no unit: the main window answers 0", false, mb::kIdYes, 0, false, {m1035}},
        {"an action throws: the run ends there", true, mb::kIdYes, 1, true, {ask, "print"}},
        {"no unit and a throw: no 1036 either", false, mb::kIdYes, 1, true, {m1035, "print"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.connected = c.connected;
        host.answer = c.answer;
        host.frameAnswer = c.frameAnswer;
        host.printThrows = c.printThrows;
        // The exception thrown by Print must not leave this call, or the test would fail before
        // the calls are compared.
        RunScheduledReport(host, Job(CReportSchedule::kPrintExportMail));
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
}

TEST_F(console_reports_ScheduledRun, TheCriteriaBecomeTheReportsOutputOptions) {
    struct Case {
        uint32_t option1, byPort, all;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {7, 0, 0, CReportOutputOptions::kKindOption},
        {0, 1, 0, CReportOutputOptions::kByPort},
        {0, 0, 2, CReportOutputOptions::kAllMailboxes},
        {1, 1, 1,
         CReportOutputOptions::kAllMailboxes | CReportOutputOptions::kKindOption | CReportOutputOptions::kByPort},
    };
    // word1, word2 and word6 each set one flag when they are not zero, so 7 and 2 count like 1.
    // word3, word4 and word5 are passed on as numbers; 0xFFFFFFFF arrives as -1 because
    // lastMailbox is signed.
    for (const Case& c : cases) {
        ScheduleCriteria k;
        k.word1 = c.option1;
        k.word2 = c.byPort;
        k.word6 = c.all;
        k.word3 = 2;
        k.word4 = 100;
        k.word5 = 0xFFFFFFFF;
        const CReportOutputOptions o = OutputOptionsFromCriteria(k);
        EXPECT_EQ(o.flags, c.flags);
        EXPECT_EQ(o.option, 2);
        EXPECT_EQ(o.firstMailbox, 100);
        EXPECT_EQ(o.lastMailbox, -1);
    }
    RecordingHost host;
    // Checks that the run itself hands the converted criteria to Export. They are set before the
    // move, since job must not be used after it.
    auto job = Job(CReportSchedule::kExport);
    job->criteria.word2 = 1;
    job->criteria.word4 = 201;
    RunScheduledReport(host, std::move(job));
    EXPECT_EQ(host.criteria.flags, CReportOutputOptions::kByPort);
    EXPECT_EQ(host.criteria.firstMailbox, 201);
}

}  // namespace
