/*
 * Turns the raw trace and error-log blocks of the unit into text lines. Both blocks are rings: a
 * header gives the record count and where the oldest data starts, and reading goes on at the front
 * after the end is reached. Trace records are filtered by kind and port; most become a line at
 * once, while caller ID, DID and PIN records are gathered into summaries and inserted after the
 * passes. The column widths of the headers and the lines are kept equal by hand, so a change to
 * one needs the same change in the other.
 */
#include "console/trace/trace_utility.h"

#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/trace/prompt_phrases.h"

#include "core/foundation/bcd.h"
#include "core/foundation/textformat.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace radurad::trace {

namespace {

// One flag for the whole process, not per utility: it keeps its value after the object that was in
// use when it was set has gone.
std::atomic<bool> g_sortByPort{false};

// Low byte first: the bytes 34 12 (hex) give 0x1234. There is no bounds check, so callers make
// sure that at + 2 lies within the span.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift; a top byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::string Format(std::string_view format, std::initializer_list<vm::FormatArg> args) {
    return vm::FormatText(format, args);
}

std::string Hex(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// The buffer takes two digits for each of ten bytes and the end zero, so width may be 10 at most;
// the callers pass 3 and 10.
std::string BcdDigits(const uint8_t* bcd, int width) {
    char out[2 * 10 + 1];
    BCDToString(out, bcd, width);
    return out;
}

// The width must stay below the 64 bytes of the buffer; the name field passed here has 20.
std::string PaddedText(const uint8_t* field, int width) {
    char out[64];
    MBToString(out, field, width);
    return out;
}

// A text field that ends at its first zero byte or at the field's end.
std::string ZeroEndedText(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

// The six time bytes of a record from its offset on.
void TimeOf(std::span<const uint8_t> b, size_t at, uint8_t (&time)[6]) {
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 6, time);
}

// The bytes stand as year, month, day, hour, minute, second, so comparing them from the first on
// gives the order in time.
bool Earlier(const uint8_t (&a)[6], const uint8_t (&b)[6]) {
    return std::lexicographical_compare(std::begin(a), std::end(a), std::begin(b), std::end(b));
}

// Gives the index into the filter's kinds. Digits and dialling texts share one check box; -1 marks
// a type that has none.
int KindOf(uint16_t type) {
    switch (type) {
        case kRecordDtmf:
        case kRecordDiallingText:
            return kDialling;
        case kRecordGuidance:
            return kGuidance;
        case kRecordMessage:
            return kMessage;
        case kRecordProcessEvent:
            return kProcessEvent;
        case kRecordCallerId:
            return kCallerId;
        case kRecordDid:
            return kDid;
        case kRecordPin:
            return kPin;
        default:
            return -1;
    }
}

}  // namespace

// Lengths include the 12 bytes in front, which hold type, port and time: a dialling text is 12 +
// 60, a guidance record 12 + 20 numbers of 2 bytes + a 2-byte count, an access record 12 + 10 +
// 20. A length of 0 means an unknown type, past which the next record cannot be found.
uint32_t TraceRecordLength(uint16_t type) {
    switch (type) {
        case kRecordDtmf:
            return 12;
        case kRecordDiallingText:
            return 72;
        case kRecordGuidance:
            return 54;
        case kRecordMessage:
            return 40;
        case kRecordProcessEvent:
            return 20;
        case kRecordCallerId:
        case kRecordDid:
        case kRecordPin:
            return 42;
        default:
            return 0;
    }
}

// Ports from 24 on count as no port and follow their own flag. A lower port beyond the end of the
// filter's flags is refused, so an empty flag list lets through only records without a port.
bool PassesFilter(const SystemTraceSettings& filter, uint16_t type, uint8_t port) {
    const int kind = KindOf(type);
    if (kind < 0 || !filter.kinds[kind]) return false;
    if (port >= 24) return filter.m_bNoPort != 0;
    return port < filter.m_ports.size() && filter.m_ports[port] != 0;
}

// Three BCD bytes make one address, and an incomplete rest is dropped: 8 bytes give two entries.
// The position in the list is the mailbox index that message records carry.
std::vector<std::string> DecodeMailboxAddressList(std::span<const uint8_t> table) {
    std::vector<std::string> list;
    for (size_t at = 0; at + 3 <= table.size(); at += 3) list.push_back(BcdDigits(table.data() + at, 3));
    return list;
}

// The indent is 28 blanks, the 6 + 10 + 12 columns of port, date and time that begin each line.
CTraceUtility::CTraceUtility(TextLookup text) : m_text(std::move(text)), m_indent(Format("%-28s", {" "})) {
    if (!m_text) m_text = [](const std::string& key) { return radurad::T(key); };
}

void CTraceUtility::SetSortByPort(bool on) {
    g_sortByPort = on;
}

bool CTraceUtility::SortByPort() {
    return g_sortByPort;
}

std::string CTraceUtility::T(const char* key) const {
    return m_text(key);
}

// The summaries start afresh on each call, but lines are appended to log, which is not cleared. An
// empty buffer is a success without lines; one shorter than its header, or with an offset beyond
// its end, fails.
bool CTraceUtility::ParseAndFilterTraceLog(std::span<const uint8_t> buffer, std::vector<TraceLogEntry>& log,
                                           const SystemTraceSettings& filter) {
    m_listCID.clear();
    m_listDID.clear();
    m_listPID.clear();
    if (buffer.empty()) return true;
    if (buffer.size() < kTraceHeaderSize) return false;
    const uint32_t count = U32(buffer, 0);
    const uint32_t start = U32(buffer, 4);
    const uint32_t end = U32(buffer, 8);
    if (start > buffer.size() || end > buffer.size()) return false;

    // Shared by both passes, so that together they read no more than count records.
    uint32_t read = 0;
    // One pass from `from`: ends at the record count, the buffer's end, an
    // unknown type or a record cut by the buffer's end.
    const auto pass = [&](size_t from) {
        // A start offset inside the header is moved up to the first record.
        size_t at = std::max<size_t>(from, kTraceHeaderSize);
        while (read < count && at + 2 <= buffer.size()) {
            const uint32_t length = TraceRecordLength(U16(buffer, at));
            // The length is compared with what is left of the buffer before subspan is taken,
            // since subspan itself does not check.
            if (length == 0 || length > buffer.size() - at) return;
            TraceLogEntry entry;
            bool shown = false;
            ParseAndFilterRecord(buffer.subspan(at, length), entry, shown, filter, log.size());
            at += length;
            // Records the filter refuses count as well, because the unit's count covers the buffer
            // and not the shown lines.
            ++read;
            if (shown) log.push_back(std::move(entry));
        }
    };
    pass(start);
    // The ring has wrapped when the start is not before the end: with start 500 and end 200 the
    // older records run from 500 to the buffer's end, the newer ones from just behind the header.
    if (start >= end) pass(kTraceHeaderSize);

    size_t inserted = 0;
    AddAccessRecords(m_listCID, log, kRecordCallerId, inserted);
    AddAccessRecords(m_listDID, log, kRecordDid, inserted);
    AddAccessRecords(m_listPID, log, kRecordPin, inserted);
    // Runs after the summaries are in, so they are sorted too. The stable sort keeps the order of
    // lines within a port.
    if (SortByPort())
        std::stable_sort(log.begin(), log.end(),
                         [](const TraceLogEntry& a, const TraceLogEntry& b) { return a.port < b.port; });
    return true;
}

// Returns the record's length even when the filter refuses it, and 0 for an unknown or cut record.
// Access records leave shown false: they go into a summary list and get their line later.
uint32_t CTraceUtility::ParseAndFilterRecord(std::span<const uint8_t> record, TraceLogEntry& entry, bool& shown,
                                             const SystemTraceSettings& filter, size_t logSize) {
    shown = false;
    if (record.size() < 2) return 0;
    const uint16_t type = U16(record, 0);
    const uint32_t length = TraceRecordLength(type);
    if (length == 0 || record.size() < length) return 0;
    const uint8_t port = record[2];
    if (!PassesFilter(filter, type, port)) return length;
    switch (type) {
        case kRecordCallerId:
            AddCIDAccess(record, logSize);
            break;
        case kRecordDid:
            AddDIDAccess(record, logSize);
            break;
        case kRecordPin:
            AddPINAccess(record, logSize);
            break;
        default:
            entry.text = FormatRecord(record);
            entry.type = type;
            entry.port = port;
            shown = true;
            break;
    }
    return length;
}

// Records with the same port, number and name fold into one summary. The fields lie at 6 (time),
// 12 (number, 10 bytes) and 22 (name, 20 bytes), the same for the three access types.
void CTraceUtility::AddAccess(std::vector<AccessSummary>& list, std::span<const uint8_t> record, size_t logSize) {
    if (record.size() < TraceRecordLength(kRecordCallerId)) return;
    AccessSummary candidate;
    candidate.port = record[2];
    TimeOf(record, 6, candidate.firstAccess);
    TimeOf(record, 6, candidate.lastAccess);
    std::copy_n(record.begin() + 12, 10, candidate.number);
    std::copy_n(record.begin() + 22, 20, candidate.name);
    candidate.count = 1;
    // The number of lines before the first such record; later repeats leave it alone, so the
    // summary appears where the access was first met.
    candidate.position = static_cast<uint32_t>(logSize);
    const auto same = std::find_if(list.begin(), list.end(), [&](const AccessSummary& s) {
        return s.port == candidate.port && std::equal(std::begin(s.number), std::end(s.number), candidate.number) &&
               std::equal(std::begin(s.name), std::end(s.name), candidate.name);
    });
    if (same == list.end()) {
        list.push_back(candidate);
        return;
    }
    ++same->count;
    // The first access is never after the last, so a record can move only one of the two ends, and
    // one between them changes just the count.
    if (Earlier(candidate.firstAccess, same->firstAccess))
        std::copy(std::begin(candidate.firstAccess), std::end(candidate.firstAccess), same->firstAccess);
    else if (Earlier(same->lastAccess, candidate.lastAccess))
        std::copy(std::begin(candidate.lastAccess), std::end(candidate.lastAccess), same->lastAccess);
}

void CTraceUtility::AddAccessRecords(const std::vector<AccessSummary>& list, std::vector<TraceLogEntry>& log,
                                     uint16_t type, size_t& inserted) const {
    for (const AccessSummary& summary : list) {
        TraceLogEntry entry;
        entry.text = FormatAccessSummary(summary);
        entry.type = type;
        entry.port = summary.port;
        // Earlier insertions have pushed the lines down: a summary noted at position 2 goes to
        // index 3 when one has been inserted before it. Within a list the positions do not fall,
        // as summaries are added in reading order.
        const size_t at = std::min(log.size(), static_cast<size_t>(summary.position) + inserted);
        log.insert(log.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        ++inserted;
    }
}

bool CTraceUtility::ParseErrorLog(std::span<const uint8_t> buffer, std::vector<TraceLogEntry>& log) {
    if (buffer.empty()) return true;
    // The size is tested first because the subtraction is unsigned and would wrap for a buffer
    // shorter than the header.
    const size_t slots =
        buffer.size() < kErrorLogHeaderSize ? 0 : (buffer.size() - kErrorLogHeaderSize) / kErrorRecordSize;
    if (slots == 0) return false;
    const uint16_t count = U16(buffer, 0);
    const uint16_t oldest = U16(buffer, 2);
    // The oldest index has to be a real slot even for a count of 0. Limiting count to the slots
    // keeps the second loop below from taking a slot twice.
    if (oldest >= slots || count > slots) return false;
    size_t read = 0;
    const auto take = [&](size_t slot) {
        TraceLogEntry entry;
        entry.text = FormatErrorRecord(buffer.subspan(kErrorLogHeaderSize + slot * kErrorRecordSize, kErrorRecordSize));
        entry.type = kRecordErrorLog;
        entry.port = kNoPort;
        log.push_back(std::move(entry));
        ++read;
    };
    // With 10 slots, a count of 10 and the oldest at 7, this takes 7, 8 and 9, and the next loop 0
    // to 6. With the oldest at 2 and a count of 3 it takes 2 to 4 and the next loop nothing.
    for (size_t slot = oldest; read < count && slot < slots; ++slot) take(slot);
    for (size_t slot = 0; read < count && slot < slots; ++slot) take(slot);
    return true;
}

// --- Texts

std::string CTraceUtility::FormatPageHeader() const {
    // The first three widths are those of FormatLinePrefix, so the titles stand over port, date
    // and time.
    return Format("%-6s%-10s%-12s%-16s", {T("IDMessage1CTraceUtility_08"), T("IDMessage1CTraceUtility_09"),
                                          T("IDMessage1CTraceUtility_10"), T("IDMessage1CTraceUtility_11")});
}

// The columns begin behind the line prefix and have the widths FormatRecord and
// FormatAccessSummary use for the same type. A type without columns gives eight blanks and no
// indent.
std::string CTraceUtility::FormatRecordHeader(const TraceLogEntry& entry) const {
    std::string columns;
    switch (entry.type) {
        case kRecordDtmf:
            columns = Format("%-18s", {T("IDMessage1CTraceUtility_12")});
            break;
        case kRecordDiallingText:
            columns = Format("%-18s", {T("IDMessageCTraceUtilityCpp53")});
            break;
        case kRecordGuidance:
            columns = Format("%-18s", {T("IDMessage1CTraceUtility_13")});
            break;
        case kRecordMessage:
            columns = Format("%-18s%-27s%-18s", {T("IDMessage1CTraceUtility_14"), T("IDMessage1CTraceUtility_15"),
                                                 T("IDMessage1CTraceUtility_16")});
            break;
        case kRecordProcessEvent:
            columns = Format("%-18s%-18s%-18s", {T("IDMessageCTraceUtilityCpp43"), T("IDMessageCTraceUtilityCpp44"),
                                                 T("IDMessageCTraceUtilityCpp45")});
            break;
        case kRecordCallerId:
            columns =
                Format("%-18s%-22s%-22s%-18s", {T("IDMessageCTraceUtilityCpp46"), T("IDMessageCTraceUtilityCpp47"),
                                                T("IDMessageCTraceUtilityCpp48"), T("IDMessageCTraceUtilityCpp49")});
            break;
        case kRecordDid:
            columns =
                Format("%-18s%-22s%-22s%-18s", {"DID No", T("IDMessageCTraceUtilityCpp51"),
                                                T("IDMessageCTraceUtilityCpp48"), T("IDMessageCTraceUtilityCpp49")});
            break;
        case kRecordPin:
            columns =
                Format("%-18s%-22s%-22s%-18s", {"PIN No", T("IDMessageCTraceUtilityCpp52"),
                                                T("IDMessageCTraceUtilityCpp48"), T("IDMessageCTraceUtilityCpp49")});
            break;
        default:
            return std::string(8, ' ');
    }
    return m_indent + columns;
}

// Same six widths as FormatErrorRecord, which splits them over two Format calls.
std::string CTraceUtility::FormatErrorLogHeader() const {
    return Format(
        "%-10s%-12s%-12s%-15s%-16s%-16s",
        {T("IDMessageCTraceUtilityCpp54"), T("IDMessageCTraceUtilityCpp55"), T("IDMessageCTraceUtilityCpp56"),
         T("IDMessageCTraceUtilityCpp57"), T("IDMessageCTraceUtilityCpp58"), T("IDMessageCTraceUtilityCpp59")});
}

// The day is checked against 31 whatever the month. On false the text is empty, which the callers
// print as a blank column.
bool CTraceUtility::FormatDate(uint8_t year, uint8_t month, uint8_t day, std::string& text) const {
    text.clear();
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    // The month names have the consecutive keys 23 to 34: month 1 gives 23, month 12 gives 34.
    const std::string key = "IDMessageCTraceUtilityCpp" + std::to_string(22 + month);
    text = Format("%s-%02d-%02d", {T(key.c_str()), int(day), int(year)});
    return true;
}

bool CTraceUtility::FormatTime(uint8_t hour, uint8_t minute, uint8_t second, std::string& text) const {
    text.clear();
    if (hour > 23 || minute >= 60 || second >= 60) return false;
    // The 12-hour clock has no hour 0: hour 0 becomes 12 AM, 12 stays 12 PM and 15 becomes 03 PM.
    if (m_clock24)
        text = Format("%02d:%02d:%02d", {int(hour), int(minute), int(second)});
    else if (hour < 12)
        text = Format("%02d:%02d:%02dAM", {hour == 0 ? 12 : int(hour), int(minute), int(second)});
    else
        text = Format("%02d:%02d:%02dPM", {hour == 12 ? 12 : int(hour) - 12, int(minute), int(second)});
    return true;
}

// Day codes 1 to 7 lead to the keys ending in 17 to 23; any other code gets a fallback text.
std::string CTraceUtility::FormatWeekday(uint8_t dayCode) const {
    if (dayCode < 1 || dayCode > 7) return T("IDMessageCTraceUtilityCpp21");
    const std::string key = "IDMessage1CTraceUtility_" + std::to_string(16 + dayCode);
    return T(key.c_str());
}

// Ports count from 0 in the records and from 1 on the line, so port 0 prints as 1. From 24 on the
// column is left blank. An invalid date or time also leaves blanks, which keeps the columns behind
// it in place.
std::string CTraceUtility::FormatLinePrefix(uint8_t port, const uint8_t (&time)[6]) const {
    std::string prefix = port >= 24 ? std::string(6, ' ') : Format("%-6d", {int(port) + 1});
    std::string date, clock;
    FormatDate(time[0], time[1], time[2], date);
    FormatTime(time[3], time[4], time[5], clock);
    return prefix + Format("%-10s%-12s", {date, clock});
}

std::string CTraceUtility::FormatPromptList(std::span<const uint8_t> record) const {
    if (record.size() < TraceRecordLength(kRecordGuidance)) return {};
    // The count comes from the record and is capped at the 20 numbers that fit; the last of them
    // lies at offset 50, just before the count at 52.
    const size_t used = std::min<size_t>(U16(record, 52), 20);
    // Further prompts, and line feeds inside a phrase, continue under the event column.
    const std::string lineBreak = "\r\n" + m_indent;
    std::string list;
    for (size_t i = 0; i < used; ++i) {
        if (i > 0) list += lineBreak;
        const uint16_t number = U16(record, 12 + 2 * i);
        const char* phrase = number <= 1200 ? PromptPhrase(number) : nullptr;
        // A number without a phrase still takes its own line, as a single blank.
        if (!phrase) {
            list += ' ';
            continue;
        }
        for (const char* p = phrase; *p; ++p) {
            if (*p == '\n')
                list += lineBreak;
            else
                list += *p;
        }
    }
    return list;
}

// The list may be unset or shorter than the index in the record; both cases give the fallback
// text.
std::string CTraceUtility::MailboxText(uint16_t index) const {
    if (m_mailboxes && index < m_mailboxes->size()) return (*m_mailboxes)[index];
    return T("IDMessageCTraceUtilityCpp01");
}

std::string CTraceUtility::EventText(uint8_t code, const std::string& mailbox, const std::string& duration) const {
    // Events with a mailbox and a duration, and fixed event texts.
    static const char* const kWithMailbox[] = {"IDMessageCTraceUtilityCpp02", "IDMessageCTraceUtilityCpp03",
                                               "IDMessageCTraceUtilityCpp04", "IDMessageCTraceUtilityCpp05"};
    static const char* const kFixed[] = {"IDMessageCTraceUtilityCpp08", "IDMessageCTraceUtilityCpp09",
                                         "IDMessageCTraceUtilityCpp10", "IDMessageCTraceUtilityCpp11",
                                         "IDMessageCTraceUtilityCpp12"};
    const auto formatted = [&](const char* key) { return text::FormatText(key, T(key), {mailbox, duration}); };
    // Codes 0 to 3 index the first table and 4 to 8 the second, so code 4 is its entry 0. Codes 9
    // and 10 use mailbox and duration again, 11 is a fixed text, and higher codes leave the column
    // empty.
    if (code <= 3) return formatted(kWithMailbox[code]);
    if (code <= 8) return T(kFixed[code - 4]);
    if (code == 9) return formatted("IDMessageCTraceUtilityCpp06");
    if (code == 10) return formatted("IDMessageCTraceUtilityCpp07");
    if (code == 11) return T("IDMessageCTraceUtilityCpp13");
    return {};
}

std::string CTraceUtility::FormatRecord(std::span<const uint8_t> record) const {
    // The time at bytes 6 to 11 is read for each type, and an unknown type has length 0, so the
    // length check below would not stop a short record.
    if (record.size() < 12) return {};
    const uint16_t type = U16(record, 0);
    if (record.size() < TraceRecordLength(type)) return {};
    uint8_t time[6];
    TimeOf(record, 6, time);
    const std::string prefix = FormatLinePrefix(record[2], time);
    switch (type) {
        case kRecordDtmf: {
            const uint8_t code = record[3];
            // Codes 0 to 9 are the digits, 10 is the star and 11 the hash; any other code is
            // printed as the character it stands for.
            const char digit = code <= 9    ? static_cast<char>('0' + code)
                               : code == 10 ? '*'
                               : code == 11 ? '#'
                                            : static_cast<char>(code);
            return prefix + text::FormatText("IDMessage1CTraceUtility_01", T("IDMessage1CTraceUtility_01"), {digit});
        }
        case kRecordDiallingText:
            return prefix + ZeroEndedText(record.subspan(12, 60));
        case kRecordGuidance:
            return prefix + Format("%-40s", {FormatPromptList(record)});
        case kRecordMessage: {
            // The counter runs at 4000 to the second: 14692000 gives 3673 seconds, shown as
            // 01:01:13.
            const uint32_t seconds = U32(record, 32) / 4000;
            const std::string duration = Format("%02d:%02d:%02d", {seconds / 3600, seconds % 3600 / 60, seconds % 60});
            const std::string event = EventText(record[39], MailboxText(U16(record, 24)), duration);
            return prefix +
                   Format("%-18s%-27s%-18s", {BcdDigits(record.data() + 3, 3), Hex(record.subspan(12, 12)), event});
        }
        case kRecordProcessEvent:
            // The two words are printed in record order, the one at 16 first, as eight hex digits
            // together.
            return prefix + Format("%-18s%-18s%-18s",
                                   {FormatWeekday(record[3]), FormatWeekday(record[13]),
                                    Format("%04x%04x", {unsigned(U16(record, 16)), unsigned(U16(record, 18))})});
        default:
            return {};
    }
}

// The line's date and time columns show the first access; the last access has a column of its own,
// before the count.
std::string CTraceUtility::FormatAccessSummary(const AccessSummary& summary) const {
    std::string date, clock;
    FormatDate(summary.lastAccess[0], summary.lastAccess[1], summary.lastAccess[2], date);
    FormatTime(summary.lastAccess[3], summary.lastAccess[4], summary.lastAccess[5], clock);
    return FormatLinePrefix(summary.port, summary.firstAccess) +
           Format("%-18s%-22s%-22s%d",
                  {BcdDigits(summary.number, 10), PaddedText(summary.name, 20), date + " " + clock, summary.count});
}

std::string CTraceUtility::FormatErrorRecord(std::span<const uint8_t> record) const {
    if (record.size() < kErrorRecordSize) return {};
    std::string date, clock;
    FormatDate(record[2], record[3], record[4], date);
    FormatTime(record[5], record[6], record[7], clock);
    const uint16_t kind = U16(record, 0);
    const uint8_t low = kind & 0xFF;
    // The low byte alone picks the text, with 1 to 4 giving the keys 03 to 06. Otherwise the whole
    // 16-bit value is printed, so 0x0105 appears as 261.
    const std::string kindText = low >= 1 && low <= 4
                                     ? T(("IDMessage1CTraceUtility_0" + std::to_string(2 + low)).c_str())
                                     : Format("%d", {int(kind)});
    // Two values share this word: the low four bits are the weekday code, the upper twelve a
    // number. 0x0123 gives weekday code 3 and the number 18.
    const uint16_t day = U16(record, 8);
    return Format("%-10s%-12s", {date, clock}) +
           Format("%-12s%-15s%-16s%-16s",
                  {kindText, FormatWeekday(day & 0x0F), Format("%d", {int(day >> 4)}), Hex(record.subspan(10, 8))});
}

}  // namespace radurad::trace
