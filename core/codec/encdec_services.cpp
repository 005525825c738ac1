// Service settings: automated attendant (operator service, call hold mode,
// alternate extensions), rotary telephone service, name entry, toll saver,
// and the holiday records.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/foundation/bcd.h"

#include <cstring>
#include <string>
#include <vector>

using namespace codec_detail;

namespace {

// Converts the attendant, rotary, name-entry, toll-saver and holiday records to and from parameter
// trees, one field at a time at fixed byte offsets. The _ADMIEX overloads locate the four service
// records for the table's version, and the overloads behind them walk the top-level nodes and hand
// each to the coder of its block; the attendant passes two of its nodes on to the operator and
// call-hold coders. Nodes are matched to bytes by their position, so both halves of an
// Encode/Decode pair must visit them in the same sequence. A 0 from an inner coder ends the whole
// chain, leaving earlier blocks already changed. Holiday records use a tree of their own.
constexpr int kAlternateExtensions = 32;
// Written as the first integer of the alternates stream, ahead of the entry count; the encoder has
// to read past it to reach the count.
constexpr int32_t kAlternateStreamVersion = 101;
// Descriptor ID expected on the node after the three operators; it lets the operator coders notice
// a tree whose children are out of step.
constexpr int32_t kNoAnswerTimeId = 222;
// An alternate extension is a 4-byte BCD field: at most 8 digits.
constexpr std::size_t kMaxAlternateText = 8;

// Offsets in the administration table.
constexpr std::size_t kAutomatedAttendant20 = 140, kAutomatedAttendant1x = 1676;
constexpr std::size_t kRotary20 = 408, kRotary1x = 1939;
// A rotary record takes 20 bytes, so name entry starts right behind it in both layouts: 408 + 20 =
// 428 and 1939 + 20 = 1959.
constexpr std::size_t kNameEntry20 = 428, kNameEntry1x = 1959;
constexpr std::size_t kTollSaver20 = 4854, kTollSaver1x = 6782;

// Byte offsets counted from the start of the attendant record, not of the administration table. In
// a 2.0 table the attendant is at 140, so its call-hold block is at 140 + 132 = 272.
struct AaLayout {
    std::size_t operatorBase, operatorSize, callHold, altCount, altList, listAll;
};
// The blocks follow one another: 4 + 4 * 32 = 132 for call hold, 4 bytes later the count at 136,
// the list at 137, and 137 + 32 * 4 = 265 for the last byte.
constexpr AaLayout kAa20{4, 32, 132, 136, 137, 265};
// Each operator group is one byte shorter here, so everything behind the four groups moves down by
// 4.
constexpr AaLayout kAa1x{4, 31, 128, 132, 133, 261};

}  // namespace

// ---- Operator service ----

int CEncoderDecoder::EncodeOperatorService(TOperatorService op, CParametersTree*, CParametersNode* node) {
    unsigned char* base = op.Bytes();
    if (!base || !node) return 0;
    const bool v20 = op.Is20();
    const std::size_t groupSize = v20 ? 32 : 31;
    const int mailboxWidth = v20 ? 4 : 3;
    const std::size_t thirdBase = v20 ? 26 : 23, noAnswer = v20 ? 25 : 22;
    ChildWalk groups(node);
    for (int g = 0; g < 4; ++g) {
        CODEC_NEXT(groups, group);
        unsigned char* r = base + static_cast<std::size_t>(g) * groupSize;
        StoreLowBit(r[0], IsOn(group));
        ChildWalk ops(group);
        for (int o = 0; o < 3; ++o) {
            CODEC_NEXT(ops, oper);
            ChildWalk fields(oper);
            CODEC_NEXT(fields, extension);
            EncodeBCD(r + 1 + 4 * o, extension, 4);
            CODEC_NEXT(fields, mailbox);
            EncodeBCD(r + 13 + static_cast<std::size_t>(mailboxWidth * o), mailbox, mailboxWidth);
            CODEC_NEXT(fields, third);
            r[thirdBase + o] = static_cast<unsigned char>(Selected(third));
            CODEC_NEXT(fields, fourth);
            r[thirdBase + 3 + o] = static_cast<unsigned char>(Selected(fourth));
        }
        CODEC_NEXT(ops, noAnswerTime);
        if (Desc(noAnswerTime)->GetID() != kNoAnswerTimeId) return 0;
        EncodeByte(r + noAnswer, noAnswerTime);
    }
    return 1;
}

int CEncoderDecoder::DecodeOperatorService(TOperatorService op, CParametersTree*, CParametersNode* node) {
    unsigned char* base = op.Bytes();
    if (!base || !node) return 0;
    const bool v20 = op.Is20();
    const std::size_t groupSize = v20 ? 32 : 31;
    const int mailboxWidth = v20 ? 4 : 3;
    const std::size_t thirdBase = v20 ? 26 : 23, noAnswer = v20 ? 25 : 22;
    ChildWalk groups(node);
    for (int g = 0; g < 4; ++g) {
        CODEC_NEXT(groups, group);
        unsigned char* r = base + static_cast<std::size_t>(g) * groupSize;
        // Bit 0 of the byte is the time service's switch.
        Desc(group)->ModifyState(1, r[0] & 1);
        ChildWalk ops(group);
        for (int o = 0; o < 3; ++o) {
            CODEC_NEXT(ops, oper);
            ChildWalk fields(oper);
            CODEC_NEXT(fields, extension);
            DecodeBCDToNodeValue(extension, r + 1 + 4 * o, 4);
            CODEC_NEXT(fields, mailbox);
            DecodeBCDToNodeValue(mailbox, r + 13 + static_cast<std::size_t>(mailboxWidth * o), mailboxWidth);
            CODEC_NEXT(fields, third);
            Select(third, r[thirdBase + o]);
            CODEC_NEXT(fields, fourth);
            Select(fourth, r[thirdBase + 3 + o]);
        }
        CODEC_NEXT(ops, noAnswerTime);
        if (Desc(noAnswerTime)->GetID() != kNoAnswerTimeId) return 0;
        DecodeByte(r + noAnswer, noAnswerTime);
    }
    return 1;
}

// ---- Call hold mode ----

int CEncoderDecoder::EncodeCallHoldMode(callhold_md* record, CParametersTree*, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    unsigned char* r = record->data;
    StoreFlag(r[0], Desc(node)->GetState() == 1);
    // With the mode off the child nodes are not read, and bytes 1 to 3 keep whatever the record
    // held before.
    if (!r[0]) return 1;
    ChildWalk w(node);
    CODEC_NEXT(w, announcement);
    StoreFirstOfTwo(r[1], Selected(announcement) == 0);
    CODEC_NEXT(w, retrieval);
    EncodeByte(r + 2, retrieval);
    CODEC_NEXT(w, redial);
    // Only the four timings (15, 30, 45, 60 s) can be stored.
    const int index = Selected(redial);
    // Tested before the cast, because a selection of -1 would otherwise be stored as 255, which
    // the decoder refuses.
    if (index < 0 || index > 3) return 0;
    r[3] = static_cast<unsigned char>(index);
    return 1;
}

int CEncoderDecoder::DecodeCallHoldMode(callhold_md* record, CParametersTree*, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    unsigned char* r = record->data;
    // With the mode off only the state is changed; the child nodes keep their present values,
    // since bytes 1 to 3 need not hold anything meaningful.
    if (r[0] == 0) {
        Desc(node)->ModifyState(1, 0);
        return 1;
    }
    Desc(node)->SetState(1);
    ChildWalk w(node);
    CODEC_NEXT(w, announcement);
    // Only the value 1 means the first choice; 0 and any other byte give the second.
    Select(announcement, r[1] == 1 ? 0 : 1);
    CODEC_NEXT(w, retrieval);
    DecodeByte(r + 2, retrieval);
    CODEC_NEXT(w, redial);
    // Another timing would be shown as one of the four and written back
    // changed: the record is refused instead.
    if (r[3] > 3) return 0;
    Select(redial, r[3]);
    return 1;
}

// ---- Automated attendant ----

int CEncoderDecoder::EncodeAutomatedAttendant(TAutomatedAttendant aa, CParametersTree* tree, CParametersNode* node) {
    unsigned char* r = aa.Bytes();
    if (!r || !node) return 0;
    const AaLayout& L = aa.Is20() ? kAa20 : kAa1x;
    ChildWalk w(node);
    CODEC_NEXT(w, waitTime);
    EncodeByte(r, waitTime);
    CODEC_NEXT(w, repeat);
    EncodeByte(r + 1, repeat);
    CODEC_NEXT(w, ownName);
    StoreFirstOfTwo(r[2], Selected(ownName) == 0);
    CODEC_NEXT(w, operators);
    TOperatorService op(r + L.operatorBase, aa.version);
    if (!EncodeOperatorService(op, tree, operators)) return 0;
    CODEC_NEXT(w, callHold);
    if (!EncodeCallHoldMode(reinterpret_cast<callhold_md*>(r + L.callHold), tree, callHold)) return 0;
    CODEC_NEXT(w, holdRecall);
    StoreFirstOfTwo(r[3], Selected(holdRecall) == 0);
    CODEC_NEXT(w, alternates);
    if (CMemoryStream* stream = Desc(alternates)->GetUserStream(false)) {
        // Read the whole list first: a bad stream changes nothing.
        std::vector<std::string> entries;
        try {
            int32_t version = 0, count = 0;
            stream->SeekToBegin();
            stream->ReadInt(version);
            stream->ReadInt(count);
            if (count < 0 || count > kAlternateExtensions) return 0;
            for (int32_t i = 0; i < count; ++i) {
                std::string text;
                stream->ReadString(text);
                entries.push_back(text.substr(0, kMaxAlternateText));
            }
        } catch (int) {
            return 0;
        }
        for (std::size_t i = 0; i < kAlternateExtensions; ++i) {
            unsigned char* field = r + L.altList + 4 * i;
            if (i < entries.size())
                StringToBCD(field, entries[i].c_str(), 4);
            else
                std::memset(field, 0xFF, 4);
        }
        r[L.altCount] = static_cast<unsigned char>(entries.size());
    } else {
        r[L.altCount] = 0;
    }
    CODEC_NEXT(w, listAll);
    StoreFirstOfTwo(r[L.listAll], Selected(listAll) == 0);
    return 1;
}

int CEncoderDecoder::DecodeAutomatedAttendant(TAutomatedAttendant aa, CParametersTree* tree, CParametersNode* node) {
    unsigned char* r = aa.Bytes();
    if (!r || !node) return 0;
    const AaLayout& L = aa.Is20() ? kAa20 : kAa1x;
    ChildWalk w(node);
    CODEC_NEXT(w, waitTime);
    DecodeByte(r, waitTime);
    CODEC_NEXT(w, repeat);
    DecodeByte(r + 1, repeat);
    CODEC_NEXT(w, ownName);
    Select(ownName, r[2] == 1 ? 0 : 1);
    CODEC_NEXT(w, operators);
    TOperatorService op(r + L.operatorBase, aa.version);
    if (!DecodeOperatorService(op, tree, operators)) return 0;
    CODEC_NEXT(w, callHold);
    if (!DecodeCallHoldMode(reinterpret_cast<callhold_md*>(r + L.callHold), tree, callHold)) return 0;
    CODEC_NEXT(w, holdRecall);
    // 1 is the first choice, any other value the second.
    Select(holdRecall, r[3] == 1 ? 0 : 1);
    CODEC_NEXT(w, alternates);
    const unsigned char count = r[L.altCount];
    if (count > kAlternateExtensions) return 0;  // more than the record holds
    if (count != 0) {
        CMemoryStream* stream = Desc(alternates)->CreateUserStream(CParameterDescriptor::kUserStreamReserve);
        if (!stream) return 0;
        try {
            stream->WriteInt(kAlternateStreamVersion);
            stream->WriteInt(count);
            for (int i = 0; i < count; ++i) {
                _VM::CString text;
                BCDToString(text, r + L.altList + 4 * static_cast<std::size_t>(i), 4);
                stream->WriteString(text.str());
            }
        } catch (int) {
            return 0;
        }
    }
    CODEC_NEXT(w, listAll);
    Select(listAll, r[L.listAll] == 1 ? 0 : 1);
    return 1;
}

// ---- Rotary telephone service ----

int CEncoderDecoder::EncodeRotaryTelephoneService(rottel* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !node) return 0;
    // Bytes 0 to 3 hold one coverage index per group, and from byte 4 on each group has a 4-byte
    // number field; group 2 uses bytes 2 and 12 to 15.
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int g = 0; g < 4; ++g) {
        CODEC_NEXT(w, group);
        CParametersNode* first = group->GetFirstChild();
        if (!Desc(first)) return 0;
        // Starts at -1 so that a group without a checked choice fails the range test below.
        int index = -1;
        CParametersNode* chosen = tree->GetRadioCheck(first, &index);
        if (index < 0 || index > 3) return 0;  // no coverage chosen, or one the record cannot hold
        r[g] = static_cast<unsigned char>(index);
        // Only choices 2 and 3 carry a number, taken from the checked node itself. For 0 and 1 the
        // number field keeps its former bytes.
        if ((index == 2 || index == 3) && !EncodeBCD(r + 4 + 4 * g, chosen, 4)) return 0;
    }
    return 1;
}

int CEncoderDecoder::DecodeRotaryTelephoneService(rottel* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int g = 0; g < 4; ++g) {
        CODEC_NEXT(w, group);
        CParametersNode* first = group->GetFirstChild();
        if (!Desc(first)) return 0;
        const unsigned char mode = r[g];
        // Refused before the tree is touched for this group, so SetRadioCheck is given only
        // indexes 0 to 3.
        if (mode > 3) return 0;
        CParametersNode* chosen = tree->SetRadioCheck(first, mode);
        // The number goes into the node that was just checked, the same one the encoder takes it
        // from.
        if ((mode == 2 || mode == 3) && !DecodeBCD(r + 4 + 4 * g, chosen, 4)) return 0;
    }
    return 1;
}

// ---- Name entry, toll saver ----

int CEncoderDecoder::EncodeNameEntry(nment* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, first);
    EncodeByte(r, first);
    CODEC_NEXT(w, second);
    EncodeByte(r + 1, second);
    CODEC_NEXT(w, keyLayout);
    // Any selection other than the first sets the flag, and the decoder turns any nonzero byte
    // into selection 1.
    StoreFlag(r[2], Selected(keyLayout) != 0);
    CODEC_NEXT(w, directory);
    const int index = Selected(directory);
    // The decoder accepts only 0 to 2 here, so nothing else may be stored. The first three bytes
    // have already been written when this fails.
    if (index < 0 || index > 2) return 0;
    r[3] = static_cast<unsigned char>(index);
    return 1;
}

int CEncoderDecoder::DecodeNameEntry(nment* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, first);
    DecodeByte(r, first);
    CODEC_NEXT(w, second);
    DecodeByte(r + 1, second);
    CODEC_NEXT(w, keyLayout);
    Select(keyLayout, r[2] != 0 ? 1 : 0);
    CODEC_NEXT(w, directory);
    // An index outside the three choices is refused rather than shown as one of them; the three
    // earlier nodes are already set by then.
    if (r[3] > 2) return 0;
    Select(directory, r[3]);
    return 1;
}

int CEncoderDecoder::EncodeTollSaver(tllsvr* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    // The record is two bytes in tree order, the value for new messages first.
    ChildWalk w(node);
    CODEC_NEXT(w, withNew);
    EncodeByte(record->data, withNew);
    CODEC_NEXT(w, withoutNew);
    EncodeByte(record->data + 1, withoutNew);
    return 1;
}

int CEncoderDecoder::DecodeTollSaver(tllsvr* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    ChildWalk w(node);
    CODEC_NEXT(w, withNew);
    SetInt(withNew, record->data[0]);
    CODEC_NEXT(w, withoutNew);
    SetInt(withoutNew, record->data[1]);
    return 1;
}

// ---- The service settings tree ----

int CEncoderDecoder::EncodeServiceSettingsParametersTree(TAutomatedAttendant aa, rottel* rotary, nment* nameEntry,
                                                         tllsvr* tollSaver, CParametersTree* tree) {
    if (!tree) return 0;
    // This walk runs over the top-level nodes themselves, beginning with the root item, whereas
    // the block coders walk the children of the node they receive.
    ChildWalk w = ChildWalk::From(tree->GetRootItem());
    CODEC_NEXT(w, attendant);
    if (!EncodeAutomatedAttendant(aa, tree, attendant)) return 0;
    CODEC_NEXT(w, rotaryNode);
    if (!EncodeRotaryTelephoneService(rotary, tree, rotaryNode)) return 0;
    CODEC_NEXT(w, nameNode);
    if (!EncodeNameEntry(nameEntry, tree, nameNode)) return 0;
    CODEC_NEXT(w, tollNode);
    // The last block's result is the result of the whole table.
    return EncodeTollSaver(tollSaver, tree, tollNode);
}

int CEncoderDecoder::DecodeServiceSettingsParametersTree(TAutomatedAttendant aa, rottel* rotary, nment* nameEntry,
                                                         tllsvr* tollSaver, CParametersTree* tree) {
    if (!tree) return 0;
    // The blocks must come in the encoder's order: attendant, rotary, name entry, toll saver.
    // Nothing but their position tells these nodes apart here.
    ChildWalk w = ChildWalk::From(tree->GetRootItem());
    CODEC_NEXT(w, attendant);
    if (!DecodeAutomatedAttendant(aa, tree, attendant)) return 0;
    CODEC_NEXT(w, rotaryNode);
    if (!DecodeRotaryTelephoneService(rotary, tree, rotaryNode)) return 0;
    CODEC_NEXT(w, nameNode);
    if (!DecodeNameEntry(nameEntry, tree, nameNode)) return 0;
    CODEC_NEXT(w, tollNode);
    return DecodeTollSaver(tollSaver, tree, tollNode);
}

namespace {
// Locations of the four service records inside one administration table. It owns nothing, so it
// must not outlive the table it was made from.
struct ServiceRecords {
    TAutomatedAttendant aa;
    rottel* rotary;
    nment* nameEntry;
    tllsvr* tollSaver;
};
// Requires a non-null table, which both callers check first. The version is settled once here so
// that all four offsets come from the same layout.
ServiceRecords ServiceRecordsOf(_ADMIEX* admi) {
    const bool v20 = admi->Is20();
    // Versions 10 and 11 share the 1.1 record.
    const unsigned char version = v20 ? 20 : 11;
    return {TAutomatedAttendant(admi->At(v20 ? kAutomatedAttendant20 : kAutomatedAttendant1x), version),
            AdmiRecord<rottel>(admi, v20 ? kRotary20 : kRotary1x),
            AdmiRecord<nment>(admi, v20 ? kNameEntry20 : kNameEntry1x),
            AdmiRecord<tllsvr>(admi, v20 ? kTollSaver20 : kTollSaver1x)};
}
}  // namespace

int CEncoderDecoder::EncodeServiceSettingsParametersTree(_ADMIEX* admi, CParametersTree* tree) {
    if (!admi) return 0;
    const ServiceRecords s = ServiceRecordsOf(admi);
    return EncodeServiceSettingsParametersTree(s.aa, s.rotary, s.nameEntry, s.tollSaver, tree);
}

int CEncoderDecoder::DecodeServiceSettingsParametersTree(_ADMIEX* admi, CParametersTree* tree) {
    if (!admi) return 0;
    const ServiceRecords s = ServiceRecordsOf(admi);
    return DecodeServiceSettingsParametersTree(s.aa, s.rotary, s.nameEntry, s.tollSaver, tree);
}

// ---- Holidays ----

namespace {
// The greeting byte: 0 to 31 a greeting number, and the two choices.
constexpr unsigned char kHolidayGreetingNone = 254, kHolidayGreetingSystem = 255;
}  // namespace

int CEncoderDecoder::EncodeDefaultHolidayService(THolidaySet holiday) {
    unsigned char* r = holiday.Bytes();
    if (!r) return 0;
    const int bcdWidth = holiday.Is20() ? 4 : 3;
    std::memset(r, 0xFF, 40);
    r[40] = 0;
    r[41] = kHolidayGreetingNone;
    r[42] = 1;
    std::memset(r + 43, 0xFF, static_cast<std::size_t>(bcdWidth));
    PutLE32(r + 48, GetLE32(r + 48) | 0x00FFFFFFu);
    std::memset(r + 52, 0xFF, 8);
    return 1;
}

int CEncoderDecoder::EncodeHolidayService(THolidaySet holiday, CParametersTree* tree) {
    unsigned char* r = holiday.Bytes();
    if (!r) return 0;
    // A null tree is a valid request for the default record, not an error; the decoder, in
    // contrast, fails without a tree.
    if (!tree) return EncodeDefaultHolidayService(holiday);
    const int bcdWidth = holiday.Is20() ? 4 : 3;
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    // The fields are children of the root item here, not top-level nodes as in the service
    // settings tree.
    ChildWalk w(root);
    CODEC_NEXT(w, name);
    EncodeString(r, name, 32);
    timez* start = reinterpret_cast<timez*>(r + 32);
    timez* end = reinterpret_cast<timez*>(r + 36);
    // Date and time are separate nodes but share one 4-byte time record, so start and end are each
    // coded by two calls on the same pointer.
    CODEC_NEXT(w, startDate);
    if (!EncodeTimeEx(start, startDate)) return 0;
    CODEC_NEXT(w, startTime);
    if (!EncodeTimeEx(start, startTime)) return 0;
    CODEC_NEXT(w, endDate);
    if (!EncodeTimeEx(end, endDate)) return 0;
    CODEC_NEXT(w, endTime);
    if (!EncodeTimeEx(end, endTime)) return 0;
    CODEC_NEXT(w, retain);
    StoreFirstOfTwo(r[40], Selected(retain) == 0);
    CODEC_NEXT(w, greeting);
    // The two named greetings are recognised by their enumeration texts, so the tree must use
    // exactly those texts. Any other text is taken as a number and stored one lower: "3" becomes
    // 2.
    const std::string greetingText = Text(greeting);
    if (greetingText == EnumText(CodecEnum::kGreetingSystem))
        r[41] = kHolidayGreetingSystem;
    else if (greetingText == EnumText(CodecEnum::kGreetingNone))
        r[41] = kHolidayGreetingNone;
    else
        r[41] = static_cast<unsigned char>(TextToLong(greetingText) - 1);
    CODEC_NEXT(w, service);
    CParametersNode* first = service->GetFirstChild();
    if (!Desc(first)) return 0;
    int index = -1;
    CParametersNode* chosen = tree->GetRadioCheck(first, &index);
    r[42] = static_cast<unsigned char>(index);
    // The bytes from 43 on depend on the choice. Choice 2 stores a BCD number over the full width;
    // choice 3 stores a number less one in byte 43 and 0xFF in the rest, so 5 gives 04 FF FF FF in
    // 2.0 and 04 FF FF in 1.x. Other choices leave these bytes alone.
    if (index == 2) {
        EncodeBCD(r + 43, chosen, bcdWidth);
    } else if (index == 3) {
        r[43] = static_cast<unsigned char>(NodeNumber(chosen) - 1);
        std::memset(r + 44, 0xFF, static_cast<std::size_t>(bcdWidth - 1));
    }
    CODEC_NEXT(w, ports);
    if (!EncodePortRange(reinterpret_cast<portinf*>(r + 48), ports)) return 0;
    CODEC_NEXT(w, trunks);
    return EncodeTrunkAffected(reinterpret_cast<trunktinf*>(r + 52), trunks);
}

int CEncoderDecoder::DecodeHolidayService(THolidaySet holiday, CParametersTree* tree) {
    unsigned char* r = holiday.Bytes();
    if (!r || !tree) return 0;
    const int bcdWidth = holiday.Is20() ? 4 : 3;
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk w(root);
    CODEC_NEXT(w, name);
    DecodeString(r, 32, name);
    timez* start = reinterpret_cast<timez*>(r + 32);
    timez* end = reinterpret_cast<timez*>(r + 36);
    CODEC_NEXT(w, startDate);
    if (!DecodeTimeEx(start, startDate)) return 0;
    CODEC_NEXT(w, startTime);
    if (!DecodeTimeEx(start, startTime)) return 0;
    CODEC_NEXT(w, endDate);
    if (!DecodeTimeEx(end, endDate)) return 0;
    CODEC_NEXT(w, endTime);
    if (!DecodeTimeEx(end, endTime)) return 0;
    CODEC_NEXT(w, retain);
    Select(retain, r[40] == 1 ? 0 : 1);
    CODEC_NEXT(w, greeting);
    // The reserved values are tested first; otherwise 254 would be shown as greeting "255".
    if (r[41] == kHolidayGreetingSystem)
        SetText(greeting, EnumText(CodecEnum::kGreetingSystem));
    else if (r[41] == kHolidayGreetingNone)
        SetText(greeting, EnumText(CodecEnum::kGreetingNone));
    else
        SetText(greeting, std::to_string(r[41] + 1));
    CODEC_NEXT(w, service);
    CParametersNode* first = service->GetFirstChild();
    if (!Desc(first)) return 0;
    CParametersNode* chosen = tree->SetRadioCheck(first, r[42]);
    if (!chosen) return 0;  // no such service choice
    if (r[42] == 2) {
        if (!DecodeBCD(r + 43, chosen, bcdWidth)) return 0;
    } else if (r[42] == 3) {
        // 0xFF marks an empty field; without this test it would be shown as number 256.
        if (r[43] == 0xFF) return 0;
        SetText(chosen, std::to_string(r[43] + 1));
    }
    CODEC_NEXT(w, ports);
    _VM::CString portText;
    portinf ports48;
    // DecodePortRange takes its record by value and returns a text, so the four bytes are copied
    // into a local record and the node is set separately afterwards.
    std::memcpy(ports48.data, r + 48, 4);
    if (!DecodePortRange(ports48, portText)) return 0;
    SetText(ports, portText.str());
    CODEC_NEXT(w, trunks);
    return DecodeTrunkAffected(reinterpret_cast<trunktinf*>(r + 52), trunks);
}
