// The report, the application and the process-wide exporter registry.
#include "outside/reportengine/engine_model.h"
#include "outside/reportengine/formatter.h"
#include "outside/reportengine/loader.h"

#include <map>
#include <mutex>

namespace reng {

namespace {

// Answers most report calls straight from one ReportState object, and keeps exporters in a
// process-wide map behind a mutex. Export joins the two: the format type in the report's options
// picks the exporter, which then receives the report and those options. Opening a report is handed
// to the loader. Only the registry is locked, so a report's own state relies on one thread using
// it at a time.
struct ExporterRegistry {
    std::mutex lock;
    std::map<int, Exporter> exporters;
};

// The function-local static is built on the first call, so registering from another file's static
// initializer works whatever the initialization order.
ExporterRegistry& Exporters() {
    static ExporterRegistry registry;
    return registry;
}

}  // namespace

void RegisterExporter(int formatType, Exporter exporter) {
    auto& r = Exporters();
    std::lock_guard guard(r.lock);
    r.exporters[formatType] = std::move(exporter);
}

void UnregisterExporter(int formatType) {
    auto& r = Exporters();
    std::lock_guard guard(r.lock);
    r.exporters.erase(formatType);
}

bool HasExporter(int formatType) {
    auto& r = Exporters();
    std::lock_guard guard(r.lock);
    return r.exporters.count(formatType) != 0;
}

// ---- Report

Report::Report() : m_state(std::make_unique<detail::ReportState>()) {
    // These raw back pointers stay valid because a Report can be neither copied nor moved and owns
    // the state that holds them.
    m_state->self = this;
    m_state->parameters.m_owner = this;
}

Report::~Report() = default;

const std::string& Report::FilePath() const {
    return m_state->path;
}
const std::string& Report::Name() const {
    return m_state->name;
}
bool Report::IsSubreport() const {
    return m_state->parent != nullptr;
}
int Report::AreaCount() const {
    return static_cast<int>(m_state->areas.size());
}

Area& Report::GetArea(int index) {
    // Checked before the cast, since 0 would otherwise wrap to a huge index. With 3 areas, 1 to 3
    // pass and 3 reads slot 2; 0 and 4 throw.
    if (index < 1 || index > AreaCount()) throw EngineError("No area with index " + std::to_string(index));
    return *m_state->areas[static_cast<size_t>(index - 1)];
}

Area& Report::GetArea(const std::string& name) {
    for (auto& a : m_state->areas)
        if (detail::SameName(a->Name(), name)) return *a;
    throw EngineError("No area named '" + name + "'");
}

int Report::SubreportCount() const {
    return static_cast<int>(m_state->subreports.size());
}

std::vector<std::string> Report::SubreportNames() const {
    std::vector<std::string> names;
    for (auto& s : m_state->subreports) names.push_back(s->Name());
    return names;
}

Report& Report::OpenSubreport(const std::string& name) {
    // Looks only at direct subreports; if names repeat, the first one wins.
    for (auto& s : m_state->subreports)
        if (detail::SameName(s->Name(), name)) return *s;
    throw EngineError("No subreport named '" + name + "'");
}

Database& Report::GetDatabase() {
    return m_state->database;
}
ParameterFields& Report::GetParameterFields() {
    return m_state->parameters;
}
OrderingFields& Report::GetOrderingFields() {
    return m_state->ordering;
}

int Report::Advise(std::shared_ptr<IReportEvents> sink) {
    if (!sink) throw EngineError("No event sink");
    // Unadvise never gives a number back, so an old cookie does not remove a sink connected later.
    const int cookie = m_state->nextCookie++;
    m_state->sinks[cookie] = std::move(sink);
    return cookie;
}

void Report::Unadvise(int cookie) {
    if (m_state->sinks.erase(cookie) == 0) throw EngineError("No event connection " + std::to_string(cookie));
}

void Report::DiscardSavedData() {
    // Without a view nothing has been formatted through it, so there is nothing to forget. The
    // view object is kept because callers may hold the reference from MainView.
    if (m_state->mainView) m_state->mainView->Discard();
}

std::string Report::PrinterDriverName() const {
    return m_state->driverName;
}
std::string Report::PrinterPortName() const {
    return m_state->portName;
}
std::string Report::PrinterName() const {
    return m_state->printerName;
}

void Report::SelectPrinter(const std::string& driverName, const std::string& printerName, const std::string& portName) {
    m_state->driverName = driverName;
    m_state->printerName = printerName;
    m_state->portName = portName;
}

void Report::SetShowPrintProgress(bool show) {
    m_state->showPrintProgress = show;
}

View& Report::MainView() {
    if (!m_state->mainView) m_state->mainView = detail::MakeMainView(*this);
    return *m_state->mainView;
}

ExportOptions& Report::GetExportOptions() {
    return m_state->exportOptions;
}

void Report::Export() {
    Exporter exporter;
    {
        auto& r = Exporters();
        std::lock_guard guard(r.lock);
        auto it = r.exporters.find(m_state->exportOptions.formatType);
        // Copied under the lock but run after it is released: an exporter may then use the
        // registry itself without deadlock, and unregistering it meanwhile does not destroy the
        // running copy.
        if (it != r.exporters.end()) exporter = it->second;
    }
    // Catches both an unregistered type and an empty function stored for it; calling an empty one
    // would throw std::bad_function_call instead of EngineError.
    if (!exporter)
        throw EngineError("Export format " + std::to_string(m_state->exportOptions.formatType) + " is not supported");
    exporter(*this, m_state->exportOptions);
}

// ---- Application

Application::Application() = default;
Application::~Application() = default;

std::shared_ptr<Report> Application::OpenReport(const std::string& path) {
    // If allocating the shared count fails, the shared_ptr constructor deletes the released
    // pointer, so the report does not leak.
    return std::shared_ptr<Report>(detail::Loader::LoadFile(path).release());
}

std::shared_ptr<Report> Application::OpenReportFromText(const std::string& json, const std::string& path) {
    return std::shared_ptr<Report>(detail::Loader::LoadText(json, path).release());
}

}  // namespace reng
