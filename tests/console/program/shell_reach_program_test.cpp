// The shell's commands and windows in the real console on line with the
// simulated unit, reached as a user reaches them: the mailbox count in the
// status bar, Reboot System from the utility bar, the trace button's menu,
// F1 over the dialogs and pages, a parameter file dropped on the frame, the
// machine going to sleep, a language switch, the connection wizard's mode
// double-click and address check, the backup history at start and exit, and
// the SFCC switch on the notification schedule.
// The class-of-service header first: its namespace `cos` would be hidden
// by the C library's cos.
#include "console/tables/cos_parameters.h"

#include "console/backup/history.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/schema/system_parameters.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/document/table_groups.h"
#include "console/editors/mailboxes/mailbox_columns.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/notification_schedule.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/common/frame_messages.h"
#include "console/editors/services/custom_service_nodes.h"
#include "console/editors/services/qt/callflow_new_number_dialog.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/sheet_placement.h"
#include "console/shell/commands.h"
#include "console/document/paths.h"
#include "console/shell/programmer_code.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/shell/qt/single_instance.h"
#include "console/shell/qt/time_setting_page_widget.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/shell/time_setting_page.h"
#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "tests/console/program/help_recorder.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/url_catcher.h"
#include "tests/support/qt_menus.h"
#include "tests/support/read_file.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "platform/paths.h"
#include "tools/unitsim/handlers_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace cmd = radurad::cmd;
using radurad::T;

// The help page opened last, "" for none.
std::string LastOpened(const programtest::HelpRecorder& help) {
    const std::vector<std::string> opened = help.Opened();
    return opened.empty() ? std::string() : opened.back();
}

class ShellReach : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        maintenance = unitsim::installMaintenanceHandlers(unit);
        unitsim::installPromptHandlers(unit, 8);
    }

    // Clicks a button of a bar as a user does.
    void ClickBarButton(QToolBar* bar, uint32_t id) {
        QWidget* button = bar->widgetForAction(Window().action(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Answers the next message box by its accept button, whatever it says.
    void AcceptNextBox(std::vector<std::string>* texts = nullptr) {
        OnNextModal([this, texts](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                AcceptNextBox(texts);
                return;
            }
            if (texts) texts->push_back(box->text().toStdString());
            if (testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)) return;
            ADD_FAILURE() << "no OK on " << box->text().toStdString();
            box->reject();
        });
    }
    // Disconnects with the connect command and its Yes.
    void GoOffLine() {
        AnswerBox(T("IDMsgRaduradView_cpp14"), "IDYES");
        Command(cmd::kConnect);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    }
    // F1 over a window: the console's help key (an application-wide
    // shortcut of the main window) with that window in front.
    // Presses F1 as a user does: on the widget that has the focus in the
    // window w (the window itself when nothing in it has the focus).
    void PressF1(QWidget* w) {
        w->activateWindow();
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w->window() ? focus : w, Qt::Key_F1);
    }

    // Opens the first mailbox's notification schedule by its grid link: true
    // when its device pages take the SFCC range.
    bool NotificationPagesTakeSfcc() {
        bool sfcc = false;
        EXPECT_TRUE(ShowPage(0, 1));
        auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
        EXPECT_NE(page, nullptr);
        if (!page) return false;
        controls::CGridModel& grid = page->logic().Grid();
        int column = -1;
        for (int c = 0; c < grid.GetColumnCount() && column < 0; ++c)
            if (const auto* e = ::MailboxColumnTable().LookupColumn(c);
                e && e->path == "IDNotifParams|IDNotificationSchedule")
                column = c;
        EXPECT_GE(column, 0);
        controls::CGridListCtrl* view = page->GridView();
        const QModelIndex cell = grid.index(0, grid.DisplayColumnOfModel(column));
        view->scrollTo(cell);
        bool opened = false;
        OnNextModal([&](QWidget* sheet) {
            opened = sheet->objectName() == "NotificationScheduleSheet";
            auto* device = sheet->findChild<mailboxes::NotificationDevicePage*>("IDD_NOTIFICATIONSCHEDULE_DEVICE_1");
            EXPECT_NE(device, nullptr);
            sfcc = device && device->Sfcc();
            auto* cancel = qobject_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kCancel);
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        // The cell's link, as the grid reports a click on it.
        grid.SetCurrentCell(0, grid.DisplayColumnOfModel(column), true);
        grid.Notify(controls::kNotifyLinkClick, nullptr, 0, column);
        EXPECT_TRUE(WaitIdle());
        EXPECT_TRUE(opened) << "the grid link opened the notification schedule";
        return sfcc;
    }

    std::shared_ptr<unitsim::Maintenance> maintenance;
};

// Pane 4 counts the mailboxes of the mailbox page while it is shown; Reboot
// System is refused while a page is open, then reboots the unit, which drops
// the link: a new document starts off line.
TEST_F(ShellReach, MailboxCountPaneAndRebootFromTheUtilityBar) {
    EXPECT_EQ(Window().pane(4)->text(), "");
    ASSERT_TRUE(ShowPage(0));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const int count = page->logic().WorkingCopy().GetCount();
    ASSERT_GT(count, 0);
    const QString expected = QString::fromStdString(text::FormatTranslatedText("IDNewMessageRaduradView15", {count}));
    EXPECT_TRUE(WaitFor([&] { return Window().pane(4)->text() == expected; }, 5000)) << Window().pane(4)->text().toStdString();

    AnswerBox(T("IDMsgRaduradView_cpp8"), "IDOK");
    ClickBarButton(Window().utilityToolBar(), cmd::kRebootSystem);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.reboots; }), 0u);
    // The quick setup and the restore are refused as well while a page is open.
    const size_t shown = Boxes().size();
    AnswerBox(T("IDMsgRaduradView_cpp4"), "IDOK");
    ASSERT_TRUE(PickMenuItem(cmd::kQuickSetup));
    ASSERT_TRUE(WaitIdle());
    AnswerBox(T("IDMsgRaduradView_cpp15"), "IDOK");
    ClickBarButton(Window().utilityToolBar(), cmd::kRestoreBackup);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), shown + 2);
    EXPECT_EQ(Boxes()[shown], T("IDMsgRaduradView_cpp4"));
    EXPECT_EQ(Boxes()[shown + 1], T("IDMsgRaduradView_cpp15"));

    ASSERT_TRUE(ShowPage(1));
    EXPECT_TRUE(WaitFor([&] { return Window().pane(4)->text().isEmpty(); }, 5000)) << "only the mailbox page counts";
    for (int i = 0; i < 4 && View()->logic().TabCount() > 0; ++i) {
        PressPageButton("ID_PAGE_CANCEL");
        WaitIdle();
    }
    ASSERT_EQ(View()->logic().TabCount(), 0);

    // A new document comes with a view of its own; its address may be the old one's.
    const QPointer<radurad::ViewWidget> before = View();
    AnswerBox(T("IDNewMessageLineOFLNAndRestore00"), "IDOK");
    AnswerBox(T("IDMsgRaduradDoc_cpp67"), "IDOK");
    ClickBarButton(Window().utilityToolBar(), cmd::kRebootSystem);
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.reboots; }), 1u);
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 1 && Document() && !before; }));
    EXPECT_FALSE(Document()->modified());
    EXPECT_FALSE(Document()->IsConnected());
}

// F1 over the main window helps from the page shown only: with no page, or
// with the focus in the navigation bar, nothing opens; with the focus in the
// page shown, its topic.
TEST_F(ShellReach, HelpKeyOverTheMainWindowNeedsTheFocusInThePage) {
    programtest::HelpRecorder help({"data/12.htm", "data/17.htm"});
    ::controls::CGfxOutBarCtrl* nav = Window().navigationBar();
    ASSERT_NE(nav, nullptr);
    Window().activateWindow();
    nav->setFocus();
    QCoreApplication::processEvents();
    PressF1(&Window());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(help.Opened().empty()) << "no page shown";

    ASSERT_TRUE(ShowPage(5, -1));
    ASSERT_TRUE(WaitIdle());
    QWidget* page = CurrentPageWidget();
    ASSERT_NE(page, nullptr);
    nav->setFocus();
    QCoreApplication::processEvents();
    PressF1(&Window());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(help.Opened().empty()) << "the focus in the navigation bar";

    // A click into the page puts the focus there, as a user does it.
    QWidget* control = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QAbstractButton*>(w)) {
            control = w;
            break;
        }
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);
    PressF1(&Window());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LastOpened(help), "data/17.htm#pg50_200pg-te0029");
    for (const std::string& box : Boxes()) EXPECT_NE(box, T("IDMsgRadurad_cpp4"));
}

// Help > About, picked on the menu bar: the box shows the program's icon and
// the product's picture above its version line and its second line, and OK
// closes it.
TEST_F(ShellReach, AboutShowsTheIconAndThePictureOfItsTemplate) {
    bool shown = false;
    OnNextModal([&](QWidget* about) {
        shown = about->objectName() == "IDD_ABOUTBOX";
        auto* icon = about->findChild<QLabel*>("ProductIcon");
        auto* picture = about->findChild<QLabel*>("ProductPicture");
        EXPECT_NE(icon, nullptr);
        if (icon && !QApplication::windowIcon().isNull()) EXPECT_FALSE(icon->pixmap().isNull());
        auto* version = about->findChild<QLabel*>("1250");
        EXPECT_NE(picture, nullptr);
        EXPECT_NE(version, nullptr);
        if (picture && version) {
            EXPECT_FALSE(picture->pixmap().isNull());
            EXPECT_LT(picture->mapTo(about, QPoint(0, 0)).y(), version->mapTo(about, QPoint(0, 0)).y())
                << "the picture stands above the version line";
        }
        if (!testsupport::ClickDialogButton(about, QDialogButtonBox::AcceptRole)) {
            ADD_FAILURE() << "no OK";
            qobject_cast<QDialog*>(about)->reject();
        }
    });
    ASSERT_TRUE(PickMenuItem(cmd::kAppAbout));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Utility › Programmer Code opens the change dialog with its padlock icon
// beside the edits; without a code its old-code edit is off, and the code
// typed twice with the keyboard and confirmed with Return is stored as its
// digest, case and all.
TEST_F(ShellReach, ProgrammerCodeDialogShowsItsIconAndKeepsTheTypedCode) {
    const std::string path = radurad::ProgrammerCodeFilePath();
    std::filesystem::remove(path);
    bool shown = false;
    OnNextModal([&](QWidget* dialog) {
        shown = dialog->objectName() == "IDD_CHANGE_PROGRAMMER_CODE";
        auto* icon = dialog->findChild<QLabel*>("CodeIcon");
        EXPECT_TRUE(icon && !icon->pixmap().isNull()) << "no icon";
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        EXPECT_EQ(edits.size(), 3);
        for (QLineEdit* e : edits)
            if (icon)
                EXPECT_LT(icon->mapTo(dialog, QPoint(icon->width(), 0)).x(), e->mapTo(dialog, QPoint(0, 0)).x())
                    << "the icon stands left of the edits";
        dialog->activateWindow();
        QCoreApplication::processEvents();
        auto type = [dialog](const char* keys) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClicks(focus && focus->window() == dialog ? focus : dialog, keys);
        };
        type("Ab1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        type("Ab1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Return left the dialog open";
            qobject_cast<QDialog*>(dialog)->reject();
        }
    });
    ASSERT_TRUE(PickMenuItem(cmd::kProgrammerCode));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(shown);
    radurad::CodeDigest stored{};
    EXPECT_EQ(radurad::ReadCodeDigest(path, stored), radurad::DigestState::Present);
    EXPECT_EQ(stored, radurad::HashCodeMD5("Ab1"));
    std::filesystem::remove(path);
}

// The trace button drops its menu down; its first item opens the real-time
// trace options. The button's command reached otherwise shows the same menu.
TEST_F(ShellReach, TraceButtonDropsItsMenu) {
    // Commands are enabled by the idle update: a user clicks an enabled button.
    QWidget* button = Window().utilityToolBar()->widgetForAction(Window().action(cmd::kSystemTrace));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(WaitFor([button] { return button->isEnabled(); }, 10000));
    QStringList items;
    bool optionsShown = false;
    OnNextModal([&](QWidget* w) {
        optionsShown = w->objectName() == "IDD_SYSTEM_TRACE";
        EXPECT_TRUE(testsupport::ClickDialogButton(w, QDialogButtonBox::RejectRole));
    });
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu dropped down";
        for (QAction* a : menu->actions()) items << a->text();
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ClickBarButton(Window().utilityToolBar(), cmd::kSystemTrace);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(items.size(), 4);
    EXPECT_TRUE(optionsShown);

    Command(cmd::kSystemTrace);
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000));
    QApplication::activePopupWidget()->close();
    for (const std::string& box : Boxes()) EXPECT_NE(box, T("IDMsgShellNotAvailable"));
}

// F1 over the line status, the trace options, the backup history, the quick
// set-up and the reports page opens their own topics.
TEST_F(ShellReach, HelpKeyOpensTheTopicOfTheWindowInFront) {
    programtest::HelpRecorder help({"data/10.htm", "data/18.htm", "data/6.htm"});
    struct Case {
        uint32_t command;
        const char* topic;
    } cases[] = {
        {cmd::kLineStatus, "data/10.htm#pg50_200pg-te0079"},
        {cmd::kRealtimeTrace, "data/10.htm#pg50_200pg-te0080"},
        {cmd::kInternalTraceSetting, "data/10.htm#pg50_200pg-te0080"},
        {cmd::kBackupHistory, "data/10.htm#pg50_200pg-te0077"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        bool pressed = false;
        OnNextModal([&](QWidget* w) {
            PressF1(w);
            pressed = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        Command(c.command);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(pressed);
        ASSERT_FALSE(help.Opened().empty());
        EXPECT_EQ(LastOpened(help), c.topic);
    }

    // The reports page: the topic of the report kind chosen.
    ASSERT_TRUE(ShowPage(6, 0));
    auto* kinds = CurrentPageWidget()->findChild<QComboBox*>("combo1088");
    ASSERT_NE(kinds, nullptr);
    ASSERT_TRUE(testsupport::ChooseComboItem(kinds, 3));
    PressF1(&Window());
    EXPECT_EQ(LastOpened(help), "data/18.htm#pg50_200pg-te0060");
    kinds->setCurrentIndex(-1);
    PressF1(&Window());
    EXPECT_EQ(LastOpened(help), "data/18.htm#pg50_200pg-te0054");
    for (int i = 0; i < 4 && View()->logic().TabCount() > 0; ++i) {
        PressPageButton("ID_PAGE_CANCEL");
        WaitIdle();
    }

    // Any window of the quick set-up.
    RunQuickSetup([&](radurad::WizardDialog& wizard) {
        PressF1(&wizard);
        QTest::mouseClick(wizard.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(LastOpened(help), "data/10.htm#pg50_200pg-te0076");
}

// A second console started while a dialog of this one is open asks this one
// to come to the front: the dialog stays in front of the main window with
// the focus, and answers its keys.
TEST_F(ShellReach, AShowRequestKeepsTheOpenDialogInFront) {
    bool asked = false;
    bool answered = false;
    bool closed = false;
    OnNextModal([&](QWidget* dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == dialog; }, 5000));
        std::atomic<bool> done{false};
        // As a second console does: through the running console's socket.
        std::thread second([&] {
            radurad::SingleInstance other(QString::fromStdString(platform::runtimeDir()), "radurad");
            answered = other.askRunningToShow(10000);
            done = true;
        });
        WaitFor([&] { return done.load(); }, 15000);
        second.join();
        asked = true;
        // The main window's show request has been handled by now.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(QApplication::activeWindow(), dialog);
        EXPECT_TRUE(dialog->isVisible());
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Escape);
        closed = WaitFor([&] { return !dialog->isVisible(); }, 5000);
        if (!closed) qobject_cast<QDialog*>(dialog)->reject();
    });
    Command(cmd::kBackupHistory);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answered) << "the running console did not answer the show request";
    EXPECT_TRUE(closed) << "the dialog in front did not take its Escape";
}

// With the help as it ships beside the programs, F1 on a page and the Help
// menu's four manuals hand the desktop's browser a page and anchor that exist.
TEST_F(ShellReach, HelpOpensTheShippedPagesInTheDesktopsBrowser) {
    programtest::ShippedHelp shipped(SHIPPED_HELP_DIR);
    programtest::UrlCatcher browser(QStringLiteral("file"));
    const std::string folder = radurad::GetProgramFilePath("../HELP/English");
    // The page and anchor the browser got, as a path below the help folder.
    auto opened = [&]() -> std::string {
        const QUrl url = browser.Last();
        if (!url.isLocalFile()) return "(no local page: " + url.toString().toStdString() + ")";
        const std::string file = fs::weakly_canonical(url.toLocalFile().toStdString()).string();
        const std::string base = fs::weakly_canonical(folder).string() + "/";
        std::string page = file.rfind(base, 0) == 0 ? file.substr(base.size()) : file;
        const std::string text = testsupport::ReadFileText(file);
        if (text.empty()) return "(missing " + file + ")";
        if (url.hasFragment()) {
            const std::string anchor = url.fragment().toStdString();
            if (text.find("id=\"" + anchor + "\"") == std::string::npos) return "(no anchor " + anchor + " in " + page + ")";
            page += "#" + anchor;
        }
        return page;
    };

    struct PageCase {
        int32_t page, subTab;
        const char* topic;
    } pages[] = {
        {0, 0, "data/12.htm#pg50_200pg-te0041"},
        {4, 0, "data/16.htm#pg50_200pg-te0021"},
        {5, -1, "data/17.htm#pg50_200pg-te0029"},
    };
    for (const PageCase& c : pages) {
        ASSERT_TRUE(ShowPage(c.page, c.subTab)) << c.page;
        ASSERT_TRUE(WaitIdle());
        const size_t before = browser.Urls().size();
        PressF1(&Window());
        ASSERT_EQ(browser.Urls().size(), before + 1) << "page " << c.page;
        EXPECT_EQ(opened(), c.topic) << "page " << c.page;
    }

    // The Help menu holds the four manuals; each opens its own file.
    QMenu* helpMenu = nullptr;
    for (QAction* a : Window().menuBar()->actions())
        if (a->menu() && a->menu()->actions().contains(Window().action(cmd::kAppAbout))) helpMenu = a->menu();
    ASSERT_NE(helpMenu, nullptr);
    const struct {
        uint32_t command;
        const char* manual;
    } manuals[] = {{cmd::kHelp1, "pg50_200.htm"},
                   {cmd::kHelp2, "fg50_200.htm"},
                   {cmd::kHelp3, "im50_200.htm"},
                   {cmd::kHelp4, "sg50_200.htm"}};
    for (const auto& m : manuals) {
        QAction* action = Window().action(m.command);
        ASSERT_NE(action, nullptr) << m.command;
        EXPECT_TRUE(helpMenu->actions().contains(action)) << m.command;
        EXPECT_FALSE(action->text().isEmpty());
        // Picked as a user picks it: Help on the menu bar, then the manual.
        ASSERT_TRUE(PickMenuItem(m.command)) << m.command;
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(opened(), m.manual) << m.command;
    }
    for (const std::string& box : Boxes()) EXPECT_NE(box, T("IDMsgRadurad_cpp4"));
}

// Every window with a Help button: the button and F1 hand the browser a page
// (and anchor) of the shipped help that exists, on each page of a sheet.
TEST_F(ShellReach, HelpButtonsAndF1OpenAPageOfTheShippedHelp) {
    programtest::ShippedHelp shipped(SHIPPED_HELP_DIR);
    programtest::UrlCatcher browser(QStringLiteral("file"));
    const std::string folder = radurad::GetProgramFilePath("../HELP/English");
    // What the last request opened, as a path below the help folder.
    size_t seen = 0;
    auto opened = [&]() -> std::string {
        if (browser.Urls().size() == seen) return "(nothing opened)";
        seen = browser.Urls().size();
        const QUrl url = browser.Last();
        if (!url.isLocalFile()) return "(no local page: " + url.toString().toStdString() + ")";
        const std::string file = fs::weakly_canonical(url.toLocalFile().toStdString()).string();
        const std::string base = fs::weakly_canonical(folder).string() + "/";
        std::string page = file.rfind(base, 0) == 0 ? file.substr(base.size()) : file;
        const std::string text = testsupport::ReadFileText(file);
        if (text.empty()) return "(missing " + file + ")";
        if (url.hasFragment()) {
            const std::string anchor = url.fragment().toStdString();
            if (text.find("id=\"" + anchor + "\"") == std::string::npos) return "(no anchor " + anchor + " in " + page + ")";
            page += "#" + anchor;
        }
        return page;
    };
    auto helpButtonOf = [](QWidget* w) -> QAbstractButton* {
        if (auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w)) {
            QAbstractButton* b = sheet->button(radurad::sheet_button::kHelp);
            return b && b->isVisible() ? b : nullptr;
        }
        for (auto* box : w->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::HelpRole && b->isVisible()) return b;
        return nullptr;
    };
    // The Help button (when the window has one) and F1 on the window shown.
    auto askHelp = [&](QWidget* w, const std::string& topic, const std::string& where) {
        SCOPED_TRACE(where);
        if (QAbstractButton* help = helpButtonOf(w)) {
            QTest::mouseClick(help, Qt::LeftButton);
            EXPECT_EQ(opened(), topic) << "the Help button";
        }
        PressF1(w);
        EXPECT_EQ(opened(), topic) << "F1";
    };
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    const struct {
        const char* window;
        std::function<void()> open;
        std::vector<std::string> topics;  // one a page of a sheet
        QString name = {};                // the window's name, when another comes first
    } cases[] = {
        {"the language", [&] { Command(cmd::kSetLanguage); }, {"data/10.htm#pg50_200pg-te0593"}, "IDD_LANGUAGE"},
        {"the backup history", [&] { Command(cmd::kBackupHistory); }, {"data/10.htm#pg50_200pg-te0077"},
         "BackupHistoryDialog"},
        // The unit's versions are read (a progress window) before the dialog shows.
        {"the software version", [&] { Command(cmd::kSoftwareVersion); }, {"data/10.htm#pg50_200pg-te0086"},
         "IDD_SOFTWARE_VERSION"},
        {"the system prompts", [&] { Command(cmd::kPromptCustomization); },
         {"data/16.htm#pg50_200pg-te0510", "data/16.htm#pg50_200pg-te0510", "data/16.htm#pg50_200pg-te0510",
          "pg50_200.htm"},
         "promptCustomizationSheet"},
        {"the mailbox password",
         [&] {
             CMailboxRef box = Document()->Groups().Mailboxes().GetAt(0);
             ASSERT_FALSE(box.IsNull());
             CParameterDescriptor* password =
                 box.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword");
             ASSERT_NE(password, nullptr);
             mailboxes::EditMailboxPassword(&Window(), *password, nullptr, nullptr);
         },
         {"data/12.htm#pg50_200pg-te0099"}},
        {"the custom service's number",
         [&] {
             customservice::CDayFunction node(7);
             const std::array<bool, customservice::kRecords> used{};
             customservice::CNewNumber dialog(node, used, nullptr, &Window());
             dialog.exec();
         },
         {"pg50_200.htm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        bool shown = false;
        OnNextModalThat([&](QWidget* w) { return c.name.isEmpty() || w->objectName() == c.name; }, [&](QWidget* w) {
            shown = true;
            if (auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w)) {
                EXPECT_EQ(static_cast<size_t>(sheet->GetPageCount()), c.topics.size());
                for (int i = 0; i < sheet->GetPageCount() && i < static_cast<int>(c.topics.size()); ++i) {
                    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(i).center());
                    ASSERT_EQ(sheet->GetActiveIndex(), i);
                    askHelp(w, c.topics[static_cast<size_t>(i)], "page " + std::to_string(i));
                }
            } else {
                askHelp(w, c.topics.front(), w->objectName().toStdString());
            }
            qobject_cast<QDialog*>(w)->reject();
        });
        c.open();
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(shown);
    }
    for (const std::string& box : Boxes()) EXPECT_NE(box, T("IDMsgRadurad_cpp4"));
}

// Off line, the connect commands refuse while a page is shown and, once a
// page of the file was visited, ask to save it first: Cancel stays off line,
// No goes on to the connection wizard. The wizard: F1 names each page's
// topic; a double-click on a mode goes on as Next; the LAN page refuses an
// empty address and takes only a dotted address.
TEST_F(ShellReach, ConnectionWizardModeDoubleClickAddressCheckAndHelp) {
    GoOffLine();
    ASSERT_TRUE(ShowPage(0));
    for (uint32_t id : {cmd::kConnect, cmd::kConnectLan, cmd::kConnectModem}) {
        const size_t shown = Boxes().size();
        AnswerBox(T("IDMsgRaduradView_cpp2"), "IDOK");
        ASSERT_TRUE(PickMenuItem(id)) << id;
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(Boxes().size(), shown + 1) << id;
        EXPECT_EQ(Boxes().back(), T("IDMsgRaduradView_cpp2")) << id;
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitFor([this] { return View()->logic().TabCount() == 0; }, 10000));
    {
        const size_t shown = Boxes().size();
        AnswerBox(T("IDMsgRaduradView_cpp3"), "IDCANCEL");
        ASSERT_TRUE(PickMenuItem(cmd::kConnectUsb));
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(Boxes().size(), shown + 1);
        EXPECT_EQ(Boxes().back(), T("IDMsgRaduradView_cpp3"));
        EXPECT_EQ(Window().frame().GetConnectionState(), 1);
    }
    AnswerBox(T("IDMsgRaduradView_cpp3"), "IDNO");
    programtest::HelpRecorder help({"data/6.htm"});
    bool ran = false;
    std::vector<std::string> refusals;
    OnNextModal([&](QWidget* w) {
        auto* wizard = qobject_cast<radurad::WizardDialog*>(w);
        ASSERT_NE(wizard, nullptr);
        ran = true;
        PressF1(wizard);
        EXPECT_EQ(LastOpened(help), "data/6.htm#pg50_200pg-te0526");
        auto* lan = wizard->findChild<QRadioButton*>("kind0");
        ASSERT_NE(lan, nullptr);
        QTest::mouseDClick(lan, Qt::LeftButton);
        auto* address = wizard->findChild<QLineEdit*>("address");
        ASSERT_NE(address, nullptr);
        ASSERT_TRUE(WaitFor([&] { return address->isVisible(); }, 5000)) << "the double-click went on to the LAN page";
        PressF1(wizard);
        EXPECT_EQ(LastOpened(help), "data/6.htm#pg50_200pg-te0529");
        // Typing: the address is taken as typed, never changed into another.
        address->clear();
        QTest::keyClicks(address, "300.1.x2.3.4.5");
        EXPECT_EQ(address->text(), "300.1.x2.3.4.5");
        address->clear();
        AcceptNextBox(&refusals);
        QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
        WaitFor([&] { return !refusals.empty(); }, 5000);
        EXPECT_TRUE(address->isVisible()) << "an empty address keeps the page";
        QTest::mouseClick(wizard->CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(PickMenuItem(cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(ran);
    EXPECT_EQ(Window().frame().GetConnectionState(), 1);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], T("IDMsgLANSettingsDlg_cpp1"));
}

// A parameter file dropped on the frame opens while off line; on line the
// frame refuses the drag.
TEST_F(ShellReach, DroppedParameterFileOpensOffLine) {
    const fs::path file = fs::path(CaseFolder()) / "dropped.bkp";
    fs::remove(file);
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    auto drag = [&](const QMimeData* data) {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &enter);
        return enter.isAccepted();
    };
    EXPECT_FALSE(drag(mime.get())) << "on line no file is taken";

    GoOffLine();
    ASSERT_TRUE(Document()->OnSaveDocument(file.string()));
    Command(cmd::kFileNew);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Document()->PathName(), file.string());
    EXPECT_TRUE(drag(mime.get()));
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &drop);
    ASSERT_TRUE(WaitFor([&] { return Document() && Document()->PathName() == file.string(); }, 10000));
    ASSERT_TRUE(WaitIdle());
}

// The date-list set is part of every document and stays empty.
TEST_F(ShellReach, DocumentHoldsAnEmptyDateListSet) {
    EXPECT_EQ(Document()->DateListSet().GetCount(), 0);
}

// The time setting page, made by its class name (no sheet of the console
// holds it): its first activation reads the unit's clock, Apply sets it.
TEST_F(ShellReach, TimeSettingPageReadsAndSetsTheUnitsClock) {
    EXPECT_EQ(radurad::CreateWizardPageByName("CWizNoSuchPage", *Document()), nullptr);
    std::unique_ptr<radurad::CWizardPage> made = radurad::CreateWizardPageByName("CWizTimeSettingPage", *Document());
    auto* page = dynamic_cast<radurad::CWizTimeSettingPage*>(made.get());
    ASSERT_NE(page, nullptr);
    radurad::CWizardSheet sheet;
    sheet.AddPage(page);
    radurad::WizardDialog dialog(sheet, &Window());
    auto* widget = new radurad::TimeSettingPageWidget(*page);
    dialog.AddPageWidget(widget, [widget] { widget->Save(); }, [widget] { widget->Load(); });
    bool checked = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* d) {
        checked = true;
        EXPECT_TRUE(page->ReadDone());
        EXPECT_EQ(widget->DateEdit()->date(), QDate(2008, 3, 15));
        EXPECT_EQ(widget->TimeEdit()->time(), QTime(10, 30));
        EXPECT_EQ(widget->DateEdit()->maximumDate(), QDate(2036, 12, 31));
        widget->TimeEdit()->setTime(QTime(11, 45));
        EXPECT_TRUE(page->Changed());
        QTest::mouseClick(widget->ApplyButton(), Qt::LeftButton);
        EXPECT_FALSE(page->Changed()) << "applied";
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    dialog.Run();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(checked);
    const unitsim::Bytes clock = maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; });
    EXPECT_EQ(clock, (unitsim::Bytes{8, 3, 15, 11, 45, 0}));
    // The range of the controls holds for the page too.
    using DT = radurad::CWizTimeSettingPage::DateTime;
    EXPECT_FALSE(page->SetShown(DT{2037, 1, 1, 0, 0}));
    EXPECT_FALSE(page->SetShown(DT{2001, 2, 29, 0, 0}));
    EXPECT_TRUE(page->SetShown(DT{2036, 12, 31, 23, 59}));
}

// ---------------------------------------------------------------- the machine going to sleep

// The login manager on a bus of the test's own: the console drops its link
// when it announces the sleep, and says so when the machine is back.
class ShellSleep : public ShellReach {
protected:
    void ConfigureUnit(unitsim::Config&) override {
        m_bus = std::make_unique<QProcess>();
        // Its socket in the case's temporary folder, not in /tmp.
        m_bus->start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                     "--address=unix:dir=" + QDir::tempPath()});
        ASSERT_TRUE(m_bus->waitForStarted(10000)) << "dbus-daemon is needed";
        ASSERT_TRUE(m_bus->waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_bus->readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8().constData(), 1);
    }
    void TearDown() override {
        ShellReach::TearDown();
        if (m_bus) {
            m_bus->kill();
            m_bus->waitForFinished(5000);
        }
    }
    std::unique_ptr<QProcess> m_bus;
    QString m_address;
};

TEST_F(ShellSleep, GoingToSleepDropsTheLinkAndTellsTheUser) {
    QDBusConnection login = QDBusConnection::connectToBus(m_address, "login1");
    ASSERT_TRUE(login.isConnected());
    ASSERT_TRUE(login.registerService("org.freedesktop.login1"));
    AnswerBox(T("IDMsgMainFrm_cpp2"), "IDOK");
    QDBusMessage signal =
        QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << true;
    ASSERT_TRUE(login.send(signal));
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 2; }, 10000));
    ASSERT_TRUE(WaitFor([this] {
        for (const std::string& b : Boxes())
            if (b == T("IDMsgMainFrm_cpp2")) return true;
        return false;
    }));
    ASSERT_TRUE(WaitIdle());
    QDBusConnection::disconnectFromBus("login1");

    // The dropped link reads no table: the page does not open, and it counts
    // as visited.
    size_t shown = Boxes().size();
    AnswerBox(T("IDMsgRaduradDoc_cpp2"), "IDOK");
    Window().NavigateToPage(0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), T("IDMsgRaduradDoc_cpp2"));
    EXPECT_EQ(View()->logic().TabCount(), 0);
    // A connect command of one kind asks to save the visited document first;
    // Cancel keeps the console as it is.
    shown = Boxes().size();
    AnswerBox(T("IDMsgRaduradView_cpp3"), "IDCANCEL");
    ASSERT_TRUE(PickMenuItem(cmd::kConnectLan));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), T("IDMsgRaduradView_cpp3"));
    EXPECT_EQ(Window().frame().GetConnectionState(), 2);
    // The Connect command goes to its wizard at once.
    bool wizardRan = false;
    shown = Boxes().size();
    OnNextModal([&](QWidget* w) {
        auto* wizard = qobject_cast<radurad::WizardDialog*>(w);
        ASSERT_NE(wizard, nullptr);
        wizardRan = true;
        QTest::mouseClick(wizard->CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(PickMenuItem(cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(wizardRan);
    EXPECT_EQ(Boxes().size(), shown);
    EXPECT_EQ(Window().frame().GetConnectionState(), 1) << "a cancelled connection wizard leaves the console off line";
    EXPECT_EQ(Window().pane(0)->text().toStdString(), T("IDMessageMainFrmCpp12"));
}

// ---------------------------------------------------------------- the language

// A second language in the language folder: choosing it in the language
// dialog sets the locale of the window texts, leaves numbers in the C
// locale and gives the document's saving window its text.
class ShellLanguage : public ShellReach {
protected:
    void SetUp() override {
        ShellReach::SetUp();
        m_folder = fs::path(CaseFolder()) / "lang";
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        std::ifstream in(std::string(INPROCESS_LANG_DIR_FOR_TESTS) + "/English.txt", std::ios::binary);
        std::stringstream english;
        english << in.rdbuf();
        std::string second = english.str();
        ASSERT_EQ(second.rfind("LANGUAGE_CODE\t9\n", 0), 0u);
        second.replace(0, std::string("LANGUAGE_CODE\t9\n").size(), "LANGUAGE_CODE\t7\n");
        const std::string saving = "IDS_RaduradDoc_cpp_Saving\t";
        const size_t at = second.find("\n" + saving);
        ASSERT_NE(at, std::string::npos);
        const size_t end = second.find('\n', at + 1);
        second.replace(at + 1, end - at - 1, saving + "Speichern");
        const std::string close = "AFX_IDS_SCCLOSE\t";
        const size_t closeAt = second.find("\n" + close);
        ASSERT_NE(closeAt, std::string::npos);
        const size_t closeEnd = second.find('\n', closeAt + 1);
        second.replace(closeAt + 1, closeEnd - closeAt - 1, close + "Fenster schliessen\\n&Schliessen");
        // Texts the document's trees carry: a parameter's name, a class of
        // service's name held as a value, a service group's numbered name.
        for (const auto& [key, german] : {std::pair{"IDPrimaryLang", "Hauptsprache"},
                                          std::pair{"IDNewMessagecosparameters00", "Nachrichtenmanager"},
                                          std::pair{"IDTrukPortParams.cpp.ServiceGroup", "Dienstgruppe %d"}}) {
            const std::string entry = std::string(key) + "\t";
            const size_t keyAt = second.find("\n" + entry);
            ASSERT_NE(keyAt, std::string::npos) << key;
            const size_t keyEnd = second.find('\n', keyAt + 1);
            second.replace(keyAt + 1, keyEnd - keyAt - 1, entry + german);
        }
        std::ofstream(m_folder / "English.txt", std::ios::binary) << english.str();
        std::ofstream(m_folder / "Deutsch.txt", std::ios::binary) << second;
        // A language file that does not compile (no tab after its key).
        std::ofstream(m_folder / "Kaputt.txt", std::ios::binary) << "LANGUAGE_CODE 7\n";
        ::setenv("VP_LANG_DIR", m_folder.string().c_str(), 1);
    }
    fs::path m_folder;
};

TEST_F(ShellLanguage, ChosenLanguageSetsTheLocaleAndTheDocumentsTexts) {
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
    const std::string pathBefore = text::GetLanguageFilePath();
    const QString localeBefore = QLocale().name();
    auto choose = [this](const char* language) {
        OnNextModal([language](QWidget* w) {
            auto* dialog = qobject_cast<radurad::CLanguageDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            const int i = dialog->list()->findText(language);
            ASSERT_GE(i, 0) << language;
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->list(), i));
            QPushButton* ok = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isDefault()) ok = b;
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    };
    // A language that does not compile: said, and the language in use stays.
    choose("Kaputt");
    AnswerBox(T("IDMsgMainFrm2"), "IDOK");
    ASSERT_TRUE(PickMenuItem(cmd::kSetLanguage));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), T("IDMsgMainFrm2"));
    EXPECT_EQ(text::GetLanguageFilePath(), pathBefore);
    EXPECT_EQ(QLocale().name(), localeBefore);
    EXPECT_EQ(Window().windowTitle().toStdString(), radurad::TS("GENERIC", "APPNAME"));

    // The classes of service and the service groups as their pages read them.
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kClassesOfService));
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));  // the language changes with no page open
    ASSERT_TRUE(WaitIdle());
    choose("Deutsch");
    ASSERT_TRUE(PickMenuItem(cmd::kSetLanguage));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(QLocale().name(), "de_DE");
    EXPECT_EQ(Document()->SavingText(), "Speichern");
    // The document's trees take their texts from the new language.
    CSystemParameters* system = Document()->Sets().System();
    ASSERT_NE(system, nullptr);
    CParametersNode* primary = system->GetMainTree().GetParameterNodeByID("IDPromptSetting|IDPrimaryLang");
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetName().str(), "Hauptsprache");
    CParametersTree* manager = Document()->Groups().ClassesOfService().GetTree(costable::kMessageManagerClass);
    ASSERT_NE(manager, nullptr);
    CParametersNode* managerName = manager->GetChildItem(manager->GetRootItem());
    ASSERT_TRUE(managerName && managerName->GetParameterDescriptor());
    EXPECT_EQ(managerName->GetParameterDescriptor()->GetValueAsString().str(), "Nachrichtenmanager");
    if (CTrunkPortParams* groups = Document()->Groups().portTrunkServices.get()) {
        for (int n = 0; n < groups->GetServiceGroupCount(); ++n)
            EXPECT_EQ(groups->GetServiceGroup(n)->name, "Dienstgruppe " + std::to_string(n + 1));
    } else {
        ADD_FAILURE() << "no service groups to rename";
    }
    // The open document window's system menu follows.
    QStringList items;
    for (QAction* a : Window().findChild<QMdiArea*>()->activeSubWindow()->systemMenu()->actions())
        items << a->text();
    EXPECT_TRUE(items.contains("&Schliessen")) << items.join(", ").toStdString();
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numericBefore);
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5) << "numbers stay in the C locale";
}

// ---------------------------------------------------------------- the backup history

// A read-only history of 50,001 records: the start makes it writable again,
// the exit keeps its newest 50,000.
class ShellHistory : public ShellReach {
protected:
    void ConfigureUnit(unitsim::Config&) override {
        radurad::CreateUserFolders();
        m_path = radurad::GetDataFilePath(radurad::kHistoryFileName);
        fs::create_directories(fs::path(m_path).parent_path());
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        radurad::BackupHistoryRecord first{"ManuallyBackup_first", "Mailbox", "OK", "01/01/2020 10:00", "00 h"};
        radurad::BackupHistoryRecord other{"ManuallyBackup_other", "Mailbox", "OK", "01/01/2020 10:00", "00 h"};
        out << radurad::CHistoryDatabase::FormatRecord(first);
        const std::string line = radurad::CHistoryDatabase::FormatRecord(other);
        for (uint32_t i = 1; i < radurad::CHistoryDatabase::kKeepRecords + 1; ++i) out << line;
        out.close();
        ::chmod(m_path.c_str(), 0400);
    }
    std::string m_path;
};

TEST_F(ShellHistory, StartMakesTheHistoryWritableAndExitTrimsIt) {
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "the start made the history writable";
    EXPECT_EQ(static_cast<uint64_t>(st.st_size),
              uint64_t{radurad::CHistoryDatabase::kRecordSize} * (radurad::CHistoryDatabase::kKeepRecords + 1));
    ExitConsole();
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size),
              uint64_t{radurad::CHistoryDatabase::kRecordSize} * radurad::CHistoryDatabase::kKeepRecords);
    std::ifstream in(m_path, std::ios::binary);
    std::string head(20, '\0');
    in.read(head.data(), 20);
    EXPECT_EQ(head.find("first"), std::string::npos) << "the oldest record went";
}

// ---------------------------------------------------------------- the SFCC switch

// The notification schedule opened from the mailbox grid's link: with SFCC a
// no-answer delay of 0 is taken whatever the system type; without it the
// system type's lowest delay holds.
class ShellSfcc : public ShellReach {
protected:
    std::vector<std::string> Arguments() const override { return {"/CONNECT", "/SFCC"}; }
};

TEST_F(ShellSfcc, NotificationScheduleTakesTheWiderNoAnswerDelay) {
    EXPECT_TRUE(NotificationPagesTakeSfcc());
    // The check itself: 0 passes with the switch, not below the type's lowest.
    mailboxes::NotificationDeviceValues v;
    const mailboxes::NotificationRanges r = mailboxes::RangesForSystemType(3);
    v.retries = r.retriesMin;
    v.busyDelay = r.busyMin;
    v.noAnswerDelay = 0;
    EXPECT_FALSE(mailboxes::CheckDeviceValues(v, 3, true).has_value());
    EXPECT_TRUE(mailboxes::CheckDeviceValues(v, 3, false).has_value());
}

TEST_F(ShellReach, WithoutSfccTheNotificationScheduleKeepsTheTypesRange) {
    EXPECT_FALSE(NotificationPagesTakeSfcc());
}

// Off line, Save As opens in the user's documents (the home folder where
// there are none), not in the program's working folder; once a file was
// saved in another folder, Save As and Open start there.
TEST_F(ShellReach, TheParameterFilePromptsStartInTheDocumentsOrTheFolderLastUsed) {
    platform::MessageTarget* window = Document()->Services().mainWindow;
    ASSERT_NE(window, nullptr);
    window->send(radurad::frame_msg::kDisconnectRequest, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return !Document()->IsConnected(); }, 20000));
    ASSERT_TRUE(WaitIdle());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const std::string folder = CaseFolder() + "/chosen folder";
    std::filesystem::create_directories(folder);
    const std::string saved = folder + "/mine.bkp";
    std::filesystem::remove(saved);

    // The folder each prompt opens in; save types the path and presses Enter.
    auto prompt = [&](uint32_t command, const std::string& save) {
        QString shown;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            shown = QDir(dialog->directory()).absolutePath();
            if (save.empty()) {
                EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(save));
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the file dialog took no " << save;
                dialog->reject();
            }
        });
        EXPECT_TRUE(PickMenuItem(command)) << command;
        EXPECT_TRUE(WaitIdle());
        return shown;
    };
    const QString first = prompt(radurad::cmd::kFileSaveAs, saved);
    EXPECT_EQ(first, QDir(start).absolutePath());
    EXPECT_NE(first, QDir::currentPath());
    ASSERT_TRUE(std::filesystem::exists(saved));
    const QString chosen = QDir(QString::fromStdString(folder)).absolutePath();
    EXPECT_EQ(prompt(radurad::cmd::kFileSaveAs, {}), chosen);
    EXPECT_EQ(prompt(radurad::cmd::kFileOpen, {}), chosen);

    // File > Open refuses a file whose header is not a parameter file's in
    // the dialog itself: its text is shown and the dialog stays for another
    // choice. The file chosen then opens, and Save As writes it back
    // unchanged, byte for byte.
    const std::vector<uint8_t> good = testsupport::ReadFileBytes(saved);
    ASSERT_GE(good.size(), 12u);
    struct RefusedHeader {
        const char* name;
        int at;
        uint8_t value;
        const char* textKey;
    };
    const RefusedHeader refused[] = {
        {"backup item.bkp", 8, 1, "IDExceptRadurad_cpp7"},    // kind 1: a backup item
        {"newer console.bkp", 4, 103, "IDExceptRadurad_cpp4"},  // version 103
    };
    for (const RefusedHeader& r : refused) {
        std::vector<uint8_t> bytes = good;
        bytes[static_cast<size_t>(r.at)] = r.value;
        std::ofstream(folder + "/" + r.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string copy = folder + "/copy.bkp";
    std::filesystem::remove(copy);
    std::vector<bool> stayedOpen;
    const size_t boxesBefore = Boxes().size();
    OnModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Typed where the user types: in the field with the focus, the
        // dialog active again once the box before has gone.
        auto type = [&](const std::string& path) {
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            name->setFocus();
            EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }, 5000));
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        };
        for (const RefusedHeader& r : refused) {
            AnswerBox(T(r.textKey), "IDOK");
            type(folder + "/" + r.name);
            stayedOpen.push_back(dialog->isVisible());
        }
        type(saved);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog took no " << saved;
            dialog->reject();
        }
    });
    EXPECT_TRUE(PickMenuItem(radurad::cmd::kFileOpen));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(stayedOpen, (std::vector<bool>{true, true}));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_EQ(boxes[boxesBefore], T(refused[0].textKey));
    EXPECT_EQ(boxes[boxesBefore + 1], T(refused[1].textKey));
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->PathName(), saved);
    prompt(radurad::cmd::kFileSaveAs, copy);
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(testsupport::ReadFileBytes(copy) == good) << "an opened file saved again differs";
}

}  // namespace

// The document window's own Close (its system menu, its button, Ctrl+F4)
// asks while on line: No keeps the document and the link, Yes closes both.
TEST_F(ShellReach, ClosingTheDocumentWindowOnLineAsksFirst) {
    auto closeItem = [this]() -> QAction* {
        QMdiSubWindow* sub = Window().findChild<QMdiArea*>()->activeSubWindow();
        if (!sub) return nullptr;
        for (QAction* a : sub->systemMenu()->actions())
            if (a->property("raduradTextKey").toString() == "AFX_IDS_SCCLOSE") return a;
        return nullptr;
    };
    // Close picked from the document window's system menu as a user does:
    // the window is maximised, so its icon stands in the menu bar's corner;
    // a click there drops the menu down, a click on Close picks it.
    auto pickClose = [&]() {
        QMdiSubWindow* sub = Window().findChild<QMdiArea*>()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(sub->isMaximized());
        QWidget* icon = Window().menuBar()->cornerWidget(Qt::TopLeftCorner);
        ASSERT_NE(icon, nullptr) << "no system-menu icon on the menu bar";
        ASSERT_TRUE(icon->isVisible());
        ASSERT_TRUE(testsupport::ClickPopupItemDuring(closeItem(), [icon] { QTest::mouseClick(icon, Qt::LeftButton); }));
    };
    ASSERT_NE(closeItem(), nullptr);
    AnswerBox(T("IDMsgRaduradDoc_cpp65"), "IDNO");
    pickClose();
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), T("IDMsgRaduradDoc_cpp65"));
    ASSERT_NE(Document(), nullptr) << "No closed the document";
    EXPECT_TRUE(Document()->IsConnected());
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);

    AnswerBox(T("IDMsgRaduradDoc_cpp65"), "IDYES");
    pickClose();
    ASSERT_TRUE(WaitFor([this] { return Document() == nullptr; }, 10000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Window().frame().GetConnectionState(), 1) << "the link went with the document";
    EXPECT_EQ(Window().pane(2)->text(), "");
}
