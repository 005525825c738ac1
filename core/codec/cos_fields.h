// Field helpers shared by the record codecs of classes of service, service
// groups, the administration table, mailboxes and group lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/codec/nodeutil.h"
#include "core/foundation/bcd.h"

namespace vpcodec::fields {

// The node's text equals the text of the enumeration id.
inline bool IsEnumText(const CParametersNode* node, int32_t enumId) {
    return codec_detail::Text(node) == codec_detail::EnumText(enumId);
}

// A number node that may show a special choice: the choice stores `special`,
// anything else its decimal value.
inline long SpecialOrNumber(const CParametersNode* node, int32_t enumId, long special) {
    return IsEnumText(node, enumId) ? special : codec_detail::NodeNumber(node);
}

// The selected choice when it is one of `count` choices, else -1.
inline int SelectedOf(const CParametersNode* node, int count) {
    const int index = codec_detail::Selected(node);
    return index >= 0 && index < count ? index : -1;
}

// Selects the choice when the node has it; otherwise the node stays as it was.
inline void SelectIfPresent(CParametersNode* node, int index) {
    const CParameterDescriptor* d = codec_detail::Desc(node);
    if (d && index >= 0 && index < d->GetEnumCount()) codec_detail::Select(node, index);
}

inline void SetNumber(CParametersNode* node, long value) {
    codec_detail::SetText(node, std::to_string(value));
}

// A text field of `size` bytes as the node's text.
inline void SetField(CParametersNode* node, const unsigned char* field, int size) {
    codec_detail::SetText(node, MBToString(field, size).str());
}

// Works on a copy of a record and stores it back only when the coding succeeds.
template <std::size_t N>
class Staged {
public:
    explicit Staged(unsigned char* target) : m_target(target) { std::memcpy(m_copy, target, N); }
    unsigned char* data() { return m_copy; }
    unsigned char& operator[](std::size_t i) { return m_copy[i]; }
    int Commit() {
        std::memcpy(m_target, m_copy, N);
        return 1;
    }

private:
    unsigned char* m_target;
    unsigned char m_copy[N];
};

// The same for a record whose size is known only at run time.
class StagedBytes {
public:
    StagedBytes(unsigned char* target, std::size_t size) : m_target(target), m_copy(target, target + size) {}
    unsigned char* data() { return m_copy.data(); }
    int Commit() {
        std::memcpy(m_target, m_copy.data(), m_copy.size());
        return 1;
    }

private:
    unsigned char* m_target;
    std::vector<unsigned char> m_copy;
};

}  // namespace vpcodec::fields
