// Hardware settings: the global line parameters with their beep tones, and
// the 24 port records.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"

#include <cmath>
#include <string>

using namespace codec_detail;
using namespace codec_scale;

namespace {

// Converts the hardware settings, one global block and 24 port records, between the system record
// and a parameter tree. WalkHardware finds the blocks for the record's version and hands each with
// its node to a callback, so encoding and decoding share one traversal. Many fields are bytes that
// count linear steps; Scale describes such a step, and ToStep and FromStep apply it in opposite
// directions. Port fields are looked up by byte offset, first in a table of scales and then in a
// switch. Child order in the tree has to match the order in which fields are handled here.
constexpr int kPortCount = 24;
// Byte offsets of the two blocks in the whole record; the 1x pair applies whenever Is20() is
// false.
constexpr std::size_t kGlobal20 = 4102, kGlobal1x = 6124;
constexpr std::size_t kPorts20 = 4968, kPorts1x = 6896;

// A field stored as a linear step of its value (c - v, (v - a) / s, ...).
struct Scale {
    // Value x0 corresponds to byte b0 and x1 to b1, with s as the value difference per step. x0
    // may exceed x1, in which case the byte rises while the value falls.
    long x0, x1;
    unsigned char b0, b1;
    long s;
};

unsigned char ToStep(CParametersNode* node, const Scale& k) {
    // The value range and the byte range change places between this call and FromStep, and so do 1
    // and s: here a value is divided by s, there a byte is multiplied by it.
    return ValueToStep(NodeNumber(node), k.b0, k.b1, k.x0, k.x1, 1, k.s);
}
long FromStep(unsigned char b, const Scale& k) {
    return StepToValue(b, k.x0, k.x1, k.b0, k.b1, k.s, 1);
}

// Global block.
constexpr Scale kDisconnectTime{1, 8, 0, 7, 1};             // v - 1
constexpr Scale kDelayAfterDialing{0, 20000, 0, 200, 100};  // v / 100
// The shortest value, 500, maps to 5 and not to 0, so the byte equals v / 100 over the range: 2000
// gives 15 + 5 = 20.
constexpr Scale kWaitDialTone{500, 20000, 5, 200, 100};     // (v - 500) / 100 + 5
constexpr Scale kAmplitude{6, -24, 0, 30, 1};               // 6 - v

// Port record, by offset: the fields stored as steps.
struct PortField {
    int offset;
    Scale scale;
};
// An offset listed here is handled by its scale and doesn't reach the switch when encoding.
// Example for offset 3: -35 is stored as -20 - (-35) = 15. For offset 18, 3000 is stored as (3000
// - 1000) / 500 = 4.
constexpr PortField kPortSteps[] = {
    {1, {2, -8, 0, 10, 1}},                                                                      // 2 - v
    {2, {8, -2, 0, 10, 1}},                                                                      // 8 - v
    {3, {-20, -50, 0, 30, 1}},                                                                   // -20 - v
    {6, {40, 200, 0, 8, 20}},                                                                    // (v - 40) / 20
    {7, {40, 200, 0, 8, 20}},         {8, {-20, -50, 0, 30, 1}}, {10, {500, 3000, 0, 250, 10}},  // (v - 500) / 10
    {13, {40, 100, 0, 60, 1}},                                                                   // v - 40
    {16, {-43, -53, 0, 10, 1}},                                                                  // -43 - v
    {17, {-25, -55, 0, 30, 1}},                                                                  // -25 - v
    {18, {1000, 60000, 0, 118, 500}},                                                            // (v - 1000) / 500
    {20, {10, -245, 0, 255, 1}},                                                                 // 10 - v
    {21, {10, -245, 0, 255, 1}},      {26, {6, -24, 0, 30, 1}},                                  // 6 - v
};
// A null result means the field isn't a table entry, and the caller then decides by offset.
const Scale* PortScale(int offset) {
    for (const auto& f : kPortSteps)
        if (f.offset == offset) return &f.scale;
    return nullptr;
}

// Twist levels (bytes 4, 5): |v| x 10 rounded up past 0.999, negated for v <= 0.
unsigned char TwistToByte(double v) {
    const unsigned char r = TruncateToByte(std::fabs(v) * 10.0, 0.999);
    // Negating an unsigned char and casting back gives the two's complement byte: -1.2 becomes 12
    // and then 244, while 2.5 stays 25. For 0 both branches give 0.
    return v <= 0 ? static_cast<unsigned char>(-r) : r;
}

void StoreEnable(unsigned char& byte, CParametersNode* node) {
    StoreFirstOfTwo(byte, Selected(node) == 0);
}
void DecodeEnable(CParametersNode* node, unsigned char b) {
    Select(node, b == 1 ? 0 : 1);
}

}  // namespace

// ---- Beep tones ----

CParametersNode* CEncoderDecoder::EncodeBeepToneInformation(beeptone* record, CParametersTree*, CParametersNode* node) {
    // Fills three bytes and returns the duration node, not a status, so that Encode2WayBeepTone
    // can go on to the sibling after it. nullptr means failure. The children are therefore fetched
    // by hand with w.Next().
    if (!record || !node) return nullptr;
    ChildWalk w(node);
    CParametersNode* frequency = w.Next();
    if (!frequency) return nullptr;
    const int index = Selected(frequency);
    // The first list entry, or no valid index, is stored as 0xFF. Later entries are stored one
    // lower: index 3 becomes 2.
    record->data[0] = index <= 0 ? 0xFF : static_cast<unsigned char>(index - 1);
    CParametersNode* amplitude = w.Next();
    if (!amplitude) return nullptr;
    record->data[1] = ToStep(amplitude, kAmplitude);
    CParametersNode* duration = w.Next();
    if (!duration) return nullptr;
    // The duration is counted in steps of 200 and kept in the upper four bits: 600 gives 3 and is
    // stored as 0x30. The mask keeps 0 to 15, so 3000 is the largest duration that fits and 3200
    // would wrap to 0. The lower four bits become 0.
    record->data[2] = static_cast<unsigned char>(((NodeNumber(duration) / 200) & 0x0F) << 4);
    return duration;
}

CParametersNode* CEncoderDecoder::DecodeBeepToneInformation(beeptone* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return nullptr;
    ChildWalk w(node);
    CParametersNode* frequency = w.Next();
    if (!frequency) return nullptr;
    // 0xFF has to be tested first, because adding 1 to it would give index 256 and not the first
    // entry.
    Select(frequency, record->data[0] == 0xFF ? 0 : record->data[0] + 1);
    CParametersNode* amplitude = w.Next();
    if (!amplitude) return nullptr;
    SetInt(amplitude, static_cast<int32_t>(FromStep(record->data[1], kAmplitude)));
    CParametersNode* duration = w.Next();
    if (!duration) return nullptr;
    const unsigned char b = record->data[2];
    // Reads the upper four bits: 0x30 gives 3 * 200 = 600, whatever the lower bits hold. Bytes 1
    // to 15 have no upper bits and are shown as one step, 200; 0 stays 0.
    SetInt(duration, b >= 16 ? (b / 16) * 200 : (b == 0 ? 0 : 200));
    return duration;
}

int CEncoderDecoder::EncodeRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node) {
    // Turns the returned node into the 1 or 0 that EncodeGlobalParameters tests.
    return EncodeBeepToneInformation(record, tree, node) ? 1 : 0;
}
int CEncoderDecoder::DecodeRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node) {
    return DecodeBeepToneInformation(record, tree, node) ? 1 : 0;
}
int CEncoderDecoder::Encode2WayRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node) {
    return EncodeBeepToneInformation(record, tree, node) ? 1 : 0;
}
int CEncoderDecoder::Decode2WayRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node) {
    return DecodeBeepToneInformation(record, tree, node) ? 1 : 0;
}

int CEncoderDecoder::Encode2WayBeepTone(beptn_2wayrecst* record, CParametersTree* tree, CParametersNode* node) {
    if (!record) return 0;
    // The first three bytes have the layout of a plain beep tone, so the shared routine fills
    // them; byte 3 adds the interval.
    CParametersNode* duration = EncodeBeepToneInformation(reinterpret_cast<beeptone*>(record->data), tree, node);
    if (!duration) return 0;
    // The interval isn't part of the shared walk. It is the sibling right after the duration node,
    // which is why that node is returned.
    CParametersNode* interval = duration->GetNextSibling();
    if (!EncodeByte(record->data + 3, interval)) return 0;
    return 1;
}

int CEncoderDecoder::Decode2WayBeepTone(beptn_2wayrecst* record, CParametersTree* tree, CParametersNode* node) {
    if (!record) return 0;
    CParametersNode* duration = DecodeBeepToneInformation(reinterpret_cast<beeptone*>(record->data), tree, node);
    if (!duration) return 0;
    return DecodeByte(record->data + 3, duration->GetNextSibling());
}

// ---- Global parameters ----

int CEncoderDecoder::EncodeGlobalParameters(global_parameter* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, flash);
    r[0] = static_cast<unsigned char>(Selected(flash));
    CODEC_NEXT(w, cpc);
    r[1] = static_cast<unsigned char>(Selected(cpc));
    CODEC_NEXT(w, disconnect);
    r[2] = ToStep(disconnect, kDisconnectTime);
    CODEC_NEXT(w, delayAfter);
    r[3] = ToStep(delayAfter, kDelayAfterDialing);
    CODEC_NEXT(w, waitTone);
    r[4] = ToStep(waitTone, kWaitDialTone);
    CODEC_NEXT(w, startMode);
    // The start mode is stored from one, and the decoder subtracts the 1 again: index 0 is stored
    // as 1.
    r[5] = static_cast<unsigned char>(Selected(startMode) + 1);
    CODEC_NEXT(w, offhook);
    r[6] = ToStep(offhook, kWaitDialTone);
    CODEC_NEXT(w, onhook);
    r[7] = static_cast<unsigned char>(NodeNumber(onhook));
    CODEC_NEXT(w, recordStart);
    // The three tones lie back to back: 8 to 10, 11 to 13, and 14 to 17 for the one with an
    // interval. The 16-bit value at 18 follows directly.
    if (!EncodeRecordStartBeepTone(reinterpret_cast<beeptone*>(r + 8), tree, recordStart)) return 0;
    CODEC_NEXT(w, twoWayStart);
    if (!Encode2WayRecordStartBeepTone(reinterpret_cast<beeptone*>(r + 11), tree, twoWayStart)) return 0;
    CODEC_NEXT(w, twoWay);
    if (!Encode2WayBeepTone(reinterpret_cast<beptn_2wayrecst*>(r + 14), tree, twoWay)) return 0;
    CODEC_NEXT(w, cut);
    PutLE16(r + 18, static_cast<uint16_t>(NodeNumber(cut)));
    CODEC_NEXT(w, minLength);
    r[20] = static_cast<unsigned char>(NodeNumber(minLength));
    CODEC_NEXT(w, progress);
    StoreEnable(r[21], progress);
    return 1;
}

int CEncoderDecoder::DecodeGlobalParameters(global_parameter* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, flash);
    Select(flash, r[0]);
    CODEC_NEXT(w, cpc);
    Select(cpc, r[1]);
    CODEC_NEXT(w, disconnect);
    SetText(disconnect, std::to_string(FromStep(r[2], kDisconnectTime)));
    CODEC_NEXT(w, delayAfter);
    SetInt(delayAfter, static_cast<int32_t>(FromStep(r[3], kDelayAfterDialing)));
    CODEC_NEXT(w, waitTone);
    SetInt(waitTone, static_cast<int32_t>(FromStep(r[4], kWaitDialTone)));
    CODEC_NEXT(w, startMode);
    Select(startMode, r[5] - 1);
    CODEC_NEXT(w, offhook);
    SetInt(offhook, static_cast<int32_t>(FromStep(r[6], kWaitDialTone)));
    CODEC_NEXT(w, onhook);
    DecodeByte(r + 7, onhook);
    CODEC_NEXT(w, recordStart);
    if (!DecodeRecordStartBeepTone(reinterpret_cast<beeptone*>(r + 8), tree, recordStart)) return 0;
    CODEC_NEXT(w, twoWayStart);
    if (!Decode2WayRecordStartBeepTone(reinterpret_cast<beeptone*>(r + 11), tree, twoWayStart)) return 0;
    CODEC_NEXT(w, twoWay);
    if (!Decode2WayBeepTone(reinterpret_cast<beptn_2wayrecst*>(r + 14), tree, twoWay)) return 0;
    CODEC_NEXT(w, cut);
    SetInt(cut, GetLE16(r + 18));
    CODEC_NEXT(w, minLength);
    DecodeByte(r + 20, minLength);
    CODEC_NEXT(w, progress);
    DecodeEnable(progress, r[21]);
    return 1;
}

// ---- Port records ----

int CEncoderDecoder::EncodePortParameters(port_inf* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    // Fetched once before the loop and compared with the node's text at offset 11.
    const std::string busyNone = EnumText(CodecEnum::kBusyReorderNone);
    ChildWalk w(node);
    // Child number and byte offset are the same thing here: child 9 belongs to byte 9. Adding or
    // moving a child would shift all fields after it.
    for (int offset = 0; offset < 28; ++offset) {
        CODEC_NEXT(w, n);
        if (const Scale* k = PortScale(offset)) {
            r[offset] = ToStep(n, *k);
            continue;
        }
        switch (offset) {
            // When the second mode is selected, only a stored 1 is changed to 2. Another value,
            // such as 3, already means the second mode and is kept.
            case 0:
                // 1 the first compression mode, any other value the second.
                if (Selected(n) == 0)
                    r[0] = 1;
                else if (r[0] == 1)
                    r[0] = 2;
                break;
            case 4:
            case 5:
                r[offset] = TwistToByte(TextToReal(Text(n)));
                break;
            case 9:
            case 14:
            case 15:
            case 19:
            case 25:
                StoreEnable(r[offset], n);
                break;
            case 11:
                // Byte 0 is reserved for the "none" text, so the numbers start at 1: 100 gives 1,
                // 250 gives (250 - 100) / 50 + 1 = 4 and 1000 gives 19.
                r[11] = Text(n) == busyNone ? 0 : ToStep(n, Scale{100, 1000, 1, 19, 50});
                break;
            case 27:
                // Stored in tenths over 0.0 to 4.0, giving bytes 0 to 40: 2.5 becomes 25.
                r[27] = ValueToStep(TextToReal(Text(n)), 0, 40, 0.0, 4.0, 1, 0.1);
                break;
            default:  // 12, 22, 23, 24: the value itself
                r[offset] = static_cast<unsigned char>(NodeNumber(n));
                break;
        }
    }
    return 1;
}

int CEncoderDecoder::DecodePortParameters(port_inf* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    for (int offset = 0; offset < 28; ++offset) {
        CODEC_NEXT(w, n);
        const unsigned char b = r[offset];
        // Offset 13 is in kPortSteps for encoding, but is caught here before the lookup, so the
        // table's upper limit plays no part in reading: a stored 70 is shown as 110.
        if (offset == 13) {
            SetInt(n, b + 40);
            continue;
        }
        if (const Scale* k = PortScale(offset)) {
            SetInt(n, static_cast<int32_t>(FromStep(b, *k)));
            continue;
        }
        switch (offset) {
            // Offset 0 can share this case because it follows the same rule when read: 1 is the
            // first choice, any other byte the second.
            case 0:
            case 9:
            case 14:
            case 15:
            case 19:
            case 25:
                DecodeEnable(n, b);
                break;
            case 4:
            case 5:
            case 27:
                SetReal(n, static_cast<float>(b * 0.1));
                break;
            case 11:
                // Inverse of the encoder's scale for this byte: 4 gives (4 + 1) * 50 = 250.
                SetText(n, b == 0 ? EnumText(CodecEnum::kBusyReorderNone) : std::to_string((b + 1) * 50));
                break;
            default:
                DecodeByte(r + offset, n);
                break;
        }
    }
    return 1;
}

// ---- The whole hardware settings tree ----

namespace {
template <class Fn>
int WalkHardware(_ADMIEX* admi, CParametersTree* tree, Fn&& global, auto&& port) {
    // Both callbacks get a record pointer and its node, and return 0 to stop the walk. The global
    // block comes first, so a failure there leaves the ports untouched.
    if (!admi || !tree) return 0;
    const bool v20 = admi->Is20();
    CParametersNode* globalNode = tree->GetRootItem();
    if (!Desc(globalNode)) return 0;
    if (!global(AdmiRecord<global_parameter>(admi, v20 ? kGlobal20 : kGlobal1x), globalNode)) return 0;
    // The ports node is a sibling of the root item, not its child; the port nodes are the children
    // of that sibling.
    CParametersNode* ports = globalNode->GetNextSibling();
    if (!Desc(ports)) return 0;
    ChildWalk w(ports);
    const std::size_t base = v20 ? kPorts20 : kPorts1x;
    for (int i = 0; i < kPortCount; ++i) {
        CODEC_NEXT(w, portNode);
        // Port records are 28 bytes apart, matching the loop over offsets in the port methods. In
        // the 2.0 form, port index 2 starts at 4968 + 56 = 5024.
        if (!port(AdmiRecord<port_inf>(admi, base + static_cast<std::size_t>(i) * 28), portNode)) return 0;
    }
    return 1;
}
}  // namespace

int CEncoderDecoder::EncodeHardwareSettings(_ADMIEX* admi, CParametersTree* tree) {
    // The lambdas capture by reference and are used only during this call, so tree and this stay
    // valid for them.
    return WalkHardware(
        admi, tree, [&](global_parameter* g, CParametersNode* n) { return EncodeGlobalParameters(g, tree, n); },
        [&](port_inf* p, CParametersNode* n) { return EncodePortParameters(p, tree, n); });
}

int CEncoderDecoder::DecodeHardwareSettings(_ADMIEX* admi, CParametersTree* tree) {
    return WalkHardware(
        admi, tree, [&](global_parameter* g, CParametersNode* n) { return DecodeGlobalParameters(g, tree, n); },
        [&](port_inf* p, CParametersNode* n) { return DecodePortParameters(p, tree, n); });
}
