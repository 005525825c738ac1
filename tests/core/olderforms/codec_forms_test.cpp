// Each older codec form gives the library operation's result and bytes on
// layout code 10: the same record (or administration table) bytes after the
// call, and the same trees / holders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/codec/admin.h"
#include "core/codec/defaults.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/olderforms.h"
#include "tests/core/codec/tables/mailbox_fixture.h"
#include "tests/core/codec/tables/system_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Goes into the first two bytes of each start table and into BuildSystem, so the tables and the
// system trees are built for one and the same model.
constexpr unsigned long kModel = 3;

// Gives a tree as its saved bytes, so two trees can be compared with a plain vector comparison.
// Save runs on a local copy because the argument is const, which also keeps the caller's tree out
// of the call.
Bytes TreeBytes(const CParametersTree& tree) {
    CParametersTree copy(tree);
    CMemoryStream stream(true);
    EXPECT_TRUE(copy.Save(stream.GetStream()));
    Bytes out(stream.GetSize());
    // The size is taken first. After Save the stream stands at its end, so without this step the
    // read would not start at the first saved byte.
    stream.SeekToBegin();
    stream.Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}
// Appends n raw bytes in the memory order of this machine. That is enough here, since both sides
// of a comparison are made in the same process.
void Append(Bytes& to, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    to.insert(to.end(), b, b + n);
}

// What one call left behind: its result, the record's bytes, and the state of
// the trees or holder it was given.
struct Outcome {
    // The start value is neither of the results the cases expect (0 and 1), so a run that forgot
    // to store its result would fail the comparison.
    int result = -1;
    Bytes record;
    // Joined bytes of what the call could change besides the record. It stays empty in a case that
    // passes no tree or holder, such as GroupDefault.
    Bytes state;
};

// Runs f on the table in `bytes` as the console's 1.0 table or as an _ADMIEX
// of code 10 over a copy (the rest of the image zero); the first 8,192 bytes
// come back into `bytes`.
template <class F>
int OnAdmi(bool older, Bytes& bytes, F f) {
    // The two branches hand f different pointer types, so f has to be a generic lambda that
    // compiles for both. The table is copied in and copied back, so the caller sees changes in
    // `bytes` only after f has returned.
    if (older) {
        auto table = std::make_unique<admi_inf>();
        std::memcpy(table->data, bytes.data(), admi_inf::kSize);
        const int r = f(table.get());
        std::memcpy(bytes.data(), table->data, admi_inf::kSize);
        return r;
    }
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof *admi);
    // Image and version are set after the memset, which would otherwise wipe them, and before f,
    // which needs both.
    std::memcpy(admi->image, bytes.data(), kAdmiImageSize10);
    admi->version = 10;
    const int r = f(admi.get());
    std::memcpy(bytes.data(), admi->image, kAdmiImageSize10);
    return r;
}

// Runs f on the record in `bytes` as the plain 1.0 record or as a view of code 10.
template <class Record, class View, class F>
int OnRecord(bool older, Bytes& bytes, F f) {
    // Unlike OnAdmi this makes no copy: f works directly on the caller's bytes. `bytes` must
    // therefore be at least as large as the record and must not be resized while f runs.
    auto* record = reinterpret_cast<Record*>(bytes.data());
    // Both calls are compiled whatever `older` is, so f must accept a Record pointer as well as a
    // View, and both results must convert to int.
    if (older) return f(record);
    View view(record, 10);
    return f(view);
}

// A table of layout 1.0 with the model word and nothing else set.
Bytes BlankAdmi() {
    // The model word takes bytes 0 and 1 and the other bytes stay 0xFF, so a byte an encoder
    // writes with another value stands out.
    Bytes bytes(kAdmiImageSize10, 0xFF);
    PutLE16(bytes.data(), static_cast<uint16_t>(kModel));
    return bytes;
}

// A table of layout 1.0 with the model word and every block that the table's
// codecs write, as the library encodes them.
Bytes FilledAdmi() {
    Bytes bytes(kAdmiImageSize10, 0xFF);
    PutLE16(bytes.data(), static_cast<uint16_t>(kModel));
    CEncoderDecoder codec;
    auto system = codec2test::BuildSystem(10, kModel, true);
    auto hardware = codec_test::HardwareTree();
    codec_test::SecurityTree security(1, "", "77");
    codec_test::ServiceTree service;
    // Always uses the library form, so in a decode case both forms start from the same table and a
    // difference can only come from the decoding.
    OnAdmi(false, bytes, [&](auto* a) {
        // The four encoders run on one image, so this single table serves the system, service,
        // hardware and security decode cases alike.
        return codec.EncodeSystemParametersTree(a, system.get()) + codec.EncodeHardwareSettings(a, hardware.get()) +
               codec.EncodeSystemSecurity(a, &security.tree) +
               codec.EncodeServiceSettingsParametersTree(a, &service.tree);
    });
    return bytes;
}

// Fills a record with varied bytes: 11, 48, 85 and so on, wrapping at 256, so index 7 gives 270 -
// 256 = 14. As 37 is odd, all 256 values come up before the sequence repeats. Bytes a codec should
// leave alone are thus easy to tell from bytes it cleared.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

// The service-group tree the group codec walks: service mode, call service with
// four time modes, time frame, routing.
struct ServiceGroupTree {
    CParametersTree tree;
    ServiceGroupTree() {
        using namespace codec2test;
        CParametersNode* top = AddNode(tree, nullptr, 184);
        AddChoice(tree, top, {198, 199, 200, 201, 202, 203}, 185);
        CParametersNode* callService = AddNode(tree, top, 186);
        // The four time modes get the consecutive ids 160 to 163 and the same children in the same
        // order, so each mode can hold its own values under equal child ids.
        for (int t = 0; t < 4; ++t) {
            CParametersNode* mode = AddNode(tree, callService, 160 + t);
            AddNumber(tree, mode, 156);
            CParametersNode* group = AddNode(tree, mode, 617);
            CParametersNode* first = nullptr;
            // Only option 0 carries the group-start flag, which makes the four nodes one radio
            // group. Its node is kept in `first`, because the group is addressed through its first
            // option when the check is set below.
            for (int o = 0; o < 4; ++o) {
                CParametersNode* option = AddNode(tree, group, 0, codec2test::kText,
                                                  ParamAttr::kOption | (o == 0 ? ParamAttr::kOptionGroupStart : 0));
                if (!first) first = option;
            }
            tree.SetRadioCheck(first, 0);
            AddChoice(tree, mode, {193, 194, 195});
            AddChoice(tree, mode, {196, 197});
            AddNumber(tree, mode, 159);
        }
        AddNode(tree, top, 610);
        AddChoice(tree, top, {105, 106}, 187);
    }
};

// A service-group record of layout 1.0 with every field set to something the
// tree can hold: each time mode its own service option, the default time frame.
Bytes ServiceGroupRecord() {
    // Bytes that no line below sets keep the value 0xFF.
    Bytes bytes(cllsrv_v1_1::kSize, 0xFF);
    // The offsets come from the codec's own layout table for code 10, so this sample has no second
    // copy of them that would have to be kept in step.
    const auto& at = vpcodec::ServiceGroupLayoutFor(10);
    const unsigned char prompts[4] = {254, 253, 0, 254};
    for (int t = 0; t < 4; ++t) {
        // Modes 0 to 2 get the greetings 1, 2 and 3, and mode 3 gets 254. With different values
        // per mode, a codec that mixed up the modes would give a different tree.
        bytes[at.greeting + t] = static_cast<uint8_t>(t == 3 ? 254 : t + 1);
        bytes[at.option + t] = static_cast<uint8_t>(t);
        bytes[at.prompt + t] = prompts[t];
        // Only mode 1 gets 0, the other three get 254. The delay on the next line runs 0, 5, 10,
        // 15 over the four modes.
        bytes[at.rotary + t] = t == 1 ? 0 : 254;
        bytes[at.delay + t] = static_cast<uint8_t>(5 * t);
    }
    // The parameter of mode t starts parameterWidth * t bytes into the parameter block. Modes 2
    // and 3 hold the options 2 and 3, and they are the ones given a parameter here; modes 0 and 1
    // keep 0xFF.
    bytes[at.parameter + at.parameterWidth * 2] = 0x45;  // interview mailbox 45
    bytes[at.parameter + at.parameterWidth * 2 + 1] = 0xFF;
    bytes[at.parameter + at.parameterWidth * 3] = 2;  // custom service 3
    // The frame is encoded into an object of its own and then copied bytewise, so the offset in
    // the record need not suit the alignment of tmfrm_inf.
    tmfrm_inf frame;
    vpcodec::EncodeDefaultTimeFrameDLB(&frame);
    std::memcpy(&bytes[at.timeFrame], &frame, sizeof frame);
    // Both values fit the tree they are decoded into: the mode has six choices there and the
    // routing has two.
    bytes[at.mode] = 2;
    bytes[at.routing] = 1;
    return bytes;
}

// The flat list of default values: `count` rows, rows 67 and 69 choices.
std::unique_ptr<CParametersTree> DefaultRows(int count) {
    using namespace codec2test;
    auto tree = std::make_unique<CParametersTree>();
    // Rows count from 1 and have no parent. Rows 1 to 4 hold "201", later text rows the last digit
    // of their number, so row 12 holds "2" and row 40 holds "0". A list of 40 rows ends before the
    // choice rows 67 and 69.
    for (int i = 1; i <= count; ++i) {
        if (i == 67 || i == 69)
            Choose(AddChoice(*tree, nullptr, {72, 73, 74}), 1);
        else
            Set(AddNode(*tree, nullptr, 0, codec2test::kText), i <= 4 ? "201" : std::to_string(i % 10));
    }
    return tree;
}

// ---- mailbox and group holders

Bytes MailboxState(const CParametersTree* trees, const int32_t* values, int32_t isNew, int32_t changed) {
    // Takes the single fields instead of a holder, because the library's and the console's holder
    // are different types. `trees` must point to three trees and `values` to seven numbers.
    Bytes out;
    for (int i = 0; i < 3; ++i) Append(out, TreeBytes(trees[i]));
    Append(out, values, 7 * sizeof(int32_t));
    Append(out, &isNew, sizeof isNew);
    Append(out, &changed, sizeof changed);
    return out;
}

// Runs a mailbox call on a fixture (filled for encoding) through either holder.
template <class F>
Bytes RunMailbox(bool older, bool fill, F f, int& result) {
    codec2test::MailboxFixture fixture;
    if (fill) fixture.Fill();
    // These two values are set whether or not the fixture is filled. The compared state then shows
    // whether a call keeps, changes or resets them.
    fixture.box->emailValues[3] = 9;
    fixture.box->changed = 1;
    if (!older) {
        // f must run before the state is taken, so that the state shows what the call left behind.
        // The result goes out through the reference because the return value is the state.
        result = f(fixture.box.get());
        return MailboxState(fixture.box->tree, fixture.box->emailValues, fixture.box->isNew, fixture.box->changed);
    }
    auto box = std::make_unique<_MailboxParams_10>();
    // The older holder starts with copies of the fixture's trees and values, so both forms begin
    // with equal input. From here on the call and the state use `box`, and the fixture stays
    // unchanged.
    for (int i = 0; i < 3; ++i) box->tree[i] = fixture.box->tree[i];
    std::memcpy(box->emailValues, fixture.box->emailValues, sizeof box->emailValues);
    box->changed = fixture.box->changed;
    result = f(box.get());
    return MailboxState(box->tree, box->emailValues, box->isNew, box->changed);
}

// A template because the two group types share their member names but not a type. Member i gets
// mailbox 100 + i and extension 200 + i, so member 2 has 102 and 202, and a swapped or lost member
// shows in the list.
template <class G>
void FillGroup(G& group, int members) {
    std::strcpy(group.name, "Sales");
    std::strcpy(group.number, "4711");
    group.value1 = 3;
    for (int i = 0; i < members; ++i) {
        CMemberRecord* m = group.members.Add();
        m->mailboxNumber = std::to_string(100 + i);
        m->extension = std::to_string(200 + i);
    }
}

template <class G>
Bytes GroupState(G& group) {
    Bytes out;
    // Copies the text with its terminator but not the bytes after it, which may differ without
    // meaning anything. The terminator also keeps name and number apart: "ab" with "c" does not
    // look like "a" with "bc".
    Append(out, group.name, std::strlen(group.name) + 1);
    Append(out, group.number, std::strlen(group.number) + 1);
    Append(out, &group.value1, sizeof group.value1);
    Append(out, &group.value2, sizeof group.value2);
    // The member list has no flat memory image, so it is compared by its saved form, read back
    // from the start of the stream as in TreeBytes.
    CMemoryStream stream(true);
    EXPECT_TRUE(group.members.Save(stream.GetStream()));
    Bytes list(stream.GetSize());
    stream.SeekToBegin();
    stream.Read(list.data(), static_cast<uint32_t>(list.size()));
    Append(out, list);
    return out;
}

// A group member call: the console's group with the plain 1.0 record, the
// library's with a view of code 10.
template <class G, class F>
int GroupCall(G* group, Bytes& record, F f) {
    // The group type alone decides the record form, so the two cannot be paired wrongly at run
    // time. OnRecord still compiles the lambda for both forms, and the `if constexpr` drops the
    // pair without an overload, such as _Group with a plain record pointer. The -2 stands in for
    // that pair and is never returned.
    return OnRecord<mbx_group_lst_v1_1, TMailboxGroup>(std::is_same_v<G, _Group_10>, record, [&](auto r) {
        if constexpr (std::is_pointer_v<decltype(r)> == std::is_same_v<G, _Group_10>)
            return f(r, group);
        else
            return -2;
    });
}

// Runs a group call with the console's or the library's group.
template <class F>
Bytes RunGroup(bool older, int members, F f, int& result) {
    // Each branch has its own local group of the matching type, so f is compiled for both. The
    // state is read after the call and before the group is destroyed.
    if (older) {
        _Group_10 group;
        FillGroup(group, members);
        result = f(&group);
        return GroupState(group);
    }
    _Group group;
    FillGroup(group, members);
    result = f(&group);
    return GroupState(group);
}

// One older form: the record it starts from, the result the library gives,
// and the call in both forms (older = the console's form).
struct FormCase {
    // More than a label: AdmiCase picks the start table by the word "Decode" in it, and the test
    // uses the same word to decide whether the record must have changed. A new decode case needs
    // that word in its name.
    const char* name;
    // A function instead of ready bytes, so the record is built when its case runs and a failed
    // check while building it is reported under that case's trace.
    std::function<Bytes()> start;
    int expected;
    // Takes the record by value: each run changes its own copy, and the start record stays intact
    // for the other run and for the final comparison.
    std::function<Outcome(bool older, Bytes record)> run;
};

// Makes the start record for MailboxDecode by encoding a filled fixture with the library form.
// Only the record is wanted, so the state that RunMailbox returns is dropped.
Bytes EncodedMailbox() {
    Bytes record = Pattern(mbx_tbl_inf_v1_1::kSize);
    CEncoderDecoder codec;
    int r = 0;
    RunMailbox(
        false, true,
        [&](auto* box) {
            // RunMailbox compiles this lambda for both holder types, though only the library's is
            // used here. The other branch exists just to give that second version a valid body.
            if constexpr (std::is_same_v<decltype(box), _MailboxParams*>) {
                auto admi = codec2test::MakeAdmi(10);
                return codec.EncodeMailboxParameters(TMailboxRecord(record.data(), 10), box, admi.get());
            } else {
                return 0;
            }
        },
        r);
    // Checked here so that a failed encoding is reported at its source and not only as a puzzling
    // decode result later.
    EXPECT_EQ(r, 1);
    return record;
}

// Start record for GroupDecode: a group with three members, encoded with the library form over
// zero bytes.
Bytes EncodedGroup() {
    Bytes record(mbx_group_lst_v1_1::kSize, 0);
    CEncoderDecoder codec;
    int r = 0;
    RunGroup(
        false, 3,
        [&](auto* g) {
            return GroupCall(g, record, [&](auto r, auto* h) { return codec.EncodeMailboxGroupItem(r, h); });
        },
        r);
    EXPECT_EQ(r, 1);
    return record;
}

Bytes EncodedHoliday() {
    Bytes record(holiday_set_v1_1::kSize, 0);
    CEncoderDecoder codec;
    // These values differ from the empty ones HolidayDecode starts with, so they can get into its
    // tree only from this record.
    codec_test::HolidayTree tree("5", 2, "321");
    EXPECT_EQ(codec.EncodeHolidayService(THolidaySet(record.data(), 10), &tree.tree), 1);
    return record;
}

// An administration-table form: the tree comes from make(), the call is f.
template <class Make, class F>
FormCase AdmiCase(const char* name, int expected, Make make, F f) {
    // Decoding needs a table with contents, while encoding starts from a blank one so that its
    // writes show. The choice rests on the case name alone.
    const bool decode = std::string(name).find("Decode") != std::string::npos;
    // `make` and `f` are captured by value because the stored function is called long after
    // AdmiCase has returned.
    return {name, decode ? FilledAdmi : BlankAdmi, expected, [make, f](bool older, Bytes record) {
                CEncoderDecoder codec;
                // A new tree for each run; otherwise the second form would work on what the first
                // had left in it.
                auto tree = make();
                Outcome o;
                o.result = OnAdmi(older, record, [&](auto* admi) { return f(codec, admi, *tree); });
                o.record = record;
                o.state = TreeBytes(*tree);
                return o;
            }};
}

auto Hardware() {
    return codec_test::HardwareTree();
}
auto Security() {
    // The tree is copied to the heap because the SecurityTree it comes from is a temporary that
    // ends with this statement. Its values differ from those in FilledAdmi, so SecurityDecode has
    // to replace them.
    auto t = std::make_unique<CParametersTree>(codec_test::SecurityTree(0, "4321", "").tree);
    return t;
}
auto Service() {
    return std::make_unique<CParametersTree>(codec_test::ServiceTree().tree);
}

std::vector<FormCase> Cases() {
    std::vector<FormCase> cases;
    // ---- administration table
    cases.push_back({"SystemParametersEncode", BlankAdmi, 1, [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         auto params = codec2test::BuildSystem(10, kModel, true);
                         Outcome o;
                         o.result = OnAdmi(older, record, [&](auto* admi) {
                             return codec.EncodeSystemParametersTree(admi, params.get());
                         });
                         o.record = record;
                         for (const auto& t : params->trees) Append(o.state, TreeBytes(t));
                         return o;
                     }});
    cases.push_back({"SystemParametersDecode", FilledAdmi, 1, [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         auto params = codec2test::BuildSystem(10, kModel, false);
                         Outcome o;
                         o.result = OnAdmi(older, record, [&](auto* admi) {
                             return codec.DecodeSystemParametersTree(admi, params.get());
                         });
                         o.record = record;
                         for (const auto& t : params->trees) Append(o.state, TreeBytes(t));
                         // The decode case also compares the codes array, which the encode case
                         // above leaves out of its state.
                         Append(o.state, params->codes, sizeof params->codes);
                         return o;
                     }});
    cases.push_back(AdmiCase(
        "DefaultParameters", 1, [] { return DefaultRows(vpcodec::kDefaultRows); },
        [](CEncoderDecoder& c, auto* a, CParametersTree& t) { return c.EncodeDefaultParameters(a, &t); }));
    // The list is too short, so both forms must return 0. The records are still compared, so the
    // forms must also agree on any bytes written before the refusal.
    cases.push_back(AdmiCase(
        "DefaultParametersShortList", 0, [] { return DefaultRows(40); },
        [](CEncoderDecoder& c, auto* a, CParametersTree& t) { return c.EncodeDefaultParameters(a, &t); }));
    cases.push_back(AdmiCase("ServiceSettingsEncode", 1, Service, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.EncodeServiceSettingsParametersTree(a, &t);
    }));
    cases.push_back(AdmiCase("ServiceSettingsDecode", 1, Service, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.DecodeServiceSettingsParametersTree(a, &t);
    }));
    cases.push_back(AdmiCase("HardwareEncode", 1, Hardware, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.EncodeHardwareSettings(a, &t);
    }));
    cases.push_back(AdmiCase("HardwareDecode", 1, Hardware, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.DecodeHardwareSettings(a, &t);
    }));
    // An empty tree has none of the nodes the encoder looks for. Both forms must answer 0 and
    // leave the same table bytes.
    cases.push_back(AdmiCase(
        "HardwareMissingNodes", 0, [] { return std::make_unique<CParametersTree>(); },
        [](CEncoderDecoder& c, auto* a, CParametersTree& t) { return c.EncodeHardwareSettings(a, &t); }));
    cases.push_back(AdmiCase("SecurityEncode", 1, Security, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.EncodeSystemSecurity(a, &t);
    }));
    cases.push_back(AdmiCase("SecurityDecode", 1, Security, [](CEncoderDecoder& c, auto* a, CParametersTree& t) {
        return c.DecodeSystemSecurity(a, &t);
    }));

    // ---- service records
    cases.push_back({"ServiceRecordsEncode",
                     [] { return Pattern(aa_sv_v1_1::kSize + rottel::kSize + nment::kSize + tllsvr::kSize); }, 1,
                     [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         codec_test::ServiceTree tree;
                         // The four records lie back to back in one buffer: attendant, rotary,
                         // name, toll. One comparison of the buffer thus covers all of them, and a
                         // write past the end of one record shows up in the next.
                         unsigned char* p = record.data();
                         auto* rotary = reinterpret_cast<rottel*>(p + aa_sv_v1_1::kSize);
                         auto* name = reinterpret_cast<nment*>(p + aa_sv_v1_1::kSize + rottel::kSize);
                         auto* toll = reinterpret_cast<tllsvr*>(p + aa_sv_v1_1::kSize + rottel::kSize + nment::kSize);
                         Outcome o;
                         // Only the attendant record differs between the forms, as plain record or
                         // view. The other three are passed as the same plain pointers in both.
                         o.result = OnRecord<aa_sv_v1_1, TAutomatedAttendant>(older, record, [&](auto aa) {
                             return codec.EncodeServiceSettingsParametersTree(aa, rotary, name, toll, &tree.tree);
                         });
                         o.record = record;
                         o.state = TreeBytes(tree.tree);
                         return o;
                     }});
    cases.push_back({"AutomatedAttendantEncode", [] { return Pattern(aa_sv_v1_1::kSize); }, 1,
                     [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         codec_test::ServiceTree tree;
                         Outcome o;
                         o.result = OnRecord<aa_sv_v1_1, TAutomatedAttendant>(older, record, [&](auto aa) {
                             return codec.EncodeAutomatedAttendant(aa, &tree.tree, tree.aa);
                         });
                         o.record = record;
                         o.state = TreeBytes(tree.tree);
                         return o;
                     }});
    cases.push_back({"HolidayEncode", [] { return Pattern(holiday_set_v1_1::kSize); }, 1,
                     [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         codec_test::HolidayTree tree("5", 3, "4000");
                         Outcome o;
                         // The view is handed on by value but refers to the bytes of `record`, so
                         // what the codec writes through it is there when the record is stored
                         // below.
                         o.result = OnRecord<holiday_set_v1_1, THolidaySet>(
                             older, record, [&](auto h) { return codec.EncodeHolidayService(h, &tree.tree); });
                         o.record = record;
                         o.state = TreeBytes(tree.tree);
                         return o;
                     }});
    cases.push_back({"HolidayDecode", EncodedHoliday, 1, [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         // Starts empty, so the values compared afterwards come from the record
                         // and not from the setup.
                         codec_test::HolidayTree tree("", 0, "");
                         Outcome o;
                         o.result = OnRecord<holiday_set_v1_1, THolidaySet>(
                             older, record, [&](auto h) { return codec.DecodeHolidayService(h, &tree.tree); });
                         o.record = record;
                         o.state = TreeBytes(tree.tree);
                         return o;
                     }});
    for (bool encode : {false, true}) {
        // Encoding runs on the tree that decoding the sample record gave.
        cases.push_back({encode ? "ServiceGroupEncode" : "ServiceGroupDecode",
                         encode ? std::function<Bytes()>([] { return Bytes(cllsrv_v1_1::kSize, 0x11); })
                                : std::function<Bytes()>(ServiceGroupRecord),
                         1, [encode](bool older, Bytes record) {
                             CEncoderDecoder codec;
                             ServiceGroupTree tree;
                             Bytes sample = ServiceGroupRecord();
                             TServiceGroup sampleView(sample.data(), 10);
                             // The sample is decoded with the library form in both runs, so the
                             // two encoders start from equal trees. It has its own buffer, which
                             // keeps `record` untouched until the call under test.
                             if (encode) EXPECT_EQ(codec.DecodeServiceGroup(&sampleView, &tree.tree), 1);
                             Outcome o;
                             o.result = OnRecord<cllsrv_v1_1, TServiceGroup>(older, record, [&](auto g) {
                                 // Both forms of this codec take a pointer. The plain record
                                 // already is one, while the view is a local parameter and needs
                                 // its address taken.
                                 if constexpr (std::is_pointer_v<decltype(g)>)
                                     return encode ? codec.EncodeServiceGroup(g, &tree.tree)
                                                   : codec.DecodeServiceGroup(g, &tree.tree);
                                 else
                                     return encode ? codec.EncodeServiceGroup(&g, &tree.tree)
                                                   : codec.DecodeServiceGroup(&g, &tree.tree);
                             });
                             o.record = record;
                             o.state = TreeBytes(tree.tree);
                             return o;
                         }});
    }

    // ---- mailboxes and groups
    cases.push_back({"MailboxEncode", [] { return Pattern(mbx_tbl_inf_v1_1::kSize); }, 1,
                     [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         Outcome o;
                         o.state = RunMailbox(
                             older, true,
                             [&](auto* box) {
                                 if constexpr (std::is_same_v<decltype(box), _MailboxParams_10*>) {
                                     // Mailbox encoding also needs an administration table, and
                                     // its type has to go with the holder: a zeroed admi_inf for
                                     // the older form, an _ADMIEX for the library.
                                     admi_inf table{};
                                     return codec.EncodeMailboxParameters(
                                         reinterpret_cast<mbx_tbl_inf_v1_1*>(record.data()), box, &table);
                                 } else {
                                     // Held in a variable so that the table lives until the codec
                                     // has returned.
                                     auto admi = codec2test::MakeAdmi(10);
                                     return codec.EncodeMailboxParameters(TMailboxRecord(record.data(), 10), box,
                                                                          admi.get());
                                 }
                             },
                             o.result);
                         o.record = record;
                         return o;
                     }});
    cases.push_back({"MailboxDecode", EncodedMailbox, 1, [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         Outcome o;
                         // The holder is not filled here, so the decoded mailbox values have to
                         // come from the record that EncodedMailbox made. The holder's type then
                         // picks the plain record or the view.
                         o.state = RunMailbox(
                             older, false,
                             [&](auto* box) {
                                 if constexpr (std::is_same_v<decltype(box), _MailboxParams_10*>)
                                     return codec.DecodeMailboxParameters(
                                         reinterpret_cast<mbx_tbl_inf_v1_1*>(record.data()), box);
                                 else
                                     return codec.DecodeMailboxParameters(TMailboxRecord(record.data(), 10), box);
                             },
                             o.result);
                         o.record = record;
                         return o;
                     }});
    for (const auto& [name, members, expected] :
         {std::tuple{"GroupEncode", 3, 1}, std::tuple{"GroupEncodeTooManyMembers", 101, 0}}) {
        // The lambda below captures this copy because a structured binding cannot be captured
        // before C++20. The three-member group must encode with 1, the one with 101 members must
        // be refused with 0.
        const int count = members;
        cases.push_back({name, [] { return Pattern(mbx_group_lst_v1_1::kSize); }, expected,
                         [count](bool older, Bytes record) {
                             CEncoderDecoder codec;
                             Outcome o;
                             o.state = RunGroup(
                                 older, count,
                                 [&](auto* g) {
                                     return GroupCall(g, record, [&](auto r, auto* h) {
                                         return codec.EncodeMailboxGroupItem(r, h);
                                     });
                                 },
                                 o.result);
                             o.record = record;
                             return o;
                         }});
    }
    cases.push_back({"GroupDecode", EncodedGroup, 1, [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         Outcome o;
                         o.state = RunGroup(
                             older, 3,
                             [&](auto* g) {
                                 // Overwrites what FillGroup has just set. "Sales" and "4711" can
                                 // then come back only if the decoder reads them from the record.
                                 std::strcpy(g->name, "x");
                                 std::strcpy(g->number, "");
                                 return GroupCall(g, record,
                                                  [&](auto r, auto* h) { return codec.DecodeMailboxGroupItem(r, h); });
                             },
                             o.result);
                         o.record = record;
                         return o;
                     }});
    // This call takes a record and nothing else, so the state stays empty and the result and the
    // record bytes carry the whole comparison.
    cases.push_back({"GroupDefault", [] { return Pattern(mbx_group_lst_v1_1::kSize); }, 1,
                     [](bool older, Bytes record) {
                         CEncoderDecoder codec;
                         Outcome o;
                         o.result = OnRecord<mbx_group_lst_v1_1, TMailboxGroup>(
                             older, record, [&](auto r) { return codec.EncodeDefaultMailboxGroupItem(r); });
                         o.record = record;
                         return o;
                     }});
    return cases;
}

}  // namespace

TEST(olderforms_codec, OlderFormsMatchTheLibraryOnLayout10) {
    for (const FormCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Built once per case, so both forms get the very same start bytes.
        const Bytes start = c.start();
        const Outcome library = c.run(false, start);
        const Outcome older = c.run(true, start);
        // The library is held to the fixed result and the older form to the library. Two forms
        // that fail in the same way are therefore still caught here.
        EXPECT_EQ(library.result, c.expected);
        EXPECT_EQ(older.result, library.result);
        EXPECT_EQ(older.record, library.record);
        EXPECT_EQ(older.state, library.state);
        // Without this check two forms that both did nothing would pass. Decoding and refused
        // calls are left out, as they need not change the record.
        if (c.expected == 1 && std::string(c.name).find("Decode") == std::string::npos)
            EXPECT_NE(library.record, start);  // the call did write the record
    }
}
