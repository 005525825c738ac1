/*
 * Turns the unit's five-byte stamps and low-byte-first words into report dates and numbers, and
 * gives the report base its label tables. KindLabelEntries converts a kind's table on first use
 * and keeps the result, so SetKindLabels can pass on a plain pointer. The mailbox list source sits
 * in one function-local static that SetReportMailboxListSource fills and ReadReportMailboxList
 * calls.
 */
#include "console/reports/kinds/port_common.h"

#include "console/reports/report_base_engine.h"
#include "console/reports/report_field_readers.h"

#include <QDateTime>

#include <deque>
#include <map>
#include <mutex>

namespace reports {

namespace {

MailboxListSource& ListSource() {
    static MailboxListSource source;
    return source;
}

}  // namespace

// A stamp of 24, 3, 5, 14, 30 gives tm_year 124 and tm_mon 2, so 5 March 2024, 14:30. A stamp
// shorter than kDeviceTimeSize is not read and leaves the date and time fields at zero.
CReportDate StampReportDate(std::span<const uint8_t> stamp, bool showTime) {
    std::tm tm{};
    if (stamp.size() >= kDeviceTimeSize) {
        tm.tm_year = 100 + stamp[0];
        tm.tm_mon = stamp[1] - 1;
        tm.tm_mday = stamp[2];
        tm.tm_hour = stamp[3];
        tm.tm_min = stamp[4];
    }
    // A negative value leaves it to the C library to find out whether daylight saving time holds
    // on that date.
    tm.tm_isdst = -1;
    return CReportDate(tm, showTime);
}

ReportValue DeviceTimeValue(Field field) {
    const CReportTimeField time(field);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time.Value()));
}

std::string DeviceTimeText(Field field, bool showTime) {
    const CReportTimeField time(field);
    return CReportDate(time.GetLocalTime(), showTime).GetText();
}

std::string DateParameterText(std::time_t value) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(value)).toString(Qt::ISODate).toStdString();
}

// Low byte first: 0x34, 0x12 gives 0x1234. Neither this nor ReadU32 checks the offset, so the
// caller must test the size before.
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset) {
    // Each byte is widened before its shift, as a top byte of 0x80 or more would otherwise reach
    // the sign bit of an int.
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 | uint32_t{bytes[offset + 2]} << 16 |
           uint32_t{bytes[offset + 3]} << 24;
}

reng::Report* OpenedTemplate(CReport& report) {
    return report.EngineReport();
}

const ReportLabelEntry* KindLabelEntries(std::span<const KindLabel> labels) {
    // The base's table: a marker entry before each new area and section,
    // then the labels; built once per kind table and kept for the run.
    struct Built {
        // A deque, because the entries keep c_str pointers into these strings: a growing vector
        // would move them and leave the pointers of short strings dangling.
        std::deque<std::string> markers;
        std::vector<ReportLabelEntry> entries;
    };
    static std::mutex lock;
    static std::map<const KindLabel*, Built> tables;
    std::lock_guard guard(lock);
    // The key is the table's address alone, so a label table must stay in place and unchanged for
    // the run.
    auto [it, added] = tables.try_emplace(labels.data());
    Built& built = it->second;
    if (added) {
        // Areas and sections count from 1, so the first label always gets a marker before it.
        int32_t area = 0, section = 0;
        for (const KindLabel& label : labels) {
            if (label.area != area || label.section != section) {
                area = label.area;
                section = label.section;
                const std::string& a = built.markers.emplace_back(kLabelMarker + std::to_string(area));
                const std::string& s = built.markers.emplace_back(kLabelMarker + std::to_string(section));
                built.entries.push_back({a.c_str(), s.c_str(), nullptr, 0, nullptr});
            }
            built.entries.push_back({label.text, label.keySection, label.key, label.hook, ""});
        }
        built.entries.push_back({nullptr, nullptr, nullptr, 0, nullptr});
    }
    return built.entries.data();
}

void SetKindLabels(CReport& report, std::span<const KindLabel> labels) {
    report.SetTemplateTexts(KindLabelEntries(labels));
}

void SetReportMailboxListSource(MailboxListSource source) {
    ListSource() = std::move(source);
}

std::vector<uint32_t> ReadReportMailboxList(uint32_t first, uint32_t last) {
    return ListSource() ? ListSource()(first, last) : std::vector<uint32_t>{};
}

}  // namespace reports
