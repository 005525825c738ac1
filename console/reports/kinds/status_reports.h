// The subscriber setup (key "9", report code 30) and security information
// (key "90", code 31) report kinds, and RegisterAccountReports, which
// registers them with the two call account kinds.
#pragma once

#include "console/reports/report_kinds.h"
#include "console/reports/tables/status_tables.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace reports {

struct SubscriberStatusRowSet {
    uint16_t count = 0;
    std::vector<SubscriberStatusRecord> records;
};
RowValue GetSubscriberStatusRowValue(const SubscriberStatusRowSet& rows, int32_t row, int32_t field);

struct SecurityInfoRowSet {
    uint16_t count = 0;
    std::vector<SecurityInfoRecord> records;
};
RowValue GetSecurityInfoRowValue(const SecurityInfoRowSet& rows, int32_t row, int32_t field);

class CSubscriberSetupReport : public CMailboxRangeReport {
public:
    static constexpr uint32_t kReportCode = 30;
    explicit CSubscriberSetupReport(const CReportOutputOptions& criteria, const char* displayText = "");

    // The all-mailboxes choice of the criteria decides, whatever range the
    // dialog held.
    void GetRequest(CReportRequest& request) override;
    // Refuses more than 1,024 records (IDErrorDeviceMbxNo) and data that does
    // not hold exactly its records (IDErrorDevice).
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const SubscriberStatusRowSet> Rows() const { return m_rows; }

private:
    CReportOutputOptions m_criteria;
    std::shared_ptr<const SubscriberStatusRowSet> m_rows;
};

class CSecurityInfoReport : public CMailboxRangeReport {
public:
    static constexpr uint32_t kReportCode = 31;
    explicit CSecurityInfoReport(const CReportOutputOptions& criteria, const char* displayText = "");

    // Refuses data that does not hold exactly its records (IDErrorDeviceDatasize).
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const SecurityInfoRowSet> Rows() const { return m_rows; }

private:
    std::shared_ptr<const SecurityInfoRowSet> m_rows;
};

std::unique_ptr<CReport> CreateSubscriberSetupReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateSecurityInfoReport(const CReportOutputOptions& criteria);
// The parameters that hold the kinds' words in the current language: a shown
// and a printed report both set them.
std::vector<QueuedParameter> SubscriberSetupTextParameters();
std::vector<QueuedParameter> SecurityInfoTextParameters();

// The factories of the kinds RegisterAccountReports registers: the call
// account kinds' (their own by default) and the criteria dialogs (the
// Reports tab's; none by default).
struct AccountReportFactories {
    ReportFactory callAccountByPort;
    DialogFactory callAccountByPortDialog;
    ReportFactory callAccountByMailbox;
    DialogFactory callAccountByMailboxDialog;
    DialogFactory subscriberSetupDialog;
    DialogFactory securityInfoDialog;
};
// Registers "2" (call account by port), "21" (by mailbox), "9" (subscriber
// setup) and "90" (security information); a registration made before is
// replaced.
void RegisterAccountReports(const AccountReportFactories& factories = {});
void UnregisterAccountReports();

}  // namespace reports
