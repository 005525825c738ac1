/*
 * Checks, decodes and serves the data of two mailbox reports, and keeps the registrations of these
 * and of the two call account kinds. Prepare takes the received bytes, has ReadData refuse them
 * when their size does not match their record count, and then sets the parameters. BuildRowSets
 * separately decodes the bytes into a shared row set, from which the row value functions answer
 * one field at a time. The factories read display names from file-level holders that
 * RegisterAccountReports fills, so registration comes before a report is created.
 */
#include "console/reports/kinds/status_reports.h"

#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/usage_labels.h"
#include "console/text/text_lookup.h"

namespace reports {

namespace {

const char* const kSubscriberTables[] = {"TSubscriberStatusReport", nullptr};
const char* const kSecurityTables[] = {"TSecurityInfoReport", nullptr};

// Reads a little-endian 16-bit number: the bytes 2C 01 give 300. There is no bounds check, so the
// caller must first make sure that two bytes are there.
uint16_t StatusU16At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::string Text(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

bool AllCriteriaMailboxes(const CReportOutputOptions& criteria) {
    return (criteria.flags & CReportOutputOptions::kAllMailboxes) != 0;
}

// The kind is handed a pointer into name. As name is declared first it is destroyed last, so the
// text outlives the kind.
struct Registration {
    std::string name;
    std::unique_ptr<CReportKind> kind;
};
Registration g_byPort, g_byMailbox, g_subscriber, g_security;

}  // namespace

RowValue GetSubscriberStatusRowValue(const SubscriberStatusRowSet& rows, int32_t row, int32_t field) {
    // Negative indexes are turned away before the casts, because -1 as a size_t would become a
    // huge index. Upper bounds are not tested here.
    if (row < 0 || field < 0) return {};
    return GetSubscriberStatusValue(rows.records, static_cast<size_t>(row), static_cast<size_t>(field));
}

RowValue GetSecurityInfoRowValue(const SecurityInfoRowSet& rows, int32_t row, int32_t field) {
    if (row < 0 || field < 0) return {};
    return GetSecurityInfoValue(rows.records, static_cast<size_t>(row), static_cast<size_t>(field));
}

// ---------------------------------------------------------------- subscriber setup

CSubscriberSetupReport::CSubscriberSetupReport(const CReportOutputOptions& criteria, const char* displayText)
    : CMailboxRangeReport(displayText, "subs_setup3.rpt", kReportCode, kSubscriberTables, criteria.firstMailbox,
                          criteria.lastMailbox, AllCriteriaMailboxes(criteria)),
      m_criteria(criteria) {
    SetTemplateTexts(kSubscriberSetupLabels);
}

void CSubscriberSetupReport::GetRequest(CReportRequest& request) {
    // Starts from the CReport version and then writes the range itself. With all mailboxes chosen,
    // only the flag is set and the two range fields stay as that call left them.
    CReport::GetRequest(request);
    if (AllCriteriaMailboxes(m_criteria)) {
        request.allMailboxes = 1;
    } else {
        request.firstMailbox = m_criteria.firstMailbox;
        request.lastMailbox = m_criteria.lastMailbox;
    }
}

void CSubscriberSetupReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() < 2) throw ReportError("IDErrorDevice");
    const size_t count = StatusU16At(data, 0);
    // The record limit is tested before the size, so a count that is too high gets its own message
    // even when the size is wrong as well.
    if (count > kMaxStatusRecords) throw ReportError("IDErrorDeviceMbxNo");
    // The match must be exact: a count of 3 asks for kStatusRecordsAt plus three record sizes, and
    // one byte more or less is refused.
    if (data.size() != kStatusRecordsAt + count * kSubscriberStatusRecordSize) throw ReportError("IDErrorDevice");
}

void CSubscriberSetupReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    SetRangeParameters();
    SetDateFormatParameters();
    for (const QueuedParameter& p : SubscriberSetupTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> SubscriberSetupTextParameters() {
    return {{{}, "StrMbxRange", Text("REPORTS", "IDForMbxRange")},
            {{}, "StrDefault", Text("REPORTS.SubscriberSetupReport", "IDDefault")},
            {{}, "StrChanged", Text("REPORTS.SubscriberSetupReport", "IDChanged")},
            {{}, "StrRecorded", Text("REPORTS.CustomServiceReport", "IDRec")}};
}

void CSubscriberSetupReport::BuildRowSets(std::span<const uint8_t> data) {
    auto records = DecodeSubscriberStatusData(data);
    if (!records) throw ReportError("IDErrorDevice");
    auto rows = std::make_shared<SubscriberStatusRowSet>();
    rows->records = std::move(*records);
    rows->count = static_cast<uint16_t>(rows->records.size());
    // Assigned last, so a failed decode leaves the earlier rows in place. Each call makes a new
    // set, and a holder of an older Rows() pointer keeps that one unchanged.
    m_rows = rows;
}

// ---------------------------------------------------------------- security information

CSecurityInfoReport::CSecurityInfoReport(const CReportOutputOptions& criteria, const char* displayText)
    : CMailboxRangeReport(displayText, "security_info3.rpt", kReportCode, kSecurityTables, criteria.firstMailbox,
                          criteria.lastMailbox, AllCriteriaMailboxes(criteria)) {
    SetRangeNames(param::kRangeStart, param::kRangeStop);
    SetTemplateTexts(kSecurityInfoLabels);
}

void CSecurityInfoReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() < 2) throw ReportError("IDErrorDeviceDatasize");
    const size_t count = StatusU16At(data, 0);
    // The count has no limit of its own here, unlike in the subscriber setup report; the exact
    // size alone decides.
    if (data.size() != kStatusRecordsAt + count * kSecurityInfoRecordSize) throw ReportError("IDErrorDeviceDatasize");
}

void CSecurityInfoReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    SetRangeParameters();
    SetDateFormatParameters();
    for (const QueuedParameter& p : SecurityInfoTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> SecurityInfoTextParameters() {
    return {{{}, "StrMbxRange", Text("REPORTS", "IDForMbxRange")}};
}

void CSecurityInfoReport::BuildRowSets(std::span<const uint8_t> data) {
    auto records = DecodeSecurityInfoData(data);
    if (!records) throw ReportError("IDErrorDeviceDatasize");
    auto rows = std::make_shared<SecurityInfoRowSet>();
    rows->records = std::move(*records);
    rows->count = static_cast<uint16_t>(rows->records.size());
    m_rows = rows;
}

// ---------------------------------------------------------------- registration

std::unique_ptr<CReport> CreateSubscriberSetupReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CSubscriberSetupReport>(criteria, g_subscriber.name.c_str());
}

std::unique_ptr<CReport> CreateSecurityInfoReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CSecurityInfoReport>(criteria, g_security.name.c_str());
}

void RegisterAccountReports(const AccountReportFactories& f) {
    // The old kinds are destroyed before the names change, since they were given pointers into
    // those strings and an assignment may move the text.
    UnregisterAccountReports();
    g_byMailbox.name = Text("REPORTS.CallAccountReport", "IDCallAccReportMbx");
    g_byPort.name = Text("REPORTS.CallAccountReport", "IDCallAccReportPort");
    g_security.name = Text("PARAMETERS", "IDRepSecInfo1");
    g_subscriber.name = Text("PARAMETERS", "IDRepSubSetup1");
    // An empty report factory falls back to the kind's own; a dialog factory is passed on as it
    // is, empty or not.
    g_byPort.kind = std::make_unique<CReportKind>(
        g_byPort.name.c_str(), f.callAccountByPort ? f.callAccountByPort : ReportFactory(CreateCallAccountPortReport),
        f.callAccountByPortDialog, "2");
    g_byMailbox.kind = std::make_unique<CReportKind>(
        g_byMailbox.name.c_str(),
        f.callAccountByMailbox ? f.callAccountByMailbox : ReportFactory(CreateCallAccountMbxReport),
        f.callAccountByMailboxDialog, "21");
    g_subscriber.kind = std::make_unique<CReportKind>(g_subscriber.name.c_str(), CreateSubscriberSetupReport,
                                                      f.subscriberSetupDialog, "9");
    g_security.kind =
        std::make_unique<CReportKind>(g_security.name.c_str(), CreateSecurityInfoReport, f.securityInfoDialog, "90");
}

// Only the kinds go. The names stay, so the two factories above still find a text afterwards.
void UnregisterAccountReports() {
    g_byPort.kind.reset();
    g_byMailbox.kind.reset();
    g_subscriber.kind.reset();
    g_security.kind.reset();
}

}  // namespace reports
