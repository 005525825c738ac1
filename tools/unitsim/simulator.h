// A simulated unit served over loopback TCP: the test peer of the transport
// engine and a demonstration unit. It listens on 127.0.0.1 only.
//
// One thread serves every connection from one epoll set; each connection is a Session (unit.h)
// with its own protocol state, all sharing the unit's tables, settings, fault
// switches, handlers and transcript. Calls from other threads are handed to
// that thread and wait until it ran them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/unitsim/unit.h"

struct epoll_event;

namespace unitsim {

class Simulator : public Unit {
public:
    explicit Simulator(Config config = {});
    ~Simulator() override;

    // Binds 127.0.0.1 on Config::port (0: a free port) and starts serving.
    // False when the layout is unknown or the port cannot be bound.
    bool start();
    uint16_t port() const { return m_port.load(); }
    bool running() const { return m_running.load(); }
    // Closes every connection and the port and joins the thread.
    void stop();

    // Sent to every open connection; each returns how many connections got it.
    size_t sendNotification(uint32_t code, Bytes data = {});
    size_t sendTrace(std::string_view text);
    size_t sendPacket(uint16_t type, Bytes payload);
    size_t sendRaw(Bytes bytes);  // written as given, in one write
    // Closes every open connection at once (the link breaks).
    size_t dropConnections();

    size_t openSessions() const;
    size_t acceptedSessions() const;
    // Waits until exactly `open` connections are open.
    bool waitForOpenSessions(size_t open, std::chrono::milliseconds timeout) const;

protected:
    void onFaultsChanged(const Faults& before, const Faults& after) override;

private:
    struct Connection;
    void loop();
    size_t runOnLoop(std::function<size_t()> task);
    size_t forEachSession(const std::function<void(Session&)>& fn);
    void wake();
    bool openListener();
    void closeListener();
    void syncListener();
    void watch(Connection& c);
    void applyConnectMode(ConnectMode mode);
    void acceptPending();
    int waitForEvents(::epoll_event* events, int max, std::optional<std::chrono::steady_clock::time_point> wakeAt);
    void readFrom(Connection& c);
    void writeTo(Connection& c);
    void closeConnection(Connection& c);
    void updateCounts();

    std::atomic<uint16_t> m_port{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::atomic<std::thread::id> m_loopId{};
    int m_listenFd = -1;
    int m_fillerFd = -1;  // own connection that fills the accept queue (NeverAccept)
    int m_wakeFd = -1;
    int m_epollFd = -1;
    int m_polledListenFd = -1;       // the listener as registered with m_epollFd
    bool m_pwait2 = true;            // epoll_pwait2 is available (finer time-outs)
    size_t m_reportedOpen = 0;       // m_open as last published by the loop
    FaultsView m_faultsView{*this};  // read on the loop thread only
    ConnectMode m_mode = ConnectMode::Accept;
    int m_nextSessionId = 1;
    std::vector<std::unique_ptr<Connection>> m_conns;

    std::mutex m_taskMu;
    std::vector<std::function<void()>> m_tasks;
    bool m_tasksOpen = false;  // tasks are taken (between start and stop)

    mutable std::mutex m_countMu;
    mutable std::condition_variable m_countCv;
    size_t m_open = 0;
    size_t m_accepted = 0;
};

}  // namespace unitsim
