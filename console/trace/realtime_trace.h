// The real-time trace and internal trace commands without a window: the
// options dialog on the document's filter, the real-time trace window, the
// trace settings written to the unit and the unit's real-time trace started.
#pragma once

#include "console/trace/trace_options.h"

#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

// What the commands need of the windows.
class TraceCommandUi {
public:
    virtual ~TraceCommandUi() = default;
    // The options dialog on the filter, modal: true for OK (the filter then holds the choices).
    virtual bool RunOptionsDialog(OptionsKind kind, SystemTraceSettings& filter) = 0;
    // Opens the real-time trace window, which registers itself with the document.
    virtual void OpenRealtimeWindow() = 0;
    // Brings the open real-time trace window to the front.
    virtual void FocusRealtimeWindow() = 0;
    // A warning box with the text of the key.
    virtual void Warn(const std::string& key) = 0;
};

// The document's real-time (0) or internal (1) trace filter.
SystemTraceSettings DocumentFilter(CRaduradDoc& doc, int which);
void SetDocumentFilter(CRaduradDoc& doc, int which, const SystemTraceSettings& filter);

// The real-time trace command.
void RunRealtimeTraceCommand(TraceCommandUi& ui, CRaduradDoc& doc);
// The internal trace options command.
void RunInternalTraceCommand(TraceCommandUi& ui, CRaduradDoc& doc);

// The real-time trace window has gone: it unregisters, the trace stops on
// the unit while the link stands, and the log file is closed.
void OnRealtimeWindowClosed(CRaduradDoc& doc);

}  // namespace radurad::trace
