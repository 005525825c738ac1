// The custom service report (kind "8", unit report code 28): each of the
// unit's 100 custom services with its kind, name, prompt and counters, and
// one subreport per kind with the counts of its branches, shown through
// "custom_service3.rpt" from the fetched entries.
#pragma once

#include "console/reports/kinds/mbxinfo_binding.h"
#include "console/reports/report_kinds.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace reports {

constexpr uint32_t kCustomServiceReportCode = 28;
constexpr char kCustomServiceTemplate[] = "custom_service3.rpt";

class CCustomServiceReport : public CReport {
public:
    explicit CCustomServiceReport(const CReportOutputOptions& criteria);
    ~CCustomServiceReport() override;

    // Checks the size of the fetched data (a whole number of entries, at
    // most 101) and takes the counters' clear date from the first entry.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    bool OpenInEngine(const std::string& templateFile) override;

    const CReportDate& ClearDate() const { return m_clearDate; }

private:
    CReportOutputOptions m_criteria;
    CReportDate m_clearDate;
};

// Registers the kind (key "8") and translates its texts; called once at
// start-up.
void RegisterCustomServiceReport();

const ReportLabelEntry* CustomServiceLabels();
// The parameters that hold the report's words in the current language: a
// shown and a printed report both set them.
std::vector<QueuedParameter> CustomServiceTextParameters();

}  // namespace reports
