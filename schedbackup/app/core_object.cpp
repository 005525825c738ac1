/*
 * Keeps one counted reference to the core behind a lock and hands out copies, so a caller's core
 * outlives its use even when ExitCore empties the global meanwhile. CreateCore has to come before
 * InitCore, which returns false without a core.
 */
#include "schedbackup/app/core_object.h"

#include "platform/sync.h"

#include <mutex>

namespace tressavel {

namespace {
std::mutex g_coreLock;
SPtr<ZAZEZIZUDIZuro> g_core;
// Set by the core's Shutdown; unnamed, auto reset.
platform::Event g_coreShutdownEvent{false, false};
}  // namespace

void CreateCore() {
    std::lock_guard lk(g_coreLock);
    if (!g_core) g_core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
}

SPtr<ZAZEZIZUDIZuro> GetCore() {
    std::lock_guard lk(g_coreLock);
    return g_core;
}

bool InitCore(platform::MessageTarget* window) {
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_MESSAGE;
    params.messageId = kMsgCoreNotification;
    params.window = window;
    params.shutdownEvent = &g_coreShutdownEvent;
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    if (!core) return false;
    return core->Initialize(&params) == 0;
}

void ExitCore() {
    SPtr<ZAZEZIZUDIZuro> core;
    {
        std::lock_guard lk(g_coreLock);
        // Taken out under the lock but shut down after it, so GetCore is not held up; a second
        // call finds nothing.
        core = std::move(g_core);
        g_core.Reset();
    }
    if (core) core->Shutdown();
}

void DrainCoreNotifications() {
    if (SPtr<ZAZEZIZUDIZuro> core = GetCore())
        while (core->GetNextNotification() != -1) {}
}

}  // namespace tressavel
