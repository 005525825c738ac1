/*
 * Clears the unit's trace buffer, its error log or both. ClearTraceLogs packs the choice into flag
 * bits, posts a work item and then runs the information window, whose result tells the caller how
 * it ended.
 */
#include "console/trace/trace_clear.h"

#include "console/document/raduraddoc.h"
#include "console/document/work_item.h"
#include "console/document/progress_dialogs.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

namespace radurad::trace {

// One command and its acknowledgement; a send that fails returns its code without waiting for a
// reply.
long ClearUnitLog(CTransportEngine& transport, TraceMotion kind) {
    try {
        CVMCmdTrac command;
        command.SetKindOfMotion(kind);
        const long sent = transport.SendCommand(&command);
        if (sent != vmresult::kOk) return sent;
        return transport.WaitReturnOK(nullptr, nullptr, COstrellConfig::GetReceiveTimeout());
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

namespace {

// The work waits for the window first, because it writes its progress texts there.
void ClearTraceLogsWork(CRaduradDoc& doc, unsigned flags) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(doc, false);
    SPtr<CTransportEngine> transport = doc.Transport();
    // Without a transport the failure text follows the first clear asked for: the trace buffer's
    // if bit 1 is set, otherwise the error log's.
    if (!transport) workitem::Throw((flags & 1) ? "IDExceptRaduradDoc2_cpp46" : "IDExceptRaduradDoc2_cpp47");
    if (flags & 1) {
        g_InfoProgressDlg.SetText(workitem::T("IDMessageraduraddoc2Cpp35"));
        if (ClearUnitLog(*transport, kClearTrace) != vmresult::kOk) workitem::Throw("IDExceptRaduradDoc2_cpp46");
    }
    if (flags & 2) {
        g_InfoProgressDlg.SetText(workitem::T("IDMessageraduraddoc2Cpp36"));
        if (ClearUnitLog(*transport, kClearErrorLog) != vmresult::kOk) workitem::Throw("IDExceptRaduradDoc2_cpp47");
    }
    // Reached only when each requested clear succeeded; a throw above leaves the scope
    // undismissed.
    scope.Dismiss();
}

}  // namespace

bool ClearTraceLogs(CRaduradDoc& doc, bool clearTrace, bool clearErrorLog) {
    if (!clearTrace && !clearErrorLog) return true;
    const unsigned flags = (clearTrace ? 1u : 0u) | (clearErrorLog ? 2u : 0u);
    if (!doc.PostWorkUnderWindow(false, [flags](CRaduradDoc& d) { ClearTraceLogsWork(d, flags); })) return false;
    return doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp34")) == kIdOk;
}

}  // namespace radurad::trace
