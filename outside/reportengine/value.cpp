// Values and their conversions, and the plain in-memory data source.
#include "outside/reportengine/report_engine.h"

#include <QString>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace reng {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole text must be one finite number. strtod skips leading blanks, but the test for the
// terminator refuses anything after the number, so " 12" gives 12 while "12 " and "12kg" give
// nothing.
std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double d = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<double> Value::ToNumber() const {
    if (auto* b = std::get_if<bool>(&m_v)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&m_v)) return *d;
    if (auto* s = std::get_if<std::string>(&m_v)) return ParseNumber(*s);
    return std::nullopt;
}

std::optional<std::int64_t> Value::ToInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return *i;
    auto d = ToNumber();
    // llround has no defined result beyond the 64-bit range, so magnitudes above 9.0e18 give
    // nothing.
    if (!d || std::fabs(*d) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*d));
}

// Text is matched against fixed words and not read as a number: the text "2" gives nothing, while
// the number 2 gives true.
std::optional<bool> Value::ToBool() const {
    if (auto* b = std::get_if<bool>(&m_v)) return *b;
    if (auto* s = std::get_if<std::string>(&m_v)) {
        const std::string l = Lower(*s);
        if (l == "true" || l == "1") return true;
        if (l == "false" || l == "0") return false;
        return std::nullopt;
    }
    if (IsNumber()) return *ToNumber() != 0;
    return std::nullopt;
}

// Outside the years 100 to 9999 the result is an invalid QDateTime, which ToDate turns into
// nothing. 2.25 gives 1 January 1900 06:00, and -1.25 gives 29 December 1899 06:00, since the
// fraction counts forward within its day.
QDateTime FromOleDate(double days) {
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) return {};
    // The whole days count from the base date; the fraction is the time of
    // day, also for days before the base.
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    // Rounding can reach a full day: for 1.9999999999 this gives 86400000, one more than a QTime
    // can hold, so the day is carried and the result is day 2 at midnight.
    std::int64_t ms = std::llround(fraction * 86400000.0);
    std::int64_t day = static_cast<std::int64_t>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), QTimeZone::utc());
}

double ToOleDate(const QDateTime& value) {
    const qint64 day = QDate(1899, 12, 30).daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base date the fraction is subtracted to match FromOleDate: 29 December 1899 06:00
    // is day -1 and gives -1.25.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

std::optional<QDateTime> Value::ToDate() const {
    if (auto* d = std::get_if<QDateTime>(&m_v)) return d->isValid() ? std::optional<QDateTime>(*d) : std::nullopt;
    if (auto* d = std::get_if<double>(&m_v)) {
        QDateTime dt = FromOleDate(*d);
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (auto* i = std::get_if<std::int64_t>(&m_v)) {
        QDateTime dt = FromOleDate(static_cast<double>(*i));
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&m_v)) {
        QString text = QString::fromStdString(*s).trimmed();
        if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            if (date.isValid()) dt = QDateTime(date, QTime(0, 0), QTimeZone::utc());
        }
        if (dt.isValid()) return dt;
    }
    return std::nullopt;
}

std::string Value::ToText() const {
    if (auto* b = std::get_if<bool>(&m_v)) return *b ? "True" : "False";
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&m_v)) {
        char buffer[64];
        // Fifteen digits hide the binary rounding of a double: 0.1 prints as "0.1", where
        // seventeen would print 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    if (auto* s = std::get_if<std::string>(&m_v)) return *s;
    if (auto* t = std::get_if<QDateTime>(&m_v)) return t->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
    return {};
}

// ---- TableDataSource

TableDataSource::TableDataSource(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

int TableDataSource::GetFieldCount() {
    return static_cast<int>(m_columns.size());
}
std::int64_t TableDataSource::GetRowCount() {
    return static_cast<std::int64_t>(m_rows.size());
}

bool TableDataSource::GetFieldName(int index, std::string& name) {
    if (index < 0 || index >= GetFieldCount()) return false;
    name = m_columns[static_cast<size_t>(index)].name;
    return true;
}

bool TableDataSource::GetFieldType(int index, FieldType& type) {
    if (index < 0 || index >= GetFieldCount()) return false;
    type = m_columns[static_cast<size_t>(index)].type;
    return true;
}

// Only a bad field index fails. A cursor outside the rows, or a row shorter than the column list,
// still returns true with an empty value.
bool TableDataSource::GetFieldValue(int index, Value& value) {
    if (index < 0 || index >= GetFieldCount()) return false;
    value = Value();
    if (m_row >= 0 && m_row < GetRowCount()) {
        const auto& row = m_rows[static_cast<size_t>(m_row)];
        if (static_cast<size_t>(index) < row.size()) value = row[static_cast<size_t>(index)];
    }
    return true;
}

bool TableDataSource::MoveToFirstRow() {
    m_row = 0;
    return true;
}

// The cursor may step onto the position after the last row, and that step still returns true. With
// two rows it goes 0, 1, 2 and only then returns false, so a loop must ask IsPastLastRow before it
// reads.
bool TableDataSource::MoveToNextRow() {
    if (m_row >= GetRowCount()) return false;
    ++m_row;
    return true;
}

bool TableDataSource::GetRowMark(Value& mark) {
    mark = Value(static_cast<long long>(m_row));
    return true;
}

bool TableDataSource::SetRowMark(const Value& mark) {
    // The mark is the plain row number and its range is not checked here; GetFieldValue tests the
    // cursor before it reads a row.
    if (!mark.IsInteger()) return false;
    m_row = *mark.ToInteger();
    return true;
}

bool TableDataSource::IsPastLastRow() {
    return m_row >= GetRowCount();
}

}  // namespace reng
