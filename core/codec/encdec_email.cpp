// E-mail integration (three layouts), external message delivery, message
// waiting notification and fax management.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/codec/secret_fields.h"

#include <cstring>
#include <string>

using namespace codec_detail;

namespace {

// Converts e-mail, external message delivery, message waiting and fax settings between packed
// records and parameter nodes. The three e-mail layouts share one encoder and one decoder, driven
// by a table of offsets; thin public methods pair a record type with its table. The same tables
// tell other code where the password fields lie. Nodes are taken strictly in child order, so
// Encode and Decode must ask for them in the same sequence. Encoding changes the caller's record
// as it goes, and a 0 returned midway leaves the fields before that point written.
void StoreOn(unsigned char& byte, CParametersNode* node) {
    StoreFirstOfTwo(byte, Selected(node) == 0);
}
// Reads a two-way choice: 1 selects index 0, and any other byte selects index 1.
void DecodeOn(CParametersNode* node, unsigned char b) {
    Select(node, b == 1 ? 0 : 1);
}

// Field offsets of one e-mail layout.
struct EmailLayout {
    // Chooses more than offsets: when true, the advanced node holds separate SMTP and POP groups,
    // and server addresses use the 128-byte form. When false, the advanced settings are one flat
    // list and the address goes through the V1 routines.
    bool v20;
    // The tables below fill these by position and all are std::size_t, so two swapped numbers
    // would compile without complaint.
    std::size_t maxLength, smtpPort, popPort, popBefore, popUser, popPassword, smtpAuth, smtpUser, smtpPassword,
        smtpSsl, popSsl, popServer;
};
constexpr EmailLayout kEmail20{true, 321, 322, 324, 326, 327, 391, 455, 456, 520, 584, 585, 586};
// The closing 0 stands for "no POP server field". The flat branch doesn't read popServer, so that
// offset is not used to reach the record.
constexpr EmailLayout kEmail11{false, 321, 322, 324, 326, 327, 391, 455, 456, 520, 584, 585, 0};
// From maxLength on, the offsets lie 96 below those of the other two layouts, because the server
// field at 193 takes 32 bytes here, not 128: 193 + 32 = 225 against 193 + 128 = 321.
constexpr EmailLayout kEmail10{false, 225, 226, 228, 230, 231, 295, 359, 360, 424, 488, 489, 0};

// These three fields start at the same place in all three layouts. The 128-byte address fills 1 to
// 128 and the 64-byte name fills 129 to 192.
constexpr std::size_t kAddress = 1, kFullName = 129, kSmtpServer = 193;
constexpr std::size_t kEmailPasswordSize = 64;

int EncodePort(unsigned char* dst, CParametersNode* node) {
    // Keeps the low 16 bits without a range check: 70000 becomes 4464. The result is always 1, and
    // the callers ignore it.
    PutLE16(dst, static_cast<uint16_t>(NodeNumber(node) & 0xFFFF));
    return 1;
}

}  // namespace

// Returns offset and length pairs counted from the start of the e-mail record, POP password first.
// Version 10 gives 295 and 424; versions 11 and 20 give 391 and 520, each 64 bytes long. An
// unknown version gives an empty list.
std::vector<vpcodec::ByteRange> vpcodec::EmailPasswordFields(unsigned char version) {
    const EmailLayout* L = version == 20 ? &kEmail20 : version == 11 ? &kEmail11 : version == 10 ? &kEmail10 : nullptr;
    if (!L) return {};
    return {{L->popPassword, kEmailPasswordSize}, {L->smtpPassword, kEmailPasswordSize}};
}

// Accepts the same versions as EmailPasswordFields and answers 0 for others, so a new version has
// to be added to both.
std::size_t vpcodec::EmailRecordSize(unsigned char version) {
    return version == 20 ? emailinf::kSize : version == 11 ? emailinf_v1_1::kSize : version == 10 ? emailinf_v1::kSize : 0;
}

namespace {
// Shared by the three layouts; `codec` runs the field primitives.
int EncodeEmail(CEncoderDecoder& codec, unsigned char* r, CParametersNode* node, const EmailLayout& L) {
    if (!r || !node) return 0;
    ChildWalk w(node);
    CODEC_NEXT(w, on);
    StoreOn(r[0], on);
    CODEC_NEXT(w, address);
    codec.EncodeString(r + kAddress, address, 128);
    CODEC_NEXT(w, fullName);
    codec.EncodeString(r + kFullName, fullName, 64);
    CODEC_NEXT(w, server);
    const std::string serverText = Text(server);
    // The conditional picks the address routine for the layout, and either one failing ends the
    // encoding.
    if (L.v20 ? !codec.EncodeIPAddress(r + kSmtpServer, 128, serverText.c_str())
              : !codec.EncodeIPAddress_V1(r + kSmtpServer, 32, serverText.c_str()))
        return 0;
    CODEC_NEXT(w, maxLength);
    codec.EncodeByte(r + L.maxLength, maxLength);
    // Accepts lengths from 1 to 30. The test reads the stored byte, so it runs after EncodeByte,
    // and a refused value is already in the record. The decoder makes no such test.
    if (r[L.maxLength] == 0 || r[L.maxLength] > 30) return 0;
    CODEC_NEXT(w, advanced);
    // The grouped tree doesn't follow record order: the SMTP group fills 322, 455, 456, 520 and
    // 584, then the POP group goes to 586 and back to 324. The offsets in L, not the order of
    // writing, decide where a value lands.
    if (L.v20) {
        ChildWalk groups(advanced);
        CODEC_NEXT(groups, smtp);
        ChildWalk s(smtp);
        CODEC_NEXT(s, smtpPort);
        EncodePort(r + L.smtpPort, smtpPort);
        CODEC_NEXT(s, smtpAuth);
        StoreOn(r[L.smtpAuth], smtpAuth);
        CODEC_NEXT(s, smtpUser);
        codec.EncodeString(r + L.smtpUser, smtpUser, 64);
        CODEC_NEXT(s, smtpPassword);
        codec.EncodeString(r + L.smtpPassword, smtpPassword, kEmailPasswordSize);
        CODEC_NEXT(s, smtpSsl);
        StoreOn(r[L.smtpSsl], smtpSsl);
        CODEC_NEXT(groups, pop);
        ChildWalk p(pop);
        CODEC_NEXT(p, popServer);
        if (!codec.EncodeIPAddress(r + L.popServer, 128, Text(popServer).c_str())) return 0;
        CODEC_NEXT(p, popPort);
        EncodePort(r + L.popPort, popPort);
        CODEC_NEXT(p, popBefore);
        StoreOn(r[L.popBefore], popBefore);
        CODEC_NEXT(p, popUser);
        codec.EncodeString(r + L.popUser, popUser, 64);
        CODEC_NEXT(p, popPassword);
        codec.EncodeString(r + L.popPassword, popPassword, kEmailPasswordSize);
        CODEC_NEXT(p, popSsl);
        StoreOn(r[L.popSsl], popSsl);
        return 1;
    }
    // In the flat list the children do follow record order, with the POP login ahead of the SMTP
    // login. Both logins are a user and a password of equal width, so exchanging the blocks would
    // swap them without an error.
    ChildWalk a(advanced);
    CODEC_NEXT(a, smtpPort);
    EncodePort(r + L.smtpPort, smtpPort);
    CODEC_NEXT(a, popPort);
    EncodePort(r + L.popPort, popPort);
    CODEC_NEXT(a, popBefore);
    StoreOn(r[L.popBefore], popBefore);
    CODEC_NEXT(a, popUser);
    codec.EncodeString(r + L.popUser, popUser, 64);
    CODEC_NEXT(a, popPassword);
    codec.EncodeString(r + L.popPassword, popPassword, kEmailPasswordSize);
    CODEC_NEXT(a, smtpAuth);
    StoreOn(r[L.smtpAuth], smtpAuth);
    CODEC_NEXT(a, smtpUser);
    codec.EncodeString(r + L.smtpUser, smtpUser, 64);
    CODEC_NEXT(a, smtpPassword);
    codec.EncodeString(r + L.smtpPassword, smtpPassword, kEmailPasswordSize);
    CODEC_NEXT(a, smtpSsl);
    StoreOn(r[L.smtpSsl], smtpSsl);
    CODEC_NEXT(a, popSsl);
    StoreOn(r[L.popSsl], popSsl);
    return 1;
}

int DecodeEmail(CEncoderDecoder& codec, unsigned char* r, CParametersNode* node, const EmailLayout& L) {
    if (!r || !node) return 0;
    ChildWalk w(node);
    CODEC_NEXT(w, on);
    DecodeOn(on, r[0]);
    CODEC_NEXT(w, address);
    codec.DecodeString(r + kAddress, 128, address);
    CODEC_NEXT(w, fullName);
    codec.DecodeString(r + kFullName, 64, fullName);
    CODEC_NEXT(w, server);
    // The address is decoded into a local string first, so the server node is changed only when
    // decoding succeeds.
    _VM::CString serverText;
    if (L.v20 ? !codec.DecodeIPAddress(serverText, r + kSmtpServer, 128)
              : !codec.DecodeIPAddress_V1(serverText, r + kSmtpServer, 32))
        return 0;
    SetText(server, serverText.str());
    CODEC_NEXT(w, maxLength);
    codec.DecodeByte(r + L.maxLength, maxLength);
    CODEC_NEXT(w, advanced);
    // Has to mirror the encoder's nesting. Child walks are separate: s and p step through their
    // own groups, while groups moves from SMTP to POP.
    if (L.v20) {
        ChildWalk groups(advanced);
        CODEC_NEXT(groups, smtp);
        ChildWalk s(smtp);
        CODEC_NEXT(s, smtpPort);
        codec.DecodeWord(r + L.smtpPort, smtpPort);
        CODEC_NEXT(s, smtpAuth);
        DecodeOn(smtpAuth, r[L.smtpAuth]);
        CODEC_NEXT(s, smtpUser);
        codec.DecodeString(r + L.smtpUser, 64, smtpUser);
        CODEC_NEXT(s, smtpPassword);
        codec.DecodeString(r + L.smtpPassword, kEmailPasswordSize, smtpPassword);
        CODEC_NEXT(s, smtpSsl);
        DecodeOn(smtpSsl, r[L.smtpSsl]);
        CODEC_NEXT(groups, pop);
        ChildWalk p(pop);
        CODEC_NEXT(p, popServer);
        _VM::CString popText;
        if (!codec.DecodeIPAddress(popText, r + L.popServer, 128)) return 0;
        SetText(popServer, popText.str());
        CODEC_NEXT(p, popPort);
        codec.DecodeWord(r + L.popPort, popPort);
        CODEC_NEXT(p, popBefore);
        DecodeOn(popBefore, r[L.popBefore]);
        CODEC_NEXT(p, popUser);
        codec.DecodeString(r + L.popUser, 64, popUser);
        CODEC_NEXT(p, popPassword);
        codec.DecodeString(r + L.popPassword, kEmailPasswordSize, popPassword);
        CODEC_NEXT(p, popSsl);
        DecodeOn(popSsl, r[L.popSsl]);
        return 1;
    }
    // Same child order as the encoder's flat branch, which is what ties a value to its node.
    ChildWalk a(advanced);
    CODEC_NEXT(a, smtpPort);
    codec.DecodeWord(r + L.smtpPort, smtpPort);
    CODEC_NEXT(a, popPort);
    codec.DecodeWord(r + L.popPort, popPort);
    CODEC_NEXT(a, popBefore);
    DecodeOn(popBefore, r[L.popBefore]);
    CODEC_NEXT(a, popUser);
    codec.DecodeString(r + L.popUser, 64, popUser);
    CODEC_NEXT(a, popPassword);
    codec.DecodeString(r + L.popPassword, kEmailPasswordSize, popPassword);
    CODEC_NEXT(a, smtpAuth);
    DecodeOn(smtpAuth, r[L.smtpAuth]);
    CODEC_NEXT(a, smtpUser);
    codec.DecodeString(r + L.smtpUser, 64, smtpUser);
    CODEC_NEXT(a, smtpPassword);
    codec.DecodeString(r + L.smtpPassword, kEmailPasswordSize, smtpPassword);
    CODEC_NEXT(a, smtpSsl);
    DecodeOn(smtpSsl, r[L.smtpSsl]);
    CODEC_NEXT(a, popSsl);
    DecodeOn(popSsl, r[L.popSsl]);
    return 1;
}
}  // namespace

int CEncoderDecoder::EncodeEMailIntegration_V20(emailinf* record, CParametersTree*, CParametersNode* node) {
    // A null record is passed on as a null byte pointer, so the check at the top of EncodeEmail
    // covers it and the call returns 0. The table must match the record type, since the shared
    // code sees bare bytes and can't tell layouts apart.
    return EncodeEmail(*this, record ? record->data : nullptr, node, kEmail20);
}
int CEncoderDecoder::DecodeEMailIntegration_V20(emailinf* record, CParametersTree*, CParametersNode* node) {
    return DecodeEmail(*this, record ? record->data : nullptr, node, kEmail20);
}
int CEncoderDecoder::EncodeEMailIntegration_V11(emailinf_v1_1* record, CParametersTree*, CParametersNode* node) {
    return EncodeEmail(*this, record ? record->data : nullptr, node, kEmail11);
}
int CEncoderDecoder::DecodeEMailIntegration_V11(emailinf_v1_1* record, CParametersTree*, CParametersNode* node) {
    return DecodeEmail(*this, record ? record->data : nullptr, node, kEmail11);
}
int CEncoderDecoder::EncodeEMailIntegration_V10(emailinf_v1* record, CParametersTree*, CParametersNode* node) {
    return EncodeEmail(*this, record ? record->data : nullptr, node, kEmail10);
}
int CEncoderDecoder::DecodeEMailIntegration_V10(emailinf_v1* record, CParametersTree*, CParametersNode* node) {
    return DecodeEmail(*this, record ? record->data : nullptr, node, kEmail10);
}

// ---- External message delivery ----

int CEncoderDecoder::EncodeExternalMessageDelivery(emd_info* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    CODEC_NEXT(w, ports);
    // Viewed in place as a 4-byte port range at 4 to 7. Byte 3, before it, is not written.
    if (!EncodePortRange(reinterpret_cast<portinf*>(r + 4), ports)) return 0;
    for (int i = 8; i < 11; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    CODEC_NEXT(w, company);
    // The 16 bytes at 11 to 26 close the record's used part, and the result of this call becomes
    // the method's result.
    return EncodeBCD(r + 11, company, 16);
}

int CEncoderDecoder::DecodeExternalMessageDelivery(emd_info* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(w, n);
        DecodeByte(r + i, n);
    }
    CODEC_NEXT(w, ports);
    // The four bytes are copied into a local portinf, so decoding works on a separate object and
    // not on a cast into the record.
    portinf p;
    std::memcpy(p.data, r + 4, 4);
    _VM::CString text;
    if (!DecodePortRange(p, text)) return 0;
    SetText(ports, text.str());
    for (int i = 8; i < 11; ++i) {
        CODEC_NEXT(w, n);
        DecodeByte(r + i, n);
    }
    CODEC_NEXT(w, company);
    return DecodeBCDToNodeValue(company, r + 11, 16);
}

// ---- Message waiting notification ----

int CEncoderDecoder::EncodeMessageWaitingNotification(mwn_info* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, outgoing);
    if (!EncodePortRange(reinterpret_cast<portinf*>(r), outgoing)) return 0;
    CODEC_NEXT(w, lamps);
    if (!EncodePortRange(reinterpret_cast<portinf*>(r + 4), lamps)) return 0;
    CODEC_NEXT(w, everyMessage);
    StoreOn(r[8], everyMessage);
    CODEC_NEXT(w, maxDigits);
    EncodeByte(r + 9, maxDigits);
    CODEC_NEXT(w, interdigit);
    // The tree lists this value before the callback number, while the record has it behind: the
    // callback takes 24 bytes from 10 to 33, and 34 follows. The reads must keep tree order.
    EncodeByte(r + 34, interdigit);
    CODEC_NEXT(w, callback);
    return EncodeBCD(r + 10, callback, 24);
}

int CEncoderDecoder::DecodeMessageWaitingNotification(mwn_info* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    // Two port ranges lie back to back, at 0 and 4, and belong to the first two children. If
    // either can't be decoded, the remaining nodes stay unchanged.
    for (int offset : {0, 4}) {
        CODEC_NEXT(w, ports);
        portinf p;
        std::memcpy(p.data, r + offset, 4);
        _VM::CString text;
        if (!DecodePortRange(p, text)) return 0;
        SetText(ports, text.str());
    }
    CODEC_NEXT(w, everyMessage);
    DecodeOn(everyMessage, r[8]);
    CODEC_NEXT(w, maxDigits);
    DecodeByte(r + 9, maxDigits);
    CODEC_NEXT(w, interdigit);
    SetInt(interdigit, r[34]);
    CODEC_NEXT(w, callback);
    return DecodeBCDToNodeValue(callback, r + 10, 24);
}

// ---- Fax management ----

namespace {
// A choice is stored as a code, not as its index. The position in the array is the index, so
// reordering the entries would change the meaning of stored records.
constexpr unsigned char kCoverage[3] = {0, 32, 64};
constexpr unsigned char kNotification[3] = {0, 8, 16};
// Linear search from code back to index: 64 in kCoverage gives 2, while 48 matches nothing and
// gives -1, which the decoder treats as failure.
int IndexOf(const unsigned char (&codes)[3], unsigned char b) {
    for (int i = 0; i < 3; ++i)
        if (codes[i] == b) return i;
    return -1;
}
}  // namespace

int CEncoderDecoder::EncodeFaxManagement(TFaxManagement fax, CParametersTree*, CParametersNode* node) {
    // fax is passed by value, but the writes go through the pointer that Bytes() returns.
    unsigned char* r = fax.Bytes();
    if (!r || !node) return 0;
    const bool v20 = fax.Is20();
    ChildWalk w(node);
    CODEC_NEXT(w, automatic);
    StoreOn(r[0], automatic);
    CODEC_NEXT(w, mainExt);
    EncodeBCD(r + 1, mainExt, 4);
    CODEC_NEXT(w, altExt);
    EncodeBCD(r + 5, altExt, 4);
    CODEC_NEXT(w, noAnswer);
    EncodeByte(r + 9, noAnswer);
    CODEC_NEXT(w, manager);
    // The manager number takes 4 bytes in the 2.0 form and 3 otherwise. That one byte shifts what
    // follows: coverage sits at 14 or 13 and notification at 15 or 14.
    EncodeBCD(r + 10, manager, v20 ? 4 : 3);
    CODEC_NEXT(w, coverage);
    const int c = Selected(coverage);
    // Guards the array access below, since kCoverage has three entries. A failure here or at the
    // notification check leaves the earlier fields written.
    if (c < 0 || c > 2) return 0;
    r[v20 ? 14 : 13] = kCoverage[c];
    CODEC_NEXT(w, notification);
    const int n = Selected(notification);
    if (n < 0 || n > 2) return 0;
    r[v20 ? 15 : 14] = kNotification[n];
    return 1;
}

int CEncoderDecoder::DecodeFaxManagement(TFaxManagement fax, CParametersTree*, CParametersNode* node) {
    unsigned char* r = fax.Bytes();
    if (!r || !node) return 0;
    const bool v20 = fax.Is20();
    ChildWalk w(node);
    CODEC_NEXT(w, automatic);
    DecodeOn(automatic, r[0]);
    CODEC_NEXT(w, mainExt);
    DecodeBCDToNodeValue(mainExt, r + 1, 4);
    CODEC_NEXT(w, altExt);
    DecodeBCDToNodeValue(altExt, r + 5, 4);
    CODEC_NEXT(w, noAnswer);
    DecodeByte(r + 9, noAnswer);
    CODEC_NEXT(w, manager);
    DecodeBCDToNodeValue(manager, r + 10, v20 ? 4 : 3);
    CODEC_NEXT(w, coverage);
    const int c = IndexOf(kCoverage, r[v20 ? 14 : 13]);
    // An unknown code stops the decoding before the coverage node is touched, though the nodes
    // before it have already been set.
    if (c < 0) return 0;
    Select(coverage, c);
    CODEC_NEXT(w, notification);
    const int n = IndexOf(kNotification, r[v20 ? 15 : 14]);
    if (n < 0) return 0;
    Select(notification, n);
    return 1;
}
