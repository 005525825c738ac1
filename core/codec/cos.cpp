/*
 * Translates between the packed class-of-service record and its parameter tree. Encoder and
 * decoder take the nodes by position, in tree order, so both must keep the same sequence of steps:
 * one added or dropped shifts the nodes for the steps after it. Encoding fills a staged copy that
 * reaches the record at the end, while decoding writes into the nodes as it goes. The class
 * members at the end forward to the free functions.
 */
#include "core/codec/cos.h"

#include "core/codec/cos_fields.h"
#include "core/codec/encoderdecoder.h"

namespace vpcodec {

using namespace codec_detail;
using namespace fields;

namespace {

// The special-choice fields in the order of their nodes: byte offset, width,
// enumeration id of the special choice (stored as 0).
struct SpecialField {
    int offset;
    int width;
    int32_t enumId;
};
constexpr SpecialField kMessageLength{cos::kMessageLength, 1, cosenum::kMessageLength};
constexpr SpecialField kMaxMessageTime{cos::kMaxMessageTime, 2, cosenum::kMaxMessageTime};
constexpr SpecialField kNewRetention{cos::kNewRetention, 1, cosenum::kNewRetention};
constexpr SpecialField kSavedRetention{cos::kSavedRetention, 1, cosenum::kSavedRetention};
constexpr SpecialField kCids{cos::kCidsForAnnouncement, 1, cosenum::kCidsForAnnouncement};
constexpr SpecialField kWarning{cos::kCapacityWarning, 1, cosenum::kCapacityWarning};

// The node counts as the special choice when its text equals the enumeration text. Any other
// number is cut to the field width, so 300 in a one-byte field is stored as 44.
void EncodeSpecial(unsigned char* record, const SpecialField& f, const CParametersNode* node) {
    const long value = SpecialOrNumber(node, f.enumId, 0);
    if (f.width == 2)
        PutLE16(record + f.offset, static_cast<uint16_t>(value));
    else
        record[f.offset] = static_cast<unsigned char>(value);
}

// Stored 0 turns back into the enumeration text, so a number 0 entered in the tree reads back as
// the special choice.
void DecodeSpecial(const unsigned char* record, const SpecialField& f, CParametersNode* node) {
    const long value = f.width == 2 ? GetLE16(record + f.offset) : record[f.offset];
    if (value == 0)
        SetText(node, EnumText(f.enumId));
    else
        SetNumber(node, value);
}

// Indexed by choice when encoding and searched by value when decoding, so the codes must stay
// distinct.
constexpr unsigned char kAnnouncementCode[3] = {1, 2, 0};

}  // namespace

// Writes the byte after both checks pass; a failure leaves it as it was. The class encoder passes
// a pointer into its staged copy.
int EncodeMessageAnnouncement(unsigned char* value, CParametersNode* node) {
    if (!value || !Desc(node)) return 0;
    const int index = SelectedOf(node, 3);
    if (index < 0) return 0;
    *value = kAnnouncementCode[index];
    return 1;
}

int DecodeMessageAnnouncement(const unsigned char* value, CParametersNode* node) {
    if (!value || !Desc(node)) return 0;
    for (int index = 0; index < 3; ++index)
        if (kAnnouncementCode[index] == *value) return Select(node, index) ? 1 : 0;
    // A code that matches no entry, such as 0xFF, ends here with the node untouched.
    // DecodeClassOfService ignores this result and carries on.
    return 0;
}

int EncodeClassOfService(cls_srv_inf* record, CParametersTree* tree, int blankName) {
    if (!record || !tree) return 0;
    // The copy starts with the current record bytes, so whatever no step below writes, such as
    // bytes 50-63, keeps its stored value.
    Staged<cls_srv_inf::kSize> out(record->data);
    unsigned char* r = out.data();
    ChildWalk walk(tree->GetRootItem());

    CODEC_NEXT(walk, name);
    // The name node has been taken from the walk even when its text is not used; otherwise the
    // greeting step would receive it.
    if (blankName)
        std::memset(r + cos::kName, 0xFF, cos::kNameSize);
    else
        StringToMB(r + cos::kName, Text(name).c_str(), cos::kNameSize);
    CODEC_NEXT(walk, greeting);
    PutLE16(r + cos::kGreetingLength, static_cast<uint16_t>(NodeNumber(greeting)));
    CODEC_NEXT(walk, messageLength);
    EncodeSpecial(r, kMessageLength, messageLength);
    CODEC_NEXT(walk, maxTime);
    EncodeSpecial(r, kMaxMessageTime, maxTime);
    CODEC_NEXT(walk, newRetention);
    EncodeSpecial(r, kNewRetention, newRetention);
    CODEC_NEXT(walk, savedRetention);
    EncodeSpecial(r, kSavedRetention, savedRetention);
    CODEC_NEXT(walk, order);
    const int orderIndex = SelectedOf(order, 2);
    if (orderIndex < 0) return 0;
    // The unit reads 1 as the second order and any other value as the first:
    // a stored value that already means the chosen order stays as it is.
    if ((r[cos::kRetrievalOrder] == 1) != (orderIndex == 1))
        r[cos::kRetrievalOrder] = static_cast<unsigned char>(orderIndex);
    CODEC_NEXT(walk, paging);
    // The all-groups text is stored as 33 rather than 0, which is why this field does not go
    // through EncodeSpecial.
    r[cos::kPagingGroup] = static_cast<unsigned char>(SpecialOrNumber(paging, cosenum::kAllGroups, cos::kAllGroups));
    CODEC_NEXT(walk, promptMode);
    const int promptIndex = SelectedOf(promptMode, 2);
    if (promptIndex < 0) return 0;
    // Choice 0 stores 254 and choice 1 stores 0. The decoder undoes this by adding 1 to a byte
    // other than 254.
    r[cos::kPromptMode] = promptIndex == 0 ? cos::kFirstPromptMode : static_cast<unsigned char>(promptIndex - 1);
    CODEC_NEXT(walk, cids);
    EncodeSpecial(r, kCids, cids);
    CODEC_NEXT(walk, envelope);
    // Only the three settings are stored; a node without one leaves the byte.
    const int envelopeIndex = SelectedOf(envelope, 3);
    if (envelopeIndex >= 0) r[cos::kEnvelope] = static_cast<unsigned char>(envelopeIndex);
    CODEC_NEXT(walk, newAnnouncement);
    if (!EncodeMessageAnnouncement(r + cos::kNewAnnouncement, newAnnouncement)) return 0;
    CODEC_NEXT(walk, totalAnnouncement);
    if (!EncodeMessageAnnouncement(r + cos::kTotalAnnouncement, totalAnnouncement)) return 0;
    CODEC_NEXT(walk, warning);
    EncodeSpecial(r, kWarning, warning);

    // Personal options: bit k of bytes 46-48; bits 4-7 of byte 48 stay.
    ChildWalk options = ChildWalk::From(tree->GetParameterNodeByID("IDCOSPersOptions|IDCOSVMMenu"));
    // Choice 0 sets the bit and choice 1 clears it. Option 10, for example, is bit 2 of byte 47,
    // and the last one, 19, is bit 3 of byte 48.
    for (int k = 0; k < cos::kPersonalOptionCount; ++k) {
        CODEC_NEXT(options, option);
        const int index = SelectedOf(option, 2);
        if (index < 0) return 0;
        unsigned char& byte = r[cos::kOptions + k / 8];
        const auto bit = static_cast<unsigned char>(1u << (k % 8));
        byte = index == 0 ? (byte | bit) : (byte & ~bit);
    }
    // First write to the caller's record, so the failure returns above leave it unchanged.
    return out.Commit();
}

// Nodes are filled one by one without staging: when a later node is missing, the result is 0 but
// the earlier nodes already hold new values.
int DecodeClassOfService(const cls_srv_inf* record, CParametersTree* tree) {
    if (!record || !tree) return 0;
    const unsigned char* r = record->data;
    CParametersNode* top = tree->GetRootItem();
    ChildWalk walk(top);

    CODEC_NEXT(walk, name);
    SetField(name, r + cos::kName, cos::kNameSize);
    CODEC_NEXT(walk, greeting);
    SetNumber(greeting, GetLE16(r + cos::kGreetingLength));
    CODEC_NEXT(walk, messageLength);
    DecodeSpecial(r, kMessageLength, messageLength);
    CODEC_NEXT(walk, maxTime);
    DecodeSpecial(r, kMaxMessageTime, maxTime);
    CODEC_NEXT(walk, newRetention);
    DecodeSpecial(r, kNewRetention, newRetention);
    CODEC_NEXT(walk, savedRetention);
    DecodeSpecial(r, kSavedRetention, savedRetention);
    CODEC_NEXT(walk, order);
    SelectIfPresent(order, r[cos::kRetrievalOrder] == 1 ? 1 : 0);
    CODEC_NEXT(walk, paging);
    if (r[cos::kPagingGroup] == cos::kAllGroups)
        SetText(paging, EnumText(cosenum::kAllGroups));
    else
        SetNumber(paging, r[cos::kPagingGroup]);
    CODEC_NEXT(walk, promptMode);
    // The sum is an int, so an unused 0xFF gives index 256 instead of wrapping to 0, and
    // SelectIfPresent drops it for a node with fewer choices.
    SelectIfPresent(promptMode, r[cos::kPromptMode] == cos::kFirstPromptMode ? 0 : r[cos::kPromptMode] + 1);
    CODEC_NEXT(walk, cids);
    DecodeSpecial(r, kCids, cids);
    CODEC_NEXT(walk, envelope);
    // Matches the encoder, which leaves this byte alone when none of the three settings is
    // selected.
    if (r[cos::kEnvelope] <= 2) SelectIfPresent(envelope, r[cos::kEnvelope]);
    // An announcement code outside 0-2 (an unused record) leaves its node.
    CODEC_NEXT(walk, newAnnouncement);
    DecodeMessageAnnouncement(r + cos::kNewAnnouncement, newAnnouncement);
    CODEC_NEXT(walk, totalAnnouncement);
    DecodeMessageAnnouncement(r + cos::kTotalAnnouncement, totalAnnouncement);
    CODEC_NEXT(walk, warning);
    DecodeSpecial(r, kWarning, warning);

    // Reaches the options as children of the second top-level node, where the encoder looks them
    // up by id; the two must arrive at the same first option.
    ChildWalk options(top ? top->GetNextSibling() : nullptr);
    for (int k = 0; k < cos::kPersonalOptionCount; ++k) {
        CODEC_NEXT(options, option);
        const bool set = (r[cos::kOptions + k / 8] >> (k % 8)) & 1;
        // Inverse of the encoder: 0x04 in byte 47 selects choice 0 for option 10 and choice 1 for
        // options 8, 9 and 11-15.
        SelectIfPresent(option, set ? 0 : 1);
    }
    return 1;
}

}  // namespace vpcodec

#ifdef VP_CODEC_RECORD_MEMBERS
// The vpcodec:: prefix is needed in these members: without it the name would resolve to the member
// itself and the call would recurse.
int CEncoderDecoder::EncodeClassOfService(cls_srv_inf* record, CParametersTree* tree, int blankName) {
    return vpcodec::EncodeClassOfService(record, tree, blankName);
}
int CEncoderDecoder::DecodeClassOfService(cls_srv_inf* record, CParametersTree* tree) {
    return vpcodec::DecodeClassOfService(record, tree);
}
int CEncoderDecoder::EncodeMessageAnnouncement(unsigned char* value, CParametersNode* node) {
    return vpcodec::EncodeMessageAnnouncement(value, node);
}
int CEncoderDecoder::DecodeMessageAnnouncement(const unsigned char* value, CParametersNode* node) {
    return vpcodec::DecodeMessageAnnouncement(value, node);
}
#endif
