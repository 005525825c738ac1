// The scheduled print's report viewer: the console's report viewer
// (CReportViewerDlg) without a window, reached through the calls the
// scheduled print makes. Its windowless operations open the template, bind
// it to a table of the report database, set its parameters and sort field
// and print it on a printer by name (or on a printer the caller sets up,
// such as a PDF file).
#pragma once

#include "console/reports/schedule/scheduled_print.h"
#include "console/reports/viewer/report_viewer.h"

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace reng {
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
    bool BindTable(const std::string& table) override;
    bool SetParameter(const std::string& name, const std::string& value) override;
    bool ApplySortChoice(int32_t kind) override;
    bool PrintOnPrinter(const std::string& printer) override;
    void SetMessageBoxes(radurad::MessageBoxService* boxes) override {
        m_boxes = boxes;
        m_viewer.SetMessageBoxes(boxes);
    }
    // The kind's translated labels and words, as its shown report has them.
    bool TakeShownTexts(int type, const CReportOutputOptions& options) override;

    reng::Report* Report() const { return m_viewer.Report(); }
    CReportViewerDlg& Viewer() { return m_viewer; }

private:
    CReportViewerDlg m_viewer;
    radurad::MessageBoxService* m_boxes = nullptr;
    std::string m_templateStem;  // the file name of the template opened, without its folder
};

}  // namespace reports
