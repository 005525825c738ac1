// The view's Reports page in the real console against the simulated unit:
// choosing a kind, its criteria, showing the report (a mailbox range that
// does not read refused with its text), the windowless run of a scheduled
// job, and clearing a report's data on the unit (answered no, done, refused).
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include "console/shell/commands.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/controls/qt/status_indicator.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/qt/print_dialog.h"
#include "console/reports/viewer/viewer_commands.h"
#include "console/reports/report_fields.h"
#include "console/reports/viewer/report_viewer.h"
#include "console/shell/qt/progress_dialog.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "platform/registry.h"
#include "console/shell/view_logic.h"
#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"
#include "core/codec/cos.h"
#include "core/foundation/coretext.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"
#include "tools/unitsim/handlers_reports_usage.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/wire.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Made {
    std::string kind;
    reports::CReportOutputOptions options;
    size_t bytes = 0;
    bool shown = false;
};

// A report of a test kind: asks the unit for all mailboxes or the range of
// its criteria, and keeps what it was made from and whether it was loaded
// and shown (the real kinds' renderer side is not at hand here).
class RecordingReport : public reports::CReport {
public:
    RecordingReport(std::vector<Made>& log, std::string kind, uint32_t code, const reports::CReportOutputOptions& o,
                    reports::CTwoValueEnumerator& groups)
        : CReport("recording", "recording3.rpt", code, nullptr, groups), m_log(log), m_index(log.size()), m_options(o) {
        m_log.push_back({std::move(kind), o});
    }
    void GetRequest(reports::CReportRequest& request) override {
        CReport::GetRequest(request);
        if (m_options.firstMailbox != 0 || m_options.lastMailbox != 0) {
            request.firstMailbox = m_options.firstMailbox;
            request.lastMailbox = m_options.lastMailbox;
        } else {
            request.allMailboxes = 1;
        }
    }
    void ReadData(std::span<const uint8_t>) override {}
    void Prepare(std::span<const uint8_t> data) override {
        if (duringLoad) duringLoad();
        m_log[m_index].bytes = data.size();
    }
    // Runs on the loading thread before the data is taken (a test's hook).
    static inline std::function<void()> duringLoad;
    bool Show(int) override {
        m_log[m_index].shown = true;
        return true;
    }

private:
    std::vector<Made>& m_log;
    size_t m_index;
    reports::CReportOutputOptions m_options;
};

class ReportsPageProgram : public programtest::InProcessConsole {
protected:
    // The page is shown over kinds of the test's own, which record what
    // became of their reports.
    bool RegistersReportKinds() const override { return false; }
    void PrepareUnit(unitsim::Simulator& unit) override {
        maintenance = unitsim::installMaintenanceHandlers(unit);
        ops = unitsim::installUnitOpsHandlers(unit);
        reportData = unitsim::installReportHandlers(unit, {201, 202, 203, 204, 205});
        unit.setTable(32, unitsim::Bytes(96, 0x11));
    }
    void SetUp() override {
        // Stored page values of an earlier test would choose another kind.
        platform::RegKey::deleteKey(
            platform::RegRoot::CurrentUser,
            std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\GUI");
        // The kinds before the page lists them.
        Add<reports::CMailboxInfoReportDlg>("Mailbox information", "1", unitsim::kCallAccountReport);
        Add<reports::CPortUsageReportDlg>("Port usage", "3", unitsim::kCallAccountReport);
        Add<reports::CFaxCallReportDlg>("Fax calls", "6", 26);
        // A kind that needs the classes of service read from the unit first.
        Add<reports::CCallHandlingReportDlg>("Call handling", "7", unitsim::kCallAccountReport, &classesOfService);
        InProcessConsole::SetUp();
    }
    template <class D>
    void Add(const char* name, const char* key, uint32_t code, reports::CTwoValueEnumerator* groups = nullptr) {
        std::vector<Made>* log = &made;
        std::string kind = name;
        reports::CTwoValueEnumerator* needs = groups ? groups : &reports::CTwoValueEnumerator::None();
        kinds.push_back(std::make_unique<reports::CReportKind>(
            name,
            [log, kind, code, needs](const reports::CReportOutputOptions& o) {
                return std::make_unique<RecordingReport>(*log, kind, code, o, *needs);
            },
            reports::CriteriaDialogFactory<D>(), key));
    }
    reports::CTabReportsParentPage* ReportsPage() {
        if (!ShowPage(radurad::page::kReports)) return nullptr;
        return dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    }
    // Handles the next message box: keeps its text and presses the button of the role.
    void OnNextBox(std::vector<std::string>& texts, QMessageBox::ButtonRole role) {
        OnModal<QMessageBox>([&texts, role](QMessageBox* box) {
            texts.push_back(box->text().toStdString());
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            box->reject();
        });
    }
    size_t Commands(uint32_t code) {
        size_t n = 0;
        for (const auto& e : Unit().transcript())
            if (e.type != unitsim::kData && e.code() == code) ++n;
        return n;
    }

    std::vector<Made> made;
    reports::CTwoValueEnumerator classesOfService{1};
    std::vector<std::unique_ptr<reports::CReportKind>> kinds;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::UnitOps> ops;
    std::shared_ptr<unitsim::Reports> reportData;
};

// A page's own push button as the user finds it by its control: a shaded
// button whose faces cover it whole in the size the page gave it.
void ExpectShadedButtonCoveredWhole(QWidget* page, int id) {
    const QString name = QString("button%1").arg(id);
    auto* button = qobject_cast<radurad::controls::CShadeButtonST*>(page->findChild<QPushButton*>(name));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisible()) << id;
    EXPECT_EQ(QSize(button->Faces().normal.Width(), button->Faces().normal.Height()), button->size()) << id;
    EXPECT_EQ(QSize(button->Faces().hover.Width(), button->Faces().hover.Height()), button->size()) << id;
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << id << ": the caption is cut";
}

}  // namespace

// The Reports tab draws its picture into the rectangle of its control 1274;
// with the picture hidden the page lets it go and draws none.
TEST_F(ReportsPageProgram, TheReportsTabDrawsItsPictureInItsControl) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    auto* page = parent->findChild<reports::ReportPageWidget*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->pictureShown());
    ASSERT_FALSE(page->picture().IsEmpty());
    QWidget* control = page->pictureControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), "picture1274");
    const QRect rect(control->mapTo(page, QPoint(0, 0)), control->size());
    const QImage expected = page->picture().Image().scaled(rect.size()).convertToFormat(QImage::Format_ARGB32);
    // An opaque pixel of the picture, and one outside the picture's colours.
    auto drawnAt = [&](const QPoint& p) { return page->grab().toImage().pixelColor(rect.topLeft() + p); };
    QPoint opaque(-1, -1);
    for (int y = 0; y < expected.height() && opaque.x() < 0; ++y)
        for (int x = 0; x < expected.width() && opaque.x() < 0; ++x)
            if (expected.pixelColor(x, y).alpha() == 255 && expected.pixelColor(x, y) != page->palette().window().color())
                opaque = QPoint(x, y);
    ASSERT_GE(opaque.x(), 0);
    EXPECT_EQ(drawnAt(opaque).rgb(), expected.pixelColor(opaque).rgb());

    page->SetPictureShown(false);
    EXPECT_TRUE(page->picture().IsEmpty());
    EXPECT_NE(drawnAt(opaque).rgb(), expected.pixelColor(opaque).rgb());
    page->SetPictureShown(true);
    EXPECT_FALSE(page->picture().IsEmpty());
}

// The schedule's week day is one of the seven translated day names the
// program filled at its start; a weekly choice of Wednesday is kept by Apply
// and comes back when the console starts again.
TEST_F(ReportsPageProgram, AWeeklyScheduleDayComesBackAfterARestart) {
    auto reportPage = [this]() -> reports::ReportPageWidget* {
        reports::CTabReportsParentPage* parent = ReportsPage();
        return parent ? parent->findChild<reports::ReportPageWidget*>() : nullptr;
    };
    reports::ReportPageWidget* page = reportPage();
    ASSERT_NE(page, nullptr);
    reports::ScheduleAreaControls& area = page->logic().Area();
    ASSERT_EQ(area.weekDays.size(), 7u);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(area.weekDays[static_cast<size_t>(d)],
                  text::GetSectionText("INCODE.OR.GLOBALS", "IDNewMessageCommonTypes0" + std::to_string(d)));
    area.periodChoice = 1;  // weekly
    area.weekDay = 3;  // Wednesday
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    RestartConsole();
    page = reportPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->logic().Area().weekDay, 3);
    EXPECT_EQ(page->logic().Area().periodChoice, 1);
}

TEST_F(ReportsPageProgram, ShowsTheChosenKindsReportFromTheUnitAndRefusesARangeThatDoesNotRead) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ASSERT_EQ(page->kindCombo()->count(), 4);
    EXPECT_EQ(page->kindCombo()->itemText(0), "Mailbox information");
    EXPECT_TRUE(page->showButton()->isEnabled());
    ExpectShadedButtonCoveredWhole(page, 1124);
    ASSERT_EQ(page->shownCriteria(), page->criteriaWidget(0));
    Grab(parent, "reports_page");

    reports::CriteriaDialogWidget* criteria = page->shownCriteria();
    // The range fields are as wide as a mailbox number needs, not the page.
    EXPECT_LT(criteria->firstMailbox()->width(), parent->width() / 4);
    EXPECT_LT(criteria->lastMailbox()->width(), parent->width() / 4);
    EXPECT_FALSE(criteria->visibleRegion().isEmpty()) << "the criteria area shows on the first visit";
    QTest::mouseClick(criteria->range(), Qt::LeftButton, {}, QPoint(6, criteria->range()->height() / 2));
    // A letter typed into the numbers-only field is refused; the field left
    // empty does not read as a mailbox.
    QTest::keyClicks(criteria->firstMailbox(), "x");
    EXPECT_EQ(criteria->firstMailbox()->text(), "");
    QTest::keyClicks(criteria->lastMailbox(), "205");
    std::vector<std::string> texts;
    OnNextBox(texts, QMessageBox::AcceptRole);
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(text::GetSectionText("REPORTS.Errors", "IDErrorMbxRange")), std::string::npos);
    EXPECT_TRUE(made.empty()) << "no report is made";
    const size_t readsBefore = Commands(unitsim::pa::Read);

    QTest::keyClicks(criteria->firstMailbox(), "201");
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !made.empty() && made.back().shown; }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].kind, "Mailbox information");
    EXPECT_EQ(made[0].options.firstMailbox, 201);
    EXPECT_EQ(made[0].options.lastMailbox, 205);
    EXPECT_EQ(made[0].options.flags, 0u);
    EXPECT_GT(made[0].bytes, 0u) << "the unit's data was loaded before the report was shown";
    EXPECT_GT(Commands(unitsim::pa::Read), readsBefore);

    // Another kind: its own criteria and its graph choice reach the report.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 1));
    ASSERT_EQ(page->shownCriteria(), page->criteriaWidget(1));
    EXPECT_TRUE(page->criteriaWidget(0)->isHidden());
    ASSERT_TRUE(testsupport::ChooseComboItem(page->shownCriteria()->viewCombo(), 1));
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return made.size() == 2 && made.back().shown; }));
    EXPECT_EQ(made[1].options.flags, reports::CReportOutputOptions::kKindOption);
    Grab(parent, "reports_page_port_usage");
}

TEST_F(ReportsPageProgram, AScheduledRunShowsTheEntrysReportAndFaxCallsEvenWithoutData) {
    reports::CTabReportPage page(Document(), nullptr);
    const reports::CReportOutputOptions all{0, 0, 0, reports::CReportOutputOptions::kAllMailboxes};
    page.GenerateReport(-1, &all, 0);
    page.GenerateReport(4, &all, 0);
    EXPECT_TRUE(made.empty());
    ASSERT_EQ(page.CriteriaTable().size(), 4u);

    bool waitCursor = false;
    RecordingReport::duringLoad = [&] {
        waitCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    page.GenerateReport(1, &all, 0);
    RecordingReport::duringLoad = nullptr;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].kind, "Port usage");
    EXPECT_TRUE(made[0].shown);
    EXPECT_TRUE(waitCursor) << "the run shows the wait cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and ends it";

    // The unit refuses the fax call data: the fetch fails with its message,
    // the report is shown all the same.
    reportData->with([](unitsim::ReportsState& s) { s.refused.insert(26); });
    std::vector<std::string> texts;
    OnNextBox(texts, QMessageBox::AcceptRole);
    page.GenerateReport(2, &all, 0);
    // The fetch's message comes from the worker once its window has closed.
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 1; }));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].kind, "Fax calls");
    EXPECT_TRUE(made[1].shown);
    EXPECT_EQ(made[1].bytes, 0u);
    EXPECT_EQ(texts.size(), 1u);

    // Any other kind whose data the unit refuses is not shown.
    reportData->with([](unitsim::ReportsState& s) { s.refused.insert(unitsim::kCallAccountReport); });
    OnNextBox(texts, QMessageBox::AcceptRole);
    page.GenerateReport(1, &all, 0);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2; }));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(made.size(), 3u);
    EXPECT_FALSE(made[2].shown);
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(ReportsPageProgram, CancellingWhileTheDataLoadsShowsNothingAndTheLoadEndsOnItsOwn) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 1));
    radurad::CRaduradDoc* doc = Document();
    std::atomic<bool> loaded{false};
    RecordingReport::duringLoad = [doc, &loaded] {
        // The progress window goes while the load still runs.
        doc->CloseInfoProgress(true);
        std::this_thread::sleep_for(300ms);
        loaded = true;
    };
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return loaded.load(); }));
    ASSERT_TRUE(WaitIdle());
    RecordingReport::duringLoad = nullptr;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].shown) << "a cancelled run opens no viewer";
    // The report lived on until the load had let go of it.
    ASSERT_TRUE(WaitFor([&] { return made[0].bytes > 0; }));
}

// While the report's data loads, the progress window shows its indicator
// with the page's text, blinking (arrow and empty face in turn) until the
// load ends.
TEST_F(ReportsPageProgram, TheLoadingWindowsIndicatorBlinksWhileTheDataLoads) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 1));
    std::atomic<bool> blinked{false};
    RecordingReport::duringLoad = [&blinked] {
        // The load lasts until the window has blinked (or a bound passes).
        for (int i = 0; i < 1000 && !blinked; ++i) std::this_thread::sleep_for(20ms);
    };
    QString text;
    bool arrow = false, off = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* w = qobject_cast<radurad::ProgressDialogWidget*>(QApplication::activeModalWidget());
        if (!w || !w->indicator()->isVisible()) return;
        text = w->indicator()->text();
        const int state = w->indicator()->GetState();
        arrow = arrow || state == controls::StatusState::kRunning;
        off = off || state == controls::StatusState::kRunningOff;
        if (arrow && off) blinked = true;
    });
    watch.start(100);
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !made.empty() && made.back().shown; }, 30000));
    watch.stop();
    ASSERT_TRUE(WaitIdle());
    RecordingReport::duringLoad = nullptr;
    EXPECT_EQ(text.toStdString(), text::GetSectionText("REPORTS", "IDGenerationProgressReport"));
    EXPECT_TRUE(blinked.load()) << "the running step blinks";
}

// The unit keeps silent when a report's data is read: the progress window
// shows its Cancel, and the user's Cancel or Escape ends the read at once
// (not at the receive time-out of minutes); no viewer opens and no failure
// is shown, and the next report is read and shown as usual.
TEST_F(ReportsPageProgram, TheUserEndsAReportReadTheUnitNeverAnswers) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 1));
    struct Case {
        const char* name;
        void (*end)(radurad::ProgressDialogWidget*);
    };
    const Case cases[] = {
        {"Cancel", [](radurad::ProgressDialogWidget* w) { QTest::mouseClick(w->cancel(), Qt::LeftButton); }},
        {"Escape", [](radurad::ProgressDialogWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = Boxes().size();
        const size_t reads = Commands(unitsim::pa::Read);
        unitsim::Faults silent;
        silent.silent = true;
        Unit().setFaults(silent);
        bool ended = false;
        OnModal<radurad::ProgressDialogWidget>([&](radurad::ProgressDialogWidget* w) {
            QPointer<radurad::ProgressDialogWidget> window(w);
            ASSERT_TRUE(WaitFor([&] { return Commands(unitsim::pa::Read) > reads; }, 20000));
            ASSERT_TRUE(WaitFor([&] { return window && window->cancel()->isVisible(); }, 10000));
            c.end(w);
            ASSERT_TRUE(WaitFor([&] { return !window || !window->isVisible(); }, 20000));
            ended = true;
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return ended; }, 30000));
        Unit().setFaults({});
        ASSERT_TRUE(WaitIdle());
        ASSERT_FALSE(made.empty());
        EXPECT_FALSE(made.back().shown) << "a cancelled read opens no viewer";
        EXPECT_EQ(made.back().bytes, 0u);
        EXPECT_EQ(Boxes().size(), boxes) << "a cancel is no failure to show";
        EXPECT_TRUE(Document()->IsConnected());
    }
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return made.back().shown; }));
    EXPECT_GT(made.back().bytes, 0u);
}

TEST_F(ReportsPageProgram, AReportWhoseTablesCannotBeReadIsNotShown) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ops->with([](unitsim::UnitOpsState& s) { s.refusedTables.insert({2, unitsim::kNoKey}); });
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 3));
    std::vector<std::string> texts;
    // The failed read says so, then the page says the report cannot be made.
    OnNextBox(texts, QMessageBox::AcceptRole);
    OnNextBox(texts, QMessageBox::AcceptRole);
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(texts[1].find(text::GetSectionText("REPORTS.Errors", "IDErrorReportRead")), std::string::npos)
        << texts[1];
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].kind, "Call handling");
    EXPECT_FALSE(made[0].shown);
    EXPECT_EQ(made[0].bytes, 0u) << "nothing was loaded";
}

TEST_F(ReportsPageProgram, ClearsTheChosenReportOnTheUnitOnlyWhenConfirmedAndShowsARefusal) {
    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(parent->tabs()->ActivateTab(1));
    reports::ReportClearPageWidget* clear = parent->clearPage();
    ASSERT_TRUE(clear->clearButton()->isEnabled());
    ExpectShadedButtonCoveredWhole(clear, 1388);
    ASSERT_TRUE(testsupport::ChooseComboItem(clear->reportCombo(), 7));
    EXPECT_EQ(clear->descriptionLabel()->text().toStdString(), radurad::T("IDNewMessageTabReportClearPage19"));
    Grab(parent, "reports_clear_page");

    std::vector<std::string> texts;
    OnNextBox(texts, QMessageBox::NoRole);
    QTest::mouseClick(clear->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], radurad::T("IDMsgtabreportclearpage_cpp1"));
    EXPECT_EQ(Commands(unitsim::pa::ReportClear), 0u) << "answered no: nothing is sent";

    OnNextBox(texts, QMessageBox::YesRole);
    QTest::mouseClick(clear->clearButton(), Qt::LeftButton);
    auto sent = Unit().waitForCommand(unitsim::pa::ReportClear, 10s);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->word(1), 32u) << "hourly statistics";
    ASSERT_TRUE(WaitIdle());

    // A refusal of the unit is shown with its translated text.
    ops->with([](unitsim::UnitOpsState& s) { s.refused.insert(unitsim::pa::ReportClear); });
    ASSERT_TRUE(testsupport::ChooseComboItem(clear->reportCombo(), 8));
    texts.clear();
    OnNextBox(texts, QMessageBox::YesRole);
    OnNextBox(texts, QMessageBox::AcceptRole);
    const size_t from = Unit().transcriptSize();
    QTest::mouseClick(clear->clearButton(), Qt::LeftButton);
    auto refused = Unit().waitForCommand(unitsim::pa::ReportClear, 10s, from);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->word(1), 33u) << "e-mail";
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2; }));
    EXPECT_NE(texts[1].find(radurad::T("IDExceptRaduradDoc_cpp87")), std::string::npos) << texts[1];
    ASSERT_TRUE(WaitIdle());
}

// Off line with a parameter file there is no unit to read or clear: the
// Reports tab's Show Report and the clear page's button are disabled from
// the start, and a click on either sends nothing.
TEST_F(ReportsPageProgram, OffLineWithAParameterFileShowAndClearAreDisabled) {
    AnswerBox(text::GetTranslatedText("IDMsgRaduradView_cpp14"), "IDYES");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kFileNew));
    ASSERT_TRUE(WaitIdle());
    const size_t sentBefore = Unit().transcript().size();

    reports::CTabReportsParentPage* parent = ReportsPage();
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->showButton()->isEnabled());
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(made.empty()) << "no report was made";

    ASSERT_TRUE(parent->tabs()->ActivateTab(1));
    reports::ReportClearPageWidget* clear = parent->clearPage();
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->clearButton()->isEnabled());
    QTest::mouseClick(clear->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            ADD_FAILURE() << "a box: " << box->text().toStdString();
    EXPECT_EQ(Unit().transcript().size(), sentBefore) << "nothing reached the unit";
}

namespace {

// The Reports page over the program's own report kinds, as a user meets it.
class ReportsPageKinds : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        maintenance = unitsim::installMaintenanceHandlers(unit);
        ops = unitsim::installUnitOpsHandlers(unit);
        std::vector<uint32_t> mailboxes;
        for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n)
            mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        reportData = unitsim::installReportHandlers(unit, mailboxes);
        unitsim::installPortReportHandlers(unit, mailboxes);
        unitsim::installUsageReportHandlers(unit, mailboxes);
        // The unit's administration table: dialled numbers of ten digits
        // and more are long-distance calls.
        if (std::optional<unitsim::Bytes> admin = unit.table(0); admin && admin->size() > kLongDistanceLengthAt) {
            (*admin)[kLongDistanceLengthAt] = kLongDistanceLength;
            unit.setTable(0, std::move(*admin));
        }
        simulated = &unit;
    }
    static constexpr size_t kLongDistanceLengthAt = 4956;
    static constexpr uint8_t kLongDistanceLength = 10;
    void SetUp() override {
        // A first visit: no stored kind or criteria.
        platform::RegKey::deleteKey(
            platform::RegRoot::CurrentUser,
            std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\GUI");
        InProcessConsole::SetUp();
    }
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::UnitOps> ops;
    std::shared_ptr<unitsim::Reports> reportData;
    unitsim::Simulator* simulated = nullptr;
};

}  // namespace

namespace {

// The kind of the given display text chosen as a user does: a click opens
// the kind list, Home and Down walk it to the kind and Return takes it.
void ChooseKindByKeys(reports::ReportPageWidget* page, const std::string& name) {
    QComboBox* kinds = page->kindCombo();
    const int index = kinds->findText(QString::fromStdString(name));
    ASSERT_GE(index, 0) << name;
    QTest::mouseClick(kinds, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds->view()->isVisible(); }, 10000)) << "the list opens";
    QTest::keyClick(kinds->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(kinds->view(), Qt::Key_Down);
    QTest::keyClick(kinds->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(kinds->currentIndex(), index);
    ASSERT_NE(page->shownCriteria(), nullptr) << "the kind's criteria are shown";
}

// The texts of one column of a shown report's detail records, in order.
std::vector<std::string> ShownColumn(const reng::DetailRecords& records, const std::string& column) {
    std::vector<std::string> out;
    const auto at = std::find(records.columns.begin(), records.columns.end(), column);
    if (at == records.columns.end()) return {"no column " + column};
    for (const auto& row : records.texts) out.push_back(row.at(static_cast<size_t>(at - records.columns.begin())));
    return out;
}

}  // namespace

// The mailbox information kind picked on a first visit shows its criteria
// (all mailboxes chosen, range fields as wide as a mailbox number) and its
// report is made from them; the custom service kind shows its description.
TEST_F(ReportsPageKinds, TheMailboxInformationKindShowsItsCriteriaAndMakesItsReport) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    QComboBox* kinds = page->kindCombo();

    for (const char* key : {"IDRepCustServ", "IDRepMbxInfo1"}) {
        SCOPED_TRACE(key);
        const int index = kinds->findText(QString::fromStdString(text::GetSectionText("PARAMETERS", key)));
        ChooseKindByKeys(page, text::GetSectionText("PARAMETERS", key));
        ASSERT_FALSE(HasFatalFailure());
        reports::CriteriaDialogWidget* criteria = page->shownCriteria();
        ASSERT_NE(criteria, nullptr) << "the criteria area is empty";
        EXPECT_EQ(criteria, page->criteriaWidget(index));
        EXPECT_FALSE(criteria->visibleRegion().isEmpty());
        EXPECT_FALSE(criteria->description()->text().isEmpty());
    }
    reports::CriteriaDialogWidget* criteria = page->shownCriteria();
    ASSERT_NE(criteria->allMailboxes(), nullptr);
    EXPECT_TRUE(criteria->allMailboxes()->isChecked());
    EXPECT_FALSE(criteria->range()->isChecked());
    for (QLineEdit* edit : {criteria->firstMailbox(), criteria->lastMailbox()}) {
        EXPECT_TRUE(edit->isVisible());
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("999")));
        EXPECT_LT(edit->width(), parent->width() / 4) << "a mailbox number field, not the page's width";
    }
    Grab(parent, "reports_mailbox_information");

    // Show Report with the criteria as they stand, then with a range.
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    };
    const Case cases[] = {{"all mailboxes", nullptr, nullptr}, {"range", "101", "105"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.first) {
            QTest::mouseClick(criteria->range(), Qt::LeftButton, {}, QPoint(6, criteria->range()->height() / 2));
            QTest::keyClicks(criteria->firstMailbox(), c.first);
            QTest::keyClicks(criteria->lastMailbox(), c.last);
        }
        const size_t boxes = Boxes().size();
        bool shown = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            shown = true;
            // Closed at once, while its pages may still be being made: the
            // page-making thread must not wait for this thread.
            preview->reject();
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
        ASSERT_TRUE(WaitIdle());
        const std::vector<std::string> texts = Boxes();
        EXPECT_EQ(texts.size(), boxes) << texts.back();
    }
}

// The mailbox information report as the preview shows it: its labels read
// as written, and a mailbox without a custom service shows none rather than
// the unit's 255.
TEST_F(ReportsPageKinds, TheMailboxInformationPreviewShowsLabelsAndCustomServicesAsTheUserReadsThem) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    ChooseKindByKeys(page, text::GetSectionText("PARAMETERS", "IDRepMbxInfo1"));
    ASSERT_FALSE(HasFatalFailure());
    std::vector<reng::RenderedItem> items;  // the first page's texts
    bool shown = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        reports::CReportViewControl& view = preview->Viewer().View();
        ASSERT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
        reng::View* made = view.PaintableView();
        ASSERT_NE(made, nullptr);
        for (const reng::RenderedItem& item : made->Page(1).items)
            if (item.kind == reng::ItemKind::Text) items.push_back(item);
        // No page shows a label the language file lacks (the personal
        // custom service, toll saver and e-mail schedule stand on the last).
        for (int n = 1; n <= made->PageCount(); ++n)
            for (const reng::RenderedItem& item : made->Page(n).items)
                EXPECT_EQ(item.text.find("not found ***"), std::string::npos) << "page " << n << ": " << item.text;
        Grab(preview, "mailbox_information_preview");
        preview->reject();
    });
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());

    const std::string section = "REPORTS.MailboxInformationReport";
    const std::string classOfService = text::GetSectionText(section, "IDCOS");
    EXPECT_EQ(classOfService, "Class of Service :");
    bool labelled = false;
    for (const reng::RenderedItem& item : items) {
        labelled = labelled || item.text == classOfService;
        EXPECT_EQ(item.text.find("Class of  "), std::string::npos) << item.text;
    }
    EXPECT_TRUE(labelled);
    // The value beside each custom service label (same line, to its right):
    // the call transfer status's and the two handling sets' services.
    size_t labels = 0;
    for (const std::string& label :
         {text::GetSectionText("REPORTS", "IDCallTransStat"), text::GetSectionText(section, "IDTransfCstm")})
        for (const reng::RenderedItem& name : items) {
            if (name.text != label) continue;
            ++labels;
            for (const reng::RenderedItem& value : items)
                if (value.rect.top() == name.rect.top() && value.rect.left() > name.rect.right())
                    EXPECT_NE(value.text, "255") << label;
        }
    EXPECT_GE(labels, 3u) << "the custom service fields are on the first page";

    // The words the mailbox page shows, not the record's codes, beside their
    // labels; the print gives the same (ReportPrintProgram).
    auto beside = [&](const std::string& label) {
        for (const reng::RenderedItem& name : items) {
            if (name.text != label) continue;
            for (const reng::RenderedItem& value : items)
                if (value.rect.top() == name.rect.top() && value.rect.left() > name.rect.right()) return value.text;
        }
        return std::string("no ") + label;
    };
    constexpr char kLogin[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
    const std::string lamp = beside(text::GetSectionText("REPORTS", "IDMsgWaitLamp"));
    EXPECT_TRUE(lamp == text::GetSectionListItem(kLogin, "IDEnableDisable", 0) ||
                lamp == text::GetSectionListItem(kLogin, "IDEnableDisable", 1))
        << lamp;
    const std::string noAnswer = beside(text::GetSectionText("REPORTS", "IDNoAnsTime"));
    EXPECT_TRUE(noAnswer == text::GetSectionText("PARAMETERS.ENUM", "IDMbxNoAnswerTime_Enum1") ||
                (!noAnswer.empty() && noAnswer != "0" &&
                 noAnswer.find_first_not_of("0123456789") == std::string::npos))
        << noAnswer;
    // The notification schedule's seven headings stand side by side.
    std::vector<const reng::RenderedItem*> headings;
    for (const reng::RenderedItem& item : items)
        if (item.objectName.rfind("L_1_", 0) == 0) headings.push_back(&item);
    ASSERT_EQ(headings.size(), 7u);
    for (size_t i = 1; i < headings.size(); ++i) {
        EXPECT_EQ(headings[i]->rect.top(), headings[0]->rect.top()) << headings[i]->text;
        EXPECT_GT(headings[i]->rect.left(), headings[i - 1]->rect.left()) << headings[i]->text;
    }
}


// The mailbox kinds whose rows the preview serves from the unit's data: each
// chosen by keys in the kind list and shown with Show Report for all
// mailboxes; the report's rows are the records the unit holds for its
// mailboxes (message status, subscriber setup, security information, and
// the calls of the call account report by mailbox).
TEST_F(ReportsPageKinds, EachMailboxKindChosenByKeysShowsTheUnitsRecords) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    std::vector<uint32_t> mailboxes;
    std::vector<std::string> numbers;
    for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n) {
        mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        numbers.push_back(std::to_string(mailboxes.back()));
    }
    // The records of the report the preview shows for the kind, the titles
    // of its first-level groups and the texts of its objects on all pages.
    std::vector<std::string> groups;
    std::map<std::string, std::vector<std::string>> texts;
    std::map<std::string, std::vector<std::string>> bars;  // a chart's bars by their names
    auto shown = [&](const std::string& name, int viewChoice = -1) -> reng::DetailRecords {
        ChooseKindByKeys(page, name);
        if (HasFatalFailure()) return {};
        reports::CriteriaDialogWidget* criteria = page->shownCriteria();
        if (viewChoice >= 0) EXPECT_TRUE(testsupport::ChooseComboItem(criteria->viewCombo(), viewChoice)) << name;
        if (criteria->allMailboxes()) EXPECT_TRUE(criteria->allMailboxes()->isChecked()) << name;
        reng::DetailRecords records;
        bool seen = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            seen = true;
            reports::CReportViewControl& view = preview->Viewer().View();
            EXPECT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
            groups.clear();
            texts.clear();
            bars.clear();
            if (reng::View* made = view.PaintableView()) {
                records = made->Records();
                for (const reng::GroupNode& g : made->GroupTree()) groups.push_back(g.title);
                for (int p = 1; p <= made->PageCount(); ++p)
                    for (const reng::RenderedItem& item : made->Page(p).items) {
                        if (item.kind == reng::ItemKind::Text && !item.objectName.empty())
                            texts[item.objectName].push_back(item.text);
                        if (item.kind == reng::ItemKind::Bar) bars[item.objectName].push_back(item.text);
                    }
            }
            std::string shot = name;
            for (char& c : shot)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            Grab(preview, shot);
            preview->reject();
        });
        const size_t boxes = Boxes().size();
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return seen; }, 60000)) << name;
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(Boxes().size(), boxes) << name << ": " << (Boxes().empty() ? "" : Boxes().back());
        return records;
    };

    // All mailboxes chosen: the heading names them and shows no range.
    auto expectNoRange = [&] {
        const std::vector<std::string> heading{text::GetSectionText("REPORTS.CallAccountReport", "IDRangeAll")};
        EXPECT_EQ(texts["MbxRange"], heading);
        // (Other objects of some templates share the names of the range's
        // parts: the range shows neither the numbers 0 nor the particle.)
        std::string to = text::GetSectionText("REPORTS", "IDTo4");
        for (const char* part : {"First", "To", "Last"})
            for (std::string t : texts[part]) {
                t.erase(0, t.find_first_not_of(' '));
                t.erase(t.find_last_not_of(' ') + 1);
                EXPECT_TRUE(t != "0" && t != to) << part << ": " << t;
            }
    };
    {
        SCOPED_TRACE("message status");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepMsgStat"));
        EXPECT_EQ(ShownColumn(r, "MailboxNo"), numbers);
        std::vector<std::string> last;
        for (uint32_t m : mailboxes) last.push_back(unitsim::sampleStatus(m).lastName);
        EXPECT_EQ(ShownColumn(r, "LastName"), last);
        expectNoRange();
    }
    {
        SCOPED_TRACE("subscriber setup");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepSubSetup1"));
        EXPECT_EQ(ShownColumn(r, "Mailbox"), numbers);
        // The password, the owner's name and each greeting in words: a
        // recorded one says so, one not recorded shows nothing.
        constexpr char kSetup[] = "REPORTS.SubscriberSetupReport";
        const std::string recorded = text::GetSectionText("REPORTS.CustomServiceReport", "IDRec");
        std::vector<std::string> last, password, ownName, accessed;
        std::vector<std::vector<std::string>> greetings(8);
        for (uint32_t m : mailboxes) {
            const unitsim::SubscriberStatus s = unitsim::sampleSubscriber(m);
            last.push_back(s.lastName);
            password.push_back(text::GetSectionText(kSetup, s.passwordChanged ? "IDChanged" : "IDDefault"));
            ownName.push_back(s.ownName ? recorded : "");
            for (size_t g = 0; g < 8; ++g) greetings[g].push_back(s.greetings[g] ? recorded : "");
            accessed.push_back(s.lastAccess[1] ? "accessed" : "");
        }
        EXPECT_EQ(ShownColumn(r, "Last"), last);
        EXPECT_EQ(ShownColumn(r, "Password"), password);
        EXPECT_EQ(ShownColumn(r, "OwnName"), ownName);
        for (size_t g = 0; g < 8; ++g) EXPECT_EQ(ShownColumn(r, "G" + std::to_string(g)), greetings[g]) << g;
        // All mailboxes asked for: the header says so instead of a range
        // of 0 to 0.
        const std::string all = text::GetSectionTextInParentheses("REPORTS.CallAccountReport", "IDRangeAll");
        ASSERT_EQ(texts["AllMailboxes"].size(), 1u);
        EXPECT_NE(texts["AllMailboxes"][0].find(all), std::string::npos) << texts["AllMailboxes"][0];
        // The heading's words before it do not say it again.
        for (const std::string& before : texts["MbxRangeAll"])
            EXPECT_EQ(before.find(all), std::string::npos) << "said twice: " << before;
        EXPECT_TRUE(texts["MbxRange"].empty() && texts["To"].empty()) << "no range line";
        std::vector<std::string> shownAccess = ShownColumn(r, "LastAccess");
        for (std::string& t : shownAccess) t = t.empty() ? "" : "accessed";
        EXPECT_EQ(shownAccess, accessed) << "a mailbox never accessed shows no date";
    }
    {
        SCOPED_TRACE("security information");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepSecInfo1"));
        EXPECT_EQ(ShownColumn(r, "Mailbox"), numbers);
        // The failures' share of the accesses, in percent with a decimal;
        // none for a mailbox never accessed.
        std::vector<std::string> total, login, fail, percent;
        for (uint32_t m : mailboxes) {
            const unitsim::SecurityInfo s = unitsim::sampleSecurity(m);
            total.push_back(std::to_string(s.accessTotal));
            login.push_back(std::to_string(s.noLogin));
            fail.push_back(std::to_string(s.passwordFailures));
            char share[32] = "";
            if (s.accessTotal) std::snprintf(share, sizeof share, "%.1f", 100.0 * s.passwordFailures / s.accessTotal);
            percent.push_back(share);
        }
        EXPECT_EQ(ShownColumn(r, "Total"), total);
        EXPECT_EQ(ShownColumn(r, "Login"), login);
        EXPECT_EQ(ShownColumn(r, "Fail"), fail);
        EXPECT_EQ(ShownColumn(r, "FailPercent"), percent);
        const std::string all = text::GetSectionTextInParentheses("REPORTS.CallAccountReport", "IDRangeAll");
        ASSERT_EQ(texts["AllMailboxes"].size(), 1u);
        EXPECT_NE(texts["AllMailboxes"][0].find(all), std::string::npos) << texts["AllMailboxes"][0];
        // The heading's words before it do not say it again.
        for (const std::string& before : texts["MbxRangeAll"])
            EXPECT_EQ(before.find(all), std::string::npos) << "said twice: " << before;
        EXPECT_TRUE(texts["MbxRange"].empty() && texts["To"].empty()) << "no range line";
    }
    {
        SCOPED_TRACE("call account by mailbox");
        const reng::DetailRecords r = shown(text::GetSectionText("REPORTS.CallAccountReport", "IDCallAccReportMbx"));
        std::multiset<std::string> dialled, shownDialled;
        for (uint32_t m : mailboxes)
            for (const unitsim::ReportCall& call : unitsim::sampleCalls(m)) dialled.insert(call.dialled);
        for (const std::string& t : ShownColumn(r, "OutDialNo"))
            if (!t.empty()) shownDialled.insert(t);
        EXPECT_EQ(shownDialled, dialled);
        EXPECT_EQ(r.texts.size(), dialled.size()) << "the rows without a call show no line";
        // Every listed mailbox has its group, also one without calls.
        EXPECT_EQ(groups, numbers);
        // As a graph, each mailbox's chart has a bar for each port, once
        // (a port with calls is not drawn again beside the empty one).
        shown(text::GetSectionText("REPORTS.CallAccountReport", "IDCallAccReportMbx"), 1);
        std::vector<std::string> bars, everyPort;
        const std::vector<std::string>& chart = texts["ConnectChart"];
        for (size_t i = 0; i < chart.size(); i += 2) bars.push_back(chart[i]);
        for (size_t m = 0; m < mailboxes.size(); ++m)
            for (int p = 1; p <= 24; ++p) everyPort.push_back(std::to_string(p));
        EXPECT_EQ(bars, everyPort);
        EXPECT_EQ(groups, numbers);

        SCOPED_TRACE("call account by port");
        const reng::DetailRecords byPort =
            shown(text::GetSectionText("REPORTS.CallAccountReport", "IDCallAccReportPort"));
        std::multiset<std::string> portDialled;
        for (const std::string& t : ShownColumn(byPort, "OutDialNo"))
            if (!t.empty()) portDialled.insert(t);
        EXPECT_EQ(portDialled, dialled);
        std::vector<std::string> ports;
        for (int p = 1; p <= 24; ++p) ports.push_back(std::to_string(p));
        EXPECT_EQ(groups, ports) << "every port has its group";
    }
    {
        // The Type column says local or long distance in words; each port's
        // footer and the report's end count the local and the long-distance
        // calls and add up their connect times.
        // The unit's administration table says which numbers are long
        // distance (PrepareUnit).
        SCOPED_TRACE("call account by port: local and long distance");
        // Shown as a graph too (the second view choice).
        const reng::DetailRecords byPort =
            shown(text::GetSectionText("REPORTS.CallAccountReport", "IDCallAccReportPort"), 1);
        const std::string local = text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLocal");
        const std::string distant = text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLong");
        std::map<std::string, std::string> wordOf;  // dialled number -> its type's word
        long localCalls = 0, longCalls = 0, localTime = 0, longTime = 0;
        for (uint32_t m : mailboxes)
            for (const unitsim::ReportCall& call : unitsim::sampleCalls(m)) {
                const bool isLong = call.dialled.size() >= kLongDistanceLength;
                wordOf[call.dialled] = isLong ? distant : local;
                (isLong ? longCalls : localCalls) += 1;
                (isLong ? longTime : localTime) += static_cast<long>(call.connectTime);
            }
        ASSERT_GT(localCalls, 0);
        ASSERT_GT(longCalls, 0);
        const std::vector<std::string> dialledShown = ShownColumn(byPort, "OutDialNo");
        const std::vector<std::string> typeShown = ShownColumn(byPort, "CallType");
        ASSERT_EQ(dialledShown.size(), typeShown.size());
        for (size_t i = 0; i < dialledShown.size(); ++i)
            if (!dialledShown[i].empty()) EXPECT_EQ(typeShown[i], wordOf[dialledShown[i]]) << dialledShown[i];
        const auto sum = [&](const char* object) {
            long total = 0;
            for (const std::string& t : texts[object]) total += t.empty() ? 0 : std::stol(t);
            return total;
        };
        EXPECT_EQ(texts["PartialLocal"].size(), 24u) << "a local line in each port's footer";
        EXPECT_EQ(texts["PartialLong"].size(), 24u) << "a long-distance line in each port's footer";
        EXPECT_EQ(sum("GroupCallsLocal"), localCalls);
        EXPECT_EQ(sum("GroupCallsLong"), longCalls);
        EXPECT_EQ(sum("ConnectSumLocal"), localTime);
        EXPECT_EQ(sum("ConnectSumLong"), longTime);
        EXPECT_EQ(texts["TotalLocCallouts"].size(), 1u);
        EXPECT_EQ(texts["TotalLongDistCallouts"].size(), 1u);
        EXPECT_EQ(texts["TotalCallsLocal"], std::vector<std::string>{std::to_string(localCalls)});
        EXPECT_EQ(texts["TotalCallsLong"], std::vector<std::string>{std::to_string(longCalls)});
        EXPECT_EQ(texts["TotalConnectLocal"], std::vector<std::string>{std::to_string(localTime)});
        EXPECT_EQ(texts["TotalConnectLong"], std::vector<std::string>{std::to_string(longTime)});
        // The graph plots what its title says: each port's share of the
        // connect time, in percent.
        EXPECT_EQ(texts["GraphTitle"],
                  std::vector<std::string>{text::GetSectionText("REPORTS.PortUsageReport", "IDGraphTime")});
        const std::vector<std::string>& chart = texts["ConnectChart"];
        ASSERT_EQ(chart.size(), 48u) << "a label and a value for each port";
        double percent = 0;
        for (size_t i = 1; i < chart.size(); i += 2) {
            ASSERT_TRUE(chart[i].ends_with('%')) << chart[i];
            percent += std::stod(chart[i]);
        }
        EXPECT_NEAR(percent, 100.0, 0.05 * 24);
    }
    {
        // Each port's share of the whole connect time, in percent.
        SCOPED_TRACE("port usage");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepPortUsage1"));
        const unitsim::PortUsage usage = unitsim::samplePortUsage();
        double whole = 0;
        for (const unitsim::PortCounters& p : usage.ports) whole += p.connectTime;
        std::vector<std::string> shares;
        for (const unitsim::PortCounters& p : usage.ports) {
            char share[32];
            std::snprintf(share, sizeof share, "%.1f", 100.0 * p.connectTime / whole);
            shares.push_back(share);
        }
        EXPECT_EQ(ShownColumn(r, "ConnectPercent"), shares);
        EXPECT_EQ(texts["HeadPercent"].size(), 1u) << "the column has its heading";

        // Shown as a graph: under its title in percent each port's bar
        // gives the port's share, as the column does.
        shown(text::GetSectionText("PARAMETERS", "IDRepPortUsage1"), 1);
        EXPECT_EQ(texts["GraphTitle"],
                  std::vector<std::string>{text::GetSectionText("REPORTS.PortUsageReport", "IDGraphTime")});
        std::vector<std::string> chart;
        for (size_t p = 0; p < shares.size(); ++p) {
            chart.push_back(std::to_string(p + 1));
            chart.push_back(shares[p] + "%");
        }
        EXPECT_EQ(texts["ConnectChart"], chart);
    }
    {
        // Shown as a graph under its title in percent: the bars name their
        // drive and give the share of the drive's recording time used and
        // available; a drive the unit does not have has none.
        SCOPED_TRACE("disk usage");
        shown(text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02"), 1);
        EXPECT_EQ(texts["GraphTitle"],
                  std::vector<std::string>{text::GetSectionText("REPORTS.HddUsageReport", "IDHddPercent1")});
        const std::string drive = text::GetSectionText("REPORTS.HddUsageReport", "IDDriveNo1");
        const unitsim::DiskUsage disk = unitsim::sampleDiskUsage();
        ASSERT_EQ(disk.used[1], unitsim::kNoDriveValue) << "the unit has one drive";
        const double whole = double(disk.used[0]) + disk.available[0];
        const auto share = [&](uint32_t part) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f%%", 100.0 * part / whole);
            return std::string(text);
        };
        EXPECT_EQ(texts["UsedChart"], (std::vector<std::string>{drive + " 1", share(disk.used[0]), drive + " 2", "0.0%"}));
        EXPECT_EQ(texts["AvailableChart"],
                  (std::vector<std::string>{drive + " 1", share(disk.available[0]), drive + " 2", "0.0%"}));
    }
    {
        // The receive and notification statuses of each fax in words.
        SCOPED_TRACE("fax calls");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepFaxCall"));
        constexpr char kFax[] = "REPORTS.FaxCallReport";
        const std::string words[] = {text::GetSectionText(kFax, "IDConn"), text::GetSectionText(kFax, "IDBusy"),
                                     text::GetSectionText(kFax, "IDNoAns")};
        std::vector<std::string> received, notified;
        for (const unitsim::FaxCall& f : unitsim::sampleFaxCalls()) {
            received.push_back(words[f.receiveStatus]);
            notified.push_back(words[f.notificationStatus]);
        }
        EXPECT_EQ(ShownColumn(r, "Recv"), received);
        EXPECT_EQ(ShownColumn(r, "Notif"), notified);
    }
    {
        // The totals of the counters they add up, and every counter's share
        // of the calls answered in percent.
        SCOPED_TRACE("call handling");
        shown(text::GetSectionText("PARAMETERS", "IDRepCallHand"), 1);
        const std::array<uint32_t, 25> c = unitsim::sampleCallHandling();
        // Shown as a graph too: a bar for each counter, named as the table
        // names it, with the counter's value.
        constexpr char kHandling[] = "REPORTS.CallHandlingReport";
        const struct {
            const char* section;
            const char* key;
            size_t counter;
        } counters[] = {{kHandling, "IDCallerDial", 0},    {kHandling, "IDCallerHung", 1}, {"REPORTS", "IDGreetComplete", 2},
                        {"REPORTS", "IDTransByTimeout", 3}, {kHandling, "IDZeroKeyForOp1", 4},
                        {kHandling, "IDSingleKeyReq1", 5}, {"REPORTS", "IDFullExtReq", 6},
                        {"REPORTS", "IDMsgLeftForSub", 7}, {kHandling, "IDLogonSession1", 8},
                        {"REPORTS", "IDFaxCallAns", 9},     {"REPORTS", "IDLineBusy", 10},
                        {"REPORTS", "IDRingNoAns", 11},     {"REPORTS", "IDCallBlocking", 12},
                        {"REPORTS", "IDRejected", 13},      {"REPORTS", "IDIllegalNumber", 14},
                        {"REPORTS", "IDCallConn", 15},      {"REPORTS", "IDCallConn", 16},
                        {"REPORTS", "IDHoldAbandoned", 18}, {"REPORTS", "IDMsgTaken", 19},
                        {"REPORTS", "IDExtTranserf", 20},   {"REPORTS", "IDIntercomPag", 21},
                        {"REPORTS", "IDCallBeeper", 22},    {kHandling, "IDTransfCustServ1", 23},
                        {"REPORTS", "IDDisconn", 24}};
        std::vector<std::string> names, values;
        for (const auto& counter : counters) {
            names.push_back(text::GetSectionText(counter.section, counter.key));
            values.push_back(std::to_string(c[counter.counter]));
        }
        EXPECT_EQ(bars["CallChart"], names);
        EXPECT_EQ(texts["CallChart"], values);
        const uint32_t answered = c[0] + c[1] + c[2];
        const auto percent = [&](uint32_t n) {
            char share[32];
            std::snprintf(share, sizeof share, "%.1f", 100.0 * n / answered);
            return std::vector<std::string>{share};
        };
        EXPECT_EQ(texts["TotalCallsValue1"], std::vector<std::string>{std::to_string(answered)});
        EXPECT_EQ(texts["TotalTransfValue5"], std::vector<std::string>{std::to_string(c[3] + c[4] + c[5] + c[6])});
        EXPECT_EQ(texts["TotMsgTakenValue31"], std::vector<std::string>{std::to_string(c[7] + c[19])})
            << "left for a subscriber and taken on diversion; none taken on hold";
        EXPECT_EQ(texts["TotalCallsPercent1"], std::vector<std::string>{"100.0"});
        EXPECT_EQ(texts["CallerDialedGreetPercent2"], percent(c[0]));
        EXPECT_EQ(texts["LineBusyPercent14"], percent(c[10]));
        EXPECT_EQ(texts["DiscnPercent30"], percent(c[24]));
        EXPECT_EQ(texts["MsgTakenHoldPercent23"], std::vector<std::string>{"0.0"});
        EXPECT_TRUE(texts["UseTimePercent32"].empty()) << "minutes are no share of calls";
    }
    {
        // Viewed as graphs, each mailbox has its own under their titles: its
        // used and free time as shares of its capacity (class of service 1
        // of the unit), and the shares of its feature counts, of its
        // outgoing calls and of their time, each bar named by its legend.
        // As tables there is no chart.
        SCOPED_TRACE("mailbox usage");
        const std::string kind = text::GetSectionText("PARAMETERS", "IDRepMbxUsage");
        shown(kind, 1);
        constexpr char kUsage[] = "REPORTS.MailboxUsageReport";
        const unitsim::Bytes classes = simulated->table(2).value_or(unitsim::Bytes());
        ASSERT_GE(classes.size(), 64u);
        const uint32_t capacity =
            60u * (classes[vpcodec::cos::kMaxMessageTime] | classes[vpcodec::cos::kMaxMessageTime + 1] << 8);
        ASSERT_GT(capacity, 0u) << "a limited capacity";
        const auto shares = [](std::vector<uint32_t> parts, std::optional<uint32_t> whole = {}) {
            uint64_t total = 0;
            for (uint32_t part : parts) total += part;
            if (whole) total = *whole;
            std::vector<std::string> out;
            for (uint32_t part : parts) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f%%", total ? 100.0 * part / double(total) : 0.0);
                out.push_back(text);
            }
            return out;
        };
        const struct {
            const char* chart;
            std::vector<const char*> legends;
            std::function<std::vector<std::string>(const unitsim::UsageMailbox&)> expected;
        } charts[] = {
            {"TimeChart",
             {"IDLegendUsed", "IDLegendFree"},
             [&](const unitsim::UsageMailbox& m) {
                 return shares({m.useSeconds, capacity - m.useSeconds}, capacity);
             }},
            {"UseChart",
             {"IDLegendExt1", "IDLegendMsg", "IDLegendItvw", "IDLegendGroup", "IDLegendAfwd"},
             [&](const unitsim::UsageMailbox& m) {
                 return shares(std::vector<uint32_t>(m.features.begin(), m.features.end()));
             }},
            {"OutChart",
             {"IDLegendLogDst", "IDLegendLocal", "IDLegendBeeper", "IDLegendExtension"},
             [&](const unitsim::UsageMailbox& m) {
                 return shares(std::vector<uint32_t>(m.outCounts.begin(), m.outCounts.end()));
             }},
            {"OutTimeChart",
             {"IDLegendLogDst", "IDLegendLocal", "IDLegendBeeper", "IDLegendExtension"},
             [&](const unitsim::UsageMailbox& m) {
                 return shares({m.outTimes.begin(), m.outTimes.end()});
             }},
        };
        for (const auto& c : charts) {
            SCOPED_TRACE(c.chart);
            std::vector<std::string> values, names;
            for (uint32_t m : mailboxes) {
                const std::vector<std::string> v = c.expected(unitsim::sampleUsage(m));
                values.insert(values.end(), v.begin(), v.end());
                for (const char* key : c.legends) names.push_back(text::GetSectionText(kUsage, key));
            }
            EXPECT_EQ(texts[c.chart], values);
            // (A legend breaks into lines as the template's text does.)
            std::vector<std::string> named = bars[c.chart];
            for (std::string& name : named) std::replace(name.begin(), name.end(), '\n', ' ');
            EXPECT_EQ(named, names);
        }
        for (const auto& [object, key] : {std::pair{"UsageTitle", "IDGraphUsage"},
                                          {"OutTitle", "IDGraphOutgoing"},
                                          {"OutTimeTitle", "IDGraphOutgoingCall"}})
            EXPECT_EQ(texts[object], std::vector<std::string>(mailboxes.size(), text::GetSectionText(kUsage, key)))
                << object;
        shown(kind, 0);
        EXPECT_TRUE(bars.empty());
        EXPECT_EQ(texts["FeatFeatCntEM"].size(), mailboxes.size()) << "the feature counts stand in their table";
    }
    {
        SCOPED_TRACE("custom service");
        const reng::DetailRecords r = shown(text::GetSectionText("PARAMETERS", "IDRepCustServ"));
        // One record a service the unit defines, under its name.
        const unitsim::Bytes services = simulated->table(5).value_or(unitsim::Bytes());
        std::vector<std::string> names;
        for (size_t n = 0; n < 100 && (n + 1) * 188 <= services.size(); ++n)
            if (services[n * 188] != 0xFF)
                names.push_back(reports::NameText(reports::Field(services.data() + n * 188 + 2, 32)));
        EXPECT_FALSE(names.empty());
        EXPECT_EQ(ShownColumn(r, "V_1_0"), names);
    }
}

// A range typed into the subscriber setup and security criteria is named in
// the report's header (the all-mailboxes wording is for all mailboxes only).
TEST_F(ReportsPageKinds, ARangeTypedIntoTheCriteriaIsNamedInTheHeader) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    for (const char* key : {"IDRepSubSetup1", "IDRepSecInfo1"}) {
        SCOPED_TRACE(key);
        ChooseKindByKeys(page, text::GetSectionText("PARAMETERS", key));
        ASSERT_FALSE(HasFatalFailure());
        reports::CriteriaDialogWidget* criteria = page->shownCriteria();
        QTest::mouseClick(criteria->range(), Qt::LeftButton, {}, QPoint(6, criteria->range()->height() / 2));
        ASSERT_TRUE(criteria->range()->isChecked());
        criteria->firstMailbox()->selectAll();
        QTest::keyClicks(criteria->firstMailbox(), "103");
        criteria->lastMailbox()->selectAll();
        QTest::keyClicks(criteria->lastMailbox(), "105");
        std::map<std::string, std::vector<std::string>> header;  // the report header's texts by object
        bool seen = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            seen = true;
            reports::CReportViewControl& view = preview->Viewer().View();
            EXPECT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
            if (reng::View* made = view.PaintableView())
                for (const reng::RenderedItem& item : made->Page(1).items)
                    if (item.kind == reng::ItemKind::Text && item.rect.top() < made->Page(1).items.front().rect.top() + 60)
                        header[item.objectName].push_back(item.text);
            preview->reject();
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return seen; }, 60000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(header["MbxRange"], std::vector<std::string>{text::GetSectionText("REPORTS", "IDForMbxRange")});
        EXPECT_EQ(header["First"], std::vector<std::string>{"103"});
        EXPECT_EQ(header["Last"], std::vector<std::string>{"105"});
        EXPECT_TRUE(header["AllMailboxes"].empty());
    }
}

// Data the unit sends that a kind cannot read (too many records, a reply of
// another size, more fax entries than the block holds) is refused when the
// user shows the report: the read reached the unit, one box says why with
// the kind's error, and no preview opens.
TEST_F(ReportsPageKinds, DataAKindCannotReadIsRefusedWithItsErrorAndNoPreview) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    const unitsim::Stamp stamp{8, 3, 5, 7, 30};
    auto grown = [](unitsim::Bytes b) {
        b.push_back(0);
        return b;
    };
    auto shrunk = [](unitsim::Bytes b) {
        b.pop_back();
        return b;
    };
    unitsim::Bytes tooManyFaxes = unitsim::faxCallData(stamp, unitsim::sampleFaxCalls());
    tooManyFaxes[24] = 101;
    struct Case {
        const char* name;
        std::string kind;
        uint32_t code;
        unitsim::Bytes data;
        const char* error;
    };
    const Case cases[] = {
        {"1,025 subscribers", text::GetSectionText("PARAMETERS", "IDRepSubSetup1"), unitsim::kSubscriberStatusReport,
         unitsim::subscriberStatusData(std::vector<unitsim::SubscriberStatus>(
             1025, unitsim::sampleSubscriber(unitsim::kFirstRealisticMailbox))),
         "IDErrorDeviceMbxNo"},
        {"security records a byte short", text::GetSectionText("PARAMETERS", "IDRepSecInfo1"),
         unitsim::kSecurityInfoReport,
         shrunk(unitsim::securityInfoData({unitsim::sampleSecurity(unitsim::kFirstRealisticMailbox)})),
         "IDErrorDeviceDatasize"},
        {"port usage a byte long", text::GetSectionText("PARAMETERS", "IDRepPortUsage1"), unitsim::kPortUsageReport,
         grown(unitsim::portUsageData(unitsim::samplePortUsage())), "IDErrorDevice"},
        {"disk usage a byte short", text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02"),
         unitsim::kDiskUsageReport, shrunk(unitsim::diskUsageData(unitsim::sampleDiskUsage())), "IDErrorDevice"},
        {"101 fax entries", text::GetSectionText("PARAMETERS", "IDRepFaxCall"), unitsim::kFaxCallReport,
         tooManyFaxes, "IDErrorDeviceDatasize"},
        {"call handling a byte long", text::GetSectionText("PARAMETERS", "IDRepCallHand"),
         unitsim::kCallHandlingReport, grown(unitsim::callHandlingData(stamp, unitsim::sampleCallHandling())),
         "IDErrorDeviceDatasize"},
    };
    auto reads = [&](uint32_t table) {
        size_t n = 0;
        for (const auto& e : Unit().transcript())
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Read && e.word(1) == table) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulated->setTable(c.code, c.data);
        ChooseKindByKeys(page, c.kind);
        ASSERT_FALSE(HasFatalFailure());
        const size_t readsBefore = reads(c.code);
        // The first of a box and a preview that comes is answered.
        bool previewed = false;
        std::vector<std::string> texts;
        OnNextModalThat(
            [](QWidget* w) { return qobject_cast<QMessageBox*>(w) || qobject_cast<reports::CReportPreviewDlg*>(w); },
            [&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    texts.push_back(box->text().toStdString());
                    box->accept();
                } else {
                    previewed = true;
                    qobject_cast<QDialog*>(w)->reject();
                }
            });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !texts.empty() || previewed; }, 60000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_GT(reads(c.code), readsBefore) << "the read reached the unit";
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(text::GetSectionText("REPORTS.Errors", c.error)), std::string::npos) << texts[0];
        EXPECT_FALSE(previewed) << "no report is shown";
        EXPECT_TRUE(page->showButton()->isEnabled()) << "the page takes the next report";
    }
}

// The preview closed by the user while its pages are still being made ends
// at once, also for the kinds whose rows show dates in the unit's date
// format (which the page-making thread reads from the unit's document).
TEST_F(ReportsPageKinds, ThePreviewClosedWhileItsPagesAreMadeEndsAtOnce) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    std::vector<unitsim::SubscriberStatus> subscribers;
    std::vector<unitsim::SecurityInfo> security;
    for (uint32_t m = 1000; m < 1000 + 1024; ++m) {
        subscribers.push_back(unitsim::sampleSubscriber(m));
        security.push_back(unitsim::sampleSecurity(m));
    }
    const std::vector<unitsim::FaxCall> faxes(100, unitsim::FaxCall{{8, 3, 4, 9, 0}, 0, 1, 2});
    struct Case {
        const char* name;
        std::string kind;
        uint32_t code;
        unitsim::Bytes data;
    };
    const Case cases[] = {
        {"subscriber setup", text::GetSectionText("PARAMETERS", "IDRepSubSetup1"), unitsim::kSubscriberStatusReport,
         unitsim::subscriberStatusData(subscribers)},
        {"security information", text::GetSectionText("PARAMETERS", "IDRepSecInfo1"), unitsim::kSecurityInfoReport,
         unitsim::securityInfoData(security)},
        {"fax calls", text::GetSectionText("PARAMETERS", "IDRepFaxCall"), unitsim::kFaxCallReport,
         unitsim::faxCallData({8, 3, 5, 7, 30}, faxes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulated->setTable(c.code, c.data);
        ChooseKindByKeys(page, c.kind);
        ASSERT_FALSE(HasFatalFailure());
        bool closed = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            const auto start = std::chrono::steady_clock::now();
            QTest::keyClick(preview, Qt::Key_Escape);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            closed = true;
        });
        const size_t boxes = Boxes().size();
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return closed; }, 60000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Boxes().size(), boxes) << Boxes().back();
    }
}

// The page footers of the shown reports give the print date in one form,
// whichever kind made them: the day first where the unit's country writes
// it so.
TEST_F(ReportsPageKinds, EveryShownReportsFooterDateHasTheOneForm) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    bool dayFirst = true;
    for (const auto& [name, value] : reports::ReportDateFormatValues())
        if (name == "EuropeanDate") dayFirst = value;
    const std::string today = QDate::currentDate().toString(dayFirst ? "dd/MM/yyyy" : "MM/dd/yyyy").toStdString();
    for (const std::string& kind :
         {text::GetSectionText("PARAMETERS", "IDRepPortUsage1"),
          text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02"),
          text::GetSectionText("REPORTS.CallAccountReport", "IDCallAccReportMbx")}) {
        SCOPED_TRACE(kind);
        ChooseKindByKeys(page, kind);
        if (HasFatalFailure()) return;
        std::vector<std::string> dates;
        bool seen = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            seen = true;
            reports::CReportViewControl& view = preview->Viewer().View();
            EXPECT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
            if (reng::View* made = view.PaintableView())
                for (const reng::RenderedItem& item : made->Page(1).items)
                    if (item.objectName == "PrintDate") dates.push_back(item.text);
            preview->reject();
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return seen; }, 60000));
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(dates, std::vector<std::string>{today});
    }
}

namespace {

// The text of a printed PDF file, a string a page (poppler's pdftotext; its
// pages are parted by form feeds): with "-layout" laid out as on the page, with
// "-raw" in the order it was drawn, so that a text wrapped in its box reads
// as one.
std::vector<std::string> PdfPagesText(const std::string& pdf, const char* mode) {
    QProcess p;
    p.start("pdftotext", {mode, QString::fromStdString(pdf), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {"pdftotext failed on " + pdf};
    std::vector<std::string> pages;
    std::string text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    size_t from = 0;
    for (size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
        pages.push_back(text.substr(from, ff - from));
    if (from < text.size() && text.find_first_not_of(" \n", from) != std::string::npos) pages.push_back(text.substr(from));
    return pages;
}

// A text with every run of white space made one space, without spaces at its ends.
std::string OneSpaced(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Every kind of the kind list, chosen by keys, shown, and printed from its
// preview's Print button into a PDF file: each page of the print holds the
// texts its page in the preview holds, and a label the preview shows with
// its value beside it (a word or a figure) stands with that value on one
// line of the printed page.
TEST_F(ReportsPageKinds, EachKindPrintedFromItsPreviewHoldsWhatThePreviewShows) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    QComboBox* kinds = page->kindCombo();
    ASSERT_GT(kinds->count(), 0);
    const std::string folder = CaseFolder();
    int printedKinds = 0;
    for (int k = 0; k < kinds->count(); ++k) {
        const std::string name = kinds->itemText(k).toStdString();
        SCOPED_TRACE(name);
        ChooseKindByKeys(page, name);
        if (HasFatalFailure()) return;
        const std::string pdf = folder + "/kind" + std::to_string(k) + ".pdf";
        std::filesystem::remove(pdf);
        const size_t boxes = Boxes().size();
        // The preview's pages: the texts of each, and the lines of texts
        // that stand side by side (same top), left to right.
        std::vector<std::vector<std::string>> shownTexts;
        std::vector<std::vector<std::vector<std::string>>> shownLines;
        bool seen = false, printed = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            seen = true;
            reports::CReportViewControl& view = preview->Viewer().View();
            ASSERT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
            QWidget* print = preview->ToolBar()->widgetForAction(preview->Action(reports::viewer_cmd::kPrint));
            ASSERT_NE(print, nullptr);
            ASSERT_TRUE(print->isVisible()) << "the Print button is on the bar";
            // Print is offered once the pages are made.
            const bool offered = WaitFor([&] { return print->isEnabled(); }, 60000);
            reng::View* made = view.PaintableView();
            if (!made) {
                preview->reject();
                return;
            }
            ASSERT_TRUE(offered) << "Print stays disabled";
            for (int p = 1; p <= made->PageCount(); ++p) {
                std::map<double, std::vector<const reng::RenderedItem*>> rows;
                std::vector<std::string> texts;
                for (const reng::RenderedItem& item : made->Page(p).items) {
                    if (item.kind != reng::ItemKind::Text || OneSpaced(item.text).empty()) continue;
                    texts.push_back(OneSpaced(item.text));
                    rows[item.rect.top()].push_back(&item);
                }
                std::vector<std::vector<std::string>> lines;
                for (auto& [top, row] : rows) {
                    // A label and its value (a word or a figure): two texts side by side.
                    if (row.size() != 2) continue;
                    std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
                    std::vector<std::string> line;
                    for (const reng::RenderedItem* item : row) line.push_back(OneSpaced(item->text));
                    lines.push_back(line);
                }
                shownTexts.push_back(texts);
                shownLines.push_back(lines);
            }
            OnModal<reports::CReportPrintDlg>([&](reports::CReportPrintDlg* dialog) {
                QComboBox* printers = dialog->PrinterList();
                if (printers->currentIndex() != printers->count() - 1)
                    EXPECT_TRUE(testsupport::ChooseComboItem(printers, printers->count() - 1));
                QTest::mouseClick(dialog->PdfFileEdit(), Qt::LeftButton);
                QTest::keyClick(dialog->PdfFileEdit(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(dialog->PdfFileEdit(), QString::fromStdString(pdf));
                EXPECT_TRUE(dialog->OkButton()->isEnabled()) << dialog->ReasonLine()->text().toStdString();
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            });
            QTest::mouseClick(print, Qt::LeftButton);
            printed = WaitFor([&] { return std::filesystem::exists(pdf); }, 60000);
            preview->reject();
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return seen; }, 60000));
        ASSERT_TRUE(WaitIdle());
        if (shownTexts.empty()) continue;  // a kind whose report the unit's data leaves empty
        ASSERT_TRUE(printed) << "no file printed";
        ASSERT_EQ(Boxes().size(), boxes) << Boxes().back();
        ++printedKinds;
        const std::vector<std::string> pages = PdfPagesText(pdf, "-raw");
        const std::vector<std::string> laidOut = PdfPagesText(pdf, "-layout");
        ASSERT_EQ(pages.size(), shownTexts.size()) << "the print has the preview's pages";
        ASSERT_EQ(laidOut.size(), pages.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            const std::string pageText = OneSpaced(pages[p]);
            for (const std::string& text : shownTexts[p])
                EXPECT_NE(pageText.find(text), std::string::npos) << "page " << p + 1 << " lacks \"" << text << "\"";
            std::vector<std::string> printedLines;
            std::istringstream in(laidOut[p]);
            for (std::string l; std::getline(in, l);) printedLines.push_back(OneSpaced(l));
            // A text wrapped in its box has its first word on the line.
            for (const std::vector<std::string>& line : shownLines[p]) {
                const bool found = std::any_of(printedLines.begin(), printedLines.end(), [&](const std::string& l) {
                    size_t at = 0;
                    for (const std::string& text : line) {
                        size_t next = l.find(text, at);
                        if (next != std::string::npos) {
                            at = next + text.size();
                            continue;
                        }
                        const std::string first = text.substr(0, text.find(' '));
                        next = l.find(first, at);
                        if (next == std::string::npos) return false;
                        at = next + first.size();
                    }
                    return true;
                });
                EXPECT_TRUE(found) << "page " << p + 1 << ": not on one printed line: "
                                   << ::testing::PrintToString(line);
            }
        }
    }
    EXPECT_GE(printedKinds, kinds->count() / 2) << "most kinds have rows from the unit";
}

// A fax whose day the unit left 0 is no date: the fax call report still
// shows, that fax without its date and time and with its port and statuses,
// the other faxes whole.
TEST_F(ReportsPageKinds, AFaxWithoutADayShowsItsOtherFieldsAndTheOtherFaxes) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    std::vector<unitsim::FaxCall> faxes = unitsim::sampleFaxCalls();
    ASSERT_GE(faxes.size(), 2u);
    faxes[1].time[2] = 0;
    simulated->setTable(unitsim::kFaxCallReport, unitsim::faxCallData({8, 3, 5, 7, 30}, faxes));
    ChooseKindByKeys(page, text::GetSectionText("PARAMETERS", "IDRepFaxCall"));
    ASSERT_FALSE(HasFatalFailure());
    reng::DetailRecords records;
    bool seen = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        seen = true;
        reports::CReportViewControl& view = preview->Viewer().View();
        EXPECT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
        if (reng::View* made = view.PaintableView()) records = made->Records();
        preview->reject();
    });
    const size_t boxes = Boxes().size();
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return seen; }, 60000));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes().size(), boxes) << (Boxes().empty() ? "" : Boxes().back());
    const std::vector<std::string> dates = ShownColumn(records, "Date");
    const std::vector<std::string> times = ShownColumn(records, "Time");
    const std::vector<std::string> ports = ShownColumn(records, "Port");
    ASSERT_EQ(dates.size(), faxes.size());
    ASSERT_EQ(times.size(), faxes.size());
    ASSERT_EQ(ports.size(), faxes.size());
    for (size_t i = 0; i < faxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dates[i].empty(), i == 1);
        EXPECT_EQ(times[i].empty(), i == 1);
        EXPECT_EQ(ports[i], std::to_string(faxes[i].port + 1));
    }
}
