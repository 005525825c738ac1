/*
 * Converts one mailbox between its fixed binary record and the parameter trees of _MailboxParams.
 * The version code selects the field offsets, then the two main methods walk the first tree's
 * nodes and hand sub-blocks of the record to other CEncoderDecoder coders. The walk goes by
 * position, so the order of the steps must match the order of the nodes in both directions.
 * Encoding works on a local copy that replaces the caller's record once every step has succeeded,
 * whereas decoding fills the trees as it goes and can leave them partly updated on failure.
 */
#include "core/codec/mailbox.h"

#include "core/codec/cos_fields.h"
#include "core/codec/encoderdecoder.h"

using namespace codec_detail;
using namespace vpcodec::fields;

namespace vpcodec {

namespace {

// The values fill MailboxLayout by position, so they must stay in the order of its fields, and a
// new field needs a value in both tables.
constexpr MailboxLayout kMailboxLayout1x{3,  0,  3,   7,   27,  47,  55,  56,  60,  73,  74,  90,  91,  92,  93,
                                         94, 95, 127, 128, 129, 417, 420, 428, 534, 558, 592, 821, 823, 826, 1536};
constexpr MailboxLayout kMailboxLayout20{4,  0,  4,   8,   28,  48,  56,  57,  61,  75,  76,  92,  93,  94,  95,
                                         96, 97, 129, 130, 131, 419, 422, 430, 536, 560, 594, 827, 829, 832, 1704};

constexpr int kNameSize = 20;
constexpr int kPasswordSize = 8;
constexpr int kMailboxSequenceSize = 16;
constexpr int32_t kTransferSequenceEnum = 37;  // IDMbxCallTransferSeq_Enum1
constexpr int32_t kNoAnswerTimeEnum = 38;      // IDMbxNoAnswerTime_Enum1

// The password node's clear text: version word, length, characters.
bool ReadMailboxPassword(CParametersNode* node, std::string& text) {
    // A node with no stream, or with an empty one, gives an empty password and counts as success.
    text.clear();
    CMemoryStream* stream = Desc(node)->GetUserStream(false);
    if (!stream || stream->IsNull()) return true;
    try {
        int32_t version = 0, length = 0;
        stream->ReadInt(version).ReadInt(length);
        // The length is checked against the bytes left in the stream before the text is resized,
        // so a negative or oversized length fails without a large allocation.
        if (length < 0 || static_cast<uint32_t>(length) > stream->GetSize() - stream->GetPosition()) return false;
        text.resize(static_cast<size_t>(length));
        if (length && stream->Read(text.data(), static_cast<uint32_t>(length)) != static_cast<uint32_t>(length))
            return false;
    } catch (...) {
        return false;
    }
    return true;
}

bool WriteMailboxPassword(CParametersNode* node, const std::string& text) {
    CParameterDescriptor* d = Desc(node);
    // The old stream is released first so that the new password starts in a fresh one. An empty
    // password is still written, as a version word and a length of 0.
    d->ReleaseUserStream();
    CMemoryStream* stream = d->CreateUserStream(CParameterDescriptor::kUserStreamReserve);
    if (!stream || stream->IsNull()) return false;
    try {
        stream->WriteInt(kMailboxPasswordStreamVersion).WriteInt(static_cast<int32_t>(text.size()));
        if (!text.empty() && stream->Write(text.data(), static_cast<uint32_t>(text.size())) != text.size())
            return false;
    } catch (...) {
        return false;
    }
    return true;
}

std::string MailboxBcdText(const unsigned char* field, int width) {
    // Each BCD byte gives two digits, and one more character holds the terminator: a 4-byte field
    // needs 9.
    std::string digits(static_cast<size_t>(2 * width + 1), '\0');
    BCDToString(digits.data(), field, width);
    // Returning through c_str() cuts the string at the first zero, so a number shorter than the
    // field carries no trailing zero characters.
    return digits.c_str();
}

}  // namespace

const MailboxLayout& MailboxLayoutFor(unsigned char versionCode) {
    // Code 20 has its own table; any other code gets the 1.x offsets.
    return versionCode == 20 ? kMailboxLayout20 : kMailboxLayout1x;
}

}  // namespace vpcodec

using namespace vpcodec;

int CopyMailboxParams(_MailboxParams* destination, const _MailboxParams* source) {
    if (!destination || !source) return 0;
    if (destination != source) {
        try {
            // A tree that cannot be copied ends the call with 0. Trees before it have been
            // replaced by then, while the fields below still hold the destination's old values.
            for (int i = 0; i < 3; ++i) destination->tree[i] = source->tree[i];
        } catch (...) {
            return 0;
        }
        std::memcpy(destination->emailValues, source->emailValues, sizeof destination->emailValues);
        destination->isNew = source->isNew;
        destination->changed = source->changed;
        std::memcpy(destination->record, source->record, sizeof destination->record);
    }
    return 1;
}

// Writes the radio choice of the node's first child as one status byte. Position 0 stores a list
// choice in bits 0 to 5, position 1 sets bit 6 and position 2 stores zero. The byte changes only
// after all checks have passed.
int CEncoderDecoder::EncodeCallTransferStatus(clltrfst* status, CParametersTree* tree, CParametersNode* node) {
    if (!status || !tree || !Desc(node)) return 0;
    CParametersNode* select = node->GetFirstChild();
    int position = -1;
    if (!Desc(select) || !tree->GetRadioCheck(select, &position) || position < 0 || position > 2) return 0;
    // Bit 7 is carried over from the record for positions 0 and 1; position 2 clears it with the
    // rest.
    unsigned char byte = status->data[0] & 0x80;
    if (position == 0) {
        const int choice = Selected(select);
        if (choice < 0 || choice > 7) return 0;
        // Choice 3 sets bit 2, giving 0x04. Choices 0 and 7 are accepted but set no bit.
        if (choice >= 1 && choice <= 6) byte |= static_cast<unsigned char>(1u << (choice - 1));
    } else if (position == 1) {
        byte |= 0x40;
    } else {
        byte = 0;
    }
    status->data[0] = byte;
    return 1;
}

int CEncoderDecoder::DecodeCallTransferStatus(clltrfst* status, CParametersTree* tree, CParametersNode* node) {
    if (!status || !tree || !Desc(node)) return 0;
    CParametersNode* select = node->GetFirstChild();
    if (!Desc(select)) return 0;
    const unsigned char byte = status->data[0];
    // The lowest set bit wins, and bits 0 to 5 are tested before bit 6. Byte 0x04 selects radio
    // position 0 and list item 3, and a byte of 0x44 gives the same result.
    for (int k = 0; k < 6; ++k) {
        if (byte & (1u << k)) {
            if (!tree->SetRadioCheck(select, 0)) return 0;
            SelectIfPresent(select, k + 1);
            return 1;
        }
    }
    if (byte & 0x40) return tree->SetRadioCheck(select, 1) ? 1 : 0;
    // With none of bits 0 to 6 set, the result is radio position 0 with list item 0.
    if (!tree->SetRadioCheck(select, 0)) return 0;
    SelectIfPresent(select, 0);
    return 1;
}

namespace {

// Incomplete call handling: bit k (0-5) from the child at position k, bit 7 from
// the seventh child; bit 6 is the unit's.
int CodeHandling(unsigned char* byte, CParametersNode* node, bool encode) {
    if (!byte || !Desc(node)) return 0;
    ChildWalk walk(node);
    // Starting from the present byte preserves bit 6, which no child maps to. The byte is stored
    // after all seven children have been handled, and decoding stores it back unchanged.
    unsigned char value = *byte;
    for (int k = 0; k < 7; ++k) {
        CODEC_NEXT(walk, child);
        // The seventh child (k = 6) skips over bit 6 and uses bit 7, the 0x80 that the service
        // bytes are tested against.
        const int bit = k < 6 ? k : 7;
        CParameterDescriptor* d = Desc(child);
        if (encode) {
            value = (d->GetState() & ParamState::kOn) ? (value | (1u << bit)) : (value & ~(1u << bit));
        } else {
            d->ModifyState(ParamState::kOn, (value >> bit) & 1u ? ParamState::kOn : 0);
        }
    }
    *byte = value;
    return 1;
}

}  // namespace

int CEncoderDecoder::EncodeIncompleteHandlingForBusy(TIncompleteHandling handling, CParametersTree*,
                                                     CParametersNode* node) {
    return CodeHandling(handling.Bytes(), node, true);
}
int CEncoderDecoder::EncodeIncompleteHandlingForNoAnswer(TIncompleteHandling handling, CParametersTree*,
                                                         CParametersNode* node) {
    return CodeHandling(handling.Bytes(), node, true);
}
int CEncoderDecoder::DecodeIncompleteHandlingForBusy(TIncompleteHandling handling, CParametersTree*,
                                                     CParametersNode* node) {
    return CodeHandling(handling.Bytes(), node, false);
}
int CEncoderDecoder::DecodeIncompleteHandlingForNoAnswer(TIncompleteHandling handling, CParametersTree*,
                                                         CParametersNode* node) {
    return CodeHandling(handling.Bytes(), node, false);
}

namespace {

// A custom service number byte: value - 1 when the handling bit is set, else 255.
void EncodeServiceByte(unsigned char* out, CParametersNode* node, bool bitSet) {
    // Service 1 is stored as 0. A number below 1 is stored as 255, the same as when the handling
    // bit is clear.
    const long value = NodeNumber(node) - 1;
    *out = bitSet && value >= 0 ? static_cast<unsigned char>(value) : 255;
}

void DecodeServiceByte(unsigned char byte, CParametersNode* node) {
    // Reverses the offset of EncodeServiceByte: 0 shows as "1", and 255 shows as empty text. The
    // handling bit is not consulted.
    SetText(node, byte == 255 ? std::string() : std::to_string(byte + 1));
}

}  // namespace

// Encodes the trees into the record behind view and returns 1, or returns 0 with that record
// unchanged. The nodes are not covered by this: a long first name is shortened in the tree even if
// a later step fails.
int CEncoderDecoder::EncodeMailboxParameters(TMailboxRecord view, _MailboxParams* mailbox, _ADMIEX* admi) {
    unsigned char* target = view.Bytes();
    if (!target || !mailbox || !admi) return 0;
    const MailboxLayout& at = vpcodec::MailboxLayoutFor(view.version);
    unsigned char r[mbx_tbl_inf::kSize];
    // Copying the present record first keeps the bits and bytes that no step writes, such as the
    // low seven bits of the allCalls byte.
    std::memcpy(r, target, static_cast<size_t>(at.size));
    // The external delivery coder takes a whole record, so it gets a view of the local buffer.
    // Passing the caller's view would let its writes through before the later steps have
    // succeeded.
    TMailboxRecord copy(r, view.version);
    const unsigned char keyLayout = admi->image[vpcodec::KeyLayoutOffset(admi->version)];
    CParametersTree* tree = &mailbox->tree[0];

    CParametersNode* mailboxNode = tree->GetRootItem();
    if (!Desc(mailboxNode)) return 0;
    ChildWalk walk(mailboxNode);
    CODEC_NEXT(walk, number);
    StringToBCD(r + at.number, Text(number).c_str(), at.numberWidth);
    CODEC_NEXT(walk, extension);
    StringToBCD(r + at.extension, Text(extension).c_str(), 4);
    CODEC_NEXT(walk, firstName);
    // The name is cut to 20 bytes in the node itself because EncodeDTMFName takes the node, not
    // the text. The stored name and its DTMF form then come from the same characters.
    if (Text(firstName).size() > static_cast<size_t>(kNameSize))
        SetText(firstName, Text(firstName).substr(0, kNameSize));
    StringToMB(r + at.firstName, Text(firstName).c_str(), kNameSize);
    if (!EncodeDTMFName(r + at.dtmfFirst, firstName, 0, keyLayout)) return 0;
    CODEC_NEXT(walk, lastName);
    StringToMB(r + at.lastName, Text(lastName).c_str(), kNameSize);
    if (!EncodeDTMFName(r + at.dtmfLast, lastName, 0, keyLayout)) return 0;
    CODEC_NEXT(walk, password);
    std::string clear;
    if (!ReadMailboxPassword(password, clear)) return 0;
    StringToBCD(r + at.password, clear.c_str(), kPasswordSize);
    CODEC_NEXT(walk, cos);
    // The class of service is counted from 1 in the tree and from 0 in the record, so 1 is stored
    // as 0.
    r[at.cos] = static_cast<unsigned char>(NodeNumber(cos) - 1);
    // Stored values 62 and 63, shown as 63 and 64, blank the first name and both DTMF names but
    // keep the last name. This has to follow the name steps, which would otherwise overwrite the
    // blanks.
    if (r[at.cos] == 62 || r[at.cos] == 63) {
        std::memset(r + at.firstName, 0xFF, kNameSize);
        std::memset(r + at.dtmfFirst, 0xFF, 2);
        std::memset(r + at.dtmfLast, 0xFF, 2);
    }
    CODEC_NEXT(walk, covering);
    StringToBCD(r + at.covering, Text(covering).c_str(), 4);
    CODEC_NEXT(walk, interview);
    StringToBCD(r + at.interview, Text(interview).c_str(), at.numberWidth);
    CODEC_NEXT(walk, allCalls);
    const int allCallsIndex = SelectedOf(allCalls, 2);
    if (allCallsIndex < 0) return 0;
    // The first list item sets bit 7 and the second clears it; the other bits stay as they were.
    r[at.allCalls] = static_cast<unsigned char>((r[at.allCalls] & 0x7F) | (allCallsIndex == 0 ? 0x80 : 0));
    CODEC_NEXT(walk, sequence);
    if (IsEnumText(sequence, kTransferSequenceEnum)) {
        // 0xFE in the first byte stands for the special enum text, and decoding tests that byte
        // alone. Only four bytes are written, so the rest of the sequence field keeps its old
        // contents.
        const unsigned char special[4] = {0xFE, 0xFF, 0xFF, 0xFF};
        std::memcpy(r + at.transferSequence, special, sizeof special);
    } else if (!EncodeSequence1(r + at.transferSequence, sequence, kMailboxSequenceSize)) {
        return 0;
    }
    CODEC_NEXT(walk, noAnswer);
    r[at.noAnswerTime] = static_cast<unsigned char>(SpecialOrNumber(noAnswer, kNoAnswerTimeEnum, 0));

    CODEC_NEXT(walk, status);
    // The status must be encoded before the service byte below, which tests bit 6 of the new
    // status. That bit is set when radio position 1 is chosen, and without it the service is
    // stored as 255.
    if (!EncodeCallTransferStatus(reinterpret_cast<clltrfst*>(r + at.transferStatus), tree, status)) return 0;
    CParametersNode* service =
        tree->GetParameterNodeByID("IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0");
    if (!Desc(service)) return 0;
    EncodeServiceByte(r + at.transferService, service, r[at.transferStatus] & 0x40);
    // The outside number is found as the sibling right after the service node, so those two must
    // stay next to each other in the tree.
    CParametersNode* phone = service->GetNextSibling();
    if (!Desc(phone)) return 0;
    std::memset(r + at.transferNumber, 0xFF, 4);
    if (!EncodeBCDOutsideNo(r + at.transferNumber, phone, kMailboxSequenceSize)) return 0;

    struct Handling {
        int byte, service;
        const char* path;
    };
    const Handling handlings[2] = {
        {at.handlingNoAnswer, at.serviceNoAnswer, "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1"},
        {at.handlingBusy, at.serviceBusy, "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2"}};
    // No answer comes before busy because the groups are taken from the same walk in that order.
    // In each round the handling byte is encoded first, as the service byte depends on its new bit
    // 7.
    for (const Handling& h : handlings) {
        CODEC_NEXT(walk, group);
        if (!CodeHandling(r + h.byte, group, true)) return 0;
        CParametersNode* custom = tree->GetParameterNodeByID(h.path);
        if (!Desc(custom)) return 0;
        EncodeServiceByte(r + h.service, custom, r[h.byte] & 0x80);
    }

    // The personal services, one top-level node each.
    ChildWalk top = ChildWalk::From(mailboxNode->GetNextSibling());
    CODEC_NEXT(top, notification);
    if (!EncodeMessageWaitingNotificationMB(reinterpret_cast<MWNset*>(r + at.mwn), tree, notification,
                                            &mailbox->tree[1]))
        return 0;
    CODEC_NEXT(top, delivery);
    if (!EncodeExternalMessageDeliveryMB(copy, tree, delivery)) return 0;
    CODEC_NEXT(top, forwarding);
    if (!EncodeAutoForwarding(TAutoForwarding(r + at.autoForward, view.version), tree, forwarding)) return 0;
    CODEC_NEXT(top, lists);
    if (!EncodePersonalDistributionList(TDistributionLists(r + at.distribution, view.version), tree, lists)) return 0;
    // This node is stepped over just to keep the walk in line with the nodes after it; the custom
    // service itself is encoded from the third tree.
    CODEC_NEXT(top, customService);
    (void)customService;
    if (!EncodePersonalCustomService(TPersonalCustomService(r + at.customService, view.version), &mailbox->tree[2],
                                     mailbox->tree[2].GetRootItem()))
        return 0;
    CODEC_NEXT(top, remote);
    if (!EncodeRemoteCallFWDToCO(reinterpret_cast<rcllfwco*>(r + at.remoteForward), tree, remote)) return 0;
    CODEC_NEXT(top, login);
    if (!EncodeAutomaticLogin(reinterpret_cast<auto_login*>(r + at.autoLogin), tree, login)) return 0;
    CODEC_NEXT(top, email);
    if (!EncodeEmailOption(TEmailOption(r + at.email, view.version), tree, email, mailbox->emailValues)) return 0;

    // The caller's record is written here and nowhere earlier, and just for the size of its own
    // layout.
    std::memcpy(target, r, static_cast<size_t>(at.size));
    return 1;
}

// Fills the trees from the record, taking the nodes in the same order as EncodeMailboxParameters.
// The trees change step by step, so on a result of 0 the nodes before the failing step already
// hold new values.
int CEncoderDecoder::DecodeMailboxParameters(TMailboxRecord view, _MailboxParams* mailbox) {
    unsigned char* r = view.Bytes();
    if (!r || !mailbox) return 0;
    const MailboxLayout& at = vpcodec::MailboxLayoutFor(view.version);
    CParametersTree* tree = &mailbox->tree[0];

    CParametersNode* mailboxNode = tree->GetRootItem();
    if (!Desc(mailboxNode)) return 0;
    ChildWalk walk(mailboxNode);
    CODEC_NEXT(walk, number);
    SetText(number, vpcodec::MailboxBcdText(r + at.number, at.numberWidth));
    CODEC_NEXT(walk, extension);
    SetText(extension, vpcodec::MailboxBcdText(r + at.extension, 4));
    CODEC_NEXT(walk, firstName);
    SetField(firstName, r + at.firstName, kNameSize);
    CODEC_NEXT(walk, lastName);
    SetField(lastName, r + at.lastName, kNameSize);
    CODEC_NEXT(walk, password);
    // The 8 BCD bytes give at most 16 digits, which go into the node's user stream and not into
    // its text.
    if (!WriteMailboxPassword(password, vpcodec::MailboxBcdText(r + at.password, kPasswordSize))) return 0;
    CODEC_NEXT(walk, cos);
    // Adds back the 1 taken off when encoding, so a stored 0 shows as class 1.
    SetNumber(cos, r[at.cos] + 1);
    CODEC_NEXT(walk, covering);
    SetText(covering, vpcodec::MailboxBcdText(r + at.covering, 4));
    CODEC_NEXT(walk, interview);
    SetText(interview, vpcodec::MailboxBcdText(r + at.interview, at.numberWidth));
    CODEC_NEXT(walk, allCalls);
    SelectIfPresent(allCalls, (r[at.allCalls] & 0x80) ? 0 : 1);
    CODEC_NEXT(walk, sequence);
    // The marker has to be tested before DecodeSequence1 is called, so that 0xFE is shown as the
    // enum text and not read as part of a sequence.
    if (r[at.transferSequence] == 0xFE)
        SetText(sequence, EnumText(kTransferSequenceEnum));
    else if (!DecodeSequence1(r + at.transferSequence, sequence, kMailboxSequenceSize))
        return 0;
    CODEC_NEXT(walk, noAnswer);
    // Zero is not shown as a number. A node that has a list gets its first item selected; one
    // without a list gets the enum text.
    if (r[at.noAnswerTime] == 0) {
        if (Desc(noAnswer)->GetEnumCount() > 0)
            Select(noAnswer, 0);
        else
            SetText(noAnswer, EnumText(kNoAnswerTimeEnum));
    } else {
        SetNumber(noAnswer, r[at.noAnswerTime]);
    }

    CODEC_NEXT(walk, status);
    if (!DecodeCallTransferStatus(reinterpret_cast<clltrfst*>(r + at.transferStatus), tree, status)) return 0;
    CParametersNode* service =
        tree->GetParameterNodeByID("IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0");
    if (!Desc(service)) return 0;
    DecodeServiceByte(r[at.transferService], service);
    CParametersNode* phone = service->GetNextSibling();
    if (!Desc(phone)) return 0;
    bool noNumber = true;
    // The number counts as absent only when all 16 bytes are 0xFF. The node then gets empty text
    // and DecodeBCDOutsideNo is not called.
    for (int i = 0; i < kMailboxSequenceSize; ++i) noNumber = noNumber && r[at.transferNumber + i] == 0xFF;
    if (noNumber)
        SetText(phone, "");
    else if (!DecodeBCDOutsideNo(r + at.transferNumber, phone, kMailboxSequenceSize))
        return 0;

    struct Handling {
        int byte, service;
        const char* path;
    };
    const Handling handlings[2] = {
        {at.handlingNoAnswer, at.serviceNoAnswer, "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1"},
        {at.handlingBusy, at.serviceBusy, "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2"}};
    for (const Handling& h : handlings) {
        CODEC_NEXT(walk, group);
        // CodeHandling stores through its pointer even when decoding, so it is given a local copy
        // and the record is not written to.
        unsigned char byte = r[h.byte];
        if (!CodeHandling(&byte, group, false)) return 0;
        CParametersNode* custom = tree->GetParameterNodeByID(h.path);
        if (!Desc(custom)) return 0;
        DecodeServiceByte(r[h.service], custom);
    }

    // The service nodes follow the mailbox root as siblings and must be taken in the order used
    // for encoding.
    ChildWalk top = ChildWalk::From(mailboxNode->GetNextSibling());
    CODEC_NEXT(top, notification);
    if (!DecodeMessageWaitingNotificationMB(reinterpret_cast<MWNset*>(r + at.mwn), tree, notification,
                                            &mailbox->tree[1]))
        return 0;
    CODEC_NEXT(top, delivery);
    if (!DecodeExternalMessageDeliveryMB(view, tree, delivery)) return 0;
    CODEC_NEXT(top, forwarding);
    if (!DecodeAutoForwarding(TAutoForwarding(r + at.autoForward, view.version), tree, forwarding)) return 0;
    CODEC_NEXT(top, lists);
    if (!DecodePersonalDistributionList(TDistributionLists(r + at.distribution, view.version), tree, lists)) return 0;
    CODEC_NEXT(top, customService);
    (void)customService;
    // The values go into the third tree, starting at its own root; the node just passed in the
    // first tree receives nothing.
    if (!DecodePersonalCustomService(TPersonalCustomService(r + at.customService, view.version), &mailbox->tree[2],
                                     mailbox->tree[2].GetRootItem()))
        return 0;
    CODEC_NEXT(top, remote);
    if (!DecodeRemoteCallFWDToCO(reinterpret_cast<rcllfwco*>(r + at.remoteForward), tree, remote)) return 0;
    CODEC_NEXT(top, login);
    if (!DecodeAutomaticLogin(reinterpret_cast<auto_login*>(r + at.autoLogin), tree, login)) return 0;
    CODEC_NEXT(top, email);
    if (!DecodeEmailOption(TEmailOption(r + at.email, view.version), tree, email, mailbox->emailValues)) return 0;
    return 1;
}
