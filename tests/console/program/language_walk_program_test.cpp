// Every menu command of the real console, on line with the simulated unit,
// in an installed language whose every text is marked: the menus, and every
// window a command opens (and the windows those open in turn as they are
// closed), show no text of their own that the language file did not give.
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/help_recorder.h"
#include "tests/console/program/marked_language.h"

#include "console/shell/commands.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using programtest::kLanguageMark;

// A text a window shows of its own: it has a letter and no mark. Texts made
// of a marked text and data ("[M]Port 3", "12 [M]mailboxes") hold the mark.
bool UnmarkedText(const QString& shown) {
    QString t = shown;
    t.remove('&');
    if (t.contains(kLanguageMark)) return false;
    for (QChar c : t)
        if (c.isLetter()) return true;
    return false;
}

// The texts of a window's own that are not marked, each with where it shows.
void CollectUnmarked(QWidget* window, const std::string& where, std::vector<std::string>& out) {
    auto note = [&](const QString& text, const QString& what) {
        if (UnmarkedText(text)) out.push_back(where + ": " + what.toStdString() + " \"" + text.toStdString() + "\"");
    };
    note(window->windowTitle(), "title");
    if (auto* box = qobject_cast<QMessageBox*>(window)) note(box->text(), "box text");
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->textInteractionFlags() & Qt::TextEditable) continue;
            note(l->text(), "label " + name);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            note(b->text(), "button " + name);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            note(g->title(), "group " + name);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) note(tabs->tabText(i), "tab " + name);
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            if (!h->model()) continue;
            const int n = h->orientation() == Qt::Horizontal ? h->model()->columnCount() : 0;
            for (int i = 0; i < n; ++i)
                if (!h->isSectionHidden(i))
                    note(h->model()->headerData(i, Qt::Horizontal).toString(), "column " + name);
        }
    }
}

class console_programLanguageWalk : public programtest::InProcessConsole {
protected:
    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        m_folder = CaseFolder() + "/lang";
        ASSERT_NO_THROW(programtest::InstallMarkedLanguage(m_folder));
    }
    // Each case runs in its own process and settings folder: the language
    // chosen stays with them.
    std::string m_folder;
};

// Closes a window the walk met: a box by its Escape (or No, or its only)
// button, any other dialog by its reject, a window by its close.
void CloseWalked(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        QAbstractButton* pick = box->escapeButton();
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (!pick && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)) pick = b;
        }
        if (!pick && !box->buttons().isEmpty()) pick = box->buttons().front();
        if (pick) {
            pick->click();
            return;
        }
    }
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->reject();
        return;
    }
    w->close();
}

TEST_F(console_programLanguageWalk, EveryMenuCommandsWindowsShowOnlyTheLanguagesTexts) {
    programtest::HelpRecorder help({});
    OnModal<radurad::CLanguageDlg>([](radurad::CLanguageDlg* d) {
        ASSERT_TRUE(programtest::ChooseLanguageAndClickOk(d, "Marked"));
    });
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kSetLanguage));
    ASSERT_TRUE(WaitIdle());

    std::vector<std::string> unmarked;
    // The menus: their titles and items, each menu read while it shows,
    // opened as a user opens it (a click on its title on the menu bar, a
    // submenu by a click on its item) and closed by Escape.
    std::vector<QAction*> commands;
    QMenuBar* const bar = Window().menuBar();
    int menusRead = 0;
    std::function<void(QMenu*)> readShown = [&](QMenu* menu) {
        ++menusRead;
        if (UnmarkedText(menu->title())) unmarked.push_back("menu \"" + menu->title().toStdString() + "\"");
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // The numbered items of the recent files and the open windows
            // show a file's or a window's name.
            const bool named = text::CommandIdOf(a) == 0 && QRegularExpression("^&\\d+ ").match(a->text()).hasMatch();
            if (!named && UnmarkedText(a->text())) unmarked.push_back("menu item \"" + a->text().toStdString() + "\"");
            if (!a->menu() && text::CommandIdOf(a) != 0) commands.push_back(a);
        }
        for (QAction* a : menu->actions()) {
            QMenu* sub = a->menu();
            if (!sub || !a->isVisible()) continue;
            ASSERT_TRUE(a->isEnabled()) << "submenu " << a->text().toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            ASSERT_TRUE(WaitFor([sub] { return sub->isVisible(); }, 10000)) << a->text().toStdString();
            readShown(sub);
            QTest::keyClick(sub, Qt::Key_Escape);
            ASSERT_TRUE(WaitFor([sub, menu] { return !sub->isVisible() && menu->isVisible(); }, 10000));
        }
    };
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        if (!menu || !title->isVisible()) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 10000)) << title->text().toStdString();
        readShown(menu);
        testsupport::CloseOpenMenus(bar);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << title->text().toStdString();
    }
    // Every menu the bar's titles and the menus' items hold was opened (the
    // bar's own overflow menu is none of them).
    int menusHeld = 0;
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        auto* parentMenu = qobject_cast<QMenu*>(m->parentWidget());
        if (bar->actions().contains(m->menuAction()) || (parentMenu && parentMenu->actions().contains(m->menuAction())))
            ++menusHeld;
    }
    EXPECT_EQ(menusRead, menusHeld) << "a menu was not reached";
    ASSERT_GT(commands.size(), 20u);

    // Commands that change what the walk stands on: the connection, the
    // language, the end, the bars, the recent files, the page commands.
    const std::set<uint32_t> skipped = {
        radurad::cmd::kAppExit,     radurad::cmd::kConnect,    radurad::cmd::kConnectLan,
        radurad::cmd::kConnectUsb,  radurad::cmd::kConnectModem, radurad::cmd::kSetLanguage,
        radurad::cmd::kToolBar,     radurad::cmd::kUtilityBar, radurad::cmd::kMenuBar,
        radurad::cmd::kSelectionBar, radurad::cmd::kStatusBar, radurad::cmd::kTabClose,
        radurad::cmd::kFileNew,     radurad::cmd::kGoBack,     radurad::cmd::kGoForward};

    // Every window in front as it comes is read and closed; so are windows
    // that a command leaves open without being modal.
    std::vector<QPointer<QWidget>> seen;
    std::string current;
    auto walkInFront = [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &Window() && top->isVisible() && qobject_cast<QDialog*>(top)) w = top;
        }
        if (!w || !w->isVisible()) return;
        // Progress windows end by themselves; their texts are read once.
        const bool progress = QString(w->metaObject()->className()).contains("Progress");
        for (const QPointer<QWidget>& s : seen)
            if (s == w) return;
        seen.emplace_back(w);
        CollectUnmarked(w, current + " › " + w->metaObject()->className() + " " + w->objectName().toStdString(),
                        unmarked);
        if (!progress) QTimer::singleShot(0, w, [w] { CloseWalked(w); });
    };
    QTimer walker;
    walker.setInterval(20);
    QObject::connect(&walker, &QTimer::timeout, walkInFront);
    walker.start();
    int ran = 0;
    for (QAction* a : commands) {
        const auto id = static_cast<uint32_t>(text::CommandIdOf(a));
        if (skipped.count(id) || (id >= radurad::cmd::kFileMru1 && id < radurad::cmd::kFileMru1 + radurad::cmd::kFileMruCount)) continue;
        current = a->text().remove('&').toStdString();
        if (!PickMenuItem(id)) continue;
        ++ran;
        ASSERT_TRUE(WaitFor([&] {
            walkInFront();
            return !QApplication::activeModalWidget() && !Window().InfoProgressExists() &&
                   !Window().FullProgressExists();
        }, 60000)) << current;
        // The console stays on line for the next command.
        ASSERT_EQ(Window().frame().GetConnectionState(), 0) << "after " << current;
    }
    // The context menus of every page's trees, grids and lists, and of the
    // view's tab strip, by a right click as a user gives it.
    int menus = 0;
    auto rightClickMenu = [&](QWidget* on, const std::string& where) {
        // A menu may run its own loop inside the click: a timer reads and
        // closes it wherever it runs.
        bool read = false;
        QTimer popups;
        popups.setInterval(20);
        QObject::connect(&popups, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup || read) return;
            read = true;
            if (auto* menu = qobject_cast<QMenu*>(popup)) {
                ++menus;
                for (QAction* a : menu->actions())
                    if (!a->isSeparator() && UnmarkedText(a->text()))
                        unmarked.push_back(where + ": context menu item \"" + a->text().toStdString() + "\"");
            }
            popup->close();
        });
        popups.start();
        QWidget* top = on->window();
        const QPoint at = on->mapTo(top, on->rect().center());
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
        // A control that says it has a menu is waited for as long as a
        // loaded machine may take; any other may still draw one of its own.
        const Qt::ContextMenuPolicy policy = on->contextMenuPolicy() == Qt::DefaultContextMenu && on->parentWidget()
                                                 ? on->parentWidget()->contextMenuPolicy()
                                                 : on->contextMenuPolicy();
        const bool announced = policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu;
        WaitFor([&] { return read; }, announced ? 15000 : 1500);
        popups.stop();
        QCoreApplication::processEvents();
    };
    for (int32_t p = 0; p < radurad::page::kCount; ++p) {
        ASSERT_TRUE(ShowPage(p)) << p;
        ASSERT_TRUE(WaitIdle()) << p;
        QWidget* shown = CurrentPageWidget();
        ASSERT_NE(shown, nullptr) << p;
        current = "page " + std::to_string(p);
        for (QAbstractItemView* v : shown->findChildren<QAbstractItemView*>())
            if (v->isVisible() && v->contextMenuPolicy() != Qt::NoContextMenu && v->viewport()->rect().height() > 20)
                rightClickMenu(v->viewport(), current + " " + v->objectName().toStdString());
        ASSERT_TRUE(WaitIdle()) << p;
    }
    if (QTabBar* strip = View() ? View()->findChild<QTabBar*>() : nullptr; strip && strip->isVisible())
        rightClickMenu(strip, "tab strip");
    walker.stop();
    EXPECT_GT(ran, 20);
    EXPECT_GE(menus, 3);
    std::printf("%d context menus read\n", menus);
    std::printf("%d commands, %zu windows read\n", ran, seen.size());
    std::string all;
    for (const std::string& u : unmarked) all += "\n  " + u;
    EXPECT_TRUE(unmarked.empty()) << unmarked.size() << " texts not from the language file:" << all;
}

}  // namespace
