// Caller ID, DID and PIN routing entries and tables; the caller-ID modify
// tables with their local area / international call codes.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace codec_detail;

namespace {

// Converts caller ID, DID and PIN routing entries between trees and fixed-size records, singly or
// as counted tables, and does the same for the caller-ID modify tables. The three routing kinds
// share one entry codec and one table codec; a flag tells caller ID apart, since only it knows the
// two predefined numbers. A table call walks its list and hands each entry's tree to the entry
// codec. The modify tables take their area codes from a plain structure and the remaining values
// from tree nodes. Errors return 0 at once, so output written before the error stays.
constexpr std::size_t kEntrySize = 68;
// The sum of the fields: 10 bytes of number, 20 of description and four routes of 5 bytes each.
// The other 18 bytes of an entry are not touched by encoding.
constexpr std::size_t kEntryWritten = 50;
// Markers stored in the first number byte in place of digits, for caller ID entries only. DID and
// PIN entries read the same byte values as part of the number.
constexpr unsigned char kPredefined1 = 0xEE, kPredefined2 = 0xDD;

// Route modes by radio choice: None, Custom Service Menu, Mailbox, Extension.
constexpr unsigned char kModes[4] = {255, 6, 2, 1};
// Inverse of kModes: mode 2 gives choice 2 and mode 1 gives choice 3. An unlisted mode gives -1,
// which makes the entry decoder refuse the record.
int ChoiceOfMode(unsigned char mode) {
    for (int i = 0; i < 4; ++i)
        if (kModes[i] == mode) return i;
    return -1;
}

// Local area code characters.
struct CodeChar {
    char c;
    unsigned char code;
};
constexpr CodeChar kCodeChars[] = {{'*', 10},  {'#', 11},  {'A', 12},  {'B', 13},  {'C', 14},  {'D', 15},  {'F', 128},
                                   {'R', 129}, {'T', 130}, {'X', 131}, {'N', 133}, {',', 134}, {';', 135}, {'.', 255}};

unsigned char CharToCode(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    // Letters are matched without regard to case, so both 'a' and 'A' give 12.
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const auto& e : kCodeChars)
        if (e.c == upper) return e.code;
    return 0;
}

char CodeToChar(unsigned char code) {
    if (code <= 9) return static_cast<char>('0' + code);
    for (const auto& e : kCodeChars)
        if (e.code == code) return e.c;
    // A code without a character, such as 132, gives the zero character.
    return 0;
}

}  // namespace

// ---- One entry ----

int CEncoderDecoder::EncodeRoutingEntry(unsigned char* r, CParametersTree* tree, bool callerId) {
    if (!r) return 0;
    // No tree means a default entry. The fill also sets the four mode bytes to 0xFF, which is the
    // None mode, so the result decodes as an entry without routes.
    if (!tree) {
        std::memset(r, 0xFF, kEntryWritten);
        return 1;
    }
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk w(root);
    CODEC_NEXT(w, number);
    const std::string text = Text(number);
    // The predefined choices are recognised by their display text, so this must compare against
    // the same EnumText strings that the node offers. The marker takes the first byte and 0xFF
    // fills the other nine.
    if (callerId && text == EnumText(CodecEnum::kCallerIdPredefined1)) {
        r[0] = kPredefined1;
        std::memset(r + 1, 0xFF, 9);
    } else if (callerId && text == EnumText(CodecEnum::kCallerIdPredefined2)) {
        r[0] = kPredefined2;
        std::memset(r + 1, 0xFF, 9);
    } else {
        EncodeBCD(r, number, 10);
    }
    CODEC_NEXT(w, description);
    EncodeString(r + 10, description, 20);
    for (int k = 0; k < 4; ++k) {
        CODEC_NEXT(w, route);
        CParametersNode* first = route->GetFirstChild();
        if (!Desc(first)) return 0;
        int index = -1;
        // The choices of one route are the children of its node, and the radio group is addressed
        // through the first of them. The index found there is also the index into kModes.
        CParametersNode* chosen = tree->GetRadioCheck(first, &index);
        if (index < 0 || index > 3) return 0;
        // Each route is 4 bytes of target followed by its mode, so route 2 has its target at bytes
        // 40 to 43 and its mode at 44.
        unsigned char* target = r + 30 + 5 * k;
        target[4] = kModes[index];
        // Menus are numbered from 1 in the tree and from 0 in the record: menu 3 is stored as 2.
        // With None selected, the four target bytes keep their old content, and decoding ignores
        // them.
        if (index == 1) {
            target[0] = static_cast<unsigned char>(NodeNumber(chosen) - 1);
            std::memset(target + 1, 0xFF, 3);
        } else if (index >= 2) {
            EncodeBCD(target, chosen, 4);
        }
    }
    return 1;
}

int CEncoderDecoder::DecodeRoutingEntry(unsigned char* r, CParametersTree* tree, bool callerId) {
    // Unlike the encoder, the decoder needs a tree, because it only fills nodes that already
    // exist.
    if (!r || !tree) return 0;
    CParametersNode* root = tree->GetRootItem();
    if (!Desc(root)) return 0;
    ChildWalk w(root);
    CODEC_NEXT(w, number);
    if (callerId && r[0] == kPredefined1)
        Select(number, 0);
    else if (callerId && r[0] == kPredefined2)
        Select(number, 1);
    else
        DecodeBCDToNodeValue(number, r, 10);
    CODEC_NEXT(w, description);
    DecodeString(r + 10, 20, description);
    for (int k = 0; k < 4; ++k) {
        CODEC_NEXT(w, route);
        CParametersNode* first = route->GetFirstChild();
        if (!Desc(first)) return 0;
        unsigned char* target = r + 30 + 5 * k;
        const int index = ChoiceOfMode(target[4]);
        if (index < 0) return 0;
        // The radio choice is set first because the call returns the chosen node, which then
        // receives the menu number or the digits.
        CParametersNode* chosen = tree->SetRadioCheck(first, index);
        if (!chosen) return 0;
        if (index == 1) {
            // 0xFF stands for no menu and leaves the node's text alone; a stored 2 shows as 3.
            if (target[0] != 0xFF) SetText(chosen, std::to_string(target[0] + 1));
        } else if (index >= 2) {
            DecodeBCD(target, chosen, 4);
        }
    }
    return 1;
}

int CEncoderDecoder::EncodeCallerID(cid_rout* record, CParametersTree* tree) {
    // A null record is passed on as a null pointer, which the shared codec answers with 0. The
    // other wrappers here rely on the same check.
    return EncodeRoutingEntry(record ? record->data : nullptr, tree, true);
}
int CEncoderDecoder::EncodeDIDMode(did_rout* record, CParametersTree* tree) {
    return EncodeRoutingEntry(record ? record->data : nullptr, tree, false);
}
int CEncoderDecoder::EncodePINMode(pin_rout* record, CParametersTree* tree) {
    return EncodeRoutingEntry(record ? record->data : nullptr, tree, false);
}
int CEncoderDecoder::DecodeCallerID(cid_rout* record, CParametersTree* tree) {
    return DecodeRoutingEntry(record ? record->data : nullptr, tree, true);
}
int CEncoderDecoder::DecodeDIDMode(did_rout* record, CParametersTree* tree) {
    return DecodeRoutingEntry(record ? record->data : nullptr, tree, false);
}
int CEncoderDecoder::DecodePINMode(pin_rout* record, CParametersTree* tree) {
    return DecodeRoutingEntry(record ? record->data : nullptr, tree, false);
}
int CEncoderDecoder::EncodeDefaultCallerID(cid_rout* record) {
    // The null tree asks the entry codec for its 0xFF default fill.
    return EncodeCallerID(record, nullptr);
}
int CEncoderDecoder::EncodeDefaultDID(did_rout* record) {
    return EncodeDIDMode(record, nullptr);
}
int CEncoderDecoder::EncodeDefaultPIN(pin_rout* record) {
    return EncodePINMode(record, nullptr);
}

// ---- Whole tables ----

int CEncoderDecoder::EncodeRoutingTable(unsigned char* table, const CidDidPinList& list, bool callerId) {
    if (!table) return 0;
    // The size is checked before the first write, so a list that is too long leaves the table as
    // it was.
    if (list.size() > static_cast<std::size_t>(kMaxRoutingEntries)) return 0;
    // The count takes the first two bytes, low byte first, and entries follow at steps of 68:
    // entry 2 starts at byte 138. Bytes behind the last entry are not cleared.
    PutLE16(table, static_cast<uint16_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i] || !list[i]->tree) return 0;
        if (!EncodeRoutingEntry(table + 2 + kEntrySize * i, list[i]->tree.get(), callerId)) return 0;
    }
    return 1;
}

int CEncoderDecoder::DecodeRoutingTable(unsigned char* table, CidDidPinList& list, bool callerId,
                                        const RoutingTreeFactory& makeTree) {
    if (!table) return 0;
    list.clear();
    const uint16_t count = GetLE16(table);
    if (count > kMaxRoutingEntries) return 0;  // a count past the table's end
    for (uint16_t i = 0; i < count; ++i) {
        auto element = std::make_unique<_CID_DID_PIN>();
        // The factory supplies the node structure that the entry decoder fills in, one new tree
        // per element.
        if (makeTree) {
            element->tree = makeTree();
            if (!element->tree) return 0;
        }
        if (!DecodeRoutingEntry(table + 2 + kEntrySize * i, element->tree.get(), callerId)) return 0;
        // Added only after a successful decode, so on failure the list holds just the entries that
        // came before the bad one.
        list.push_back(std::move(element));
    }
    return 1;
}

int CEncoderDecoder::EncodeCallerIDRoutingMode(cid_rout_inf* table, const CidDidPinList& list) {
    return EncodeRoutingTable(table ? table->data : nullptr, list, true);
}
int CEncoderDecoder::EncodeDIDRoutingMode(did_rout_inf* table, const CidDidPinList& list) {
    return EncodeRoutingTable(table ? table->data : nullptr, list, false);
}
int CEncoderDecoder::EncodePINRoutingMode(pin_rout_inf* table, const CidDidPinList& list) {
    return EncodeRoutingTable(table ? table->data : nullptr, list, false);
}
int CEncoderDecoder::DecodeCallerIDRoutingMode(cid_rout_inf* table, CidDidPinList& list,
                                               const RoutingTreeFactory& makeTree) {
    return DecodeRoutingTable(table ? table->data : nullptr, list, true, makeTree);
}
int CEncoderDecoder::DecodeDIDRoutingMode(did_rout_inf* table, CidDidPinList& list,
                                          const RoutingTreeFactory& makeTree) {
    return DecodeRoutingTable(table ? table->data : nullptr, list, false, makeTree);
}
int CEncoderDecoder::DecodePINRoutingMode(pin_rout_inf* table, CidDidPinList& list,
                                          const RoutingTreeFactory& makeTree) {
    return DecodeRoutingTable(table ? table->data : nullptr, list, false, makeTree);
}

// ---- Local area / international call codes ----

int CEncoderDecoder::EncodeLocalAreaCode(const _VM::CString& text, unsigned char* field, int length, int size) {
    if (!field) return 0;
    // The shortest of the three limits wins, and a negative length counts as 0. Text "12" with
    // length 3 and size 6 gives n = 2 and the bytes 01 02 FF FF FF FF.
    const int n = std::max(0, std::min({length, size, text.GetLength()}));
    for (int i = 0; i < n; ++i) field[i] = CharToCode(text.str()[static_cast<std::size_t>(i)]);
    for (int i = n; i < size; ++i) field[i] = 0xFF;
    return 1;
}

int CEncoderDecoder::DecodeLocalAreaCode(const unsigned char* field, _VM::CString& text, int length, int size) {
    if (!field) return 0;
    const int n = std::max(0, std::min(length, size));
    for (int i = 0; i < n; ++i) {
        if (field[i] == 0xFF) break;
        // Characters are appended to what text already holds, so callers pass an empty string.
        text += CodeToChar(field[i]);
    }
    return 1;
}

int CEncoderDecoder::EncodeLocalAreaInternationalCallCode(cmtlocl_inf* record, _LocalAreaCallCode* item) {
    if (!record || !item) return 0;
    unsigned char* r = record->data;
    // Record layout: code in bytes 0 to 5, its length in 6, the flag in 7, the second code in 8 to
    // 11 and its length in 12. Bytes 13 to 15 are not written.
    if (item->length < 0 || item->length > 6) return 0;
    r[6] = static_cast<unsigned char>(item->length);
    // The bounded strnlen allows for an array that is filled to its end without a terminating
    // zero.
    EncodeLocalAreaCode(_VM::CString(item->code, strnlen(item->code, sizeof item->code)), r, item->length, 6);
    r[7] = item->flag;
    if (item->secondLength < 0 || item->secondLength > 4) return 0;
    r[12] = static_cast<unsigned char>(item->secondLength);
    EncodeLocalAreaCode(_VM::CString(item->second, strnlen(item->second, sizeof item->second)), r + 8,
                        item->secondLength, 4);
    return 1;
}

int CEncoderDecoder::DecodeLocalAreaInternationalCallCode(cmtlocl_inf* record, _LocalAreaCallCode* item) {
    if (!record || !item) return 0;
    const unsigned char* r = record->data;
    // Both lengths are checked before item is changed, so a refused record leaves it as it was.
    if (r[6] > 6 || r[12] > 4) return 0;
    item->flag = r[7];
    item->length = r[6];
    item->secondLength = r[12];
    _VM::CString code, second;
    DecodeLocalAreaCode(r, code, r[6], 6);
    DecodeLocalAreaCode(r + 8, second, r[12], 4);
    std::memset(item->code, 0, sizeof item->code);
    std::memset(item->second, 0, sizeof item->second);
    // A zero code (an unlisted one) ends the text early; the length keeps its count.
    std::memcpy(item->code, code.str().data(), std::min<std::size_t>(code.str().size(), 6));
    std::memcpy(item->second, second.str().data(), std::min<std::size_t>(second.str().size(), 4));
    return 1;
}

// ---- Caller-ID modify tables ----

int CEncoderDecoder::EncodeCallerIDModifyTable(cmt_tbl* record, int index, CParametersTree*, CParametersNode* node,
                                               _LocalAreaCodeVector* codes) {
    if (!record || !node || !codes || index < 0 || index > 3) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, callCodes);
    (void)callCodes;  // the codes come from the vector
    for (int i = 0; i < 10; ++i) {
        // The four tables lie one after another from byte 1, each with ten fields of 16 bytes.
        // Table 2, field 3 starts at 1 + 320 + 48 = 369.
        auto* field = reinterpret_cast<cmtlocl_inf*>(r + 1 + 160 * index + 16 * i);
        if (!EncodeLocalAreaInternationalCallCode(field, &codes->codes[i])) return 0;
    }
    CODEC_NEXT(w, longDistance);
    ChildWalk ld(longDistance);
    CODEC_NEXT(ld, value);
    // The long-distance parts follow the 640 code bytes, 8 bytes per table: the value at 641, four
    // digits at 643 and their count at 647 for table 0. Table 3 has them at 665, 667 and 671.
    EncodeByte(r + 641 + 8 * index, value);
    CODEC_NEXT(ld, digits);
    return EncodeAdditionalDigitsSequence(r + 643 + 8 * index, r + 647 + 8 * index, digits);
}

int CEncoderDecoder::DecodeCallerIDModifyTable(cmt_tbl* record, int index, CParametersTree*, CParametersNode* node,
                                               _LocalAreaCodeVector* codes) {
    if (!record || !node || !codes || index < 0 || index > 3) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, callCodes);
    (void)callCodes;
    for (int i = 0; i < 10; ++i) {
        auto* field = reinterpret_cast<cmtlocl_inf*>(r + 1 + 160 * index + 16 * i);
        if (!DecodeLocalAreaInternationalCallCode(field, &codes->codes[i])) return 0;
    }
    CODEC_NEXT(w, longDistance);
    ChildWalk ld(longDistance);
    CODEC_NEXT(ld, value);
    DecodeByte(r + 641 + 8 * index, value);
    CODEC_NEXT(ld, digits);
    return DecodeAdditionalDigitsSequence(r + 643 + 8 * index, r[647 + 8 * index], digits);
}
