/*
 * Runs play and record calls with the unit on two threads. A public request checks the state,
 * stores its arguments in one slot under m_requestLock and sets an event; the worker thread wakes
 * in WaitEvent and sends the command. The receiver thread moves incoming commands from the
 * transport into m_queue, and the worker turns them into state changes and client notifications.
 * The receiver is suspended while a command is sent, so code that waits for a particular
 * confirmation can read the transport itself. SendStopCommand and SyncDisconnect do their exchange
 * on the caller's thread instead.
 */
#include "core/engines/playrecord.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <array>
#include <chrono>
#include <new>
#include <vector>

namespace {

// Slice of every wait on the unit: how quickly the threads notice the exit event.
constexpr uint32_t kSliceMs = 50;
constexpr uint32_t kPlayRecordThreadStopMs = 400;

COstrellModule* CreatePlayRecordEngine() {
    return new CPlayRecordEngine();
}

[[maybe_unused]] const OstrellEngineFactory g_playrecordRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::PlayRecord, &CreatePlayRecordEngine);

// Callers read the result as a position in the list (0 for the first handle, 2 for the third), so
// the order of the handles in a call matters. The array has room for eight; the longest call here
// passes three.
int waitAny(std::initializer_list<VMHandle> handles, uint32_t ms) {
    std::array<platform::Waitable*, 8> list{};
    size_t n = 0;
    for (VMHandle h : handles) list[n++] = h;
    return platform::waitForAny(std::span<platform::Waitable* const>(list.data(), n), ms);
}

}  // namespace

// Both threads start here but block on m_startEvent until FinalConstruct has stored the transport,
// so neither touches it before the binding.
CPlayRecordEngine::CPlayRecordEngine() {
    m_playRecordThread.Start([this](platform::Event&) { PlayRecordThread(); });
    m_receiverThread.Start([this](platform::Event&) { CommandReceiverThread(); });
}

CPlayRecordEngine::~CPlayRecordEngine() {
    // The exit event comes first because the waits of both threads include it or test it between
    // slices. The transport and the queue, which the threads use, are released only after both
    // have been told to stop.
    m_exitEvent.SetEvent();
    m_playRecordThread.Stop(0, kPlayRecordThreadStopMs);
    m_receiverThread.Stop(0, kPlayRecordThreadStopMs);
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        m_transport.Reset();
    }
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.clear();
}

// ---------------------------------------------------------------- binding

void CPlayRecordEngine::FinalConstruct() {
    SPtr<ZAZEZIZUDIZuro> core = GetOstrell();
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        if (const _OstrellInitParams* init = GetOstrellParameters()) m_shutdownEvent = init->shutdownEvent;
        m_transport = core ? core->GetTransportEngine() : SPtr<CTransportEngine>();
    }
    // The transport is stored before the start event wakes the threads, so they find it on their
    // first pass. The exchange lets only the first binding wait for the acknowledgement; a
    // repeated call replaces the transport and returns.
    const bool first = !m_bound.exchange(true);
    m_startEvent.SetEvent();
    if (first) {
        // On return the receiver has started and is suspended.
        waitAny({m_suspendAckEvent.GetHandle(), m_exitEvent.GetHandle()}, VM_INFINITE);
    }
}

// Binds on first use, so a request made before FinalConstruct has run triggers the binding itself.
// It fails only while there is no core object, and the requests then return kNotInitialized.
bool CPlayRecordEngine::EnsureBound() {
    if (m_bound.load()) return true;
    if (!GetOstrell()) return false;
    FinalConstruct();
    return true;
}

SPtr<CTransportEngine> CPlayRecordEngine::Transport() const {
    std::lock_guard<std::mutex> lock(m_bindLock);
    return m_transport;
}

// ---------------------------------------------------------------- small state

long CPlayRecordEngine::GetLastError() const {
    VMLock lock(m_errorLock);
    return m_lastError;
}

void CPlayRecordEngine::SetLastError(long error) {
    VMLock lock(m_errorLock);
    m_lastError = error;
}

int CPlayRecordEngine::GetReason() const {
    VMLock lock(m_reasonLock);
    return m_reason;
}

void CPlayRecordEngine::SetReason(int reason) {
    VMLock lock(m_reasonLock);
    m_reason = reason;
}

_VM::CString CPlayRecordEngine::FormatReason(int reason) {
    // Reasons 14 to 19 map to text keys ending in 00 to 05: reason 16 gives
    // IDNewMessagePlayRecordEngine02. Other values give an empty string.
    if (reason < 14 || reason > 19) return {};
    char key[40];
    std::snprintf(key, sizeof key, "IDNewMessagePlayRecordEngine%02d", reason - 14);
    return GetCoreText(key);
}

void CPlayRecordEngine::SetWaitForDialogIntializationEvent(VMHandle event) {
    m_dialogEvent.store(event);
}

// Serves as a pause that the exit event cuts short; true means the calling thread has to end.
bool CPlayRecordEngine::ExitWithin(uint32_t ms) {
    return m_exitEvent.WaitForObject(ms);
}

// ---------------------------------------------------------------- requests

long CPlayRecordEngine::Connect(const char* extension) {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    if (GetState() != kIdle) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestCall;
        m_requestText = extension ? extension : "";
    }
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Play(unsigned int kind, unsigned int number) {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    // The unit must have confirmed the call first: kCalling is refused here, as is a prompt that
    // is still playing or recording.
    if (GetState() != kInCall) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestPlay;
        m_promptKind = kind;
        m_promptNumber = number;
    }
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Record(unsigned int kind, unsigned int number) {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    if (GetState() != kInCall) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestRecord;
        m_promptKind = kind;
        m_promptNumber = number;
    }
    // Cleared before the worker is woken; the size is filled in when the unit confirms PA_DONE.
    m_recordedSize = 0;
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Import(unsigned int kind, unsigned int number, const char* file) {
    if (!EnsureBound()) return vmresult::kNotInitialized;
    if (GetState() != kIdle) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestImport;
        m_promptKind = kind;
        m_promptNumber = number;
        m_requestText = file ? file : "";
    }
    m_recordedSize = 0;
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Stop() {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    const long state = GetState();
    if (state != kPlaying && state != kRecording) return vmresult::kPlayRecordState21;
    // Stop has its own event and leaves the request slot alone. The prompt kind and number of the
    // running Play or Record therefore stay in place, and SendPromptCommand sends them again with
    // PA_STOP.
    m_stopRequestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Done() {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    if (GetState() == kIdle) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestDone;
    }
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

long CPlayRecordEngine::Disconnect() {
    m_lastRefusal = 0;
    if (!EnsureBound()) return vmresult::kNotInitialized;
    if (GetState() == kIdle) return vmresult::kPlayRecordState20;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_requestKind = kRequestDisconnect;
    }
    m_requestEvent.SetEvent();
    return vmresult::kOk;
}

void CPlayRecordEngine::OnCallDisconnected() {
    m_linkEvent.SetEvent();
    // The state is set here as well as by the worker's link event, so that a new Connect is
    // accepted without waiting for the worker to wake.
    SetState(kIdle);
    if (SPtr<ZAZEZIZUDIZuro> core = GetOstrell()) core->NotifyClient(VM_PR_CALL_ENDED_BY_UNIT, 0);
}

// ---------------------------------------------------------------- suspension

void CPlayRecordEngine::SuspendCommandReceiver() {
    VMLock lock(m_suspendLock);
    if (++m_suspendCount == 1) {
        m_suspendAckEvent.ResetEvent();
        m_suspendRequest = 1;
        // A receiver that has not started yet suspends itself when it does.
        if (m_startEvent.IsSet()) waitAny({m_suspendAckEvent.GetHandle(), m_exitEvent.GetHandle()}, VM_INFINITE);
    }
}

void CPlayRecordEngine::ResumeCommandReceiver() {
    EnsureBound();
    VMLock lock(m_suspendLock);
    if (--m_suspendCount <= 0) m_resumeEvent.SetEvent();
}

// Returns 1 when resumed and 0 on exit or a lost link, with linkGone telling the two apart. The
// handle positions carry the meaning: 0 resume, 1 exit, 2 disconnect. Without a disconnect handle
// only two are passed, so position 2 cannot occur.
int CPlayRecordEngine::HandleSuspendCommandReceiver(int* linkGone) {
    SPtr<CTransportEngine> transport = Transport();
    int which;
    {
        CTransportDisconnectEvent hold(transport.get());
        const VMHandle disconnect = hold;
        if (disconnect)
            which = waitAny({m_resumeEvent.GetHandle(), m_exitEvent.GetHandle(), disconnect}, VM_INFINITE);
        else
            which = waitAny({m_resumeEvent.GetHandle(), m_exitEvent.GetHandle()}, VM_INFINITE);
    }
    if (which == 0) return 1;
    if (which == 2 && linkGone) *linkGone = 1;
    return 0;
}

// ---------------------------------------------------------------- receiver

unsigned long CPlayRecordEngine::CommandReceiverThread() {
    if (waitAny({m_startEvent.GetHandle(), m_exitEvent.GetHandle()}, VM_INFINITE) != 0) return 0;
    for (;;) {
        // The request is taken before it is acknowledged: a suspension asked
        // for right after the acknowledgement must not be cleared with it.
        while (m_suspendRequest.exchange(0)) {
            m_suspendAckEvent.SetEvent();
            int linkGone = 0;
            if (HandleSuspendCommandReceiver(&linkGone)) break;
            if (linkGone) {
                m_linkEvent.SetEvent();
                // The disconnect event stays set until the disconnect is
                // over; do not spin on it meanwhile.
                if (ExitWithin(10)) return 0;
            }
            if (m_exitEvent.IsSet()) return 0;
            // A lost link does not end the suspension. The request is raised again so that the
            // loop goes back to waiting for the resume instead of reading from the transport.
            m_suspendRequest = 1;
        }
        SPtr<CTransportEngine> transport = Transport();
        CVMCmd* raw = nullptr;
        // The short slice bounds how long an idle receiver takes to notice a suspension or the
        // exit event: about 50 ms.
        const long rc = transport ? transport->ReceiveCommand(&raw, kSliceMs, 1) : vmresult::kNotConnected;
        if (rc == vmresult::kOk && raw) {
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                m_queue.push_back(SPtr<CVMCmd>::Adopt(raw));
                m_queueNotEmpty.SetEvent();
            }
            // Released after the push, so a worker woken by the semaphore finds the command
            // already in the queue.
            m_commandSemaphore.ReleaseSemaphore(1);
            transport->CancelKeepAlive();
        } else if (rc == vmresult::kDisconnected) {
            m_linkEvent.SetEvent();
            if (ExitWithin(10)) return 0;
        } else if (rc != vmresult::kTimeout) {
            // Not connected, or a data packet at the head of the queue: wait
            // a slice rather than ask again at once.
            if (ExitWithin(kSliceMs)) return 0;
        }
        if (m_exitEvent.IsSet()) return 0;
    }
}

// Hands the queue's reference over to the caller, who must adopt or release it. The event is reset
// under the same lock that guards the push, so it always agrees with the queue.
bool CPlayRecordEngine::TakeQueued(CVMCmd** out) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty()) return false;
    *out = m_queue.front().Detach();
    m_queue.pop_front();
    if (m_queue.empty()) m_queueNotEmpty.ResetEvent();
    return true;
}

// Returns 0 for a command, 1 for a stop request, 2 for a lost link, 3 for a request, 4 for exit or
// shutdown, and 255 when there is nothing to do. Queued commands are taken before any wait, so the
// unit's replies are handled ahead of new requests.
int CPlayRecordEngine::WaitEvent(CVMCmd** out) {
    *out = nullptr;
    if (TakeQueued(out)) return 0;
    VMHandle shutdown;
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        shutdown = m_shutdownEvent;
    }
    // Order: command, stop request, link, exit, shutdown, request.
    std::vector<platform::Waitable*> handles = {m_commandSemaphore.GetHandle(), m_stopRequestEvent.GetHandle(),
                                                m_linkEvent.GetHandle(), m_exitEvent.GetHandle()};
    // The shutdown handle is optional and shifts the one after it: with it shutdown is at 4 and
    // the request at 5, without it the request is at 4. The -1 matches no position.
    const int shutdownIndex = shutdown ? 4 : -1;
    if (shutdown) handles.push_back(shutdown);
    const int requestIndex = static_cast<int>(handles.size());
    handles.push_back(m_requestEvent.GetHandle());
    const int which =
        platform::waitForAny(std::span<platform::Waitable* const>(handles.data(), handles.size()), VM_INFINITE);
    switch (which) {
        case 0:
            // The direct take at the top does not lower the semaphore. One command taken that way
            // leaves a count of 1, so the next wait ends at once with an empty queue; 255 makes
            // the worker simply loop.
            return TakeQueued(out) ? 0 : 255;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        default:
            if (which == shutdownIndex) return 4;
            if (which == requestIndex) return 3;
            return 255;
    }
}

void CPlayRecordEngine::WaitForDialogEvent() {
    // The exchange clears the registered event, so one registration delays one pass of the worker.
    // Handling, and with it the notifications, is held back until the event is set,
    // kDialogEventWaitMs has passed or the engine exits.
    VMHandle event = m_dialogEvent.exchange(nullptr);
    if (event) waitAny({event, m_exitEvent.GetHandle()}, kDialogEventWaitMs);
}

unsigned long CPlayRecordEngine::PlayRecordThread() {
    if (waitAny({m_startEvent.GetHandle(), m_exitEvent.GetHandle()}, VM_INFINITE) != 0) return 0;
    for (;;) {
        CVMCmd* raw = nullptr;
        const int event = WaitEvent(&raw);
        SPtr<CVMCmd> command = SPtr<CVMCmd>::Adopt(raw);
        // The error must be cleared for each event because Notify replaces its code with
        // VM_PR_FAILED while an error is set; an old failure would otherwise spoil the next
        // success.
        SetLastError(0);
        WaitForDialogEvent();
        switch (event) {
            case 0:
                OnCommandReceived(command.get());
                break;
            case 1:
                SetLastError(DoStop());
                break;
            case 2:
                m_linkEvent.ResetEvent();
                // The client is not notified on this path, only the state changes. The notice that
                // the unit ended a call comes from OnCommandReceived or OnCallDisconnected.
                SetState(kIdle);
                break;
            case 3: {
                int kind;
                {
                    std::lock_guard<std::mutex> lock(m_requestLock);
                    kind = m_requestKind;
                }
                switch (kind) {
                    case kRequestPlay:
                    case kRequestRecord:
                        SetLastError(DoPlayRecord());
                        Notify(VM_PR_REQUEST_SENT);
                        break;
                    case kRequestImport:
                        SetLastError(DoImport());
                        Notify(VM_PR_IMPORT_HANDLED);
                        break;
                    case kRequestCall:
                        SetLastError(DoConnect());
                        break;
                    case kRequestDone:
                        SetLastError(DoDone());
                        break;
                    case kRequestDisconnect:
                        SetLastError(DoDisconnect());
                        break;
                }
                break;
            }
            case 4:
                if (SPtr<ZAZEZIZUDIZuro> core = GetOstrell()) core->NotifyClient(VM_PR_THREAD_ENDED, 0);
                return 0;
            default:
                break;
        }
    }
}

void CPlayRecordEngine::Notify(int code) {
    if (SPtr<ZAZEZIZUDIZuro> core = GetOstrell()) core->NotifyClient(GetLastError() != 0 ? VM_PR_FAILED : code, 0);
}

// ---------------------------------------------------------------- unit replies

void CPlayRecordEngine::OnCommandReceived(CVMCmd* command) {
    if (!command || command->GetDirection() != VM_DIRECTION_FROM_UNIT) return;
    const long state = GetState();
    switch (command->GetUnitCode()) {
        case AP_RETURN_OK:
            if (state == kCalling) {
                SetState(kInCall);
                Notify(VM_PR_CALL_ESTABLISHED);
            } else if (state == kDisconnecting) {
                SetState(kIdle);
                Notify(VM_PR_CALL_ENDED);
            } else {
                Notify(VM_PR_FAILED);
            }
            return;
        case AP_RETURN_NG:
            if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(command)) m_lastRefusal = ng->GetErrorCode();
            if (state == kCalling) {
                SetState(kIdle);
                Notify(VM_PR_CALL_REFUSED);
            } else if (state == kDisconnecting) {
                SetState(kInCall);
                Notify(VM_PR_DISCONNECT_REFUSED);
            } else {
                Notify(VM_PR_FAILED);
            }
            return;
        case AP_CALL_DISCON: {
            CVMCmdReturnOK ok;
            // The hang-up is acknowledged first; if that cannot be sent, the state stays as it is.
            // NotifyClient is called directly so that a stored error cannot turn the code into
            // VM_PR_FAILED.
            if (SendSimple(ok) != vmresult::kOk) return;
            SetState(kIdle);
            m_linkEvent.SetEvent();
            if (SPtr<ZAZEZIZUDIZuro> core = GetOstrell()) core->NotifyClient(VM_PR_CALL_ENDED_BY_UNIT, 0);
            return;
        }
        case AP_PRS_RETURN_OK: {
            auto* ok = dynamic_cast<CVMCmdPRSReturnOK*>(command);
            if (!ok) return;
            switch (static_cast<uint32_t>(ok->GetInReplyTo())) {
                case PA_CALL:
                    SetState(kInCall);
                    Notify(VM_PR_CALL_ESTABLISHED);
                    break;
                case PA_PLAY:
                case PA_REC:
                    if (state != kPlaying && state != kRecording) break;  // a late confirmation: the engine moved on
                    SetState(kInCall);
                    Notify(VM_PR_FINISHED);
                    break;
                case PA_STOP:
                    SetState(kInCall);
                    Notify(VM_PR_STOPPED);
                    break;
                case PA_DONE:
                    m_recordedSize = static_cast<uint32_t>(ok->GetPromptSize());
                    SetState(kInCall);
                    Notify(VM_PR_RECORDING_KEPT);
                    break;
                case PA_CALL_DISCON:
                    SetState(kIdle);
                    Notify(VM_PR_CALL_ENDED);
                    break;
                default:
                    SetState(kIdle);
                    Notify(VM_PR_FAILED);
                    break;
            }
            return;
        }
        case AP_PRS_RETURN_NG: {
            auto* ng = dynamic_cast<CVMCmdPRSReturnNG*>(command);
            if (!ng) return;
            m_lastRefusal = ng->GetErrorCode();
            switch (static_cast<uint32_t>(ng->GetInReplyTo())) {
                case PA_CALL:
                    SetState(kIdle);
                    Notify(VM_PR_CALL_REFUSED);
                    break;
                case PA_PLAY:
                case PA_REC:
                    // The same guard as for a late confirmation: once a stop has been confirmed
                    // the state is kInCall, and a late refusal of the play or record is not
                    // reported.
                    if (state != kPlaying && state != kRecording) break;
                    SetState(kInCall);
                    Notify(VM_PR_PLAY_RECORD_FAILED);
                    break;
                // A refused stop keeps the state, so the prompt still counts as playing or
                // recording and Stop can be asked for again.
                case PA_STOP:
                    Notify(VM_PR_STOP_REFUSED);
                    break;
                case PA_DONE:
                    Notify(VM_PR_DONE_REFUSED);
                    break;
                case PA_CALL_DISCON:
                    SetState(kInCall);
                    Notify(VM_PR_DISCONNECT_REFUSED);
                    break;
                default:
                    SetState(kIdle);
                    Notify(VM_PR_FAILED);
                    break;
            }
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------- exchanges

long CPlayRecordEngine::SendSimple(CVMCmd& command) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotConnected;
    try {
        return transport->SendCommand(&command);
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CPlayRecordEngine::SendPromptCommand(uint32_t code) {
    CVMCmdPlayRecord command(code);
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        command.SetKindOfPrompt(m_promptKind);
        command.SetPromptNumber(m_promptNumber);
    }
    return SendSimple(command);
}

// The receiver must be suspended by the caller, or it could take the awaited reply into the queue.
// A confirmation of another command is handled and the wait goes on: if PA_PLAY is confirmed while
// PA_STOP is awaited, the state becomes kInCall and the client gets VM_PR_FINISHED first. A reply
// of another type, a refusal included, ends the wait with kUnexpectedReply.
long CPlayRecordEngine::WaitPRSReturnOK(long code, unsigned int* size) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotConnected;
    const uint32_t timeout = COstrellConfig::GetReceiveTimeout();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        CVMCmd* raw = nullptr;
        long rc = transport->ReceiveCommand(&raw, kSliceMs, 1);
        if (rc == vmresult::kTimeout) {
            if (m_exitEvent.IsSet()) return vmresult::kShutdown;
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // The limit is checked only after an empty slice, so it is rounded up: with a timeout
            // of 120 ms and no traffic the wait ends after about 150 ms. VM_INFINITE switches the
            // limit off.
            if (timeout != VM_INFINITE && elapsed >= std::chrono::milliseconds(timeout)) return vmresult::kTimeout;
            continue;
        }
        if (rc != vmresult::kOk) return rc;
        SPtr<CVMCmd> reply = SPtr<CVMCmd>::Adopt(raw);
        auto* ok = dynamic_cast<CVMCmdPRSReturnOK*>(reply.get());
        if (!ok) return vmresult::kUnexpectedReply;
        if (ok->GetInReplyTo() == code) {
            if (size) *size = static_cast<unsigned int>(ok->GetPromptSize());
            return vmresult::kOk;
        }
        OnCommandReceived(ok);
    }
}

long CPlayRecordEngine::DoConnect() {
    CVMCmdCall call;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        call.SetExtension(m_requestText);
    }
    SuspendCommandReceiver();
    // Set before the send so that a second Connect is refused meanwhile, and because a plain
    // AP_RETURN reply is understood only through kCalling. A failed send goes back to kIdle.
    SetState(kCalling);
    const long rc = SendSimple(call);
    if (rc != vmresult::kOk) SetState(kIdle);
    ResumeCommandReceiver();
    return rc;
}

long CPlayRecordEngine::DoPlayRecord() {
    int kind;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        kind = m_requestKind;
    }
    // The slot is read a second time here and may hold a newer request by now. Only a play or
    // record is sent from this method.
    if (kind != kRequestPlay && kind != kRequestRecord) return vmresult::kNoMemory;
    SuspendCommandReceiver();
    SetState(kind == kRequestPlay ? kPlaying : kRecording);
    const long rc = SendPromptCommand(kind == kRequestPlay ? PA_PLAY : PA_REC);
    ResumeCommandReceiver();
    return rc;
}

long CPlayRecordEngine::DoStop() {
    const long state = GetState();
    // Checked again although Stop did so, because the prompt may have finished before the worker
    // got here. The state changes only when the unit confirms the stop.
    if (state != kPlaying && state != kRecording) return vmresult::kPlayRecordState21;
    SuspendCommandReceiver();
    const long rc = SendPromptCommand(PA_STOP);
    ResumeCommandReceiver();
    return rc;
}

// A running prompt is stopped first, and the stop must be confirmed before the done command goes
// out. If it is not, the client gets VM_PR_STOP_REFUSED and kOk is returned, so no error is stored
// on top of the notification.
long CPlayRecordEngine::DoDone() {
    SuspendCommandReceiver();
    const long state = GetState();
    if (state == kPlaying || state == kRecording) {
        long rc = SendPromptCommand(PA_STOP);
        if (rc == vmresult::kOk) rc = WaitPRSReturnOK(PA_STOP, nullptr);
        if (rc != vmresult::kOk) {
            ResumeCommandReceiver();
            Notify(VM_PR_STOP_REFUSED);
            return vmresult::kOk;
        }
        SetState(kInCall);
    }
    CVMCmdDone done;
    const long rc = SendSimple(done);
    ResumeCommandReceiver();
    return rc;
}

long CPlayRecordEngine::DoDisconnect() {
    const long state = GetState();
    // A call that is still being set up is turned away here: Disconnect accepts kCalling, but the
    // worker then stores kPlayRecordState21 as the last error.
    if (state != kPlaying && state != kRecording && state != kInCall) return vmresult::kPlayRecordState21;
    SuspendCommandReceiver();
    CVMCmdCallDiscon discon;
    const long rc = SendSimple(discon);
    if (rc == vmresult::kOk) SetState(kDisconnecting);
    ResumeCommandReceiver();
    return rc;
}

long CPlayRecordEngine::DoImport() {
    SuspendCommandReceiver();
    ResumeCommandReceiver();
    return vmresult::kOk;
}

long CPlayRecordEngine::SendStopCommand() {
    if (!EnsureBound()) return vmresult::kNotInitialized;
    SuspendCommandReceiver();
    long rc = SendPromptCommand(PA_STOP);
    if (rc == vmresult::kOk) rc = WaitPRSReturnOK(PA_STOP, nullptr);
    if (rc == vmresult::kOk) {
        // Read again after the wait, since a confirmation handled meanwhile, or a lost link, may
        // have moved the state; an idle engine must not be put back into a call.
        const long state = GetState();
        if (state == kPlaying || state == kRecording) SetState(kInCall);
    }
    ResumeCommandReceiver();
    return rc;
}

long CPlayRecordEngine::SyncDisconnect() {
    if (!EnsureBound()) return vmresult::kNotInitialized;
    long state = GetState();
    if (state == kPlaying || state == kRecording) {
        // SendStopCommand suspends and resumes the receiver by itself, so it runs before the
        // suspension below. Any failure is returned without hanging up; success leaves kInCall,
        // which the next check requires.
        if (long rc = SendStopCommand()) return rc;
        state = GetState();
    }
    if (state != kInCall) return vmresult::kPlayRecordState21;
    SuspendCommandReceiver();
    CVMCmdCallDiscon discon;
    long rc = SendSimple(discon);
    if (rc == vmresult::kOk) rc = WaitPRSReturnOK(PA_CALL_DISCON, nullptr);
    // WaitPRSReturnOK consumes the matching confirmation without passing it to OnCommandReceived,
    // so the state and the notification are handled here.
    if (rc == vmresult::kOk) SetState(kIdle);
    ResumeCommandReceiver();
    // The client learns that the call ended as after an asynchronous hang-up.
    if (rc == vmresult::kOk)
        if (SPtr<ZAZEZIZUDIZuro> core = GetOstrell()) core->NotifyClient(VM_PR_CALL_ENDED, 0);
    return rc;
}
