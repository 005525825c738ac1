#include "console/reports/schedule/engine_viewer.h"

#include "console/reports/kinds/mbxinfo_report.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/message_box.h"
#include "console/document/error_object.h"
#include "outside/reportengine/report_engine.h"

#include <QPrinter>

namespace reports {

EngineScheduledViewer::EngineScheduledViewer(PrinterFactory printers, std::string databasePath) {
    if (!databasePath.empty()) m_viewer.SetDatabaseFileName(std::move(databasePath));
    if (printers)
        m_viewer.SetPrintOut([printers = std::move(printers)](reng::Report& report, const PrintRequest& request) {
            std::unique_ptr<QPrinter> device = printers(request.printerName);
            return device && report.PrintOut(*device, request.copies, request.collate);
        });
}

EngineScheduledViewer::~EngineScheduledViewer() = default;

bool EngineScheduledViewer::OpenTemplate(const std::string& path) {
    return m_viewer.OpenReport(path) == 1;
}

void EngineScheduledViewer::DiscardSavedData() {
    m_viewer.DiscardSavedData();
}

bool EngineScheduledViewer::BindTable(const std::string& table) {
    return m_viewer.BindReportTable(table) == 1;
}

bool EngineScheduledViewer::SetParameter(const std::string& name, const std::string& value) {
    return m_viewer.SetStringParameter(name, value) == 1;
}

bool EngineScheduledViewer::ApplySortChoice(int32_t kind) {
    m_viewer.SetOrderField(kind);
    return true;
}

bool EngineScheduledViewer::PrintOnPrinter(const std::string& printer) {
    return m_viewer.PrintToPrinter(printer) == 1;
}

bool EngineScheduledViewer::TakeShownTexts(int type) {
    reng::Report* report = Report();
    if (!report || type != 0) return true;
    try {
        TranslateTemplateLabels(*report, MailboxInfoLabels(), 0xFFFFFFFFu);
        ApplyTemplateParameters(*report, MailboxInfoTextParameters());
    } catch (const radurad::Exception& e) {
        if (m_boxes) m_boxes->Show(e.GetMessage(), radurad::mb::kOk | radurad::mb::kIconError);
        return false;
    }
    return true;
}

std::unique_ptr<ScheduledReportViewer> MakeDefaultScheduledViewer() {
    return std::make_unique<EngineScheduledViewer>();
}

}  // namespace reports
