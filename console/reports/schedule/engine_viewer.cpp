#include "console/reports/schedule/engine_viewer.h"

#include "console/reports/report_database.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "outside/reportengine/report_engine.h"

#include <QPrinter>
#include <QString>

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

namespace {

// What each table of the kinds' templates reads in the report database, by
// the template's table name: a table, or a view giving the template's field
// names.
struct TemplateSource {
    const char* templateTable;
    const char* source;
};
constexpr TemplateSource kTemplateSources[] = {
    {"CallAccount", "TCallAccountReport"},
    {"PortUsage", "TPortUsageReport"},
    {"HddUsage", "THddUsageReport"},
    {"FaxCall", "VFaxCall"},
    {"CallHandling", "VCallHandling"},
    {"SubscriberStatus", "VSubscriberStatus"},
    {"SecurityInfo", "VSecurityInfo"},
    {"EmailInfo", "VEmailInfo"},
    {"HourlyLog", "THourlyStatisticsReport"},
    {"PortHourly", "TPortHourlyStatistics"},
    {"MbxUsage", "VMbxUsage"},
    {"SubsAccess", "VSubsAccess"},
};

const char* KnownSource(const std::string& templateTable) {
    for (const TemplateSource& s : kTemplateSources)
        if (QString::fromStdString(templateTable).compare(QLatin1String(s.templateTable), Qt::CaseInsensitive) == 0)
            return s.source;
    return nullptr;
}

// Binds the tables of a report (or subreport) that have a known source; the
// first table of the main report is bound by the caller.
void BindKnownTables(reng::Report& report, const std::string& databasePath, int firstTable) {
    reng::Database& database = report.GetDatabase();
    for (int i = firstTable; i <= database.TableCount(); ++i) {
        reng::Table& table = database.GetTable(i);
        if (const char* source = KnownSource(table.Name())) try {
                table.BindSqliteTable(databasePath, source);
            } catch (const reng::EngineError&) {
                // Left unbound: formatting the report names the table.
            }
    }
}

}  // namespace

std::string EngineScheduledViewer::SourceOf(const std::string& templateTable, const std::string& boundTable) {
    const char* source = KnownSource(templateTable);
    return source ? source : boundTable;
}

bool EngineScheduledViewer::BindTable(const std::string& table) {
    if (!m_report || m_report->GetDatabase().TableCount() < 1) return false;
    try {
        reng::Table& first = m_report->GetDatabase().GetTable(1);
        first.BindSqliteTable(m_databasePath, SourceOf(first.Name(), table));
    } catch (const reng::EngineError&) {
        return false;
    }
    // The template's other tables, and those of its subreports, read theirs.
    BindKnownTables(*m_report, m_databasePath, 2);
    for (const std::string& name : m_report->SubreportNames()) try {
            BindKnownTables(m_report->OpenSubreport(name), m_databasePath, 1);
        } catch (const reng::EngineError&) {}
    return true;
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
