// A backup of every item of the simulator's full unit through the backup
// engine (item files and history records included), next to a bare
// stop-and-wait transfer of the same bytes as one item in the same run; and
// appending to and reading a history of 50,000 records.

#include <benchmark/benchmark.h>

#include "bench/support/engine_link.h"

#include "console/backup/backup_engine.h"
#include "console/backup/history.h"
#include "console/backup/history_list_model.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"

#include <chrono>
#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Outside the 101 to 110 range that Setup installs and the backup selects, so the bare transfer's
// item has a key of its own.
constexpr uint32_t kBareMailbox = 99999;

// Sets each variable only when the environment lacks it, so folders chosen by the caller win. The
// process id in the path keeps runs side by side apart. Later calls find both variables set and
// change nothing, so every benchmark can call it first.
void PrivateFolders() {
    static const std::string base = "/tmp/backup_bench_" + std::to_string(::getpid());
    if (!std::getenv("VP_REGISTRY_DIR")) ::setenv("VP_REGISTRY_DIR", (base + "/registry").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        fs::create_directories(base + "/runtime");
        ::setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    }
}

// Answers at once that the lines are off line, so the timed run holds no wait for them.
struct NoLines : radurad::IBackupLines {
    bool TakeOffline(bool) override { return true; }
    void BringOnline() override {}
};

// The simulator and the engine's connection to it. The order matters: folders first, then handlers
// and items, then the server, and the connection last, since it needs the port the started
// simulator reports. Users check ok before they touch the engine.
struct Setup : benchlink::EngineLink {
    unitsim::Simulator sim;
    std::shared_ptr<unitsim::BackupUnit> unit;
    size_t total = 0;

    Setup() {
        PrivateFolders();
        // Released after the folders are set, so that a configuration instance made earlier under
        // other folders is not kept.
        COstrellConfig::ReleaseInstance();
        unitsim::installMaintenanceHandlers(sim);
        std::vector<uint32_t> mailboxes;
        for (uint32_t m = 101; m <= 110; ++m) mailboxes.push_back(m);
        unit = unitsim::installBackupHandlers(sim, mailboxes);
        // The bare transfer's item: as many bytes as the whole unit's items.
        unit->with([&](unitsim::BackupUnitState& st) {
            // Read before the bare item is added, so the figure covers the unit's own items alone
            // and can then size the bare one.
            total = unitsim::seededBackupBytes(st);
            // The 5 and the mailbox must match what Bare() puts in its request, or the simulator
            // has no such item to send.
            st.items[{5, unitsim::kNoKey, kBareMailbox}] = unitsim::backupPattern(total, 77);
        });
        if (!sim.start()) return;
        StartCore();
        UseLoopback(sim.port());
        Connect();
    }

    // The connection closes before the simulator stops, so the engine is not left talking to a
    // peer that has gone.
    ~Setup() {
        Close();
        sim.stop();
    }

    // The same bytes as one item: request, size, READY, acknowledged packets.
    bool Bare(std::vector<uint8_t>& buffer) {
        CVMCmdMkBkup command(CVMCmdMkBkup::Request);
        command.SetKindOfData(5);
        command.SetMailboxes(kBareMailbox);
        // The engine's calls return zero on success, so any other value ends the transfer as
        // failed.
        if (engine->SendCommand(&command)) return false;
        CVMCmd* raw = nullptr;
        if (engine->ReceiveCommand(&raw, 10000, 0)) return false;
        SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
        auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get());
        // The cast gives null for any other kind of answer, so a refusal and a wrong size both end
        // here, before READY is sent.
        if (!ok || ok->GetSizeOfData() != total) return false;
        // Sized before READY, because the data may follow at once. The buffer is the caller's, so
        // later iterations reuse its memory.
        buffer.resize(total);
        if (engine->SendReady()) return false;
        return engine->ReceiveData(buffer.data(), static_cast<unsigned int>(total), 10000) == 0;
    }
};

// Each iteration runs the backup and then the bare transfer over the same connection. Only the
// backup counts as iteration time; the bare transfer shows in the counters. With 0.6 s of backups
// and 0.5 s of bare transfers in total, ratio is 1.2.
void BM_FullUnitBackup(benchmark::State& state) {
    Setup s;
    if (!s.ok) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("backup_bench_items_" + std::to_string(::getpid()));
    radurad::CBackupSelection selection;
    selection.folder = dir.string();
    selection.flags.fill(1);
    for (uint32_t m = 101; m <= 110; ++m) {
        selection.mailboxes1.push_back(m);
        selection.mailboxes2.push_back(m);
    }
    // The history file lies beside the item folder, not in it, so clearing the folder leaves it
    // alone and the records of all iterations gather in one file.
    radurad::CHistoryDatabase history((dir.string() + "_history.txt"));
    double backupSeconds = 0, bareSeconds = 0;
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        // Every run writes into an empty folder; the clearing happens before t0 and is not timed.
        fs::remove_all(dir);
        fs::create_directories(dir);
        radurad::BackupRunState run;
        radurad::BackupEngineOptions options;
        // A delay before each READY would count as backup time and distort the ratio to the bare
        // transfer.
        options.readyDelayMs = 0;
        // History records are appended from within Run, so their cost falls between t0 and t1.
        radurad::BackupEngine engine(
            s.engine, run, [&](const radurad::BackupHistoryRecord& r) { return history.AppendRecord(r); }, options);
        NoLines lines;
        const auto t0 = Clock::now();
        const radurad::BackupRunResult r = engine.Run(selection, "Bench_1", lines, false, "");
        const auto t1 = Clock::now();
        const bool bare = s.Bare(buffer);
        const auto t2 = Clock::now();
        // Leaves before the sums are updated, so a failed pass adds nothing to them.
        if (!r.completed || !bare) {
            state.SkipWithError("a transfer failed");
            break;
        }
        // Notifications and the transcript are dropped after each pass, outside both timed spans,
        // so they do not pile up over the iterations.
        s.engine->EmptyPCNotificationQueue();
        s.sim.clearTranscript();
        const double backup = std::chrono::duration<double>(t1 - t0).count();
        const double plain = std::chrono::duration<double>(t2 - t1).count();
        backupSeconds += backup;
        bareSeconds += plain;
        state.SetIterationTime(backup);
    }
    fs::remove_all(dir);
    fs::remove(dir.string() + "_history.txt");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.total));
    state.counters["bytes"] = static_cast<double>(s.total);
    // The maximum with 1 avoids a division by zero when no iteration ran. For example, 0.75 s over
    // 3 iterations gives 250 ms.
    state.counters["bare_ms"] = bareSeconds * 1000.0 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["ratio"] = bareSeconds > 0 ? backupSeconds / bareSeconds : 0;
}
// Manual time makes the benchmark report what SetIterationTime was given, leaving out the clearing
// and the bare transfer.
BENCHMARK(BM_FullUnitBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the item name varies, and it repeats every 1,000 records: 12345 gives "Mailbox Messages
// 345".
radurad::BackupHistoryRecord Record(int n) {
    return {"Backup_20240131090407", "Mailbox Messages " + std::to_string(n % 1000), "Completed",
            "31 Jan 2024 09:04:07", "00 h 00 min 03 s"};
}

void BM_HistoryAppend50000(benchmark::State& state) {
    PrivateFolders();
    const std::string path = "/tmp/backup_bench_history_" + std::to_string(::getpid()) + ".txt";
    for (auto _ : state) {
        // Each iteration appends to a new history; removing the old file is part of the measured
        // time.
        fs::remove(path);
        radurad::CHistoryDatabase db(path);
        for (int n = 0; n < 50000; ++n)
            if (!db.AppendRecord(Record(n))) {
                state.SkipWithError("append failed");
                break;
            }
    }
    fs::remove(path);
}
BENCHMARK(BM_HistoryAppend50000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HistoryRead50000(benchmark::State& state) {
    PrivateFolders();
    const std::string path = "/tmp/backup_bench_history_read_" + std::to_string(::getpid()) + ".txt";
    {
        std::string bytes;
        // The file is built through FormatRecord and written in one piece before the timed loop,
        // so the setup does not pay for 50,000 appends.
        for (int n = 0; n < 50000; ++n) bytes += radurad::CHistoryDatabase::FormatRecord(Record(n));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    radurad::CHistoryDatabase db(path);
    for (auto _ : state) {
        const uint32_t count = db.GetRecordCount().value_or(0);
        db.Open();
        radurad::BackupHistoryRecord r;
        // Record numbers start at 1 and include count; a count that could not be had becomes 0 and
        // nothing is read.
        for (uint32_t n = 1; n <= count; ++n) db.ReadRecord(n, count, r);
        db.Close();
        benchmark::DoNotOptimize(r);
    }
    fs::remove(path);
}
BENCHMARK(BM_HistoryRead50000)->Unit(benchmark::kMillisecond);

// The history list as the dialog opens it: a 4 GiB sparse history file is
// refused at once (no record read), and the largest history a file may hold
// opens with the rows of one screen read; the export of that history streams.
// The counters give the process's peak memory (kB), which must stay small.
long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kB. It is the highest value since the process began and never falls, so
    // benchmarks run earlier in the same process count too.
    return usage.ru_maxrss;
}

void BM_HistoryDialogOpensA4GiBSparseFile(benchmark::State& state) {
    PrivateFolders();
    const std::string path = "/tmp/backup_bench_history_sparse_" + std::to_string(::getpid()) + ".txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fclose(f);
    }
    // Extends the empty file to 4,294,967,296 bytes without writing data. The shift is done in
    // uintmax_t because the result does not fit in 32 bits.
    fs::resize_file(path, uintmax_t{4} << 30);
    radurad::CHistoryDatabase db(path);
    for (auto _ : state) {
        radurad::CHistoryListModel model(db);
        if (model.Load() != radurad::CHistoryListModel::State::kTooLarge) state.SkipWithError("not refused");
        benchmark::DoNotOptimize(model.rowCount());
        state.counters["records_read"] = static_cast<double>(model.RecordsRead());
    }
    state.counters["peak_kB"] = static_cast<double>(PeakKilobytes());
    fs::remove(path);
}
BENCHMARK(BM_HistoryDialogOpensA4GiBSparseFile)->Unit(benchmark::kMillisecond);

void BM_HistoryDialogOpensTheLargestHistoryAndExports(benchmark::State& state) {
    PrivateFolders();
    const std::string path = "/tmp/backup_bench_history_max_" + std::to_string(::getpid()) + ".txt";
    const std::string out = path + ".export";
    {
        std::string bytes;
        for (uint32_t n = 0; n < radurad::CHistoryDatabase::kMaxRecords; ++n)
            bytes += radurad::CHistoryDatabase::FormatRecord(Record(static_cast<int>(n)));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    radurad::CHistoryDatabase db(path);
    // Gives each key back as its own text, so the export needs no text table.
    const auto key = [](const std::string& k) { return k; };
    for (auto _ : state) {
        radurad::CHistoryListModel model(db);
        model.Load();
        // One screen of rows, at the end of the list.
        for (int r = model.rowCount() - 40; r < model.rowCount(); ++r)
            for (int c = 0; c < 5; ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
        // Taken after 40 rows of 5 cells, 200 data() calls, and before the export, so it shows
        // what opening the list and drawing one screen cost.
        state.counters["records_read"] = static_cast<double>(model.RecordsRead());
        // The model read through this same db object, so it is closed before the export uses it.
        db.Close();
        if (!db.ExportText(out, key)) state.SkipWithError("export failed");
    }
    state.counters["peak_kB"] = static_cast<double>(PeakKilobytes());
    fs::remove(path);
    fs::remove(out);
}
BENCHMARK(BM_HistoryDialogOpensTheLargestHistoryAndExports)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
