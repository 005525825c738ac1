#include "console/reports/schedule/report_schedule_run.h"

#include "console/reports/page/report_page.h"
#include "console/reports/report_base_engine.h"
#include "console/shell/messages.h"
#include "console/shell/paths.h"

#include "outside/reportengine/export/report_export.h"

#include <mutex>

namespace reports {

namespace {

std::mutex g_hooksLock;
ScheduledReportHooks& Hooks() {
    static ScheduledReportHooks hooks;
    return hooks;
}

}  // namespace

void SetScheduledReportHooks(ScheduledReportHooks hooks) {
    std::lock_guard lock(g_hooksLock);
    Hooks() = std::move(hooks);
}

ScheduledReportHooks GetScheduledReportHooks() {
    std::lock_guard lock(g_hooksLock);
    return Hooks();
}

bool GenerateScheduledReport(radurad::CRaduradDoc& doc, const CReportSchedule& schedule,
                             const CReportOutputOptions& criteria, const std::string& file, bool pdfCopy) {
    CTabReportPage page(&doc, nullptr);
    return page.GenerateScheduledReport(schedule, criteria, file, pdfCopy);
}

void InstallScheduledReportGeneration() {
    reng::RegisterBuiltInExporters();
    std::lock_guard lock(g_hooksLock);
    Hooks().generate = GenerateScheduledReport;
}

std::string ScheduledTemplatePath(const std::string& templateFile) {
    return radurad::JoinPath(radurad::JoinPath(radurad::GetProgramFolder(), "Reports"), templateFile);
}

bool DocumentScheduledRunHost::IsConnected() {
    return m_doc.IsConnected();
}

int DocumentScheduledRunHost::Ask(const std::string& text) {
    return static_cast<int>(m_doc.ShowWorkerMessage(text, radurad::mb::kYesNo | radurad::mb::kIconQuestion));
}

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
    explicit EngineThreadViewer(std::function<std::unique_ptr<ScheduledReportViewer>()> make) {
        Run([&] {
            m_inner = make();
            return m_inner != nullptr;
        });
    }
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
    bool ApplySortChoice(const std::string& field) override {
        return Run([&] { return m_inner->ApplySortChoice(field); });
    }
    bool PrintOnPrinter(const std::string& printer) override {
        return Run([&] { return m_inner->PrintOnPrinter(printer); });
    }

private:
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
    ScheduledPrintServices services;
    services.fetch = [&doc](int32_t type, radurad::ReportOutput output, int32_t all, int32_t first, int32_t last) {
        return doc.RequestReportIntoBuffer(type, output, all, first, last);
    };
    std::function<std::unique_ptr<ScheduledReportViewer>()> make =
        hooks.makeViewer ? hooks.makeViewer : MakeDefaultScheduledViewer;
    services.makeViewer = [make]() -> std::unique_ptr<ScheduledReportViewer> {
        auto viewer = std::make_unique<EngineThreadViewer>(make);
        if (!viewer->Made()) return nullptr;
        return viewer;
    };
    services.templatePath = hooks.templatePath ? hooks.templatePath : ScheduledTemplatePath;
    services.boxes = doc.Services().messageBox;
    return PrintScheduledReport(job, services);
}

int MailScheduledReport(radurad::CRaduradDoc& doc, CReportSchedule& job) {
    const ScheduledReportHooks hooks = GetScheduledReportHooks();
    ScheduledMailServices services;
    services.settings = LoadReportMailSettings();
    if (hooks.generate)
        services.generatePdf = [&doc, generate = hooks.generate](
                                   const CReportSchedule& s, const CReportOutputOptions& c, const std::string& path) {
            return generate(doc, s, c, path, true);
        };
    services.defaultFolderPath = radurad::CRaduradDoc::GetDefaultFolderPath;
    return MailScheduledReport(job, services);
}

void RunScheduledReport(radurad::CRaduradDoc& doc, std::unique_ptr<CReportSchedule> schedule) {
    DocumentScheduledRunHost host(doc);
    RunScheduledReport(host, std::move(schedule));
}

void InstallReportScheduleRunner() {
    radurad::CRaduradDoc::SetReportScheduleRunner(
        [](radurad::CRaduradDoc& doc, std::unique_ptr<CReportSchedule> schedule) {
            RunScheduledReport(doc, std::move(schedule));
        });
}

}  // namespace reports
