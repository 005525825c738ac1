/*
 * Runs the real console inside the test process against a simulated unit and lets a test react to
 * its modal windows. SetUp starts the unit, saves its address, starts a timer and then the
 * console; TearDown ends the console before the unit. Test code advances by pumping events in
 * WaitFor, while the timer calls Poll, also from the nested loop of a modal window. Poll offers a
 * newly shown window to the front of the handler queue, which the OnNextModal family fills, and
 * counts how long an unanswered message box stays open.
 */
#include "tests/console/program/inprocess_console.h"

#include "console/program_setup.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/grid_view.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/shell/view_logic.h"
#include "console/shell/app_logic.h"
#include "console/shell/commands.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/document/table_groups.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/common/shell_text.h"
#include "console/shell/qt/app_env.h"
#include "console/text/missing_texts.h"
#include "tools/seedconn/seedconn.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tests/console/program/grid_keys.h"
#include "tests/support/qt_menus.h"
#include "tests/support/qt_wait.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace programtest {

namespace {

// One application object for the process (Qt allows no second one).
radurad::RaduradApplication& Application() {
    // Qt refers to argc and argv for as long as the application object lives, so they are static
    // and not locals of the first call.
    static int argc = 1;
    static char name[] = "radurad";
    static char* argv[] = {name, nullptr};
    static radurad::RaduradApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Not deleted: the cases of one process share this object, and each console start only
        // sets its message pointer anew.
        auto* a = new radurad::RaduradApplication(argc, argv);
        a->setApplicationName("radurad");
        // The main window closes at the end of a case and on a restart. Quitting with it would
        // reach the application object that the next console start still uses.
        a->setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// A message box left alone this many poll ticks (20 ms) is closed.
constexpr int kStrayBoxTicks = 500;

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the
// environment and application classes, and unique_ptr needs the complete types to delete them.
InProcessConsole::InProcessConsole() = default;
InProcessConsole::~InProcessConsole() = default;

// A failed ASSERT ends SetUp early, yet gtest still calls TearDown, which therefore has to cope
// with a unit or console that was not made.
void InProcessConsole::SetUp() {
    ::setenv("VP_LANG_DIR", INPROCESS_LANG_DIR, 1);
    // Every text the console asks for and the language file lacks is written
    // here (it shows as a marker); the case fails on any at its end.
    m_missingTexts = CaseFolder() + "/missing_texts." + std::to_string(::getpid()) + ".txt";
    // A file left by an earlier process with the same id would otherwise count against this case.
    std::filesystem::remove(m_missingTexts);
    ::setenv(text::kMissingTextsLogVariable, m_missingTexts.c_str(), 1);
    Application();

    unitsim::Config config;
    config.layout = 10;
    // Room for the whole default configuration as one table.
    config.maxTableSize = radurad::imagefile::kFileSize;
    // Comes before the simulator is made, so a test may change the layout too: the loader below
    // takes it from the same config.
    ConfigureUnit(config);
    m_unit = std::make_unique<unitsim::Simulator>(config);
    ASSERT_TRUE(unitsim::LoadRealisticUnit(*m_unit, config.layout));
    // Runs after the realistic tables are loaded, so a table set here replaces the loaded one, and
    // before start, so handlers are in place for the first request.
    PrepareUnit(*m_unit);
    ASSERT_TRUE(m_unit->start());
    seedconn::Target target;
    // The port is taken from the started unit, and the connection is saved before the console
    // starts, since the console connects on its own during its start.
    target.port = m_unit->port();
    ASSERT_TRUE(seedconn::SaveTcpConnection(target));

    // Started before the console, so that a box shown during the start is recorded and closed in
    // the end instead of blocking InitInstance. The lambda holds this fixture, so TearDown must
    // delete the timer.
    m_poll = new QTimer();
    m_poll->setInterval(20);
    QObject::connect(m_poll, &QTimer::timeout, [this]() { Poll(); });
    m_poll->start();

    // A data folder of the current version: the upgrade steps of a first
    // start (seconds under the sanitizers) run only where a test asks.
    radurad::CreateUserFolders();
    if (FreshDataFolder()) {
        std::filesystem::remove(radurad::GetDataFilePath("upgrade.ver"));
    } else if (radurad::ReadDataVersion() == -1) {
        ASSERT_TRUE(radurad::WriteDataVersion());
    }

    StartConsole();
}

// Shared by SetUp and RestartConsole, so it makes only what ends with the console; the unit, the
// timer and the data folder must exist already. The environment comes before the application,
// which is given a reference to it.
void InProcessConsole::StartConsole() {
    const std::vector<std::string> args = Arguments();
    radurad::InstallProgramServices(args);
    m_env = std::make_unique<radurad::QtAppEnvironment>();
    m_app = std::make_unique<radurad::CRaduradApp>(*m_env);
    // On failure only this function returns. m_app stays set, so TearDown still calls
    // ExitInstance.
    ASSERT_TRUE(m_app->InitInstance(args));
    radurad::StartProgramServices(RegistersReportKinds());
    Application().messages = &m_env->messages();
    ASSERT_NE(m_env->window(), nullptr);
    // State 0 is on line. The view, the progress windows and modal windows are checked too,
    // because a test may use the document as soon as this returns.
    ASSERT_TRUE(WaitFor([this]() {
        return Window().frame().GetConnectionState() == 0 && Window().ActiveDocument() && View() &&
               !Window().InfoProgressExists() && !Window().FullProgressExists() && !QApplication::activeModalWidget();
    })) << "the console did not come on line";
}

// The unit, its tables, the queued handlers and the recorded boxes live on across the restart. The
// services are removed here because StartConsole installs them again, and ExitConsole leaves them
// in place.
void InProcessConsole::RestartConsole() {
    ExitConsole();
    radurad::RemoveProgramServices();
    QCoreApplication::processEvents();
    StartConsole();
}

// Does nothing when the console has already ended. Afterwards View and Document return null, but
// Window must not be called, as it dereferences the environment.
void InProcessConsole::ExitConsole() {
    if (!m_app) return;
    m_app->ExitInstance();
    // The pointer leads into m_env, so it is cleared before m_env goes. The application is
    // destroyed before the environment it refers to.
    Application().messages = nullptr;
    m_app.reset();
    m_env.reset();
}

void InProcessConsole::TearDown() {
    if (m_app) {
        // Closes what a failed test left open, so the exit does not wait on it.
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            QApplication::activeModalWidget()->close();
            QCoreApplication::processEvents();
        }
        m_app->ExitInstance();
    }
    Application().messages = nullptr;
    m_app.reset();
    m_env.reset();
    radurad::RemoveProgramServices();
    // The timer is also the context object of the handler calls Poll queues, so deleting it drops
    // those still pending before they can touch this fixture.
    delete m_poll;
    m_poll = nullptr;
    QCoreApplication::processEvents();
    // Stopped only after the console's exit, which may still talk to the unit.
    if (m_unit) m_unit->stop();
    m_unit.reset();
    ::unsetenv(text::kMissingTextsLogVariable);
    // Comes last so that texts asked for during the exit count as well.
    CheckMissingTexts();
}

// The set sorts the lines and drops repeats, so a text asked for many times is reported once.
// Without a file nothing is read and the case passes this check.
void InProcessConsole::CheckMissingTexts() {
    std::ifstream in(m_missingTexts);
    std::set<std::string> missing;
    for (std::string line; std::getline(in, line);) missing.insert(line);
    in.close();
    // Removed before the early return, so a case that switches the check off leaves no file behind
    // either.
    std::filesystem::remove(m_missingTexts);
    if (missing.empty() || !ChecksMissingTexts()) return;
    std::string list;
    for (const std::string& m : missing) {
        // A line "A<tab>B" is listed as "[A] B". Without a tab, find gives npos, so the whole line
        // stands in the brackets with nothing after it.
        const size_t tab = m.find('\t');
        list += "\n  [" + m.substr(0, tab) + "] " + (tab == std::string::npos ? std::string() : m.substr(tab + 1));
    }
    ADD_FAILURE() << "texts asked for that the language file lacks (shown as markers):" << list;
}

radurad::MainWindow& InProcessConsole::Window() {
    return *m_env->window();
}

radurad::ViewWidget* InProcessConsole::View() {
    return m_env && m_env->window() ? m_env->window()->ActiveViewWidget() : nullptr;
}

radurad::CRaduradDoc* InProcessConsole::Document() {
    radurad::ViewWidget* v = View();
    return v ? dynamic_cast<radurad::CRaduradDoc*>(&v->document()) : nullptr;
}

void InProcessConsole::Command(uint32_t id) {
    Window().OnCommand(id);
}

bool InProcessConsole::PickMenuItem(uint32_t id) {
    QAction* item = Window().action(id);
    return item && testsupport::PickMenuBarItem(Window().menuBar(), item);
}

// Waits up to 10 s for the view to report the page. The result speaks for the main page only: with
// no current tab page the sub-tab is passed over.
bool InProcessConsole::ShowPage(int32_t id, int32_t subTab) {
    Window().NavigateToPage(id);
    radurad::ViewWidget* v = View();
    if (!v || !WaitFor([v, id]() { return v->logic().GetCurrentPageId() == id; }, 10000)) return false;
    if (subTab >= 0)
        if (radurad::ITabPage* page = v->logic().GetCurrentTabPage()) page->ActivateSubTab(subTab);
    QCoreApplication::processEvents();
    return true;
}

QWidget* InProcessConsole::CurrentPageWidget() {
    radurad::ViewWidget* v = View();
    return v ? radurad::ViewWidget::PageWidget(v->logic().GetCurrentTabPage()) : nullptr;
}

// The click runs the button's slots before it returns, including a modal box they open, so
// handlers for such boxes must be set before this call.
bool InProcessConsole::PressPageButton(const char* name) {
    radurad::ViewWidget* v = View();
    auto* button = v ? v->findChild<QPushButton*>(name) : nullptr;
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

syspages::SystemParameterPageWidget* InProcessConsole::ShowSystemParametersPbxTab() {
    if (!ShowPage(radurad::page::kSystemParameters)) return nullptr;
    auto* page = qobject_cast<syspages::SystemParameterPageWidget*>(CurrentPageWidget());
    if (!page) return nullptr;
    page->subTabs()->ActivateTab(3);
    QApplication::processEvents();
    return page;
}

void InProcessConsole::TypeIntoGrid(controls::CGridListCtrl* grid, int row, int column, const QString& text) {
    // The grid may stand in a modal window (a wizard): only the boxes the
    // value brings are waited for.
    QWidget* const modal = QApplication::activeModalWidget();
    QWidget* editor = gridkeys::Open(grid, row, column);
    ASSERT_NE(editor, nullptr) << "no editor at row " << row << " column " << column;
    // The cell's editor may be a container; the keys must go to the line edit inside it. Selecting
    // its content makes the typed text replace the old value instead of adding to it.
    if (auto* line = editor->findChild<QLineEdit*>()) editor = line;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Boxes the value brings are gone once the window that was modal at the start is in front
    // again. The result is not checked, so after 5 s the editor is closed anyway.
    WaitFor([modal] { return QApplication::activeModalWidget() == modal; }, 5000);
    gridkeys::CloseNext(grid);
}

// The records come from the unit but the guidance data from the document's administration table,
// so a view with a document is needed. The layout must be the unit's, as it sets the record size.
bool InProcessConsole::ReadUnitMailboxes(CMailboxList& list, int layout) {
    const auto table = Unit().table(unitsim::table::kMailboxes, unitsim::kNoKey);
    if (!table || !Document()) return false;
    const size_t size = unitsim::MailboxRecordSize(layout);
    Document()->Groups().InstallMailboxHost();
    // The division drops an incomplete last record: 1000 bytes with records of 300 give 3.
    return list.LoadFromTable(table->data(), static_cast<int>(table->size() / size),
                              Document()->AdminTable().data() + mailboxes::kGuidanceOffset);
}

std::map<std::string, std::map<int, std::string>> InProcessConsole::UnitMailboxNames(int layout) {
    std::map<std::string, std::map<int, std::string>> out;
    CMailboxList list;
    EXPECT_TRUE(ReadUnitMailboxes(list, layout));
    for (int i = 0; i < list.GetCount(); ++i) {
        // Records with the same number share one entry, and the later one overwrites its three
        // fields.
        auto& fields = out[list.GetFieldText(i, CMailboxList::kNumber)];
        for (int f : {CMailboxList::kExtension, CMailboxList::kFirstName, CMailboxList::kLastName})
            fields[f] = list.GetFieldText(i, f);
    }
    return out;
}

// The condition is tested before the deadline in each round, so one that already holds costs no
// pumping, and one met by the last pump counts even when the time is up.
bool InProcessConsole::WaitFor(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        testsupport::PumpEvents();
        // Objects released with deleteLater are otherwise kept until control returns to an outer
        // event loop, which a test body does not do while it waits here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Returns at once when nothing has opened yet, so after a posted or queued action wait for its
// effect first.
bool InProcessConsole::WaitIdle(int ms) {
    return WaitFor(
        [this]() {
            return !QApplication::activeModalWidget() && !Window().InfoProgressExists() &&
                   !Window().FullProgressExists();
        },
        ms);
}

void InProcessConsole::OnNextModal(std::function<void(QWidget*)> fn) {
    OnNextModalThat([](QWidget*) { return true; }, std::move(fn));
}

void InProcessConsole::OnNextModalThat(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> fn) {
    // The modal window open now is not the next one. A handler that
    // registers another (a wrong window that waits for the next) leaves the
    // window that came up over its own before it ran to the new handler.
    if (m_handling.empty())
        if (QWidget* open = QApplication::activeModalWidget()) m_seen.emplace_back(open);
    // Poll asks only the front handler, so one whose window does not come holds back those behind
    // it until DropModalHandlers clears the queue.
    m_handlers.push_back({std::move(accepts), std::move(fn)});
}

void InProcessConsole::AnswerBox(const std::string& text, const char* button) {
    // The label is looked up now and not when the box opens, so after a change of language files
    // call this only once the console has restarted.
    const QString label = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", button));
    OnNextModalThat(
        [text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A part of the box's text is enough; an empty text accepts the next message box
            // whatever it says.
            return box && box->text().toStdString().find(text) != std::string::npos;
        },
        [label](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == label) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << label.toStdString() << " on " << box->text().toStdString();
            // Closes the box all the same, since the code that opened it is waiting in the box's
            // own loop.
            box->reject();
        });
}

void InProcessConsole::RunQuickSetup(std::function<void(radurad::WizardDialog&)> fn) {
    bool ran = false;
    // Queued before the wizard's handler because the question comes first and only the front of
    // the queue is asked.
    AnswerBox(radurad::T("IDNewMessageLineOFLNAndRestore00"), "IDOK");
    OnNextModalThat([](QWidget* w) { return qobject_cast<radurad::WizardDialog*>(w) != nullptr; },
                    [&ran, fn](QWidget* w) {
                        ran = true;
                        auto* d = qobject_cast<radurad::WizardDialog*>(w);
                        fn(*d);
                        // A failed ASSERT in fn merely returns from fn. The wizard would stay open
                        // and Command below would not return, so it is cancelled.
                        if (::testing::Test::HasFailure() && d->isVisible()) d->CancelButton()->click();
                    });
    Command(radurad::cmd::kQuickSetup);
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_TRUE(ran) << "the wizard was shown";
}

// At second 50 or earlier the time is returned at once. At second 55 it waits 61 - 55 = 6 s, which
// ends about one second into the next minute.
std::time_t InProcessConsole::NowWellInsideAMinute() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (local.tm_sec > 50) {
        // The condition is never true, so this is a sleep that keeps events and Poll running.
        WaitFor([] { return false; }, (61 - local.tm_sec) * 1000);
        now = std::time(nullptr);
    }
    return now;
}

// A window is new, being handled, or seen before. A new one is recorded and offered to the front
// handler, one whose handler runs is left alone, and a message box seen before has its ticks
// counted.
void InProcessConsole::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        m_strayBox = nullptr;
        m_strayTicks = 0;
        return;
    }
    bool seen = false;
    // QPointer turns null when its window is deleted, so a new window at the same address is not
    // taken for the old one.
    for (const QPointer<QWidget>& w : m_seen) seen = seen || w == modal;
    if (!seen) {
        m_seen.emplace_back(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) m_boxes.push_back(box->text().toStdString());
        // Asked once per window: one the front handler refuses is not offered again, even to
        // handlers queued later.
        if (!m_handlers.empty() && m_handlers.front().accepts(modal)) {
            // Taken off the queue before it runs, so that a Poll from the handler's own nested
            // loops already finds the next handler in front.
            Handler handler = std::move(m_handlers.front());
            m_handlers.pop_front();
            // A box its handler leaves open is closed like a stray one, so a
            // lost answer fails the case instead of hanging it.
            if (qobject_cast<QMessageBox*>(modal)) {
                m_strayBox = modal;
                m_strayHandled = true;
                m_handled.emplace_back(modal);
                m_strayTicks = 0;
            }
            // Queued: the handler may open nested loops of its own.
            QPointer<QWidget> target(modal);
            // A window that closed itself before its handler ran (a short
            // progress window) leaves the handler to the next one.
            QTimer::singleShot(0, m_poll, [this, handler = std::move(handler), target]() mutable {
                if (!target) {
                    m_handlers.push_front(std::move(handler));
                    return;
                }
                QWidget* handled = target;
                // Keeps the tick count off this window however long its handler takes, and tells
                // OnNextModalThat that a handler is running. Handlers can nest, hence a list.
                m_handling.push_back(handled);
                handler.run(target);
                // The handler may have deleted the window, so the plain pointer is only compared
                // here and not dereferenced.
                m_handling.erase(std::find(m_handling.begin(), m_handling.end(), handled));
            });
            return;
        }
        // Only message boxes get a time limit; another modal window without a handler stays open
        // until something closes it.
        if (qobject_cast<QMessageBox*>(modal)) {
            m_strayBox = modal;
            m_strayHandled = false;
            m_strayTicks = 0;
        }
        return;
    }
    if (std::find(m_handling.begin(), m_handling.end(), modal) != m_handling.end()) return;
    if (m_strayBox != modal) {
        // A box seen before, in front again (the one above it was closed).
        if (!qobject_cast<QMessageBox*>(modal)) return;
        m_strayBox = modal;
        m_strayHandled = false;
        for (const QPointer<QWidget>& w : m_handled) m_strayHandled = m_strayHandled || w == modal;
        m_strayTicks = 0;
    }
    // 500 ticks of 20 ms are about 10 s; the box is closed on the tick after.
    if (++m_strayTicks > kStrayBoxTicks) {
        // Not null: m_strayBox is set only to message boxes, and modal equals it here.
        auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << (m_strayHandled ? "a message box its handler left open: " : "a message box nobody answered: ")
                      << box->text().toStdString();
        // Cleared first, so a box that survives the reject is picked up as a stray again with a
        // fresh count.
        m_strayBox = nullptr;
        box->reject();
    }
}

std::string InProcessConsole::OutputFolder() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = std::string(INPROCESS_OUTPUT_DIR) + "/" + info->test_suite_name();
    std::filesystem::create_directories(folder);
    return folder;
}

std::string InProcessConsole::CaseFolder() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    // The name of a parameterised case holds a slash: "Case/0" becomes "Case_0" instead of a
    // folder within a folder.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string folder = OutputFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

// Every list the picture shows has the console's flat header, not Qt's own
// (a file dialog's lists are the toolkit's).
void ExpectFlatHeaders(QWidget* widget, const std::string& name) {
    for (QHeaderView* header : widget->findChildren<QHeaderView*>()) {
        // isVisibleTo asks whether the header would show if the widget did, so lists in a widget
        // that is itself hidden are checked too.
        if (header->orientation() != Qt::Horizontal || !header->isVisibleTo(widget) ||
            qobject_cast<controls::CFlatHeaderCtrl*>(header))
            continue;
        bool inFileDialog = false;
        for (QWidget* w = header; w && !inFileDialog; w = w->parentWidget())
            inFileDialog = qobject_cast<QFileDialog*>(w) != nullptr;
        if (inFileDialog) continue;
        const QWidget* list = header->parentWidget();
        ADD_FAILURE() << "a list with Qt's own header in " << name << ": "
                      << (list ? list->objectName().toStdString() + " (" + list->metaObject()->className() + ")"
                               : std::string("(no list)"));
    }
}

}  // namespace

void InProcessConsole::Grab(QWidget* widget, const std::string& name) {
    ASSERT_NE(widget, nullptr);
    ExpectFlatHeaders(widget, name);
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString path = QString::fromStdString(OutputFolder() + "/" + name + ".png");
    // The temporary name is the process's own: another case may keep a
    // picture of the same name at the same time.
    const QString part = path + "." + QString::number(QCoreApplication::applicationPid()) + ".part.png";
    ASSERT_TRUE(image.save(part, "PNG"));
    // Replaces the picture in one step: a remove and then a rename would fail
    // when another case's picture of the name came in between.
    std::error_code error;
    std::filesystem::rename(part.toStdString(), path.toStdString(), error);
    ASSERT_FALSE(error) << error.message();
}

int InProcessConsole::TakeShippedDefaultsLock(bool exclusive) {
    const std::string path = radurad::GetProgramFilePath("default-admin-tests.lock");
    // O_CLOEXEC keeps the descriptor, and with it the lock, from programs the test starts.
    const int lock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw std::runtime_error("cannot open " + path);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // LOCK_NB makes flock return at once when another holder is in the way, so the loop can keep
    // its deadline. The lock belongs to this open of the file, so a second call in the same
    // process competes with the first.
    while (::flock(lock, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::close(lock);
            throw std::runtime_error("the default administration file stayed in use by another test");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The caller owns the descriptor and must close it; the lock file itself stays, so that later
    // callers lock the same file.
    return lock;
}

}  // namespace programtest
