// The document's trace, diagnostic and console-command operations: writing
// the system trace settings to the unit, the real-time trace with its window
// and log file, the unit's two self-diagnostics and the command console's
// command lines.
#pragma once

#include "platform/messages.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace radurad {

class CRaduradDoc;

// The message the command console's window receives when the unit's answer
// to its command line has come (wparam 0, lparam 1).
constexpr uint32_t kConsoleAnswerMessage = 1130;

// Offset and size of the trace record (table 0, key 30) in the administration table.
constexpr size_t kTraceRecordOffset = 6884;
constexpr size_t kTraceRecordSize = 12;
constexpr uint32_t kTraceRecordKey = 30;

// The unit's answer to the last console command (one command at a time).
std::string ConsoleCommandAnswer();

class CTraceOperations {
public:
    explicit CTraceOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // Writes the trace settings to the unit under the information window.
    bool WriteSystemTraceInfo();
    // The trace record to the unit (worker): 0 or the core's result code.
    long WriteTraceRecord(const uint8_t (&record)[kTraceRecordSize]);
    // The administration table's trace record into the trace settings.
    void DecodeSystemTraceInfo();

    bool StartRealtimeTrace();
    bool StopRealtimeTrace();
    // One trace text: to the trace window and appended to the log file.
    void OnRealtimeTraceText(const std::string& text);
    // The texts the trace engine holds for the window, shown and logged at once.
    void TakeRealtimeTraceTexts();
    void CloseRealtimeTraceWindow();
    // Stops a running real-time trace and writes the settings.
    void EndRealtimeTrace();
    // The program ends by a stop signal, its event loops gone: a real-time
    // trace that runs is stopped and the unit told, as closing its window
    // does, with no window and no message, while the link still stands. The
    // record goes after a work item still under way, which has the bound to
    // end; one that does not is cancelled (its waits for the unit end) and
    // the record follows, again within the bound. A unit that does not
    // answer the record leaves its setting as it is.
    void EndRealtimeTraceForStop(std::chrono::milliseconds bound);

    // Runs diagnostic 0 (codec and DSP) or 1 (ASIC); the result is shown.
    bool RunDiagnostic(int kind);
    // Sends a command line to the unit; the window hears the answer.
    bool SendConsoleCommand(platform::MessageTarget* consoleWindow, const std::string& commandLine);

    // The work items (document worker).
    void SystemTraceWorker();
    void DiagnosticWorker(int kind);
    void ConsoleCommandWorker(platform::MessageTarget* consoleWindow, const std::string& commandLine);

    // The text a diagnostic's result word gives (0 passed, -1 no answer).
    static std::string DiagnosticResultText(int kind, int64_t result);

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
