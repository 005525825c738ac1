// Reading the administration table from the unit simulator through the
// transport engine: over TCP, and over USB (the access library, the driver
// module and the simulated bus, whose unit forwards its messages to the same
// simulator) in the same run.

#include <benchmark/benchmark.h>

#include "bench/support/engine_link.h"

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "core/transport/usblayer.h"
#include "tools/unitsim/simulator.h"
#include "usb/driver/host/host.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// params.block points at usb and usb.device at device, both members of this object, so a Link must
// stay where it was built for as long as the engine uses it.
struct Link : benchlink::EngineLink {
    unitsim::Simulator sim;
    VMUSBDevice device;
    _VMUSBConnectParams usb;

    explicit Link(bool overUsb) {
        // A private registry and runtime folder: the user's are never touched.
        static const std::string dir = "/tmp/usb_bench_" + std::to_string(::getpid());
        ::setenv("VP_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("VP_USB_LIBUSB", "0", 1);
        // Dropped only after the variables are set, so that a configuration made under the old
        // environment is not carried into this run.
        COstrellConfig::ReleaseInstance();
        // Nothing has been connected at this point; the benchmark learns of it from link.ok.
        if (!sim.start()) return;
        StartCore();
        if (overUsb) {
            const std::string unit = "port=" + std::to_string(sim.port()) + ",serial=BENCH,packet=64";
            ::setenv("VP_USB_SIMBUS", unit.c_str(), 1);
            // The bus description needs the simulator's port, so the scan can only come after
            // sim.start() and the setenv above.
            usbhost::Rescan();
            device.model = "QM-ORV200";
            // The model, an underscore and the serial given to the simulated bus: QM-ORV200 and
            // BENCH.
            device.identity = "QM-ORV200_BENCH";
            usb.device = &device;
            params.kind = VM_CONNECT_USB;
            params.block = &usb;
        } else {
            UseLoopback(sim.port());
        }
        Connect();
    }

    // The link is closed while the simulator still runs, and the bus is scanned again once its
    // unit is gone.
    ~Link() {
        Close();
        sim.stop();
        ::setenv("VP_USB_SIMBUS", "", 1);
        usbhost::Rescan();
    }
};

void ReadAdministrationTable(benchmark::State& state, bool overUsb) {
    Link link(overUsb);
    if (!link.ok) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    const size_t size = link.sim.table(0)->size();
    for (auto _ : state) {
        CVMCmdRead read(0);
        CDataBuffer buffer;
        // Comparing the size keeps a short read from passing as a fast one.
        if (link.engine->ReadTable(&read, buffer, 10000) != 0 || buffer.GetSize() != size) {
            state.SkipWithError("the read failed");
            return;
        }
        // Emptied on each pass so that notifications and the transcript do not pile up with the
        // iterations; the time this takes is part of the measured figure.
        link.engine->EmptyPCNotificationQueue();
        while (link.core->GetNextNotification() != -1) {}
        link.sim.clearTranscript();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["table_bytes"] = static_cast<double>(size);
}

void BM_AdminTableOverTcp(benchmark::State& state) {
    ReadAdministrationTable(state, false);
}
void BM_AdminTableOverUsb(benchmark::State& state) {
    ReadAdministrationTable(state, true);
}

BENCHMARK(BM_AdminTableOverTcp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdminTableOverUsb)->Unit(benchmark::kMillisecond);

}  // namespace
