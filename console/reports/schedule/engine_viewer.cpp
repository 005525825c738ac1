#include "console/reports/schedule/engine_viewer.h"

#include "console/reports/kinds/custom_data.h"
#include "console/reports/kinds/mbxinfo_binding.h"
#include "console/reports/kinds/mbxinfo_sources.h"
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
// the template's table name (and, where the name is not unique among the
// templates, the name of the main report's first table): a table, or a view
// giving the template's field names.
struct TemplateSource {
    const char* templateTable;
    const char* source;
    const char* mainTable = nullptr;  // null: any report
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
    {"Services", "TCustomServiceReport"},
    {"Keys", "VKeypadOperation", "Services"},
    {"Days", "TCustom_DayControl", "Services"},
    {"Times", "TCustom_TimeControl", "Services"},
    {"Dates", "TCustom_DateControl", "Services"},
    {"Passwords", "TCustom_PasswordControl", "Services"},
    {"Mbx", "VMbxInfo"},
    {"Lists", "TPersonalDistributionList", "Mbx"},
    {"Members", "TPersonalListMembers", "Mbx"},
    {"Transfer", "TCallTransferStatus", "Mbx"},
    {"Keys", "TPersonalCustomService", "Mbx"},
    {"NoAnswer", "TIncompleteHandlingFlag", "Mbx"},
    {"MsgWaiting", "TMessageWaitingNotification", "Mbx"},
    {"Email", "TEmailScheduleTFrame", "Mbx"},
    {"Notif", "TNotificationSettings", "Mbx"},
    {"Schedule", "TNotificationTimeSchedule", "Mbx"},
    {"Busy", "TIncompleteCallHandlingBusy", "Mbx"},
    {"Greeting", "TPersonalGreeting", "Mbx"},
};

// The week days among the mailbox information report's tables.
constexpr size_t kWeekDaysSource = 0;

bool SameName(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const char* KnownSource(const std::string& templateTable, const std::string& mainTable) {
    for (const TemplateSource& s : kTemplateSources)
        if (SameName(templateTable, s.templateTable) && (!s.mainTable || SameName(mainTable, s.mainTable)))
            return s.source;
    return nullptr;
}

// Binds the tables of a report (or subreport) that have a known source; the
// first table of the main report is bound by the caller. The custom service
// report's kind summary and the mailbox information report's week days are
// no database tables: their rows are texts, which need no data of the unit.
void BindKnownTables(reng::Report& report, const std::string& mainTable, const std::string& databasePath,
                     int firstTable) {
    reng::Database& database = report.GetDatabase();
    for (int i = firstTable; i <= database.TableCount(); ++i) {
        reng::Table& table = database.GetTable(i);
        try {
            if (const char* source = KnownSource(table.Name(), mainTable))
                table.BindSqliteTable(databasePath, source);
            else if (SameName(table.Name(), "Summary") && SameName(mainTable, "Services"))
                table.SetDataSource(std::make_shared<CellTableSource>(std::make_shared<const CustomServiceSource>(
                    CustomServiceSource::kSummary, std::span<const uint8_t>{},
                    std::make_shared<const CustomServiceGroups>())));
            else if (SameName(table.Name(), "Days") && SameName(mainTable, "Mbx"))
                table.SetDataSource(std::make_shared<CellTableSource>(std::shared_ptr<const MbxInfoSource>(
                    std::move(BuildMailboxInfoSources(std::span<const uint8_t>{})[kWeekDaysSource]))));
        } catch (const reng::EngineError&) {
            // Left unbound: formatting the report names the table.
        }
    }
}

}  // namespace

std::string EngineScheduledViewer::SourceOf(const std::string& templateTable, const std::string& boundTable) {
    const char* source = KnownSource(templateTable, templateTable);
    return source ? source : boundTable;
}

bool EngineScheduledViewer::BindTable(const std::string& table) {
    if (!m_report || m_report->GetDatabase().TableCount() < 1) return false;
    reng::Table& first = m_report->GetDatabase().GetTable(1);
    const std::string mainTable = first.Name();
    try {
        first.BindSqliteTable(m_databasePath, SourceOf(mainTable, table));
    } catch (const reng::EngineError&) {
        return false;
    }
    // The template's other tables, and those of its subreports, read theirs.
    BindKnownTables(*m_report, mainTable, m_databasePath, 2);
    for (const std::string& name : m_report->SubreportNames()) try {
            BindKnownTables(m_report->OpenSubreport(name), mainTable, m_databasePath, 1);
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
