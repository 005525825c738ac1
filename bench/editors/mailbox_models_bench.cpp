// The mailbox model over a full unit of 1,024 mailboxes (layout 2.0):
//   DecodeEncodeAll   every mailbox decoded into its trees and encoded back;
//   FindByName        a search by last name over the raw records that finds
//                     nothing (every record read, none decoded);
//   FindByNumber      a search for the last mailbox's number;
//   PurgeDeleted100   cleaning the references after deleting 100 mailboxes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "core/codec/encoderdecoder.h"
#include "outside/mlengine/mlengine.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

// The same layout number goes into the admin record, the version field and the mailbox table, so
// the three describe one unit.
constexpr int kLayout = 20;
constexpr int kMailboxes = 1024;

// Serves the mailbox model's callbacks from its own members. The constructor body fills the admin
// record and the table before it registers the host, so a callback that comes during the later
// setup steps finds both complete.
class BenchHost : public mailboxes::IMailboxHost {
public:
    BenchHost() {
        IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
        engine->Initialize(0, 0);
        const char* dir = std::getenv("VP_LANG_DIR");
        engine->OpenLanguageFile(std::string(dir ? dir : EDITORS_BENCH_LANG_DIR) + "/English.lng");
        schema::RegisterSchemaIds(engine);
        schema::SetMultilanguageEngine(engine);
        engine->Release();

        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(kLayout);
        const unitsim::Bytes* admin = unit.find(unitsim::table::kAdmin);
        // The zero fill comes first because the copy takes the smaller of the two sizes: a shorter
        // admin table leaves zeros behind it, and a longer one is cut at the end of the image.
        std::memset(&m_admi, 0, sizeof m_admi);
        std::memcpy(m_admi.image, admin->data(), std::min(admin->size(), sizeof m_admi.image));
        m_admi.version = kLayout;
        m_table = unitsim::BuildFullMailboxTable(kLayout, kMailboxes);
        mailboxes::SetMailboxHost(this);
        mailboxes::InitMailboxDefaultTrees();
        mailboxes::SetMailboxTemplateRecord(m_table.data());
        m_list.LoadFromTable(m_table.data(), kMailboxes, m_admi.image + mailboxes::kGuidanceOffset);
    }
    CEncoderDecoder* GetEncoderDecoder() override { return &m_codec; }
    _ADMIEX* GetAdminTable() override { return &m_admi; }
    std::string GetDataFilePath(const std::string& name) override { return "/nonexistent/" + name; }
    // Only counts. The count is never reset, so a failure reported earlier in the process, even
    // during setup, also makes DecodeEncodeAll report an error.
    void ReportEncodeFailure(const std::string&) override { ++failures; }

    CMailboxList& list() { return m_list; }
    int failures = 0;

private:
    CEncoderDecoder m_codec;
    _ADMIEX m_admi;
    unitsim::Bytes m_table;
    CMailboxList m_list;
};

BenchHost& Host() {
    // Built on the first call and never deleted, so the registered host pointer stays valid until
    // the process ends. Each benchmark makes its first call before its loop or with the timer
    // paused, which keeps the setup out of the measured time.
    static BenchHost* host = new BenchHost;
    return *host;
}

void DecodeEncodeAll(benchmark::State& state) {
    CMailboxList& list = Host().list();
    for (auto _ : state) {
        for (int i = 0; i < list.GetCount(); ++i) {
            // The reference lives for one turn of the loop, so whatever its destructor does is
            // timed together with the decoding.
            CMailboxRef ref = list.GetAt(i);
            benchmark::DoNotOptimize(ref.GetParams());
        }
    }
    state.counters["mailboxes"] = list.GetCount();
    if (Host().failures) state.SkipWithError("an encode failed");
}
BENCHMARK(DecodeEncodeAll)->Unit(benchmark::kMillisecond);

void FindByName(benchmark::State& state) {
    CMailboxList& list = Host().list();
    for (auto _ : state) benchmark::DoNotOptimize(list.FindByField("Nobody", CMailboxList::kLastName));
}
BENCHMARK(FindByName)->Unit(benchmark::kMicrosecond);

void FindByNumber(benchmark::State& state) {
    CMailboxList& list = Host().list();
    // Gives "1124" for 1,024 mailboxes, as the numbers start at 101. The text is built before the
    // loop, so only the search is timed.
    const std::string last = std::to_string(100 + kMailboxes);
    for (auto _ : state) benchmark::DoNotOptimize(list.FindByNumber(last));
}
BENCHMARK(FindByNumber)->Unit(benchmark::kMicrosecond);

void PurgeDeleted100(benchmark::State& state) {
    std::vector<uint32_t> deleted;
    // The upper bound is exclusive: numbers 101 to 200, which makes 100 mailboxes.
    for (uint32_t n = 101; n < 201; ++n) deleted.push_back(n);
    CMailboxList work;
    for (auto _ : state) {
        // Purging changes the list, so each round starts from a fresh copy of the host's list.
        // Without the copy, later rounds would work on references that are already cleaned. The
        // pause keeps the copying out of the result.
        state.PauseTiming();
        work.CopyFrom(Host().list());
        state.ResumeTiming();
        benchmark::DoNotOptimize(work.PurgeDeletedNumbers(deleted));
    }
}
BENCHMARK(PurgeDeleted100)->Unit(benchmark::kMillisecond);

}  // namespace
