/*
 * Turns the raw blocks of the fax call and call handling reports into rows, parameters and
 * registered kinds. Prepare stores the data, lets ReadData take the report date from the leading
 * stamp, asks for the template to be opened and then sets the parameters. BuildRowSets keeps a
 * copy of the block in a shared row set, and the value functions decode a field from that copy
 * each time it is asked for. Fax data may be short and is padded, while call handling data must
 * have its exact size. Display names live in static strings to which kinds and reports are given
 * pointers.
 */
#include "console/reports/kinds/usage_fax_call_reports.h"

#include "console/reports/kinds/usage_labels.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/report_field_readers.h"
#include "console/text/text_lookup.h"

#include <algorithm>
#include <ctime>

namespace reports {

namespace {

const char* const kFaxTables[] = {"TFaxCallReport", nullptr};
const char* const kCallHandlingTables[] = {"TCallHandlingStatisticsReport", nullptr};

// Little-endian: the bytes 64 00 00 00 give 100. Each byte is widened to unsigned before its
// shift, so a top byte of 0x80 or more does not reach the sign bit of an int.
uint32_t FaxCallU32At(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string FaxCallText(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

// The report date of a five-byte stamp; the current time when the stamp is
// no valid device time.
CReportDate StampDate(std::span<const uint8_t> data) {
    // The size is tested first because first(5) on a shorter span is undefined.
    if (data.size() >= 5 && ValidDeviceStamp(data.first(5))) return ReportDateFromDeviceStamp(data.first(5), true);
    return ReportDateFromTime(std::time(nullptr), true);
}

std::string DateOnly(const DeviceStamp& stamp) {
    const DeviceTime t = ToDeviceTime(stamp);
    if (t.state != DeviceTime::State::kValid) throw ReportTimeRangeError();
    std::tm tm{};
    localtime_r(&t.value, &tm);
    return CReportDate(tm, false).GetText();
}

}  // namespace

const char* FaxCallReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    // Assigns only when the text differs. Moving in an equal string could still replace the buffer
    // and leave pointers handed out earlier dangling.
    if (std::string now = FaxCallText("PARAMETERS", "IDRepFaxCall"); now != name) name = std::move(now);
    return name.c_str();
}

const char* CallHandlingReportName() {
    // In the language open; the text kept changes only with the language
    // (the kinds list points to it and is made again after a switch).
    static std::string name;
    if (std::string now = FaxCallText("PARAMETERS", "IDRepCallHand"); now != name) name = std::move(now);
    return name.c_str();
}

// ---------------------------------------------------------------- fax calls

FaxCallRowSet MakeFaxCallRows(std::span<const uint8_t> data) {
    FaxCallRowSet rows;
    // The 0xFF padding makes a missing count fail: if even its top byte was not received, the
    // value is at least 0xFF000000, which is above the limit, and the data is refused.
    rows.data.fill(0xFF);
    std::copy_n(data.begin(), std::min(data.size(), rows.data.size()), rows.data.begin());
    rows.count = FaxCallU32At(rows.data, kFaxCallCountAt);
    if (rows.count > kMaxFaxCallEntries) throw ReportError("IDErrorDeviceDatasize");
    return rows;
}

const char* const kFaxCallFields[] = {"FaxCall_ID", "FaxDate",     "FaxTime", "PortNo",
                                      "RecvStatus", "NotifStatus", nullptr};

RowValue GetFaxCallValue(const FaxCallRowSet& rows, int32_t row, int32_t field) {
    // The limit is the capacity of the block, not rows.count, so a row past the count is still
    // read, from sent bytes or padding. A caller that wants only counted entries must stop at
    // rows.count.
    if (row < 0 || static_cast<uint32_t>(row) >= kMaxFaxCallEntries) return {};
    const auto e = std::span<const uint8_t>(rows.data).subspan(kFaxCallEntriesAt + kFaxCallEntrySize * size_t(row),
                                                               kFaxCallEntrySize);
    switch (field) {
        case 0:
            return int64_t{row};
        case 1: {
            // Hour and minute are zeroed, so they have no say in whether the date is valid.
            // FaxTime below checks all five bytes.
            const std::array<uint8_t, 5> day{e[0], e[1], e[2], 0, 0};
            const auto stamp = ValidDeviceStamp(day);
            if (!stamp) throw ReportTimeRangeError();
            return DateOnly(*stamp);
        }
        case 2: {
            const auto stamp = ValidDeviceStamp(e.first(5));
            if (!stamp) throw ReportTimeRangeError();
            return DateValue{ToDateValue(*stamp)};
        }
        case 3:
            // Stored ports count from 0, shown ports from 1: a stored 3 is shown as 4.
            return int64_t{e[5]} + 1;
        case 4:
            return int64_t{e[6]};
        case 5:
            return int64_t{e[7]};
        default:
            return {};
    }
}

// The date starts as the time of creation and holds until ReadData replaces it.
CFaxCallReport::CFaxCallReport(const CReportOutputOptions& criteria, const char* displayText)
    : CReport(displayText, "fax_call3.rpt", kReportCode, kFaxTables),
      m_criteria(criteria),
      m_date(ReportDateFromTime(std::time(nullptr), true)) {
    SetTemplateTexts(kFaxCallLabels);
}

CFaxCallReport::~CFaxCallReport() = default;

void CFaxCallReport::ReadData(std::span<const uint8_t> data) {
    m_date = StampDate(data);
}

void CFaxCallReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    // Has to come before P_SDate is set, because it sets m_date. P_EDate is the time of this call,
    // so the period runs from the stamp to now; with an invalid stamp both ends are now.
    ReadData(data);
    RequestOpenInEngine();
    SetDateFormatParameters();
    SetParameter("P_SDate", m_date.GetText());
    SetParameter("P_EDate", ReportDateFromTime(std::time(nullptr), true).GetText());
    for (const QueuedParameter& p : FaxCallTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> FaxCallTextParameters() {
    return {{{}, "StrFrom", FaxCallText("REPORTS", "IDFrom")},
            {{}, "StrConnect", FaxCallText("REPORTS.FaxCallReport", "IDConn")},
            {{}, "StrBusy", FaxCallText("REPORTS.FaxCallReport", "IDBusy")},
            {{}, "StrNoAnswer", FaxCallText("REPORTS.FaxCallReport", "IDNoAns")}};
}

void CFaxCallReport::BuildRowSets(std::span<const uint8_t> data) {
    m_rows = std::make_shared<FaxCallRowSet>(MakeFaxCallRows(data));
}

// ---------------------------------------------------------------- call handling

const char* const kCallHandlingFields[] = {"CallHandling_ID",   "CallerDialedGreet",
                                           "CallerHangUpGreet", "GreetComplete",
                                           "TransfByTimeout",   "NullKeyOperator",
                                           "SingleKeyRequest",  "FullExtnRequest",
                                           "LeftMsgSubs",       "LogonSession",
                                           "FaxCallAnswer",     "LineBusy",
                                           "RingNoAnsw",        "CallBlock",
                                           "Rejected",          "IllegalNo",
                                           "CallConnectTransf", "CallConnectHold",
                                           "MsgTakenHold",      "HoldAbandon",
                                           "MsgTakenDiv",       "ExitTransfer",
                                           "IntercomPage",      "CallBeeper",
                                           "TransferToCm",      "Discn",
                                           "UseTime",           nullptr};

RowValue GetCallHandlingValue(const CallHandlingRows& rows, int32_t row, int32_t field) {
    if (row != 0) return {};
    if (field == 0) return int64_t{0};
    // Bytes 76-79 are no counter the report shows: "MsgTakenHold" is always
    // 0 and the fields after it read one counter further on.
    if (field >= 1 && field <= 17) return int64_t{FaxCallU32At(rows.data, 4 + 4 * static_cast<size_t>(field))};
    // By the offset rule 4 + 4 * field, field 18 would land on bytes 76-79. Field 17 ends at byte
    // 75 and field 19 starts at 80; field 25, the last counter, ends at byte 107 of the 112.
    if (field == 18) return int64_t{0};
    if (field >= 19 && field <= 25) return int64_t{FaxCallU32At(rows.data, 4 + 4 * static_cast<size_t>(field))};
    return {};  // "UseTime" never has a value
}

CCallHandlingReport::CCallHandlingReport(const CReportOutputOptions& criteria, const char* displayText)
    : CReport(displayText, "call_handling3.rpt", kReportCode, kCallHandlingTables),
      m_criteria(criteria),
      m_date(ReportDateFromTime(std::time(nullptr), true)) {
    SetTemplateTexts(kCallHandlingLabels);
}

CCallHandlingReport::~CCallHandlingReport() = default;

void CCallHandlingReport::ReadData(std::span<const uint8_t> data) {
    if (data.size() != kCallHandlingDataSize) throw ReportError("IDErrorDeviceDatasize");
    // The size check above ensures that the stamp's five bytes are present, so only an invalid
    // stamp makes the date fall back to now.
    m_date = StampDate(data);
}

void CCallHandlingReport::Prepare(std::span<const uint8_t> data) {
    SetPreparedData(data);
    ReadData(data);
    RequestOpenInEngine();
    SetParameter("P_SDate", m_date.GetText());
    for (const QueuedParameter& p : CallHandlingTextParameters(m_criteria)) SetParameter(p.name, p.value, p.subReport);
}

std::vector<QueuedParameter> CallHandlingTextParameters(const CReportOutputOptions& criteria) {
    return {{{}, "Graph", (criteria.flags & CReportOutputOptions::kKindOption) != 0},
            {{}, "StrFrom", FaxCallText("REPORTS", "IDFrom")}};
}

void CCallHandlingReport::BuildRowSets(std::span<const uint8_t> data) {
    // Checked again because std::copy has no limit of its own: a longer block would be written
    // past the end of the array, and BuildRowSets can be called without ReadData.
    if (data.size() != kCallHandlingDataSize) throw ReportError("IDErrorDeviceDatasize");
    auto rows = std::make_shared<CallHandlingRows>();
    std::copy(data.begin(), data.end(), rows->data.begin());
    m_rows = rows;
}

std::unique_ptr<CReport> CreateFaxCallReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CFaxCallReport>(criteria, FaxCallReportName());
}

std::unique_ptr<CReport> CreateCallHandlingReport(const CReportOutputOptions& criteria) {
    return std::make_unique<CCallHandlingReport>(criteria, CallHandlingReportName());
}

namespace {
// Owning a kind here is what keeps it registered; resetting the pointer takes it away.
std::unique_ptr<CReportKind> g_callHandlingKind, g_faxCallKind;
}  // namespace

void RegisterFaxCallReports(DialogFactory callHandlingDialog, DialogFactory faxCallDialog) {
    // Destroys the old kinds first. Assigning over them would build a new kind while the old one
    // with the same key still existed.
    UnregisterFaxCallReports();
    g_callHandlingKind = std::make_unique<CReportKind>(CallHandlingReportName(), CreateCallHandlingReport,
                                                       std::move(callHandlingDialog), "7");
    g_faxCallKind =
        std::make_unique<CReportKind>(FaxCallReportName(), CreateFaxCallReport, std::move(faxCallDialog), "6");
}

void UnregisterFaxCallReports() {
    g_callHandlingKind.reset();
    g_faxCallKind.reset();
}

}  // namespace reports
