// The e-mail report (key "92", unit report code 33, template "email3.rpt"):
// the e-mail notifications the unit sent, per message the mailbox, the
// message status, the send date and time and the address. Its rows come
// straight from the fetched data through one data source.
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/report_kinds.h"

#include <memory>
#include <span>
#include <vector>

namespace reports {

constexpr uint32_t kEmailReportCode = 33;
constexpr char kEmailTemplate[] = "email3.rpt";

// The fetched e-mail data (a 12-byte header, the record count at bytes 6-7,
// 140-byte records from byte 12) as the data source's rows.
struct EmailRows {
    uint16_t count = 0;
    std::vector<uint8_t> data;
};
extern const ReportFieldDesc kEmailInfoFields[];
struct KindLabel;
// The labels of the kind's template.
std::span<const KindLabel> EmailLabels();
// The parameters that hold the report's words in the current language: a
// shown and a printed report both set them.
std::vector<QueuedParameter> EmailTextParameters();
ReportValue GetEmailInfoValue(const EmailRows& rows, int32_t row, int32_t field);

class CEmailReport : public CReport {
public:
    explicit CEmailReport(const CReportOutputOptions& criteria);

    // Checks the data: the header (else IDErrorDeviceDatasize), at most 1000
    // records (else IDErrorDevice) and exactly the records it counts (else
    // IDErrorDeviceDatasize); keeps the data and the header's date.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    bool OpenInEngine(const std::string& templateFile) override;

    // The data source over the data read last (the rows stay alive with it).
    std::shared_ptr<CReportDataSource> MakeDataSource() const;
    // Binds the data source to the opened template's database.
    void BindToEngine(reng::Report& report) const;
    const CReportDate& ReportDate() const { return m_date; }

private:
    CReportDate m_date;
    std::shared_ptr<EmailRows> m_rows;
};

// The kind's display name (registration).
const char* EmailReportName();
std::unique_ptr<CReport> CreateEmailReport(const CReportOutputOptions& criteria);

}  // namespace reports
