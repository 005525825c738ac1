// The report jobs on the shared work queue: a due schedule's copy handed to
// the report area's runner with the active document (and freed whatever
// happens), and a report job of the Reports tab run under the information
// window, its failure shown with the error icon.
#include "console/document/main_loop.h"
#include "tests/console/document/doc_fixture.h"

#include "console/document/shared_work.h"

#include <atomic>
#include <stdexcept>

namespace doctest {
namespace {

using namespace radurad;

// Fixture whose frame handler stands in for the application's main window: it answers the question
// for the active document from `active` and collects the shown texts in `shown`. A test picks the
// document a job will find by setting `active`, where null means that there is none.
class console_document_ReportJobs : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == frame_msg::kGetActiveDoc) return active ? active->Handle() : 0;
            if (msg == frame_msg::kShowMessage) {
                // The text arrives as a bare pointer, so it is copied into a string here. The
                // posted-text flag is masked out so that the cases can compare with the plain icon
                // value.
                std::lock_guard lk(lock);
                shown.push_back({reinterpret_cast<const char*>(w), static_cast<uint32_t>(l) & ~radurad::kPostedTextFlag});
            }
            return 0;
        });
        SetApplicationMainWindow(&ui.Frame());
    }
    void TearDown() override {
        // Pump before waiting: a running work item may still send messages to the frame, and this
        // thread answers them. The window and the runner go last, as the runner may refer to a
        // test's locals.
        ui.PumpUntil([] { return !SharedWorkRunning(); }, 5000);
        WaitForSharedWork();
        SetApplicationMainWindow(nullptr);
        CRaduradDoc::SetReportScheduleRunner({});
    }
    // The schedule travels as an integer and ownership goes with it: no test deletes the object
    // after queueing it.
    static uintptr_t Copy(const std::string& title) {
        auto* s = new CReportSchedule();
        s->ReportTitle() = title;
        return reinterpret_cast<uintptr_t>(s);
    }

    FrameDocumentLink* active = nullptr;
    std::vector<std::pair<std::string, uint32_t>> shown;
};

TEST_F(console_document_ReportJobs, ADueScheduleGoesToTheRunnerWithTheActiveDocument) {
    CRaduradDoc doc(Services());
    active = &doc;
    std::mutex m;
    std::vector<std::pair<CRaduradDoc*, std::string>> runs;
    CRaduradDoc::SetReportScheduleRunner([&](CRaduradDoc& d, std::unique_ptr<CReportSchedule> s) {
        std::lock_guard lk(m);
        // The title is copied out because the schedule dies with `s` when the runner returns.
        runs.push_back({&d, s->ReportTitle()});
    });
    doc.QueueScheduledReport(Copy("Weekly"));
    doc.QueueScheduledReport(0);  // nothing to run
    ASSERT_TRUE(ui.PumpUntil(
        [&] {
            std::lock_guard lk(m);
            return runs.size() == 1;
        },
        5000));
    EXPECT_EQ(runs[0].first, &doc);
    EXPECT_EQ(runs[0].second, "Weekly");

    // Without an active document, or without a runner, the copy is only
    // freed (the leak check of the sanitizer sees to that).
    active = nullptr;
    doc.QueueScheduledReport(Copy("Orphan"));
    // The queue must be idle before `active` is set again, or the orphaned copy could still find a
    // document.
    ui.PumpUntil([] { return !SharedWorkRunning(); }, 5000);
    active = &doc;
    CRaduradDoc::SetReportScheduleRunner({});
    doc.QueueScheduledReport(Copy("Nobody"));
    ui.PumpUntil([] { return !SharedWorkRunning(); }, 5000);
    std::lock_guard lk(m);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(console_document_ReportJobs, AReportJobRunsUnderTheInformationWindow) {
    CRaduradDoc doc(Services());
    active = &doc;
    struct Case {
        const char* name;
        std::function<void(uintptr_t)> run;
        // What RunInfoProgressWindow returns: 1 after a normal end, 2 after the job threw.
        int window;
        std::vector<std::pair<std::string, uint32_t>> shown;
    };
    std::atomic<uintptr_t> argument{0};
    const Case cases[] = {
        {"the job runs with its argument", [&](uintptr_t a) { argument = a; }, 1, {}},
        {"a failure is shown with the error icon",
         [](uintptr_t) { throw std::runtime_error("no report data"); },
         2,
         {{"no report data", mb::kIconError}}},
    };
    for (const Case& c : cases) {
        shown.clear();
        // `c` is captured by reference, so the pump below lets the work end before the next case
        // begins.
        PostSharedWork(
            [&c](CRaduradDoc* d, uintptr_t) {
                auto job = std::make_unique<ReportJob>();
                job->run = c.run;
                job->argument = 7;
                RunReportJob(d, std::move(job));
            },
            0);
        EXPECT_EQ(doc.RunInfoProgressWindow(""), c.window) << c.name;
        ui.PumpUntil([] { return !SharedWorkRunning(); }, 5000);
        std::lock_guard lk(lock);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    // The value is left from the first case, as the throwing job never touches it.
    EXPECT_EQ(argument.load(), 7u);
    EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected) << "the guard set the state back";
}

}  // namespace
}  // namespace doctest
