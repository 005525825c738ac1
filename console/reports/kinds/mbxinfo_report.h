// The mailbox information report (kind "1", unit report code 21): the
// settings of every mailbox of a range, shown through the template
// "mbx_info3.rpt" and its subreports from the thirteen tables over the
// fetched records.
#pragma once

#include "console/reports/kinds/mbxinfo_binding.h"
#include "console/reports/report_kinds.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace reports {

constexpr uint32_t kMbxInfoReportCode = 21;
constexpr char kMbxInfoTemplate[] = "mbx_info3.rpt";

class CMailboxInfoReport : public CMailboxRangeReport {
public:
    // option bit 0: all mailboxes. Throws radurad::Exception for a range
    // outside the unit's numbering.
    CMailboxInfoReport(int32_t firstMailbox, int32_t lastMailbox, int32_t option);
    ~CMailboxInfoReport() override;

    // Checks the fetched data: the record count (at most 1024) and the
    // records it announces. Throws the report errors; keeps nothing.
    void ReadData(std::span<const uint8_t> data) override;
    // Checks the data, has the template opened and queues its parameters.
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the tables over the loaded buffer.
    bool OpenInEngine(const std::string& templateFile) override;
};

// Registers the kind (key "1") and keeps its texts; called once at start-up.
void RegisterMailboxInfoReport();

// The label rows of the template, ended by an all-empty row.
const ReportLabelEntry* MailboxInfoLabels();
// The parameters that hold the report's words in the current language (the
// range and the main report's date forms aside) and the clock form of the
// two schedule subreports: a shown and a printed report both set them.
std::vector<QueuedParameter> MailboxInfoTextParameters();

}  // namespace reports
