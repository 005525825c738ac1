/*
 * Turns the unit's e-mail notification data into the rows of a report. Prepare has ReadData check
 * and keep the raw bytes, then sets the date and word parameters; OpenInEngine opens the template
 * and binds a data source to it. The records are not decoded up front: the source shares the kept
 * bytes, and GetEmailInfoValue decodes one cell from them. ReadData must therefore come before
 * MakeDataSource, or the source has no rows.
 */
#include "console/reports/kinds/email_report.h"

#include "console/reports/kinds/port_common.h"
#include "console/reports/report_fields.h"
#include "console/text/text_lookup.h"

#include <ctime>

namespace reports {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kRecordSize = 140;
constexpr uint16_t kMaxRecords = 1000;
const char* const kEmailTables[] = {"TEmailInfoReport", nullptr};

// localtime_r fills the local struct, so the result does not depend on the static buffer that
// localtime shares between callers.
std::tm EmailLocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace

// The first number picks the case in GetEmailInfoValue. SendDateOnly and SendDate read the same
// stamp at byte 4 of the record, once as text and once as a date value. The row with the null name
// ends the table.
const ReportFieldDesc kEmailInfoFields[] = {
    {0, kFieldInt, "EmailInfo_ID"},
    {1, kFieldInt, "Mailbox_No"},
    {2, kFieldInt, "MsgStatus"},
    {3, kFieldText, "SendDateOnly"},
    {4, kFieldDate, "SendDate"},
    {5, kFieldText, "EmailAddress"},
    {0, 0, nullptr},
};

namespace {
constexpr char kCallAccountSection[] = "REPORTS.CallAccountReport";
constexpr char kEmailSection[] = "REPORTS.EmailReport";
const KindLabel kEmailLabels[] = {
    {1, 1, "E-Mail Report", "PARAMETERS", "IDRepEmail", 0},
    {2, 1, "\rMailbox", kCallAccountSection, "IDMailbox_1", 0},
    {2, 1, "\rDate", kCallAccountSection, "IDDate_1", 0},
    {2, 1, "\rTime", kCallAccountSection, "IDTime_1", 0},
    {2, 1, "Message\rStatus", kEmailSection, "IDMsgStat1", 0},
    {2, 1, "\rAddress", kEmailSection, "IDAddress1", 0},
};
}  // namespace

std::span<const KindLabel> EmailLabels() {
    return kEmailLabels;
}

ReportValue GetEmailInfoValue(const EmailRows& rows, int32_t row, int32_t field) {
    if (row < 0 || row >= kMaxRecords || row >= rows.count) return {};
    // Row 2 starts at 12 + 140 * 2 = 292 and ends before byte 432; if the data is shorter, the
    // cell is empty instead of being read past the end.
    const size_t at = kHeaderSize + kRecordSize * static_cast<size_t>(row);
    if (at + kRecordSize > rows.data.size()) return {};
    const std::span<const uint8_t> record(rows.data.data() + at, kRecordSize);
    switch (kEmailInfoFields[field].selector) {
        case 0:
            return row;
        case 1:
            return BcdNumber(record.first(3));
        case 2:
            return int{record[3]};
        case 3:
            return DeviceTimeText(record.subspan(4, kDeviceTimeSize), false);
        case 4:
            return DeviceTimeValue(record.subspan(4, kDeviceTimeSize));
        case 5:
            return NameText(record.subspan(12, 128));
        default:
            return {};
    }
}

const char* EmailReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    // The string is replaced only when the text differs, because a move would change the buffer
    // behind a pointer returned earlier.
    if (std::string now = text::GetSectionText("PARAMETERS", "IDRepEmail"); now != name) name = std::move(now);
    return name.c_str();
}

std::unique_ptr<CReport> CreateEmailReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CEmailReport>(criteria);
}

CEmailReport::CEmailReport(const CReportOutputOptions& /*criteria*/)
    : CReport(EmailReportName(), kEmailTemplate, kEmailReportCode, kEmailTables), m_date(EmailLocalNow(), true) {
    SetKindLabels(*this, kEmailLabels);
}

void CEmailReport::ReadData(std::span<const uint8_t> data) {
    // Eight bytes are enough to read the count at bytes 6-7; the full header is covered by the
    // exact size check below.
    if (data.size() < 8) throw ReportError("IDErrorDeviceDatasize");
    m_date = StampReportDate(data.first(kDeviceTimeSize), true);
    const uint16_t count = ReadU16(data, 6);
    if (count > kMaxRecords) throw ReportError("IDErrorDevice");
    // Three records need 12 + 140 * 3 = 432 bytes, and a count of zero needs just the 12-byte
    // header.
    if (data.size() != kHeaderSize + kRecordSize * count) throw ReportError("IDErrorDeviceDatasize");
    auto rows = std::make_shared<EmailRows>();
    rows->count = count;
    rows->data.assign(data.begin(), data.end());
    // A new object replaces the old rows only after all checks, so a data source made earlier
    // keeps the rows it was given.
    m_rows = std::move(rows);
}

void CEmailReport::Prepare(std::span<const uint8_t> data) {
    ReadData(data);
    RequestOpenInEngine();
    SetParameter(param::kFromDate, m_date.GetText());
    SetDateFormatParameters();
    for (const QueuedParameter& p : EmailTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> EmailTextParameters() {
    return {{{}, "StrFrom", text::GetSectionText("REPORTS", "IDFrom")},
            {{}, "StrMove", text::GetSectionText("REPORTS.EmailReport", "IDMove")},
            {{}, "StrCopy", text::GetSectionText("REPORTS.EmailReport", "IDCopy")},
            {{}, "StrReport", text::GetSectionText("REPORTS.EmailReport", "IDReport")}};
}

bool CEmailReport::OpenInEngine(const std::string& templateFile) {
    if (!CReport::OpenInEngine(templateFile)) return false;
    // A missing engine report is no failure here: the binding is left out and the result is still
    // true.
    if (reng::Report* report = OpenedTemplate(*this)) BindToEngine(*report);
    return true;
}

std::shared_ptr<CReportDataSource> CEmailReport::MakeDataSource() const {
    // Before any read an empty row set with count 0 stands in, so the source gets a valid object.
    auto rows = m_rows ? m_rows : std::make_shared<EmailRows>();
    return std::make_shared<CReportDataSource>(rows, kEmailInfoFields, GetEmailInfoValue);
}

void CEmailReport::BindToEngine(reng::Report& report) const {
    BindDatabaseSource(report, MakeDataSource());
}

}  // namespace reports
