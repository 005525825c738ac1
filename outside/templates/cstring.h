// The parameter-tree library's counted text: a thin class over the bytes of a
// std::string. Texts are bytes in the unit's / console's code page; lengths count
// bytes, never characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CVariant;

namespace CSTR {

class CString {
public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}  // NOLINT: implicit on purpose
    CString(std::string text) : m_str(std::move(text)) {}   // NOLINT
    CString(std::string_view text) : m_str(text) {}         // NOLINT
    CString(const char* bytes, std::size_t count) : m_str(bytes ? std::string(bytes, count) : std::string()) {}

    // Byte count.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    const char* c_str() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }  // NOLINT
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }

    CString& operator=(const char* text) {
        m_str = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(const char* text) {
        if (text) m_str += text;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }

    // Exact byte comparison, and one that ignores ASCII case.
    int Compare(const char* other) const { return m_str.compare(other ? other : ""); }
    int CompareNoCase(const char* other) const;

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

private:
    std::string m_str;
};

// The value as text: empty for an empty or null value, "%d" for integers, the
// shortest exact decimal form for reals, "YYYY-MM-DD HH:MM:SS" for dates, the bytes
// of a text.
CString GetVariantAsString(const CVariant& value);

}  // namespace CSTR
