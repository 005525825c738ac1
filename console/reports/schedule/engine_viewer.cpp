/*
 * Adapts the console's report viewer to the interface of the scheduled print, turning the viewer's
 * result codes into bool, where 1 means success. A template has to be opened first: its file name
 * is kept and later helps choose the label table, and the report it loads receives the translated
 * labels and words. Table, parameters and sort field are then set on the same viewer before it
 * prints.
 */
#include "console/reports/schedule/engine_viewer.h"

#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/email_report.h"
#include "console/reports/kinds/mbxinfo_report.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/kinds/port_reports.h"
#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_labels.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/message_box.h"
#include "console/document/error_object.h"
#include "outside/reportengine/report_engine.h"

#include <QPrinter>

#include <filesystem>

namespace reports {

// An empty path leaves the viewer's own database setting alone. The factory is moved into the
// print callback, so it lives as long as the viewer keeps that callback.
EngineScheduledViewer::EngineScheduledViewer(PrinterFactory printers, std::string databasePath) {
    if (!databasePath.empty()) m_viewer.SetDatabaseFileName(std::move(databasePath));
    if (printers)
        m_viewer.SetPrintOut([printers = std::move(printers)](reng::Report& report, const PrintRequest& request) {
            // The device lives until PrintOut has returned. A null device makes the print fail
            // without touching the report.
            std::unique_ptr<QPrinter> device = printers(request.printerName);
            return device && report.PrintOut(*device, request.copies, request.collate);
        });
}

EngineScheduledViewer::~EngineScheduledViewer() = default;

bool EngineScheduledViewer::OpenTemplate(const std::string& path) {
    // The extension stays in the name, which does no harm because the name is later compared by
    // its beginning. It is set even when the open fails.
    m_templateStem = std::filesystem::path(path).filename().string();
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
    // The viewer's order field is set without a check, so this step reports success for any kind.
    m_viewer.SetOrderField(kind);
    return true;
}

bool EngineScheduledViewer::PrintOnPrinter(const std::string& printer) {
    return m_viewer.PrintToPrinter(printer) == 1;
}

namespace {

// The label table and the word parameters a shown report of the type takes,
// from the kind's own functions; no labels for a type without them.
struct ShownTexts {
    // Null means the report's labels are left as the template has them; the parameters are applied
    // all the same.
    const ReportLabelEntry* labels = nullptr;
    std::vector<QueuedParameter> parameters;
};
// The options are taken by value, so the flag changed below does not reach the caller's stored
// choice.
ShownTexts ShownTextsOfType(int type, CReportOutputOptions options, const std::string& templateName) {
    // The call account report's labels are those of the template it prints
    // with (grouped by port or by mailbox), whatever the stored choice says.
    if (type == 1) {
        // A template named call_account_port... sets the flag and call_account_mbx... clears it;
        // with any other name the stored choice decides. The flag then steers both the label table
        // and the word parameters of type 1.
        if (templateName.starts_with("call_account_port"))
            options.flags |= CReportOutputOptions::kByPort;
        else if (templateName.starts_with("call_account_mbx"))
            options.flags &= ~uint32_t{CReportOutputOptions::kByPort};
    }
    // An unlisted type gets no labels and no parameters, so its report prints with the template's
    // own texts.
    switch (type) {
        case 0:
            return {MailboxInfoLabels(), MailboxInfoTextParameters()};
        case 1:
            return {KindLabelEntries((options.flags & CReportOutputOptions::kByPort) ? CallAccountPortLabels()
                                                                                     : CallAccountMbxLabels()),
                    CallAccountTextParameters(options)};
        case 2:
            return {KindLabelEntries(PortUsageLabels()), PortUsageTextParameters(options)};
        case 3:
            return {KindLabelEntries(HddUsageLabels()), HddUsageTextParameters(options)};
        case 4:
            return {kMailboxUsageLabels, MailboxUsageTextParameters(options)};
        case 5:
            return {kFaxCallLabels, FaxCallTextParameters()};
        case 6:
            return {kCallHandlingLabels, CallHandlingTextParameters(options)};
        case 7:
            return {CustomServiceLabels(), CustomServiceTextParameters()};
        case 8:
            return {kMessageStatusLabels, MessageStatusTextParameters()};
        case 9:
            return {kSubscriberSetupLabels, SubscriberSetupTextParameters()};
        case 10:
            return {kSecurityInfoLabels, SecurityInfoTextParameters()};
        case 11:
            return {kHourlyStatisticsLabels, HourlyStatisticsTextParameters()};
        case 12:
            return {KindLabelEntries(EmailLabels()), EmailTextParameters()};
        default:
            return {};
    }
}

}  // namespace

bool EngineScheduledViewer::TakeShownTexts(int type, const CReportOutputOptions& options) {
    reng::Report* report = Report();
    // Without an open report there is nothing to translate, which does not count as a failure.
    if (!report) return true;
    try {
        const ShownTexts texts = ShownTextsOfType(type, options, m_templateStem);
        if (texts.labels) TranslateTemplateLabels(*report, texts.labels, 0xFFFFFFFFu);
        ApplyTemplateParameters(*report, texts.parameters);
    } catch (const radurad::Exception& e) {
        // Without a box service the failure shows only in the result. Exceptions of other types
        // pass on to the caller.
        if (m_boxes) m_boxes->Show(e.GetMessage(), radurad::mb::kOk | radurad::mb::kIconError);
        return false;
    }
    return true;
}

// A program links either this definition or the one that returns null, not both.
std::unique_ptr<ScheduledReportViewer> MakeDefaultScheduledViewer() {
    return std::make_unique<EngineScheduledViewer>();
}

}  // namespace reports
