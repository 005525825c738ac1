/*
 * Turns the fixed-size data blocks of two unit reports, 396 bytes for the ports and 40 for the
 * disks, into parameters and one data source per report template. Prepare drives both classes:
 * ReadData tests the size and copies the bytes, then the template is requested and the parameters
 * are set. Once the base has opened the template, OpenInEngine binds a source whose getter
 * functions decode single values straight from the shared byte copy. The field tables tie a
 * field's index to the selector those getters switch on. The registration at the end owns these
 * two kinds and the e-mail kind.
 */
#include "console/reports/kinds/port_reports.h"

#include "console/reports/kinds/email_report.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/report_fields.h"
#include "console/reports/tables/port_tables.h"
#include "console/text/text_lookup.h"

#include <cstdio>
#include <ctime>

namespace reports {

namespace {

// Bytes before the first port record: the stamp at 0 and the full line time at 8. With 24 records
// of 16 bytes the block ends at 12 + 384 = 396.
constexpr size_t kPortRecordsAt = 12;
const char* const kPortUsageTables[] = {"TPortUsageReport", nullptr};
const char* const kHddUsageTables[] = {"THddUsageReport", nullptr};

bool Graph(const CReportOutputOptions& criteria) {
    return (criteria.flags & CReportOutputOptions::kKindOption) != 0;
}

// localtime_r fills the caller's own tm, so no static buffer is shared with other threads.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// The marker kNoDrive becomes 0, so that it is not printed or charted as an amount of recording
// time.
uint32_t DriveValue(uint32_t value) {
    return value == kNoDrive ? 0 : value;
}

constexpr char kPortSection[] = "REPORTS.PortUsageReport";
constexpr char kHddSection[] = "REPORTS.HddUsageReport";
// The texts are how the template's text objects are found, so they must match the template
// exactly, the \r line breaks included. A text that is edited here without the template finds no
// object to translate.
const KindLabel kPortLabels[] = {
    {1, 1, "Port Usage Report", "PARAMETERS", "IDRepPortUsage1", 0},
    {1, 2, "Connect Time (%)", kPortSection, "IDGraphTime", 0},
    {2, 1, "\rPort No.", "REPORTS.MailboxUsageReport", "IDPortNo1", 0},
    {2, 1, "External Message\rDelivery", kPortSection, "ID_EMD2", 0},
    {2, 1, "Message Device\rNotification", kPortSection, "IDMsgDevNtf1", 0},
    {2, 1, "\rReceive", kPortSection, "IDReceive1", 0},
    {2, 1, "\rConnect Time", kPortSection, "IDConTime_1", 0},
    {2, 1, "Percentage of\rConnect Time (%)", kPortSection, "IDConnPercent1", 0},
    {4, 1, "Total", "REPORTS", "IDTotal3", 0},
    {4, 1, "Full Line Time", "REPORTS", "IDFullLineTime", 0},
};
const KindLabel kHddLabels[] = {
    {1, 2, "Used Recording Time", kHddSection, "IDLegendUsed", 5},
    {1, 2, "Available Recording Time", kHddSection, "IDLegendAvailable", 5},
    {2, 1, "\rDrive Number", kHddSection, "IDDriveNo2", 0},
    {2, 1, "Available Recording\rTime (min)", kHddSection, "IDLegendAvailable1", 0},
    {2, 1, "Used Recording\rTime (min)", kHddSection, "IDLegendUsed1", 0},
    {6, 1, "From :", "REPORTS", "IDFrom", 0},
    {6, 1, "Messages", kHddSection, "IDMsgs", 0},
    // The totals' labels stand on the line of their figures.
    {6, 1, "Total New Message", kHddSection, "IDTotalNew1", 0},
    {6, 1, "Total Copy Message", kHddSection, "IDTotalCopy1", 0},
    {6, 1, "Total Delete Message", kHddSection, "IDTotalDel1", 0},
    {6, 1, "Total Expired Message", kHddSection, "IDTotalExpire1", 0},
};

}  // namespace

std::span<const KindLabel> PortUsageLabels() {
    return kPortLabels;
}

std::span<const KindLabel> HddUsageLabels() {
    return kHddLabels;
}

std::vector<QueuedParameter> PortUsageTextParameters(const CReportOutputOptions& criteria) {
    return {{{}, "Graph", Graph(criteria)}, {{}, "StrFrom", text::GetSectionText("REPORTS", "IDFrom")}};
}

// "Graph" must stay in this list, after the words: CHddUsageReport::Prepare sets the period's
// dates when it meets that name, and without it they would not be set.
std::vector<QueuedParameter> HddUsageTextParameters(const CReportOutputOptions& criteria) {
    return {{{}, "ORV200", true},
            {{}, "DiskCardUsage", text::GetSectionText("REPORTS.HddUsageReport", "IDHddPercent1")},
            {{}, "ReportName", text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02")},
            {{}, "DriveName", text::GetSectionText("REPORTS.HddUsageReport", "IDDriveNo1")},
            {{}, "Graph", Graph(criteria)}};
}

const ReportFieldDesc kPortUsageFields[] = {
    {0, kFieldInt, "PortUsageInfoID"},
    {1, kFieldInt, "PortNo"},
    {2, kFieldInt, "ExtMsgDelCount"},
    {3, kFieldInt, "MsgDevNotifCount"},
    {4, kFieldInt, "RecCount"},
    {5, kFieldInt, "ConnectTime"},
    {0, 0, nullptr},
};

const ReportFieldDesc kHddUsageFields[] = {
    {0, kFieldInt, "HddUsage_ID"},  {1, kFieldInt, "DriveIndex"},  {2, kFieldInt, "TotalNewMsg"},
    {3, kFieldInt, "TotalCopyMsg"}, {4, kFieldInt, "TotalDelMsg"}, {5, kFieldInt, "TotalAutoDelMsg"},
    {6, kFieldInt, "Availability"}, {7, kFieldInt, "Used"},        {0, 0, nullptr},
};

// Decodes on demand from the raw block; a row outside the 24 ports or a block that is too short
// gives an empty value. The four counters are consecutive 32-bit numbers, so selector 2 is the
// first of them. Example: row 2, field 4 starts at 12 + 16 * 2 = 44 and reads at 44 + 4 * 2 = 52,
// the recordings of port 3. field indexes the table untested and must be 0 to 5.
ReportValue GetPortUsageValue(const FetchedBytes& rows, int32_t row, int32_t field) {
    if (row < 0 || row >= kUnitPorts || rows.data.size() < kPortUsageSize) return {};
    const size_t at = kPortRecordsAt + kPortUsageRecordSize * static_cast<size_t>(row);
    switch (kPortUsageFields[field].selector) {
        case 0:
            return row;
        case 1:
            return row + 1;
        case 2:
        case 3:
        case 4:
        case 5:
            return ReadU32(rows.data, at + 4 * static_cast<size_t>(kPortUsageFields[field].selector - 2));
        default:
            return {};
    }
}

// The four message totals belong to the whole unit and ignore row, so both rows carry the same
// figures and a sum over the rows would double them. The last two fields are pairs with one number
// per drive: for row 1 they are read at 24 + 4 = 28 and 32 + 4 = 36.
ReportValue GetHddUsageValue(const FetchedBytes& rows, int32_t row, int32_t field) {
    if (row < 0 || row >= 2 || rows.data.size() < kDiskUsageSize) return {};
    const size_t drive = static_cast<size_t>(row);
    switch (kHddUsageFields[field].selector) {
        case 0:
            return row;
        case 1:
            return row + 1;
        case 2:
            return ReadU32(rows.data, 8);
        case 3:
            return ReadU32(rows.data, 12);
        case 4:
            return ReadU32(rows.data, 16);
        case 5:
            return ReadU32(rows.data, 20);
        case 6:
            return DriveValue(ReadU32(rows.data, 24 + 4 * drive));
        case 7:
            return DriveValue(ReadU32(rows.data, 32 + 4 * drive));
        default:
            return {};
    }
}

// Hours are not reduced to a day: 90061 seconds give "25:01:01". The largest uint32_t gives seven
// hour digits, which still fits the buffer.
std::string FullLineTimeText(uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

// ---------------------------------------------------------------- port usage

const char* PortUsageReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    if (std::string now = text::GetSectionText("PARAMETERS", "IDRepPortUsage1"); now != name) name = std::move(now);
    return name.c_str();
}

std::unique_ptr<CReport> CreatePortUsageReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CPortUsageReport>(criteria);
}

CPortUsageReport::CPortUsageReport(const CReportOutputOptions& criteria)
    : CReport(PortUsageReportName(), kPortUsageTemplate, kPortUsageReportCode, kPortUsageTables), m_criteria(criteria) {
    // The labels are only handed over here; the base translates them when it opens the template.
    SetKindLabels(*this, kPortLabels);
}

// The exact size test comes before any member changes, so refused data leaves the earlier rows in
// place, and the fixed offsets read here and in the getter lie inside the block. The bytes are
// copied because a span does not own them. A new FetchedBytes is made each time, so a source bound
// earlier keeps the rows it was given.
void CPortUsageReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() != kPortUsageSize) throw ReportError("IDErrorDevice");
    m_fullLineTime = ReadU32(data, 8);
    m_stamp.assign(data.begin(), data.begin() + kDeviceTimeSize);
    auto rows = std::make_shared<FetchedBytes>();
    rows->data.assign(data.begin(), data.end());
    m_rows = std::move(rows);
}

// ReadData must come before the open request, because OpenInEngine binds whatever m_rows holds at
// that moment. The period runs from the unit's stamp to the time of this call, and each end is set
// twice: as display text and as an ISO 8601 date.
void CPortUsageReport::Prepare(std::span<const uint8_t> data) {
    ReadData(data);
    const std::string fullLineTime = FullLineTimeText(m_fullLineTime);
    RequestOpenInEngine();
    const CReportDate cleared = StampReportDate(m_stamp, true);
    const CReportDate now(LocalNow(), true);
    SetParameter("P_SDate", cleared.GetText());
    SetParameter("ClearDate", DateParameterText(cleared.Value()));
    SetParameter("P_EDate", now.GetText());
    SetParameter("EndDate", DateParameterText(now.Value()));
    SetParameter("P_FullLineTime", fullLineTime);
    for (const QueuedParameter& p : PortUsageTextParameters(m_criteria)) SetParameter(p.name, p.value, p.subReport);
}

// Binding needs an opened template, so the base goes first. A base that succeeds without a
// renderer template still counts as success, only nothing is bound.
bool CPortUsageReport::OpenInEngine(const std::string& templateFile) {
    if (!CReport::OpenInEngine(templateFile)) return false;
    if (reng::Report* report = OpenedTemplate(*this)) BindToEngine(*report);
    return true;
}

// Before ReadData has run, the source still has 24 rows, but over no bytes, so the getter's size
// test makes their values empty. The source shares ownership of the bytes and can outlive the
// report.
std::shared_ptr<CFixedReportDataSource> CPortUsageReport::MakeDataSource() const {
    auto rows = m_rows ? m_rows : std::make_shared<FetchedBytes>();
    return std::make_shared<CFixedReportDataSource>(kUnitPorts, rows, kPortUsageFields, GetPortUsageValue);
}

void CPortUsageReport::BindToEngine(reng::Report& report) const {
    BindDatabaseSource(report, MakeDataSource());
}

// ---------------------------------------------------------------- disk usage

const char* GetHddUsageReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    if (std::string now = text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02"); now != name) name = std::move(now);
    return name.c_str();
}

std::unique_ptr<CReport> CreateHddUsageReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CHddUsageReport>(criteria);
}

CHddUsageReport::CHddUsageReport(const CReportOutputOptions& criteria)
    : CReport(GetHddUsageReportName(), kDiskUsageTemplate, kDiskUsageReportCode, kHddUsageTables),
      m_criteria(criteria) {
    SetKindLabels(*this, kHddLabels);
}

// The 40 bytes that the test demands cover the getter's last read, the four bytes at 36. As with
// the port data, a failed test leaves the former stamp and rows untouched.
void CHddUsageReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() != kDiskUsageSize) throw ReportError("IDErrorDevice");
    m_stamp.assign(data.begin(), data.begin() + kDeviceTimeSize);
    auto rows = std::make_shared<FetchedBytes>();
    rows->data.assign(data.begin(), data.end());
    m_rows = std::move(rows);
}

void CHddUsageReport::Prepare(std::span<const uint8_t> data) {
    ReadData(data);
    RequestOpenInEngine();
    // The words, then the period's dates, then the graph choice.
    for (const QueuedParameter& p : HddUsageTextParameters(m_criteria)) {
        // The dates are slipped in just before the graph choice, which keeps the order words,
        // dates, graph.
        if (p.name == "Graph") {
            SetParameter("P_SDate", StampReportDate(m_stamp, true).GetText());
            SetParameter("P_EDate", CReportDate(LocalNow(), true).GetText());
        }
        SetParameter(p.name, p.value, p.subReport);
    }
}

bool CHddUsageReport::OpenInEngine(const std::string& templateFile) {
    if (!CReport::OpenInEngine(templateFile)) return false;
    if (reng::Report* report = OpenedTemplate(*this)) BindToEngine(*report);
    return true;
}

// The row count of 2 is the number of drives that GetHddUsageValue accepts.
std::shared_ptr<CFixedReportDataSource> CHddUsageReport::MakeDataSource() const {
    auto rows = m_rows ? m_rows : std::make_shared<FetchedBytes>();
    return std::make_shared<CFixedReportDataSource>(2, rows, kHddUsageFields, GetHddUsageValue);
}

void CHddUsageReport::BindToEngine(reng::Report& report) const {
    BindDatabaseSource(report, MakeDataSource());
}

// ---------------------------------------------------------------- registration

namespace {
struct PortKinds {
    std::unique_ptr<CReportKind> portUsage, hddUsage, email;
};
// Built on first use, so a registration during the start of the program cannot meet an
// unconstructed holder.
PortKinds& Kinds() {
    static PortKinds kinds;
    return kinds;
}
}  // namespace

void RegisterPortReports() {
    PortKinds& kinds = Kinds();
    // The old kinds are destroyed before the name functions run again. After a language switch
    // those functions assign new text to their static strings, and the pointers the old kinds were
    // given would no longer hold.
    kinds = {};
    // The empty DialogFactory means that no criteria dialog is supplied for these kinds.
    kinds.portUsage = std::make_unique<CReportKind>(PortUsageReportName(), CreatePortUsageReport, DialogFactory{}, "3");
    kinds.hddUsage = std::make_unique<CReportKind>(GetHddUsageReportName(), CreateHddUsageReport, DialogFactory{}, "4");
    kinds.email = std::make_unique<CReportKind>(EmailReportName(), CreateEmailReport, DialogFactory{}, "92");
}

// Assigning an empty holder destroys the three kinds; the holder itself stays, so
// RegisterPortReports can fill it again.
void UnregisterPortReports() {
    Kinds() = {};
}

}  // namespace reports
