// The reader and formatter of the unit's two diagnostic buffers: the trace
// buffer (a ring of variable-length event records behind a 16-byte header)
// and the error log (a ring of 18-byte records behind a 96-byte header).
// CTraceUtility turns a fetched buffer into listing lines: it applies the
// trace display filter, condenses caller-ID, DID and PIN access records into
// one summary line per number and can order the lines by port.
//
// The bytes come from the unit: every read is bounded by the size received;
// a damaged header fails the parse, a damaged record ends its pass.
#pragma once

#include "console/document/trace_filter.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace radurad::trace {

enum TraceRecordType : uint16_t {
    kRecordDtmf = 0x300,
    kRecordDiallingText = 0x301,
    kRecordGuidance = 0x302,
    kRecordMessage = 0x303,
    kRecordProcessEvent = 0x304,
    kRecordCallerId = 0x305,
    kRecordDid = 0x306,
    kRecordPin = 0x307,
    kRecordErrorLog = 0x400,  // a line of the error log
};

// The fixed length of a record type (common header included); 0 for an unknown type.
uint32_t TraceRecordLength(uint16_t type);

constexpr uint32_t kTraceHeaderSize = 16;
constexpr uint32_t kErrorLogHeaderSize = 96;
constexpr uint32_t kErrorRecordSize = 18;
constexpr uint8_t kNoPort = 255;  // a line without a port

// One line of a listing.
struct TraceLogEntry {
    std::string text;  // without the line break
    uint16_t type = 0;
    uint8_t port = kNoPort;
};

// One caller-ID, DID or PIN number met in the trace, with its record count.
struct AccessSummary {
    uint8_t port = 0;
    uint8_t firstAccess[6] = {};  // year, month, day, hour, minute, second
    uint8_t lastAccess[6] = {};
    uint8_t number[10] = {};  // BCD
    uint8_t name[20] = {};    // padded with 0xFF
    uint32_t count = 0;
    uint32_t position = 0;  // the log's size when the number was first met
};

// Looks a text up by its key.
using TextLookup = std::function<std::string(const std::string& key)>;

class CTraceUtility {
public:
    // text: the lookup of the line words; empty takes the console's language.
    explicit CTraceUtility(TextLookup text = {});

    // Times on the 24-hour clock (else AM/PM).
    void SetClock24(bool on) { m_clock24 = on; }
    // The unit's mailbox address list, by which a message event names its
    // mailbox; not owned, may be null.
    void SetMailboxAddressList(const std::vector<std::string>* list) { m_mailboxes = list; }

    // The process-wide sort-by-port switch, written before each parse.
    static void SetSortByPort(bool on);
    static bool SortByPort();

    // The record type whose column header was written last (0xFFFF at first).
    uint16_t GetRecordType() const { return m_recordType; }
    void SetRecordType(uint16_t type) { m_recordType = type; }

    // Appends the lines of a trace buffer to log. False (nothing appended)
    // when its header is inconsistent; an empty buffer is an empty listing.
    bool ParseAndFilterTraceLog(std::span<const uint8_t> buffer, std::vector<TraceLogEntry>& log,
                                const SystemTraceSettings& filter);
    // The record at the start of record (which holds at least the type's
    // length); fills entry and sets shown when a line is to be appended.
    // Returns the record's length, 0 for an unknown type.
    uint32_t ParseAndFilterRecord(std::span<const uint8_t> record, TraceLogEntry& entry, bool& shown,
                                  const SystemTraceSettings& filter, size_t logSize);
    // Merge one caller-ID, DID or PIN record (of at least 42 bytes) into its summaries.
    void AddCIDAccess(std::span<const uint8_t> record, size_t logSize) { AddAccess(m_listCID, record, logSize); }
    void AddDIDAccess(std::span<const uint8_t> record, size_t logSize) { AddAccess(m_listDID, record, logSize); }
    void AddPINAccess(std::span<const uint8_t> record, size_t logSize) { AddAccess(m_listPID, record, logSize); }

    // Appends the lines of an error-log buffer; false when its header is inconsistent.
    bool ParseErrorLog(std::span<const uint8_t> buffer, std::vector<TraceLogEntry>& log);

    // The summaries of the last parse, in the order their numbers were met.
    const std::vector<AccessSummary>& CallerIdSummaries() const { return m_listCID; }
    const std::vector<AccessSummary>& DidSummaries() const { return m_listDID; }
    const std::vector<AccessSummary>& PinSummaries() const { return m_listPID; }

    std::string FormatPageHeader() const;
    std::string FormatRecordHeader(const TraceLogEntry& entry) const;
    std::string FormatErrorLogHeader() const;
    // An invalid date or time gives false and an empty text.
    bool FormatDate(uint8_t year, uint8_t month, uint8_t day, std::string& text) const;
    bool FormatTime(uint8_t hour, uint8_t minute, uint8_t second, std::string& text) const;
    std::string FormatWeekday(uint8_t dayCode) const;
    // Port, date and time columns (28 characters when the date and time fit).
    std::string FormatLinePrefix(uint8_t port, const uint8_t (&time)[6]) const;
    // The prompts of a guidance record, one per line after the first.
    std::string FormatPromptList(std::span<const uint8_t> record) const;
    std::string FormatAccessSummary(const AccessSummary& summary) const;
    std::string FormatErrorRecord(std::span<const uint8_t> record) const;
    // The text of a trace record that passed the filter (types 0x300-0x304).
    std::string FormatRecord(std::span<const uint8_t> record) const;

    // The 28 blanks that stand for the port, date and time columns.
    const std::string& Indentation() const { return m_indent; }

private:
    std::string T(const char* key) const;
    std::string MailboxText(uint16_t index) const;
    std::string EventText(uint8_t code, const std::string& mailbox, const std::string& duration) const;
    void AddAccess(std::vector<AccessSummary>& list, std::span<const uint8_t> record, size_t logSize);
    void AddAccessRecords(const std::vector<AccessSummary>& list, std::vector<TraceLogEntry>& log, uint16_t type,
                          size_t& inserted) const;

    TextLookup m_text;
    bool m_clock24 = false;
    const std::vector<std::string>* m_mailboxes = nullptr;
    uint16_t m_recordType = 0xFFFF;
    std::string m_indent;
    std::vector<AccessSummary> m_listCID;
    std::vector<AccessSummary> m_listDID;
    std::vector<AccessSummary> m_listPID;
};

// Whether a record of this type and port passes the filter.
bool PassesFilter(const SystemTraceSettings& filter, uint16_t type, uint8_t port);

// The digit string of a 3-byte BCD mailbox number, for the mailbox address list.
std::vector<std::string> DecodeMailboxAddressList(std::span<const uint8_t> table);

}  // namespace radurad::trace
