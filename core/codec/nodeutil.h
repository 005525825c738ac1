#pragma once
// Small helpers the codec members share: node values as text and numbers,
// choices, state bits, and walking a node's children in order.

#include "core/codec/encoderdecoder.h"
#include "outside/templates/templates.h"

#include <string>

namespace codec_detail {

// Parameter type word bits.
inline constexpr uint16_t kTypeDate = 0x0200;
inline constexpr uint16_t kTypeTime = 0x0400;
inline constexpr uint16_t kTypeDateText = 0x1000;
inline constexpr uint16_t kTypeTimeText = 0x2000;
inline constexpr uint16_t kTypeOptional = 0x4000;
inline constexpr uint32_t kStateValuePresent = ParamState::kValuePresent;

inline CParameterDescriptor* Desc(const CParametersNode* node) {
    return node ? node->GetParameterDescriptor() : nullptr;
}

// The node's value as text ("" without a descriptor).
std::string Text(const CParametersNode* node);
// Decimal integer of a text: blanks, optional sign, leading digits; no digits
// gives 0; clamped to the range of long.
long TextToLong(const std::string& text);
// Decimal real of a text (C locale); no number gives 0.
double TextToReal(const std::string& text);
// Whether the whole text (blanks aside) is a decimal integer.
bool IsWholeNumber(const std::string& text);
inline long NodeNumber(const CParametersNode* node) {
    return TextToLong(Text(node));
}

// The selected choice index (-1 when none).
int Selected(const CParametersNode* node);
// Selects choice `index` and sets the value to it; false when there is no such choice.
bool Select(CParametersNode* node, int index);
bool SetText(CParametersNode* node, const std::string& text);
bool SetInt(CParametersNode* node, int32_t value);
bool SetReal(CParametersNode* node, float value);
inline bool IsOn(const CParametersNode* node) {
    return (Desc(node)->GetState() & 1u) != 0;
}

// Bytes the unit reads as "any nonzero is on" (StoreFlag), as "bit 0 is
// the switch" (StoreLowBit) or as "1 is the first of two choices, any other
// value the second" (StoreFirstOfTwo). A
// stored value that already means what the node says stays as the unit
// holds it, so an Apply changes no byte the user did not change; a changed
// choice is written as 1 or 0.
inline void StoreFlag(unsigned char& byte, bool on) {
    if (!on)
        byte = 0;
    else if (byte == 0)
        byte = 1;
}
inline void StoreLowBit(unsigned char& byte, bool on) {
    if (((byte & 1u) != 0) != on) byte = on ? 1 : 0;
}
inline void StoreFirstOfTwo(unsigned char& byte, bool first) {
    if (first)
        byte = 1;
    else if (byte == 1)
        byte = 0;
}

// The text of an enumeration id, as the tree gives it.
std::string EnumText(int32_t id);

// The children of a node in order. Next() gives null (and keeps giving null)
// once a child is missing or has no descriptor.
class ChildWalk {
public:
    explicit ChildWalk(CParametersNode* parent) : m_parent(parent) {}
    // Starts at a given first node instead of a parent's first child.
    static ChildWalk From(CParametersNode* first) {
        ChildWalk w(nullptr);
        w.m_next = first;
        w.m_started = true;
        return w;
    }
    CParametersNode* Next() {
        if (!m_started) {
            m_started = true;
            m_next = m_parent ? m_parent->GetFirstChild() : nullptr;
        }
        CParametersNode* node = m_next;
        if (!node || !node->GetParameterDescriptor()) {
            m_next = nullptr;
            return nullptr;
        }
        m_next = node->GetNextSibling();
        return node;
    }

private:
    CParametersNode* m_parent;
    CParametersNode* m_next = nullptr;
    bool m_started = false;
};

// Date parts of a value: a date value, or a text in one of the forms this
// system writes ("5 Mar", "14:30", "2024-03-05 14:30:00", "2024-03-05").
bool ValueToDateParts(const CParameterDescriptor* desc, CVariant::DateParts& parts);
// "%d %b" and "%H:%M" with English month names.
std::string FormatDayMonth(int day, int month);
std::string FormatHourMinute(int hour, int minute);

}  // namespace codec_detail

// Takes the next child of a walk into `var`, or ends the member with 0.
#define CODEC_NEXT(walk, var)             \
    CParametersNode* var = (walk).Next(); \
    if (!var) return 0
