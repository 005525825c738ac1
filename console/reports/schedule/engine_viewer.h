// A report viewer without a window for the scheduled print, straight on the
// report engine: the template opened, bound to a table of the report
// database, given its parameters and sort field, and printed on a printer
// by name (or on a printer the caller sets up, such as a PDF file).
#pragma once

#include "console/reports/schedule/scheduled_print.h"

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace reng {
class Application;
class Report;
}  // namespace reng

namespace reports {

class EngineScheduledViewer : public ScheduledReportViewer {
public:
    // Given a printer factory, the report is printed on the printer it makes
    // for the printer name (null: not printed); else on the system printer
    // of that name. databasePath: the report database (empty: the report
    // folder's).
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const std::string& printerName)>;
    explicit EngineScheduledViewer(PrinterFactory printers = {}, std::string databasePath = {});
    ~EngineScheduledViewer() override;

    bool OpenTemplate(const std::string& path) override;
    void DiscardSavedData() override;
    // The template's first table reads the database table (or the view that
    // gives the template's field names); its other tables and those of its
    // subreports read theirs where the template's table name is known.
    bool BindTable(const std::string& table) override;
    bool SetParameter(const std::string& name, const std::string& value) override;
    bool ApplySortChoice(const std::string& field) override;
    bool PrintOnPrinter(const std::string& printer) override;

    reng::Report* Report() const { return m_report.get(); }

    // What a template table reads in the report database: the known table
    // or view of the kinds' templates, else boundTable.
    static std::string SourceOf(const std::string& templateTable, const std::string& boundTable);

private:
    PrinterFactory m_printers;
    std::string m_databasePath;
    std::unique_ptr<reng::Application> m_app;
    std::shared_ptr<reng::Report> m_report;
};

}  // namespace reports
