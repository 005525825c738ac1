// A small value type for parameter values: empty, null, integer, real, date or text.
// The type codes are the automation variant type numbers that the parameter trees
// store as their parameter types (0 none, 3 32-bit integer, 4 single real, 7 date,
// 8 text), so a type word and a value type compare directly.
//
// Dates are automation dates: days since 1899-12-30 00:00 as a double, the fraction
// being the time of day (for dates before 1899-12-30 the fraction still counts
// forward from midnight: -1.25 is 1899-12-29 06:00).
#pragma once

#include <cstdint>
#include <string>

class CVariant {
public:
    enum Type : uint16_t {
        VT_EMPTY = 0,
        VT_NULL = 1,
        VT_I2 = 2,
        VT_I4 = 3,
        VT_R4 = 4,
        VT_R8 = 5,
        VT_DATE = 7,
        VT_BSTR = 8,
        VT_BOOL = 11,
        VT_UI1 = 17,
    };

    CVariant() = default;
    CVariant(int32_t value) : m_type(VT_I4), m_int(value) {}                   // NOLINT
    CVariant(double value) : m_type(VT_R8), m_real(value) {}                   // NOLINT
    CVariant(const char* text) : m_type(VT_BSTR), m_text(text ? text : "") {}  // NOLINT
    CVariant(std::string text) : m_type(VT_BSTR), m_text(std::move(text)) {}   // NOLINT

    // A value of an integer type (VT_I2, VT_I4, VT_BOOL, VT_UI1) or a real type
    // (VT_R4, VT_R8), keeping the given type code.
    static CVariant Integer(int32_t value, uint16_t type = VT_I4);
    static CVariant Real(double value, uint16_t type = VT_R8);
    static CVariant Date(double automationDate);
    static CVariant Null();

    uint16_t GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == VT_EMPTY; }
    bool IsEmptyOrNull() const { return m_type == VT_EMPTY || m_type == VT_NULL; }
    bool IsInteger() const { return IsIntegerType(m_type); }
    bool IsReal() const { return m_type == VT_R4 || m_type == VT_R8; }
    bool IsDate() const { return m_type == VT_DATE; }
    bool IsText() const { return m_type == VT_BSTR; }

    // Raw fields: the integer of an integer value, the double of a real or date value,
    // the bytes of a text. Each is 0 / empty for the other kinds.
    int32_t GetInt() const { return m_int; }
    double GetReal() const { return m_real; }
    double GetDate() const { return m_real; }
    const std::string& GetText() const { return m_text; }

    void Clear() { *this = CVariant(); }

    static bool IsIntegerType(uint16_t type) {
        return type == VT_I2 || type == VT_I4 || type == VT_BOOL || type == VT_UI1;
    }
    static bool IsKnownType(uint16_t type);

    friend bool operator==(const CVariant& a, const CVariant& b);
    friend bool operator!=(const CVariant& a, const CVariant& b) { return !(a == b); }

    // Automation date helpers. MakeDate refuses fields out of range (month 1-12,
    // day valid for the month, hour 0-23, minute and second 0-59, year 100-9999).
    struct DateParts {
        int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    };
    static bool MakeDate(const DateParts& parts, double& out);
    static bool SplitDate(double date, DateParts& out);

private:
    uint16_t m_type = VT_EMPTY;
    int32_t m_int = 0;
    double m_real = 0.0;
    std::string m_text;
};
