#include "console/trace/trace_fetch.h"

#include "console/document/raduraddoc.h"
#include "console/document/work_item.h"
#include "console/document/progress_dialogs.h"
#include "console/trace/trace_clear.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <memory>
#include <new>

namespace radurad::trace {

long FetchUnitBlock(CTransportEngine& transport, CVMCmd& command, std::vector<uint8_t>& out, const BlockStart& start,
                    bool* noMemory) {
    out.clear();
    if (noMemory) *noMemory = false;
    // No room for the block: a caller that takes an empty block gets one,
    // any other fetch fails as a failure inside the operation.
    const auto outOfMemory = [noMemory] {
        if (!noMemory) return vmresult::kException;
        *noMemory = true;
        return vmresult::kOk;
    };
    try {
        const unsigned long timeout = COstrellConfig::GetReceiveTimeout();
        if (long rc = transport.SendCommand(&command)) return rc;
        unsigned int size = 0;
        if (long rc = transport.WaitReturnOK(&size, nullptr, timeout)) return rc;
        // A count of 0 goes on as any other: after READY the unit sends one
        // empty data packet, taken and acknowledged, so that it never stays
        // in the queue to answer the next command.
        // The count is the unit's word: nothing is allocated for a size no
        // trace buffer can have, which counts as memory that cannot be had.
        if (size > kMaxTraceBlock) return outOfMemory();
        std::vector<uint8_t> block;
        try {
            block.resize(size);
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        if (long rc = transport.SendReady()) return rc;
        if (start) start(size);
        if (long rc = transport.ReceiveData(block.data(), size, timeout)) return rc;
        out = std::move(block);
        return vmresult::kOk;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

namespace {

long ReadTrace(CTransportEngine& transport, TraceMotion kind, std::vector<uint8_t>& out, const BlockStart& start) {
    CVMCmdTrac command;
    command.SetKindOfMotion(kind);
    return FetchUnitBlock(transport, command, out, start);
}

// One fetch as a document work item; the bytes reach the caller only when
// the item succeeded, so the worker never writes into a buffer the caller
// may have left.
using Fetch = long (*)(CTransportEngine&, std::vector<uint8_t>&, const BlockStart&, bool*);

long FetchTrace(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start, bool*) {
    return ReadTrace(transport, kReadTrace, out, start);
}

long FetchErrorLog(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start, bool* noMemory) {
    return ReadErrorLog(transport, out, start, noMemory);
}

long FetchMailboxList(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start, bool*) {
    return ReadMailboxAddressList(transport, out, start);
}

bool RunFetch(CRaduradDoc& doc, Fetch fetch, const char* titleKey, const char* failureKey, std::vector<uint8_t>& out) {
    out.clear();
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    const bool posted = doc.PostWorkUnderWindow(true, [bytes, fetch, failureKey](CRaduradDoc& d) {
        if (!CRaduradDoc::WaitForWindow(true)) return;
        CDocOperationScope scope(d, true);
        SPtr<CTransportEngine> transport = d.Transport();
        if (!transport) workitem::Throw(failureKey);
        const auto start = [](uint32_t size) {
            g_FullProgressDlg.SetTotal(size);
            g_FullProgressDlg.SetPosition(0);
        };
        bool noMemory = false;
        if (fetch(*transport, *bytes, start, &noMemory) != vmresult::kOk) workitem::Throw(failureKey);
        // The error log without room for it: a warning, and the listing goes
        // on without it.
        if (noMemory) d.ShowWorkerMessage(workitem::T("IDMsgCTraceUtility_cpp1"), mb::kOk | mb::kIconWarning);
        scope.Dismiss();
    });
    if (!posted) return false;
    if (doc.RunFullProgress(workitem::T(titleKey)) != kIdOk) return false;
    out = std::move(*bytes);
    return true;
}

}  // namespace

long ReadTraceLog(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start) {
    return ReadTrace(transport, kReadTrace, out, start);
}

long ReadErrorLog(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start, bool* noMemory) {
    CVMCmdTrac command;
    command.SetKindOfMotion(kReadErrorLog);
    return FetchUnitBlock(transport, command, out, start, noMemory);
}

long ReadMailboxAddressList(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start) {
    CVMCmdRead command(53);
    command.SetTableID(53);
    return FetchUnitBlock(transport, command, out, start);
}

bool ReadTraceLog(CRaduradDoc& doc, std::vector<uint8_t>& out) {
    return RunFetch(doc, &FetchTrace, "IDMessageraduraddoc2Cpp32", "IDExceptRaduradDoc2_cpp44", out);
}

bool ReadErrorLog(CRaduradDoc& doc, std::vector<uint8_t>& out) {
    return RunFetch(doc, &FetchErrorLog, "IDMessageraduraddoc2Cpp33", "IDExceptRaduradDoc2_cpp45", out);
}

bool ReadMailboxAddressList(CRaduradDoc& doc, std::vector<uint8_t>& out) {
    return RunFetch(doc, &FetchMailboxList, "IDMessageraduraddoc2Cpp37", "IDExceptRaduradDoc2_cpp48", out);
}

}  // namespace radurad::trace
