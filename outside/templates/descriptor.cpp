#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <strings.h>

#include "outside/templates/detail.h"
#include "outside/templates/paramtree.h"

using templates_detail::ReadU32;
using templates_detail::Remaining;

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The number is parsed as 64 bits and then checked against 32, so "2147483648" is refused and not
// wrapped. from_chars does not take a leading plus, which is why it is removed first. The whole
// trimmed text must be used up: "12a" fails, and out is then left alone.
bool ParseInt(std::string_view text, int32_t& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Reads with a decimal point whatever the locale is. On failure out may already hold the part that
// was read, as with "1.5x", so callers may use it only when the result is true.
bool ParseReal(std::string_view text, double& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads 1 to maxDigits decimal digits.
bool TakeNumber(std::string_view& s, int maxDigits, int& out) {
    int n = 0, v = 0;
    // The digit limit also keeps v from overflowing. Digits beyond it stay in s, so "123:" read
    // with a limit of 2 leaves "3:" and the caller's next TakeChar fails.
    while (n < maxDigits && !s.empty() && s.front() >= '0' && s.front() <= '9') {
        v = v * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++n;
    }
    out = v;
    return n > 0;
}

bool TakeChar(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

int CurrentYear() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

// The date texts that GetValueAsString makes: "YYYY-MM-DD[ HH:MM[:SS]]", "HH:MM"
// (the date part of `current` stays), "D Mon" (the year of `current` stays, else
// this year).
bool ParseDate(std::string_view text, const CVariant& current, double& out) {
    std::string_view s = Trim(text);
    CVariant::DateParts p;
    CVariant::DateParts cur;
    const bool haveCurrent = current.IsDate() && CVariant::SplitDate(current.GetDate(), cur);
    int a = 0;
    // Each form is tried on a fresh copy t, because a failed attempt may already have consumed
    // some characters of it.
    std::string_view t = s;
    if (TakeNumber(t, 4, a) && TakeChar(t, '-')) {
        p.year = a;
        if (!TakeNumber(t, 2, p.month) || !TakeChar(t, '-') || !TakeNumber(t, 2, p.day)) return false;
        if (!t.empty()) {
            if (!TakeChar(t, ' ') || !TakeNumber(t, 2, p.hour) || !TakeChar(t, ':') || !TakeNumber(t, 2, p.minute))
                return false;
            // Seconds are optional, but once the second colon is there digits must follow.
            if (TakeChar(t, ':') && !TakeNumber(t, 2, p.second)) return false;
        }
        return t.empty() && CVariant::MakeDate(p, out);
    }
    t = s;
    if (TakeNumber(t, 2, a) && TakeChar(t, ':')) {
        // The stored date is copied first and the time is then laid over it: "07:30" on a value of
        // 5 March 2024 18:45:10 gives 5 March 2024 07:30:00.
        if (haveCurrent) p = cur;
        p.hour = a;
        p.second = 0;
        if (!TakeNumber(t, 2, p.minute) || !t.empty()) return false;
        return CVariant::MakeDate(p, out);
    }
    t = s;
    if (TakeNumber(t, 2, a) && TakeChar(t, ' ')) {
        for (int m = 0; m < 12; ++m) {
            // The length is tested before the comparison, because the view need not end in a
            // terminator and strncasecmp may read three bytes.
            if (t.size() == 3 && strncasecmp(t.data(), kMonths[m], 3) == 0) {
                if (haveCurrent)
                    p = cur;
                else
                    p.year = CurrentYear();
                // Month and day are set after the copy of the current value, so its year and time
                // of day stay: "5 mar" on 1 January 2024 08:00 gives 5 March 2024 08:00.
                p.month = m + 1;
                p.day = a;
                // 29 Feb of a year without it: the next leap year keeps the day valid.
                if (p.month == 2 && p.day == 29)
                    while (!((p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0)) ++p.year;
                return CVariant::MakeDate(p, out);
            }
        }
    }
    return false;
}

std::string Translated(const char* key, const char* english) {
    std::string text;
    // A translation that is missing or empty falls back to the English text, so an error message
    // is never blank.
    if (templates_detail::EngineTextById(key, text) && !text.empty()) return text;
    return english;
}

// The characters of a UTF-8 text; a text that is not UTF-8 counts its bytes.
std::size_t Utf8CharCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length of the sequence. A continuation byte or
        // other unfit lead gives 0, and the function then returns the byte count, which Validate
        // takes as a text without longer characters. The bytes C3 A9 count as one character.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > s.size()) return s.size();
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return s.size();
        i += length;
    }
    return count;
}

// Only the first "%d" is replaced, and by plain search. The translated text is not used as a
// printf format, so other percent signs in it do no harm and a text without "%d" comes back
// unchanged.
std::string ReplaceNumber(std::string text, int value) {
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

// The type goes first and decides what follows: one word for integers, two for reals and dates, a
// string for text, nothing for empty and null. ReadVariant must branch the same way, or every
// later field of the stream is read from the wrong place.
void WriteVariant(CMemoryStream& ms, const CVariant& v) {
    ms.WriteInt(v.GetType());
    if (v.IsInteger()) {
        ms.WriteInt(v.GetInt());
    } else if (v.IsReal() || v.IsDate()) {
        uint64_t bits = 0;
        const double d = v.GetReal();
        std::memcpy(&bits, &d, sizeof bits);
        // The bits of the double are stored unchanged, low half first, so the value comes back
        // exactly. For 1.0, whose bits are 0x3FF0000000000000, the words are 0 and 0x3FF00000.
        ms.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(bits)));
        ms.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
    } else if (v.IsText()) {
        ms.WriteString(v.GetText());
    }
}

bool ReadVariant(CMemoryStream& ms, CVariant& out) {
    const uint32_t type = ReadU32(ms);
    // The type is checked at full width before it is cut to 16 bits; otherwise 0x10003 would pass
    // as type 3.
    if (type > 0xFFFF || !CVariant::IsKnownType(static_cast<uint16_t>(type))) return false;
    const uint16_t vt = static_cast<uint16_t>(type);
    if (CVariant::IsIntegerType(vt)) {
        int32_t i = 0;
        ms.ReadInt(i);
        out = CVariant::Integer(i, vt);
    } else if (vt == CVariant::VT_R4 || vt == CVariant::VT_R8 || vt == CVariant::VT_DATE) {
        const uint64_t lo = ReadU32(ms);
        const uint64_t hi = ReadU32(ms);
        const uint64_t bits = lo | hi << 32;
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        out = vt == CVariant::VT_DATE ? CVariant::Date(d) : CVariant::Real(d, vt);
    } else if (vt == CVariant::VT_BSTR) {
        std::string s;
        ms.ReadString(s);
        out = CVariant(std::move(s));
    } else {
        out = vt == CVariant::VT_NULL ? CVariant::Null() : CVariant();
    }
    return true;
}

constexpr uint32_t kFlagDisabled = 0x1;
constexpr uint32_t kFlagEditable = 0x2;

}  // namespace

CParameterDescriptor::CParameterDescriptor() = default;
CParameterDescriptor::~CParameterDescriptor() = default;

namespace {
// A copy of a user stream's content, at position 0; null for none.
std::unique_ptr<CMemoryStream> CopyUserStream(const std::unique_ptr<CMemoryStream>& from) {
    // A stream that reports IsNull is treated like no stream, so the copy then has none.
    if (!from || from->IsNull()) return nullptr;
    const std::vector<uint8_t> bytes = from->GetContent();
    auto copy = std::make_unique<CMemoryStream>(true, static_cast<uint32_t>(bytes.size()));
    if (copy->IsNull() ||
        (!bytes.empty() && copy->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()))
        throw std::bad_alloc();
    copy->SeekToBegin();
    return copy;
}
}  // namespace

// The copy is written out because the user stream is held by a unique_ptr and needs a copy of its
// content. A new field must be added here, in operator= and in both halves of Serialize, or it is
// lost without notice.
CParameterDescriptor::CParameterDescriptor(const CParameterDescriptor& other)
    : m_id(other.m_id),
      m_type(other.m_type),
      m_generic(other.m_generic),
      m_protocol(other.m_protocol),
      m_maxTextLen(other.m_maxTextLen),
      m_state(other.m_state),
      m_disabled(other.m_disabled),
      m_editable(other.m_editable),
      m_value(other.m_value),
      m_enum(other.m_enum),
      m_selected(other.m_selected),
      m_userStream(CopyUserStream(other.m_userStream)) {}

CParameterDescriptor& CParameterDescriptor::operator=(const CParameterDescriptor& other) {
    if (this == &other) return *this;
    m_id = other.m_id;
    m_type = other.m_type;
    m_generic = other.m_generic;
    m_protocol = other.m_protocol;
    m_maxTextLen = other.m_maxTextLen;
    m_state = other.m_state;
    m_disabled = other.m_disabled;
    m_editable = other.m_editable;
    m_value = other.m_value;
    m_enum = other.m_enum;
    m_selected = other.m_selected;
    // The old stream is destroyed here, so pointers obtained earlier from this object's
    // GetUserStream are no longer valid.
    m_userStream = CopyUserStream(other.m_userStream);
    return *this;
}

// The caller owns the new object and must delete it.
CParameterDescriptor* CParameterDescriptor::Clone() const {
    return new CParameterDescriptor(*this);
}

// With alsoEditable the editable flag becomes the opposite of disable; without it the flag keeps
// its state.
void CParameterDescriptor::Disable(bool disable, bool alsoEditable) {
    m_disabled = disable;
    if (alsoEditable) m_editable = !disable;
}

// Stores the value as given, without converting it to the type that GetValueType reports.
bool CParameterDescriptor::SetValue(const CVariant& value) {
    m_value = value;
    return true;
}

bool CParameterDescriptor::SetValue(const char* text) {
    const std::string_view s(text ? text : "");
    const uint16_t vt = GetValueType();
    if (CVariant::IsIntegerType(vt)) {
        int32_t i = 0;
        // A text that is not a number is kept as text, because a numeric parameter can also hold
        // one of its named choices, which Validate lets through.
        m_value = ParseInt(s, i) ? CVariant::Integer(i, vt) : CVariant(std::string(s));
        return true;
    }
    if (vt == CVariant::VT_R4 || vt == CVariant::VT_R8) {
        double d = 0;
        m_value = ParseReal(s, d) ? CVariant::Real(d, vt) : CVariant(std::string(s));
        return true;
    }
    if (vt == CVariant::VT_DATE) {
        double d = 0;
        // The present value is passed along, since a short form such as "07:30" takes its missing
        // parts from it. If the text cannot be read, the value stays as it was.
        if (!ParseDate(s, m_value, d)) return false;
        m_value = CVariant::Date(d);
        return true;
    }
    m_value = CVariant(std::string(s));
    return true;
}

CSTR::CString CParameterDescriptor::GetValueAsString(bool) const {
    // Date values with one of these attributes get a short form that ParseDate can read back. If
    // both are set, the time form wins.
    if (m_value.IsDate() && (m_generic & (ParamAttr::kDate | ParamAttr::kTime))) {
        CVariant::DateParts p;
        if (!CVariant::SplitDate(m_value.GetDate(), p)) return CSTR::CString();
        char buf[32];
        if (m_generic & ParamAttr::kTime)
            std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
        else
            std::snprintf(buf, sizeof buf, "%d %s", p.day, kMonths[p.month - 1]);
        return CSTR::CString(buf);
    }
    return CSTR::GetVariantAsString(m_value);
}

bool CParameterDescriptor::Validate(const char* text, CSTR::CString& error) const {
    const std::string_view s(text ? text : "");
    auto offered = [&] {
        for (int k = 0; k < GetEnumCount(); ++k)
            if (GetEnumAsStringAt(k) == CSTR::CString(std::string(s))) return true;
        return false;
    };
    // The limit is for typed text: a choice the node offers is taken however
    // long its text (an editable list's "system default" beside digits).
    if (m_maxTextLen > 0 && s.size() > static_cast<std::size_t>(m_maxTextLen) && !offered()) {
        // The unit's field holds bytes: a text with characters of more than
        // one byte is told so.
        if (Utf8CharCount(s) < s.size())
            error = ReplaceNumber(Translated("IDTemplatesValueTooLongBytes",
                                             "The value is longer than %d bytes (the unit's limit); letters other "
                                             "than Western European ones take two or more bytes each."),
                                  m_maxTextLen);
        else
            error = ReplaceNumber(Translated("IDTemplatesValueTooLong", "The value is longer than %d characters."),
                                  m_maxTextLen);
        return false;
    }
    const uint16_t vt = GetValueType();
    const bool integer = CVariant::IsIntegerType(vt);
    const bool real = vt == CVariant::VT_R4 || vt == CVariant::VT_R8;
    if (integer || real) {
        int32_t i = 0;
        double d = 0;
        if (integer ? ParseInt(s, i) : ParseReal(s, d)) return true;
        if (offered()) return true;
        error = Translated("IDTemplatesValueNotNumber", "The value must be a number.");
        return false;
    }
    return true;
}

// The array must end with an empty variant, which marks the end and so cannot be a choice itself.
// A null pointer just clears the list. The current value is left as it is.
void CParameterDescriptor::Enumeration(const CVariant* values) {
    ClearEnum();
    if (!values) return;
    const CVariant* end = values;
    while (!end->IsEmpty()) ++end;
    m_enum.reserve(static_cast<size_t>(end - values));
    for (const CVariant* v = values; v != end; ++v) m_enum.push_back({*v, 0});
}

// The ids must end with 0. Each text is looked up now and stored along with its id, so that
// UpdateEnum can fetch it again later.
void CParameterDescriptor::EnumerationML(const int32_t* ids) {
    ClearEnum();
    if (!ids) return;
    const int32_t* end = ids;
    while (*end != 0) ++end;
    m_enum.reserve(static_cast<size_t>(end - ids));
    for (const int32_t* id = ids; id != end; ++id)
        m_enum.push_back({CVariant(std::move(CParametersTree::GetEnumTextByID(*id).str())), *id});
}

int CParameterDescriptor::InsertEnum(const CVariant& value, int32_t enumId, int index, int flags) {
    // A nonzero id takes precedence, and the value passed in is then ignored. The entry is built
    // before the insertion, which may move the list's storage.
    EnumEntry e{enumId ? CVariant(CParametersTree::GetEnumTextByID(enumId).str()) : value, enumId};
    if (index < 0 || index > GetEnumCount()) index = GetEnumCount();
    m_enum.insert(m_enum.begin() + index, std::move(e));
    // The remembered choice moves along with its entry: if 1 is selected and an entry goes in at
    // 0, the selection becomes 2. A selection of -1 is below every valid index and stays.
    if (m_selected >= index) ++m_selected;
    if (flags & 1) SetSelectedEnum(index, true);
    return index;
}

void CParameterDescriptor::ClearEnum() {
    m_enum.clear();
    m_selected = -1;
}

void CParameterDescriptor::UpdateEnum() {
    // The selection is found before any text changes, because GetSelectedEnum compares texts and
    // would miss the entry once it was renewed.
    const int selected = GetSelectedEnum();
    for (int i = 0; i < GetEnumCount(); ++i) {
        EnumEntry& e = m_enum[static_cast<std::size_t>(i)];
        if (!e.enumId) continue;
        CVariant fresh(CParametersTree::GetEnumTextByID(e.enumId).str());
        // A value that holds the old text of the selected choice is renewed with it; otherwise it
        // would no longer match its own entry. Entries with id 0 have no text to look up and are
        // skipped above.
        if (i == selected && m_value.IsText() && m_value == e.value) m_value = fresh;
        e.value = std::move(fresh);
    }
}

CVariant CParameterDescriptor::GetEnumAt(int index) const {
    if (index < 0 || index >= GetEnumCount()) return CVariant();
    return m_enum[static_cast<std::size_t>(index)].value;
}

CSTR::CString CParameterDescriptor::GetEnumAsStringAt(int index) const {
    if (index < 0 || index >= GetEnumCount()) return CSTR::CString();
    return CSTR::GetVariantAsString(m_enum[static_cast<std::size_t>(index)].value);
}

// The result 0 stands both for an index out of range and for a choice that was given as a plain
// value.
int32_t CParameterDescriptor::GetEnumIdAt(int index) const {
    if (index < 0 || index >= GetEnumCount()) return 0;
    return m_enum[static_cast<std::size_t>(index)].enumId;
}

// Without setValue only the index is remembered. GetSelectedEnum will not report it unless the
// value's text matches that choice.
bool CParameterDescriptor::SetSelectedEnum(int index, bool setValue) {
    if (index < 0 || index >= GetEnumCount()) return false;
    m_selected = index;
    if (setValue) m_value = m_enum[static_cast<std::size_t>(index)].value;
    return true;
}

int CParameterDescriptor::GetSelectedEnum() const {
    const CSTR::CString text = CSTR::GetVariantAsString(m_value);
    // The remembered index is tried first so that equal texts stay apart: with choices A, B, A and
    // index 2 remembered, the value A gives 2, while the search below would give 0. If the value
    // has changed since, the search decides.
    if (m_selected >= 0 && m_selected < GetEnumCount() && GetEnumAsStringAt(m_selected) == text) return m_selected;
    for (int i = 0; i < GetEnumCount(); ++i)
        if (GetEnumAsStringAt(i) == text) return i;
    return -1;
}

// An existing stream is returned rewound to its start, and reserve is then ignored. The descriptor
// keeps ownership; the pointer is valid until the stream is created anew, released or replaced by
// an assignment.
CMemoryStream* CParameterDescriptor::GetUserStream(bool create, uint32_t reserve) {
    if (!m_userStream) {
        if (!create) return nullptr;
        return CreateUserStream(reserve);
    }
    m_userStream->SeekToBegin();
    return m_userStream.get();
}

CMemoryStream* CParameterDescriptor::CreateUserStream(uint32_t reserve) {
    // The old stream goes first, so after a failed allocation the descriptor has none at all.
    m_userStream.reset();
    auto s = std::make_unique<CMemoryStream>(true, reserve);
    if (s->IsNull()) return nullptr;
    m_userStream = std::move(s);
    return m_userStream.get();
}

void CParameterDescriptor::ReleaseUserStream() {
    m_userStream.reset();
}

// Both halves must keep the same order of fields, since apart from the type of each value nothing
// in the stream says which field comes next.
bool CParameterDescriptor::Serialize(CMemoryStream& ms, bool store) {
    if (store) {
        ms.WriteInt(m_id);
        ms.WriteInt(m_type);
        ms.WriteInt(static_cast<int32_t>(m_generic));
        ms.WriteInt(static_cast<int32_t>(m_protocol));
        ms.WriteInt(m_maxTextLen);
        ms.WriteInt(static_cast<int32_t>(m_state));
        ms.WriteInt(static_cast<int32_t>((m_disabled ? kFlagDisabled : 0) | (m_editable ? kFlagEditable : 0)));
        WriteVariant(ms, m_value);
        ms.WriteInt(GetEnumCount());
        for (const EnumEntry& e : m_enum) {
            ms.WriteInt(e.enumId);
            WriteVariant(ms, e.value);
        }
        ms.WriteInt(m_selected);
        if (m_userStream && !m_userStream->IsNull()) {
            const std::vector<uint8_t> bytes = m_userStream->GetContent();
            // This word is 1 when a size and the bytes follow and 0 when there is no stream, so an
            // empty stream and a missing one stay distinct.
            ms.WriteInt(1);
            ms.WriteInt(static_cast<int32_t>(bytes.size()));
            if (!bytes.empty() && ms.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) throw -1;
        } else {
            ms.WriteInt(0);
        }
        return true;
    }

    // Everything is read into a separate object, so a refusal halfway leaves this descriptor
    // unchanged, although the stream has moved on.
    CParameterDescriptor d;
    ms.ReadInt(d.m_id);
    const uint32_t type = ReadU32(ms);
    if (type > 0xFFFF) return false;
    d.m_type = static_cast<uint16_t>(type);
    d.m_generic = ReadU32(ms);
    d.m_protocol = ReadU32(ms);
    ms.ReadInt(d.m_maxTextLen);
    if (d.m_maxTextLen < 0) return false;
    d.m_state = ReadU32(ms);
    const uint32_t flags = ReadU32(ms);
    // Bits other than the two known flags make the data invalid and are not silently dropped.
    if (flags & ~(kFlagDisabled | kFlagEditable)) return false;
    d.m_disabled = flags & kFlagDisabled;
    d.m_editable = flags & kFlagEditable;
    if (!ReadVariant(ms, d.m_value)) return false;
    const uint32_t count = ReadU32(ms);
    // Every entry takes at least 8 bytes: refuse counts the stream cannot hold.
    if (count > Remaining(ms) / 8) return false;
    d.m_enum.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        EnumEntry e;
        ms.ReadInt(e.enumId);
        if (!ReadVariant(ms, e.value)) return false;
        d.m_enum.push_back(std::move(e));
    }
    ms.ReadInt(d.m_selected);
    // The index may be -1 for no selection or that of an entry just read: with 3 entries, -1 to 2
    // is accepted.
    if (d.m_selected < -1 || d.m_selected >= static_cast<int32_t>(count)) return false;
    const uint32_t hasStream = ReadU32(ms);
    if (hasStream > 1) return false;
    if (hasStream) {
        const uint32_t size = ReadU32(ms);
        // The size is compared with what is left in the stream before the buffer is allocated, so
        // a false size cannot ask for a huge block.
        if (size > Remaining(ms)) return false;
        std::vector<uint8_t> bytes(size);
        if (size && ms.Read(bytes.data(), size) != size) return false;
        auto s = std::make_unique<CMemoryStream>(true, size);
        if (s->IsNull() || (size && s->Write(bytes.data(), size) != size)) return false;
        // The position is set back to the start, so the first reader gets the content and not its
        // end.
        s->SeekToBegin();
        d.m_userStream = std::move(s);
    }
    *this = std::move(d);
    return true;
}
