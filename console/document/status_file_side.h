// The console's side of the status files it shares with the unattended
// backup program: it says that it runs (from its start to its end) and
// whether it holds the unit, and it answers the program's request for the
// unit. The question to the administrator is asked only when the host says
// it may be (the main loop with no modal window open); while a unit
// operation is under way the request is refused without a question. Every
// call runs on the console's main thread; the file accesses take the shared
// status lock for one read-change-write each.
#pragma once

#include "schedbackup/engine/status_files.h"

#include <functional>
#include <memory>
#include <string>

namespace radurad {

class CStatusFileSide {
public:
    struct Host {
        // The console holds the unit (its link is up).
        std::function<bool()> connected;
        // A unit operation (a write, a transfer) is under way.
        std::function<bool()> busy;
        // The question may be asked now: the main loop, no modal window.
        std::function<bool()> mayAsk;
        // Asks whether to hand the unit over; true for Yes.
        std::function<bool()> askHandOver;
        // Disconnects cleanly from the unit.
        std::function<void()> disconnect;
    };

    CStatusFileSide(Host host, const tressavel::DataFolder& folder = tressavel::DataFolder());
    ~CStatusFileSide();  // End()

    // The console runs: its block is written, with the link as it is. When
    // the status lock cannot be made at all the side stays off and
    // LockProblem() names the lock file and the reason.
    void Start();
    const std::string& LockProblem() const { return m_lockProblem; }
    // The console ends: running and connected become 0. Idempotent.
    void End();
    // One pass: follows the link, then answers a pending request.
    void Poll();

    bool Asking() const { return m_asking; }
    // Yes was answered while the console was at work (an Apply that began
    // under the question): the unit goes once that work has ended.
    bool HandOverPending() const { return m_handOverPending; }

private:
    // Whether the console is free to let the unit go now.
    bool Idle() const;
    // Disconnects when asked to and answers the request.
    void FinishRequest(bool handOver);

    Host m_host;
    tressavel::ConsoleStatusSide m_side;
    std::string m_lockProblem;
    bool m_started = false;
    bool m_connected = false;
    bool m_asking = false;
    bool m_handOverPending = false;
};

}  // namespace radurad
