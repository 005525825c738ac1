// Service group records <-> trees, and the port / trunk assignments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/codec/encoderdecoder.h"
#include "core/codec/servicegroup.h"
#include "tests/core/codec/tables/treebuild.h"

using namespace codec2test;

namespace {

using Bytes = std::vector<uint8_t>;

// Handles to the nodes one time mode's fields live in, so a test can edit or read a field without
// searching the tree. GroupTree's constructor fills them. The nodes belong to the tree, so a
// handle must not be used after its node is deleted.
struct TimeModeNodes {
    CParametersNode* greeting;
    CParametersNode* options[4];
    CParametersNode* prompt;
    CParametersNode* rotary;
    CParametersNode* delay;
};

// Builds the tree shape the service group codec reads and writes, and keeps handles to its nodes.
// The handles point into this object's own tree, so a test keeps one GroupTree for as long as it
// uses them. The codec is given the tree alone, so the ids passed here have to agree with those it
// looks for.
struct GroupTree {
    CParametersTree tree;
    CParametersNode* mode;
    TimeModeNodes modes[4];
    CParametersNode* timeFrame;
    CParametersNode* routing;

    GroupTree() {
        CParametersNode* top = AddNode(tree, nullptr, 184);
        // The order of the choices matters, because tests address them by index: a stored mode
        // byte of 3 decodes to the fourth entry. Six choices make 0 to 5 the valid range, which is
        // why a later test uses 6 as an unknown mode.
        mode = AddChoice(tree, top, {198, 199, 200, 201, 202, 203}, 185);
        CParametersNode* callService = AddNode(tree, top, 186);
        for (int t = 0; t < 4; ++t) {
            // The four time modes differ only in their node id, which runs from 160 to 163 with t.
            CParametersNode* tm = AddNode(tree, callService, 160 + t);
            TimeModeNodes& m = modes[t];
            m.greeting = AddNumber(tree, tm, 156);
            CParametersNode* group = AddNode(tree, tm, 617);
            // The options share id 0, so only their position under the group tells them apart. The
            // first carries the group start flag, and the radio calls in these tests take
            // options[0] to stand for the whole group.
            for (int o = 0; o < 4; ++o)
                m.options[o] =
                    AddNode(tree, group, 0, kText, ParamAttr::kOption | (o == 0 ? ParamAttr::kOptionGroupStart : 0));
            // One option has to be on from the start. The test for unknown option bytes relies on
            // position 0 being what a decoder leaves in place.
            tree.SetRadioCheck(m.options[0], 0);
            // The index of a choice is not the stored byte here: a stored prompt of 0 selects
            // index 2.
            m.prompt = AddChoice(tree, tm, {193, 194, 195});
            m.rotary = AddChoice(tree, tm, {196, 197});
            m.delay = AddNumber(tree, tm, 159);
        }
        timeFrame = AddNode(tree, top, 610);
        // Index 0 is the choice stored as 1, and index 1 is the one stored as 0, so index and byte
        // run in opposite directions.
        routing = AddChoice(tree, top, {105, 106}, 187);
    }
};

// A record of the layout with every field set to something the tree can hold.
Bytes SampleRecord(unsigned char version) {
    // The offsets come from the codec's own layout table, so the same code fills a record of
    // either form.
    const auto& at = vpcodec::ServiceGroupLayoutFor(version);
    // Versions 10 and 11 share the smaller form. Bytes not set below stay 0xFF, and the round trip
    // test expects the encoder to produce that filler as well.
    Bytes r(version == 20 ? cllsrv::kSize : cllsrv_v1_1::kSize, 0xFF);
    // These values cover both number and enum greetings. Numbers are stored one lower than shown,
    // so 0 reads as "1" and 31 as "32", while 254 and 255 stand for the two enum texts.
    const unsigned char greetings[4] = {0, 31, 254, 255};
    const unsigned char prompts[4] = {254, 253, 0, 254};
    const unsigned char rotary[4] = {254, 0, 0, 254};
    for (int t = 0; t < 4; ++t) {
        r[at.greeting + t] = greetings[t];
        // Time mode t gets option t, so one record exercises the four options once each.
        r[at.option + t] = static_cast<unsigned char>(t);
        r[at.prompt + t] = prompts[t];
        r[at.rotary + t] = rotary[t];
        r[at.delay + t] = static_cast<unsigned char>(10 * t);
    }
    // The parameter area has one slot per time mode, and this is the slot of time mode 2, whose
    // option is 2. The slot width depends on the layout, so the offset has to be computed from
    // parameterWidth.
    unsigned char* interview = &r[at.parameter + at.parameterWidth * 2];
    // Digits are packed two to a byte, high half first, and an F half ends the number: "123"
    // becomes 0x12, 0x3F.
    interview[0] = 0x12;
    interview[1] = 0x3F;
    r[at.parameter + at.parameterWidth * 3] = 4;  // custom service 5
    tmfrm_inf frame;
    vpcodec::EncodeDefaultTimeFrameDLB(&frame);
    // A lunch from 12:00 to 13:00 on day 1 makes the frame differ from the defaults, so an encoder
    // that only wrote defaults would fail the round trip.
    frame.lunch[1] = {12, 0, 13, 0};
    // The frame is built in a real struct and copied in as bytes, because its offset in the record
    // need not suit the struct's alignment.
    std::memcpy(&r[at.timeFrame], &frame, sizeof frame);
    r[at.mode] = 3;
    r[at.routing] = 1;
    return r;
}

}  // namespace

// Decodes a sample record into a tree and encodes that tree into a second buffer, then compares
// the two byte for byte. The checks on single nodes in between catch a decoder and an encoder that
// are wrong in matching ways.
TEST(codec2_servicegroup, DecodeEncodeIsByteIdenticalPerLayout) {
    for (unsigned char version : {10, 11, 20}) {
        SCOPED_TRACE(static_cast<int>(version));
        const Bytes original = SampleRecord(version);
        Bytes record = original;
        TServiceGroup view(record.data(), version);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(TextOf(t.modes[0].greeting), "1");
        EXPECT_EQ(TextOf(t.modes[2].greeting), EnumText(192));
        EXPECT_EQ(TextOf(t.modes[2].options[2]), "123");
        EXPECT_EQ(TextOf(t.modes[3].options[3]), "5");
        EXPECT_EQ(SelectedOf(t.mode), 3);
        EXPECT_EQ(SelectedOf(t.modes[2].prompt), 2);
        // The target starts as zeros while the record's filler is 0xFF, so a filler byte the
        // encoder forgets to write shows up as a difference.
        Bytes encoded(original.size(), 0x00);
        TServiceGroup out(encoded.data(), version);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&out, &t.tree), 1);
        EXPECT_EQ(encoded, original);
    }
}

// Checks how the parameter slot of time mode 1 is written for different options. The slot is 4
// bytes wide in the 2.0 form and 3 in the older one, and bytes the value does not need become
// 0xFF. A custom service goes in one lower than its text, so "1" is stored as 0x00.
TEST(codec2_servicegroup, ServiceParameterForms) {
    struct Case {
        const char* name;
        unsigned char version;
        int option;
        const char* value;
        Bytes stored;
    } cases[] = {
        {"interview 2.0", 20, 2, "123", {0x12, 0x3F, 0xFF, 0xFF}},
        {"interview 1.1", 11, 2, "123", {0x12, 0x3F, 0xFF}},
        {"custom service 2.0", 20, 3, "1", {0x00, 0xFF, 0xFF, 0xFF}},
        {"custom service 1.1", 11, 3, "1", {0x00, 0xFF, 0xFF}},
        {"voice mail", 20, 0, "", {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = SampleRecord(c.version);
        TServiceGroup view(record.data(), c.version);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        // The option is switched before its text is set, because the encoder takes the slot's form
        // from the option that is on. The sample record had option 1 here.
        t.tree.SetRadioCheck(t.modes[1].options[0], c.option);
        Set(t.modes[1].options[c.option], c.value);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        const auto& at = vpcodec::ServiceGroupLayoutFor(c.version);
        const auto* p = &record[at.parameter + at.parameterWidth];
        // The whole slot is compared, so leftovers of the sample's earlier contents would be
        // noticed.
        EXPECT_EQ(Bytes(p, p + at.parameterWidth), c.stored);
        EXPECT_EQ(record[at.option + 1], c.option);
    }
    // A custom service byte of 0xFF decodes as the empty text.
    Bytes record = SampleRecord(20);
    const auto& at = vpcodec::ServiceGroupLayoutFor(20);
    record[at.parameter + 3 * at.parameterWidth] = 0xFF;
    TServiceGroup view(record.data(), 20);
    GroupTree t;
    // The old text shows that the decoder really writes an empty string and does not merely skip
    // the node.
    Set(t.modes[3].options[3], "stale");
    ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
    EXPECT_EQ(TextOf(t.modes[3].options[3]), "");
}

// Text that is neither a number nor one of the enum texts is not refused: it is stored as 0xFF,
// the same byte as EnumText(191). The sample's first greeting byte is 0, which no case expects, so
// a missing write cannot pass.
TEST(codec2_servicegroup, GreetingTexts) {
    struct Case {
        std::string text;
        uint8_t stored;
    } cases[] = {{EnumText(191), 255}, {EnumText(192), 254}, {"32", 31}, {"neither", 0xFF}};
    for (const Case& c : cases) {
        Bytes record = SampleRecord(20);
        TServiceGroup view(record.data(), 20);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        Set(t.modes[0].greeting, c.text);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(record[0], c.stored) << c.text;
    }
}

// A failed encode must leave the caller's record untouched, including fields that come before the
// one that cannot be stored.
TEST(codec2_servicegroup, UnstorableValuesFailAndLeaveTheRecord) {
    struct Case {
        const char* name;
        // After decoding, time mode 3 has option 3 on, so clearing that one node leaves its group
        // with none. The missing node case deletes the routing node, after which t.routing must
        // not be used.
        void (*spoil)(GroupTree&);
    } cases[] = {
        {"no option on", [](GroupTree& t) { t.modes[3].options[3]->GetParameterDescriptor()->SetState(0); }},
        {"time frame", [](GroupTree& t) { t.timeFrame->GetParameterDescriptor()->CreateUserStream()->WriteInt(9); }},
        {"missing node", [](GroupTree& t) { t.tree.DeleteItem(t.routing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = SampleRecord(20);
        TServiceGroup view(record.data(), 20);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        // Had the encoder written as it went, byte 0 would change from 0 to 6 before the failure,
        // and the comparison below would catch it.
        Set(t.modes[0].greeting, "7");  // an earlier field that would change
        c.spoil(t);
        const Bytes before = record;
        EXPECT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 0);
        EXPECT_EQ(record, before);
    }
}

// A choice node without one of its choices (the service mode too, whose
// result the group encoder does not test) keeps the byte the unit holds; the
// rest of the group is written.
TEST(codec2_servicegroup, ChoicesWithoutAChoiceKeepTheirBytes) {
    struct Case {
        const char* name;
        void (*spoil)(GroupTree&);
        // The offsets are written out instead of taken from the layout table, so this test also
        // pins the 2.0 layout. The prompt and rotary entries add the time mode's number to the
        // start of their four-byte run.
        int offset;  // in the 2.0 layout
    } cases[] = {
        {"service mode", [](GroupTree& t) { Set(t.mode, "none of them"); }, 176},
        {"prompt", [](GroupTree& t) { Set(t.modes[1].prompt, "x"); }, 24 + 1},
        {"rotary", [](GroupTree& t) { Set(t.modes[2].rotary, "x"); }, 28 + 2},
        {"routing", [](GroupTree& t) { Set(t.routing, "x"); }, 177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = SampleRecord(20);
        TServiceGroup view(record.data(), 20);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        Set(t.modes[0].greeting, "7");
        c.spoil(t);
        const Bytes before = record;
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(record[c.offset], before[c.offset]);
        // The text "7" is stored as 6, which shows the encode went on past the field that kept its
        // byte.
        EXPECT_EQ(record[0], 6);  // the greeting edit is written
    }
}

// The prompt nodes list the prompt modes, then the installed languages (the
// incoming call service prompt two modes, the rotary prompt one): a language
// is stored by its place after the modes and reads back there, and a stored
// language the node does not list leaves it without a choice and goes back
// as the unit holds it.
TEST(codec2_servicegroup, PromptLanguagesAreStoredByTheirPlaceAndAnUnlistedOneIsKept) {
    const auto& at = vpcodec::ServiceGroupLayoutFor(20);
    const int32_t prompts[] = {193, 194, 195, 196, 197, 0};  // two modes, three languages
    const int32_t rotaries[] = {196, 193, 194, 195, 0};      // one mode, three languages
    const auto widen = [&](GroupTree& t) {
        t.modes[1].prompt->GetParameterDescriptor()->EnumerationML(prompts);
        t.modes[1].rotary->GetParameterDescriptor()->EnumerationML(rotaries);
    };
    struct Case {
        const char* name;
        bool rotary;
        int chosen;
        unsigned char stored;
    } cases[] = {
        {"prompt, second mode", false, 1, 253},  {"prompt, first language", false, 2, 0},
        {"prompt, third language", false, 4, 2}, {"rotary, first language", true, 1, 0},
        {"rotary, third language", true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = SampleRecord(20);
        TServiceGroup view(record.data(), 20);
        GroupTree t;
        widen(t);
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        Choose(c.rotary ? t.modes[1].rotary : t.modes[1].prompt, c.chosen);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        const std::size_t offset = (c.rotary ? at.rotary : at.prompt) + 1;
        EXPECT_EQ(record[offset], c.stored);
        GroupTree back;
        widen(back);
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &back.tree), 1);
        EXPECT_EQ(SelectedOf(c.rotary ? back.modes[1].rotary : back.modes[1].prompt), c.chosen);
    }
    // The sixth language stored in both, the nodes listing only the modes
    // and one language: no choice shown, the bytes kept.
    Bytes record = SampleRecord(20);
    record[at.prompt + 1] = 5;
    record[at.rotary + 1] = 5;
    const Bytes stored = record;
    TServiceGroup view(record.data(), 20);
    GroupTree t;
    ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
    EXPECT_EQ(SelectedOf(t.modes[1].prompt), -1);
    EXPECT_EQ(SelectedOf(t.modes[1].rotary), -1);
    ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
    EXPECT_EQ(record, stored);
}

// The routing byte: the unit reads 1 as on and any other value as off, so a
// stored off value other than 0 comes back as stored; a changed choice is
// written as 1 or 0.
TEST(codec2_servicegroup, RoutingByteComesBackAsTheUnitHoldsIt) {
    // The three values all decode to the off choice at index 1. An encoder that always wrote 0 for
    // off would lose 2 and 0xFF, so it has to look at the byte already in the record.
    for (unsigned char stored : {0, 2, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(stored));
        Bytes record = SampleRecord(20);
        record[177] = stored;
        const Bytes original = record;
        TServiceGroup view(record.data(), 20);
        GroupTree t;
        ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(SelectedOf(t.routing), 1);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(record, original);
        Choose(t.routing, 0);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(record[177], 1);
        // The byte is 1 by now, so switching off is a real change and gives 0, not the value first
        // stored.
        Choose(t.routing, 1);
        ASSERT_EQ(vpcodec::EncodeServiceGroup(&view, &t.tree), 1);
        EXPECT_EQ(record[177], 0);
    }
}

// An unknown service mode leaves its node and the group decodes; an incoming
// call service option the group does not have fails the record in any time
// mode (a record of 0xFF blanks too), so no tree stands for it.
TEST(codec2_servicegroup, UnknownStoredValuesLeaveTheModeAndFailOnAnOption) {
    Bytes record = SampleRecord(20);
    const auto& at = vpcodec::ServiceGroupLayoutFor(20);
    record[at.mode] = 6;
    TServiceGroup view(record.data(), 20);
    GroupTree t;
    Choose(t.mode, 2);
    ASSERT_EQ(vpcodec::DecodeServiceGroup(&view, &t.tree), 1);
    EXPECT_EQ(SelectedOf(t.mode), 2);
    EXPECT_EQ(vpcodec::DecodeServiceMode(6, t.mode), 0);
    for (unsigned char version : {10, 11, 20}) {
        for (int mode = 0; mode < 4; ++mode) {
            for (unsigned char option : {4, 9, 0xFF}) {
                SCOPED_TRACE(std::to_string(version) + " mode " + std::to_string(mode) + " option " +
                             std::to_string(option));
                Bytes spoilt = SampleRecord(version);
                spoilt[vpcodec::ServiceGroupLayoutFor(version).option + static_cast<std::size_t>(mode)] = option;
                TServiceGroup v(spoilt.data(), version);
                GroupTree fresh;
                EXPECT_EQ(vpcodec::DecodeServiceGroup(&v, &fresh.tree), 0);
            }
        }
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
            Bytes filled(cllsrv::kSize, fill);
            TServiceGroup v(filled.data(), version);
            GroupTree fresh;
            EXPECT_EQ(vpcodec::DecodeServiceGroup(&v, &fresh.tree), fill == 0 ? 1 : 0)
                << int(fill) << " " << int(version);
        }
    }
}

// The limit is exclusive, so 48 fails and 47 passes under a limit of 48. The value 255 is accepted
// although it lies above the limit.
TEST(codec2_servicegroup, AssignmentCopiesAreAllOrNothing) {
    struct Case {
        const char* name;
        unsigned char limit;
        unsigned char value;
        int result;
    } cases[] = {{"48 in the 2.0 form", 48, 48, 0},
                 {"47 in the 2.0 form", 48, 47, 1},
                 {"8 in the older form", 8, 8, 0},
                 {"255 in the older form", 8, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char from[24];
        // The other entries run from 0 to 3, below both limits, so entry 4 alone decides the
        // result. Four good entries come before it, which would expose a copy that checks and
        // writes in one pass.
        for (int i = 0; i < 24; ++i) from[i] = static_cast<unsigned char>(i % 4);
        from[4] = c.value;
        unsigned char to[24];
        std::memset(to, 0xEE, sizeof to);
        EXPECT_EQ(vpcodec::CopyGroupAssignments(to, from, 24, c.limit), c.result);
        if (c.result)
            EXPECT_EQ(std::memcmp(to, from, sizeof to), 0);
        else
            EXPECT_EQ(Bytes(to, to + 24), Bytes(24, 0xEE));
    }
}

// Runs the same data through the 2.0 members and the _V1 members. A port value of 8 passes the
// first and fails the second, and so does a trunk value of 47.
TEST(codec2_servicegroup, AssignmentMembersUseTheirFormsLimit) {
    CEncoderDecoder codec;
    unsigned char ports[24];
    std::memset(ports, 255, sizeof ports);
    ports[3] = 8;
    unsigned char record[24];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(codec.EncodeSrvGroupNoForEachPort(record, ports), 1);
    EXPECT_EQ(record[3], 8);
    EXPECT_EQ(codec.EncodeSrvGroupNoForEachPort_V1(record, ports), 0);
    unsigned char trunks[64];
    std::memset(trunks, 47, sizeof trunks);
    // Left unset on purpose of the check: the encoder has to fill the 64 bytes before they are
    // decoded and compared below.
    unsigned char trunkRecord[64];
    EXPECT_EQ(codec.EncodeSrvGroupNoForEachTrunk(trunkRecord, trunks), 1);
    unsigned char back[64];
    EXPECT_EQ(codec.DecodeSrvGroupNoForEachTrunk(trunkRecord, back), 1);
    EXPECT_EQ(std::memcmp(back, trunks, sizeof back), 0);
    EXPECT_EQ(codec.DecodeSrvGroupNoForEachTrunk_V1(trunkRecord, back), 0);
}
