// The personal-service sub-records of a mailbox.
#include <cstdio>

#include "core/codec/cos_fields.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/codec/timeframe.h"

using namespace codec_detail;
using namespace vpcodec::fields;

namespace {

// Message waiting notification.
constexpr int kMwnFlags = 0;
// Holds the chosen beeper index itself; bit 0x02 of the flags byte only marks whether that index
// is 0.
constexpr int kMwnBeeper = 1;
constexpr int kMwnDevices = 2;
constexpr int kMwnDeviceSize = 94;
// The timers follow the three device records: 2 + 3 * 94 = 284. Four one-byte timers then end at
// 288, the size of MWNset.
constexpr int kMwnTimers = 284;

// Notification device.
constexpr int kDevType = 0;
constexpr int kDevNumber = 1;
// The number field fills bytes 1 to 32, which puts the device type at 33.
constexpr int kDevNumberSize = 32;
constexpr int kDevDeviceType = 33;
constexpr int kDevUseMode = 34;
// First of three consecutive one-byte values, 35 to 37; both device methods reach the other two as
// kDevRetries + i.
constexpr int kDevRetries = 35;
// The schedule has the rest of the 94-byte device record, bytes 38 to 93.
constexpr int kDevSchedule = 38;

// Personal custom service.
constexpr int kPcsKeys = 8;
// Each of the eight keys owns four value bytes, so key 3 uses 8 + 4 * 3 = 20 to 23 and the block
// ends at 39.
constexpr int kPcsValues = 8;
constexpr int kPcsOutside = 40;
// Four outside numbers of 16 bytes run from 40 to 103, just before the last byte of the 105-byte
// record.
constexpr int kPcsOutsideSize = 16;
constexpr int kPcsNoDtmf = 104;

// Automatic login.
constexpr int kLoginTrunk = 31;
constexpr int kLoginTollSaver = 32;

// E-mail option.
constexpr int kEmailUser = 0;
constexpr int kEmailAddress = 64;
constexpr int kEmailFlags = 192;
// The schedule has 28 bytes, 193 to 220, before the seven value bytes that complete the 228-byte
// record.
constexpr int kEmailSchedule = 193;
constexpr int kEmailValues = 221;

// Key operation codes and the enumeration ids of their texts (IDEnumTransferToN is 139 + N).
struct KeyOperation {
    unsigned char code;
    // Id of the text that the encoder compares with the key's text.
    int32_t encodedFrom;
    // Id of the text written to the key when the code is read; it differs from encodedFrom only in
    // the first row for code 18.
    int32_t decodedTo;
};
// The table gives the N of each text, so TransferTo(10) is id 149.
constexpr int32_t TransferTo(int n) {
    return 139 + n;
}
// Both directions scan from the top and stop at the first match, so row order matters. Codes
// without a row, such as 5 or 15, decode to an empty string.
constexpr KeyOperation kKeyOperations[] = {
    {0, TransferTo(10), TransferTo(10)},
    {1, TransferTo(1), TransferTo(1)},
    {2, TransferTo(2), TransferTo(2)},
    {3, TransferTo(6), TransferTo(6)},
    {4, TransferTo(12), TransferTo(12)},
    {6, TransferTo(5), TransferTo(5)},
    {7, TransferTo(3), TransferTo(3)},
    {8, TransferTo(4), TransferTo(4)},
    {14, TransferTo(7), TransferTo(7)},
    {16, TransferTo(11), TransferTo(11)},
    {17, TransferTo(9), TransferTo(9)},
    {18, TransferTo(8), TransferTo(14)},
    // Code 18 decodes to the text of IDEnumTransferTo14: that text must encode back
    // as 18, or a decoded mailbox would lose the operation when it is saved.
    {18, TransferTo(14), TransferTo(14)},
};

// The buffer has two digits for each byte and a terminator, so width must not exceed 16; the
// caller here passes 4, giving up to 8 digits.
std::string ServicesBcdText(const unsigned char* field, int width) {
    char digits[2 * 16 + 1];
    BCDToString(digits, field, width);
    return digits;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
    return CSTR::CString(a).CompareNoCase(b.c_str()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Message waiting notification and its devices

int CEncoderDecoder::EncodeMessageWaitingNotificationMB(MWNset* record, CParametersTree* tree, CParametersNode* node,
                                                        CParametersTree* tree1) {
    if (!record || !tree || !Desc(node) || !tree1) return 0;
    // All edits go to the stage and Commit is the last step, so a return of 0 on the way skips the
    // Commit.
    StagedBytes stage(record->data, MWNset::kSize);
    unsigned char* r = stage.data();
    ChildWalk walk(node);
    CODEC_NEXT(walk, lamp);
    CODEC_NEXT(walk, beeper);
    CODEC_NEXT(walk, deviceNotification);
    const int lampIndex = SelectedOf(lamp, 2);
    const int beeperIndex = SelectedOf(beeper, 5);
    const int deviceIndex = SelectedOf(deviceNotification, 2);
    // A missing or invalid choice in one of the three nodes ends the encoding before a byte is
    // changed.
    if (lampIndex < 0 || beeperIndex < 0 || deviceIndex < 0) return 0;
    // The upper five bits are kept and the lower three rebuilt, with index 0 of each node setting
    // its bit. A flags byte of 0xA7 with indices 0, 3 and 0 becomes 0xA0 | 0x01 | 0x04 = 0xA5, and
    // the beeper byte becomes 3.
    unsigned char flags = r[kMwnFlags] & 0xF8;
    if (lampIndex == 0) flags |= 0x01;
    if (beeperIndex == 0) flags |= 0x02;
    if (deviceIndex == 0) flags |= 0x04;
    r[kMwnFlags] = flags;
    r[kMwnBeeper] = static_cast<unsigned char>(beeperIndex);
    // The walk moves through the children in order, so this node has to be taken even though it is
    // not used; otherwise the timers would be read from the wrong node.
    CODEC_NEXT(walk, schedule);  // stepped over: its content is tree 1
    (void)schedule;
    CODEC_NEXT(walk, timers);
    ChildWalk timerWalk(timers);
    for (int i = 0; i < 4; ++i) {
        CODEC_NEXT(timerWalk, timer);
        EncodeByte(r + kMwnTimers + i, timer);
    }
    // The devices are the children of the root of tree1, not of node, and their order decides
    // which 94-byte slot each one fills.
    ChildWalk devices(tree1->GetRootItem());
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(devices, device);
        // The target lies inside this method's stage, so a device's own Commit reaches only these
        // staged bytes. The record receives the devices together with the flags and timers.
        if (!EncodeNotificationScheduleDevice(reinterpret_cast<mwn_phn_num_inf*>(r + kMwnDevices + i * kMwnDeviceSize),
                                              tree1, device))
            return 0;
    }
    return stage.Commit();
}

int CEncoderDecoder::DecodeMessageWaitingNotificationMB(MWNset* record, CParametersTree* tree, CParametersNode* node,
                                                        CParametersTree* tree1) {
    if (!record || !tree || !Desc(node) || !tree1) return 0;
    unsigned char* r = record->data;
    ChildWalk walk(node);
    CODEC_NEXT(walk, lamp);
    // Bits are inverted into indices: a set bit selects choice 0, a clear one choice 1.
    SelectIfPresent(lamp, (r[kMwnFlags] & 0x01) ? 0 : 1);
    CODEC_NEXT(walk, beeper);
    // Taken from the index byte alone; bit 0x02 of the flags is not consulted.
    SelectIfPresent(beeper, r[kMwnBeeper]);
    CODEC_NEXT(walk, deviceNotification);
    SelectIfPresent(deviceNotification, (r[kMwnFlags] & 0x04) ? 0 : 1);
    CODEC_NEXT(walk, schedule);
    (void)schedule;
    CODEC_NEXT(walk, timers);
    ChildWalk timerWalk(timers);
    for (int i = 0; i < 4; ++i) {
        CODEC_NEXT(timerWalk, timer);
        DecodeByte(r + kMwnTimers + i, timer);
    }
    // Nodes are set directly as the walks proceed, so if a device fails here, the lamp, beeper and
    // timer nodes have already been filled.
    ChildWalk devices(tree1->GetRootItem());
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(devices, device);
        if (!DecodeNotificationScheduleDevice(reinterpret_cast<mwn_phn_num_inf*>(r + kMwnDevices + i * kMwnDeviceSize),
                                              tree1, device))
            return 0;
    }
    return 1;
}

int CEncoderDecoder::EncodeNotificationScheduleDevice(mwn_phn_num_inf* record, CParametersTree* tree,
                                                      CParametersNode* node) {
    if (!record || !tree || !Desc(node)) return 0;
    StagedBytes stage(record->data, mwn_phn_num_inf::kSize);
    unsigned char* r = stage.data();
    ChildWalk walk(node);
    CODEC_NEXT(walk, type);
    const int typeIndex = SelectedOf(type, 2);
    if (typeIndex < 0) return 0;
    r[kDevType] = static_cast<unsigned char>(typeIndex);
    CODEC_NEXT(walk, number);
    if (!EncodeSequence01(r + kDevNumber, number, kDevNumberSize)) return 0;
    CODEC_NEXT(walk, deviceType);
    const int deviceIndex = SelectedOf(deviceType, 2);
    if (deviceIndex < 0) return 0;
    r[kDevDeviceType] = static_cast<unsigned char>(deviceIndex);
    CODEC_NEXT(walk, useMode);
    int position = -1;
    // The use mode is a radio group: the check is looked up from the first child, and its
    // position, 0 to 2, is what the record stores.
    CParametersNode* first = useMode->GetFirstChild();
    if (!Desc(first) || !tree->GetRadioCheck(first, &position) || position < 0 || position > 2) return 0;
    r[kDevUseMode] = static_cast<unsigned char>(position);
    // Only the third choice carries a schedule. For positions 0 and 1 the schedule bytes are not
    // written.
    if (position == 2) {
        CParametersNode* scheduled = tree->GetChild(useMode, 2);
        if (!EncodeTimeFrame12(reinterpret_cast<mwn_tm_scdul*>(r + kDevSchedule), scheduled)) return 0;
    }
    // The three numeric children must come right after the use mode, in the order of bytes 35 to
    // 37.
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, value);
        EncodeByte(r + kDevRetries + i, value);
    }
    return stage.Commit();
}

int CEncoderDecoder::DecodeNotificationScheduleDevice(mwn_phn_num_inf* record, CParametersTree* tree,
                                                      CParametersNode* node) {
    if (!record || !tree || !Desc(node)) return 0;
    unsigned char* r = record->data;
    ChildWalk walk(node);
    // Values outside the choices (an unused record) leave their nodes.
    CODEC_NEXT(walk, type);
    if (r[kDevType] <= 1) SelectIfPresent(type, r[kDevType]);
    CODEC_NEXT(walk, number);
    if (!DecodeSequence01(r + kDevNumber, number, kDevNumberSize)) return 0;
    CODEC_NEXT(walk, deviceType);
    if (r[kDevDeviceType] <= 1) SelectIfPresent(deviceType, r[kDevDeviceType]);
    CODEC_NEXT(walk, useMode);
    const unsigned char position = r[kDevUseMode];
    // A byte above 2, for example 0xFF, leaves the radio group as it is and skips the schedule.
    if (position <= 2) {
        // The node that becomes checked is returned, and for position 2 it is also the parent of
        // the schedule that is decoded next.
        CParametersNode* on = tree->SetRadioCheck(useMode->GetFirstChild(), position);
        if (!on) return 0;
        if (position == 2 && !DecodeTimeFrame12(on, reinterpret_cast<const mwn_tm_scdul*>(r + kDevSchedule))) return 0;
    }
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, value);
        DecodeByte(r + kDevRetries + i, value);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// External message delivery (inside the mailbox record)

int CEncoderDecoder::EncodeExternalMessageDeliveryMB(TMailboxRecord record, CParametersTree* tree,
                                                     CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    // Two bytes inside the full mailbox record; their offset depends on the layout, so the version
    // in record must match the bytes it points to.
    unsigned char* field = r + vpcodec::MailboxLayoutFor(record.version).emd;
    ChildWalk walk(node);
    CODEC_NEXT(walk, active);
    CODEC_NEXT(walk, prompt);
    const int activeIndex = SelectedOf(active, 2);
    const int promptIndex = SelectedOf(prompt, 3);
    // There is no stage here: both choices are checked before the first write so that a refusal
    // leaves the record unchanged.
    if (activeIndex < 0 || promptIndex < 0) return 0;
    field[0] = activeIndex == 0 ? 1 : 0;
    // The first two prompts have the reserved codes 254 and 253, and later ones count from zero:
    // index 0 gives 254, index 1 gives 253, index 2 gives 0.
    field[1] = static_cast<unsigned char>(promptIndex == 0 ? 254 : promptIndex == 1 ? 253 : promptIndex - 2);
    return 1;
}

int CEncoderDecoder::DecodeExternalMessageDeliveryMB(TMailboxRecord record, CParametersTree* tree,
                                                     CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    const unsigned char* field = r + vpcodec::MailboxLayoutFor(record.version).emd;
    ChildWalk walk(node);
    CODEC_NEXT(walk, active);
    SelectIfPresent(active, field[0] == 1 ? 0 : 1);
    CODEC_NEXT(walk, prompt);
    // Reverses the encoder's mapping: 254 gives index 0, 253 gives 1, and other bytes are shifted
    // up by two, so 0 gives 2.
    SelectIfPresent(prompt, field[1] == 254 ? 0 : field[1] == 253 ? 1 : field[1] + 2);
    return 1;
}

// ---------------------------------------------------------------------------
// Auto forwarding

namespace {
// Byte offsets within the forwarding record, plus the BCD width of the target mailbox.
struct ForwardLayout {
    int active, mailbox, mailboxWidth, delay, mode;
};
ForwardLayout ForwardLayoutFor(unsigned char version) {
    // Layout 2.0 is active 0, mode 1, mailbox 2 to 5, delay 6 to 7, eight bytes in all. The older
    // layouts are active 0, mailbox 1 to 3, delay 4 to 5, mode 6, seven bytes. The fields are
    // reordered as well as widened.
    return version == 20 ? ForwardLayout{0, 2, 4, 6, 1} : ForwardLayout{0, 1, 3, 4, 6};
}
}  // namespace

int CEncoderDecoder::EncodeAutoForwarding(TAutoForwarding record, CParametersTree* tree, CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    const ForwardLayout at = ForwardLayoutFor(record.version);
    ChildWalk walk(node);
    CODEC_NEXT(walk, active);
    CODEC_NEXT(walk, mailbox);
    CODEC_NEXT(walk, delay);
    CODEC_NEXT(walk, mode);
    const int activeIndex = SelectedOf(active, 2);
    const int modeIndex = SelectedOf(mode, 2);
    // Writes go straight to the record, so both selections are checked first.
    if (activeIndex < 0 || modeIndex < 0) return 0;
    r[at.active] = activeIndex == 0 ? 1 : 0;
    StringToBCD(r + at.mailbox, Text(mailbox).c_str(), at.mailboxWidth);
    // Both parts start at zero and sscanf fills what it can parse: "02:30" gives 150 seconds, "5"
    // gives 300, and an empty text gives 0.
    int minutes = 0, seconds = 0;
    std::sscanf(Text(delay).c_str(), "%d:%d", &minutes, &seconds);
    PutLE16(r + at.delay, static_cast<uint16_t>(minutes * 60 + seconds));
    r[at.mode] = modeIndex == 0 ? 1 : 0;
    return 1;
}

int CEncoderDecoder::DecodeAutoForwarding(TAutoForwarding record, CParametersTree* tree, CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    const ForwardLayout at = ForwardLayoutFor(record.version);
    ChildWalk walk(node);
    CODEC_NEXT(walk, active);
    SelectIfPresent(active, r[at.active] == 1 ? 0 : 1);
    CODEC_NEXT(walk, mailbox);
    DecodeBCDToNodeValue(mailbox, r + at.mailbox, at.mailboxWidth);
    CODEC_NEXT(walk, delay);
    const unsigned seconds = GetLE16(r + at.delay);
    char text[16];
    // Minutes are padded to two digits but may need more: 150 becomes "02:30" and 6000 becomes
    // "100:00". The largest 16-bit delay, 65535, gives "1092:15", which fits the buffer.
    std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
    SetText(delay, text);
    CODEC_NEXT(walk, mode);
    SelectIfPresent(mode, r[at.mode] == 1 ? 0 : 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Personal distribution lists

namespace {
struct ListLayout {
    // Distance from one list to the next, and the BCD bytes of one member number.
    int stride, memberWidth;
};
ListLayout ListLayoutFor(unsigned char version) {
    // Name, count and 40 members take 33 + 40 * 4 = 193 bytes in layout 2.0 and 33 + 40 * 3 = 153
    // in the older ones. Each stride is one byte longer, and that last byte is neither read nor
    // written here.
    return version == 20 ? ListLayout{194, 4} : ListLayout{154, 3};
}
constexpr int kListName = 0;
constexpr int kListCount = 32;
constexpr int kListMembers = 33;
}  // namespace

int CEncoderDecoder::EncodePersonalDistributionList(TDistributionLists record, CParametersTree* tree,
                                                    CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    const ListLayout at = ListLayoutFor(record.version);
    // Covers the leading 16-bit total and four lists: 2 + 4 * 194 = 778 bytes, or 2 + 4 * 154 =
    // 618, matching the two record sizes.
    StagedBytes stage(r, 2 + static_cast<std::size_t>(vpcodec::kDistributionLists * at.stride));
    r = stage.data();
    unsigned total = 0;
    ChildWalk lists(node);
    // The loop ends when the children run out, so fewer than four lists are accepted.
    for (int n = 0;; ++n) {
        CParametersNode* list = lists.Next();
        if (!list) break;
        if (n == vpcodec::kDistributionLists) return 0;  // a fifth list has no room
        unsigned char* field = r + 2 + n * at.stride;
        ChildWalk walk(list);
        CODEC_NEXT(walk, name);
        StringToMB(field + kListName, Text(name).c_str(), 32);
        CODEC_NEXT(walk, members);
        // The members are not child nodes; they are kept as a serialized record list in the node's
        // user stream.
        CMemoryStream* stream = Desc(members)->GetUserStream(false);
        int count = 0;
        if (stream && !stream->IsNull()) {
            CMemberRecordList records;
            if (!records.Load(stream->GetStream())) return 0;
            count = records.GetCount();
            // Checked before any number is written: member 41 would start at offset 33 + 40 * 4 =
            // 193 and run into the next list.
            if (count > vpcodec::kDistributionListMembers) return 0;
            // Only the first count slots are written. Later slots may hold anything, since the
            // decoder stops at the count.
            for (int i = 0; i < count; ++i)
                StringToBCD(field + kListMembers + i * at.memberWidth, records.GetAt(i)->mailboxNumber.c_str(),
                            at.memberWidth);
        } else {
            std::memset(field + kListMembers, 0xFF,
                        static_cast<size_t>(vpcodec::kDistributionListMembers * at.memberWidth));
        }
        field[kListCount] = static_cast<unsigned char>(count);
        total += static_cast<unsigned>(count);
    }
    // The sum over all lists goes in the first two bytes, so lists of 3, 0, 5 and 1 members store
    // 9. The decoder does not read it and relies on the count of each list.
    PutLE16(r, static_cast<uint16_t>(total));
    return stage.Commit();
}

int CEncoderDecoder::DecodePersonalDistributionList(TDistributionLists record, CParametersTree* tree,
                                                    CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node)) return 0;
    const ListLayout at = ListLayoutFor(record.version);
    ChildWalk lists(node);
    for (int n = 0; n < vpcodec::kDistributionLists; ++n) {
        CParametersNode* list = lists.Next();
        if (!list) break;
        const unsigned char* field = r + 2 + n * at.stride;
        ChildWalk walk(list);
        CODEC_NEXT(walk, name);
        SetField(name, field + kListName, 32);
        CODEC_NEXT(walk, members);
        // A count above the list's 40 slots (an unused list holds 0xFF) reads as empty.
        const int count = field[kListCount] <= vpcodec::kDistributionListMembers ? field[kListCount] : 0;
        CMemberRecordList records;
        // Room for the wider layout: four BCD bytes make eight digits, plus the terminator.
        char digits[9];
        for (int i = 0; i < count; ++i) {
            CMemberRecord* m = records.Add();
            BCDToString(digits, field + kListMembers + i * at.memberWidth, at.memberWidth);
            m->mailboxNumber = digits;
        }
        CParameterDescriptor* d = Desc(members);
        // The old stream is dropped and a new one built for every list, including an empty one, so
        // the stream holds just the members read from this record.
        d->ReleaseUserStream();
        CMemoryStream* stream = d->CreateUserStream(CParameterDescriptor::kUserStreamReserve);
        if (!stream || stream->IsNull() || !records.Save(stream->GetStream())) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Personal custom service

unsigned char CEncoderDecoder::EncodeKeyOperatorValue(CParametersNode* node) {
    const std::string text = Text(node);
    for (const KeyOperation& op : kKeyOperations)
        if (SameTextNoCase(text, EnumText(op.encodedFrom))) return op.code;
    // A text without a row gets 0, the same code as the first row, so it decodes as the text of
    // TransferTo(10).
    return 0;
}

// An empty result tells the caller that the code has no row. For 18 the first matching row
// applies, which gives TransferTo(14).
CSTR::CString CEncoderDecoder::DecodeKeyOperatorValue(unsigned char code) {
    for (const KeyOperation& op : kKeyOperations)
        if (op.code == code) return CSTR::CString(EnumText(op.decodedTo));
    return CSTR::CString();
}

// Resets bytes 0 to 103: eight key codes to 0, and 32 value bytes and 64 outside-number bytes to
// 0xFF. Byte 104 keeps its value.
int CEncoderDecoder::FormatPersonalCustomService(TPersonalCustomService record) {
    unsigned char* r = record.Bytes();
    if (!r) return 0;
    std::memset(r, 0, kPcsKeys);
    std::memset(r + kPcsValues, 0xFF, 32);
    std::memset(r + kPcsOutside, 0xFF, 4 * kPcsOutsideSize);
    return 1;
}

int CEncoderDecoder::EncodePersonalCustomService(TPersonalCustomService record, CParametersTree* tree,
                                                 CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !tree || !Desc(node)) return 0;
    StagedBytes stage(r, pcussrv::kSize);
    r = stage.data();
    ChildWalk keys(node);
    for (int k = 0; k < kPcsKeys; ++k) {
        CODEC_NEXT(keys, key);
        // The key node's text chooses the operation; its first child, if the operation needs one,
        // holds the argument.
        const unsigned char code = EncodeKeyOperatorValue(key);
        r[k] = code;
        unsigned char* value = r + kPcsValues + 4 * k;
        // These four codes are the ones with an argument, and the decoder tests the same set. A
        // new code with an argument has to be added in both places.
        if (code == 1 || code == 2 || code == 6 || code == 14) {
            CParametersNode* child = key->GetFirstChild();
            if (!Desc(child)) return 0;
            const long number = NodeNumber(child);
            if (code == 1 || code == 2) {
                // The whole four-byte slot holds the number as BCD text, while codes 6 and 14 use
                // a binary number in its first byte.
                StringToBCD(value, Text(child).c_str(), 4);
            } else if (code == 6) {
                if (number >= 1) value[0] = static_cast<unsigned char>(number - 1);
            } else {
                // Bytes 1 to 3 stay 0xFF and byte 0 takes the number counted from zero, so 5 is
                // stored as 04 FF FF FF.
                std::memset(value, 0xFF, 4);
                value[0] = static_cast<unsigned char>(number - 1);
            }
        }
    }
    // The outside numbers are found by id path instead of through node, and the walk goes on from
    // the first of them.
    ChildWalk outside = ChildWalk::From(tree->GetParameterNodeByID("IDPersCustService|IDOutNo1"));
    for (int i = 0; i < 4; ++i) {
        CODEC_NEXT(outside, number);
        if (!EncodeBCDOutsideNo(r + kPcsOutside + i * kPcsOutsideSize, number, kPcsOutsideSize)) return 0;
    }
    CParametersNode* noDtmf = tree->GetParameterNodeByID("IDPersCustService|IDNoDTMFInOp");
    if (!Desc(noDtmf)) return 0;
    const int index = Selected(noDtmf);
    // The index must exist in the node's enumeration and also be at most 2, the largest value the
    // decoder accepts.
    if (index < 0 || index >= Desc(noDtmf)->GetEnumCount() || index > 2) return 0;
    r[kPcsNoDtmf] = static_cast<unsigned char>(index);
    return stage.Commit();
}

int CEncoderDecoder::DecodePersonalCustomService(TPersonalCustomService record, CParametersTree* tree,
                                                 CParametersNode* node) {
    unsigned char* r = record.Bytes();
    if (!r || !tree || !Desc(node)) return 0;
    ChildWalk keys(node);
    for (int k = 0; k < kPcsKeys; ++k) {
        CODEC_NEXT(keys, key);
        const unsigned char code = r[k];
        const CSTR::CString text = DecodeKeyOperatorValue(code);
        if (text.IsEmpty()) continue;  // an unknown code (an unused record) leaves the key
        SetText(key, text.str());
        const unsigned char* value = r + kPcsValues + 4 * k;
        // Restores the argument by code: BCD text for 1 and 2, a number counted from one for 6 and
        // 14. With code 6, 0xFF means no value and gives an empty text, while 4 gives "5".
        if (code == 1 || code == 2 || code == 6 || code == 14) {
            CParametersNode* child = key->GetFirstChild();
            if (!Desc(child)) return 0;
            if (code == 1 || code == 2)
                SetText(child, ServicesBcdText(value, 4));
            else if (code == 6)
                SetText(child, value[0] == 0xFF ? std::string() : std::to_string(value[0] + 1));
            else
                SetNumber(child, value[0] + 1);
        }
    }
    ChildWalk outside = ChildWalk::From(tree->GetParameterNodeByID("IDPersCustService|IDOutNo1"));
    for (int i = 0; i < 4; ++i) {
        CODEC_NEXT(outside, number);
        if (!DecodeBCDOutsideNo(r + kPcsOutside + i * kPcsOutsideSize, number, kPcsOutsideSize)) return 0;
    }
    CParametersNode* noDtmf = tree->GetParameterNodeByID("IDPersCustService|IDNoDTMFInOp");
    if (!Desc(noDtmf)) return 0;
    // A larger byte, such as 0xFF, leaves the current selection.
    if (r[kPcsNoDtmf] <= 2) SelectIfPresent(noDtmf, r[kPcsNoDtmf]);
    return 1;
}

// ---------------------------------------------------------------------------
// Remote call forwarding, automatic login, e-mail option

int CEncoderDecoder::EncodeRemoteCallFWDToCO(rcllfwco* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    StagedBytes stage(record->data, rcllfwco::kSize);
    ChildWalk walk(node);
    for (int i = 0; i < 2; ++i) {
        CODEC_NEXT(walk, number);
        // The two numbers take 12 bytes each, at offsets 0 and 12, which fills the 24-byte record.
        EncodeBCD(stage.data() + 12 * i, number, 12);
    }
    return stage.Commit();
}

int CEncoderDecoder::DecodeRemoteCallFWDToCO(rcllfwco* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    ChildWalk walk(node);
    for (int i = 0; i < 2; ++i) {
        CODEC_NEXT(walk, number);
        DecodeBCD(record->data + 12 * i, number, 12);
    }
    return 1;
}

int CEncoderDecoder::EncodeAutomaticLogin(auto_login* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    StagedBytes stage(record->data, auto_login::kSize);
    unsigned char* r = stage.data();
    ChildWalk walk(node);
    CODEC_NEXT(walk, extension);
    const int extensionIndex = SelectedOf(extension, 2);
    if (extensionIndex < 0) return 0;
    r[0] = extensionIndex == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, number);
        // The numbers start at 1, 11 and 21, and the last ends at 30, just before the trunk byte.
        EncodeBCD(r + 1 + 10 * i, number, 10);
    }
    CODEC_NEXT(walk, trunk);
    const long trunkNumber = NodeNumber(trunk);
    // Trunks are stored counting from zero, with 255 kept for no trunk: "1" gives 0, "24" gives
    // 23, and an empty text or "0" gives 255.
    r[kLoginTrunk] = Text(trunk).empty() || trunkNumber == 0 ? 255 : static_cast<unsigned char>(trunkNumber - 1);
    CODEC_NEXT(walk, tollSaver);
    const int tollIndex = SelectedOf(tollSaver, 4);
    if (tollIndex < 0) return 0;
    r[kLoginTollSaver] = static_cast<unsigned char>(tollIndex);
    return stage.Commit();
}

int CEncoderDecoder::DecodeAutomaticLogin(auto_login* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !Desc(node)) return 0;
    const unsigned char* r = record->data;
    ChildWalk walk(node);
    CODEC_NEXT(walk, extension);
    SelectIfPresent(extension, r[0] == 1 ? 0 : 1);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, number);
        DecodeBCDToNodeValue(number, r + 1 + 10 * i, 10);
    }
    CODEC_NEXT(walk, trunk);
    // 255 comes back as an empty text, so a trunk entered as "0" also returns empty; other bytes
    // are raised by one.
    SetText(trunk, r[kLoginTrunk] == 255 ? std::string() : std::to_string(r[kLoginTrunk] + 1));
    CODEC_NEXT(walk, tollSaver);
    SelectIfPresent(tollSaver, r[kLoginTollSaver]);
    return 1;
}

int CEncoderDecoder::EncodeEmailOption(TEmailOption record, CParametersTree* tree, CParametersNode* node,
                                       int32_t* values) {
    unsigned char* r = record.Bytes();
    // The seven values lie outside the tree, so the caller must pass an array with at least seven
    // elements.
    if (!r || !Desc(node) || !values) return 0;
    StagedBytes stage(r, email_option::kSize);
    r = stage.data();
    ChildWalk walk(node);
    CODEC_NEXT(walk, user);
    StringToMB(r + kEmailUser, Text(user).c_str(), 64);
    CODEC_NEXT(walk, address);
    StringToMB(r + kEmailAddress, Text(address).c_str(), 128);
    CODEC_NEXT(walk, sendNew);
    CODEC_NEXT(walk, attach);
    const int sendIndex = SelectedOf(sendNew, 2);
    const int attachIndex = SelectedOf(attach, 2);
    if (sendIndex < 0 || attachIndex < 0) return 0;
    // The upper six bits are kept. A byte of 0x83 with sendNew at index 0 and attach at index 1
    // becomes 0x80 | 0x01 = 0x81.
    unsigned char flags = r[kEmailFlags] & 0xFC;
    if (sendIndex == 0) flags |= 0x01;
    if (attachIndex == 0) flags |= 0x02;
    r[kEmailFlags] = flags;
    CODEC_NEXT(walk, schedule);
    if (!EncodeTimeFrameEM(reinterpret_cast<mwn_tm_scdul*>(r + kEmailSchedule), schedule)) return 0;
    // Each 32-bit value is cut to its low byte, so only 0 to 255 survive a save and a load.
    for (int i = 0; i < 7; ++i) r[kEmailValues + i] = static_cast<unsigned char>(values[i]);
    return stage.Commit();
}

int CEncoderDecoder::DecodeEmailOption(TEmailOption record, CParametersTree* tree, CParametersNode* node,
                                       int32_t* values) {
    unsigned char* r = record.Bytes();
    if (!r || !Desc(node) || !values) return 0;
    ChildWalk walk(node);
    CODEC_NEXT(walk, user);
    SetField(user, r + kEmailUser, 64);
    CODEC_NEXT(walk, address);
    SetField(address, r + kEmailAddress, 128);
    CODEC_NEXT(walk, sendNew);
    SelectIfPresent(sendNew, (r[kEmailFlags] & 0x01) ? 0 : 1);
    CODEC_NEXT(walk, attach);
    SelectIfPresent(attach, (r[kEmailFlags] & 0x02) ? 0 : 1);
    CODEC_NEXT(walk, schedule);
    // A schedule that cannot be decoded ends the method before values is touched, though the nodes
    // above have been set by then.
    if (!DecodeTimeFrameEM(schedule, reinterpret_cast<const mwn_tm_scdul*>(r + kEmailSchedule))) return 0;
    for (int i = 0; i < 7; ++i) values[i] = r[kEmailValues + i];
    return 1;
}
