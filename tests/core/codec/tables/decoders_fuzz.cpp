// Every decoder of the schedule, time-frame, class-of-service, service-group,
// group, mailbox and caller-name codecs must take any record bytes (and the
// schedule reader any stream) without reading or writing outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/codec/cos.h"
#include "core/codec/defaults.h"
#include "core/codec/servicegroup.h"
#include "tests/core/codec/tables/mailbox_fixture.h"

namespace {

// The input's bytes in a buffer of exactly `size` bytes (the rest 0xFF).
std::vector<uint8_t> Record(const uint8_t* data, size_t length, size_t size) {
    // Short input leaves the tail at 0xFF and long input is cut at `size`: 3 bytes for a size of
    // 56 give those 3 and 53 of 0xFF. The vector holds no more than the record, so a decoder
    // reading one byte too far leaves its elements.
    std::vector<uint8_t> out(size, 0xFF);
    std::memcpy(out.data(), data, std::min(length, size));
    return out;
}

}  // namespace

// The first byte picks the codec, the second the record version, and the rest becomes the record
// or stream. An input of 04 02 plus data decodes a group table in the layout of version 20.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t which = data[0] % 10;
    // A remainder of 0, 1 or 2 gives version 10, 11 or 20, so the byte 7 means 11. Only the
    // service-group, group and mailbox cases use it.
    const uint8_t version = (data[1] % 3 == 0) ? 10 : (data[1] % 3 == 1) ? 11 : 20;
    data += 2;
    size -= 2;
    CEncoderDecoder codec;
    switch (which) {
        case 0: {
            CMemoryStream stream(true);
            if (size) stream.Write(data, static_cast<uint32_t>(size));
            // Without the rewind Load would start behind the bytes just written.
            stream.SeekToBegin();
            CTimeSchedule schedule;
            // Saving is tried only after a successful load, so Save runs on names, counts and
            // times that came from arbitrary bytes.
            if (schedule.Load(stream.GetStream())) {
                CMemoryStream out(true);
                schedule.Save(out.GetStream());
            }
            break;
        }
        case 1: {
            auto rec = Record(data, size, 2 * 7 * 4);
            CParametersNode node;
            node.SetParameterDescriptor(new CParameterDescriptor());
            // This record has 140 bytes, unlike `rec` with its 56. The temporary vector lives
            // until the end of the statement, so the pointer holds for the whole call.
            vpcodec::DecodeTimeFrameDLB(&node, reinterpret_cast<const tmfrm_inf*>(Record(data, size, 140).data()));
            vpcodec::DecodeTimeFrameEM(&node, reinterpret_cast<const mwn_tm_scdul*>(rec.data()));
            vpcodec::DecodeTimeFrame12(&node, reinterpret_cast<const mwn_tm_scdul*>(rec.data()));
            mwn_tm_scdul back[14];
            // Encodes whatever the decoders left in the node; `back` has 14 entries, the same 2 *
            // 7 as in the size of `rec`.
            vpcodec::EncodeTimeFrame12(back, &node);
            break;
        }
        case 2: {
            auto rec = Record(data, size, cls_srv_inf::kSize);
            codec2test::MailboxFixture unused;  // registers the path names
            CParametersTree tree;
            CParametersNode* top = codec2test::AddNode(tree, nullptr, 122);
            for (int i = 0; i < 14; ++i) codec2test::AddChoice(tree, top, {11, 12, 13});
            CParametersNode* options = codec2test::AddNode(tree, nullptr, 128);
            for (int i = 0; i < 20; ++i) codec2test::AddChoice(tree, options, {107, 108});
            vpcodec::DecodeClassOfService(reinterpret_cast<const cls_srv_inf*>(rec.data()), &tree);
            break;
        }
        case 3: {
            auto rec = Record(data, size, cllsrv::kSize);
            CParametersTree tree;
            CParametersNode* top = codec2test::AddNode(tree, nullptr);
            codec2test::AddChoice(tree, top, {198, 199, 200, 201, 202, 203});
            CParametersNode* call = codec2test::AddNode(tree, top);
            for (int t = 0; t < 4; ++t) {
                CParametersNode* tm = codec2test::AddNode(tree, call);
                codec2test::AddNumber(tree, tm);
                CParametersNode* group = codec2test::AddNode(tree, tm);
                for (int o = 0; o < 4; ++o) codec2test::AddNode(tree, group, 0, codec2test::kText, ParamAttr::kOption);
                codec2test::AddChoice(tree, tm, {193, 194, 195});
                codec2test::AddChoice(tree, tm, {196, 197});
                codec2test::AddNumber(tree, tm);
            }
            codec2test::AddNode(tree, top);
            codec2test::AddChoice(tree, top, {105, 106});
            // The view is built on the bytes of `rec`, which therefore has to stay in scope until
            // the decoder returns.
            TServiceGroup view(rec.data(), version);
            vpcodec::DecodeServiceGroup(&view, &tree);
            break;
        }
        case 4: {
            const auto layout = vpcodec::MailboxGroupLayout(version);
            // The buffer size follows the version: 2 bytes plus 20 times layout.size, so the
            // layout must be known first.
            auto rec = Record(data, size, 2 + 20 * static_cast<size_t>(layout.size));
            GroupList groups;
            vpcodec::DecodeGroupTable(rec.data(), layout, groups, true);
            break;
        }
        case 5: {
            CMemoryStream stream(true);
            if (size) stream.Write(data, static_cast<uint32_t>(size));
            stream.SeekToBegin();
            CMemberRecordList list;
            list.Load(stream.GetStream());
            break;
        }
        case 6:
        case 7: {
            // One holder for every input: building the three trees costs more than decoding.
            static codec2test::MailboxFixture f;
            auto rec = Record(data, size, mbx_tbl_inf::kSize);
            // `f` is static, so a decode starts from the box as earlier inputs left it. After a
            // successful decode the box is encoded back over the same record, for the same
            // version.
            if (codec.DecodeMailboxParameters(TMailboxRecord(rec.data(), version), f.box.get())) {
                auto admi = codec2test::MakeAdmi(version);
                codec.EncodeMailboxParameters(TMailboxRecord(rec.data(), version), f.box.get(), admi.get());
            }
            break;
        }
        case 8: {
            auto rec = Record(data, size, sys_cid_name_inf::kSize);
            CallerNameList items;
            codec.DecodeSystemCallerNameAnnouncement(reinterpret_cast<sys_cid_name_inf*>(rec.data()), items);
            break;
        }
        // `which` is a remainder of 10, so this branch is the value 9.
        default: {
            auto rec = Record(data, size, sys_trace_inf::kSize);
            SystemTraceSettings settings;
            codec.DecodeSystemTraceInfo(&settings, reinterpret_cast<sys_trace_inf*>(rec.data()));
            break;
        }
    }
    // No result is compared; a run fails only through a crash or a sanitizer report.
    return 0;
}
