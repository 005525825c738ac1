// The real console in the test's own process: its main window, documents,
// pages and dialogs, started with the program's own set-up and brought on
// line through its CONNECT switch with a simulated unit on loopback. Tests
// drive it with QTest events on the widgets, as a user would.
//
// Link the test with `inprocess_console` and declare it SERIAL in
// vp_add_test (it runs the whole console).
//
// Modal dialogs: a menu command that opens one returns only when it closes,
// so say first what to do with it: OnNextModal(fn) runs fn on the next modal
// window (dialog or message box) once it is shown, inside its own event
// loop; fn may wait (WaitFor), press buttons and set the next handler. A
// message box that nobody handles is closed after a while with a test
// failure that quotes it, so a test never hangs on one. OnModal<T>(fn) waits
// for the next modal window of class T and lets others (progress windows)
// pass without using up the handler.
#pragma once

#include "console/document/raduraddoc.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/view_widget.h"
#include "tools/unitsim/simulator.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>

#include <deque>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMailboxList;
class QTimer;
class QWidget;

namespace controls {
class CGridListCtrl;
}  // namespace controls

namespace radurad {
class QtAppEnvironment;
class CRaduradApp;
class WizardDialog;
}  // namespace radurad

namespace syspages {
class SystemParameterPageWidget;
}  // namespace syspages

namespace programtest {

class InProcessConsole : public ::testing::Test {
protected:
    InProcessConsole();
    ~InProcessConsole() override;
    void SetUp() override;
    void TearDown() override;

    // Before the unit starts: its configuration, then the unit itself (its
    // realistic tables are loaded; install handlers here).
    virtual void ConfigureUnit(unitsim::Config&) {}
    virtual void PrepareUnit(unitsim::Simulator&) {}
    // True: the console starts on a data folder without a data version, as
    // after a new installation (its first start rebuilds the default rows
    // file). Otherwise the folder already holds the current data version.
    virtual bool FreshDataFolder() const { return false; }
    // False: the program's report kinds are not registered (the test
    // registers kinds of its own).
    virtual bool RegistersReportKinds() const { return true; }
    // False: the case takes texts out of the language file on purpose, and
    // the markers they leave are no failure.
    virtual bool ChecksMissingTexts() const { return true; }
    // The console's command line; it must keep /CONNECT.
    virtual std::vector<std::string> Arguments() const { return {"/CONNECT"}; }

    radurad::MainWindow& Window();
    unitsim::Simulator& Unit() { return *m_unit; }
    radurad::ViewWidget* View();
    radurad::CRaduradDoc* Document();

    // A menu command, as the menu runs it.
    void Command(uint32_t id);
    // Picks the item of a command in the main menu as a user does: a click on
    // the menu bar's title of the menu that holds it (and on the items of the
    // submenus on the way) opens the menus, which update their items as they
    // open; a click on the item runs it when that left it enabled and shown
    // (a modal window it opens has closed when this returns). False, with the
    // menus closed again, when no menu holds it, it is disabled or hidden,
    // the menu bar is hidden, or a title has no room on the bar.
    bool PickMenuItem(uint32_t id);
    // Shows a main page as the selection bar does, then its sub-tab (-1: none).
    bool ShowPage(int32_t id, int32_t subTab = -1);
    QWidget* CurrentPageWidget();
    // Clicks the view's page button: "ID_PAGE_OK", "ID_PAGE_CANCEL" or "ID_PAGE_APPLY".
    bool PressPageButton(const char* name);
    // Shows the System Parameters page on its PBX tab; null when it does not show.
    syspages::SystemParameterPageWidget* ShowSystemParametersPbxTab();
    // Types into a grid cell's editor as a user does: a click on the cell
    // (a model column), Enter opens the editor, Enter takes the value. A
    // refused value leaves the editor open; Escape closes it, as it closes
    // the next row's editor that Enter opens after a value was taken. The
    // boxes the value brings are answered by the handlers set before.
    void TypeIntoGrid(controls::CGridListCtrl* grid, int row, int column, const QString& text);

    // The unit's mailboxes as the simulator holds them (records of that
    // layout), decoded with the document's mailbox template.
    bool ReadUnitMailboxes(CMailboxList& list, int layout = 10);
    // The same by number: the extension, first and last name.
    std::map<std::string, std::map<int, std::string>> UnitMailboxNames(int layout = 10);

    // Pumps events until cond holds; false after ms.
    bool WaitFor(const std::function<bool()>& cond, int ms = 30000);
    // Waits until no modal window and no progress window is open.
    bool WaitIdle(int ms = 30000);
    // Runs fn on the next modal window shown after this call (queued behind
    // the handlers set before).
    void OnNextModal(std::function<void(QWidget*)> fn);
    // The same for the next modal window that `accepts` takes; the others
    // shown before it are left to later handlers or to the stray-box guard.
    void OnNextModalThat(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> fn);
    // Drops the handlers that no window has taken yet (the answer to a
    // question that did not come), so that they do not wait before the next.
    void DropModalHandlers() { m_handlers.clear(); }
    template <class T>
    void OnModal(std::function<void(T*)> fn) {
        OnNextModalThat([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                        [fn = std::move(fn)](QWidget* w) { fn(qobject_cast<T*>(w)); });
    }
    // Answers the next message box whose text holds `text` with its button
    // of the key `button` of "DIALOGS.MessageBox" ("IDOK", "IDYES", ...).
    void AnswerBox(const std::string& text, const char* button);
    // Starts the quick setup from its menu command, confirming its question;
    // fn drives the wizard. A step that failed cancels the wizard.
    void RunQuickSetup(std::function<void(radurad::WizardDialog&)> fn);
    // The time now, once it is at least 10 s before the end of its minute
    // (waits into the next minute otherwise): a schedule due in this minute
    // is then still due when the runner looks.
    std::time_t NowWellInsideAMinute();
    // The texts of every message box shown so far.
    std::vector<std::string> Boxes() const { return m_boxes; }

    // Ends the console as its exit does (ExitInstance); the test goes on
    // without it.
    void ExitConsole();
    // Ends the console as its exit does and starts it again with the same
    // data and settings folders, as a user does, until it is on line.
    void RestartConsole();

    // Keeps a PNG of the widget in the test output folder, for review.
    void Grab(QWidget* widget, const std::string& name);
    // The folder of the test suite's pictures, shared by its cases.
    std::string OutputFolder() const;
    // A folder of the running case alone, for the files it makes and
    // clears: cases of one suite may run at the same time.
    std::string CaseFolder() const;
    // The default administration file beside the programs is shared by
    // every case: a case whose console writes it (the PBX selection's OK)
    // holds this lock exclusively until it has put the file back, a case
    // that compares the unit with it holds it shared. The descriptor's close
    // releases it; waits at most two minutes, then throws.
    static int TakeShippedDefaultsLock(bool exclusive);

private:
    void Poll();
    // The program's start, up to on line with the simulated unit.
    void StartConsole();
    // Fails the case for every text the console asked for and did not find.
    void CheckMissingTexts();

    std::string m_missingTexts;
    std::unique_ptr<unitsim::Simulator> m_unit;
    std::unique_ptr<radurad::QtAppEnvironment> m_env;
    std::unique_ptr<radurad::CRaduradApp> m_app;
    QTimer* m_poll = nullptr;
    struct Handler {
        std::function<bool(QWidget*)> accepts;
        std::function<void(QWidget*)> run;
    };
    std::deque<Handler> m_handlers;
    std::vector<QPointer<QWidget>> m_seen;
    std::vector<std::string> m_boxes;
    QPointer<QWidget> m_strayBox;
    int m_strayTicks = 0;
    bool m_strayHandled = false;
    std::vector<QPointer<QWidget>> m_handled;  // boxes given to a handler
    std::vector<QWidget*> m_handling;  // windows whose handler runs: not closed under it
};

}  // namespace programtest
