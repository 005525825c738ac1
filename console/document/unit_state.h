// What the document keeps for its prompt, trace and maintenance operations:
// the unit's prompt customisation, the call of the play and record dialogs,
// the prompt switch requests, the system trace settings with the real-time
// trace window and its log, and the unit's software versions.
#pragma once

#include "core/codec/defaults.h"
#include "core/engines/utility.h"
#include "console/document/trace_filter.h"
#include "console/document/trace_log_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace radurad {

// Size of the prompt customisation record.
constexpr size_t kPromptsDataSize = sizeof(PROMPTS_DATA);
static_assert(kPromptsDataSize == 85988);

// The pieces of the prompt customisation record as the unit sends it, in
// order: (offset, size). They cover the record without gaps.
struct PromptsPiece {
    size_t offset;
    size_t size;
};
std::vector<PromptsPiece> PromptsDataPieces();
// A new document's record: 2048 first, every block's 256-byte table holds
// the pairs 0xFF 0x00, all else 0.
void ResetPromptsData(PROMPTS_DATA& data);

// A wave file to import as a prompt.
struct PromptImportRequest {
    std::string filePath;
    uint32_t kind = 0;
    uint32_t number = 0;
    std::string mailbox;        // decimal text
    uint32_t waveDataSize = 0;  // out: the file's wave data size
};

// Prompts to delete.
struct PromptDeleteRequest {
    int32_t lastDeleted = -1;  // out: index of the last one deleted
    uint32_t kind = 0;
    std::vector<int32_t> numbers;
};

// One prompt function to switch on or off.
struct PromptSwitch {
    uint32_t first = 0;
    uint32_t second = 0;
    bool on = false;
};

// An open play or record dialog, which registers itself with the document.
class IPlayRecordDialog {
public:
    virtual ~IPlayRecordDialog() = default;
    virtual void OnPlayRecordNotification(int32_t code) = 0;
    // The unit ended the call (message 1032); before code 12 reaches it.
    virtual void OnCallEndedByUnit() {}
};

// One extension the unit can call, with what it belongs to.
struct CallableExtension {
    std::string extension;
    std::string description;
};

// The open real-time trace window, which registers itself with the document.
class IRealtimeTraceWindow {
public:
    virtual ~IRealtimeTraceWindow() = default;
    virtual bool WindowExists() const = 0;
    virtual void AppendTraceText(const std::string& text) = 0;
    // Closes the window (its frame), which unregisters itself.
    virtual void CloseWindow() = 0;
    // The document is being destroyed: the window lets go of it and closes
    // without a word to the unit (the document's end has stopped the trace).
    virtual void DocumentGone() {}
};

// The system trace settings the console edits: the codec's record of both
// traces, the real-time flag and the log file's path.
struct DocTraceSettings {
    SystemTraceSettings codec;
    int32_t realtimeTrace = 0;  // 1 while a real-time trace runs
    std::string logPath;        // empty: no log file
};

struct CUnitOperationData {
    CUnitOperationData();

    std::unique_ptr<PROMPTS_DATA> prompts;
    std::string calledExtension;
    IPlayRecordDialog* playDialog = nullptr;
    IPlayRecordDialog* recordDialog = nullptr;
    std::vector<PromptSwitch> promptSwitches;
    int32_t failedSwitch = -1;

    DocTraceSettings trace[2];
    IRealtimeTraceWindow* realtimeWindow = nullptr;
    // The window is being closed because the trace's reader ended (the link
    // failed): nothing is written to the unit as it closes.
    bool realtimeReaderEnded = false;
    CTraceLogFile traceLog;
    // The log path warned about in this trace window: one warning, while
    // later texts still try the file (quietly) until a new start of the trace.
    std::string traceLogWarnedFor;
    // The log path given up in this trace window (its file is full and holds
    // this trace): texts are shown but no longer logged until a new start.
    std::string traceLogOffFor;
    // A log warning box is up; the warning to show when it closes.
    bool traceLogBoxUp = false;
    std::string traceLogBox;

    // The unit's boot, main and DSP program versions, and its product id.
    CSoftwareVersion versions[3];
    std::string versionText;

    // The system trace listing: the filter the console applies to a fetched
    // trace buffer (it also names the listing files), and the unit's mailbox
    // address list by which message events name their mailbox.
    radurad::trace::SystemTraceSettings traceDisplayFilter;
    std::vector<std::string> mailboxAddressList;
};

}  // namespace radurad
