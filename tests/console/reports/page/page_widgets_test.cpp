// The Reports page's widgets offscreen: the parent page with its two tabs,
// the criteria dialog of the chosen kind shown over the criteria area, the
// user's entries reaching the dialogs, the clear page's choice and
// description. Screenshots land in <build>/screenshots/report_page.
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/sched_dialog.h"
#include "console/reports/qt/mailserver_dialog.h"
#include "console/reports/qt/printer_browser.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/text/text_lookup.h"

#include "console/document/error_object.h"
#include "console/document/raduraddoc.h"

#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/common/message_box.h"
#include "console/common/registry_profile.h"
#include "platform/registry.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "tests/support/qt_language.h"
#include "tests/support/qt_menus.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <vector>

using namespace reports;

namespace {

// Stands in for the message boxes so that none opens and waits for a user: it keeps each text for
// the checks and returns the answer set beforehand, OK unless a test changes it.
class WidgetBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = radurad::mb::kIdOk;
};

// A report that ignores its data. A kind needs something to create, but these tests are about the
// page and its criteria.
class NoReport : public CReport {
public:
    NoReport() : CReport("none", "none3.rpt", 22, nullptr) {}
    void ReadData(std::span<const uint8_t>) override {}
    void Prepare(std::span<const uint8_t>) override {}
};

// Makes the folder first, since saving a picture does not create it. The result of saving is not
// checked, so a picture that can't be written doesn't fail a test.
void Save(QWidget* w, const char* name) {
    QDir().mkpath(REPORT_PAGE_OUTPUT_DIR);
    w->grab().save(QString(REPORT_PAGE_OUTPUT_DIR) + "/" + name);
}

// Prepares the application, the language, an empty set of stored page values and four report kinds
// for each test. The kinds and the message boxes are fixture members, so they outlive the pages
// that the test bodies build on them.
class console_reports_PageWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is made.
        testsupport::App();
        ASSERT_TRUE(testsupport::StartLanguage());
        // The test process's registry lives on between tests: start without stored page values.
        platform::RegKey::deleteKey(
            platform::RegRoot::CurrentUser,
            std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\GUI");
        // The keys are added out of order on purpose. The page sorts by key, so the combo has
        // Mailbox information (1) at 0, Disk usage (4) at 1, Mailbox usage (5) at 2 and Fax calls
        // (6) at 3; the tests choose by these positions.
        Add<CUsageMailboxReportDlg>("Mailbox usage", "5");
        Add<CMailboxInfoReportDlg>("Mailbox information", "1");
        Add<CHddUsageReportDlg>("Disk usage", "4");
        Add<CFaxCallReportDlg>("Fax calls", "6");
    }
    template <class D>
    void Add(const char* name, const char* key) {
        // The page is never handed these kinds: making one is enough for it to appear in the
        // combo. Each is held by its own pointer, so its address stays the same when the vector
        // grows.
        kinds.push_back(std::make_unique<CReportKind>(
            name, [](const CReportOutputOptions&) { return std::make_unique<NoReport>(); }, CriteriaDialogFactory<D>(),
            key));
    }
    std::vector<std::unique_ptr<CReportKind>> kinds;
    WidgetBoxes boxes;
};

}  // namespace

TEST_F(console_reports_PageWidgets, TheChosenKindsCriteriaShowOverTheAreaAndTakeTheUsersEntries) {
    CTabReportsParentPage parent(nullptr, &boxes);
    parent.resize(640, 480);
    parent.show();
    // Mouse and key events need a window that is really shown, so the test waits for it before it
    // sends any.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_EQ(parent.tabs()->GetPageCount(), 2);
    EXPECT_EQ(parent.tabs()->tabBar()->tabText(0).toStdString(), radurad::T("IDTabReportsParentPage.ViewReport"));
    EXPECT_EQ(parent.tabs()->tabBar()->tabText(1).toStdString(), radurad::T("IDTabReportsParentPage.ReportDataClear"));
    ReportPageWidget* page = parent.reportPage();
    ASSERT_EQ(page->kindCombo()->count(), 4);
    EXPECT_EQ(page->kindCombo()->itemText(0), "Mailbox information");
    EXPECT_EQ(page->kindCombo()->itemText(3), "Fax calls");
    // The first kind is chosen from the start, without a user's action.
    ASSERT_EQ(page->shownCriteria(), page->criteriaWidget(0));
    EXPECT_TRUE(page->criteriaWidget(0)->allMailboxes()->isChecked());
    Save(&parent, "reports_page_mailbox_information.png");

    // Another kind: its dialog replaces the first.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 2));
    // Position 2 is the mailbox usage kind, which has both a range and a table or graph choice.
    CriteriaDialogWidget* usage = page->shownCriteria();
    ASSERT_EQ(usage, page->criteriaWidget(2));
    // The earlier dialog is hidden, not destroyed, and can still be reached by its position.
    EXPECT_TRUE(page->criteriaWidget(0)->isHidden());
    ASSERT_NE(usage->viewCombo(), nullptr);
    EXPECT_EQ(usage->viewCombo()->count(), 2);
    // Clicks 6 pixels from the left edge, on the button's mark. The middle of a wide button may
    // lie beyond its text, where a click would not check it.
    QTest::mouseClick(usage->range(), Qt::LeftButton, {}, QPoint(6, usage->range()->height() / 2));
    // The range fields take digits only as typed; a pasted text stays as it
    // is and is judged when the criteria are read.
    QTest::keyClicks(usage->firstMailbox(), "2 0x1");
    // Of the typed "2 0x1" the blank and the x are dropped, which leaves 201.
    EXPECT_EQ(usage->firstMailbox()->text(), "201");
    // Pasting gets round the filter on typed keys, so the blank arrives in the field; the
    // digits-between-blanks rule then makes reading the criteria throw.
    QApplication::clipboard()->setText("2 05");
    QTest::keyClick(usage->lastMailbox(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(usage->lastMailbox()->text(), "2 05");
    EXPECT_THROW(usage->dialog().GetOutputOptions(), radurad::Exception);
    // Selects the pasted text so that the typing below replaces it instead of adding to it.
    QTest::keyClick(usage->lastMailbox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(usage->lastMailbox(), "205");
    EXPECT_EQ(usage->lastMailbox()->text(), "205");
    usage->viewCombo()->setCurrentIndex(1);
    const CReportOutputOptions o = usage->dialog().GetOutputOptions();
    EXPECT_EQ(o.firstMailbox, 201);
    EXPECT_EQ(o.lastMailbox, 205);
    // The graph bit alone: choosing the range has cleared the all-mailboxes bit that was set at
    // the start.
    EXPECT_EQ(o.flags, CReportOutputOptions::kKindOption);
    Save(&parent, "reports_page_mailbox_usage.png");

    // The disk usage dialog shows its own description; the fax dialog has no criteria.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 1));
    EXPECT_EQ(page->shownCriteria()->description()->text().toStdString(),
              radurad::TS("DIALOGS.IDD_USAGE_HDD_REPORT", "IDC_STATIC_DESCRIPTION"));
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), 3));
    // Controls that a dialog does not have are null in its widget, so callers must test them
    // before use.
    EXPECT_EQ(page->shownCriteria()->viewCombo(), nullptr);
    EXPECT_EQ(page->shownCriteria()->allMailboxes(), nullptr);

    // The clear page.
    ASSERT_TRUE(parent.tabs()->ActivateTab(1));
    ReportClearPageWidget* clear = parent.clearPage();
    // Position 0 shows description text 10 and the last position, 8, text 20.
    EXPECT_EQ(clear->reportCombo()->count(), 9);
    EXPECT_EQ(clear->descriptionLabel()->text().toStdString(), radurad::T("IDNewMessageTabReportClearPage10"));
    ASSERT_TRUE(testsupport::ChooseComboItem(clear->reportCombo(), 8));
    EXPECT_EQ(clear->descriptionLabel()->text().toStdString(), radurad::T("IDNewMessageTabReportClearPage20"));
    Save(&parent, "reports_clear_page.png");

    // Validation asks both pages: the Reports tab refuses without a document.
    EXPECT_FALSE(parent.ApplyPageData());
}

// The schedule area's scheduler command opens the scheduler dialog on the
// document's print-schedule options, captioned with their title; OK marks
// the document modified.
TEST_F(console_reports_PageWidgets, TheSchedulerCommandOpensTheSchedulerDialog) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    // One named node gives the options a single entry, which the dialog's tree is later expected
    // to count.
    auto* node = new CParametersNode();
    node->SetName("Reports");
    doc.ReportOptions().printOptions.InsertItem(node);
    CTabReportsParentPage parent(&doc, &boxes);
    std::string caption;
    int items = -1;
    // The command opens a modal dialog and does not return until it closes, so the check is queued
    // first and then runs inside the dialog's own event loop. If another window is active it is
    // closed, as the test would otherwise wait forever.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CReportSchedulerDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no scheduler dialog";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        // Caption and item count are copied out here, while the dialog is open, and compared once
        // the command has returned.
        caption = dialog->windowTitle().toStdString();
        items = dialog->EditedTree().GetItemCount();
        // A right click on its buttons opens no menu.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            EXPECT_EQ(b->contextMenuPolicy(), Qt::PreventContextMenu) << b->text().toStdString();
        // Ends the dialog's event loop as OK does, which lets OnReportScheduler return.
        dialog->accept();
    });
    // Cleared right before the command, so a modified document afterwards can only come from the
    // dialog.
    doc.SetModifiedFlag(false);
    parent.reportPage()->logic().OnReportScheduler();
    EXPECT_EQ(items, 1);
    // Longer than the fixed ending, so the options' title in front of it can't be empty.
    EXPECT_GT(caption.size(), std::string(" - Scheduled Report Printing").size());
    EXPECT_EQ(caption.substr(caption.size() - std::string(" - Scheduled Report Printing").size()),
              " - Scheduled Report Printing");
    EXPECT_TRUE(doc.modified());
}

// The schedule area's buttons as they send their commands: the printer
// browser (1315), the export file's save dialog (1320) and the mail server
// dialog (1321) open over the Reports tab and their choices reach the area.
TEST_F(console_reports_PageWidgets, TheScheduleAreasButtonsOpenTheirDialogs) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    CTabReportsParentPage parent(&doc, &boxes);
    // The area's buttons are hidden on the page, so the test calls the command handlers directly.
    CTabReportPage& page = parent.reportPage()->logic();

    std::string prompt;
    // Queued before the command for the same reason as with the scheduler: the browser is modal,
    // and a wrong window is closed so that the command returns.
    QTimer::singleShot(0, [&] {
        auto* browser = qobject_cast<CBrowseForPrinter*>(QApplication::activeModalWidget());
        if (!browser) {
            ADD_FAILURE() << "no printer browser";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        for (QLabel* label : browser->findChildren<QLabel*>())
            if (!label->text().isEmpty()) prompt = label->text().toStdString();
        // A printer of the system's list, chosen.
        auto* item = new QTreeWidgetItem(browser->Tree()->topLevelItem(0), QStringList("Lab"));
        // The item is made by hand below the tree's first entry, so the name has to be stored as
        // data as well as shown as text.
        item->setData(0, Qt::UserRole + 1, "Lab");
        // The item must be the current one before OK is clicked, since OK takes over the chosen
        // printer.
        browser->Tree()->setCurrentItem(item);
        browser->OkButton()->click();
    });
    page.OnBrowsePrinter();
    EXPECT_EQ(prompt, text::GetSectionText("REPORTS.Schedule", "IDSchedulePrinterMessage"));
    EXPECT_EQ(page.Area().printer, "Lab");
    EXPECT_EQ(page.Area().printers, std::vector<std::string>{"Lab"}) << "None gives way";

    const std::string folder = QDir::tempPath().toStdString();
    bool save = false;
    size_t filters = 0;
    // The file dialog goes through a runner that can be replaced, so no window opens and no timer
    // is needed. The function accepts a name without an extension and notes the kind of dialog and
    // its number of filters. The earlier runner is kept and put back after the command so that
    // other tests are not affected.
    auto before = ::text::CMLFileDialog::SetRunner([&](::text::CMLFileDialog& dialog) {
        save = !dialog.IsOpenDialog();
        filters = dialog.Filters().size();
        return dialog.TryAccept(folder + "/weekly_report") ? radurad::mb::kIdOk : radurad::mb::kIdCancel;
    });
    page.OnBrowseExportFile();
    ::text::CMLFileDialog::SetRunner(before);
    EXPECT_TRUE(save);
    EXPECT_EQ(filters, 5u);
    // The name was accepted as "weekly_report"; the page's path has the .pdf ending added.
    EXPECT_EQ(page.Area().exportPath, folder + "/weekly_report.pdf");

    bool mailServer = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CEmailServerDlg*>(QApplication::activeModalWidget());
        mailServer = dialog != nullptr;
        // Closes the dialog without accepting, whatever it turned out to be, so that the command
        // returns; the flag set before tells whether it was the right one.
        if (QWidget* w = QApplication::activeModalWidget()) qobject_cast<QDialog*>(w)->reject();
    });
    page.OnEmailServerSettings();
    EXPECT_TRUE(mailServer);
}

// The schedule area as the page builds it: every control hidden, those that
// take input disabled too, the document's schedules in its list and the
// stored options in its controls. The controls send the page's commands:
// shown and enabled (as no page of the console shows them), checking e-mail
// checks export too, Add makes a schedule of what the controls hold, a
// row's check box is its schedule's enabled field, Delete removes the
// selected row after its question, and the validation hands the list to
// the document.
TEST_F(console_reports_PageWidgets, TheScheduleAreaIsBuiltHiddenAndItsControlsSendTheirCommands) {
    using radurad::CReportSchedule;
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    // A daily schedule that prints to "Office". Title and printer must turn up in columns 0 and 2
    // of the list.
    CReportSchedule stored;
    stored.texts[CReportSchedule::kTitleText] = "Weekly usage";
    stored.texts[CReportSchedule::kPrinterText] = "Office";
    stored.reportKind = CReportSchedule::kPrint;
    stored.SetPeriodKind(CReportSchedule::kDaily);
    // Schedules and the mail address are stored before the page is built, because the page reads
    // them while it builds the area. The address goes into the key that SetUp deletes, so it
    // doesn't reach the next test.
    doc.Schedules().SetReportSchedules({stored});
    radurad::AppProfile().WriteProfileString("Settings\\GUI", "EmailAddress", "boss@example.com");

    CTabReportsParentPage parent(&doc, &boxes);
    parent.resize(800, 600);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ReportPageWidget* page = parent.reportPage();
    // The object name of each control and whether it starts out disabled. Labels, the line and the
    // list take no input here and stay enabled; they are merely hidden.
    const struct {
        const char* name;
        bool disabled;
    } controls[] = {{"label1299", false},  {"line1287", false},    {"list1302", false},    {"button1297", true},
                    {"button1298", true},  {"button1328", true},   {"label1300", false},   {"radio1600", true},
                    {"radio1601", true},   {"radio1602", true},    {"radio1603", true},    {"picker1308", true},
                    {"picker1309", true},  {"combo1311", true},    {"picker1312", true},   {"picker1310", true},
                    {"picker1313", true},  {"picker1314", true},   {"check1317", true},    {"combo1316", true},
                    {"button1315", true},  {"check1318", true},    {"edit1319", true},     {"button1320", true},
                    {"check1335", true},   {"edit1336", true},     {"button1321", true}};
    for (const auto& c : controls) {
        QWidget* w = page->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        // isHidden tells whether the widget itself was hidden. A check for not being visible would
        // also pass for a shown control on a page that is hidden as a whole.
        EXPECT_TRUE(w->isHidden()) << c.name;
        EXPECT_EQ(!w->isEnabled(), c.disabled) << c.name;
    }
    // Together with the lookups above this shows that the table is complete: a control added to
    // the area has to be added here too.
    EXPECT_EQ(page->scheduleControls().size(), std::size(controls));
    auto* list = page->findChild<QTreeWidget*>("list1302");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Weekly usage");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Office");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    // No stored period: none of the period buttons is checked.
    for (const char* period : {"radio1600", "radio1601", "radio1602", "radio1603"})
        EXPECT_FALSE(page->findChild<QRadioButton*>(period)->isChecked()) << period;
    // The stored schedule's printer does not enter the combo, which shows the text for none
    // although the schedule names "Office".
    EXPECT_EQ(page->findChild<QComboBox*>("combo1316")->currentText().toStdString(),
              text::GetSectionText("PARAMETERS", "IDNone"));
    EXPECT_EQ(static_cast<size_t>(page->findChild<QComboBox*>("combo1311")->count()),
              page->logic().Area().weekDays.size());
    auto* address = page->findChild<QLineEdit*>("edit1336");
    EXPECT_EQ(address->text(), "boss@example.com");

    // Hidden or disabled controls do not react to clicks and keys, so the test opens up the area
    // itself.
    for (QWidget* w : page->scheduleControls()) {
        w->setEnabled(true);
        w->show();
    }
    // Lets the layout run before the clicks below, which are aimed by the controls' sizes.
    QApplication::processEvents();
    auto* email = page->findChild<QCheckBox*>("check1335");
    auto* exportFile = page->findChild<QCheckBox*>("check1318");
    QTest::mouseClick(email, Qt::LeftButton, {}, QPoint(6, email->height() / 2));
    EXPECT_TRUE(email->isChecked());
    EXPECT_TRUE(exportFile->isChecked()) << "e-mail checks export";
    auto* weekly = page->findChild<QRadioButton*>("radio1601");
    QTest::mouseClick(weekly, Qt::LeftButton, {}, QPoint(6, weekly->height() / 2));
    // The page's logic follows the click; before it, none of the period buttons was checked.
    EXPECT_EQ(page->logic().GetSchedulePeriodKind(), CReportSchedule::kWeekly);
    // Selects the stored address so that the typed one replaces it.
    address->selectAll();
    QTest::keyClicks(address, "reports@example.com");
    QTest::mouseClick(page->findChild<QPushButton*>("button1297"), Qt::LeftButton);
    // If Add refuses, the list keeps its one row and the last message box text is printed as the
    // reason.
    ASSERT_EQ(list->topLevelItemCount(), 2) << (boxes.shown.empty() ? "" : boxes.shown.back());
    ASSERT_EQ(page->logic().Schedules().size(), 2u);
    // A reference into the page's list, so it must not be used after the deletion further down,
    // which may move or remove the element.
    const CReportSchedule& added = page->logic().Schedules()[1];
    // E-mail and export are both checked, and together they give the one kind export-with-mail.
    EXPECT_EQ(added.reportKind, CReportSchedule::kExportMail);
    EXPECT_EQ(added.texts[CReportSchedule::kMailText], "reports@example.com");
    EXPECT_EQ(added.PeriodKind(), CReportSchedule::kWeekly);
    // Column 2 shows where a report goes: the printer for the stored row, the mail address for
    // this one.
    EXPECT_EQ(list->topLevelItem(1)->text(2), "reports@example.com");
    // Export with e-mail and no file: the default export file, shown in its edit.
    EXPECT_EQ(page->findChild<QLineEdit*>("edit1319")->text().toStdString(), page->logic().GetDefaultExportFile());
    // The path goes into the schedule as well as into the edit, so what is stored matches what is
    // shown.
    EXPECT_EQ(added.texts[CReportSchedule::kExportText], page->logic().GetDefaultExportFile());

    // The new row's check box, cleared with the space key.
    auto firstColumn = [list](int row) {
        // Aims at the middle of the first column, away from the check box, so that the click
        // selects the row and does not toggle it. If it did, the space key would check the box
        // again and the test would fail.
        return QPoint(list->columnWidth(0) / 2, list->visualItemRect(list->topLevelItem(row)).center().y());
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstColumn(1));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // firstWord is the schedule's enabled field; clearing the row's check box sets it to 0 at
    // once, before the page is applied.
    EXPECT_EQ(page->logic().Schedules()[1].firstWord, 0u);

    // The first row deleted, after its question.
    boxes.answer = radurad::mb::kIdYes;
    // Delete works on the selected row, and row 1 is still selected from the step before, so row 0
    // has to be clicked first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstColumn(0));
    QTest::mouseClick(page->findChild<QPushButton*>("button1298"), Qt::LeftButton);
    // The page asks before it deletes; the answer was set to Yes above, since the usual OK is not
    // a yes.
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp16"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "reports@example.com");
    // Succeeds here because the page has a document, and hands the page's list over to it.
    ASSERT_TRUE(parent.ApplyPageData());
    const auto saved = doc.Schedules().CopyReportSchedules();
    // The copy is tested for being there before its size is read, and asserted because its first
    // element is used next.
    ASSERT_TRUE(saved && saved->size() == 1);
    EXPECT_EQ((*saved)[0].texts[CReportSchedule::kMailText], "reports@example.com");
    // The cleared check box is saved too: the schedule stays in the document but is switched off.
    EXPECT_EQ((*saved)[0].firstWord, 0u);
}

TEST_F(console_reports_PageWidgets, EveryCriteriaDialogShowsItsTranslatedControls) {
    // The name is used for the failure trace and for the picture's file name, so it has to be
    // different in each row.
    struct Case {
        const char* file;
        std::function<std::unique_ptr<CReportCriteriaDlg>()> make;
    };
    const Case cases[] = {
        {"mbx_info", [] { return std::make_unique<CMailboxInfoReportDlg>(); }},
        {"account_port", [] { return std::make_unique<CAccountReportDlg>(); }},
        {"account_mbx", [] { return std::make_unique<CAccountMbxReportDlg>(); }},
        {"port_usage", [] { return std::make_unique<CPortUsageReportDlg>(); }},
        {"hdd_usage", [] { return std::make_unique<CHddUsageReportDlg>(); }},
        {"mbx_usage", [] { return std::make_unique<CUsageMailboxReportDlg>(); }},
        {"fax_call", [] { return std::make_unique<CFaxCallReportDlg>(); }},
        {"call_handling", [] { return std::make_unique<CCallHandlingReportDlg>(); }},
        {"custom_service", [] { return std::make_unique<CCustomServiceReportDlg>(); }},
        {"msg_status", [] { return std::make_unique<CMessageStatusReportDlg>(); }},
        {"subs_setup", [] { return std::make_unique<CSubscriberSetupReportDlg>(); }},
        {"security_info", [] { return std::make_unique<CSecurityInfoReportDlg>(); }},
        {"h_statistics", [] { return std::make_unique<CHourlyStatisticsReportDlg>(); }},
        {"email", [] { return std::make_unique<CEmailReportDlg>(); }},
    };
    // A failed lookup still gives a text, with "not found" or "*** Error" in it, so testing for an
    // empty string would not be enough.
    auto translated = [](const QString& text) {
        return !text.isEmpty() && !text.contains("not found") && !text.contains("*** Error");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CReportCriteriaDlg> dialog = c.make();
        // Dialogs are created hidden, so the dialog is created and then shown before the widget is
        // built over it.
        dialog->Create();
        dialog->Show(true);
        // Built on a reference to the dialog and declared after it, so the widget is destroyed
        // first.
        CriteriaDialogWidget widget(*dialog);
        widget.resize(440, 200);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(translated(widget.description()->text()));
        const CriteriaDialogLayout& layout = dialog->Layout();
        // The dialog's layout decides which controls the widget builds: a viewComboId of 0 means
        // no table or graph choice, and the pointer must then be null.
        ASSERT_EQ(widget.viewCombo() != nullptr, layout.viewComboId != 0);
        if (widget.viewCombo()) {
            EXPECT_EQ(widget.viewCombo()->count(), 2);
            EXPECT_EQ(widget.viewCombo()->currentIndex(), 0);
            // Labels are found by object name, "label" followed by the control's number.
            for (auto* label : widget.findChildren<QLabel*>(QString("label%1").arg(criteria_id::kViewLabel)))
                EXPECT_TRUE(translated(label->text()));
        }
        // The all-mailboxes and range buttons come as a pair with mailboxRange, so one null test
        // covers both.
        ASSERT_EQ(widget.allMailboxes() != nullptr, layout.mailboxRange);
        if (widget.allMailboxes()) {
            EXPECT_TRUE(widget.allMailboxes()->isChecked());
            EXPECT_TRUE(translated(widget.allMailboxes()->text()));
            EXPECT_TRUE(translated(widget.range()->text()));
        }
        // The joined name is a temporary that lives until the call ends, so passing its c_str() is
        // valid here; Save must not keep the pointer.
        Save(&widget, (std::string("criteria_") + c.file + ".png").c_str());
    }
}
