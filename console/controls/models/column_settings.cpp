/*
 * Orders cell texts for sorting, turns a list's column layout into bytes and back, and works out
 * column widths and the order after a drag. Save passes the result of ToBytes to the registry
 * profile, and Load hands the stored bytes to FromBytes. Reading goes through a scratch object, so
 * the live columns change after the whole layout has passed its checks. CompareCellTexts picks one
 * of the comparison helpers by sort kind, and the date kinds go through ParseCellDate first.
 */
#include "console/controls/models/column_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/common/registry_profile.h"
#include "outside/templates/memstream.h"

namespace controls {

namespace {

// Comes to 32 bytes: visible, alignment, width, sort kind, group, shown in group and fixed width,
// plus the length of the title. A field added to the record in Serialize has to be counted here
// too, or the count check there becomes too lenient.
constexpr int32_t kRecordMinBytes = 7 * 4 + 4;  // seven numbers and an empty title

bool SameTitle(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower takes values in the range of unsigned char; a negative char passed without the
        // cast would be undefined behaviour.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With an equal start the shorter text comes first: "Class" before "Class 2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Case-insensitive, a run of digits compared by its value: "Class 2" comes
// before "Class 10". Equal values with more leading zeros come after.
int CompareNatural(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Leading zeros are skipped but the last digit stays, so "000" still counts as the
            // one-digit number 0.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros the number with more digits is the larger: 2 has one digit and
            // 10 has two. No run is converted to an integer, so its length cannot overflow
            // anything.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            // Both runs have the same number of digits here, so comparing them as text gives the
            // numeric order.
            if (const int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0 ? -1 : 1;
            // "7" and "007" have the same value; the run of one digit goes before the run of
            // three, and the texts behind them no longer matter.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    const size_t ra = a.size() - i, rb = b.size() - j;
    return ra == rb ? 0 : (ra < rb ? -1 : 1);
}

// atoi's reading, without its undefined behaviour on overflow.
long long DecimalValue(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    // The limit is tested before a digit is added, so v ends at 9,999,999,999,999 at most and the
    // difference of two such values fits a long long.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 1000000000000LL; ++i)
        v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

// Returns 1 to 12, or 0 when the first three letters name no month. The case of the letters does
// not matter.
int MonthOf(const char* name) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int m = 0; m < 12; ++m) {
        if (strncasecmp(name, kMonths[m], 3) == 0) return m + 1;
    }
    return 0;
}

bool ValidDay(int year, int month, int day) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index, so kDays is not read outside its twelve
    // entries.
    return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] && year >= 0 && year <= 9999;
}

// Days since a fixed origin (civil calendar), for ordering by calendar day.
long long DayNumber(int y, int m, int d) {
    // January and February count as the last months of the year before. The leap day then falls at
    // the end of a year and does not shift the months after it.
    y -= m <= 2;
    // The subtraction of 399 makes the division round down for negative years: January of year 0
    // becomes year -1, which belongs to era -1.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // March is month 0 here. The formula gives the days before a month: 0 for March, 31 for April,
    // 61 for May.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

int Sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

// Tries the written forms one after the other and accepts the first that matches. The results are
// assigned at the very end, so the caller's variables stay as they were when the answer is false.
bool ParseCellDate(const std::string& text, int& year, int& month, int& day) {
    int y = 0, m = 0, d = 0;
    // Room for three letters and the terminator, which is the limit the %3 in the scan below sets.
    char mon[4] = {};
    int consumed = 0;
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    // The count written by %n is not part of sscanf's result, so 3 means that all three numbers
    // were read. Text behind them, such as a time, is ignored.
    if (std::sscanf(s, "%4d-%2d-%2d%n", &y, &m, &d, &consumed) == 3) {
    } else if (std::sscanf(s, "%2d.%2d.%4d%n", &d, &m, &y, &consumed) == 3) {
    } else if (std::sscanf(s, "%2d/%2d/%4d%n", &m, &d, &y, &consumed) == 3) {
    } else if (std::sscanf(s, "%2d %3[A-Za-z]%n", &d, mon, &consumed) == 2 && (m = MonthOf(mon)) != 0) {
        int yy = 0, more = 0;
        y = 2000;  // a leap year, so 29 Feb is a day
        // Tells a year from an hour. In "12 Mar 2024 10:30" the number is 2024 with a space behind
        // it and becomes the year; in "12 Mar 10:30" it is 10, so the year stays 2000.
        if (std::sscanf(s + consumed, " %4d%n", &yy, &more) == 1 && more > 0 && yy >= 100 &&
            s[consumed + more] != ':') {
            y = yy;
        }
    } else {
        return false;
    }
    if (!ValidDay(y, m, d)) return false;
    year = y;
    month = m;
    day = d;
    return true;
}

int CompareCellTexts(int sortKind, const std::string& a, const std::string& b, const std::string& notSetText) {
    switch (sortKind) {
        case kSortNumber:
            return Sign(DecimalValue(a) - DecimalValue(b));
        case kSortDate: {
            int ya, ma, da, yb, mb, db;
            const bool pa = ParseCellDate(a, ya, ma, da), pb = ParseCellDate(b, yb, mb, db);
            // Two texts that are no dates are equal; one alone goes before the date.
            if (!pa || !pb) return pa == pb ? 0 : (pa ? 1 : -1);
            return Sign(DayNumber(ya, ma, da) - DayNumber(yb, mb, db));
        }
        case kSortDayMonth: {
            // An empty notSetText switches this rule off, so empty cells are then treated as texts
            // that are no date.
            const bool na = !notSetText.empty() && a == notSetText, nb = !notSetText.empty() && b == notSetText;
            if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
            int ya, ma, da, yb, mb, db;
            const bool pa = ParseCellDate(a, ya, ma, da), pb = ParseCellDate(b, yb, mb, db);
            if (!pa || !pb) return pa == pb ? 0 : (pa ? 1 : -1);
            // The year plays no part: "2023-12-31" comes after "2024-01-01".
            return ma != mb ? Sign(ma - mb) : Sign(da - db);
        }
        case kSortNatural:
            return CompareNatural(a, b);
        // kSortNone and unknown kinds are compared as plain text too.
        default:
            return CompareNoCase(a, b);
    }
}

bool CListColumnSettings::Serialize(IStream* stream, bool store) {
    if (!CSerializableObject::Serialize(stream, store)) return false;
    CMemoryStream ms(stream);
    if (store) {
        ms.WriteInt(kLayoutFormat);
        ms.WriteInt(static_cast<int32_t>(m_columns.size()));
        ms.WriteString(m_sortTitle);
        ms.WriteInt(m_sortAscending ? 1 : 0);
        for (const ListColumnInfo& c : m_columns) {
            ms.WriteInt(c.visible ? 1 : 0);
            ms.WriteInt(c.alignment);
            // While the columns are fitted to the window, width holds the stretched value. The
            // base width is stored instead, because reading takes the stored number as the new
            // base and the proportions would otherwise drift with the window size.
            ms.WriteInt(m_fitToWindow && !c.fixedWidth ? c.baseWidth : c.width);
            ms.WriteString(c.title);
            ms.WriteInt(c.sortKind);
            ms.WriteInt(c.group);
            ms.WriteInt(c.shownInGroup ? 1 : 0);
            ms.WriteInt(c.fixedWidth ? 1 : 0);
        }
        return true;
    }
    auto readInt = [&ms] {
        int32_t v = 0;
        ms.ReadInt(v);
        return v;
    };
    auto readString = [&ms] {
        std::string v;
        ms.ReadString(v);
        return v;
    };
    // Another format ends the reading before any member has been touched.
    if (readInt() != kLayoutFormat) return false;
    const int32_t count = readInt();
    // Has to come before the cast to an unsigned type below, which would turn a negative count
    // into a huge one.
    if (count < 0) return false;
    std::string sortTitle = readString();
    const bool ascending = readInt() != 0;
    // A count the rest of the stream cannot hold is refused before anything is read.
    uint64_t pos = 0;
    // A move by 0 from the current place just reports the position.
    stream->Seek(0, IStream::kFromCurrent, &pos);
    // With 100 bytes left a count of 3 needs 96 and passes, while 4 needs 128 and is refused. This
    // also bounds the memory reserved below.
    if (static_cast<uint64_t>(count) * kRecordMinBytes > stream->GetSize() - pos) return false;
    std::vector<ListColumnInfo> columns;
    columns.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ListColumnInfo c;
        c.visible = readInt() != 0;
        c.alignment = readInt();
        c.width = readInt();
        c.title = readString();
        c.sortKind = readInt();
        c.group = readInt();
        c.shownInGroup = readInt() != 0;
        c.fixedWidth = readInt() != 0;
        if (c.alignment < 0 || c.alignment > 2) c.alignment = 0;
        // A width outside 50 to 100000 falls back to the minimum of 50.
        if (c.width < kMinColumnWidth || c.width > 100000) c.width = kMinColumnWidth;
        // The base width has no field of its own in the record; the stored width serves as both.
        c.baseWidth = c.width;
        columns.push_back(std::move(c));
    }
    m_columns = std::move(columns);
    m_sortTitle = std::move(sortTitle);
    m_sortAscending = ascending;
    return true;
}

std::vector<uint8_t> CListColumnSettings::ToBytes() {
    CMemoryStream ms(true, 256);
    // The base class has to be named, because this class's own Save with a section and a name
    // hides it.
    if (!CSerializableObject::Save(ms.GetStream())) return {};
    return ms.GetContent();
}

bool CListColumnSettings::FromBytes(const std::vector<uint8_t>& bytes, int maxColumns) {
    if (bytes.empty()) return false;
    // Reads into a separate object, so that a refused layout leaves this one as it was.
    CListColumnSettings read;
    CMemoryStream ms(true, static_cast<uint32_t>(bytes.size()));
    uint32_t written = 0;
    if (ms.GetStream()->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written) != 0) return false;
    // Writing left the position at the end; reading has to start at the front.
    ms.GetStream()->Seek(0, IStream::kFromBegin, nullptr);
    if (!read.CSerializableObject::Load(ms.GetStream())) return false;
    if (read.GetSerializeVersion() != kLayoutSerializeVersion) return false;
    if (maxColumns >= 0 && static_cast<int>(read.m_columns.size()) > maxColumns) return false;
    m_columns = std::move(read.m_columns);
    m_sortTitle = std::move(read.m_sortTitle);
    m_sortAscending = read.m_sortAscending;
    // List positions are not stored, so they are derived again from the visible flags.
    AssignListPositions();
    return true;
}

bool CListColumnSettings::Save(const std::string& section, const std::string& name) {
    std::vector<uint8_t> bytes = ToBytes();
    if (bytes.empty()) return false;
    radurad::CRegistryProfile profile(kLayoutKeyPath);
    return profile.WriteProfileBinary(section, name, bytes);
}

bool CListColumnSettings::Load(const std::string& section, const std::string& name, int maxColumns) {
    radurad::CRegistryProfile profile(kLayoutKeyPath);
    std::vector<uint8_t> bytes;
    if (!profile.GetProfileBinary(section, name, bytes)) return false;
    return FromBytes(bytes, maxColumns);
}

int CListColumnSettings::FindColumn(const std::string& title) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // With duplicate titles the first column in model order wins.
        if (SameTitle(m_columns[i].title, title)) return static_cast<int>(i);
    }
    return -1;
}

void CListColumnSettings::AssignListPositions() {
    int p = 0;
    // Visible, hidden, visible gives the positions 0, -1, 1.
    for (ListColumnInfo& c : m_columns) c.listPosition = c.visible ? p++ : -1;
}

int CListColumnSettings::VisibleCount() const {
    int n = 0;
    for (const ListColumnInfo& c : m_columns) n += c.visible ? 1 : 0;
    return n;
}

std::vector<int> FitColumnWidths(const std::vector<ListColumnInfo>& columns, int clientWidth) {
    std::vector<int> widths;
    long long fixedTotal = 0, proportionalTotal = 0;
    for (const ListColumnInfo& c : columns) {
        widths.push_back(c.width);
        if (!c.visible) continue;
        if (c.fixedWidth)
            fixedTotal += c.width;
        else
            proportionalTotal += c.baseWidth;
    }
    // Without a visible column to stretch there is nothing to divide by, and the widths stay as
    // they are.
    if (proportionalTotal <= 0) return widths;
    // Two pixels of the client width are left over. With a client width of 227 and two visible
    // columns of base 100 the ratio is 225 / 200 = 1.125.
    const double ratio = static_cast<double>(clientWidth - 2 - fixedTotal) / static_cast<double>(proportionalTotal);
    double carry = 0.0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ListColumnInfo& c = columns[i];
        if (!c.visible || c.fixedWidth) continue;
        const double x = c.baseWidth * ratio + carry;
        const int w = x < kMinColumnWidth ? kMinColumnWidth : static_cast<int>(x);
        // The lost fraction goes to the next column: 112.5 becomes 112, and the next gets 112.5 +
        // 0.5 = 113. A column raised to the minimum leaves a negative carry, which later columns
        // give back.
        carry = x - w;
        widths[i] = w;
    }
    return widths;
}

std::vector<int> ReorderForDrop(const std::vector<int>& order, int dragged, int divider) {
    const int n = static_cast<int>(order.size());
    if (dragged < 0 || dragged >= n || divider < 0 || divider > n || divider == dragged || divider == dragged + 1)
        return order;
    // Taking the dragged entry out moves those behind it one place left. For the order 0, 1, 2, 3
    // with entry 0 dropped at divider 3 the target is 2, which gives 1, 2, 0, 3.
    const int target = dragged < divider ? divider - 1 : divider;
    std::vector<int> out;
    out.reserve(order.size());
    for (int i = 0; i < n; ++i) {
        if (i != dragged) out.push_back(order[i]);
    }
    out.insert(out.begin() + target, order[dragged]);
    return out;
}

}  // namespace controls
