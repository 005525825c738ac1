/*
 * Fetches a report from the unit over the transport engine, either by a plain table read or by a
 * command that also clears the report. Both ways choose the mailboxes through one helper and turn
 * a core exception into a result code. The clearing form runs its exchange step by step, because
 * it reports progress to the client between the steps.
 */
#include "core/engines/report.h"

#include "core/engines/utility.h"
#include "core/engines/utility_internal.h"
#include "core/foundation/vmexception.h"

#include <string>

using namespace vmengine;

namespace {

COstrellModule* CreateReportEngine() {
    return new CReportEngine();
}

[[maybe_unused]] const OstrellEngineFactory g_reportRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::Report, &CreateReportEngine);

// A mailbox text selects one mailbox; else the flag selects all of them;
// with neither the request goes as the plain {code, report}.
void SelectReportMailboxes(CVMCmdRead& command, const char* mailbox, int allMailboxes) {
    if (mailbox && *mailbox)
        command.SetMailboxNumber(mailbox);
    else if (allMailboxes)
        command.SetAllMailboxes(1);
}

}  // namespace

long CReportEngine::GetReportData(unsigned int report, CDataBuffer& buffer, const char* mailbox, int allMailboxes) {
    try {
        SPtr<CTransportEngine> transport = TransportOf(*this);
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdRead command(report);
        SelectReportMailboxes(command, mailbox, allMailboxes);
        return transport->ReadTable(&command, buffer, ReceiveTimeout());
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

// Converts the number to digits and uses the text form. Mailbox 0 becomes "0" and is a real
// selection; 0xFFFFFFFF becomes an empty text, which leaves the choice to the flag.
long CReportEngine::GetReportData(unsigned int report, CDataBuffer& buffer, unsigned int mailbox, int allMailboxes) {
    const std::string text = mailbox == 0xFFFFFFFFu ? std::string() : std::to_string(mailbox);
    return GetReportData(report, buffer, text.c_str(), allMailboxes);
}

long CReportEngine::ClearReportData(unsigned int report, CDataBuffer& buffer, const char* mailbox, int allMailboxes) {
    try {
        SPtr<CTransportEngine> transport = TransportOf(*this);
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdClearReport command;
        command.SetTableID(report);
        SelectReportMailboxes(command, mailbox, allMailboxes);
        transport->SendPCNotification(VM_PROGRESS_START, nullptr, 0);
        if (long rc = transport->SendCommand(&command)) return rc;
        CVMCmd* raw = nullptr;
        if (long rc = transport->ReceiveCommand(&raw, ReceiveTimeout(), 0)) return rc;
        // Adopted at once, so the early returns below need no release of their own.
        auto answer = SPtr<CVMCmd>::Adopt(raw);
        auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get());
        if (!ok) return vmresult::kUnexpectedReply;
        const uint32_t size = ok->GetSizeOfData();
        transport->SendPCNotification(VM_PROGRESS_SIZE, static_cast<int>(size));
        // A size no report can have is refused before anything is allocated.
        if (size > vmutility::MaxBlockSize()) return vmresult::kUnexpectedReply;
        if (!buffer.Alloc(size)) return vmresult::kNoMemory;
        // The buffer has to stand before READY goes out, since the data follows it and is received
        // straight into the buffer.
        if (long rc = transport->SendReady()) return rc;
        if (long rc = transport->ReceiveData(buffer.GetBytes(), size, ReceiveTimeout())) return rc;
        // Sent only when the whole size has arrived; a failed step returns before it.
        transport->SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
        return vmresult::kOk;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}
