#include "console/trace/realtime_trace.h"

#include "console/document/raduraddoc.h"
#include "console/document/work_item.h"

#include "core/engines/trace.h"
#include "core/transport/transportengine.h"

#include <utility>

namespace radurad::trace {

SystemTraceSettings DocumentFilter(CRaduradDoc& doc, int which) {
    DocTraceSettings& settings = doc.UnitData().trace[0];
    return FromCodec(settings.codec.trace[which], which == 0 ? settings.logPath : std::string());
}

void SetDocumentFilter(CRaduradDoc& doc, int which, const SystemTraceSettings& filter) {
    DocTraceSettings& settings = doc.UnitData().trace[0];
    ToCodec(filter, settings.codec.trace[which]);
    if (which == 0) {
        settings.logPath = filter.m_strLogFile;
        settings.realtimeTrace = filter.m_bActive ? 1 : 0;
    }
}

namespace {
// Also a log that failed in the last window is tried again.
void CloseLog(CRaduradDoc& doc) {
    doc.UnitData().traceLog.Close();
    doc.UnitData().traceLogOffFor.clear();
    doc.UnitData().traceLogWarnedFor.clear();
}
}  // namespace

void RunRealtimeTraceCommand(TraceCommandUi& ui, CRaduradDoc& doc) {
    CUnitOperationData& data = doc.UnitData();
    if (data.realtimeWindow) {
        if (data.realtimeWindow->WindowExists()) ui.FocusRealtimeWindow();
        return;
    }
    SystemTraceSettings filter = DocumentFilter(doc, 0);
    if (!ui.RunOptionsDialog(OptionsKind::RealTime, filter)) return;
    SetDocumentFilter(doc, 0, filter);
    // Each start writes its log file anew from the first text.
    CloseLog(doc);
    if (data.realtimeWindow) return;
    if (filter.m_bActive) ui.OpenRealtimeWindow();
    if (!doc.WriteSystemTraceInfo()) {
        ui.Warn("IDMsgRaduradView_cpp11");
        return;
    }
    if (filter.m_bActive && !doc.StartRealtimeTrace()) ui.Warn("IDMsgRaduradView_cpp12");
}

void RunInternalTraceCommand(TraceCommandUi& ui, CRaduradDoc& doc) {
    SystemTraceSettings filter = DocumentFilter(doc, 1);
    if (!ui.RunOptionsDialog(OptionsKind::Internal, filter)) return;
    SetDocumentFilter(doc, 1, filter);
    if (!doc.WriteSystemTraceInfo()) ui.Warn("IDMsgRaduradView_cpp13");
}

void OnRealtimeWindowClosed(CRaduradDoc& doc) {
    doc.UnitData().realtimeWindow = nullptr;
    const bool readerEnded = std::exchange(doc.UnitData().realtimeReaderEnded, false);
    // After a lost link nothing can reach the unit: the setting stays as it
    // is. While the link stands the unit is told the trace is off, also when
    // its reader never started (the unit's trace was switched on before).
    SPtr<CTransportEngine> transport = doc.Transport();
    if (!readerEnded && doc.IsConnected() && transport && transport->IsConnected()) doc.EndRealtimeTrace();
    CloseLog(doc);
}

}  // namespace radurad::trace
