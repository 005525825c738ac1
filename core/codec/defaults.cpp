/*
 * Codes several small records and the PBX default values between their packed bytes and the
 * client's structures and trees. The caller-name table, the trace record and the administration
 * image are encoded in a copy that replaces the original after the last step has succeeded. The
 * helpers for a single entry or port mask write straight to their target and rely on the caller
 * for that protection. The default-value routines match tree rows to byte offsets purely by
 * position, so row order is part of the format.
 */
#include "core/codec/defaults.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/codec/admin.h"
#include "core/codec/cos_fields.h"

using namespace codec_detail;
using namespace vpcodec::fields;

// ---------------------------------------------------------------------------
// System caller-name announcements

int CEncoderDecoder::EncodeSystemCallerNameAnnouncementItem(sys_cid_name* entry, _SysCallerNameAnnouncement* item) {
    if (!entry) return 0;
    // A null item blanks the entry to 0xFF and counts as success.
    if (!item) {
        std::memset(entry->data, 0xFF, sizeof entry->data);
        return 1;
    }
    // The length is bounded by the array size, so a number or name that fills its array without a
    // terminating zero is still read correctly.
    const std::string number(item->number, strnlen(item->number, sizeof item->number));
    const std::string name(item->name, strnlen(item->name, sizeof item->name));
    // Ten BCD bytes hold up to 20 digits; the 20-byte name follows at offset 10. If the name
    // fails, the number has already been written, which is harmless to the table encoder because
    // it passes an entry of its copy.
    if (!StringToBCD(entry->data, number.c_str(), 10)) return 0;
    return StringToMB(entry->data + 10, name.c_str(), 20) ? 1 : 0;
}

int CEncoderDecoder::DecodeSystemCallerNameAnnouncementItem(sys_cid_name* entry, _SysCallerNameAnnouncement* item) {
    if (!entry || !item) return 0;
    // Two digits for each of the ten bytes, plus the terminator.
    char digits[21];
    BCDToString(digits, entry->data, 10);
    std::snprintf(item->number, sizeof item->number, "%s", digits);
    const _VM::CString name = MBToString(entry->data + 10, 20);
    std::snprintf(item->name, sizeof item->name, "%s", name.c_str());
    return 1;
}

int CEncoderDecoder::EncodeSystemCallerNameAnnouncement(sys_cid_name_inf* table, const CallerNameList& items) {
    if (!table || items.size() > static_cast<size_t>(vpcodec::kCallerNameEntries)) return 0;
    auto copy = std::make_unique<sys_cid_name_inf>(*table);
    // The stored count is the list length, while entries are placed by slot. The decoder reads
    // entries 0 to count - 1, so a list of three reads back in full when its slots are 0, 1 and 2.
    PutLE16(copy->data, static_cast<uint16_t>(items.size()));
    for (const auto& item : items) {
        // An item must name a slot of the table; the codec never writes past it.
        if (!item || item->slot < 0 || item->slot >= vpcodec::kCallerNameEntries) return 0;
        sys_cid_name* entry = vpcodec::CallerNameEntry(copy.get(), item->slot);
        if (!EncodeSystemCallerNameAnnouncementItem(entry, item.get())) return 0;
    }
    *table = *copy;
    // Entries whose slot no item named keep the bytes they had before.
    return 1;
}

int CEncoderDecoder::DecodeSystemCallerNameAnnouncement(sys_cid_name_inf* table, CallerNameList& items) {
    // The list must arrive empty; decoding refuses to append to existing items.
    if (!table || !items.empty()) return 0;
    // A full table of 200 entries is what the encoder writes: it must read back.
    const int count = GetLE16(table->data);
    if (count > vpcodec::kCallerNameEntries) return 0;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<_SysCallerNameAnnouncement>();
        if (!DecodeSystemCallerNameAnnouncementItem(vpcodec::CallerNameEntry(table, i), item.get()))
            return 0;
        items.push_back(std::move(item));
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Automatic configuration

int CEncoderDecoder::EncodeAutoConfig(pc_admi_autoconf* record, const char* number, const char* text) {
    if (!record) return 0;
    // Four BCD bytes hold up to eight digits, and the text takes the ten bytes after them. A null
    // argument is coded like an empty string.
    if (!StringToBCD(record->data, number ? number : "", 4)) return 0;
    return StringToMB(record->data + 4, text ? text : "", 10) ? 1 : 0;
}

int CEncoderDecoder::DecodeAutoConfig(pc_admi_autoconf* record, _VM::CString& number, _VM::CString& text) {
    if (!record) return 0;
    char digits[9];
    BCDToString(digits, record->data, 4);
    number = digits;
    // The text field ends with the record: reading on would take the next
    // record's extension as part of the name.
    std::string name = MBToString(record->data + 4, 10).str();
    // Shortens the string to its first zero character, so bytes behind the terminator do not count
    // towards the name's length.
    name.resize(std::strlen(name.c_str()));
    text = _VM::CString(std::move(name));
    return 1;
}

int CEncoderDecoder::DecodeAutoConfig_11(pc_admi_autoconf_11*, _VM::CString&, _VM::CString&) {
    return 1;
}

// ---------------------------------------------------------------------------
// System trace settings

namespace {
// Switch index of each event bit 0-6.
constexpr int kSwitchOfBit[7] = {0, 1, 2, 3, 4, 6, 5};
}  // namespace

// Rebuilds bits 0-23, one for each port, and keeps bits 24-31 of the stored mask. A port is
// switched on by exactly 1; other values leave its bit clear. Fewer than 24 ports fail before the
// mask is touched, and extra ones are ignored.
int CEncoderDecoder::EncodeSystemTracePorts(portinf* mask, std::vector<int> ports) {
    if (!mask || ports.size() < 24) return 0;
    uint32_t bits = GetLE32(mask->data) & 0xFF000000u;
    for (int n = 0; n < 24; ++n)
        if (ports[static_cast<size_t>(n)] == 1) bits |= 1u << n;
    PutLE32(mask->data, bits);
    return 1;
}

int CEncoderDecoder::DecodeSystemTracePorts(std::vector<int>& ports, portinf* mask) {
    if (!mask) return 0;
    const uint32_t bits = GetLE32(mask->data);
    // Resizes the list to 24 whatever it held, which is the minimum length the encoder accepts.
    ports.assign(24, 0);
    for (int n = 0; n < 24; ++n) ports[static_cast<size_t>(n)] = (bits >> n) & 1u;
    return 1;
}

int CEncoderDecoder::EncodeSystemTraceInfo(sys_trace_inf* record, SystemTraceSettings* settings) {
    if (!record || !settings) return 0;
    sys_trace_inf out = *record;
    for (int t = 0; t < 2; ++t) {
        // Trace t uses enable byte t, event byte 2 + t and the four-byte port mask at 4 + 4t;
        // trace 1 therefore has bytes 1, 3 and 8-11.
        const SystemTraceSettings::Trace& trace = settings->trace[t];
        out.data[t] = trace.enabled != 0 ? 1 : 0;
        // Bit 7 belongs to no switch and is carried over from the record. The switch table crosses
        // the last two: event bit 5 comes from switch 6 and bit 6 from switch 5.
        unsigned char events = out.data[2 + t] & 0x80;
        for (int bit = 0; bit < 7; ++bit)
            if (trace.switches[kSwitchOfBit[bit]] == 1) events |= static_cast<unsigned char>(1u << bit);
        out.data[2 + t] = events;
        if (!EncodeSystemTracePorts(reinterpret_cast<portinf*>(out.data + 4 + 4 * t), trace.ports)) return 0;
    }
    *record = out;
    return 1;
}

int CEncoderDecoder::DecodeSystemTraceInfo(SystemTraceSettings* settings, sys_trace_inf* record) {
    if (!record || !settings) return 0;
    for (int t = 0; t < 2; ++t) {
        SystemTraceSettings::Trace& trace = settings->trace[t];
        trace.enabled = record->data[t] != 0 ? 1 : 0;
        // Uses the same table as the encoder, so the crossed pair returns to its own switches; bit
        // 7 is not reported.
        for (int bit = 0; bit < 7; ++bit) trace.switches[kSwitchOfBit[bit]] = (record->data[2 + t] >> bit) & 1;
        if (!DecodeSystemTracePorts(trace.ports, reinterpret_cast<portinf*>(record->data + 4 + 4 * t))) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// PBX default values

namespace {

// Maximum time to wait for dial tone and off-hook delay: milliseconds to steps of
// 100 ms around 500 ms = 5.
unsigned char MillisecondsToSteps(long v) {
    // Both branches divide a non-negative difference, so a remainder is dropped towards 500 ms:
    // 770 gives 7 and 250 gives 3.
    return static_cast<unsigned char>(v >= 500 ? 5 + (v - 500) / 100 : 5 - (500 - v) / 100);
}

}  // namespace

// Consumes 82 rows in a fixed order, from the operator extensions to the caller-ID wait. A row
// inserted in the list needs a matching step at the same place here. All writes go to a heap copy
// of the administration table, so a failing row leaves the caller's table unchanged.
int CEncoderDecoder::EncodeDefaultParameters(_ADMIEX* admi, CParametersTree* list) {
    if (!admi || !list) return 0;
    auto copy = std::make_unique<_ADMIEX>(*admi);
    unsigned char* image = copy->image;
    const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(admi->version);
    // Distance between the four operator records, which depends on the layout: the night extension
    // lies at offset 37 for version 20 and at 36 otherwise.
    const std::size_t operatorStep = admi->version == 20 ? 32 : 31;
    unsigned char* aa = image + at.automatedAttendant;
    unsigned char* pbx = image + at.pbx;
    unsigned char* paging = image + at.paging;
    unsigned char* outside = image + at.outside;
    unsigned char* global = image + at.global;
    unsigned char* ports = image + at.ports;
    constexpr int kPortRecord = 28;

    ChildWalk rows = ChildWalk::From(list->GetRootItem());
    for (int k = 0; k < 4; ++k) {  // operator extensions, day, night, lunch, break
        CODEC_NEXT(rows, row);
        if (!EncodeBCD(aa + 5 + operatorStep * k, row, 4)) return 0;
    }
    CODEC_NEXT(rows, maxLength);
    EncodeByte(pbx + 3, maxLength);
    for (int n = 0; n < 24; ++n) {
        CODEC_NEXT(rows, vps);
        if (!EncodeBCD(pbx + 4 + 4 * n, vps, 4)) return 0;
    }
    CODEC_NEXT(rows, callWaiting);
    if (!EncodeSequence1(pbx + 230, callWaiting, 16)) return 0;
    for (int n = 0; n < 32; ++n) {
        CODEC_NEXT(rows, code);
        // The 32 codes of 8 bytes fill offsets 36-291, so the all-groups code at 292 follows
        // directly.
        if (!EncodeBCD(paging + 36 + 8 * n, code, 8)) return 0;
    }
    CODEC_NEXT(rows, allGroups);
    if (!EncodeBCD(paging + 292, allGroups, 8)) return 0;
    // The offsets follow the order of the rows, not of the bytes; sorting them would swap the
    // second and third sequences.
    for (int offset : {50, 82, 66}) {
        CODEC_NEXT(rows, sequence);
        if (!EncodeOutsideSequence(outside + offset, sequence, 16)) return 0;
    }
    CODEC_NEXT(rows, flash);
    const int flashIndex = Selected(flash);
    if (flashIndex < 0 || flashIndex > 255) return 0;
    global[0] = static_cast<unsigned char>(flashIndex);
    CODEC_NEXT(rows, dialTone);
    global[4] = MillisecondsToSteps(NodeNumber(dialTone));
    CODEC_NEXT(rows, startMode);
    const int startIndex = Selected(startMode);
    // The start mode is stored one higher than its choice, so 254 is the last index that fits the
    // byte.
    if (startIndex < 0 || startIndex > 254) return 0;
    global[5] = static_cast<unsigned char>(startIndex + 1);
    CODEC_NEXT(rows, offHook);
    global[6] = MillisecondsToSteps(NodeNumber(offHook));
    for (int offset : {9, 12, 15}) {
        CODEC_NEXT(rows, amplitude);
        // Stored inverted around 6: an amplitude of 2 becomes 4 and -3 becomes 9.
        // DecodeDefaultParameters applies the same subtraction to get the value back.
        global[offset] = static_cast<unsigned char>(6 - NodeNumber(amplitude));
    }
    // Rows written into all 24 port records: offset and base (value = base - v), or
    // base 0 for a plain number.
    struct PortRow {
        int offset;
        long base;
        bool plain;
    };
    // Listed in row order. With offset 20 and base 10, a row value of 4 stores 6 in all 24 port
    // records. The decoder repeats these offsets and bases, so a change here must be made there
    // too.
    constexpr PortRow kPortRows[] = {{26, 6, false},  {1, 2, false}, {2, 8, false}, {20, 10, false},
                                     {21, 10, false}, {22, 0, true}, {23, 0, true}, {24, 0, true}};
    for (const PortRow& p : kPortRows) {
        CODEC_NEXT(rows, row);
        const long v = NodeNumber(row);
        const auto byte = static_cast<unsigned char>(p.plain ? v : p.base - v);
        for (int n = 0; n < 24; ++n) ports[n * kPortRecord + p.offset] = byte;
    }
    CODEC_NEXT(rows, callerIdWait);
    EncodeByte(pbx + 263, callerIdWait);

    *admi = *copy;
    return 1;
}

namespace {

// Searches depth first: a node, then its subtree, then its next sibling. The first match wins, and
// a null start returns null.
CParametersNode* FindById(CParametersNode* node, int32_t id) {
    for (; node; node = node->GetNextSibling()) {
        if (Desc(node) && Desc(node)->GetID() == id) return node;
        if (CParametersNode* found = FindById(node->GetFirstChild(), id)) return found;
    }
    return nullptr;
}

}  // namespace

// Fills a run of eleven rows in the hardware tree, starting at the one found by id, rather than
// the list the encoder reads. The rows must follow that node in the order of the values below.
int CEncoderDecoder::DecodeDefaultParameters(_ADMIEX* admi, CParametersTree* hardware) {
    if (!admi || !hardware) return 0;
    const int32_t id = CParametersTree::LookupTextId("IDRecStBeepTone1");
    CParametersNode* node = id ? FindById(hardware->GetRootItem(), id) : nullptr;
    // An unknown id or an absent node fails here, before any row has been changed.
    if (!Desc(node)) return 0;
    const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(admi->version);
    const unsigned char* global = admi->image + at.global;
    // One record is enough because the encoder writes the same bytes into all 24.
    const unsigned char* port = admi->image + at.ports;  // the first port record
    // Computed as signed integers so that values below zero survive: a stored 9 at global offset 9
    // gives -3.
    const int32_t values[8] = {6 - global[9], 6 - global[12], 6 - global[15], 6 - port[26],
                               2 - port[1],   8 - port[2],    10 - port[20],  10 - port[21]};
    ChildWalk walk = ChildWalk::From(node);
    for (int32_t v : values) {
        CODEC_NEXT(walk, row);
        SetInt(row, v);
    }
    // These three bytes are stored as plain numbers and need no base.
    for (int offset : {22, 23, 24}) {
        CODEC_NEXT(walk, row);
        SetInt(row, port[offset]);
    }
    return 1;
}
