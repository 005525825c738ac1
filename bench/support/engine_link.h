// A core and its transport engine connected to the simulated unit, as the
// benchmarks use it: no notifications, the default login. A benchmark that
// owns the simulator calls Close() before it stops the simulator.
#pragma once

#include "core/foundation/ostrell.h"
#include "core/transport/transportengine.h"

#include <cstdint>

namespace benchlink {

struct EngineLink {
    SPtr<ZAZEZIZUDIZuro> core;
    SPtr<CTransportEngine> engine;
    _OstrellInitParams init;
    _VMTCPIPConnectParams tcp;
    _VMConnectParams params;
    bool ok = false;

    void StartCore() {
        init.notificationKind = OSTRELL_NOTIFY_NONE;
        core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
        core->Initialize(&init);
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());
    }
    void UseLoopback(uint16_t port) {
        tcp.SetAddress("127.0.0.1");
        tcp.port = port;
        params.kind = VM_CONNECT_TCPIP;
        params.block = &tcp;
    }
    bool Connect() {
        params.SetPassword("");
        params.SetLoginCode("kbe_worn");
        ok = engine->Connect(&params) == 0;
        return ok;
    }
    void Close() {
        if (engine) engine->Disconnect(0);
        engine.Reset();
        if (core) core->Shutdown();
        core.Reset();
    }
    ~EngineLink() { Close(); }
};

}  // namespace benchlink
