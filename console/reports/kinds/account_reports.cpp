/*
 * Turns a device's block of call records into the call account report, grouped either by port or
 * by mailbox. Prepare validates and keeps the block, reads the mailbox list when grouping by
 * mailbox, and queues the parameters, so it has to run before the template is opened and bound.
 * Binding hands the renderer a snapshot of rows made by MakeRows, and GetCallAccountValue answers
 * for one row and field at a time. The calls come first in the row numbering, followed by
 * generated rows for ports 1 to 24, once in total or once per mailbox. Registration makes both
 * groupings available as report kinds.
 */
#include "console/reports/kinds/account_reports.h"

#include "console/reports/kinds/port_common.h"
#include "console/reports/report_fields.h"
#include "console/reports/report_records.h"
#include "console/reports/tables/port_tables.h"
#include "console/text/text_lookup.h"

#include <ctime>

namespace reports {

namespace {

constexpr char kAccountSection[] = "REPORTS.CallAccountReport";
const char* const kCallAccountTables[] = {"TCallAccountReport", nullptr};
// The bounds used for the mailbox list when all mailboxes are chosen, in place of the criteria's
// own range.
constexpr uint32_t kListFirst = 10;
constexpr uint32_t kListLast = 99999;

// Gives m_periodStart a value until ReadData replaces it with the stamp from the block.
// localtime_r fills the local struct, so no static buffer is shared between threads.
std::tm AccountLocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

constexpr char kAccountPortSection[] = "REPORTS.PortUsageReport";
const KindLabel kAccountPortLabels[] = {
    {1, 1, "Call Account Report (Group calls by Port)", kAccountSection, "IDCallAccReportPort", 0},
    {1, 2, "Connect Time (%)", kAccountPortSection, "IDGraphTime", 0},
    {3, 1, "\rDate", kAccountSection, "IDDate_1", 0},
    {3, 1, "\rTime", kAccountSection, "IDTime_1", 0},
    {3, 1, "\rMailbox", kAccountSection, "IDMailbox_1", 0},
    {3, 1, "\rConnect Time", kAccountPortSection, "IDConTime_1", 0},
    {3, 1, "\rNumber", kAccountSection, "IDNumber_1", 0},
    {3, 1, "\rType", kAccountSection, "IDType_1", 0},
    {3, 1, "Exit\rStatus", kAccountSection, "IDExitStatus_1", 0},
    {5, 1, "Local callouts", kAccountSection, "IDPartialLocal", 0},
    {5, 1, "Long distance callouts", kAccountSection, "IDPartialLong", 0},
    {6, 1, "Totals", kAccountSection, "IDTotal", 0},
    {6, 1, "Total local callouts", "REPORTS", "IDTotalLocCallouts", 0},
    {6, 1, "Total long distance callouts", "REPORTS", "IDTotalLongDistCallouts", 0},
    {6, 1, "Total callouts ", "REPORTS", "IDTotCallouts", 0},
};
const KindLabel kMbxLabels[] = {
    {1, 1, "Call Account Report (Group calls by Mailbox)", kAccountSection, "IDCallAccReportMbx", 0},
    {3, 2, "Connect Time (%)", kAccountPortSection, "IDGraphTime", 0},
    {3, 3, "\rDate", kAccountSection, "IDDate_1", 0},
    {3, 3, "\rTime", kAccountSection, "IDTime_1", 0},
    {3, 3, "\rPort", kAccountSection, "IDPort_1", 0},
    {3, 3, "\rConnect Time", kAccountPortSection, "IDConTime_1", 0},
    {3, 3, "\rNumber", kAccountSection, "IDNumber_1", 0},
    {3, 3, "\rType", kAccountSection, "IDType_1", 0},
    {3, 3, "Exit\rStatus", kAccountSection, "IDExitStatus_1", 0},
    {5, 1, "Total Local Calls:", kAccountSection, "IDTotalLocal", 0},
    {5, 1, "Total Long Distance Calls:", kAccountSection, "IDTotalLong", 0},
};

// Decodes one field from one raw call record. The fixed offsets reach through the four bytes at
// 28, so the caller must pass a whole record; GetCallAccountValue cuts exactly
// kCallAccountRecordSize bytes. An unknown selector yields an empty value.
ReportValue CallValue(std::span<const uint8_t> record, int32_t row, int32_t selector) {
    switch (selector) {
        case 0:
            return row;
        case 1:
            return BcdNumber(record.first(3));
        case 2:
            return DeviceTimeValue(record.subspan(3, kDeviceTimeSize));
        case 3:
            return DeviceTimeText(record.subspan(3, kDeviceTimeSize), false);
        case 4:
            // The record counts ports from 0 and the report from 1: a stored 0 is shown as port 1,
            // matching the numbering of the generated rows.
            return int{record[25]} + 1;
        case 5:
            return ExitStatusText(record[26]);
        // The call type isn't stored but derived from the dialled number and the long distance
        // length currently set. A dial sequence that can't be decoded gives -1 here, while
        // selector 8 shows it as empty text.
        case 6: {
            const auto dialled = DialSequenceText(record.subspan(9, 16));
            return dialled ? CallTypeOf(*dialled, CurrentReportAdminValues().longDistanceLength) : -1;
        }
        case 7:
            return ReadU32(record, 28);
        case 8:
            return DialSequenceText(record.subspan(9, 16)).value_or(std::string());
        case 9:
            return int{record[8]};
        default:
            return {};
    }
}

}  // namespace

// The span views a static table, so it stays valid after the call.
std::span<const KindLabel> CallAccountPortLabels() {
    return kAccountPortLabels;
}

std::span<const KindLabel> CallAccountMbxLabels() {
    return kMbxLabels;
}

std::vector<QueuedParameter> CallAccountTextParameters(const CReportOutputOptions& criteria) {
    std::vector<QueuedParameter> p = {
        {{}, "Graph", (criteria.flags & CReportOutputOptions::kKindOption) != 0},
        {{}, "StrFrom", text::GetSectionText("REPORTS", "IDFrom")},
        {{}, "StrLocal", text::GetSectionText(kAccountSection, "IDCallTypeLocal")},
        {{}, "StrLong", text::GetSectionText(kAccountSection, "IDCallTypeLong")},
    };
    // The two groupings use different templates, so each gets just the texts of its own grouping
    // on top of the four common ones.
    if (criteria.flags & CReportOutputOptions::kByPort) {
        p.push_back({{}, "StrPORT", text::GetSectionText(kAccountSection, "IDPORT")});
        p.push_back({{}, "StrPortCallouts", text::GetSectionText(kAccountSection, "IDPortCallouts")});
    } else {
        p.push_back({{}, "StrMbxRange", text::GetSectionText("REPORTS", "IDForMbxRange")});
        p.push_back({{}, "StrMAILBOX", text::GetSectionText(kAccountSection, "IDMAILBOX")});
        p.push_back({{}, "StrTotalCalls", text::GetSectionText(kAccountSection, "IDTotalMbx")});
    }
    return p;
}

// A field's position here is the index GetCallAccountValue receives, and its first number is the
// selector switched on there and in CallValue. A new field needs a case in CallValue, and one in
// the mailbox rows if it should be filled there. The null name closes the table.
const ReportFieldDesc kCallAccountFields[] = {
    {0, kFieldInt, "CallAccount_ID"},
    {1, kFieldInt, "Mailbox_No"},
    {2, kFieldDate, "Time"},
    {3, kFieldText, "Date"},
    {4, kFieldInt, "Port"},
    {5, kFieldText, "ExitStatus"},
    {6, kFieldInt, "CallType"},
    {7, kFieldInt, "ConnectTime"},
    {8, kFieldText, "OutDialNo"},
    {9, kFieldInt, "Kind"},
    {0, 0, nullptr},
};

// Maps a row number to a call or to a generated port row. With 3 calls and 2 mailboxes there are 3
// + 2 * 24 = 51 rows: rows 0 to 2 are calls, and row 30 gives k = 27, so mailbox 27 / 24 = 1 (the
// second) and port 27 % 24 + 1 = 4. The field must be a valid index into kCallAccountFields; a row
// out of range gives an empty value.
ReportValue GetCallAccountValue(const CallAccountRows& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<uint32_t>(row) >= rows.count) return {};
    const int32_t selector = kCallAccountFields[field].selector;
    if (row < rows.calls) {
        const size_t at = kReportHeaderSize + kCallAccountRecordSize * static_cast<size_t>(row);
        // Keeps the slice below inside the data even if the call count and the buffer disagree.
        if (at + kCallAccountRecordSize > rows.data.size()) return {};
        return CallValue(std::span<const uint8_t>(rows.data).subspan(at, kCallAccountRecordSize), row, selector);
    }
    const uint32_t k = static_cast<uint32_t>(row) - rows.calls;
    // Grouped by port, a generated row carries nothing but its port number, so a port without
    // calls still has a row.
    if (rows.byPort) {
        if (k < 24 && selector == 4) return static_cast<int>(k) + 1;
        return {};
    }
    // Rows past the end of the mailbox list come out empty instead of reading beyond it.
    if (k / 24 >= rows.mailboxes.size()) return {};
    switch (selector) {
        case 0:
            return row;
        case 1:
            return rows.mailboxes[k / 24];
        case 4:
            return static_cast<int>(k % 24) + 1;
        // Call type and connect time are 0 rather than empty in these rows, so they add nothing to
        // a sum of connect times.
        case 6:
        case 7:
            return 0;
        default:
            return {};
    }
}

// ---------------------------------------------------------------- the kinds

CCallAccountReport::CCallAccountReport(const char* displayText, const CReportOutputOptions& criteria)
    : CMailboxRangeReport(
          displayText,
          (criteria.flags & CReportOutputOptions::kByPort) ? kCallAccountPortTemplate : kCallAccountMbxTemplate,
          kCallAccountReportCode, kCallAccountTables, criteria.firstMailbox, criteria.lastMailbox,
          (criteria.flags & CReportOutputOptions::kAllMailboxes) != 0),
      m_criteria(criteria),
      m_periodStart(AccountLocalNow(), true) {}

bool CCallAccountReport::ByPort() const {
    return (m_criteria.flags & CReportOutputOptions::kByPort) != 0;
}

// Checks run from the header inwards: the size must cover the header before the stamp and the call
// count at offset 6 are read, and the count must be within its limit before it is used to compute
// the needed size. m_data is replaced after all of them pass.
void CCallAccountReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() < kReportHeaderSize) throw ReportError("IDErrorDeviceDatasize");
    m_periodStart = StampReportDate(data.first(kDeviceTimeSize), true);
    const uint16_t calls = ReadU16(data, 6);
    if (calls > kMaxCallAccountRecords) throw ReportError("IDErrorDevice");
    // A longer block is accepted, and the bytes after the last counted record are dropped by the
    // copy below.
    if (data.size() < kReportHeaderSize + kCallAccountRecordSize * calls) throw ReportError("IDErrorDeviceDatasize");
    m_data.assign(data.begin(),
                  data.begin() + static_cast<ptrdiff_t>(kReportHeaderSize + kCallAccountRecordSize * calls));
}

// ReadData goes first because it throws on a bad block before any mailbox list is read, and
// because it sets the period start that P_SDate shows.
void CCallAccountReport::Prepare(std::span<const uint8_t> data) {
    ReadData(data);
    // The mailbox list is read here, by the thread that loads the report
    // under its progress window (whose Cancel ends the read), never by the
    // renderer's binding on the user-interface thread.
    m_mailboxes.reset();
    // Rows grouped by port need no mailbox list, so m_mailboxes stays unset for them. The reset
    // beforehand means a failed read leaves no list from an earlier run.
    if (!ByPort()) m_mailboxes = ReadMailboxList();
    SetRangeParameters();
    SetDateFormatParameters();
    SetParameter("P_SDate", m_periodStart.GetText());
    for (const QueuedParameter& p : CallAccountTextParameters(m_criteria)) SetParameter(p.name, p.value, p.subReport);
}

// Binding needs the template the base class opens, so it comes second. If OpenedTemplate returns
// null, binding is skipped and the result is still true.
bool CCallAccountReport::OpenInEngine(const std::string& templateFile) {
    if (!CReport::OpenInEngine(templateFile)) return false;
    if (reng::Report* report = OpenedTemplate(*this)) BindToEngine(*report);
    return true;
}

std::vector<uint32_t> CCallAccountReport::ReadMailboxList() const {
    return AllMailboxes() ? ReadReportMailboxList(kListFirst, kListLast)
                          : ReadReportMailboxList(static_cast<uint32_t>(FirstMailbox()),
                                                  static_cast<uint32_t>(LastMailbox()));
}

// Copies the block and the list into a shared object, so the data source doesn't depend on this
// report's members afterwards.
std::shared_ptr<CallAccountRows> CCallAccountReport::MakeRows() const {
    auto rows = std::make_shared<CallAccountRows>();
    rows->data = m_data;
    // Before a successful ReadData the buffer is too short for a header and counts as 0 calls,
    // which leaves just the generated rows.
    rows->calls = m_data.size() >= kReportHeaderSize ? ReadU16(m_data, 6) : 0;
    rows->byPort = ByPort();
    if (rows->byPort) {
        rows->count = uint32_t{rows->calls} + 24;
    } else {
        // Falls back to reading the list on the spot when Prepare hasn't stored one.
        rows->mailboxes = m_mailboxes ? *m_mailboxes : ReadMailboxList();
        // Summed in 64 bits so that the cap is tested on the true total instead of a wrapped one.
        // One entry for each number from 10 to 99999 would add 99990 * 24 = 2399760 rows, far
        // below the cap.
        const uint64_t total = uint64_t{rows->calls} + 24 * uint64_t{rows->mailboxes.size()};
        rows->count = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    }
    return rows;
}

std::shared_ptr<CReportDataSource> CCallAccountReport::MakeDataSource() const {
    return std::make_shared<CReportDataSource>(MakeRows(), kCallAccountFields, GetCallAccountValue);
}

void CCallAccountReport::BindToEngine(reng::Report& report) {
    BindDatabaseSource(report, MakeDataSource());
}

CCallAccountPortReport::CCallAccountPortReport(const CReportOutputOptions& criteria)
    : CCallAccountReport(CallAccountPortReportName(), criteria) {
    SetKindLabels(*this, kAccountPortLabels);
}


CCallAccountMbxReport::CCallAccountMbxReport(const CReportOutputOptions& criteria)
    : CCallAccountReport(CallAccountMbxReportName(), criteria) {
    SetKindLabels(*this, kMbxLabels);
}


const char* CallAccountPortReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    // Moving in an equal text would still replace the buffer and invalidate pointers handed out
    // earlier, hence the comparison first.
    if (std::string now = text::GetSectionText(kAccountSection, "IDCallAccReportPort"); now != name) name = std::move(now);
    return name.c_str();
}

const char* CallAccountMbxReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    // Compared before assigning for the same reason as in CallAccountPortReportName.
    if (std::string now = text::GetSectionText(kAccountSection, "IDCallAccReportMbx"); now != name) name = std::move(now);
    return name.c_str();
}

std::unique_ptr<CReport> CreateCallAccountPortReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CCallAccountPortReport>(criteria);
}

std::unique_ptr<CReport> CreateCallAccountMbxReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CCallAccountMbxReport>(criteria);
}

namespace {
struct AccountKinds {
    std::unique_ptr<CReportKind> byPort, byMailbox;
};
// Created on first use, so it doesn't depend on the initialization order of other statics.
AccountKinds& AccountKindsEntry() {
    static AccountKinds kinds;
    return kinds;
}
}  // namespace

// May be called repeatedly: the old kinds are destroyed before new ones are built. Each call
// fetches the names again, which is how a language switch reaches the kinds.
void RegisterCallAccountReports() {
    AccountKinds& kinds = AccountKindsEntry();
    kinds = {};
    kinds.byPort =
        std::make_unique<CReportKind>(CallAccountPortReportName(), CreateCallAccountPortReport, DialogFactory{}, "2");
    kinds.byMailbox =
        std::make_unique<CReportKind>(CallAccountMbxReportName(), CreateCallAccountMbxReport, DialogFactory{}, "21");
}

// Destroys both kinds; without an earlier registration there is nothing to destroy and the call
// has no effect.
void UnregisterCallAccountReports() {
    AccountKindsEntry() = {};
}

}  // namespace reports
