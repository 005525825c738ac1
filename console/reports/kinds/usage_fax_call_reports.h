// The fax call (key "6", report code 26) and call handling (key "7", code
// 27) report kinds. They are registered with the port reports; the
// registration takes the factories below.
#pragma once

#include "console/reports/report_kinds.h"
#include "console/reports/tables/usage_tables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace reports {

// The fax rows: the entry count and the data (832 bytes, 0xFF beyond what
// the unit sent).
struct FaxCallRowSet {
    uint32_t count = 0;
    std::array<uint8_t, kFaxCallDataSize> data{};
};
// Throws the IDErrorDeviceDatasize text when the data counts more than 100
// entries.
FaxCallRowSet MakeFaxCallRows(std::span<const uint8_t> data);
extern const char* const kFaxCallFields[];
// A fax entry whose date is no valid device time throws ReportTimeRangeError
// for its date fields; the other fields are served.
RowValue GetFaxCallValue(const FaxCallRowSet& rows, int32_t row, int32_t field);

class CFaxCallReport : public CReport {
public:
    static constexpr uint32_t kReportCode = 26;
    explicit CFaxCallReport(const CReportOutputOptions& criteria, const char* displayText = "");
    ~CFaxCallReport() override;

    // Takes the report date from the data's stamp; data shorter than 832
    // bytes is not an error.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    const CReportDate& ReportDate() const { return m_date; }
    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const FaxCallRowSet> Rows() const { return m_rows; }

private:
    CReportOutputOptions m_criteria;
    CReportDate m_date;
    std::shared_ptr<const FaxCallRowSet> m_rows;
};

// The single call handling row over the 112-byte block.
struct CallHandlingRows {
    uint32_t count = 1;
    std::array<uint8_t, kCallHandlingDataSize> data{};
};
extern const char* const kCallHandlingFields[];
RowValue GetCallHandlingValue(const CallHandlingRows& rows, int32_t row, int32_t field);

class CCallHandlingReport : public CReport {
public:
    static constexpr uint32_t kReportCode = 27;
    explicit CCallHandlingReport(const CReportOutputOptions& criteria, const char* displayText = "");
    ~CCallHandlingReport() override;

    // Refuses data of another size than 112 bytes (IDErrorDeviceDatasize).
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    const CReportDate& ReportDate() const { return m_date; }
    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const CallHandlingRows> Rows() const { return m_rows; }

private:
    CReportOutputOptions m_criteria;
    CReportDate m_date;
    std::shared_ptr<const CallHandlingRows> m_rows;
};

std::unique_ptr<CReport> CreateFaxCallReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateCallHandlingReport(const CReportOutputOptions& criteria);
// The parameters that hold the kinds' words in the current language and the
// graph choice of the criteria: a shown and a printed report both set them.
std::vector<QueuedParameter> FaxCallTextParameters();
std::vector<QueuedParameter> CallHandlingTextParameters(const CReportOutputOptions& criteria);
// The display texts the two kinds show (PARAMETERS IDRepFaxCall, IDRepCallHand).
const char* FaxCallReportName();
const char* CallHandlingReportName();

// Registers the call handling ("7") and fax call ("6") kinds, which belong
// with the port reports (again: an earlier registration is replaced).
void RegisterFaxCallReports(DialogFactory callHandlingDialog = {}, DialogFactory faxCallDialog = {});
void UnregisterFaxCallReports();

}  // namespace reports
