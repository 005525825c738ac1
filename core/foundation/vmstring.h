/*
 * Wraps std::string so that null text pointers count as empty text instead of being undefined
 * behaviour. Format and FormatV replace the content, while the += operators and Append add to it.
 */
#pragma once
// The library's string object: a byte string (unit texts are single bytes in
// the unit's code page), with the few members the core library uses.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace _VM {

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Keeps zero bytes inside the given count, whereas the constructor above stops at the first
    // one.
    CString(const char* bytes, std::size_t count) : m_text(bytes ? std::string(bytes, count) : std::string()) {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }
    // An index out of range throws std::out_of_range; a negative one becomes a huge size_t and
    // throws as well.
    char GetAt(int index) const { return m_text.at(static_cast<std::size_t>(index)); }
    char operator[](int index) const { return GetAt(index); }

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text) {
        if (text) m_text += text;
        return *this;
    }
    CString& operator+=(char c) {
        m_text += c;
        return *this;
    }
    CString& Append(const char* bytes, std::size_t count) {
        if (bytes) m_text.append(bytes, count);
        return *this;
    }

    // printf-style formatting for the library's own fixed formats only.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Clears the string before it reads the arguments, so they must not point into this same
    // string. The caller still has to call va_end on args.
    void FormatV(const char* format, va_list args);

    friend CString operator+(CString a, const CString& b) {
        a += b;
        return a;
    }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // A null pointer compares equal to an empty string.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    std::string m_text;
};

}  // namespace _VM
