/*
 * Converts one service group between its packed record bytes and a parameter tree, and checks and
 * copies the arrays that assign groups to ports and trunks. Both directions walk the tree in the
 * same fixed child order, taking byte positions from a layout table chosen by the record's
 * version. Encoding builds the record in a local copy and stores it in one step at the end, while
 * decoding fills the tree as it goes. The class members at the end only forward to the namespace
 * functions and pick the count and limit for the assignment copies.
 */
#include "core/codec/servicegroup.h"

#include "core/codec/cos_fields.h"
#include "core/codec/encoderdecoder.h"

namespace vpcodec {

using namespace codec_detail;
using namespace fields;

namespace {

// The offsets follow from the parameter width: four time modes of 4 bytes start at 8, so the
// prompts start at 24. The 140-byte time frame at 36 then ends at 176, where the mode and routing
// bytes complete the 178 bytes.
constexpr ServiceGroupLayout kLayout20{0, 4, 8, 4, 24, 28, 32, 36, 176, 177};
// With parameters of 3 bytes, everything after them lies 4 bytes earlier than in the other layout,
// giving 174 bytes in total.
constexpr ServiceGroupLayout kLayout1x{0, 4, 8, 3, 20, 24, 28, 32, 172, 173};

// These values are both the stored option byte and the position of the radio choice in the tree,
// so their order must match the order of the option nodes.
enum Option { kVoiceMail = 0, kAutoAttendant = 1, kInterview = 2, kCustomService = 3, kOptionCount = 4 };

// Selects the choice when the node has it; otherwise the node keeps no choice.
void SelectOrClear(CParametersNode* node, int index) {
    const CParameterDescriptor* d = Desc(node);
    if (d && index < d->GetEnumCount())
        Select(node, index);
    else
        SetText(node, std::string());
}

}  // namespace

const ServiceGroupLayout& ServiceGroupLayoutFor(unsigned char versionCode) {
    // Any code other than 20 gets the older layout; there is no error result for an unknown code.
    return versionCode == 20 ? kLayout20 : kLayout1x;
}

int EncodeServiceMode(unsigned char& mode, CParametersNode* node) {
    if (!Desc(node)) return 0;
    const int index = SelectedOf(node, 6);
    // Without a choice the caller's byte is not touched, so 0 here means nothing was stored.
    if (index < 0) return 0;
    mode = static_cast<unsigned char>(index);
    return 1;
}

int DecodeServiceMode(unsigned char mode, CParametersNode* node) {
    // Only 0 to 5 are choices; an unused record's 0xFF stops here and the node keeps its
    // selection.
    if (!Desc(node) || mode > 5) return 0;
    return Select(node, mode) ? 1 : 0;
}

int EncodeServiceGroup(TServiceGroup* group, CParametersTree* tree) {
    unsigned char* target = group ? group->Bytes() : nullptr;
    if (!target || !tree) return 0;
    const ServiceGroupLayout& at = ServiceGroupLayoutFor(group->version);
    const std::size_t size = group->Is20() ? cllsrv::kSize : cllsrv_v1_1::kSize;
    unsigned char r[cllsrv::kSize];
    // Starting from the stored bytes is what lets a node without a choice keep its old value. The
    // buffer has the size of the larger layout and serves both.
    std::memcpy(r, target, size);

    ChildWalk top(tree->GetRootItem());
    CODEC_NEXT(top, modeNode);
    // A mode node without one of the six choices leaves the stored mode byte.
    EncodeServiceMode(r[at.mode], modeNode);
    CODEC_NEXT(top, callService);
    ChildWalk modes(callService);
    for (int t = 0; t < srvgrp::kTimeModes; ++t) {
        CODEC_NEXT(modes, timeMode);
        ChildWalk walk(timeMode);
        CODEC_NEXT(walk, greeting);
        // The two special texts must be tested before the text is read as a number. Numbers are
        // shown from 1 and stored from 0, so greeting 1 becomes byte 0.
        if (IsEnumText(greeting, srvgrp::kGreetingSystemEnum))
            r[at.greeting + t] = srvgrp::kGreetingSystem;
        else if (IsEnumText(greeting, srvgrp::kGreetingNoneEnum))
            r[at.greeting + t] = srvgrp::kGreetingNone;
        else
            r[at.greeting + t] = static_cast<unsigned char>(NodeNumber(greeting) - 1);

        CODEC_NEXT(walk, options);
        int position = -1;
        CParametersNode* option = tree->GetRadioCheck(options->GetFirstChild(), &position);
        // The position starts at -1, so a group with nothing checked fails here, before the record
        // is written.
        if (!option || position < 0 || position >= kOptionCount) return 0;
        r[at.option + t] = static_cast<unsigned char>(position);
        unsigned char* parameter = r + at.parameter + at.parameterWidth * t;
        // Clears what an earlier option left behind: voice mail and automated attendant keep all
        // 0xFF, and a custom service sets just the first byte.
        std::memset(parameter, 0xFF, static_cast<std::size_t>(at.parameterWidth));
        if (position == kInterview)
            StringToBCD(parameter, Text(option).c_str(), at.parameterWidth);
        else if (position == kCustomService)
            parameter[0] = static_cast<unsigned char>(NodeNumber(option) - 1);

        // The prompt choices: the two prompt modes, then the languages the
        // client lists after them. A node without one of its choices leaves
        // the stored byte rather than writing a value that means another.
        CODEC_NEXT(walk, prompt);
        const int promptIndex = SelectedOf(prompt, Desc(prompt)->GetEnumCount());
        if (promptIndex >= 0)
            r[at.prompt + t] = static_cast<unsigned char>(promptIndex == 0 ? 254 : promptIndex == 1 ? 253 : promptIndex - 2);
        CODEC_NEXT(walk, rotary);
        const int rotaryIndex = SelectedOf(rotary, Desc(rotary)->GetEnumCount());
        // One special choice comes first here, so the shift is 1: index 0 stores 254, index 1
        // stores 0.
        if (rotaryIndex >= 0) r[at.rotary + t] = static_cast<unsigned char>(rotaryIndex == 0 ? 254 : rotaryIndex - 1);
        CODEC_NEXT(walk, delay);
        r[at.delay + t] = static_cast<unsigned char>(NodeNumber(delay));
    }
    CODEC_NEXT(top, timeFrame);
    // The cast needs no alignment, since the time frame consists of single bytes.
    if (!EncodeTimeFrameDLB(reinterpret_cast<tmfrm_inf*>(r + at.timeFrame), timeFrame)) return 0;
    CODEC_NEXT(top, routing);
    // The unit reads 1 as on and any other value as off.
    const int routingIndex = SelectedOf(routing, 2);
    if (routingIndex >= 0) StoreFirstOfTwo(r[at.routing], routingIndex == 0);

    // The only write to the record; each failure above returns before it.
    std::memcpy(target, r, size);
    return 1;
}

// Nodes are set during the walk, so a result of 0 can leave earlier ones already changed.
int DecodeServiceGroup(const TServiceGroup* group, CParametersTree* tree) {
    const unsigned char* r = group ? group->Bytes() : nullptr;
    if (!r || !tree) return 0;
    const ServiceGroupLayout& at = ServiceGroupLayoutFor(group->version);

    ChildWalk top(tree->GetRootItem());
    CODEC_NEXT(top, modeNode);
    DecodeServiceMode(r[at.mode], modeNode);  // an unknown mode leaves the node
    CODEC_NEXT(top, callService);
    ChildWalk modes(callService);
    for (int t = 0; t < srvgrp::kTimeModes; ++t) {
        CODEC_NEXT(modes, timeMode);
        ChildWalk walk(timeMode);
        CODEC_NEXT(walk, greeting);
        const unsigned char greetingByte = r[at.greeting + t];
        if (greetingByte == srvgrp::kGreetingSystem)
            SetText(greeting, EnumText(srvgrp::kGreetingSystemEnum));
        else if (greetingByte == srvgrp::kGreetingNone)
            SetText(greeting, EnumText(srvgrp::kGreetingNoneEnum));
        else
            SetNumber(greeting, greetingByte + 1);

        CODEC_NEXT(walk, options);
        // An option the group does not have fails the record: the tree cannot
        // show it, and a later write would put another option in its place.
        const unsigned char position = r[at.option + t];
        if (position >= kOptionCount) return 0;
        CParametersNode* option = tree->SetRadioCheck(options->GetFirstChild(), position);
        if (!Desc(option)) return 0;
        const unsigned char* parameter = r + at.parameter + at.parameterWidth * t;
        if (position == kInterview) {
            // Two digits per byte plus the terminator: 9 characters for a width of 4, 7 for a
            // width of 3.
            std::string digits(static_cast<std::size_t>(2 * at.parameterWidth + 1), '\0');
            BCDToString(digits.data(), parameter, at.parameterWidth);
            SetText(option, digits.c_str());
        } else if (position == kCustomService) {
            // Byte 0 shows as "1"; the 0xFF filler shows as empty text.
            SetText(option, parameter[0] == 0xFF ? std::string() : std::to_string(parameter[0] + 1));
        }

        // A prompt the node does not offer (a language no longer installed)
        // leaves it without a choice, so the byte goes back as the unit
        // holds it unless the user picks one.
        CODEC_NEXT(walk, prompt);
        const unsigned char promptByte = r[at.prompt + t];
        // Reverses the encoder's mapping: byte 0 selects index 2, and 255 gives 257, which is
        // cleared when the list is shorter.
        SelectOrClear(prompt, promptByte == 254 ? 0 : promptByte == 253 ? 1 : promptByte + 2);
        CODEC_NEXT(walk, rotary);
        const unsigned char rotaryByte = r[at.rotary + t];
        SelectOrClear(rotary, rotaryByte == 254 ? 0 : rotaryByte + 1);
        CODEC_NEXT(walk, delay);
        SetNumber(delay, r[at.delay + t]);
    }
    CODEC_NEXT(top, timeFrame);
    if (!DecodeTimeFrameDLB(timeFrame, reinterpret_cast<const tmfrm_inf*>(r + at.timeFrame))) return 0;
    CODEC_NEXT(top, routing);
    SelectIfPresent(routing, r[at.routing] == 1 ? 0 : 1);
    return 1;
}

int CopyGroupAssignments(unsigned char* to, const unsigned char* from, int count, unsigned char limit) {
    if (!to || !from) return 0;
    // All bytes are checked before any is copied. With a limit of 8, 7 and 255 pass, but a single
    // 8 rejects the whole array.
    for (int i = 0; i < count; ++i)
        if (from[i] != srvgrp::kNone && from[i] >= limit) return 0;
    std::memcpy(to, from, static_cast<std::size_t>(count));
    return 1;
}

}  // namespace vpcodec

#ifdef VP_CODEC_RECORD_MEMBERS
using vpcodec::CopyGroupAssignments;
using namespace vpcodec::srvgrp;

// The qualifier is required: inside the member the plain name would find the member itself and
// recurse without end.
int CEncoderDecoder::EncodeServiceGroup(TServiceGroup* group, CParametersTree* tree) {
    return vpcodec::EncodeServiceGroup(group, tree);
}
int CEncoderDecoder::DecodeServiceGroup(TServiceGroup* group, CParametersTree* tree) {
    return vpcodec::DecodeServiceGroup(group, tree);
}
int CEncoderDecoder::EncodeServiceMode(unsigned char& mode, CParametersNode* node) {
    return vpcodec::EncodeServiceMode(mode, node);
}
int CEncoderDecoder::DecodeServiceMode(unsigned char mode, CParametersNode* node) {
    return vpcodec::DecodeServiceMode(mode, node);
}
int CEncoderDecoder::EncodeSrvGroupNoForEachPort(unsigned char* record, unsigned char (&ports)[24]) {
    return CopyGroupAssignments(record, ports, kPorts, kGroupLimit);
}
// Groups 8 to 47, valid in the other form, make this one fail and leave the record as it was.
int CEncoderDecoder::EncodeSrvGroupNoForEachPort_V1(unsigned char* record, unsigned char (&ports)[24]) {
    return CopyGroupAssignments(record, ports, kPorts, kGroupLimitV1);
}
int CEncoderDecoder::EncodeSrvGroupNoForEachTrunk(unsigned char* record, unsigned char (&trunks)[64]) {
    return CopyGroupAssignments(record, trunks, kTrunks, kGroupLimit);
}
int CEncoderDecoder::EncodeSrvGroupNoForEachTrunk_V1(unsigned char* record, unsigned char (&trunks)[64]) {
    return CopyGroupAssignments(record, trunks, kTrunks, kGroupLimitV1);
}
// Decoding swaps source and destination, so an invalid stored byte leaves the caller's array
// unchanged.
int CEncoderDecoder::DecodeSrvGroupNoForEachPort(const unsigned char* record, unsigned char (&ports)[24]) {
    return CopyGroupAssignments(ports, record, kPorts, kGroupLimit);
}
int CEncoderDecoder::DecodeSrvGroupNoForEachPort_V1(const unsigned char* record, unsigned char (&ports)[24]) {
    return CopyGroupAssignments(ports, record, kPorts, kGroupLimitV1);
}
int CEncoderDecoder::DecodeSrvGroupNoForEachTrunk(const unsigned char* record, unsigned char (&trunks)[64]) {
    return CopyGroupAssignments(trunks, record, kTrunks, kGroupLimit);
}
// The array's size is fixed by its type, but the record pointer must give access to 64 bytes.
int CEncoderDecoder::DecodeSrvGroupNoForEachTrunk_V1(const unsigned char* record, unsigned char (&trunks)[64]) {
    return CopyGroupAssignments(trunks, record, kTrunks, kGroupLimitV1);
}
#endif
