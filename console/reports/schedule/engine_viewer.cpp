#include "console/reports/schedule/engine_viewer.h"

#include "console/reports/report_database.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "outside/reportengine/report_engine.h"

#include <QPrinter>

namespace reports {

EngineScheduledViewer::EngineScheduledViewer(PrinterFactory printers, std::string databasePath)
    : m_printers(std::move(printers)),
      m_databasePath(databasePath.empty() ? GetDatabasePath(kReportDatabaseFile) : std::move(databasePath)),
      m_app(std::make_unique<reng::Application>()) {}

EngineScheduledViewer::~EngineScheduledViewer() = default;

bool EngineScheduledViewer::OpenTemplate(const std::string& path) {
    try {
        m_report = m_app->OpenReport(path);
        return true;
    } catch (const reng::EngineError&) {
        m_report.reset();
        return false;
    }
}

void EngineScheduledViewer::DiscardSavedData() {
    if (m_report) m_report->DiscardSavedData();
}

bool EngineScheduledViewer::BindTable(const std::string& table) {
    if (!m_report || m_report->GetDatabase().TableCount() < 1) return false;
    try {
        m_report->GetDatabase().BindSqliteTable(m_databasePath, table);
        return true;
    } catch (const reng::EngineError&) {
        return false;
    }
}

bool EngineScheduledViewer::SetParameter(const std::string& name, const std::string& value) {
    if (!m_report) return false;
    reng::ParameterField* field = m_report->GetParameterFields().Find(name);
    if (!field) return false;
    try {
        field->SetCurrentValue(reng::Value(value));
        return true;
    } catch (const reng::EngineError&) {
        return false;
    }
}

bool EngineScheduledViewer::ApplySortChoice(const std::string& field) {
    if (!m_report || m_report->GetDatabase().TableCount() < 1) return false;
    reng::OrderingFields& order = m_report->GetOrderingFields();
    reng::DatabaseField* f = m_report->GetDatabase().GetTable(1).FindField(field);
    if (!f || order.Count() < 1) return false;
    order.Item(1).SetField(*f);
    return true;
}

bool EngineScheduledViewer::PrintOnPrinter(const std::string& printer) {
    if (!m_report) return false;
    try {
        if (m_printers) {
            std::unique_ptr<QPrinter> device = m_printers(printer);
            return device && m_report->PrintOut(*device, 1, true);
        }
        m_report->SelectPrinter(m_report->PrinterDriverName(), printer, m_report->PrinterPortName());
        return m_report->PrintOut(1, true);
    } catch (const reng::EngineError&) {
        return false;
    }
}

std::unique_ptr<ScheduledReportViewer> MakeDefaultScheduledViewer() {
    return std::make_unique<EngineScheduledViewer>();
}

}  // namespace reports
