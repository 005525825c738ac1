// The document's table groups against the unit simulator over loopback.
//
// BM_ReadAllGroups: a full unit's groups 0, 1, 3 and 4 read by the document
// (one work item per group under a window-free progress window, every table
// decoded into its model), next to the bare stop-and-wait transfers of the
// same tables through the same connection in the same run; the counters give
// both times and their ratio.
// BM_WriteOneMailbox: one mailbox changed, encoded and written with the
// group-0 writer (lines taken off line and put back, as on a unit).
#include "console/tables/cos_parameters.h"
#include "console/document/table_groups.h"

#include <benchmark/benchmark.h>

#include "console/document/raduraddoc.h"
#include "console/schema/node_table.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "console/shell/text_engine.h"
#include "core/engines/utility.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_groups.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace radurad;
using Clock = std::chrono::steady_clock;

// The tables the four groups read, in the document's order.
constexpr uint32_t kGroupTables[] = {1, 9, 3, 4, 14, 2, 6, 7, 8, 5, 15};

// Empties the tree, then builds it from a flat list in which the first argument of a row is the
// index of its parent, -1 for the root. The result is 23 rows: the entry, its two texts, and four
// transfer groups of five rows each.
void BuildRouteTemplate(CParametersTree& tree) {
    tree.DeleteAllItems();
    std::vector<schema::NodeDef> rows = {schema::Group(-1, 1, "Entry"), schema::TextNode(0, 2, "Number", ""),
                                         schema::TextNode(0, 3, "Description", "", 20)};
    for (int g = 0; g < 4; ++g) {
        // Taken before the push, so it is the index the transfer row is about to get: 3, 8, 13 and
        // 18. The four rows below it use that index as their parent, so nothing may be pushed in
        // between.
        const int group = static_cast<int>(rows.size());
        rows.push_back(schema::Group(0, 10 + g, "Transfer"));
        rows.push_back(schema::Group(group, 20, "None").WithEditor(schema::Editor::kOptionFirst).State(1));
        for (int o = 1; o < 4; ++o) rows.push_back(schema::TextNode(group, 20 + o, "Option", "").WithEditor(0x5));
    }
    schema::BuildNodes(tree, rows);
}

// Answers 1 to every message at once, so a run never waits for a user.
class Boxes : public MessageBoxService {
public:
    int Show(const std::string&, uint32_t) override { return 1; }
};

// Everything a connected document needs, in one process: the simulator, the core with its
// transport, the UI queue and the document. The document is given pointers to the queue's frame
// and to the boxes, and several callbacks capture this, so a Setup must stay at its address while
// the document is in use.
struct Setup {
    unitsim::Simulator sim{config()};
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::GroupWrites> writes;
    SPtr<ZAZEZIZUDIZuro> core;
    SPtr<CTransportEngine> transport;
    SPtr<CUtilityEngine> utility;
    _OstrellInitParams init;
    UiQueue ui;
    Boxes boxes;
    std::unique_ptr<CRaduradDoc> doc;
    bool ok = false;

    // The layout must agree with the 10 passed to LoadRealisticUnit in the constructor.
    static unitsim::Config config() {
        unitsim::Config c;
        c.layout = 10;
        return c;
    }

    // Builds the parts in the order they depend on each other. Any early return leaves ok false,
    // and the benchmarks check it before they touch the document, which is still null then.
    Setup() {
        // A private registry and data folder: the user's settings stay untouched.
        if (!std::getenv("VP_REGISTRY_DIR")) {
            // The process id keeps runs at the same time apart. When the caller has set
            // VP_REGISTRY_DIR, none of the three folders is changed.
            static std::string dir = "/tmp/document_bench_" + std::to_string(::getpid());
            ::setenv("VP_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        }
        if (!std::getenv("VP_LANG_DIR")) ::setenv("VP_LANG_DIR", DOCUMENT_BENCH_LANG_DIR, 1);
        COstrellConfig::ReleaseInstance();
        if (!StartTextEngine()) return;
        if (!unitsim::LoadRealisticUnit(sim, 10)) return;
        // The handlers are installed before the simulator starts, so they are in place for the
        // first command. The returned pointers are kept for the life of the Setup.
        maintenance = unitsim::installMaintenanceHandlers(sim);
        writes = unitsim::installGroupHandlers(sim);
        if (!sim.start()) return;
        BuildRouteTemplate(g_CallerIdRouteTemplate);
        BuildRouteTemplate(g_DidRouteTemplate);
        BuildRouteTemplate(g_PinRouteTemplate);
        init.notificationKind = OSTRELL_NOTIFY_NONE;
        core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
        core->Initialize(&init);
        transport = core->GetTransportEngine();
        utility = SPtr<CUtilityEngine>::Adopt(new CUtilityEngine());
        utility->SetOstrell(core.get());
        // Stands in for the main window's message handling. A request for core object 1 gets the
        // utility engine as an integer, with a reference added first for the receiver; any other
        // message is answered with 1.
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
            if (msg == frame_msg::kGetCoreObject && w == 1) {
                utility->AddRef();
                return reinterpret_cast<intptr_t>(utility.get());
            }
            return 1;
        });
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.messageBox = &boxes;
        s.transport = [this] { return transport; };
        s.decodeAdministration = DecodeWithSystemSchema;
        s.makeProgressView = [this](bool) { return std::make_unique<HeadlessProgressView>(ui); };
        doc = std::make_unique<CRaduradDoc>(s);

        _VMTCPIPConnectParams tcp;
        tcp.SetAddress("127.0.0.1");
        // Read after sim.start(), since the port comes from the running simulator.
        tcp.port = sim.port();
        ConnectParamsPtr params(new _VMConnectParams());
        params->kind = VM_CONNECT_TCPIP;
        params->userLevel = 1;
        params->SetPassword("");
        params->SetLoginCode("kbe_worn");
        params->block = new _VMTCPIPConnectParams(tcp);
        doc->Connect(std::move(params), nullptr);
        // The connection is completed through the UI queue, and no event loop runs here, so the
        // queue is pumped until the document is idle or the limit is reached.
        ok = ui.PumpUntil([&] { return doc->GetOperationState() == opstate::kIdle; }, 10000);
    }

    // Clears the flags first, so that groups read in an earlier iteration are transferred again.
    // Stops at the first group that fails.
    bool ReadAll() {
        doc->ClearGroupFlags();
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings, group::kSystemParameters})
            if (!doc->EnsureGroupRead(g)) return false;
        return true;
    }

    // Fetches the same tables straight through the transport, without decoding them. Returns the
    // total bytes, or 0 as soon as one read fails, which the caller takes as failure.
    size_t ReadBare() {
        size_t bytes = 0;
        for (uint32_t id : kGroupTables) {
            CVMCmdRead read;
            read.SetTableID(id);
            CDataBuffer data;
            if (transport->ReadTable(&read, data, COstrellConfig::GetReceiveTimeout()) != 0) return 0;
            bytes += data.GetSize();
        }
        // Empties the notifications that came in meanwhile, so they do not pile up from one
        // iteration to the next. This falls within the bare time.
        transport->EmptyPCNotificationQueue();
        while (core->GetNextNotification() != -1) {}
        return bytes;
    }
};

// Built on first use and shared by both benchmarks, so there is one connection for the program. It
// is deliberately never deleted, so no destructor runs at exit.
Setup& setup() {
    static auto* s = new Setup();
    return *s;
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_ReadAllGroups(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no connected document");
        return;
    }
    double documentSeconds = 0, bareSeconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!s.ReadAll()) {
            state.SkipWithError("a group read failed");
            return;
        }
        // Taken before the clock is restarted for the bare read, so the two times do not overlap.
        const double document = Seconds(start);
        start = Clock::now();
        bytes = s.ReadBare();
        const double bare = Seconds(start);
        if (bytes == 0) {
            state.SkipWithError("a bare read failed");
            return;
        }
        documentSeconds += document;
        bareSeconds += bare;
        // Only the document's time is reported as the iteration time; the bare time goes into the
        // counters alone.
        state.SetIterationTime(document);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["document_ms"] = documentSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    // Both sums cover the same iterations, so their quotient equals that of the means: 30 ms
    // against 20 ms gives 1.5.
    state.counters["ratio"] = bareSeconds > 0 ? documentSeconds / bareSeconds : 0;
    // The byte count is that of the last bare read, multiplied by the iterations because each one
    // reads the same tables.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Reads all groups before the loop, so the mailbox list is filled when the loop takes entry 5 from
// it.
void BM_WriteOneMailbox(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok || !s.ReadAll()) {
        state.SkipWithError("no connected document");
        return;
    }
    CMailboxList& list = s.doc->Groups().Mailboxes();
    int i = 0;
    for (auto _ : state) {
        {
            // The reference lives in a block of its own because its release must come before the
            // write below, which sends the encoded records.
            CMailboxRef box = list.GetAt(5);
            // Runs from "150" to "189" and then starts again, so each iteration writes a value
            // different from the one before, always three digits long.
            const std::string value = "1" + std::to_string(50 + (i++ % 40));
            box.GetParams()
                ->tree[0]
                .GetParameterDescriptorByID("IDMailboxParam|IDMbxCoveringExt")
                ->SetValue(value.c_str());
            box.GetParams()->changed = 1;
        }  // released: the record is encoded here
        s.doc->MarkGroupDirty(group::kMailboxes);
        // 1 is the result for a completed write; anything else ends the benchmark.
        if (s.doc->WriteChangedGroup(group::kMailboxes) != 1) {
            state.SkipWithError("the write failed");
            return;
        }
    }
}

// With manual time the two seconds count document reads only, so the run itself lasts longer by
// the bare reads.
BENCHMARK(BM_ReadAllGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Timed by the library, so the edit and the encoding count along with the write.
BENCHMARK(BM_WriteOneMailbox)->Unit(benchmark::kMillisecond);

}  // namespace
