/*
 * Runs a real main window through its menus, bars, pages, wizards and core messages and checks
 * what the user would see. The fixture gives each test a window with a new document, built on two
 * doubles: a core link whose codes the test queues and message boxes that record their text. A
 * core message takes two steps: the code goes into the queue, then a post to the window's target
 * makes the frame fetch it. Posted work is done only while events are processed, so tests pump
 * between an action and the check of its delayed effect.
 */
#include "console/shell/qt/main_window.h"

#include "console/document/imagefile.h"
#include "tests/support/qt_menus.h"
#include "tests/support/qt_wait.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/controls/qt/selection_bar.h"
#include "console/shell/qt/tab_page.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "outside/mlengine/mlengine.h"
#include "platform/files.h"
#include "test_support.h"

#include <QAction>
#include "console/shell/qt/wizard_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace radurad;

namespace {

// Hands out its codes oldest first and answers -1 once none are left. Tests that fill or read the
// list directly take the same mutex.
class QueueCore : public FrameCoreLink {
public:
    int32_t GetNextNotification() override {
        std::lock_guard<std::mutex> lk(m);
        if (codes.empty()) return -1;
        const int32_t c = codes.front();
        codes.erase(codes.begin());
        return c;
    }
    std::mutex m;
    std::vector<int32_t> codes;
};

bool IsMarker(const QString& t) {
    // The '#' counts only at the start: "#12" is a marker, "Line #2" is not.
    return t.contains("not found") || t.contains("*** Error") || t.startsWith('#');
}

void CollectTexts(QMenu* menu, std::vector<QString>& out) {
    for (QAction* a : menu->actions()) {
        // Separators carry no text and would fail the caller's check for empty texts.
        if (a->isSeparator()) continue;
        out.push_back(a->text());
        if (a->menu()) CollectTexts(a->menu(), out);
    }
}

int CountItems(const std::vector<MenuItemDef>& items) {
    int n = 0;
    for (const MenuItemDef& i : items) {
        // An entry without id and children is a separator and has no text of its own. A submenu
        // counts itself and its items: one with two commands and a separator between them gives 3.
        if (i.id == 0 && i.children.empty()) continue;
        n += 1 + CountItems(i.children);
    }
    return n;
}

// New documents start from the default configuration of the data folder:
// a plain one (country word 3, every mailbox slot empty) when the build
// ships none.
void EnsureDefaultConfiguration() {
    // The data folder takes the shipped copy, as at the program's start.
    CreateUserFolders();
    const std::string path = GetDefaultAdminFilePath();
    if (std::filesystem::exists(path)) return;
    std::vector<uint8_t> image(imagefile::kFileSize, 0);
    imagefile::MakeHeader(image.data());
    // Only the low byte is written; the rest of the image is zero already, so the little-endian
    // word reads 3.
    image[imagefile::SectionOffset(imagefile::kAdministration)] = 3;
    // Record i starts i record sizes into the section; 0xFF in its first three bytes marks the
    // slot as empty.
    for (int i = 0; i < imagefile::kMailboxRecords; ++i)
        std::fill_n(image.begin() + imagefile::SectionOffset(imagefile::kMailboxes) + i * imagefile::kMailboxRecordSize,
                    3, uint8_t(0xFF));
    // The write needs its folder; create_directories does nothing when it is already there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(image)));
}

class console_shellMainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shelltest::App();
        ASSERT_TRUE(shelltest::StartTextEngine());
    }
    void SetUp() override {
        shelltest::UseEngineTexts();
        // Each case has a data folder of its own.
        EnsureDefaultConfiguration();
        window = std::make_unique<MainWindow>(core, boxes);
        window->resize(1024, 700);
        // The new document reads the default configuration, so that file has to be in place before
        // this call.
        window->NewDocument();
        window->ApplyLanguage();
        window->show();
        QCoreApplication::processEvents();
    }
    // Asked anew on each call, because the frame may replace the document and its view during a
    // test.
    ViewWidget* view() { return window->ActiveViewWidget(); }

    // Members are destroyed in reverse order, so the window goes first, before the core link and
    // the boxes it was built on.
    QueueCore core;
    shelltest::RecordingBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(console_shellMainWindowTest, EveryMenuToolBarAndPaneTextIsTranslated) {
    std::vector<QString> texts;
    for (QAction* a : window->menuBar()->actions()) {
        texts.push_back(a->text());
        CollectTexts(a->menu(), texts);
    }
    // Guards the loop below, which would pass without a single check if the menus were empty.
    ASSERT_GT(texts.size(), 60u);
    for (const QString& t : texts) EXPECT_FALSE(IsMarker(t) || t.isEmpty()) << t.toStdString();
    EXPECT_EQ(window->menuBar()->actions().first()->text(), "&File");

    EXPECT_EQ(window->mainToolBar()->windowTitle(), "Standard");
    EXPECT_EQ(window->utilityToolBar()->windowTitle(), "Utility");
    EXPECT_EQ(window->action(cmd::kConnect)->iconText(), "Connect");
    EXPECT_EQ(window->action(cmd::kGoBack)->iconText(), "Back");
    EXPECT_EQ(window->action(cmd::kMakeBackup)->toolTip(), "Make a backup");
    EXPECT_EQ(window->action(cmd::kSystemTrace)->toolTip(), "System trace");
    EXPECT_EQ(window->action(cmd::kConsoleCommands)->toolTip(), "Console commands");
    EXPECT_EQ(window->action(cmd::kSelectionBar)->text(), "&Selection Bar");

    EXPECT_EQ(window->pane(0)->text(), "Off line");
    EXPECT_EQ(window->pane(3)->text(), "No call");
    EXPECT_EQ(window->pane(5)->text(), "CAP");
    EXPECT_EQ(window->pane(1)->text(), "Unit: ORV 200");
    EXPECT_EQ(window->selectionBar()->windowTitle(), "Selection Bar");
    // Page ids run from 0 to kCount - 1 and serve as item indices of the navigation bar.
    for (int i = 0; i < page::kCount; ++i)
        EXPECT_FALSE(IsMarker(QString::fromStdString(window->navigationBar()->GetItemText(i)))) << i;
    EXPECT_EQ(window->navigationBar()->GetItemText(0), "Mailboxes");
    EXPECT_EQ(window->windowTitle(), "QM-ORV Tarnwick");

    // The document window's system menu: the string table's system commands
    // (with their prompts), and no "Stay on Top".
    QMdiSubWindow* sub = window->findChild<QMdiArea*>()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    std::vector<std::pair<QString, QString>> items;
    for (QAction* a : sub->systemMenu()->actions())
        if (!a->isSeparator()) items.emplace_back(a->text(), a->statusTip());
    const std::vector<std::pair<QString, QString>> expected = {
        {"&Restore", "Restore the window to its normal size"}, {"&Move", "Change the window's position"},
        {"&Size", "Change the window's size"},                {"Mi&nimize", "Reduce the window to an icon"},
        {"Ma&ximize", "Enlarge the window to its full size"}, {"&Close", "Close the document window"}};
    // The whole list is compared, so an extra, missing or misplaced command fails as well as a
    // wrong text.
    EXPECT_EQ(items, expected);
}

// The menu bar hidden from its View menu comes back from the bars' menu, a
// right click on the tool bar.
TEST_F(console_shellMainWindowTest, AHiddenMenuBarComesBackFromTheBarsMenu) {
    QAction* menuBarItem = window->action(cmd::kMenuBar);
    ASSERT_TRUE(menuBarItem->isChecked());
    // View > Menu Bar, by clicks on the View title and on the item.
    ASSERT_TRUE(testsupport::PickMenuBarItem(window->menuBar(), menuBarItem));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->menuBar()->isHidden(); }, 5000));
    // A menu still open from the clicks would be taken for the bars' menu further down.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QStringList items;
    QToolBar* bar = window->mainToolBar();
    const QPoint at(bar->width() - 4, bar->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &click);
    ASSERT_TRUE(testsupport::PumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                                  5000))
        << "no bars' menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The texts are copied before the choice, since the menu may be gone once it has closed.
    for (QAction* a : menu->actions()) items << a->text();
    menu->setActiveAction(menu->actions().first());
    QTest::keyClick(menu, Qt::Key_Return);
    // The result is not used here: after a timeout the checks below report what is wrong.
    testsupport::PumpUntil([&] { return !window->menuBar()->isHidden(); }, 5000);
    EXPECT_EQ(items, (QStringList{"&Menu Bar", "&Toolbar", "&Utility Bar", "&Selection Bar", "Status &Bar"}));
    EXPECT_FALSE(window->menuBar()->isHidden());
    EXPECT_TRUE(menuBarItem->isChecked());

    // Hidden bars stay hidden at the next start, the menu bar's as the tool
    // bars': each hidden from the View menu, the menu bar last.
    for (uint32_t id : {cmd::kStatusBar, cmd::kUtilityBar, cmd::kMenuBar})
        ASSERT_TRUE(testsupport::PickMenuBarItem(window->menuBar(), window->action(id))) << id;
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            return window->menuBar()->isHidden() && window->statusBar()->isHidden() &&
                   window->utilityToolBar()->isHidden();
        },
        5000));
    // The second window is expected to find the bars as the first one left them, so the first must
    // be closed and destroyed before the second is built.
    ASSERT_TRUE(window->close());
    window.reset();
    window = std::make_unique<MainWindow>(core, boxes);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->menuBar()->isHidden());
    EXPECT_TRUE(window->statusBar()->isHidden());
    EXPECT_TRUE(window->utilityToolBar()->isHidden());
    // This bar was not hidden, which shows that the state is kept for each bar and not for all
    // together.
    EXPECT_FALSE(window->mainToolBar()->isHidden());
    testsupport::PumpUntil([&] { return !window->action(cmd::kMenuBar)->isChecked(); }, 5000);
    EXPECT_FALSE(window->action(cmd::kMenuBar)->isChecked());
    // Shown again for the next cases: the test's own tidying, no user's path.
    for (uint32_t id : {cmd::kMenuBar, cmd::kStatusBar, cmd::kUtilityBar}) window->action(id)->trigger();
    // Closing once more leaves the shown bars as the state the next window starts with.
    ASSERT_TRUE(window->close());
}

TEST_F(console_shellMainWindowTest, MenuSectionsHoldExactlyOneTextPerItem) {
    IQMORVMultilanguageEngine* e = text::MultilanguageEngine();
    ASSERT_NE(e, nullptr);
    // The first two counts come from the menu definitions, so an item added there without its text
    // fails the test. The other counts are fixed numbers that have to be kept in step by hand.
    struct {
        const char* section;
        int count;
    } sections[] = {{"MENU.IDR_RaduradTYPE", CountItems(DocumentMenuDef())},
                    {"MENU.IDR_MENU4", CountItems(TraceDropDownMenuDef())},
                    {"MENU.IDR_TAB_MENU", 3},
                    {"MENU.IDR_CONTEXT", 9},
                    {"MENU.IDR_MENU2", 7},
                    {"MENU.IDR_MENU_FUNCTION", 6}};
    for (const auto& s : sections) {
        std::string out;
        // Texts are numbered from 0 without gaps, and GetItemText answers 0 when it finds one.
        // With a count of 3, items 0, 1 and 2 must be found and item 3 must not: a missing text
        // fails here, a surplus one in the check after the loop.
        for (int i = 0; i < s.count; ++i)
            EXPECT_EQ(e->GetItemText(s.section, std::to_string(i), out), 0) << s.section << " " << i;
        EXPECT_NE(e->GetItemText(s.section, std::to_string(s.count), out), 0) << s.section;
    }
}

TEST_F(console_shellMainWindowTest, NavigationOpensPlaceholderPagesWithHistory) {
    ViewWidget* v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->tabBar()->isHidden());
    window->NavigateToPage(page::kMailboxes);
    window->NavigateToPage(page::kHardware);
    window->NavigateToPage(page::kReports);
    QCoreApplication::processEvents();
    // Each page gets a tab in the order of opening, so hardware is at index 1 and the last one
    // opened, reports, is current at index 2.
    EXPECT_EQ(v->tabBar()->count(), 3);
    EXPECT_EQ(v->tabBar()->tabText(1), "Hardware Settings");
    EXPECT_EQ(v->tabBar()->currentIndex(), 2);
    EXPECT_FALSE(v->tabBar()->isHidden());
    EXPECT_TRUE(v->pageButtonsVisible());
    EXPECT_EQ(window->navigationBar()->GetSelectedItem(), page::kReports);

    auto* page = dynamic_cast<PlaceholderPage*>(v->logic().GetCurrentTabPage());
    ASSERT_NE(page, nullptr);
    auto* note = page->findChild<QLabel*>("notAvailable");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "This page is not available in this version of the console.");

    // The enabled states are refreshed on request here, so this call is repeated after a step
    // through the history before they are read.
    window->UpdateCommandStates();
    EXPECT_TRUE(window->action(cmd::kGoBack)->isEnabled());
    EXPECT_FALSE(window->action(cmd::kGoForward)->isEnabled());
    // The history holds 0, 5, 6 and stands at 6. Back moves to 5, which makes forward available,
    // and forward returns to 6.
    window->OnCommand(cmd::kGoBack);
    EXPECT_EQ(v->logic().GetCurrentPageId(), page::kHardware);
    EXPECT_EQ(v->tabBar()->currentIndex(), 1);
    EXPECT_EQ(window->navigationBar()->GetSelectedItem(), page::kHardware);
    window->UpdateCommandStates();
    EXPECT_TRUE(window->action(cmd::kGoForward)->isEnabled());
    window->OnCommand(cmd::kGoForward);
    EXPECT_EQ(v->logic().GetCurrentPageId(), page::kReports);

    // The user's own tab choice enters the history too.
    v->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(v->logic().GetCurrentPageId(), page::kMailboxes);
    // Back and forward added no entries, while the choice of the first tab appended a second 0
    // instead of moving back to the first one.
    EXPECT_EQ(v->logic().history().entries(), (std::vector<int32_t>{0, 5, 6, 0}));

    // Cancel closes the page; closing them all hides the tabs and buttons.
    for (int i = 0; i < 3; ++i) v->findChild<QPushButton*>("ID_PAGE_CANCEL")->click();
    EXPECT_EQ(v->tabBar()->count(), 0);
    EXPECT_TRUE(v->tabBar()->isHidden());
    EXPECT_FALSE(v->pageButtonsVisible());
    // -1 means that no item is selected.
    EXPECT_EQ(window->navigationBar()->GetSelectedItem(), -1);
}

TEST_F(console_shellMainWindowTest, GoToCommandsShowTheirPageAfterTheHandlerReturns) {
    window->OnCommand(32902);  // hardware settings
    // The command only queues the change of page: -1, no page, still holds right after it returns,
    // and the page appears once events are processed.
    EXPECT_EQ(view()->logic().GetCurrentPageId(), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view()->logic().GetCurrentPageId(), page::kHardware);
}

TEST_F(console_shellMainWindowTest, UnitCommandsAreDisabledOffLineAndLaterSubsystemsSaySo) {
    window->UpdateCommandStates();
    EXPECT_FALSE(window->action(cmd::kMakeBackup)->isEnabled());
    EXPECT_TRUE(window->action(cmd::kConnect)->isEnabled());
    EXPECT_TRUE(window->action(cmd::kConnectLan)->isEnabled());
    EXPECT_FALSE(window->action(cmd::kEditCopy)->isEnabled());
    window->OnCommand(cmd::kBackupHistory);
    // The size is asserted before the index is used, since a box that was not shown would leave
    // nothing at 0.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "This function is not available in this version of the console.");

    // The language command is refused while a page is shown.
    window->NavigateToPage(page::kSecurity);
    window->OnCommand(cmd::kSetLanguage);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1], T("IDMsgMainFrm1"));
}

TEST_F(console_shellMainWindowTest, ConnectCommandsOpenTheConnectionWizard) {
    struct Case {
        uint32_t command;
        int pages;
    };
    for (const Case c : {Case{cmd::kConnect, 5}, Case{cmd::kConnectLan, 2}, Case{cmd::kConnectModem, 2}}) {
        int pages = -1;
        bool fixed = false;
        std::string title;
        // OnCommand returns only after the modal wizard has closed, so the inspection is queued
        // beforehand and runs inside the wizard's own event loop. It fills the locals that are
        // checked after the command returns.
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<WizardDialog*>(QApplication::activeModalWidget());
            // Without a wizard, pages stays at -1 and the check of the count fails.
            if (!wizard) return;
            // PageWidget gives null past the last page, so the loop ends on the count: with two
            // pages, 0 and 1 exist, 2 does not, and pages is 2.
            for (pages = 0; wizard->PageWidget(pages);) ++pages;
            title = wizard->windowTitle().toStdString();
            // A fixed-size sheet: the user cannot size it.
            fixed = wizard->minimumSize() == wizard->maximumSize() && !wizard->isSizeGripEnabled() &&
                    !wizard->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
            // Ends the modal loop; without it OnCommand would wait for a user.
            wizard->CancelButton()->click();
        });
        window->OnCommand(c.command);
        EXPECT_EQ(pages, c.pages) << c.command;
        EXPECT_TRUE(fixed) << c.command;
        EXPECT_FALSE(title.empty()) << c.command;
        EXPECT_EQ(window->frame().GetConnectionState(), 1) << "a cancelled wizard leaves the console off line";
    }
}

TEST_F(console_shellMainWindowTest, CoreNotificationsReachTheFrameOnTheGuiThread) {
    {
        // The lock ends with this block. The frame fetches codes on this same thread, and a
        // std::mutex still held here would block it for good.
        std::lock_guard<std::mutex> lk(core.m);
        core.codes = {5, 6};
    }
    // One post stands for two codes: the empty list at the end shows that the frame goes on
    // fetching after the first. The post does not wait for the GUI thread, so joining before
    // events are processed is possible.
    std::thread coreThread([&] { window->target()->post(frame_msg::kCoreNotification, 0, 0); });
    coreThread.join();
    QCoreApplication::processEvents();
    std::lock_guard<std::mutex> lk(core.m);
    EXPECT_TRUE(core.codes.empty());
}

TEST_F(console_shellMainWindowTest, ActiveDocumentQueryFromAWorker) {
    std::atomic<intptr_t> doc{-1};
    // Unlike post, send brings back an answer that the GUI thread has to give. This thread must
    // therefore pump until the value changes from -1; joining first would leave each thread
    // waiting for the other.
    std::thread worker([&] { doc = window->target()->send(frame_msg::kGetActiveDoc, 0, 0); });
    while (doc.load() == -1) testsupport::PumpEvents();
    worker.join();
    EXPECT_EQ(doc.load(), reinterpret_cast<intptr_t>(window->ActiveDocument()));
    EXPECT_NE(doc.load(), 0);
}

TEST_F(console_shellMainWindowTest, LostLinkLeavesANewOfflineDocument) {
    window->NavigateToPage(page::kMailboxes);
    // State 1 is off line. Starting from 0 keeps the wait below from being met by a state that was
    // never changed.
    window->frame().SetConnectionState(0);
    // The title tells the old document from its replacement.
    const std::string before = view()->document().title();
    // The core reports the lost link; the user answers the message, the tool
    // windows close and the frame replaces the document.
    boxes.answer = mb::kIdOk;
    {
        std::lock_guard<std::mutex> lk(core.m);
        core.codes = {1};
    }
    window->target()->post(frame_msg::kCoreNotification, 0, 0);
    // The tool windows close on a thread of their own: waited for by the
    // condition, with a bound far above any machine's need.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // view() can be null while the old document is gone and the new one is not there yet, so it is
    // tested before its title is read. After a timeout the loop simply ends and the checks below
    // name what did not happen.
    while ((window->frame().GetConnectionState() != 1 || !view() || view()->document().title() == before) &&
           std::chrono::steady_clock::now() < until) {
        testsupport::PumpEvents();
    }
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), T("IDMsgMainFrm_cpp1"));
    ASSERT_NE(view(), nullptr);
    EXPECT_NE(view()->document().title(), before);
    // One window in all: the old document's window has gone and was not merely covered by the new
    // one.
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    // The mailbox page shown before does not carry over to the new document.
    EXPECT_EQ(view()->logic().GetCurrentPageId(), -1);
    EXPECT_EQ(window->frame().GetConnectionState(), 1);
}

TEST_F(console_shellMainWindowTest, GrabbedWindowIsNotBlank) {
    window->NavigateToPage(page::kServiceSettings);
    QCoreApplication::processEvents();
    const QImage img = window->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_GE(img.width(), 800);
    std::set<QRgb> colours;
    // Every third pixel in both directions is enough: an image of 1024 by 700 gives 342 by 234
    // samples. A blank window would show only a few colours, so more than 20 means that its parts
    // were drawn.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    const QByteArray dir = qgetenv("VP_SHELL_TEST_OUTPUT");
    // The picture is kept only when the variable names a folder, which must exist, since save()
    // does not create it.
    if (!dir.isEmpty()) {
        EXPECT_TRUE(img.save(QString::fromUtf8(dir) + "/main_window.png"));
    }
}

}  // namespace
