/*
 * Keeps the process-wide list of report kinds and gives reports their shared base: requests,
 * queued template parameters, mailbox range checks and date texts. A kind links itself into the
 * list when constructed, and a position in that list is later resolved to the kind whose factory
 * makes the report. Country, clock and numbering settings come from one replaceable source that is
 * asked again each time a range is checked or a date is written. A mutex guards that source, while
 * the kind list has no lock of its own.
 */
#include "console/reports/report_kinds.h"

#include "console/reports/report_base_engine.h"
#include "console/reports/report_fields.h"
#include "console/reports/report_parameters.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <cctype>
#include <cstring>
#include <mutex>

namespace reports {

namespace {

constexpr char kKindErrors[] = "REPORTS.Errors";

// Offsets in the administration table.
constexpr size_t kClockFormatAt = 3324;
// Name i starts at 3360 + 40 * i and 32 bytes of it are read, so name 9 covers bytes 3720 to 3751.
constexpr size_t kPromptLanguageNamesAt = 3360;
constexpr size_t kPromptLanguageNameStep = 40;
constexpr size_t kPromptLanguageNameSize = 32;
constexpr size_t kLongDistanceLengthAt = 4956;
constexpr size_t kMailboxNumberLengthAt = 6770;
constexpr int kPromptLanguages = 10;

std::mutex g_adminLock;
std::function<ReportAdminValues()> g_adminSource;

// The list is threaded through the entries' own m_next and owns none of them. Being
// constant-initialised to null, it is ready before any constructor of a static object runs.
CReportKind* g_head = nullptr;

// Codes 2 and 6 put the month first. Every other code, including the default 0, puts the day
// first.
bool EuropeanOrder(uint16_t countryCode) {
    return countryCode != 2 && countryCode != 6;
}

// strftime returns 0 when the result does not fit in 128 bytes and leaves the buffer unspecified,
// so the length is taken from n and such a text comes out empty.
std::string Strftime(const char* format, const std::tm& tm) {
    char out[128];
    const size_t n = std::strftime(out, sizeof out, format, &tm);
    return std::string(out, n);
}

}  // namespace

radurad::Exception ReportError(const char* key) {
    return radurad::Exception(text::GetSectionText(kKindErrors, key), radurad::Exception::kPlain);
}

// ---------------------------------------------------------------- administration values

ReportAdminValues ReadReportAdminValues(std::span<const uint8_t> admin) {
    ReportAdminValues v;
    const ReportRecordView r(admin);
    // Each field falls back separately, so a short table still supplies the fields it does
    // contain.
    v.countryCode = r.U16(0).value_or(v.countryCode);
    v.clockFormat = r.Byte(kClockFormatAt).value_or(v.clockFormat);
    v.mailboxNumberLength = r.Byte(kMailboxNumberLengthAt).value_or(v.mailboxNumberLength);
    v.longDistanceLength = r.Byte(kLongDistanceLengthAt).value_or(v.longDistanceLength);
    for (int i = 0; i < kPromptLanguages; ++i) {
        auto name =
            r.At(kPromptLanguageNamesAt + kPromptLanguageNameStep * static_cast<size_t>(i), kPromptLanguageNameSize);
        // A name beyond the table's end is stored as an empty string, which keeps the vector index
        // equal to the language number.
        v.promptLanguages.push_back(name ? NameText(*name) : std::string());
    }
    return v;
}

void SetReportAdminSource(std::function<ReportAdminValues()> source) {
    std::lock_guard lock(g_adminLock);
    g_adminSource = std::move(source);
}

ReportAdminValues CurrentReportAdminValues() {
    std::function<ReportAdminValues()> source;
    {
        std::lock_guard lock(g_adminLock);
        // The function is copied under the lock and called after its release. Calling it inside
        // would deadlock a source that itself sets or reads the source, since std::mutex is not
        // recursive.
        source = g_adminSource;
    }
    return source ? source() : ReportAdminValues{};
}

// ---------------------------------------------------------------- value enumerator

void CTwoValueEnumerator::Begin() {
    // m_active means the walk stands on the first value. With (5, 7), Begin gives 5, Next gives 7
    // and another Next ends it; with (5, -1) the first Next ends it, and a first value of -1
    // yields nothing whatever the second is.
    m_active = true;
    m_done = m_first == -1;
}

void CTwoValueEnumerator::Next() {
    if (!m_active || m_second == -1) m_done = true;
    m_active = false;
}

CTwoValueEnumerator& CTwoValueEnumerator::None() {
    static CTwoValueEnumerator none;
    return none;
}

// ---------------------------------------------------------------- report base

CReport::CReport(const char* displayText, std::string templateFile, uint32_t reportCode, const char* const* tableNames,
                 CTwoValueEnumerator& values)
    : m_values(values),
      m_displayText(displayText),
      m_templateFile(std::move(templateFile)),
      m_reportCode(reportCode),
      m_tableNames(tableNames) {}

void CReport::ClearRequest(CReportRequest& request) {
    request.mailbox = CReportRequest::kNoMailbox;
    request.allMailboxes = 0;
    request.firstMailbox = 0;
    request.lastMailbox = 0;
}

// Overrides call this first and then fill in their own fields, because it resets the mailbox
// selection.
void CReport::GetRequest(CReportRequest& request) {
    ClearRequest(request);
    request.reportCode = m_reportCode;
    request.next = nullptr;
}

void CReport::LoadFromBuffer(const CDataBuffer& buffer) {
    // Only the pointer is kept, so the buffer must outlive its use through LoadedBuffer. It is set
    // before Prepare so that code run from there can already reach it.
    m_buffer = &buffer;
    Prepare(std::span<const uint8_t>(buffer.GetBytes(), buffer.GetSize()));
}

bool CReport::Show(int) {
    return ShowInViewer(*this);
}

bool CReport::OpenInEngine(const std::string& templateFile) {
    return OpenReportInEngine(*this, templateFile, m_engine);
}

bool CReport::RequestOpenInEngine() {
    // The renderer works on the user-interface thread.
    bool opened = false;
    // The call goes through the virtual OpenInEngine, so a kind's own data binding runs too. The
    // lambda writes to a local by reference, which relies on it having finished when
    // RunOnEngineThread returns.
    RunOnEngineThread([&] { opened = OpenInEngine(m_templateFile); });
    return opened;
}

// Values are only queued here, and a repeated name adds a second entry instead of replacing the
// first. Pass text as std::string: a bare string literal converts to bool and would select this
// overload.
void CReport::SetParameter(const std::string& name, bool value) {
    m_parameters.push_back({{}, name, value});
}

void CReport::SetParameter(const std::string& name, int32_t value) {
    m_parameters.push_back({{}, name, value});
}

void CReport::SetParameter(const std::string& name, const std::string& value) {
    m_parameters.push_back({{}, name, value});
}

void CReport::SetParameter(const std::string& name, const ParameterValue& value, const std::string& subReport) {
    m_parameters.push_back({subReport, name, value});
}

std::vector<std::pair<std::string, bool>> ReportDateFormatValues() {
    const ReportAdminValues admin = CurrentReportAdminValues();
    return {{"EuropeanDate", EuropeanOrder(admin.countryCode)}, {"FullTimeBase", admin.clockFormat == 1}};
}

void CReport::SetDateFormatParameters() {
    for (const auto& [name, value] : ReportDateFormatValues()) SetParameter(name, value);
}

// ---------------------------------------------------------------- mailbox range

CMailboxRangeReport::CMailboxRangeReport(const char* displayText, std::string templateFile, uint32_t reportCode,
                                         const char* const* tableNames, int32_t firstMailbox, int32_t lastMailbox,
                                         bool allMailboxes, CTwoValueEnumerator& values)
    : CReport(displayText, std::move(templateFile), reportCode, tableNames, values),
      m_first(firstMailbox),
      m_last(lastMailbox),
      m_all(allMailboxes) {
    CheckRange();
}

// With all mailboxes chosen the two numbers are ignored. Otherwise both must lie within the unit's
// numbering, ends included, before their order is tested; equal numbers are a valid range of one
// mailbox.
void CMailboxRangeReport::CheckRange() const {
    if (m_all) return;
    const MailboxRange range = MailboxRangeOf(CurrentReportAdminValues().mailboxNumberLength);
    auto outside = [&](int32_t n) { return n < range.first || n > range.last; };
    if (outside(m_first) || outside(m_last)) {
        const std::string text = text::GetSectionText(kKindErrors, "IDErrorMbxRange");
        // The translated message carries sample numbers, which are swapped for the real limits. If
        // formatting yields nothing, the message is shown with its samples.
        const std::string message =
            text::FormatChecked(MakeRangeFormat(text), {range.first, range.last}).value_or(text);
        throw radurad::Exception(message, radurad::Exception::kPlain);
    }
    if (m_last < m_first) throw ReportError("IDErrorMbxRangeOrder");
}

// The base call has zeroed both ends, so a request for all mailboxes carries 0 and 0 beside its
// flag.
void CMailboxRangeReport::GetRequest(CReportRequest& request) {
    CReport::GetRequest(request);
    if (m_all) {
        request.allMailboxes = 1;
    } else {
        request.firstMailbox = m_first;
        request.lastMailbox = m_last;
    }
}

std::vector<std::pair<std::string, std::string>> MailboxRangeParameters(int first, int last, const char* firstName,
                                                                        const char* lastName) {
    return {{firstName, std::to_string(first)},
            {lastName, std::to_string(last)},
            {param::kToParticle, " " + text::GetSectionText("REPORTS", "IDTo4") + " "},
            {param::kAllMailboxes, " " + text::GetSectionTextInParentheses("REPORTS.CallAccountReport", "IDRangeAll")}};
}

// A kind with its own parameter names must call SetRangeNames first. The result of opening is not
// tested, so the parameters are queued either way. The two numbers go in as integers; the shared
// list holds them as text, hence the loop skips those names and takes only the wording.
void CMailboxRangeReport::SetRangeParameters() {
    RequestOpenInEngine();
    SetParameter(m_firstName, m_first);
    SetParameter(m_lastName, m_last);
    for (const auto& [name, value] : MailboxRangeParameters(m_first, m_last, m_firstName.c_str(), m_lastName.c_str()))
        if (name != m_firstName && name != m_lastName) SetParameter(name, value);
}

// Call this after SetRangeParameters: the queue then holds the real entries first and these zero
// and empty ones after them.
void CMailboxRangeReport::SetAllMailboxesHeading(const std::string& headingParameter) {
    if (!m_all) return;
    SetParameter(headingParameter, text::GetSectionText("REPORTS.CallAccountReport", "IDRangeAll"));
    SetParameter(m_firstName, int32_t{0});
    SetParameter(m_lastName, int32_t{0});
    SetParameter(param::kToParticle, std::string());
}

// A whole run of digits becomes one placeholder, so "100 to 999" turns into "%d to %d". The cast
// matters because isdigit is undefined for negative char values, which bytes above 127 can be.
std::string MakeRangeFormat(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            out += "%d";
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// ---------------------------------------------------------------- kind list

CReportKind::CReportKind(const char* displayText, ReportFactory report, DialogFactory dialog, const char* key)
    : m_displayText(displayText), m_report(std::move(report)), m_dialog(std::move(dialog)), m_key(key ? key : "") {
    // Stepping past equal keys keeps their registration order. Comparison is by bytes, not by
    // number: "21" falls between "2" and "3", and "90" follows "9". The key and display text are
    // kept as pointers and must outlive the entry.
    CReportKind** link = &g_head;
    while (*link && std::strcmp((*link)->m_key, m_key) <= 0) link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

// Unlinking compares addresses, not keys, so the right entry goes even when several share a key.
CReportKind::~CReportKind() {
    for (CReportKind** link = &g_head; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            return;
        }
}

CReportKind* CReportKind::Head() {
    return g_head;
}

// The position is resolved afresh on each call, so inserting or removing a kind ahead of it
// changes which kind is meant. A negative position skips the loop and leaves the head selected,
// which is why it is tested separately.
CReportKind& CReportKindRef::Entry() const {
    CReportKind* node = g_head;
    for (int32_t i = 0; node && i < m_position; ++i) node = node->m_next;
    if (!node || m_position < 0) throw ReportError("IDErrorNoreport");
    return *node;
}

// A kind registered without a report factory gives null, whereas a bad position throws; callers
// must handle both.
std::unique_ptr<CReport> CReportKindRef::CreateReport(const CReportOutputOptions& criteria) const {
    CReportKind& kind = Entry();
    return kind.m_report ? kind.m_report(criteria) : nullptr;
}

const char* CReportKindRef::GetName() const {
    return Entry().m_displayText;
}

std::unique_ptr<CriteriaDialog> CReportKindRef::CreateDialog() const {
    CReportKind& kind = Entry();
    return kind.m_dialog ? kind.m_dialog() : nullptr;
}

// ---------------------------------------------------------------- dates

std::string ReportMonthName(int month) {
    // Months count from 1 but list items from 0, so March (3) asks for item 2. Out-of-range months
    // give an empty name.
    if (month < 1 || month > 12) return {};
    // Month names are kept to 39 characters.
    std::string name = text::GetSectionListItem("REPORTS", "IDMonthNames", month - 1);
    if (name.size() > 39) name.resize(39);
    return name;
}

CReportDate::CReportDate(const std::tm& localTime, bool showTime) : m_showTime(showTime) {
    std::tm copy = localTime;
    // mktime normalises the structure it is given, so it works on a copy.
    m_value = std::mktime(&copy);
}

std::tm CReportDate::Local() const {
    std::tm tm{};
    localtime_r(&m_value, &tm);
    return tm;
}

// For 5 March 2024, 14:07, country 0 and clock format 0 give "05-March-2024 02:07 PM" with the
// time shown. Country 2 without the time gives "March-05-24", the year being cut to two digits.
std::string CReportDate::GetText() const {
    const ReportAdminValues admin = CurrentReportAdminValues();
    const std::tm tm = Local();
    const std::string month = ReportMonthName(tm.tm_mon + 1);
    const char* year = m_showTime ? "%Y" : "%y";
    std::string text = EuropeanOrder(admin.countryCode)
                           ? Strftime("%d-", tm) + month + Strftime((std::string("-") + year).c_str(), tm)
                           : month + Strftime((std::string("-%d-") + year).c_str(), tm);
    if (m_showTime) {
        if (admin.clockFormat != 0)
            text += Strftime(" %H:%M", tm);
        else
            text += Strftime(" %I:%M", tm) + (tm.tm_hour < 12 ? " AM" : " PM");
    }
    return text;
}

std::string CReportDate::GetTimeText() const {
    const ReportAdminValues admin = CurrentReportAdminValues();
    const std::tm tm = Local();
    if (admin.clockFormat == 1) return Strftime("%H:%M", tm);
    // The suffix comes from the hour itself, as the text of %p depends on the C locale. Midnight
    // reads 12:00 AM and noon 12:00 PM.
    return Strftime("%I:%M", tm) + (tm.tm_hour >= 12 ? " PM" : " AM");
}

// Leaves out the year: 5 March is "05-March" or "March-05" by country.
std::string CReportDate::GetDayMonthText() const {
    const ReportAdminValues admin = CurrentReportAdminValues();
    const std::tm tm = Local();
    const std::string month = ReportMonthName(tm.tm_mon + 1);
    return EuropeanOrder(admin.countryCode) ? Strftime("%d-", tm) + month : month + Strftime("-%d", tm);
}

}  // namespace reports
