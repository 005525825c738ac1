// System security: the administrator record and the subscriber record.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/codec/secret_fields.h"
#include "core/foundation/bcd.h"

#include <string>

using namespace codec_detail;

namespace {
// Converts the system security settings between a two-part tree and two records inside the
// administration data. The tree's root carries the administrator settings and its next sibling the
// subscriber settings, handled in that order, so a subscriber error comes after the administrator
// part is done. Decoding reads the nodes in the same order as encoding, and both must match the
// order of the children. The password positions are shared with a function that reports them as
// byte ranges, which keeps that list in step with the codec.
constexpr std::size_t kAdministratorOffset = 2;
constexpr std::size_t kSubscriberOffset = 38;
constexpr unsigned char kPrefixOtherLength = 0xFF;
// Password fields: in the administrator record the password text (16 bytes)
// and the two managers' digits (8 BCD bytes each); in the subscriber record
// the default password's digits.
constexpr std::size_t kSecPassword = 0, kSecPasswordSize = 16;
constexpr std::size_t kSecManagerPassword = 18, kSecMessagePassword = 27, kSecDigitsSize = 8;
constexpr std::size_t kSecDefaultPassword = 5;
}  // namespace

// Adds each field's place in its record to the start of that record, giving offsets 2, 20, 29 and
// 43 with lengths 16, 8, 8 and 8. A new password field must be added here as well, or callers will
// not learn of it.
std::vector<vpcodec::ByteRange> vpcodec::SecurityPasswordFields() {
    return {{kAdministratorOffset + kSecPassword, kSecPasswordSize},
            {kAdministratorOffset + kSecManagerPassword, kSecDigitsSize},
            {kAdministratorOffset + kSecMessagePassword, kSecDigitsSize},
            {kSubscriberOffset + kSecDefaultPassword, kSecDigitsSize}};
}

int CEncoderDecoder::EncodeAdministratorSecurity(syssec* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, password);
    // The password helpers can refuse their input, so their results are checked. Fields stored
    // before a refusal stay changed.
    if (!EncodePassword(r + kSecPassword, password, kSecPasswordSize)) return 0;
    CODEC_NEXT(w, failures);
    EncodeByte(r + 16, failures);
    CODEC_NEXT(w, managerAccess);
    // The first choice sets the flag. The decoder shows any value but 0 as that first choice.
    StoreFlag(r[17], Selected(managerAccess) == 0);
    CODEC_NEXT(w, managerPassword);
    // These digits fill bytes 18 to 25, right between the two access flags at 17 and 26.
    if (!EncodePasswordToBCD(r + kSecManagerPassword, managerPassword, kSecDigitsSize)) return 0;
    CODEC_NEXT(w, messageAccess);
    StoreFlag(r[26], Selected(messageAccess) == 0);
    CODEC_NEXT(w, messagePassword);
    if (!EncodePasswordToBCD(r + kSecMessagePassword, messagePassword, kSecDigitsSize)) return 0;
    return 1;
}

int CEncoderDecoder::DecodeAdministratorSecurity(syssec* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, password);
    if (!DecodePassword(r + kSecPassword, password, kSecPasswordSize)) return 0;
    CODEC_NEXT(w, failures);
    DecodeByte(r + 16, failures);
    CODEC_NEXT(w, managerAccess);
    // Choice 1 is shown for a stored 0, the reverse of the byte's own value.
    Select(managerAccess, r[17] == 0 ? 1 : 0);
    CODEC_NEXT(w, managerPassword);
    if (!DecodePasswordFromBCD(r + kSecManagerPassword, managerPassword, kSecDigitsSize)) return 0;
    CODEC_NEXT(w, messageAccess);
    Select(messageAccess, r[26] == 0 ? 1 : 0);
    CODEC_NEXT(w, messagePassword);
    if (!DecodePasswordFromBCD(r + kSecMessagePassword, messagePassword, kSecDigitsSize)) return 0;
    return 1;
}

int CEncoderDecoder::EncodeSubscriberSecurity(syssec_sub* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, minLength);
    EncodeByte(r, minLength);
    CODEC_NEXT(w, disconnect);
    // The decoder takes 1 as the first choice and anything else as the second; the same holds for
    // byte 3.
    StoreFirstOfTwo(r[1], Selected(disconnect) == 0);
    CODEC_NEXT(w, failures);
    EncodeByte(r + 2, failures);
    CODEC_NEXT(w, useDefault);
    StoreFirstOfTwo(r[3], Selected(useDefault) == 0);
    CODEC_NEXT(w, defaultPassword);
    CParametersNode* first = defaultPassword->GetFirstChild();
    if (!Desc(first)) return 0;
    int index = -1;
    // The default password is a radio group: choice 0 is a fixed digit string and choice 1 a
    // prefix. Both use the same 8 digit bytes, so byte 4 has to tell them apart.
    CParametersNode* chosen = tree->GetRadioCheck(first, &index);
    if (!Desc(chosen)) return 0;
    if (index == 0) {
        r[4] = 0;
        StringToBCD(r + kSecDefaultPassword, Text(chosen).c_str(), kSecDigitsSize);
    } else if (index == 1) {
        const std::string prefix = Text(chosen);
        StringToBCD(r + kSecDefaultPassword, prefix.c_str(), kSecDigitsSize);
        // The mode doubles as the prefix length: "5" stores 1 and "12" stores 2, while "123" or an
        // empty prefix stores 0xFF.
        r[4] = prefix.size() == 1 ? 1 : prefix.size() == 2 ? 2 : kPrefixOtherLength;
    }
    return 1;
}

int CEncoderDecoder::DecodeSubscriberSecurity(syssec_sub* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, minLength);
    DecodeByte(r, minLength);
    CODEC_NEXT(w, disconnect);
    Select(disconnect, r[1] == 1 ? 0 : 1);
    CODEC_NEXT(w, failures);
    DecodeByte(r + 2, failures);
    CODEC_NEXT(w, useDefault);
    Select(useDefault, r[3] == 1 ? 0 : 1);
    CODEC_NEXT(w, defaultPassword);
    CParametersNode* first = defaultPassword->GetFirstChild();
    if (!Desc(first)) return 0;
    const unsigned char mode = r[4];
    // Modes 3 to 254 are never produced by the encoder and are refused before the radio group is
    // touched.
    if (mode > 2 && mode != kPrefixOtherLength) return 0;
    // 0xFF is what the writer stores for a prefix that is neither one nor two
    // digits long (an empty one included, a unit's "no default password"):
    // it selects the prefix option with the stored digits, so that writing the
    // tree back stores 0xFF again rather than turning on the fixed digits.
    const int index = mode == 0 ? 0 : 1;
    CParametersNode* option = index == 0 ? first : first->GetNextSibling();
    if (!Desc(option)) return 0;
    // The digits are decoded into the option before it is checked, so a failure here leaves the
    // radio choice as it was.
    if (!DecodeBCD(r + kSecDefaultPassword, option, kSecDigitsSize)) return 0;
    tree->SetRadioCheck(first, index);
    return 1;
}

int CEncoderDecoder::EncodeSystemSecurity(_ADMIEX* admi, CParametersTree* tree) {
    if (!admi || !tree) return 0;
    CParametersNode* administrator = tree->GetRootItem();
    if (!Desc(administrator)) return 0;
    // Each record is addressed in place inside admi, so the encoder writes straight into it.
    if (!EncodeAdministratorSecurity(AdmiRecord<syssec>(admi, kAdministratorOffset), tree, administrator)) return 0;
    CParametersNode* subscriber = administrator->GetNextSibling();
    if (!Desc(subscriber)) return 0;
    return EncodeSubscriberSecurity(AdmiRecord<syssec_sub>(admi, kSubscriberOffset), tree, subscriber);
}

int CEncoderDecoder::DecodeSystemSecurity(_ADMIEX* admi, CParametersTree* tree) {
    if (!admi || !tree) return 0;
    CParametersNode* administrator = tree->GetRootItem();
    if (!Desc(administrator)) return 0;
    if (!DecodeAdministratorSecurity(AdmiRecord<syssec>(admi, kAdministratorOffset), tree, administrator)) return 0;
    CParametersNode* subscriber = administrator->GetNextSibling();
    if (!Desc(subscriber)) return 0;
    // The order of the two parts matters only for failures: when the subscriber part is refused,
    // the administrator nodes already show the decoded values.
    return DecodeSubscriberSecurity(AdmiRecord<syssec_sub>(admi, kSubscriberOffset), tree, subscriber);
}
