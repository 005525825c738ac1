/*
 * Carries out the system trace command: options are confirmed, the trace and error logs are
 * fetched, parsed into lines, saved and handed to the sheet. A CSystemTraceListing keeps the lines
 * of both logs; the save texts and the on-screen walk are built from those stored lines, so a
 * fetch must come before its save or display. Parsing and formatting are left to short-lived
 * CTraceUtility objects that share the document's mailbox address list. A failed fetch gives a
 * warning and leaves the other log to go on.
 */
#include "console/trace/system_trace_listing.h"

#include "console/document/raduraddoc.h"
#include "console/common/shell_text.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace radurad::trace {

namespace {

// The administration table's byte that selects the 24-hour clock.
constexpr size_t kClock24Offset = 3324;
// Lines per page of a saved listing.
constexpr size_t kLinesPerPage = 20;

}  // namespace

// Both the file text and the trace view ask this before adding a line break; without it, such a
// text would be followed by an empty line.
bool BringsLineEnd(const TraceLogEntry& entry) {
    return entry.type == kRecordDiallingText && !entry.text.empty() && entry.text.back() == '\n';
}

CSystemTraceListing::CSystemTraceListing(const SystemTraceSettings& filter, std::vector<std::string>& mailboxes,
                                         bool clock24, ListingServices& services, TextLookup text)
    : m_filter(filter), m_mailboxes(mailboxes), m_clock24(clock24), m_services(services), m_text(std::move(text)) {
    if (!m_text) m_text = [](const std::string& key) { return radurad::T(key); };
}

// A new utility for each use, set up with the clock mode and a pointer to the mailbox list. The
// list is the caller's and must outlive the utility.
CTraceUtility CSystemTraceListing::Utility() const {
    CTraceUtility utility(m_text);
    utility.SetClock24(m_clock24);
    utility.SetMailboxAddressList(&m_mailboxes);
    return utility;
}

bool CSystemTraceListing::FetchTraceLog() {
    std::vector<uint8_t> buffer;
    if (!m_services.ReadTraceLog(buffer)) {
        m_services.Warn(m_text("IDMsgSystemTraceLogPage_cpp1"));
        return false;
    }
    // Message lines name mailboxes by their index in this list, so it has to be filled before the
    // parse formats them. With the message kind off, this exchange with the unit is spared.
    if (m_filter.kinds[kMessage]) {
        std::vector<uint8_t> table;
        if (!m_services.ReadMailboxAddressList(table)) {
            m_services.Warn(m_text("IDMsgSystemTraceLogPage_cpp2"));
            return false;
        }
        m_mailboxes = DecodeMailboxAddressList(table);
    }
    // The sort flag is static and shared by the utilities, so it is set from the filter just
    // before the parse reads it.
    CTraceUtility::SetSortByPort(m_filter.m_bSortByPort != 0);
    CTraceUtility utility = Utility();
    if (!utility.ParseAndFilterTraceLog(buffer, m_traceLines, m_filter)) {
        m_services.Warn(m_text("IDMsgSystemTraceLogPage_cpp3"));
        return false;
    }
    return true;
}

bool CSystemTraceListing::FetchErrorLog() {
    std::vector<uint8_t> buffer;
    if (m_filter.m_bErrorLog && !m_services.ReadErrorLog(buffer)) {
        m_services.Warn(m_text("IDMsgSystemTraceErrorLogPage_cpp1"));
        return false;
    }
    CTraceUtility::SetSortByPort(false);
    if (m_filter.m_bErrorLog) {
        CTraceUtility utility = Utility();
        if (!utility.ParseErrorLog(buffer, m_errorLines)) {
            m_services.Warn(m_text("IDMsgSystemTraceErrorLogPage_cpp2"));
            return false;
        }
    }
    return true;
}

std::string CSystemTraceListing::TraceFileText() const {
    const CTraceUtility utility = Utility();
    std::string text;
    bool typeKnown = false;
    uint16_t type = 0;
    for (size_t i = 0; i < m_traceLines.size(); ++i) {
        const TraceLogEntry& line = m_traceLines[i];
        if (i % kLinesPerPage == 0) {
            text += utility.FormatPageHeader() + "\r\n";
            // Forgetting the type makes a record header follow each page header, even when the
            // type goes on from the page before.
            typeKnown = false;
        }
        if (!typeKnown || line.type != type) {
            text += utility.FormatRecordHeader(line) + "\r\n";
            type = line.type;
            typeKnown = true;
        }
        text += line.text;
        if (!BringsLineEnd(line)) text += "\r\n";
    }
    return text;
}

// The line break stands before each line here, not after it, so the text opens with blank lines
// and its last line has no line end.
std::string CSystemTraceListing::ErrorFileText() const {
    const CTraceUtility utility = Utility();
    std::string text;
    for (size_t i = 0; i < m_errorLines.size(); ++i) {
        if (i % kLinesPerPage == 0) text += "\r\n\r\n" + utility.FormatErrorLogHeader();
        text += "\r\n" + m_errorLines[i].text;
    }
    return text;
}

// The utility's record type remembers the last header given out. There are no page headers in this
// view.
void CSystemTraceListing::WalkTraceView(
    const std::function<void(const std::string& text, bool header, bool lineBreak)>& out) const {
    CTraceUtility utility = Utility();
    for (const TraceLogEntry& line : m_traceLines) {
        if (line.type != utility.GetRecordType()) {
            out(utility.FormatRecordHeader(line), true, true);
            utility.SetRecordType(line.type);
        }
        out(line.text, false, !BringsLineEnd(line));
    }
}

// The listing goes to a fresh temporary file beside the file (made
// exclusively: a link planted there is never followed) and is renamed into
// place, so a failed write leaves an older listing whole. The owner's alone:
// a trace holds what callers dialled (password digits among them) and their
// numbers.
bool CSystemTraceListing::WriteFile(const std::string& path, const std::string& text, const char* failureKey) {
    const bool written = platform::writeFileAtomic(path, text, 0600);
    if (!written) m_services.Warn(m_text(failureKey) + path);
    return written;
}

// False comes back only when a file is named and the write fails, after WriteFile has warned with
// the path.
bool CSystemTraceListing::SaveTraceLog() {
    if (m_filter.m_strLogFile.empty()) return true;
    return WriteFile(m_filter.m_strLogFile, TraceFileText(), "IDMsgSystemTraceLogPage_cpp4");
}

bool CSystemTraceListing::SaveErrorLog() {
    if (!m_filter.m_strErrorLogFile.empty())
        WriteFile(m_filter.m_strErrorLogFile, ErrorFileText(), "IDMsgSystemTraceErrorLogPage_cpp3");
    return true;
}

void ResetDisplayFilter(SystemTraceSettings& filter) {
    for (int& kind : filter.kinds) kind = 1;
    filter.m_bErrorLog = 1;
    filter.m_bNoPort = 1;
    for (int& port : filter.m_ports) port = 1;
}

// The filter is the document's own, so the reset and the user's choices remain there after the
// command.
void RunSystemTraceCommand(SystemTraceUi& ui, CRaduradDoc& doc) {
    CUnitOperationData& data = doc.UnitData();
    SystemTraceSettings& filter = data.traceDisplayFilter;
    ResetDisplayFilter(filter);
    if (!ui.RunOptionsSheet(filter)) return;
    const bool clock24 = doc.AdminTable()[kClock24Offset] != 0;
    CSystemTraceListing listing(filter, data.mailboxAddressList, clock24, ui);
    // A failed trace fetch skips just its own save: the error log is still fetched and the sheet
    // still opens with the lines there are.
    if (listing.FetchTraceLog()) listing.SaveTraceLog();
    if (listing.FetchErrorLog()) listing.SaveErrorLog();
    ui.ShowListing(listing);
}

}  // namespace radurad::trace
