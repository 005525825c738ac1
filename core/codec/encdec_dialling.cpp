// Dialling, disconnect and intercom paging parameters, in-band signalling
// tones, the digit translation table and the trunk groups.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"

#include <cstring>
#include <string>

using namespace codec_detail;

namespace {
// Converts dialling, disconnect, paging, tone, digit translation and trunk group settings between
// packed byte records and the nodes of a parameter tree. The methods come in Encode and Decode
// pairs that take the child nodes in the same order and use the same offsets, so a change on one
// side has to be mirrored on the other. Nodes are found by position, not by name. Encoding writes
// straight into the caller's record, so a return of 0 can leave earlier fields already changed.
// The translation entries and the trunk groups come from trees of their own.
constexpr int kSequenceWidth = 16;
constexpr int kTranslationWidth = 20;
constexpr int kPagingGroups = 32;
constexpr int kTones = 10;
constexpr int kTranslationEntries = 8;
}  // namespace

// ---- Dialling parameters ----

int CEncoderDecoder::EncodeDialingParameters(dilpara* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    // The two pauses are 16-bit little-endian counts of hundreds. The division drops the
    // remainder: 1550 is stored as 15 and comes back as 1500. Byte 3, between the single bytes and
    // the pauses, is left as it was.
    for (int offset : {4, 6}) {
        CODEC_NEXT(w, pause);
        PutLE16(r + offset, static_cast<uint16_t>(NodeNumber(pause) / 100));
    }
    CODEC_NEXT(w, setup);
    return EncodeSequence1(r + 8, setup, kSequenceWidth);
}

int CEncoderDecoder::DecodeDialingParameters(dilpara* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(w, n);
        DecodeByte(r + i, n);
    }
    for (int offset : {4, 6}) {
        CODEC_NEXT(w, pause);
        // GetLE16 undoes the byte order and the factor restores the unit: a stored 15 is shown as
        // 1500.
        SetInt(pause, GetLE16(r + offset) * 100);
    }
    CODEC_NEXT(w, setup);
    return DecodeSequence1(r + 8, setup, kSequenceWidth);
}

// ---- Disconnect parameters ----

int CEncoderDecoder::EncodeDisconnectParameters(dispara* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, silence);
    // The number goes through an unsigned cast here and a signed one in the decoder, so a negative
    // value survives: -1 is stored as FF FF FF FF and read back as -1.
    PutLE32(r, static_cast<uint32_t>(NodeNumber(silence)));
    for (int i = 4; i < 7; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    return 1;
}

int CEncoderDecoder::DecodeDisconnectParameters(dispara* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, silence);
    SetInt(silence, static_cast<int32_t>(GetLE32(r)));
    for (int i = 4; i < 7; ++i) {
        CODEC_NEXT(w, n);
        SetInt(n, r[i]);
    }
    return 1;
}

// ---- Intercom paging ----

int CEncoderDecoder::FormatDefaultPagingCode(inpgpara* record) {
    if (!record) return 0;
    // Covers the 32 group codes at 36 to 291 and the final code at 292 to 299: 8 * 33 = 264 bytes.
    std::memset(record->data + 36, 0xFF, 8 * (kPagingGroups + 1));
    return 1;
}

int CEncoderDecoder::EncodeIntercomPagingParameters(inpgpara* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, paging);
    if (!EncodeSequence1(r, paging, kSequenceWidth)) return 0;
    CODEC_NEXT(w, release);
    if (!EncodeSequence1(r + 16, release, kSequenceWidth)) return 0;
    for (int i = 32; i < 35; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    CODEC_NEXT(w, announcement);
    StoreFirstOfTwo(r[35], Selected(announcement) == 0);
    CODEC_NEXT(w, codes);
    // Has to run before the codes are encoded, because it overwrites the whole code area. Bytes
    // that EncodeBCD leaves alone then hold 0xFF and not digits of an earlier code.
    FormatDefaultPagingCode(record);
    ChildWalk c(codes);
    for (int g = 0; g < kPagingGroups; ++g) {
        CODEC_NEXT(c, code);
        // Codes sit 8 bytes apart: group 0 at 36, group 31 at 284, which ends just before the
        // final code at 292.
        EncodeBCD(r + 36 + 8 * g, code, 8);
    }
    CODEC_NEXT(c, all);
    return EncodeBCD(r + 292, all, 8);
}

int CEncoderDecoder::DecodeIntercomPagingParameters(inpgpara* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, paging);
    if (!DecodeSequence1(r, paging, kSequenceWidth)) return 0;
    CODEC_NEXT(w, release);
    if (!DecodeSequence1(r + 16, release, kSequenceWidth)) return 0;
    for (int i = 32; i < 35; ++i) {
        CODEC_NEXT(w, n);
        DecodeByte(r + i, n);
    }
    CODEC_NEXT(w, announcement);
    // A stored 1 selects the first choice; any other value, 0 included, selects the second.
    Select(announcement, r[35] == 1 ? 0 : 1);
    CODEC_NEXT(w, codes);
    // Both helpers below work from this one pointer. The encoder takes the final code from the
    // child after the 32 groups, so current has to stand there when DecodeAllGroups starts, and
    // the two calls can't be swapped.
    CParametersNode* current = codes->GetFirstChild();
    if (!DecodeSelectiveGroups(r + 36, tree, current)) return 0;
    return DecodeAllGroups(r + 292, current);
}

// ---- In-band signalling ----

int CEncoderDecoder::EncodeInbandSignaling(inbandsig* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    ChildWalk w(node);
    for (int i = 0; i < kTones; ++i) {
        CODEC_NEXT(w, tone);
        // Tone i occupies 16 bytes from 16 * i, so tone 3 lies at 48 to 63 and the ten tones take
        // 160 bytes. The first sequence that fails ends the loop, with earlier tones already
        // written.
        if (!EncodeSequence3(record->data + 16 * i, tone, kSequenceWidth)) return 0;
    }
    return 1;
}

int CEncoderDecoder::DecodeInbandSignaling(inbandsig* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    ChildWalk w(node);
    for (int i = 0; i < kTones; ++i) {
        CODEC_NEXT(w, tone);
        if (!DecodeSequence3(record->data + 16 * i, tone, kSequenceWidth)) return 0;
    }
    return 1;
}

// ---- Digit translation ----

int CEncoderDecoder::EncodeTranslationTable(dgttrntbl* record, CParametersTree* translationTree) {
    // The record holds two parallel arrays, not pairs: the "before" sequences start at 2 and the
    // "after" sequences at 162, where the first array ends (2 + 8 * 20). Entry 3 therefore uses 62
    // and 222. In the tree, by contrast, both sequences are children of one entry node.
    if (!record || !translationTree) return 0;
    CParametersNode* root = translationTree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk entries(root);
    for (int i = 0; i < kTranslationEntries; ++i) {
        CODEC_NEXT(entries, entry);
        ChildWalk e(entry);
        CODEC_NEXT(e, before);
        if (!EncodeSequence5(record->data + 2 + kTranslationWidth * i, before, kTranslationWidth)) return 0;
        CODEC_NEXT(e, after);
        if (!EncodeSequence5(record->data + 162 + kTranslationWidth * i, after, kTranslationWidth)) return 0;
    }
    return 1;
}

int CEncoderDecoder::DecodeTranslationTable(dgttrntbl* record, CParametersTree* translationTree) {
    if (!record || !translationTree) return 0;
    CParametersNode* root = translationTree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk entries(root);
    for (int i = 0; i < kTranslationEntries; ++i) {
        CODEC_NEXT(entries, entry);
        ChildWalk e(entry);
        CODEC_NEXT(e, before);
        // Uses the encoder's two offsets, so kTranslationWidth and kTranslationEntries can't
        // change without moving the 162 as well.
        if (!DecodeSequence5(record->data + 2 + kTranslationWidth * i, before, kTranslationWidth)) return 0;
        CODEC_NEXT(e, after);
        if (!DecodeSequence5(record->data + 162 + kTranslationWidth * i, after, kTranslationWidth)) return 0;
    }
    return 1;
}

int CEncoderDecoder::EncodeDigitTranslationTable(dgttrntbl* record, CParametersTree*, CParametersNode* node,
                                                 CParametersTree* translationTree) {
    if (!record || !node) return 0;
    ChildWalk w(node);
    CODEC_NEXT(w, timeout);
    // The timeout comes from the main tree's node and the entries from translationTree. That tree
    // is checked in the callee, after byte 0 has been stored, so a null tree returns 0 with the
    // timeout already written.
    EncodeByte(record->data, timeout);
    return EncodeTranslationTable(record, translationTree);
}

int CEncoderDecoder::DecodeDigitTranslationTable(dgttrntbl* record, CParametersTree*, CParametersNode* node,
                                                 CParametersTree* translationTree) {
    if (!record || !node) return 0;
    ChildWalk w(node);
    CODEC_NEXT(w, timeout);
    DecodeByte(record->data, timeout);
    return DecodeTranslationTable(record, translationTree);
}

// ---- Trunk groups ----

int CEncoderDecoder::EncodeOneTrunkGroup(tgo_inf* record, CParametersTree* tree) {
    if (!record || !tree) return 0;
    unsigned char* r = record->data;
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk w(root);
    CODEC_NEXT(w, efa);
    // Layout of one group: two choice bytes at 0 and 1, a 16-byte sequence at 2 to 17 and the
    // table number at 18. Byte 19 of the 20-byte slot is not touched.
    StoreFirstOfTwo(r[0], Selected(efa) == 0);
    CODEC_NEXT(w, callback);
    StoreFirstOfTwo(r[1], Selected(callback) == 0);
    CODEC_NEXT(w, access);
    if (!EncodeSequence1(r + 2, access, kSequenceWidth)) return 0;
    CODEC_NEXT(w, table);
    // The number's leading digits minus 1; a text without digits stores 255.
    r[18] = static_cast<unsigned char>(NodeNumber(table) - 1);
    return 1;
}

int CEncoderDecoder::DecodeOneTrunkGroup(tgo_inf* record, CParametersTree* tree) {
    if (!record || !tree) return 0;
    unsigned char* r = record->data;
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk w(root);
    CODEC_NEXT(w, efa);
    Select(efa, r[0] == 1 ? 0 : 1);
    CODEC_NEXT(w, callback);
    Select(callback, r[1] == 1 ? 0 : 1);
    CODEC_NEXT(w, access);
    if (!DecodeSequence1(r + 2, access, kSequenceWidth)) return 0;
    CODEC_NEXT(w, table);
    // The table number is stored from zero and shown from one. The addition is done in int, so it
    // doesn't wrap: 0 is shown as 1 and 255 as 256.
    SetText(table, std::to_string(r[18] + 1));
    return 1;
}

int CEncoderDecoder::EncodeTrunkGroups(tgo_grp_tbl* table, _TrunkGroup* trees) {
    if (!table || !trees) return 0;
    // Group i is viewed in place at 20 * i, so group 2 starts at byte 40. trees must point to at
    // least kTrunkGroupCount elements, and the first failing group stops the loop with the earlier
    // ones already stored.
    for (int i = 0; i < kTrunkGroupCount; ++i)
        if (!EncodeOneTrunkGroup(reinterpret_cast<tgo_inf*>(table->data + 20 * i), &trees[i])) return 0;
    return 1;
}

int CEncoderDecoder::DecodeTrunkGroups(tgo_grp_tbl* table, _TrunkGroup* trees) {
    if (!table || !trees) return 0;
    for (int i = 0; i < kTrunkGroupCount; ++i)
        if (!DecodeOneTrunkGroup(reinterpret_cast<tgo_inf*>(table->data + 20 * i), &trees[i])) return 0;
    return 1;
}
