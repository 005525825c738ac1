// The call account reports (unit report code 22): the outgoing calls the
// unit logged, grouped by port (key "2", "call_account_port3.rpt") or by
// mailbox (key "21", "call_account_mbx3.rpt"). The template reads its rows
// from one data source over the fetched calls, with extra rows that make
// every port (and, by mailbox, every listed mailbox with every port) appear
// in the grouping and the graph.
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/report_kinds.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace reports {

constexpr uint32_t kCallAccountReportCode = 22;
constexpr char kCallAccountPortTemplate[] = "call_account_port3.rpt";
constexpr char kCallAccountMbxTemplate[] = "call_account_mbx3.rpt";

// The rows: the calls of the fetched data, then 24 rows (by port) or 24 rows
// for each listed mailbox (by mailbox).
struct CallAccountRows {
    uint32_t count = 0;
    uint16_t calls = 0;
    bool byPort = true;
    std::vector<uint8_t> data;
    std::vector<uint32_t> mailboxes;
};
extern const ReportFieldDesc kCallAccountFields[];
struct KindLabel;
// The labels of the two kinds' templates.
std::span<const KindLabel> CallAccountPortLabels();
std::span<const KindLabel> CallAccountMbxLabels();
// The words a shown report of the kind takes (by port or by mailbox, as the
// criteria choose); a printed one takes the same.
std::vector<QueuedParameter> CallAccountTextParameters(const CReportOutputOptions& criteria);
ReportValue GetCallAccountValue(const CallAccountRows& rows, int32_t row, int32_t field);

class CCallAccountReport : public CMailboxRangeReport {
public:
    CCallAccountReport(const char* displayText, const CReportOutputOptions& criteria);

    // A header of 12 bytes (else IDErrorDeviceDatasize), at most 2000 calls
    // (else IDErrorDevice) and the calls it counts (else
    // IDErrorDeviceDatasize); keeps the data and the period start.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    bool OpenInEngine(const std::string& templateFile) override;

    // The rows of the data read last; by mailbox with the unit's mailbox list
    // of the range that Prepare read (read now when it was not: its error
    // leaves).
    std::shared_ptr<CallAccountRows> MakeRows() const;
    std::shared_ptr<CReportDataSource> MakeDataSource() const;
    void BindToEngine(reng::Report& report);
    const CReportDate& PeriodStart() const { return m_periodStart; }
    bool ByPort() const;

protected:
    CReportOutputOptions m_criteria;

private:
    std::vector<uint32_t> ReadMailboxList() const;

    CReportDate m_periodStart;
    std::vector<uint8_t> m_data;
    std::shared_ptr<CallAccountRows> m_rows;
    std::optional<std::vector<uint32_t>> m_mailboxes;
};

class CCallAccountPortReport : public CCallAccountReport {
public:
    explicit CCallAccountPortReport(const CReportOutputOptions& criteria);
};

class CCallAccountMbxReport : public CCallAccountReport {
public:
    explicit CCallAccountMbxReport(const CReportOutputOptions& criteria);
};

const char* CallAccountPortReportName();
const char* CallAccountMbxReportName();
std::unique_ptr<CReport> CreateCallAccountPortReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateCallAccountMbxReport(const CReportOutputOptions& criteria);

// Registers the two call account kinds ("2" by port, "21" by mailbox), again
// when called again.
void RegisterCallAccountReports();
void UnregisterCallAccountReports();

}  // namespace reports
