// The console's one core object and the main frame's view of it.
//
// The core object is created at static initialisation and initialised by
// the start-up with the main frame as its message target (notification kind
// 1, message 1025). While the core library lacks engines of later
// subsystems it cannot be initialised; the console then runs off line with
// no core (CoreAvailability says why) instead of pretending to connect.
#pragma once

#include "console/shell/frame_logic.h"

#include "core/foundation/ostrell.h"

#include <string>
#include <vector>

namespace radurad {

// A counted reference to the one core object; empty after ShutdownCore.
SPtr<ZAZEZIZUDIZuro> GetCore();
// Shuts the core object down and drops the global's reference.
void ShutdownCore();
// Makes a new core when an exit before ended the last one (a second start in
// one process); true when there is a core.
bool EnsureCore();

// The engines the core library cannot create yet (their factories are not
// registered); empty when the core can be initialised.
std::vector<std::string> MissingCoreEngines();

// Initialises the core with notification kind 1: message 1025 posted to
// target, and the console's shutdown event. 0 on success, else the core's
// result code.
long InitializeCoreForFrame(platform::MessageTarget* target);

// Sets the shutdown event the core was given: every wait of the core ends
// at once (a connection start included). The console's exit sets it through
// ShutdownCore; the connecting window's Cancel through this.
void CancelCoreWaits();
// Lets the core wait again after a Cancel; nothing once the core shuts down.
void ResumeCoreWaits();

struct DocumentServices;
// Gives a document's services the core object: its transport engine, the
// core itself, and the cancel and resume of its waits.
void AddCoreServices(DocumentServices& services);

// The longest the user-interface thread waits for a connection start or a
// disconnect in progress before it gives up its own disconnect.
constexpr unsigned long kUiDisconnectWaitMs = 1000;

// The frame's link to the core object.
class OstrellCoreLink : public FrameCoreLink {
public:
    // initialised: false while the console runs without a usable core.
    explicit OstrellCoreLink(bool initialised = false) : m_initialised(initialised) {}
    void setInitialised(bool initialised) { m_initialised = initialised; }
    bool Exists() override;
    int32_t GetNextNotification() override;
    void WakeForWaitingCodes() override;
    int32_t ReceiveNotification(uint32_t& apCode) override;
    int32_t GetPCNotification(ProgressNotice& out) override;
    bool IsConnected() override;
    bool LinkClosed() override;
    int32_t Disconnect(int32_t tellUnit) override;
    std::string GetLastConnectError() override;
    bool LastConnectRefusedLogin() override;
    intptr_t ReferencedObject(uintptr_t which) override;
    // The play and record engine: the unit's hang-up reaches it, and a call
    // still up is hung up (stopped first, waited for within the receive
    // time-out) before the console leaves the unit.
    bool HasPlayRecordEngine() override;
    void OnCallDisconnected() override;
    void SyncDisconnect() override;

private:
    bool m_initialised;
};

}  // namespace radurad
