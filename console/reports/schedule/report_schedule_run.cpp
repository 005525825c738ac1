/*
 * Connects the schedule runner of the document to printing, exporting and mailing. An installed
 * runner wraps the document in a host, and the host's calls lead to the print and mail functions
 * here or to the generate hook. Hooks are shared by the whole process behind a lock, and each job
 * works on its own copy. Generation has to be installed, or set as a hook, before a run: without
 * it an export fails and a mail job has no means to make its PDF.
 */
#include "console/reports/schedule/report_schedule_run.h"

#include "console/reports/page/report_page.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/schedule/scheduled_failure.h"
#include "console/reports/schedule/scheduled_print.h"
#include "console/common/messages.h"
#include "console/document/main_loop.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/vmlog.h"

#include "outside/reportengine/export/report_export.h"

#include <mutex>

namespace reports {

namespace {

constexpr char kScheduledRunSection[] = "REPORTS.ScheduledRun";

// Held only while the hooks are copied or changed, not while one runs, so a long report does not
// block the setters.
std::mutex g_hooksLock;
// Created on first use. The function takes no lock itself, so callers must hold g_hooksLock.
ScheduledReportHooks& Hooks() {
    static ScheduledReportHooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole set, including a generate hook installed earlier.
void SetScheduledReportHooks(ScheduledReportHooks hooks) {
    std::lock_guard lock(g_hooksLock);
    Hooks() = std::move(hooks);
}

// Returns a copy, so a job keeps the same hooks to its end even if another thread sets new ones.
ScheduledReportHooks GetScheduledReportHooks() {
    std::lock_guard lock(g_hooksLock);
    return Hooks();
}

bool GenerateScheduledReport(radurad::CRaduradDoc& doc, const CReportSchedule& schedule,
                             const CReportOutputOptions& criteria, const std::string& file, bool pdfCopy) {
    // The page exists for this one call and is gone once the file has been generated.
    CTabReportPage page(&doc, nullptr);
    return page.GenerateScheduledReport(schedule, criteria, file, pdfCopy);
}

// Sets just the generate hook and leaves the viewer and path hooks as they are.
void InstallScheduledReportGeneration() {
    reng::RegisterBuiltInExporters();
    std::lock_guard lock(g_hooksLock);
    Hooks().generate = GenerateScheduledReport;
}

std::string ScheduledTemplatePath(const std::string& templateFile) {
    return radurad::JoinPath(radurad::GetProgramFilePath("Reports"), templateFile);
}

bool DocumentScheduledRunHost::IsConnected() {
    return m_doc.IsConnected();
}

int DocumentScheduledRunHost::Ask(const std::string& text) {
    return static_cast<int>(m_doc.ShowWorkerMessage(text, radurad::mb::kYesNo | radurad::mb::kIconQuestion));
}

// Without a main window nothing is sent and the answer is 0.
intptr_t DocumentScheduledRunHost::SendFrameMessage(uint32_t message, uintptr_t wparam) {
    platform::MessageTarget* window = m_doc.Services().mainWindow;
    return window ? window->send(message, wparam, 0) : 0;
}

bool DocumentScheduledRunHost::Print(const CReportSchedule& schedule) {
    return PrintScheduledReport(m_doc, schedule) == 1;
}

bool DocumentScheduledRunHost::Export(const CReportSchedule& schedule, const CReportOutputOptions& criteria,
                                      const std::string& exportFile) {
    const ScheduledReportHooks hooks = GetScheduledReportHooks();
    // Fails before any work when no generator is installed or no file is named. The false passed
    // below marks an ordinary export, where mailing passes true for its PDF copy.
    if (!hooks.generate || exportFile.empty()) return false;
    return hooks.generate(m_doc, schedule, criteria, exportFile, false);
}

bool DocumentScheduledRunHost::Mail(CReportSchedule& schedule) {
    return MailScheduledReport(m_doc, schedule) == 1;
}

namespace {

// A viewer whose renderer work runs on the renderer's own thread (the
// user-interface thread), as the scheduled run calls it from the shared
// work's thread. A call that cannot reach that thread fails.
class EngineThreadViewer : public ScheduledReportViewer {
public:
    // The factory runs on the engine thread as well. If it returns null or throws, m_inner stays
    // null, so Made must be checked before any other call, as they use m_inner unchecked.
    explicit EngineThreadViewer(std::function<std::unique_ptr<ScheduledReportViewer>()> make) {
        Run([&] {
            m_inner = make();
            return m_inner != nullptr;
        });
    }
    // The inner viewer is destroyed on the thread that made it. If that thread cannot be reached
    // it is destroyed here, and a second reset of an empty pointer does nothing.
    ~EngineThreadViewer() override {
        if (!m_inner) return;
        try {
            RunOnEngineThread([this] { m_inner.reset(); });
        } catch (...) {
            m_inner.reset();
        }
    }
    bool Made() const { return m_inner != nullptr; }
    bool OpenTemplate(const std::string& path) override {
        return Run([&] { return m_inner->OpenTemplate(path); });
    }
    void DiscardSavedData() override {
        // There is no result to return here, so the true merely satisfies Run, and a call that
        // fails goes unreported.
        Run([&] {
            m_inner->DiscardSavedData();
            return true;
        });
    }
    bool BindTable(const std::string& table) override {
        return Run([&] { return m_inner->BindTable(table); });
    }
    bool SetParameter(const std::string& name, const std::string& value) override {
        return Run([&] { return m_inner->SetParameter(name, value); });
    }
    bool ApplySortChoice(int32_t kind) override {
        return Run([&] { return m_inner->ApplySortChoice(kind); });
    }
    void SetMessageBoxes(radurad::MessageBoxService* boxes) override {
        Run([&] {
            m_inner->SetMessageBoxes(boxes);
            return true;
        });
    }
    bool PrintOnPrinter(const std::string& printer) override {
        return Run([&] { return m_inner->PrintOnPrinter(printer); });
    }
    bool TakeShownTexts(int type, const CReportOutputOptions& options) override {
        return Run([&] { return m_inner->TakeShownTexts(type, options); });
    }

private:
    // The call and its result are passed by reference, so this relies on RunOnEngineThread
    // returning only after the call has ended. Any exception, from the hand-over or from the
    // viewer, becomes false.
    bool Run(const std::function<bool()>& call) {
        bool result = false;
        try {
            RunOnEngineThread([&] { result = call(); });
        } catch (...) {
            return false;
        }
        return result;
    }
    std::unique_ptr<ScheduledReportViewer> m_inner;
};

}  // namespace

int PrintScheduledReport(radurad::CRaduradDoc& doc, const CReportSchedule& job) {
    const ScheduledReportHooks hooks = GetScheduledReportHooks();
    // Declared before the services, whose callbacks and box pointer refer to it, so that it
    // outlives them.
    ScheduledFailureTeller teller(doc.Services().messageBox);
    ScheduledPrintServices services;
    services.fetch = [&doc, &teller, &job](int32_t type, radurad::ReportOutput output, int32_t all, int32_t first,
                                           int32_t last) {
        const int fetched = doc.RequestReportIntoBuffer(type, output, all, first, last);
        // The writer's mailboxes come from the document: the groups it
        // looks them up in are read from the unit first (as for the Reports
        // tab), else every record would miss its mailbox.
        const std::vector<int> groups = ScheduledDocumentGroups(type);
        // Groups are read only after a successful fetch, and types that need none skip this step.
        if (fetched == 1 && !groups.empty()) {
            bool read = true;
            // From the main loop with no modal window open, as the fetch.
            const auto readGroups = [&] {
                // The first group that fails stops the reading of those after it.
                for (int group : groups)
                    if (read && !doc.EnsureGroupRead(group)) read = false;
            };
            // The left side of && runs first, so read is looked at after the groups have changed
            // it. A failed group and a call that itself returns false both end as false. Without a
            // main loop the groups are read on the current thread.
            if (radurad::HasMainLoopDriver())
                read = radurad::RunOnMainThreadAndWait(readGroups, true, {}, [&doc] { return doc.Closing(); }) && read;
            else
                readGroups();
            // The 0 turns a successful fetch into a failed one, so the report is not printed from
            // incomplete mailbox data.
            if (!read) {
                teller.Tell(text::GetSectionText("REPORTS.Errors", "IDErrorReportRead"));
                return 0;
            }
        }
        // The fetch has shown why it failed; the log gets it too.
        if (fetched != 1) {
            // Keeps the general failure message at the end from being shown on top of the one the
            // fetch gave.
            teller.MarkTold();
            g_log.DirectLog(
                ScheduledFailureLogLine(
                    text::FormatSectionText(kScheduledRunSection, "IDScheduledPrintNoData", {job.ReportTitle()}))
                    .c_str());
        }
        return fetched;
    };
    std::function<std::unique_ptr<ScheduledReportViewer>()> make =
        hooks.makeViewer ? hooks.makeViewer : MakeDefaultScheduledViewer;
    services.makeViewer = [make]() -> std::unique_ptr<ScheduledReportViewer> {
        auto viewer = std::make_unique<EngineThreadViewer>(make);
        // Hands on null instead of an empty wrapper, so the print sees that there is no viewer.
        if (!viewer->Made()) return nullptr;
        return viewer;
    };
    services.templatePath = hooks.templatePath ? hooks.templatePath : ScheduledTemplatePath;
    // Boxes shown during the print go through the teller, which is how Told can answer below.
    services.boxes = &teller;
    const int printed = PrintScheduledReport(job, services);
    // Every failure is said once: what no part said (a printer that refused
    // the print, no viewer) is said here.
    if (printed != 1 && !teller.Told())
        teller.Tell(text::FormatSectionText(kScheduledRunSection, "IDScheduledPrintFailed",
                                            {job.ReportTitle(), job.Printer()}));
    return printed;
}

int MailScheduledReport(radurad::CRaduradDoc& doc, CReportSchedule& job) {
    const ScheduledReportHooks hooks = GetScheduledReportHooks();
    ScheduledMailServices services;
    services.settings = LoadReportMailSettings();
    // Set by the callback below, so that after the mailing a failed PDF can be told apart from a
    // failed sending.
    bool generationFailed = false;
    // Without a generator the callback stays empty, and the mailing has to cope without a PDF
    // maker.
    if (hooks.generate)
        services.generatePdf = [&doc, &generationFailed, generate = hooks.generate](
                                   const CReportSchedule& s, const CReportOutputOptions& c, const std::string& path) {
            const bool made = generate(doc, s, c, path, true);
            generationFailed = !made;
            return made;
        };
    services.defaultFolderPath = radurad::CRaduradDoc::GetDefaultFolderPath;
    std::string failure;
    const int sent = MailScheduledReport(job, services, &failure);
    // A PDF copy that was not made has been told by the generation.
    if (sent != 1 && !failure.empty()) {
        ScheduledFailureTeller teller(doc.Services().messageBox);
        // A failed generation goes to the log alone, while any other failure is told through the
        // teller.
        if (generationFailed)
            g_log.DirectLog(ScheduledFailureLogLine(failure).c_str());
        else
            teller.Tell(failure);
    }
    return sent;
}

void RunScheduledReport(radurad::CRaduradDoc& doc, std::unique_ptr<CReportSchedule> schedule) {
    // The host lives on the stack for the whole run, so the document must outlast this call. The
    // schedule's ownership passes to the run.
    DocumentScheduledRunHost host(doc);
    RunScheduledReport(host, std::move(schedule));
}

void InstallReportScheduleRunner() {
    // Scheduled jobs reach this module through this callback, so it has to be set before the
    // document starts one.
    radurad::CRaduradDoc::SetReportScheduleRunner(
        [](radurad::CRaduradDoc& doc, std::unique_ptr<CReportSchedule> schedule) {
            RunScheduledReport(doc, std::move(schedule));
        });
}

}  // namespace reports
