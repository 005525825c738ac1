#include "console/reports/report_startup.h"

#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/mbxinfo_report.h"
#include "console/reports/kinds/port_reports.h"
#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/report_table_rows.h"
#include "console/reports/label_hooks.h"
#include "console/reports/page/criteria_services.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/report_fields.h"
#include "console/reports/tables/hourly_tables.h"

#include <mutex>

namespace reports {

namespace {

constexpr size_t kMailboxRecordSize20 = 1704;

}  // namespace

std::pair<std::string, std::string> ActiveDocumentMailboxNames(const std::string& digits) {
    radurad::CRaduradDoc* doc = radurad::GetActiveRaduradDoc();
    if (!doc || digits.empty()) return {};
    for (const std::vector<uint8_t>& record : doc->MailboxRecords()) {
        // Layout 2.0 keeps four-byte mailbox numbers and the names one byte
        // later; the names end 4 + 40 bytes after the number.
        const size_t width = record.size() >= kMailboxRecordSize20 ? 4 : 3;
        if (record.size() < width + 4 + 40) continue;
        if (BcdDigitText(Field(record.data(), width)) != digits) continue;
        return {NameText(Field(record.data() + width + 4, 20)), NameText(Field(record.data() + width + 24, 20))};
    }
    return {};
}

namespace {

// The kinds and the report modules' texts in the language open.
void RegisterReportKindsInLanguage() {
    // The kinds in the order of their groups; equal keys keep this order.
    // The port group: port usage "3", disk usage "4", e-mail "92"; its
    // call handling "7" and fax call "6" kinds come with the usage
    // group's module (RegisterFaxCallReports).
    RegisterPortReports();
    RegisterFaxCallReports();
    // The call account group: "2", "21", subscriber setup "9" and
    // security information "90".
    RegisterAccountReports();
    // The usage group: "5", message status "9" after subscriber setup, "91".
    RegisterUsageReports();
    RegisterCustomServiceReport();
    RegisterMailboxInfoReport();
    // The texts of the report modules: the database write error, then
    // InitReportTexts (month names), CReportDatabaseNames and
    // InitReportBaseTexts of the criteria services, the table rows and
    // the report base.
    InitAnonymousDBWriteError();
    InitReportTexts();
    CReportDatabaseNames();
    InitReportBaseTexts();
    // The label hooks of the report data (suffixes, short words, font sizes).
    RegisterLabelHooks();
    // The members of personal distribution lists are named from the
    // document's mailboxes.
    SetMailboxNameLookup(ActiveDocumentMailboxNames);
}

}  // namespace

namespace {
std::once_flag g_reportKindsOnce;
bool g_reportKindsRegistered = false;
}  // namespace

void InitReportKinds() {
    std::call_once(g_reportKindsOnce, [] {
        RegisterReportKindsInLanguage();
        g_reportKindsRegistered = true;
    });
}

void RetranslateReportKinds() {
    // Only a program that registered the kinds has them to make again.
    if (g_reportKindsRegistered) RegisterReportKindsInLanguage();
}

}  // namespace reports
