// Decode and encode all 1,024 mailboxes of a full unit, and write and read back
// the PBX default values of the administration table, in each layout.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/admin.h"
#include "core/codec/defaults.h"
#include "tests/core/codec/tables/mailbox_fixture.h"
#include "tests/core/codec/tables/system_fixture.h"

namespace {

constexpr int kMailboxes = 1024;

// Decodes each record into one work mailbox and encodes it back into the same bytes, so every pass
// starts from what the one before wrote. Filling the records happens once, before the timed loop.
void MailboxesDecodeEncode(benchmark::State& state) {
    const auto version = static_cast<unsigned char>(state.range(0));
    // Layout 20 has its own record size; 10 and 11 share the older structure.
    const size_t size = version == 20 ? mbx_tbl_inf::kSize : mbx_tbl_inf_v1_1::kSize;
    CEncoderDecoder codec;
    auto admi = codec2test::MakeAdmi(version);
    std::vector<std::vector<uint8_t>> records(kMailboxes, std::vector<uint8_t>(size, 0xFF));
    {
        codec2test::MailboxFixture source;
        source.Fill();
        for (int i = 0; i < kMailboxes; ++i) {
            // Gives every record a different number, from 100 for the first to 1123 for the last.
            codec2test::Set(source.number, std::to_string(100 + i));
            codec.EncodeMailboxParameters(TMailboxRecord(records[i].data(), version), source.box.get(), admi.get());
        }
    }
    codec2test::MailboxFixture work;
    for (auto _ : state) {
        for (auto& record : records) {
            codec.DecodeMailboxParameters(TMailboxRecord(record.data(), version), work.box.get());
            codec.EncodeMailboxParameters(TMailboxRecord(record.data(), version), work.box.get(), admi.get());
        }
        // Makes the compiler treat the record bytes as read, so the encoder's writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // One item is one mailbox decoded and encoded, so the rate is in mailboxes per second.
    state.SetItemsProcessed(state.iterations() * kMailboxes);
}
BENCHMARK(MailboxesDecodeEncode)->Arg(10)->Arg(11)->Arg(20)->Unit(benchmark::kMillisecond);

void AdministrationDefaults(benchmark::State& state) {
    const auto version = static_cast<unsigned char>(state.range(0));
    CEncoderDecoder codec;
    auto admi = codec2test::MakeAdmi(version);
    CParametersTree list;
    for (int row = 1; row <= vpcodec::kDefaultRows; ++row) {
        // Rows 67 and 69 are choices among 72, 73 and 74. The others are text holding the row's
        // last digit, so row 68 gets "8" and row 70 gets "0".
        CParametersNode* n = (row == 67 || row == 69) ? codec2test::AddChoice(list, nullptr, {72, 73, 74})
                                                      : codec2test::AddNode(list, nullptr, 0, codec2test::kText);
        if (row != 67 && row != 69) codec2test::Set(n, std::to_string(row % 10));
    }
    CParametersTree::RegisterTextId(901, "IDRecStBeepTone1");
    CParametersTree hardware;
    CParametersNode* group = codec2test::AddNode(hardware, nullptr);
    // Only the first of the eleven nodes carries the text id registered above; the other ten have
    // id 0.
    for (int i = 0; i < 11; ++i) codec2test::AddNode(hardware, group, i == 0 ? 901 : 0, codec2test::kInt);
    for (auto _ : state) {
        // Encoding comes first, so the decode below works on a table that already holds the
        // defaults.
        benchmark::DoNotOptimize(codec.EncodeDefaultParameters(admi.get(), &list));
        benchmark::DoNotOptimize(codec.DecodeDefaultParameters(admi.get(), &hardware));
    }
}
BENCHMARK(AdministrationDefaults)->Arg(10)->Arg(11)->Arg(20);

}  // namespace

namespace {

void AdministrationTableDecodeEncode(benchmark::State& state) {
    const auto version = static_cast<unsigned char>(state.range(0));
    const unsigned long model = 3;
    CEncoderDecoder codec;
    auto admi = std::make_unique<_ADMIEX>();
    // The fill must come before the version and the model are set, or it would overwrite them.
    std::memset(admi.get(), 0xFF, sizeof *admi);
    admi->version = version;
    PutLE16(admi->image, static_cast<uint16_t>(model));
    auto source = codec2test::BuildSystem(version, model, true);
    // Encoded once from the filled tree, so the first timed decode finds real values; the work
    // tree is built without them and gets its values from that decode.
    codec.EncodeSystemParametersTree(admi.get(), source.get());
    auto work = codec2test::BuildSystem(version, model, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.DecodeSystemParametersTree(admi.get(), work.get()));
        benchmark::DoNotOptimize(codec.EncodeSystemParametersTree(admi.get(), work.get()));
    }
}
BENCHMARK(AdministrationTableDecodeEncode)->Arg(10)->Arg(11)->Arg(20);

}  // namespace
