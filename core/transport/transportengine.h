#pragma once
// The transport engine: the connection to the unit.
//
// While a connection is open four threads run (packet receiver, keep-alive
// receiver, keep-alive sender, idle monitor); the connection-lost thread runs
// for the engine's whole life. A connected engine is kept alive by its layer,
// so when the unit drops the link after the client let go of the engine, the
// connection-lost thread's disconnect frees it, on that thread.
//
// Received packets are cut from the byte stream on the layer's own thread and
// sorted at once into the receive queue (commands, data, other types), the
// notification queue and the trace queue; the packet receiver thread tells
// the client of the unit notifications that came. The progress queue
// holds the records the engine raises during table transfers. A reply
// carries no request identifier: the next command packet from the unit
// answers the command sent.
//
// Flags and counters shared between threads are atomics.
//
// A unit that misbehaves cannot hold the engine: the notification and trace
// queues are bounded (what no one reads is dropped, with a line in the
// communication log); packets of a type the PC never reads, and data left
// over from an earlier exchange, are dropped; a packet must be whole within
// "PacketTimeout" of its first byte, and each step of the connection start
// within "ReceiveTimeout", however slowly the unit drips its bytes; every
// wait of the connection start ends when the client's shutdown event is set.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"
#include "core/protocol/datastream.h"
#include "core/protocol/packet.h"
#include "core/protocol/vmcmd.h"
#include "core/protocol/waitqueue.h"
#include "core/transport/connectparams.h"
#include "core/transport/packetframer.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

class CTransportLayer;
class CVMCmdRead;
namespace platform::ras {
struct DeviceInfo;
}

namespace vmtransport {
// A file could not be read or written during a transfer.
inline constexpr long kFileFailed = 17;
}  // namespace vmtransport

class CVMCmdWrite;

// Makes the layer of a connection kind (USB, modem and replay-file layers
// register theirs; the TCP/IP layer is built in). Null when it cannot.
using VMTransportLayerFactory = CTransportLayer* (*)();
VMTransportLayerFactory VMRegisterTransportLayer(uint32_t kind, VMTransportLayerFactory factory);

class CTransportEngine : public COstrellModule {
public:
    // The largest table ReadTable accepts when the setting "MaxTableSize" says nothing.
    static constexpr uint32_t kDefaultMaxTableSize = 16u << 20;
    // Where the unit model is read for the user-level step.
    // Unit notifications and trace packets kept for a client that has not read them yet.
    static constexpr size_t kMaxQueuedNotifications = 1024;
    static constexpr size_t kMaxQueuedTracePackets = 1024;
    // The time a packet may take from its first byte to its last when the
    // setting "PacketTimeout" says nothing.
    static constexpr uint32_t kDefaultPacketTimeout = 10000;
    static constexpr const char* kDefaultClientProfileKey =
        "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\QM-ORV200\\QM-ORV Tarnwick";

    CTransportEngine();
    ~CTransportEngine() override;
    CTransportEngine(const CTransportEngine&) = delete;
    CTransportEngine& operator=(const CTransportEngine&) = delete;

    void OnOstrellShutdown() override;

    // ---- connection start and life cycle
    // Writes the unit's country and version bytes into the caller's record.
    long Connect(_VMConnectParams* params);
    // 17 when no saved connection can be loaded. The second form connects
    // with another 16-byte password field than the saved one.
    long ReConnect();
    long ReConnect(const unsigned char* passwordField);
    long Disconnect(int notify);
    // As Disconnect, but waits at most lockMs for a connection start or
    // another disconnect in progress; 8 when it is still running then.
    // For a caller that must not block (a user-interface thread).
    long Disconnect(int notify, unsigned long lockMs);
    int IsConnected() const;
    int GetTransportProtocol() const;
    const _VMConnectParams* GetConnectParams() const;
    // Changes the country byte of the open connection's record (the console
    // mends a unit that reports country 1); false when not connected.
    bool SetConnectCountryCode(unsigned char code);
    _VM::CString GetLastConnectError() const;
    // The last connection start failed because the unit refused the connect
    // record's login code and password (not for being busy or in maintenance).
    bool LastConnectRefusedLogin() const;
    void SetMainProgramVersion(const _VM::CString& text);
    void GetMainProgramVersion(int& major, int& minor) const;
    void SetRASBitsPerSecond(unsigned long bps) { m_rasBitsPerSecond = bps; }
    unsigned long GetRASBitsPerSecond() const { return m_rasBitsPerSecond.load(); }
    // Adds one hold of the disconnect event; ReleaseDisconnectEvent gives it back.
    VMEvent& GetDisconnectEvent();
    void ReleaseDisconnectEvent();
    // The registry key (under the current user) of the client's own profile,
    // whose "Settings\ORVType" names the unit model.
    static void SetClientProfileKey(const char* key);

    // ---- saved connection
    int SaveConnectParams(const _VMConnectParams* params);
    // A loaded record owns a new block: free it with vmconnect::FreeConnectBlock.
    int LoadConnectParams(_VMConnectParams* params);
    int SaveAutoConnectParams(const _VMConnectParams* params);
    // Reads what SaveAutoConnectParams wrote, as LoadConnectParams does; 0 when it is missing.
    int LoadAutoConnectParams(_VMConnectParams* params);

    // ---- device lists (USB units and modems found)
    // The lists belong to the engine: the client reads them in place until
    // the next detection or the engine's disconnect deletes them. 23 when
    // there is no list (nothing was found).
    long DetectUSBDevices(VMUSBDevice** list, int* count);
    long GetUSBDevices(VMUSBDevice** list, int* count);
    // The list from the USB access library's two parallel arrays: 1 when it
    // cannot be allocated, 23 when no unit of a listed model is among them.
    long BuildUSBDevices(unsigned long count, unsigned char** manufacturers, unsigned char** identities);
    long DetectRASDevices(VMRASDevice** list, int* count);
    long GetRASDevices(VMRASDevice** list, int* count);
    // The modem list from the dialer's devices: 1 when memory runs out, 23
    // when no modem is among them.
    long BuildRASDevices(const platform::ras::DeviceInfo* records, int count);

    // ---- entries for the layers (called on the layer's thread)
    void OnDataReceived(const void* bytes, unsigned int count);
    void OnConnectionClosed();
    bool LinkClosed() const;
    // An exchange broke off where the unit may still answer or is in the
    // middle of a block: the link is out of step and no later exchange can
    // trust it. It is closed as a lost link (the client is told as when the
    // unit goes away). Nothing happens without a connection.
    void AbandonLink();
    // Whether a failed exchange's result leaves the link in such a state: a
    // time-out, or a packet of another kind than the one due.
    static bool LeavesLinkOutOfStep(long result);

    // ---- queues
    // While one lives, every wait of its thread for a packet of the unit (on
    // any engine: the answer to a command, a data packet, an acknowledgement)
    // ends with 22 within 50 ms of the event's being set, and a wait that
    // begins with the event set ends at once. The event is only read. Scopes
    // nest; the innermost one counts. A work item under a progress window
    // holds one with the window's cancel event, so that the user's Cancel
    // ends whatever exchange the item is in, however the engines reach it.
    class WaitCancelScope {
    public:
        explicit WaitCancelScope(VMEvent* cancel);
        ~WaitCancelScope();
        WaitCancelScope(const WaitCancelScope&) = delete;
        WaitCancelScope& operator=(const WaitCancelScope&) = delete;

    private:
        VMEvent* m_previous;
    };
    long Receive(CDataPacket** out, unsigned long ms, int flag);
    long ReceiveWithCancel(CDataPacket** out, VMEvent& cancel, unsigned long ms);
    long RemovePaketFromQueue(CDataPacket* packet);
    long EmptyReceiveQueue();
    long ReceiveTraceData(CDataPacket** out, unsigned long ms, int flag);
    long RemoveTracePaketFromQueue(CDataPacket* packet);
    long EmptyTraceQueue();
    long ReceiveNotification(CVMNotification** out, unsigned long ms);
    long RemoveNotificationFromQueue(CVMNotification* notification);
    long EmptyNotificationQueue();
    long SendNotification(CVMNotification* notification);
    long AddPCNotification(CPCNotification* notification);
    long GetPCNotification(CPCNotification** out);
    long EmptyPCNotificationQueue();
    void SendPCNotification(int code, const void* data, unsigned int size);
    void SendPCNotification(int code, int value);
    void EmptyAllQueues();

    // ---- keep-alive
    void EnableKeepAlive(int enable) { m_keepAliveEnabled = enable ? 1 : 0; }
    int IsKeepAliveEnabled() const { return m_keepAliveEnabled.load(); }
    void SetKeepAliveAlwaysEnabled(int enable);
    void CancelKeepAlive();
    int StartKeepAlive(unsigned int sendInterval, unsigned int answerTimeout);
    int StopKeepAlive();

    // ---- command exchange and table transfer
    long SendPacket(CDataPacket* packet);
    long SendCommand(CVMCmd* command);
    long SendReady();
    long SendReturnOK();
    long SendReturnNG(unsigned int error);
    long ReceiveCommand(CVMCmd** out, unsigned long ms, int flag);
    long EncodeCommand(CVMCmd** out, const void* payload, unsigned int length);
    long ReceiveCommandWithCancel(CVMCmd** out, VMEvent& cancel, unsigned long ms);
    long WaitReady(unsigned long ms);
    long WaitReturnOK(unsigned int* data, unsigned int* error, unsigned long ms);
    long WaitAnyCommand(unsigned long ms);
    long WaitCommand(CVMCmd** out, int classId, unsigned long ms);
    long SendDataPacket(CDataPacket* packet);
    long SendData(const void* bytes, unsigned int size);
    // 17 when the file ends (or fails) before size bytes were sent.
    long SendData(FILE* file, unsigned int size);
    // 10 when the unit sends more than size bytes. With a cancel event, 22
    // within a moment of its being set (the event is read, never reset).
    long ReceiveData(void* buffer, unsigned int size, unsigned long ms, VMEvent* cancel = nullptr);
    long ReceiveData(FILE* file, unsigned int size, VMEvent* cancel, unsigned long ms);
    long SendImportDataPacket(CDataPacket* packet, VMEvent& cancel);
    // 10 when the unit announces more than "MaxTableSize" bytes. With a cancel
    // event, 22 within a moment of its being set, while waiting for the answer
    // or for the data (the event is read, never reset).
    long ReadTable(CVMCmdRead* command, CDataBuffer& buffer, unsigned long ms, VMEvent* cancel = nullptr);
    long WriteTable(CVMCmdWrite* command, const void* bytes, unsigned long ms);
    // 10 when the buffer holds fewer bytes than the command announces.
    long WriteTable(CVMCmdWrite* command, CDataBuffer& buffer, unsigned long ms);
    unsigned int GetLastSizeOfData() const { return m_lastDataSize.load(); }
    // What the engine has thrown away of a misbehaving unit's packets.
    struct DropCounts {
        uint64_t notifications = 0;  // the notification queue was full
        uint64_t traces = 0;         // the trace queue was full
        uint64_t stray = 0;          // a type the PC never reads, or data no exchange expected
        uint64_t oversized = 0;      // data packets above 508 bytes
    };
    DropCounts GetDropCounts() const;
    long GetLastReturnNGError() const { return m_lastNGError.load(); }

protected:
    // Replaces each modem name by its port as the dialer lists it (a text
    // saying the port is unknown for a modem it does not name); FALSE with
    // the names unchanged when the dialer cannot list its ports.
    int GetRASDevicePorts(_VM::CString* names, int count);
    void DeleteUSBDevices();
    void DeleteRASDevices();
    long DoProductCheck();
    long SendUserLevel(const _VMConnectParams* params);
    long DoConnect(const unsigned char* loginCode, const unsigned char* passwordField);
    long DoGetCountryCode(_VMConnectParams* params);
    long DoCardCheck(const _VMConnectParams* /*params*/) { return 0; }
    void NotifyDisconnectToESQ();
    void WaitDisconnectSync();
    // Read only by the idle monitor, which needs no order with anything else.
    void SetState(int state) { m_state.store(state, std::memory_order_relaxed); }
    int GetState() const { return m_state.load(); }
    void OnNotificationReceived();
    long Send(const void* bytes, unsigned int count);

    unsigned long PacketReceiverThread();
    unsigned long KeepAliveReceiverThread();
    unsigned long KeepAliveSenderThread();
    unsigned long IdleMonitorThread();
    unsigned long ConnectionLostThread();

private:
    long ConnectLocked(_VMConnectParams* params);
    long DisconnectLocked(int notify);
    SPtr<CTransportLayer> Layer() const;
    void Notify(int code, int send);
    void GiveBackHolds(int count);
    void StopConnectionThreads();
    // Keep-alive pauses and resumes: their acknowledgements come from the
    // connection's threads, which run only while it stays open.
    bool WaitKeepAliveAcks(VMEvent& receiverAck, VMEvent& senderAck, uint32_t serial);
    bool KeepAliveThreadsRun(uint32_t serial) const;
    bool PeekPacket(VMWaitQueue<CDataPacket*>& queue, CDataPacket** out, uint32_t ms, long& result);
    void ResetReceiveCursor();
    void RoutePacket(SPtr<CDataPacket>&& packet);
    void LogSession(const char* format);
    // Takes the data packets an earlier exchange left in the receive queue.
    void DropStaleData();
    // False outside the connection start; else the milliseconds its current step has left.
    bool StepTimeLeft(uint32_t& ms) const;
    void BeginStep();
    void ArmSendTimer(uint32_t ms);

    // The open layer; null while not connected.
    mutable std::mutex m_layerLock;
    SPtr<CTransportLayer> m_layer;
    std::atomic<bool> m_connected{false};
    std::atomic<uint32_t> m_connectionSerial{0};    // counts the connections closed
    std::atomic<uint32_t> m_connectionId{0};        // counts the links opened
    std::atomic<uint32_t> m_closedConnectionId{0};  // the link a close notice was about

    VMWaitQueue<CDataPacket*> m_receiveQueue;
    VMWaitQueue<CVMNotification*> m_notificationQueue;
    VMWaitQueue<CPCNotification*> m_progressQueue;
    VMWaitQueue<CDataPacket*> m_traceQueue;
    VMEvent m_disconnectEvent{true, false};
    std::atomic<int32_t> m_holdCount{0};
    // Cuts received bytes into packets on the layer's thread.
    VMPacketFramer m_framer;
    // Unit notifications queued and not yet told to the client.
    std::atomic<uint32_t> m_pendingNotices{0};
    VMEvent m_noticeEvent{false, false};
    VMEvent m_connectionClosedEvent{false, false};
    // Manual-reset twin of the close notice, for waiters on the queues (the
    // notice itself is consumed by the connection-lost thread).
    VMEvent m_linkClosedEvent{true, false};
    // The event's state, for the look every wait takes without the global lock.
    std::atomic<bool> m_linkClosed{false};
    VMEvent m_endEvent{false, false};
    VMWaitableTimer m_answerTimer;
    VMWaitableTimer m_sendTimer;
    std::atomic<bool> m_sendTimerArmed{false};  // armed since CancelKeepAlive last cancelled it
    VMEvent m_answerEvent{false, false};
    std::atomic<int32_t> m_keepAliveActive{0};
    VMWaitableTimer m_idleTimer;
    std::atomic<int64_t> m_idleArmedAt{0};  // coarse monotonic microseconds of the last arming by CancelKeepAlive
    VMCriticalSection m_connectLock;
    std::atomic<int32_t> m_keepAliveEnabled{1};
    std::atomic<int32_t> m_state{0};
    std::atomic<uint32_t> m_lastDataSize{0};
    std::atomic<int32_t> m_lastNGError{0};
    std::atomic<int32_t> m_disconnectComplete{1};
    // Pause and resume requests and their acknowledgements, receiver and sender.
    VMEvent m_pauseReceiver{false, false};
    VMEvent m_resumeReceiver{false, false};
    VMEvent m_pauseSender{false, false};
    VMEvent m_resumeSender{false, false};
    VMEvent m_pauseReceiverAck{false, false};
    VMEvent m_pauseSenderAck{false, false};
    VMEvent m_resumeReceiverAck{false, false};
    VMEvent m_resumeSenderAck{false, false};
    std::atomic<int32_t> m_pauseCount{0};
    std::atomic<uint32_t> m_sendInterval{5000};
    std::atomic<uint32_t> m_answerTimeout{5000};
    std::atomic<int32_t> m_keepAliveAlwaysEnabled{0};
    std::atomic<int32_t> m_missedAnswers{0};
    std::atomic<unsigned long> m_rasBitsPerSecond{0};
    // Steady-clock microseconds at which the current connection-start step
    // ends; 0 outside the connection start.
    std::atomic<int64_t> m_stepDeadline{0};
    std::atomic<uint32_t> m_packetTimeout{kDefaultPacketTimeout};
    std::atomic<uint64_t> m_droppedNotifications{0};
    std::atomic<uint64_t> m_droppedTraces{0};
    std::atomic<uint64_t> m_droppedStray{0};
    // Drops since the queue last took an item (a log line at both ends of a run).
    std::atomic<uint64_t> m_notificationDropRun{0};
    std::atomic<uint64_t> m_traceDropRun{0};

    VMThread m_packetReceiverThread;
    // Not a VMThread: it is never left running on its own. The destructor
    // joins it, or, when the engine ends on this very thread, hands it to a
    // process-wide list that joins it once it has returned.
    std::thread m_connectionLostThread;
    VMThread m_keepAliveReceiverThread;
    VMThread m_keepAliveSenderThread;
    VMThread m_idleMonitorThread;

    // The device lists; a list that was never built is absent (not empty).
    mutable std::mutex m_deviceLock;
    std::vector<VMUSBDevice> m_usbDevices;
    bool m_hasUSBDevices = false;
    std::vector<VMRASDevice> m_rasDevices;
    bool m_hasRASDevices = false;

    mutable std::mutex m_infoLock;  // the connect record copy, the error text, the version
    _VMConnectParams m_connectParams{};
    bool m_hasConnectParams = false;
    _VM::CString m_lastConnectError;
    bool m_loginRefused = false;
    int m_mainMajor = 0;
    int m_mainMinor = 0;
};

// Holds the disconnect event for its lifetime, so Disconnect waits for it.
class CTransportDisconnectEvent {
public:
    explicit CTransportDisconnectEvent(CTransportEngine* engine);
    ~CTransportDisconnectEvent();
    CTransportDisconnectEvent(const CTransportDisconnectEvent&) = delete;
    CTransportDisconnectEvent& operator=(const CTransportDisconnectEvent&) = delete;
    operator VMHandle() const { return m_handle; }

private:
    VMHandle m_handle = nullptr;
    SPtr<CTransportEngine> m_engine;
};

// Keeps keep-alive running while a caller waits for a slow unit.
class CTempEnableKeepAlive {
public:
    explicit CTempEnableKeepAlive(CTransportEngine* engine);
    virtual ~CTempEnableKeepAlive();
    CTempEnableKeepAlive(const CTempEnableKeepAlive&) = delete;
    CTempEnableKeepAlive& operator=(const CTempEnableKeepAlive&) = delete;

private:
    SPtr<CTransportEngine> m_engine;
};

// Starts keep-alive with the given timing and pauses it again on the way out.
class CTempStartKeepAlive {
public:
    CTempStartKeepAlive(CTransportEngine* engine, unsigned int sendInterval, unsigned int answerTimeout);
    virtual ~CTempStartKeepAlive();
    CTempStartKeepAlive(const CTempStartKeepAlive&) = delete;
    CTempStartKeepAlive& operator=(const CTempStartKeepAlive&) = delete;

private:
    SPtr<CTransportEngine> m_engine;
};
