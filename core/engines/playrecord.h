#pragma once
// The play and record engine: the unit calls an extension, and while the
// call stands the client has it play or record a prompt, stop, and keep a
// recording; the voice never crosses the PC link. Two threads run for the
// engine's whole life: the play/record thread carries out the client's
// requests and the unit's replies, the command receiver takes the unit's
// commands from the transport engine while it is not suspended. Every event
// reaches the client as a notification code of the core object.
//
// Waits on the unit are made in short slices that also watch the exit
// event, so destruction never waits out a unit's time-out.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"
#include "core/protocol/vmcmd.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

class CTransportEngine;

// Notification codes of the engine.
enum : int {
    VM_PR_REQUEST_SENT = 4,
    VM_PR_THREAD_ENDED = 8,
    VM_PR_IMPORT_HANDLED = 9,
    VM_PR_CALL_ESTABLISHED = 10,
    VM_PR_FAILED = 11,
    VM_PR_CALL_ENDED_BY_UNIT = 12,
    VM_PR_FINISHED = 13,
    VM_PR_PLAY_RECORD_FAILED = 14,
    VM_PR_STOPPED = 15,
    VM_PR_RECORDING_KEPT = 16,
    VM_PR_CALL_ENDED = 17,
    VM_PR_STOP_REFUSED = 18,
    VM_PR_DONE_REFUSED = 19,
    VM_PR_DISCONNECT_REFUSED = 20,
    VM_PR_CALL_REFUSED = 21,
};

class CPlayRecordEngine : public COstrellModule {
public:
    // States.
    enum : long { kIdle = 0, kPlaying = 1, kRecording = 2, kCalling = 4, kInCall = 5, kDisconnecting = 6 };
    // Request kinds.
    enum : int {
        kRequestPlay = 0,
        kRequestRecord = 1,
        kRequestImport = 2,
        kRequestCall = 3,
        kRequestDone = 4,
        kRequestDisconnect = 5
    };

    CPlayRecordEngine();
    ~CPlayRecordEngine() override;
    CPlayRecordEngine(const CPlayRecordEngine&) = delete;
    CPlayRecordEngine& operator=(const CPlayRecordEngine&) = delete;

    // Binds the engine to its core's transport engine and shutdown event and
    // starts both threads; on return the command receiver runs, suspended.
    // The requests below bind a bound-to-core engine on first use.
    void FinalConstruct();

    // Client requests: 0 accepted, 20 (21 for Stop) in the wrong state, 6
    // when the engine has no core.
    long Connect(const char* extension);
    long Play(unsigned int kind, unsigned int number);
    long Record(unsigned int kind, unsigned int number);
    long Import(unsigned int kind, unsigned int number, const char* file);
    long Stop();
    long Done();
    long Disconnect();

    // On the caller's thread.
    long SendStopCommand();
    long SyncDisconnect();
    void OnCallDisconnected();
    void OnPlayRecordDialogOpen() { ResumeCommandReceiver(); }
    void OnPlayRecordDialogClosed() { SuspendCommandReceiver(); }
    void SuspendCommandReceiver();
    void ResumeCommandReceiver();
    // An event the client sets once its dialog is ready; null withdraws it.
    void SetWaitForDialogIntializationEvent(VMHandle event);

    long GetState() const { return m_state.load(); }
    void SetState(long state) { m_state.store(state); }
    long GetLastError() const;
    void SetLastError(long error);
    int GetReason() const;
    void SetReason(int reason);
    // Reasons 14 to 19: the texts "IDNewMessagePlayRecordEngine00" to "05".
    static _VM::CString FormatReason(int reason);
    unsigned long GetLastRecPromptSize() const { return m_recordedSize.load(); }
    // The unit's refusal code of the last refused request (0: none since the
    // last request was made).
    uint32_t GetLastRefusal() const { return m_lastRefusal.load(); }

    // How long the play/record thread waits for a lent dialog event.
    static constexpr uint32_t kDialogEventWaitMs = 20000;

protected:
    unsigned long PlayRecordThread();
    unsigned long CommandReceiverThread();
    // 0 with a command, 1 stop request, 2 link gone, 3 request, 4 exit or
    // shutdown, 255 nothing.
    int WaitEvent(CVMCmd** out);
    void WaitForDialogEvent();
    void OnCommandReceived(CVMCmd* command);
    void Notify(int code);
    void OnSwitchToIdleState() {}
    // Waits for AP_PRS_RETURN_OK to `code`: 0 (the prompt size through
    // `size`), 10 for another reply, or the failed receive's code.
    long WaitPRSReturnOK(long code, unsigned int* size);
    // 1 when the receiver should go on receiving, 0 when it should end.
    int HandleSuspendCommandReceiver(int* linkGone);

    long DoConnect();
    long DoPlayRecord();
    long DoStop();
    long DoDone();
    long DoDisconnect();
    long DoImport();

private:
    bool EnsureBound();
    long SendPromptCommand(uint32_t code);
    long SendSimple(CVMCmd& command);
    SPtr<CTransportEngine> Transport() const;
    bool TakeQueued(CVMCmd** out);
    // Waits a slice for the exit event; true when it is set.
    bool ExitWithin(uint32_t ms);

    std::atomic<long> m_state{kIdle};
    mutable VMCriticalSection m_reasonLock;
    int m_reason = 0;
    mutable VMCriticalSection m_errorLock;
    long m_lastError = 0;

    std::mutex m_queueLock;
    std::deque<SPtr<CVMCmd>> m_queue;
    VMEvent m_queueNotEmpty{true, false};
    VMHandle m_shutdownEvent = nullptr;  // the client's, from the core's record

    VMEvent m_requestEvent{false, false};
    VMSemaphore m_commandSemaphore{0, 0x7FFFFFFF};
    VMEvent m_stopRequestEvent{false, false};
    VMEvent m_exitEvent{true, false};
    VMEvent m_linkEvent{true, false};
    VMEvent m_resumeEvent{false, false};
    VMEvent m_suspendAckEvent{false, false};
    int m_suspendCount = 1;
    std::atomic<VMHandle> m_dialogEvent{nullptr};
    VMEvent m_startEvent{true, false};
    VMCriticalSection m_suspendLock;
    std::atomic<int> m_suspendRequest{1};

    mutable std::mutex m_requestLock;  // the stored request
    int m_requestKind = kRequestPlay;
    uint32_t m_promptKind = 0;
    uint32_t m_promptNumber = 0;
    _VM::CString m_requestText;
    std::atomic<unsigned long> m_recordedSize{0};
    std::atomic<uint32_t> m_lastRefusal{0};

    mutable std::mutex m_bindLock;
    std::atomic<bool> m_bound{false};
    SPtr<CTransportEngine> m_transport;

    VMThread m_playRecordThread;
    VMThread m_receiverThread;
};
