// The in-memory data sources of the usage and status report kinds: their
// field tables and the binding of each kind's sources to its opened
// template (main report tables and subreports).
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_reports.h"

#include <memory>

namespace reng {
class Report;
}

namespace reports {

// A row value as the renderer takes it (a date value becomes a local date
// and time).
ReportValue ToEngineValue(const RowValue& value);

extern const ReportFieldDesc kMbxUsageSourceFields[];
extern const ReportFieldDesc kSubscriberAccessSourceFields[];
extern const ReportFieldDesc kMessageRowSourceFields[];
extern const ReportFieldDesc kMessageMailboxSourceFields[];
extern const ReportFieldDesc kHourlyLogSourceFields[];
extern const ReportFieldDesc kPortHourlySourceFields[];
extern const ReportFieldDesc kFaxCallSourceFields[];
extern const ReportFieldDesc kCallHandlingSourceFields[];
extern const ReportFieldDesc kSubscriberStatusSourceFields[];
extern const ReportFieldDesc kSecurityInfoSourceFields[];

// The sources of each kind over its row sets (built by the kind's
// BuildRowSets); a kind whose row sets are missing gets none.
struct MailboxUsageSources {
    std::shared_ptr<CReportDataSource> usage;   // the mailboxes
    std::shared_ptr<CReportDataSource> access;  // the subscriber accesses
};
MailboxUsageSources MakeMailboxUsageSources(const CMailboxUsageReport& report);
struct MessageStatusSources {
    std::shared_ptr<CNestedReportDataSource> messages;  // the messages of all mailboxes
    std::shared_ptr<CReportDataSource> mailboxes;
};
MessageStatusSources MakeMessageStatusSources(const CMessageStatusReport& report);
struct HourlySources {
    std::shared_ptr<CReportDataSource> log;
    std::shared_ptr<CReportDataSource> ports;
};
HourlySources MakeHourlySources(const CHourlyStatisticsReport& report);
std::shared_ptr<CReportDataSource> MakeFaxCallSource(const CFaxCallReport& report);
std::shared_ptr<CFixedReportDataSource> MakeCallHandlingSource(const CCallHandlingReport& report);
std::shared_ptr<CReportDataSource> MakeSubscriberStatusSource(const CSubscriberSetupReport& report);
std::shared_ptr<CReportDataSource> MakeSecurityInfoSource(const CSecurityInfoReport& report);

// Builds the kind's row sets over data (the report's loaded buffer) and
// binds its sources to the opened template. The renderer's refusals leave
// as reng::EngineError; damaged data as radurad::Exception.
void BindMailboxUsage(CMailboxUsageReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindMessageStatus(CMessageStatusReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindHourlyStatistics(CHourlyStatisticsReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindFaxCalls(CFaxCallReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindCallHandling(CCallHandlingReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindSubscriberSetup(CSubscriberSetupReport& report, reng::Report& opened, std::span<const uint8_t> data);
void BindSecurityInfo(CSecurityInfoReport& report, reng::Report& opened, std::span<const uint8_t> data);

}  // namespace reports
