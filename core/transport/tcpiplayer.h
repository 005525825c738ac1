#pragma once
// Transport layers: the common base through which the engine drives a link,
// the socket with its event thread, and the TCP/IP layer.
//
// The socket's event thread waits in epoll (edge-triggered) on the socket
// and on an eventfd that stops it; the connect, receive and close callbacks
// run on that thread. A thread that waits for a reply may instead read the
// socket itself (PumpReceive): it sleeps in the read, and the bytes reach
// the engine on that thread, without waking the event thread and then the
// waiter, in one call per reply. Every other call on the socket is made
// without waiting (MSG_DONTWAIT), so the socket itself may wait. Sends use
// MSG_NOSIGNAL: a peer that went away gives a failed send, never a signal.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CTransportEngine;
struct sockaddr_in;

class CTransportLayer : public COstrellModule {
public:
    CTransportLayer() = default;
    ~CTransportLayer() override;

    // Opens the link with the kind's block (null for the replay file); 0 or a result code.
    virtual long Connect(const void* parameters);
    // Closes the link and lets go of the engine; 0 or a result code.
    virtual long Disconnect();
    // Sends the whole block; 0 or a result code.
    virtual long Send(const void* bytes, unsigned int length);
    // The link is going away: a send that waits for room on it (a unit that
    // reads nothing more) ends at once, and so does every later one that
    // would have to wait. Called before the engine stops its threads.
    virtual void AbortSends() {}
    // The layer hands over what the unit sent ahead of the exchanges that ask
    // for it (a replay): queued data is then an answer still to be read, not
    // the leftover of an earlier exchange.
    virtual bool DeliversAhead() const { return false; }

    // Reading received bytes on a waiting caller's thread, for layers that
    // can. GetReceiveCount counts the deliveries to the engine so far.
    // PumpReceive waits up to ms (a layer may return sooner) for bytes and
    // hands them to the engine on the calling thread: 1 when a delivery was
    // made since count was read, 0 when none, -1 when the layer cannot pump
    // now (the caller then waits for its queue as usual).
    virtual uint64_t GetReceiveCount() const { return 0; }
    virtual int PumpReceive(uint32_t ms, uint64_t count);

    void SetTransportEngine(CTransportEngine* engine);
    SPtr<CTransportEngine> GetTransportEngine() const;

private:
    mutable std::mutex m_engineLock;
    SPtr<CTransportEngine> m_engine;
};

// A socket with an event thread that reports what happens to it.
class VMSocket : public VMObject {
public:
    enum { kModeNone = -1, kModeDatagram = 0, kModeStream = 1 };
    // The receive buffer of a stream socket, in bytes.
    static constexpr int kStreamReceiveWindow = 64 * 1024;

    VMSocket();
    ~VMSocket() override;

    // Creates a non-blocking socket of the kind (1 stream, 0 datagram), starts
    // the event thread and binds to address (network order) and port (host
    // order). 0, -1 when a socket is open, or an errno value.
    int StartupIPv4(int kind, uint32_t address, unsigned int port);
    // Closes gracefully (for a connected stream: up to 2000 ms for the peer's
    // close) and ends the event thread.
    void Shutdown();
    // Starts connecting; 0 when connected at once, else -1 with the last
    // error EINPROGRESS (the outcome arrives through OnConnect) or the failure.
    int Connect(uint32_t address, unsigned int port);
    // One send call (MSG_NOSIGNAL); bytes sent or -1.
    int Send(const void* bytes, unsigned int length);
    // One receive call, never blocking; bytes read, 0 at the end, or -1
    // (EAGAIN in the last error when nothing is pending).
    int Receive(void* bytes, unsigned int length);
    unsigned int GetRecvPendingSize();
    // One datagram to the address (network order) and port (host order);
    // bytes sent or -1.
    int SendTo(uint32_t address, unsigned int port, const void* bytes, unsigned int length);
    // One datagram and its sender (when `from` is given), never blocking;
    // bytes read or -1 (EAGAIN in the last error when none is pending).
    int RecvFrom(sockaddr_in* from, void* bytes, unsigned int length);
    // A bound stream socket listens; 0, or -1 with the error in the last
    // error. Each waiting connection is reported once through OnAccept; the
    // next one only after Accept was called.
    int Listen();
    // Takes one waiting connection into `peer` (a socket that is not open)
    // and copies its address when `address` is given: 1 when the peer holds
    // it, 0 when none was waiting or the peer could not take it.
    int Accept(VMSocket* peer, sockaddr_in* address);

    int GetMode() const { return m_mode.load(); }
    int GetHandle() const { return m_fd.load(); }
    void SetLastError(int error) { m_lastError = error; }
    int GetLastError() const { return m_lastError.GetValue(); }
    const _VM::CString& GetLocalAddress() const { return m_localAddress; }
    uint16_t GetLocalPort() const { return m_localPort; }
    VMEvent& GetClosedEvent() { return m_closedEvent; }

protected:
    // Called by the event thread before OnReceive: set when the edge also
    // reports the peer's close or an error.
    bool HangupPending() const { return m_hangupPending.load(); }
    bool IsConnectedPhase() const { return m_phase.load() == kPhaseConnected; }
    bool IsAborting() const { return m_aborting.load(); }
    // One receive call of a pumping caller (under the pump lock) that waits
    // up to ms for bytes: bytes read, 0 at the end of the stream, or -1 with
    // the error in the last error (EAGAIN when none came in time). The first
    // such read makes the socket wait in its reads. Shutdown ends the wait
    // before it closes the socket.
    int ReceiveWaiting(void* bytes, unsigned int length, uint32_t ms);
    // Held by a pumping caller for its whole wait; Shutdown takes it before
    // the socket is closed.
    std::mutex& PumpLock() { return m_pumpLock; }
    // Whether the event thread is woken for received bytes (a pumping
    // caller holding the pump lock turns it off for its wait).
    void WatchReceived(bool watch);
    // Called by a pumping caller under the pump lock: the event thread stops
    // watching received bytes, and stays so across the caller's pumps in a
    // row, which a transfer makes once per packet. The event thread watches
    // again once no caller has pumped for kRewatchMs.
    void UnwatchForPump();
    void PumpEnded();
    static constexpr int kRewatchMs = 10;

    // Adopts an open socket (blocking or not; it is made non-blocking): its
    // event thread starts, a connected stream reports received bytes. 1 on
    // success, 0 when this object already holds a socket or the events cannot
    // be set up (the socket is then left open to the caller).
    int Attach(int socket);
    // Ends the event thread and gives the socket back without closing it
    // (-1 when none is held).
    int Detach();

    virtual void OnClose(int /*error*/) {}
    virtual void OnAccept(int /*error*/) {}
    virtual void OnConnect(int /*error*/) {}
    virtual void OnSend(int /*error*/) {}
    virtual void OnReceive(int /*error*/) {}

private:
    void ThreadProc();
    void StopThread();
    void Wake();
    // Sets up the wake-up, abort and event handles and starts the event
    // thread for the socket; 0 or an errno value (nothing is kept then).
    int StartEvents(int fd, int mode, int phase);
    // Closes the event handles; the thread has ended.
    void CloseEvents();
    void UpdateSockName(int fd);
    void RearmListen();

    std::recursive_mutex m_socketLock;
    std::mutex m_sendLock;
    std::mutex m_receiveLock;
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_mode{kModeNone};
    int m_wakeFd = -1;
    int m_epollFd = -1;
    std::atomic<bool> m_aborting{false};
    // The socket waits in reads that are not marked MSG_DONTWAIT (set by
    // the first ReceiveWaiting, under the pump lock).
    bool m_readsWait = false;
    // SO_RCVTIMEO as last set, in ms (0: never set).
    uint32_t m_receiveTimeoutMs = 0;
    // A pumping caller is in (or about to enter) a read that waits.
    std::atomic<bool> m_readerWaiting{false};
    std::atomic<bool> m_hangupPending{false};
    std::mutex m_pumpLock;
    // What the event thread watches: nothing, the connection's outcome, or received bytes.
    enum { kPhaseIdle = 0, kPhaseConnecting = 1, kPhaseConnected = 2, kPhaseListening = 3 };
    std::atomic<int> m_phase{kPhaseIdle};
    std::atomic<int> m_registeredPhase{kPhaseIdle};  // what the event thread's registration watches
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_peerClosed{false};  // a read found the end of the stream
    std::atomic<bool> m_accepted{false};    // the socket came from a listening socket's Accept
    // Set (under the pump lock) while a pumping caller has turned received
    // bytes off for the event thread; cleared by the event thread when it
    // watches them again.
    std::atomic<bool> m_receiveUnwatched{false};
    std::atomic<int64_t> m_lastPumpEndMs{0};
    void RewatchIfIdle();
    VMThread m_thread;
    VMEvent m_closedEvent{true, false};
    VMInterlockedLong m_lastError;
    _VM::CString m_localAddress;
    uint16_t m_localPort = 0;
};

class CTCPIPLayer;

class CClientSocket : public VMSocket {
public:
    explicit CClientSocket(CTCPIPLayer* owner) : m_owner(owner) {}
    ~CClientSocket() override;

    VMEvent& GetConnectedEvent() { return m_connected; }
    VMEvent& GetConnectFailedEvent() { return m_connectFailed; }

    // As CTransportLayer::PumpReceive, waiting at most kPumpWaitMs. One
    // caller pumps at a time; a second one gets -1.
    int PumpReceive(uint32_t ms, uint64_t count);
    // The longest one pump waits: the time a disconnect whose unit does not
    // answer its close waits for a pumping caller.
    static constexpr uint32_t kPumpWaitMs = 10;
    uint64_t GetReceiveCount() const { return m_deliveries.load(); }

protected:
    void OnClose(int error) override;
    void OnConnect(int error) override;
    void OnReceive(int error) override;

private:
    static constexpr unsigned int kReceiveBuffer = 64 * 1024;
    // Reads what is pending and hands it to the owner; call under the
    // delivery lock. True when bytes were delivered.
    // At most kMaxReadRounds reads, none once the socket is closing: a unit
    // that floods the link must not keep the reader from its time-outs and
    // its stop. `drained` (when given) tells whether the socket is empty.
    bool ReadPendingLocked(bool* drained = nullptr);
    static constexpr int kMaxReadRounds = 16;

    CTCPIPLayer* m_owner;
    VMEvent m_connected{false, false};
    VMEvent m_connectFailed{false, false};
    // One reader at a time, from the read to the delivery (a pumping caller
    // holds it while it waits in its read), so that the engine gets the
    // chunks in the order the socket gave them.
    std::mutex m_deliveryLock;
    std::atomic<uint64_t> m_deliveries{0};
    unsigned char* m_buffer = nullptr;  // lives as long as the socket
};

class CTCPIPLayer : public CTransportLayer {
public:
    CTCPIPLayer();
    ~CTCPIPLayer() override;

    // Given a _VMTCPIPConnectParams: 0, 11 when the socket cannot be made or
    // the unit refuses, 8 when the unit does not answer within
    // "TCPIPSocketConnectTimeout" (or the client's shutdown event is set).
    long Connect(const void* parameters) override;
    // 3 when not connected.
    long Disconnect() override;
    // 11 when a send fails, or when it would wait for room after AbortSends.
    long Send(const void* bytes, unsigned int length) override;
    void AbortSends() override { m_sendsAborted = true; }
    uint64_t GetReceiveCount() const override { return m_socket.GetReceiveCount(); }
    int PumpReceive(uint32_t ms, uint64_t count) override { return m_socket.PumpReceive(ms, count); }

    uint16_t GetPort() const { return m_port; }

protected:
    friend class CClientSocket;
    void OnDataReceived(const void* bytes, unsigned int count);
    void OnConnectionClosed();

private:
    CClientSocket m_socket;
    std::mutex m_sendLock;  // one block at a time, even when the socket takes it in several sends
    std::atomic<bool> m_sendsAborted{false};
    uint16_t m_port = 10000;
};

// The TCP port kept per unit address (the LAN settings dialog).
class VMIPPool : public VMObject {
public:
    // Stores the port kept for the dotted IPv4 address (10000 when none);
    // returns 1. A text that is no IPv4 address has no port of its own.
    int GetPort(const char* address, unsigned short* port);
    // 0 for a text that is no IPv4 address.
    int SetPort(const char* address, unsigned short port);

protected:
    _VM::CString GetDeviceName() const { return "QM-ORV200"; }
};
