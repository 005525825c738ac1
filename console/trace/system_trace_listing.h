// The system trace listing without a window: after the system trace options
// are confirmed, the unit's trace buffer (and, when asked for, its error
// log) is fetched, filtered and formatted, each listing is saved to the file
// the trace display filter names, and both are shown in a two-page sheet.
#pragma once

#include "console/document/trace_filter.h"
#include "console/trace/trace_utility.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

// What the listing needs of the unit and of the user.
class ListingServices {
public:
    virtual ~ListingServices() = default;
    // The fetches (each under its progress window); false when it failed.
    virtual bool ReadTraceLog(std::vector<uint8_t>& out) = 0;
    virtual bool ReadErrorLog(std::vector<uint8_t>& out) = 0;
    virtual bool ReadMailboxAddressList(std::vector<uint8_t>& out) = 0;
    // A warning box with this (translated) text.
    virtual void Warn(const std::string& text) = 0;
};

class CSystemTraceListing {
public:
    // filter: the trace display filter; mailboxes: the document's mailbox
    // address list, refilled when message events are listed.
    CSystemTraceListing(const SystemTraceSettings& filter, std::vector<std::string>& mailboxes, bool clock24,
                        ListingServices& services, TextLookup text = {});

    // Fetches, filters and parses the trace; false (with a warning) on failure.
    bool FetchTraceLog();
    // Writes the trace lines into the filter's trace file; true when saved
    // or when no file is named.
    bool SaveTraceLog();
    // Fetches and parses the error log when it is asked for; false (with a
    // warning) on failure.
    bool FetchErrorLog();
    // Writes the error-log lines into the filter's error-log file when one
    // is named (a failure is warned of); always true.
    bool SaveErrorLog();

    const std::vector<TraceLogEntry>& TraceLines() const { return m_traceLines; }
    const std::vector<TraceLogEntry>& ErrorLines() const { return m_errorLines; }

    // The texts the files receive: a page header before every 20th trace
    // line and a record header at every change of record type; the error
    // log in blocks of 20 lines under its header. Line ends are CR LF.
    std::string TraceFileText() const;
    std::string ErrorFileText() const;

    // How the trace page shows the lines: the record header at each change
    // of record type (as `header`), then each line as `line`, with `lineBreak`
    // false for a dialling text that brings its own line end.
    void WalkTraceView(const std::function<void(const std::string& text, bool header, bool lineBreak)>& out) const;

private:
    CTraceUtility Utility() const;
    bool WriteFile(const std::string& path, const std::string& text, const char* failureKey);

    const SystemTraceSettings& m_filter;
    std::vector<std::string>& m_mailboxes;
    bool m_clock24;
    ListingServices& m_services;
    TextLookup m_text;
    std::vector<TraceLogEntry> m_traceLines;
    std::vector<TraceLogEntry> m_errorLines;
};

// Whether the line is a dialling text that ends with its own line feed.
bool BringsLineEnd(const TraceLogEntry& entry);

// What the system trace command needs of the windows.
class SystemTraceUi : public ListingServices {
public:
    // The options sheet on the filter, modal: true for OK.
    virtual bool RunOptionsSheet(SystemTraceSettings& filter) = 0;
    // The listing sheet, modal.
    virtual void ShowListing(const CSystemTraceListing& listing) = 0;
};

// Every record kind, the error log, records without a port and every
// existing port flag switched on; the sort flag and the file names stay.
void ResetDisplayFilter(SystemTraceSettings& filter);

// The system trace command: the options sheet on the document's trace
// display filter, then the listing fetched, saved and shown.
void RunSystemTraceCommand(SystemTraceUi& ui, CRaduradDoc& doc);

}  // namespace radurad::trace
