// The custom service report in the real console: chosen in the Reports
// tab's kind list, shown with Show Report, its preview read page by page and
// compared with the custom service data the simulated unit answered.
#include "tests/console/program/inprocess_console.h"

#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/report_kinds.h"
#include "console/reports/viewer/report_viewer.h"
#include "console/text/text_lookup.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kSection[] = "REPORTS.CustomServiceReport";

using Bytes = unitsim::Bytes;

// One 240-byte entry: the record's kind and name, the kind the counters
// report, the access, abandon and total counters and the thirteen choice
// counters c[j] = base + j.
Bytes Entry(uint8_t defined, uint8_t reported, const std::string& name, uint32_t base) {
    Bytes e(240, 0xFF);
    e[0] = defined;
    std::fill(e.begin() + 2, e.begin() + 34, 0xFF);
    std::copy(name.begin(), name.end(), e.begin() + 2);
    const uint8_t stamp[] = {9, 4, 2, 7, 15};
    std::copy(std::begin(stamp), std::end(stamp), e.begin() + 188);
    e[194] = reported;
    auto u16 = [&](size_t at, uint32_t v) {
        e[at] = static_cast<uint8_t>(v);
        e[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto u32 = [&](size_t at, uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    };
    u16(196, base / 10);
    u32(200, base + 1000);
    u32(204, base + 2000);
    for (uint32_t j = 0; j < 13; ++j) u16(208 + 2 * j, base + j);
    e[236] = 0;
    return e;
}

// Period k (0-5) of a time or date service: its name and four bytes (start
// hour or month, start minute or day, end hour or month, end minute or day).
void SetPeriod(Bytes& e, int k, const std::string& name, std::array<uint8_t, 4> bytes) {
    const size_t at = 34 + 25 * static_cast<size_t>(k);
    std::fill(e.begin() + static_cast<long>(at), e.begin() + static_cast<long>(at + 16), 0xFF);
    std::copy(name.begin(), name.end(), e.begin() + static_cast<long>(at));
    std::copy(bytes.begin(), bytes.end(), e.begin() + static_cast<long>(at + 16));
}

class CustomServiceReportProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        std::vector<uint32_t> mailboxes;
        reportData = unitsim::installReportHandlers(unit, mailboxes);
        simulated = &unit;
    }
    std::shared_ptr<unitsim::Reports> reportData;
    unitsim::Simulator* simulated = nullptr;

    // The unit answers the custom service data with these bytes; the kind
    // chosen by keys in the Reports tab's kind list and Show Report clicked,
    // the preview's lines (PreviewLines). The read reached the unit.
    void ShowReport(const Bytes& data, std::vector<std::string>& lines);
    void TearDown() override {
        unitsim::SetCommandLog({});
        InProcessConsole::TearDown();
    }
    std::mutex logLock;
    std::vector<std::string> log;  // the unit's command log while a report is shown
};

// The same unit with its clock set to the 24-hour form.
class CustomServiceReportProgram24h : public CustomServiceReportProgram {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        CustomServiceReportProgram::PrepareUnit(unit);
        std::optional<Bytes> admin = unit.table(0);
        ASSERT_TRUE(admin && admin->size() > kClockFormatAt);
        (*admin)[kClockFormatAt] = 1;
        unit.setTable(0, std::move(*admin));
    }
    static constexpr size_t kClockFormatAt = 3324;  // in the administration table
};

// The texts of the preview's pages, a line for each row of texts on a page
// (left to right, parted by " | ", each text trimmed).
std::vector<std::string> PreviewLines(reng::View& made) {
    std::vector<std::string> lines;
    for (int p = 1; p <= made.PageCount(); ++p) {
        std::map<long, std::vector<const reng::RenderedItem*>> rows;
        for (const reng::RenderedItem& item : made.Page(p).items)
            if (item.kind == reng::ItemKind::Text && !item.text.empty())
                rows[std::lround(item.rect.top())].push_back(&item);
        for (auto& [top, items] : rows) {
            std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
            std::string line;
            for (const reng::RenderedItem* item : items) {
                std::string t = item->text;
                t.erase(t.find_last_not_of(' ') + 1);
                if (t.empty()) continue;
                line += (line.empty() ? "" : " | ") + t;
            }
            lines.push_back(line);
        }
    }
    return lines;
}

std::string DayMonth(int month, int day) {
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return reports::CReportDate(tm, false).GetDayMonthText();
}

}  // namespace

void CustomServiceReportProgram::ShowReport(const Bytes& data, std::vector<std::string>& lines) {
    simulated->setTable(unitsim::kCustomServiceReport, data);
    unitsim::SetCommandLog([this](const std::string& line) {
        std::lock_guard hold(logLock);
        log.push_back(line);
    });

    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    QComboBox* kinds = page->kindCombo();
    const int index = kinds->findText(QString::fromStdString(text::GetSectionText("PARAMETERS", "IDRepCustServ")));
    ASSERT_GE(index, 0);
    QTest::mouseClick(kinds, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return kinds->view()->isVisible(); }, 10000)) << "the list opens";
    QTest::keyClick(kinds->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(kinds->view(), Qt::Key_Down);
    QTest::keyClick(kinds->view(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return kinds->currentIndex() == index; }, 5000));

    lines.clear();
    bool seen = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        seen = true;
        reports::CReportViewControl& view = preview->Viewer().View();
        EXPECT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
        if (reng::View* made = view.PaintableView()) {
            lines = PreviewLines(*made);
            // The periods' headings group nothing the user navigates.
            EXPECT_TRUE(made->GroupTree().empty());
        }
        preview->reject();
    });
    const size_t boxes = Boxes().size();
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return seen; }, 60000));
    ASSERT_TRUE(WaitIdle());
    unitsim::SetCommandLog({});
    EXPECT_EQ(Boxes().size(), boxes) << Boxes().back();
    std::lock_guard hold(logLock);
    EXPECT_NE(std::find(log.begin(), log.end(), "command 0x3 table 28"), log.end())
        << "the report's data was read from the unit";
}

// Services of every kind, one whose two kind bytes disagree, and a time
// service with a period left empty: the preview shows each defined service
// with its counters, the branch rows of its kind in the report's order with
// the counts the unit gave, time periods as times of day (none for the empty
// period) and the period headings only over services that have periods.
TEST_F(CustomServiceReportProgram, ThePreviewShowsEachServicesCountsAsTheUnitGaveThem) {
    std::vector<Bytes> entries(100, Entry(255, 255, "", 0));
    entries[0] = Entry(0, 0, "Main", 10);
    entries[3] = Entry(1, 255, "Week", 20);
    Bytes hours = Entry(2, 2, "Hours", 30);
    SetPeriod(hours, 0, "Morning", {8, 30, 12, 0});
    SetPeriod(hours, 1, "Late", {13, 0, 24, 0});
    SetPeriod(hours, 2, "", {255, 255, 255, 255});
    SetPeriod(hours, 5, "Closed", {255, 255, 255, 255});
    entries[5] = hours;
    Bytes dates = Entry(255, 3, "Dates", 40);
    SetPeriod(dates, 0, "Newyear", {1, 1, 1, 2});
    SetPeriod(dates, 1, "Open", {255, 1, 12, 31});
    entries[7] = dates;
    entries[9] = Entry(4, 4, "Pin", 50);
    entries[11] = Entry(1, 3, "Odd", 60);
    Bytes data;
    for (const Bytes& e : entries) data.insert(data.end(), e.begin(), e.end());

    std::vector<std::string> lines;
    ShowReport(data, lines);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(lines.empty());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    SCOPED_TRACE(all);

    // The lines expected, in the order the report shows them.
    auto t = [](const char* key) { return text::GetSectionText(kSection, key); };
    auto trimmed = [](std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    auto n = [](uint32_t v) { return std::to_string(v); };
    std::vector<std::string> expected;
    auto service = [&](const std::string& name, uint32_t base) {
        expected.push_back(trimmed(t("IDDesc")) + " | " + name);
        expected.push_back(trimmed(text::GetSectionText("REPORTS", "IDAccess")) + " | " + n(base + 1000));
        expected.push_back(trimmed(text::GetSectionText("REPORTS", "IDAbandon")) + " | " + n(base / 10));
    };
    const std::string headings =
        t("IDPeriod") + " | " + t("IDName") + " | " + t("IDFrom") + " | " + t("IDTo") + " | " + t("IDCounts");
    // The menu: keys 1-9, *, 0, #.
    service("Main", 10);
    for (int k = 1; k <= 9; ++k) expected.push_back(n(static_cast<uint32_t>(k)) + " | " + n(10 + k));
    for (auto [key, c] : {std::pair{"*", 10}, {"0", 0}, {"#", 11}})
        expected.push_back(std::string(key) + " | " + n(10 + c));
    // The week days from Monday, Sunday last, then the holiday.
    service("Week", 20);
    for (int i = 1; i <= 7; ++i)
        expected.push_back(trimmed(text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i - 1) + ":") + " | " +
                           n(20 + i % 7));
    expected.push_back("[" + text::GetSectionText("PARAMETERS", "IDHoliday") + "]: | " + n(27));
    // The time periods as times of day; the empty one with its count only.
    service("Hours", 30);
    expected.push_back(headings);
    expected.push_back("[" + t("IDPeriod") + "1]: | Morning | 8:30 AM | 12:00 PM | 30");
    expected.push_back("[" + t("IDPeriod") + "2]: | Late | 1:00 PM | 12:00 AM | 31");
    expected.push_back("[" + t("IDPeriod") + "3]: | 32");
    expected.push_back(trimmed(t("IDOutside")) + " | Closed | 35");
    // The date periods: a start month of 0xFF is not set.
    service("Dates", 40);
    expected.push_back(headings);
    expected.push_back("[" + t("IDPeriod") + " 1]: | Newyear | " + DayMonth(1, 1) + " | " + DayMonth(1, 2) + " | 40");
    expected.push_back("[" + t("IDPeriod") + " 2]: | Open | " + t("IDStartTimeEndTime") + " | " + DayMonth(12, 31) +
                       " | 41");
    expected.push_back(trimmed(t("IDOutside")) + " | 45");
    // The passwords, then no input (c[6]), cancel (c[5]) and fail (c[7]).
    service("Pin", 50);
    const std::string password = text::GetSectionTextWithoutLastWord(kSection, "IDPasswd");
    for (int k = 1; k <= 5; ++k)
        expected.push_back("[" + password + " " + n(static_cast<uint32_t>(k)) + "]: | " + n(50 + k - 1));
    expected.push_back(trimmed(t("IDNoInput")) + " | 56");
    expected.push_back(trimmed(t("IDCancel")) + " | 55");
    expected.push_back(trimmed(t("IDFail")) + " | 57");

    // Each expected line in order, the lines between them free.
    size_t at = 0;
    for (const std::string& e : expected) {
        const auto found = std::find(lines.begin() + static_cast<long>(at), lines.end(), e);
        EXPECT_TRUE(found != lines.end()) << "missing after line " << at << ": " << e;
        if (found != lines.end()) at = static_cast<size_t>(found - lines.begin()) + 1;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), headings), 2) << "headings over the time and date periods only";
    EXPECT_EQ(all.find(text::GetSectionText("REPORTS", "IDNoCustServ")), std::string::npos);
    EXPECT_EQ(all.find("Odd"), std::string::npos) << "a service whose kinds disagree is not shown";
    EXPECT_EQ(all.find("2027"), std::string::npos);
    EXPECT_EQ(all.find(QDate::currentDate().toString("MM/dd/yyyy").toStdString()), std::string::npos)
        << "a period's time shows no date";
}

// No service in use (the one defined has kinds that disagree): the preview
// says that no custom service is defined.
TEST_F(CustomServiceReportProgram, WithNoServiceInUseThePreviewSaysSo) {
    std::vector<Bytes> entries(100, Entry(255, 255, "", 0));
    entries[4] = Entry(1, 3, "Odd", 60);
    Bytes data;
    for (const Bytes& e : entries) data.insert(data.end(), e.begin(), e.end());
    std::vector<std::string> lines;
    ShowReport(data, lines);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(std::find(lines.begin(), lines.end(), text::GetSectionText("REPORTS", "IDNoCustServ")), lines.end());
    for (const std::string& l : lines) EXPECT_EQ(l.find("Odd"), std::string::npos) << l;
}

// A unit that keeps the 24-hour clock: the time periods show their times in
// that form, as the report's other times do.
TEST_F(CustomServiceReportProgram24h, TimePeriodsFollowTheUnitsClockForm) {
    std::vector<Bytes> entries(100, Entry(255, 255, "", 0));
    Bytes hours = Entry(2, 2, "Hours", 30);
    SetPeriod(hours, 0, "Morning", {8, 30, 12, 0});
    SetPeriod(hours, 1, "Late", {13, 0, 24, 0});
    entries[0] = hours;
    Bytes data;
    for (const Bytes& e : entries) data.insert(data.end(), e.begin(), e.end());
    std::vector<std::string> lines;
    ShowReport(data, lines);
    ASSERT_FALSE(HasFatalFailure());
    const std::string period = text::GetSectionText(kSection, "IDPeriod");
    for (const std::string& expected :
         {"[" + period + "1]: | Morning | 08:30 | 12:00 | 30", "[" + period + "2]: | Late | 13:00 | 00:00 | 31"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

// Names as the unit keeps them (bytes of its code page), a date period's
// count beyond 32,767, dates no calendar has and the access-count heading:
// the preview shows the names' letters, the count as the unit gave it,
// "Not Set" for a day the month lacks, and the heading once for each
// service whose branch rows carry no headings of their own.
TEST_F(CustomServiceReportProgram, NamesCountsAndDatesShowAsTheUnitMeantThem) {
    std::vector<Bytes> entries(100, Entry(255, 255, "", 0));
    entries[0] = Entry(0, 0, "Caf\xE9 M\xFCller", 10);
    entries[1] = Entry(1, 1, "Week", 20);
    Bytes dates = Entry(3, 3, "Dates", 40000);
    SetPeriod(dates, 0, "\xC9t\xE9", {4, 31, 5, 1});
    SetPeriod(dates, 1, "Leap", {2, 29, 2, 30});
    SetPeriod(dates, 2, "Autumn", {9, 30, 10, 31});
    entries[2] = dates;
    entries[3] = Entry(4, 4, "Pin", 50);
    Bytes data;
    for (const Bytes& e : entries) data.insert(data.end(), e.begin(), e.end());

    std::vector<std::string> lines;
    ShowReport(data, lines);
    ASSERT_FALSE(HasFatalFailure());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    SCOPED_TRACE(all);

    auto t = [](const char* key) { return text::GetSectionText(kSection, key); };
    std::string description = t("IDDesc");
    description.erase(description.find_last_not_of(' ') + 1);
    const std::string period = "[" + t("IDPeriod") + " ";
    const std::string notSet = t("IDStartTimeEndTime");
    for (const std::string& expected : {
             description + " | Caf\u00e9 M\u00fcller",
             period + "1]: | \u00c9t\u00e9 | " + notSet + " | " + DayMonth(5, 1) + " | 40000",
             period + "2]: | Leap | " + DayMonth(2, 29) + " | " + notSet + " | 40001",
             period + "3]: | Autumn | " + DayMonth(9, 30) + " | " + DayMonth(10, 31) + " | 40002",
         })
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_EQ(all.find("-25536"), std::string::npos);
    // The menu, the day and the password service: one heading each.
    const std::string heading = t("IDAccessCounts");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), heading), 3);
    size_t headings = 0;
    for (size_t at = all.find(heading); at != std::string::npos; at = all.find(heading, at + 1)) ++headings;
    EXPECT_EQ(headings, 3u);
}
