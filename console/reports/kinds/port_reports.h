// The port usage report (key "3", unit report code 23, template
// "port_usage3.rpt": per port the deliveries, notifications, recordings and
// connect time) and the disk usage report (key "4", code 24,
// "hdd_usage3.rpt": per drive the recording time used and available, and
// the message totals). Each binds one fixed-count data source over the
// fetched data to the main report's database. RegisterPortReports
// registers them with the e-mail kind.
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/report_kinds.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace reports {

constexpr uint32_t kPortUsageReportCode = 23;
constexpr uint32_t kDiskUsageReportCode = 24;
constexpr char kPortUsageTemplate[] = "port_usage3.rpt";
constexpr char kDiskUsageTemplate[] = "hdd_usage3.rpt";

// The fetched data as the rows of a fixed-count source: port r + 1 of the
// port usage data (24 rows), drive r + 1 of the disk usage data (2 rows).
struct FetchedBytes {
    std::vector<uint8_t> data;
};
extern const ReportFieldDesc kPortUsageFields[];
extern const ReportFieldDesc kHddUsageFields[];
struct KindLabel;
// The labels of the kinds' templates.
std::span<const KindLabel> PortUsageLabels();
std::span<const KindLabel> HddUsageLabels();
// The parameters that hold the kinds' words in the current language and the
// graph choice of the criteria: a shown and a printed report both set them.
std::vector<QueuedParameter> PortUsageTextParameters(const CReportOutputOptions& criteria);
std::vector<QueuedParameter> HddUsageTextParameters(const CReportOutputOptions& criteria);
ReportValue GetPortUsageValue(const FetchedBytes& rows, int32_t row, int32_t field);
ReportValue GetHddUsageValue(const FetchedBytes& rows, int32_t row, int32_t field);

// "%02d:%02d:%02d" of a number of seconds (hours beyond 24 as they are).
std::string FullLineTimeText(uint32_t seconds);

class CPortUsageReport : public CReport {
public:
    explicit CPortUsageReport(const CReportOutputOptions& criteria);
    // Exactly 396 bytes, else IDErrorDevice.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    bool OpenInEngine(const std::string& templateFile) override;

    std::shared_ptr<CFixedReportDataSource> MakeDataSource() const;
    void BindToEngine(reng::Report& report) const;
    uint32_t FullLineTime() const { return m_fullLineTime; }

private:
    CReportOutputOptions m_criteria;
    uint32_t m_fullLineTime = 0;
    std::vector<uint8_t> m_stamp;
    std::shared_ptr<FetchedBytes> m_rows;
};

class CHddUsageReport : public CReport {
public:
    explicit CHddUsageReport(const CReportOutputOptions& criteria);
    // Exactly 40 bytes, else IDErrorDevice.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    bool OpenInEngine(const std::string& templateFile) override;

    std::shared_ptr<CFixedReportDataSource> MakeDataSource() const;
    void BindToEngine(reng::Report& report) const;

private:
    CReportOutputOptions m_criteria;
    std::vector<uint8_t> m_stamp;
    std::shared_ptr<FetchedBytes> m_rows;
};

const char* PortUsageReportName();
// The disk usage kind's display name.
const char* GetHddUsageReportName();
std::unique_ptr<CReport> CreatePortUsageReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateHddUsageReport(const CReportOutputOptions& criteria);

// Registers the port usage ("3"), disk usage ("4") and e-mail ("92") kinds
// (again: an earlier registration is replaced). The fax call ("6") and call
// handling ("7") kinds of the same group register with their own kinds.
void RegisterPortReports();
void UnregisterPortReports();

}  // namespace reports
