// The line status dialog without its widgets: the status of the unit's 24
// ports, refreshed while the dialog is open, and the commands that take
// ports off line and put them back on line through the document's line
// operations. One request runs at a time; what the user asks for meanwhile
// is queued (one open, one close, the dialog's own close). A port the
// administrator took out of service stays out of service when the dialog
// ends; the dialog ends only once its running request has completed.
#pragma once

#include "console/document/line_operations.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ports {

class CLineStatusLogic {
public:
    enum State : uint8_t { kClosing = 1, kOpening = 2, kRefreshing = 4, kIdle = 5 };
    static constexpr int kPortCount = VM_PORT_COUNT;
    static constexpr int kUnknown = -1;

    // What the dialog asks of the document.
    struct Operations {
        std::function<bool(radurad::LineStatusRequest*)> requestStatus;
        std::function<void(radurad::LinesOnlineRequest&)> setOnline;
        std::function<void(radurad::LinesOfflineRequest&)> setOffline;
        std::function<bool()> connected;
    };

    CLineStatusLogic(Operations ops, platform::MessageTarget* window);

    // The port rows (the names of the hardware tree's port nodes, port 0 first).
    void SetPorts(std::vector<std::string> names);
    int PortCount() const { return static_cast<int>(m_names.size()); }
    const std::string& PortName(int port) const { return m_names[port]; }
    // The last status code of a port, kUnknown before the first read.
    int Status(int port) const { return port >= 0 && port < kPortCount ? m_status[port] : kUnknown; }
    // The text key and image of a status code (0-10); null / -1 for others.
    // The keys are read from kStatusSection.
    static constexpr const char* kStatusSection = "MENU.IDR_MENU_FUNCTION";
    static const char* StatusKey(int code);
    static int StatusImage(int code);
    // Ports with status 5, 9 or 10 are left out of the commands on the
    // selected port.
    static bool IsLocked(int code) { return code == 5 || code == 9 || code == 10; }

    State GetState() const { return m_state; }
    // The first refresh; then one on every tick of the timer while idle.
    void Start() { OnTimer(); }
    void OnTimer();

    // The commands (selected: the selected port, -1 none; all: every port).
    void OpenLines(bool all, int selected);
    void CloseLines(bool all, int selected);
    bool CanOpen(bool all, int selected) const;
    bool CanClose(bool all, int selected) const;

    // The user closes the dialog: true when it may end now (no request is
    // running); otherwise the close waits for the running request and
    // `ShouldEnd` says when.
    bool RequestEnd();
    bool ShouldEnd() const { return m_endNow; }

    // Completions (the window's messages 1124, 1125, 1126).
    void OnStatusRead(long result);
    void OnLinesOnline();
    void OnLinesOffline();

    // Ports this dialog took off line that have not come back.
    std::vector<int> PortsLeftOffline() const;

    // The record a status read fills (the window copies a read into it).
    radurad::LineStatusRequest& StatusRequest() { return m_statusRequest; }
    // For the window's own loop: the dialog ended (it answers nothing more).
    void Ended() { m_ended = true; }

private:
    enum Action : uint8_t { kQueueClose = 1, kQueueOpen = 2, kQueueEnd = 3 };
    bool Connected() const { return m_ops.connected && m_ops.connected(); }
    void Queue(Action action, bool all, int selected);
    bool Has(Action action) const;
    void RunQueue();
    void RunOpen(const std::array<uint32_t, kPortCount>& ports);
    void RunClose(const std::array<uint32_t, kPortCount>& ports);
    std::array<uint32_t, kPortCount> Selection(bool all, int selected) const;

    Operations m_ops;
    std::vector<std::string> m_names;
    std::array<int, kPortCount> m_status;
    std::array<bool, kPortCount> m_takenOffline{};
    State m_state = kIdle;
    std::vector<Action> m_queue;
    std::array<uint32_t, kPortCount> m_pendingOpen{};
    std::array<uint32_t, kPortCount> m_pendingClose{};
    radurad::LineStatusRequest m_statusRequest;
    radurad::LinesOnlineRequest m_onlineRequest;
    radurad::LinesOfflineRequest m_offlineRequest;
    bool m_endNow = false;
    bool m_ended = false;
};

}  // namespace ports
