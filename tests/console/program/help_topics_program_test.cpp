// Every window of the console with a help topic, opened as a user opens it:
// F1 on the widget that has the focus, and the window's Help button when it
// has one, hand the desktop's browser a page of the help as it ships; the
// file exists, the topic is on it, and its heading is the window's topic.
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/prompts/qt/voice_label_dialog.h"
#include "console/editors/services/custom_service_nodes.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/reports/kinds/account_reports.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/qt/print_dialog.h"
#include "console/reports/viewer/viewer_commands.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_reports.h"
#include "console/document/paths.h"
#include "console/document/table_groups.h"
#include "console/common/shell_text.h"
#include "console/shell/commands.h"
#include "console/shell/qt/lan_settings_dialog.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/shell/view_logic.h"
#include "console/trace/qt/command_dialog.h"
#include "tests/console/program/help_recorder.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/url_catcher.h"
#include "tests/support/qt_menus.h"
#include "tests/support/read_file.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_prompts.h"

#include <QToolBar>
#include <QTimer>
#include <QMenu>
#include <QToolButton>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace cmd = radurad::cmd;
namespace page = radurad::page;

// The heading of a topic on a help page ("" when the page has no such
// anchor); with no anchor, the page's title.
std::string HeadingOf(const std::string& text, const std::string& anchor) {
    std::smatch m;
    // With no anchor the title comes back as it stands in the page; the entity replacement further
    // down is for topic headings only.
    if (anchor.empty()) {
        if (!std::regex_search(text, m, std::regex("<title>([^<]*)</title>"))) return {};
        return m[1];
    }
    // The anchor goes into the pattern as it is, so it must hold no characters that a regular
    // expression treats specially; letters, digits, underscores and hyphens, as in
    // pg50_200pg-te0041, match themselves. One empty link may stand between the opening tag and
    // the text. A heading with other markup inside does not match and gives "".
    const std::regex heading("<h2 id=\"" + anchor + "\">(?:<a [^>]*></a>)?([^<]*)</h2>");
    if (!std::regex_search(text, m, heading)) return {};
    std::string title = m[1];
    // Each search starts at the front again and ends when no entity is left; the text shrinks with
    // each replacement, so the loop ends. For example, "The system&#x27;s parameters" becomes "The
    // system's parameters", six characters replaced by one. The ampersand entity is replaced last,
    // so that an escaped entity is not decoded twice.
    for (size_t at; (at = title.find("&#x27;")) != std::string::npos;) title.replace(at, 6, "'");
    for (size_t at; (at = title.find("&amp;")) != std::string::npos;) title.replace(at, 5, "&");
    return title;
}

// Fixture that runs the console inside the test process, with the shipped help beside the programs
// and a catcher in place of the desktop's browser for file addresses. The tests describe windows
// as HelpWindow entries and give them to CheckWindows, which opens each one and lets AskHelp
// compare the page that was opened with the expected text. Opened and m_seen tie a request to its
// page: after each help request Opened has to be called once before the next request is made.
class HelpTopics : public programtest::InProcessConsole {
protected:
    // The unit answers the maintenance and prompt commands the windows read with.
    void PrepareUnit(unitsim::Simulator& unit) override {
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        unitsim::installPromptHandlers(unit, 8);
        // The report handlers get the same run of mailbox numbers that the realistic unit uses:
        // kRealisticMailboxCount consecutive numbers from kFirstRealisticMailbox on.
        std::vector<uint32_t> mailboxes;
        for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n)
            mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        unitsim::installReportHandlers(unit, mailboxes);
    }
    void SetUp() override {
        programtest::InProcessConsole::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be asked for
        // here; otherwise the help folder would be put up for a console that did not start. Both
        // pointers then stay null, which TearDown accepts.
        if (HasFatalFailure()) return;
        // Takes the help tests' lock, so this step can wait up to a minute for another process and
        // throws if the folder is still in use after that. The catcher comes after it, once the
        // pages it will be handed exist.
        m_shipped = std::make_unique<programtest::ShippedHelp>(SHIPPED_HELP_DIR);
        m_browser = std::make_unique<programtest::UrlCatcher>(QStringLiteral("file"));
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: first the catcher, then the folder together
        // with its lock, and the console last.
        m_browser.reset();
        m_shipped.reset();
        programtest::InProcessConsole::TearDown();
    }

    // What the last request handed the browser: "page#anchor — heading", or
    // what was wrong with it.
    std::string Opened() {
        // m_seen is the number of addresses already accounted for, so exactly one new address is
        // the good case: with m_seen at 3, a list of 3 means that nothing opened, 4 is accepted
        // and 5 is reported as too many.
        if (m_browser->Urls().size() == m_seen) return "(nothing opened)";
        if (m_browser->Urls().size() > m_seen + 1) return "(more than one page opened)";
        m_seen = m_browser->Urls().size();
        const QUrl url = m_browser->Last();
        if (!url.isLocalFile()) return "(no local page: " + url.toString().toStdString() + ")";
        // The program path contains "..", so both paths are brought to canonical form before they
        // are compared; otherwise the prefix test could miss the same folder written in another
        // way. The closing slash keeps a sibling folder whose name merely begins with "English"
        // from matching.
        const std::string folder = fs::weakly_canonical(radurad::GetProgramFilePath("../HELP/English")).string() + "/";
        const std::string file = fs::weakly_canonical(url.toLocalFile().toStdString()).string();
        // A file below the help folder is shortened to its path there, such as "data/12.htm",
        // which makes the expected texts independent of where the build lies. A file elsewhere
        // keeps its full path, so the comparison fails and the message shows where it was.
        const std::string page = file.rfind(folder, 0) == 0 ? file.substr(folder.size()) : file;
        const std::string text = testsupport::ReadFileText(file);
        // An empty file is reported in the same way as one that does not exist.
        if (text.empty()) return "(missing " + page + ")";
        const std::string anchor = url.hasFragment() ? url.fragment().toStdString() : std::string();
        const std::string heading = HeadingOf(text, anchor);
        if (heading.empty()) return "(no topic " + anchor + " on " + page + ")";
        // With an anchor the result reads "data/12.htm#pg50_200pg-te0041 - Mailbox parameters";
        // without one the page's title follows the name, as in "pg50_200.htm - Programming
        // manual".
        return page + (anchor.empty() ? "" : "#" + anchor) + " - " + heading;
    }

    // F1 as a user presses it: on the widget with the focus in the window.
    void PressF1(QWidget* w) {
        w->activateWindow();
        // Lets the activation take effect before the focus widget is read.
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        // The focus may be nowhere or still in another window, for example the one behind a
        // dialog; the key then goes to the window itself, so that F1 does not ask for the topic of
        // the wrong window.
        QTest::keyClick(focus && focus->window() == w->window() ? focus : w, Qt::Key_F1);
    }

    static QAbstractButton* HelpButtonOf(QWidget* w) {
        // A property sheet is asked for its own button by id and the search ends there; other
        // windows are searched for a visible button with the help role. A hidden button counts as
        // none, and AskHelp then tries F1 alone.
        if (auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w)) {
            QAbstractButton* b = sheet->button(radurad::sheet_button::kHelp);
            return b && b->isVisible() ? b : nullptr;
        }
        for (auto* box : w->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::HelpRole && b->isVisible()) return b;
        return nullptr;
    }

    // The Help button (when the window has one) and F1 in the window.
    void AskHelp(QWidget* w, const std::string& expected) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Button and F1 are checked one after the other, each with its own call of Opened, because
        // two pages opened before one call would be reported as too many.
        if (QAbstractButton* help = HelpButtonOf(w)) {
            QTest::mouseClick(help, Qt::LeftButton);
            EXPECT_EQ(Opened(), expected) << "the Help button";
        }
        PressF1(w);
        EXPECT_EQ(Opened(), expected) << "F1";
    }

    // A window and the topic it opens, a page of a sheet each.
    struct HelpWindow {
        const char* what;
        std::function<void()> open;           // as a user opens it
        // Must not be empty, as the first entry is read without a check. More than one entry makes
        // CheckWindows walk a sheet's tabs, and the number must then equal the number of pages; a
        // single entry checks only the page that is showing.
        std::vector<std::string> topics;      // "page#anchor - heading", one a page of a sheet
        // Compared with the window's object name; when it is empty, the next modal window of any
        // kind is taken.
        QString name = {};                    // the window's name when others come first
        std::string boxFirst = {};            // a box before the window, answered with OK
    };

    void CheckWindows(const std::vector<HelpWindow>& windows) {
        for (const HelpWindow& c : windows) {
            SCOPED_TRACE(c.what);
            // Set by the handler while the window is up. The handler refers to this variable and
            // to the current entry, so it must not outlive this turn of the loop.
            bool shown = false;
            // The box's answer and the window's handler are both registered before the window is
            // opened, because a modal window may keep open() from returning until the handler has
            // closed it.
            if (!c.boxFirst.empty()) AnswerBox(c.boxFirst, "IDOK");
            OnNextModalThat([&](QWidget* w) { return c.name.isEmpty() || w->objectName() == c.name; },
                            [&](QWidget* w) {
                                shown = true;
                                auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
                                if (sheet && c.topics.size() > 1) {
                                    EXPECT_EQ(static_cast<size_t>(sheet->GetPageCount()), c.topics.size());
                                    // Bounded by both counts, so a sheet with an unexpected number
                                    // of pages fails the check above without reading past the
                                    // topics.
                                    for (int i = 0; i < sheet->GetPageCount() && i < int(c.topics.size()); ++i) {
                                        QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {},
                                                          sheet->tabBar()->tabRect(i).center());
                                        // Confirms that the click changed the page; otherwise the
                                        // help of the previous page would be compared with this
                                        // page's topic.
                                        EXPECT_EQ(sheet->GetActiveIndex(), i);
                                        SCOPED_TRACE("page " + std::to_string(i));
                                        AskHelp(w, c.topics[size_t(i)]);
                                    }
                                } else {
                                    AskHelp(w, c.topics.front());
                                }
                                // Closes the window again, which lets a blocking open() return and
                                // leaves the way clear for the next entry.
                                if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
                            });
            c.open();
            // A window opened from another modal window: no wait for the console to be idle.
            EXPECT_TRUE(WaitFor([&] { return shown; }, 20000)) << "the window did not open";
            // A handler still waiting would catch a later window and write through references to
            // this turn's variables, so it is removed before they go.
            if (!shown) DropModalHandlers();
        }
        // No window said that its help could not be opened.
        for (const std::string& box : Boxes()) {
            EXPECT_NE(box, radurad::T("IDMsgRadurad_cpp4"));
            EXPECT_EQ(box.find(".htm"), std::string::npos) << box;
        }
    }

    // Selects the row of a parameter (by its id) in a tree control with a
    // click, as a user does, and clicks the page's details link.
    void OpenDetailsOf(QWidget* sheetPage, controls::CParametersTreeCtrl* tree, controls::CParametersTreeModel* model,
                       int id) {
        QModelIndex found;
        // Searches depth first, a row before its children, and stops at the first node with the
        // id. It is a std::function because a lambda cannot call itself by name.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent) && !found.isValid(); ++r) {
                const QModelIndex at = model->index(r, 0, parent);
                if (CParametersNode* node = model->GetItemNode(at); node && (*node)->GetID() == id) found = at;
                else walk(at);
            }
        };
        walk(QModelIndex());
        ASSERT_TRUE(found.isValid()) << "no parameter " << id;
        // The row has to be inside the viewport before its rectangle is clicked; a long tree may
        // have it scrolled out of view.
        tree->scrollTo(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found).center());
        // The link acts on the current row, so the test makes sure that the click chose the
        // intended one; the sibling in column 0 is compared, whichever column became current.
        ASSERT_EQ(tree->currentIndex().siblingAtColumn(0), found);
        auto* link = sheetPage->findChild<controls::CHyperLink*>();
        ASSERT_NE(link, nullptr);
        // The link is not expected to be ready at once after the selection, so the test waits up
        // to five seconds for it to be both visible and enabled.
        ASSERT_TRUE(WaitFor([&] { return link->isVisible() && link->IsLinkEnabled(); }, 5000));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    }

    std::shared_ptr<unitsim::Maintenance> m_maintenance;
    // Declared before the catcher, so that it is also destroyed after it if TearDown did not reset
    // them.
    std::unique_ptr<programtest::ShippedHelp> m_shipped;
    std::unique_ptr<programtest::UrlCatcher> m_browser;
    // How many of the catcher's addresses Opened has accepted so far; it goes up by one with each
    // page it examines.
    size_t m_seen = 0;
};

// F1 over each page and inner tab of the main window.
TEST_F(HelpTopics, EveryPageOpensItsTopic) {
    // Page, inner tab and the exact text that Opened must return. The headings come from the
    // shipped pages, so a heading reworded in the help has to be changed here as well.
    const struct {
        int32_t page, subTab;
        const char* topic;
    } pages[] = {
        {page::kMailboxes, -1, "data/12.htm#pg50_200pg-te0041 - Mailbox parameters"},
        {page::kClassesOfService, 0, "data/13.htm#pg50_200pg-te0011 - Class of service parameters"},
        {page::kPortsTrunks, -1, "data/14.htm#pg50_200pg-te0012 - Port and trunk service groups"},
        {page::kServiceSettings, 0, "data/15.htm#pg50_200pg-te0087 - Caller ID, DID and PIN routing"},
        {page::kServiceSettings, 1, "data/15.htm#pg50_200pg-te0088 - Holiday settings"},
        {page::kServiceSettings, 2, "data/15.htm#pg50_200pg-te0089 - Service parameters"},
        {page::kServiceSettings, 3, "data/15.htm#pg50_200pg-te0213 - Custom services"},
        {page::kSystemParameters, 0, "data/16.htm#pg50_200pg-te0021 - The system's parameters"},
        {page::kSystemParameters, 1, "data/16.htm#pg50_200pg-te0051 - Mailbox groups and their members"},
        {page::kSystemParameters, 2, "data/16.htm#pg50_200pg-te0026 - Extension groups and caller information"},
        {page::kSystemParameters, 3, "data/16.htm#pg50_200pg-te0052 - System caller name announcements"},
        {page::kHardware, -1, "data/17.htm#pg50_200pg-te0029 - Hardware settings"},
        {page::kReports, 0, "data/18.htm#pg50_200pg-te0056 - Mailbox information report"},
        {page::kSecurity, -1, "data/19.htm#pg50_200pg-te0072 - System security"},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.subTab));
        // The page must be showing and the console idle before F1 is pressed, because the topic
        // depends on the page and inner tab in front.
        ASSERT_TRUE(ShowPage(c.page, c.subTab));
        ASSERT_TRUE(WaitIdle());
        PressF1(&Window());
        EXPECT_EQ(Opened(), c.topic);
    }
}

// The windows of the menus and of the utility commands.
TEST_F(HelpTopics, CommandWindowsOpenTheirTopics) {
    // Entries run in the order written, each window closed before the next is opened. An entry
    // without a window name takes the first modal window that appears. A failed menu pick leaves
    // only its own lambda; the entry then also fails because its window did not open.
    CheckWindows({
        {"the language", [&] { ASSERT_TRUE(PickMenuItem(cmd::kSetLanguage)); },
         {"data/10.htm#pg50_200pg-te0593 - Language"}, "IDD_LANGUAGE"},
        {"the backup history", [&] { ASSERT_TRUE(PickMenuItem(cmd::kBackupHistory)); },
         {"data/10.htm#pg50_200pg-te0077 - Backup, restore and backup history"}, "BackupHistoryDialog"},
        // Over the LAN the console first says that a new address needs a new connect.
        {"the LAN settings", [&] { ASSERT_TRUE(PickMenuItem(cmd::kLanSettings)); },
         {"data/10.htm#pg50_200pg-te0574 - LAN settings"}, "IDD_LAN_SETTINGS", radurad::T("IDMsgRaduradView_cpp10")},
        {"the programmer code", [&] { ASSERT_TRUE(PickMenuItem(cmd::kProgrammerCode)); },
         {"data/10.htm#pg50_200pg-te0084 - Programmer code"}, "IDD_CHANGE_PROGRAMMER_CODE"},
        {"the PBX selection", [&] { ASSERT_TRUE(PickMenuItem(cmd::kPbxSelect)); },
         {"data/10.htm#pg50_200pg-te0592 - Default parameters"}, "PbxDialog"},
        {"the software version", [&] { ASSERT_TRUE(PickMenuItem(cmd::kSoftwareVersion)); },
         {"data/10.htm#pg50_200pg-te0086 - Software version"}, "IDD_SOFTWARE_VERSION"},
        {"the line status", [&] { ASSERT_TRUE(PickMenuItem(cmd::kLineStatus)); },
         {"data/10.htm#pg50_200pg-te0079 - Line status"}},
        {"the real-time trace options", [&] { ASSERT_TRUE(PickMenuItem(cmd::kRealtimeTrace)); },
         {"data/10.htm#pg50_200pg-te0080 - System trace"}},
        {"the command console", [&] { ASSERT_TRUE(PickMenuItem(cmd::kConsoleCommands)); },
         {"data/10.htm#pg50_200pg-te0085 - Command console"}, "commandDialog"},
        {"the internal trace options", [&] { ASSERT_TRUE(PickMenuItem(cmd::kInternalTraceSetting)); },
         {"data/10.htm#pg50_200pg-te0080 - System trace"}},
        {"the system prompts", [&] { ASSERT_TRUE(PickMenuItem(cmd::kPromptCustomization)); },
         {"data/16.htm#pg50_200pg-te0510 - System guidance", "data/16.htm#pg50_200pg-te0510 - System guidance",
          "data/16.htm#pg50_200pg-te0510 - System guidance", "pg50_200.htm - Programming manual"},
         "promptCustomizationSheet"},
    });
}

// The windows the pages open: Add Range, the system settings a mailbox's
// sheet opens by its details link, a routing entry and a holiday.
TEST_F(HelpTopics, PageWindowsOpenTheirTopics) {
    ASSERT_TRUE(ShowPage(page::kMailboxes));
    QWidget* mailboxes = CurrentPageWidget();
    ASSERT_NE(mailboxes, nullptr);
    auto* addRange = mailboxes->findChild<QPushButton*>("AddRange");
    auto* editMailbox = mailboxes->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(addRange, nullptr);
    ASSERT_NE(editMailbox, nullptr);
    ASSERT_TRUE(WaitFor([&] { return addRange->isEnabled(); }, 5000));
    CheckWindows({{"Add Range", [&] { QTest::mouseClick(addRange, Qt::LeftButton); },
                   {"data/12.htm#pg50_200pg-te0041 - Mailbox parameters"}, "AddMailboxRangeDialog"}});

    // A mailbox's sheet, page by page.
    ASSERT_TRUE(WaitFor([&] { return editMailbox->isEnabled(); }, 5000));
    // Two topics for the two pages of the sheet: the mailbox's own parameters and its class of
    // service. No name is given, so the first modal window is taken as the sheet.
    CheckWindows({{"a mailbox's sheet", [&] { QTest::mouseClick(editMailbox, Qt::LeftButton); },
                   {"data/12.htm#pg50_200pg-te0003 - Mailbox editor",
                    "data/13.htm#pg50_200pg-te0011 - Class of service parameters"}}});

    // A system subtree through the details link of the mailbox's sheet.
    const struct {
        const char* what;
        int parameter;
        bool onCosPage;
        const char* topic;
    } subtrees[] = {
        {"message waiting notification", 613, false, "data/16.htm#id378 - Message waiting notification"},
        {"external message delivery", 614, false, "data/16.htm#id385 - External message delivery"},
        {"intercom paging", 119, true, "data/16.htm#id394 - Intercom paging"},
    };
    for (const auto& s : subtrees) {
        SCOPED_TRACE(s.what);
        // Becomes true only when the handler got through its assertions, since a fatal one inside
        // the lambda leaves just the lambda. The check at the end of the turn then stops the whole
        // test.
        bool reached = false;
        // Two modal windows are nested here: this handler runs while the mailbox's sheet is open,
        // and CheckWindows registers another one for the settings window that the details link
        // opens over it. It is registered before the Edit button is clicked, as the sheet appears
        // during that click.
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            if (s.onCosPage) {
                // The class of service parameters are on the sheet's second tab, index 1. Their
                // tree may be filled only after the page is shown, hence the wait for rows before
                // a parameter is looked up.
                QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
                auto* cos = sheet->findChild<mailboxes::CosParametersPage*>();
                ASSERT_NE(cos, nullptr);
                ASSERT_TRUE(WaitFor([&] { return cos->model()->rowCount() > 0; }, 5000));
                CheckWindows({{s.what, [&] { OpenDetailsOf(cos, cos->treeCtrl(), cos->model(), s.parameter); },
                               {s.topic}}});
            } else {
                auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
                ASSERT_NE(params, nullptr);
                ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
                CheckWindows({{s.what,
                               [&] { OpenDetailsOf(params, params->treeCtrl(), params->model(), s.parameter); },
                               {s.topic}}});
            }
            reached = true;
            // Leaves the sheet with Cancel, so each turn starts from a newly opened sheet.
            QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
        });
        QTest::mouseClick(editMailbox, Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(reached);
    }
    // Cancels on the page until the view counts no more tabs, before going on to another page. The
    // limit of four turns keeps the test from hanging if the count does not reach zero.
    for (int i = 0; i < 4 && View()->logic().TabCount() > 0; ++i) {
        PressPageButton("ID_PAGE_CANCEL");
        WaitIdle();
    }

    // The service settings: a routing entry's and a holiday's window.
    ASSERT_TRUE(ShowPage(page::kServiceSettings, 0));
    // The page widget is fetched after ShowPage, and both the routing and the holiday buttons are
    // reached through it; the inner tab with the button has to be in front before it is clicked.
    auto* services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    CheckWindows({{"a caller ID routing entry", [&] { QTest::mouseClick(services->RoutingButton(0), Qt::LeftButton); },
                   {"data/15.htm#pg50_200pg-te0087 - Caller ID, DID and PIN routing"}}});
    ASSERT_TRUE(ShowPage(page::kServiceSettings, 1));
    CheckWindows({{"a holiday", [&] { QTest::mouseClick(services->HolidayButton(0), Qt::LeftButton); },
                   {"data/15.htm#pg50_200pg-te0088 - Holiday settings"}}});

}

// Windows that a longer road opens (a custom service's node, a prompt's
// recorder, the question after an edit off line), opened as their callers
// open them.
TEST_F(HelpTopics, NodeRecorderAndOfflineWindowsOpenTheirTopics) {
    // Each entry carries a function that makes its node rather than the node itself, so a node
    // exists only while its sheet is open.
    const struct {
        const char* what;
        std::function<std::unique_ptr<customservice::CFunction>()> node;
        const char* topic;
    } nodes[] = {
        {"a menu and transfer node", [] { return std::make_unique<customservice::CMenuTransferFunction>(3); },
         "data/15.htm#pg50_200pg-te0215 - Custom service menu and transfer"},
        {"a date node", [] { return std::make_unique<customservice::CDateFunction>(3); },
         "data/15.htm#pg50_200pg-te0230 - Custom service date step"},
        {"a time node", [] { return std::make_unique<customservice::CTimeFunction>(3); },
         "data/15.htm#pg50_200pg-te0227 - Custom service time step"},
        {"a day node", [] { return std::make_unique<customservice::CDayFunction>(3); },
         "data/15.htm#pg50_200pg-te0224 - Custom service day step"},
        {"a password node", [] { return std::make_unique<customservice::CPasswordFunction>(3); },
         "data/15.htm#pg50_200pg-te0233 - Custom service password step"},
    };
    std::vector<HelpWindow> windows;
    // The lambdas keep a reference to the table's entry and run later, in CheckWindows. This works
    // because n refers to an element of the local array, which lives until the test ends; a loop
    // over temporary copies would leave them dangling.
    for (const auto& n : nodes)
        windows.push_back({n.what,
                           [&] {
                               // The node must outlive the sheet that works on it by reference, so
                               // it is owned here until the call returns.
                               std::unique_ptr<customservice::CFunction> node = n.node();
                               customservice::RunCallFlowNodeSheet(&Window(), *node, QStringLiteral("node"), {},
                                                                   nullptr);
                           },
                           {n.topic}});
    windows.push_back({"the voice label recorder",
                       [&] {
                           // The dialog lives on the stack and exec() blocks until the handler in
                           // CheckWindows rejects it.
                           prompts::CVoiceLabelRecDlg dialog(Document(), "label", &Window());
                           dialog.exec();
                       },
                       {"data/10.htm#pg50_200pg-te0078 - Recording a voice label or prompt"}});
    windows.push_back({"the question after an edit off line",
                       [&] {
                           radurad::OfflineToConnectedDialog dialog(&Window());
                           dialog.exec();
                       },
                       {"data/6.htm#pg50_200pg-te0533 - Connecting"}});
    CheckWindows(windows);
}

// A report's preview and its print dialog: the topic of the report chosen,
// and the reports' topic for printing.
TEST_F(HelpTopics, ReportPreviewAndPrintOpenTheirTopics) {
    ASSERT_TRUE(ShowPage(page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* reportPage = parent->reportPage();
    // The report is found by its displayed name, so its place in the list may change without
    // breaking the test.
    const int index = reportPage->kindCombo()->findText(QString::fromUtf8(reports::CallAccountMbxReportName()));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(testsupport::ChooseComboItem(reportPage->kindCombo(), index));
    // Chosen where the report's criteria offer it, so that no single mailbox has to be named; a
    // report without this choice is left as it is.
    if (QRadioButton* all = reportPage->shownCriteria()->allMailboxes()) all->click();
    bool shown = false;
    // Registered before the Show button is clicked at the end. Everything on the preview,
    // including the print dialog, is checked inside this handler, while the preview is still open.
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        // The report is built while the preview is already up; the commands are refreshed
        // afterwards so that the tool buttons match the finished report.
        WaitFor([&] { return !preview->Viewer().View().IsBusy(); }, 30000);
        preview->RefreshCommands();
        PressF1(preview);
        EXPECT_EQ(Opened(), "data/18.htm#pg50_200pg-te0059 - Call account report") << "F1 in the preview";
        if (QAction* help = preview->Action(reports::viewer_cmd::kHelpFinder)) {
            // On a narrow screen the button is behind the bar's extension arrow: its menu lists the
            // buttons that did not fit, and a user clicks Help there.
            bool clicked = testsupport::ClickToolBarItem(preview, help);
            for (QToolBar* bar : preview->findChildren<QToolBar*>()) {
                auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
                // Passes over bars once Help has been clicked, bars that do not hold the Help
                // action, and bars whose extension arrow is missing or hidden.
                if (clicked || !bar->actions().contains(help) || !more || !more->isVisible()) continue;
                // Set before the arrow is clicked, because the popup menu may run its own event
                // loop and hold up the click below; the timer still fires inside that loop. It
                // refers to local variables, so the wait after the click has to last longer than
                // the 300 milliseconds.
                QTimer::singleShot(300, [&] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    if (!menu || !menu->actions().contains(help)) {
                        // An unexpected menu is closed so that the click which opened it can
                        // return; clicked stays false and the check after the loop reports it.
                        if (menu) menu->close();
                        return;
                    }
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(help).center());
                    clicked = true;
                });
                QTest::mouseClick(more, Qt::LeftButton);
                // Waits for the popup to be gone as well as for the click, as an open popup would
                // take the input meant for the next step.
                WaitFor([&] { return clicked && !QApplication::activePopupWidget(); }, 5000);
            }
            EXPECT_TRUE(clicked) << "no Help button on the bar nor behind its arrow";
            EXPECT_EQ(Opened(), "data/18.htm#pg50_200pg-te0059 - Call account report") << "the Help tool button";
        } else {
            ADD_FAILURE() << "the preview has no Help tool button";
        }
        // The print dialog opens over the preview, so its handler is nested in this one; the
        // preview is rejected only after the dialog has been closed.
        CheckWindows({{"the print dialog",
                       [&] {
                           EXPECT_TRUE(testsupport::ClickToolBarItem(preview,
                                                                     preview->Action(reports::viewer_cmd::kPrint)));
                       },
                       {"data/18.htm#pg50_200pg-te0054 - Reports"}}});
        preview->reject();
    });
    QTest::mouseClick(reportPage->showButton(), Qt::LeftButton);
    // A report may take long to appear, hence the limit of a minute. Without this check a preview
    // that never opened would let the test pass with none of its help examined.
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());
}

}  // namespace
