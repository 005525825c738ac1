// Utilities › Language in the real console on line with the simulated unit:
// after a switch to a second installed language whose texts are marked, the
// document's trees (classes of service, service groups, service settings
// with their routing entries and holidays, system parameters, security,
// hardware) and the mailboxes decoded or added afterwards carry the new
// language's node names and choice texts.
#include "tests/support/qt_menus.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/marked_language.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/document/admin_sets.h"
#include "console/document/table_groups.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/tables/call_routing.h"
#include "console/tables/holidays.h"
#include "console/tables/service_settings.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/shell/commands.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/text/multilanguage.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/controls/qt/grid_view.h"
#include "console/shell/qt/main_window.h"
#include "console/text/text_lookup.h"
#include "console/editors/services/qt/callflow_canvas_widget.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include <QLabel>
#include <QPushButton>
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/editors/system/qt/system_dialogs_qt.h"
#include "console/common/shell_text.h"
#include "tests/support/read_file.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "console/editors/timeframes/time_frame.h"
#include "core/foundation/coretext.h"
#include "core/codec/mailbox.h"

namespace langtest {
// In language_switch_cos.cpp (the class-of-service header goes without Qt).
std::vector<CParametersTree*> ClassOfServiceTrees(radurad::CRaduradDoc& doc);
int ManagerClass(bool systemManager);
}  // namespace langtest

namespace {

bool Marked(const std::string& text) {
    return text.rfind(programtest::kLanguageMark, 0) == 0;
}

// Every named node of a tree with a descriptor id is marked.
int UnmarkedNodes(CParametersTree& tree, std::string* first) {
    int count = 0;
    std::vector<CParametersNode*> stack;
    for (CParametersNode* n = tree.GetRootItem(); n; n = tree.GetNextSiblingItem(n)) stack.push_back(n);
    while (!stack.empty()) {
        CParametersNode* n = stack.back();
        stack.pop_back();
        for (CParametersNode* c = tree.GetChildItem(n); c; c = tree.GetNextSiblingItem(c)) stack.push_back(c);
        CParameterDescriptor* d = n->GetParameterDescriptor();
        if (!d || d->GetID() == 0 || n->IsNameKept()) continue;
        if (!Marked(n->GetName().str())) {
            if (first && first->empty()) *first = n->GetName().str();
            ++count;
        }
    }
    return count;
}

// The node names shown by the window's parameter trees that are not marked
// (each with the tree's object name), at most a few.
std::vector<std::string> UnmarkedShown(QWidget* window) {
    std::vector<std::string> out;
    for (auto* tree : window->findChildren<controls::CParametersTreeCtrl*>()) {
        controls::CParametersTreeModel* model = tree->TreeModel();
        if (!model) continue;
        model->ForEachItem(QModelIndex(), [&](const QModelIndex&, CParametersNode* n) {
            if (n && n->GetParameterDescriptor() && (*n)->GetID() != 0 && !Marked(n->GetName().str()) &&
                out.size() < 5)
                out.push_back(tree->objectName().toStdString() + ": " + n->GetName().str());
            return true;
        });
    }
    return out;
}

// The node of a tree with this text id (null: none).
CParametersNode* NodeWithId(CParametersTree& tree, int32_t id) {
    std::vector<CParametersNode*> stack;
    for (CParametersNode* n = tree.GetRootItem(); n; n = tree.GetNextSiblingItem(n)) stack.push_back(n);
    while (!stack.empty()) {
        CParametersNode* n = stack.back();
        stack.pop_back();
        if (n->GetParameterDescriptor() && (*n)->GetID() == id) return n;
        for (CParametersNode* c = tree.GetChildItem(n); c; c = tree.GetNextSiblingItem(c)) stack.push_back(c);
    }
    return nullptr;
}

std::string EnumText(CParametersTree& tree, const char* path, int index) {
    CParametersNode* node = tree.GetParameterNodeByID(path);
    if (!node || !node->GetParameterDescriptor()) return "(no node " + std::string(path) + ")";
    return CSTR::GetVariantAsString(node->GetParameterDescriptor()->GetEnumAt(index)).str();
}

class console_programLanguageSwitch : public programtest::InProcessConsole {
protected:
    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        // The installed languages of this test: English and the marked one.
        m_folder = CaseFolder() + "/lang";
        ASSERT_NO_THROW(programtest::InstallMarkedLanguage(m_folder));
    }
    void TearDown() override {
        // Back to English for the tests after this one.
        if (m_switched) {
            OnModal<radurad::CLanguageDlg>([](radurad::CLanguageDlg* d) {
                ASSERT_TRUE(programtest::ChooseLanguageAndClickOk(d, "English"));
            });
            Command(radurad::cmd::kSetLanguage);
        }
        InProcessConsole::TearDown();
    }
    void SwitchToMarked() {
        OnModal<radurad::CLanguageDlg>([](radurad::CLanguageDlg* d) {
            ASSERT_TRUE(programtest::ChooseLanguageAndClickOk(d, "Marked"));
        });
        Command(radurad::cmd::kSetLanguage);
        ASSERT_TRUE(WaitIdle());
        m_switched = true;
    }
    std::string m_folder;
    bool m_switched = false;
};

TEST_F(console_programLanguageSwitch, TreesAndLaterMailboxesShowTheNewLanguage) {
    radurad::CRaduradDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    radurad::CTableGroups& groups = doc->Groups();
    // The pages read their table groups on first show; the switch itself
    // needs every page closed.
    for (int32_t page : {radurad::page::kClassesOfService, radurad::page::kServiceSettings}) {
        ASSERT_TRUE(ShowPage(page)) << page;
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
    CMailboxList& list = groups.Mailboxes();

    const std::vector<CParametersTree*> cos = langtest::ClassOfServiceTrees(*doc);
    ASSERT_EQ(cos.size(), 64u);
    const std::string promptModeBefore = EnumText(*cos[0], "IDCOS|IDCOSPromptMode", 0);
    ASSERT_FALSE(Marked(promptModeBefore));

    SwitchToMarked();
    EXPECT_TRUE(Boxes().empty() || Boxes().back().find("Close the tab pages") == std::string::npos)
        << "the switch was refused";

    std::string first;
    for (size_t i = 0; i < cos.size(); ++i) {
        first.clear();
        EXPECT_EQ(UnmarkedNodes(*cos[i], &first), 0) << "class of service " << i << ": " << first;
    }
    EXPECT_TRUE(Marked(EnumText(*cos[0], "IDCOS|IDCOSPromptMode", 0))) << EnumText(*cos[0], "IDCOS|IDCOSPromptMode", 0);
    for (int i : {langtest::ManagerClass(false), langtest::ManagerClass(true)}) {
        CParametersTree* tree = cos[static_cast<size_t>(i)];
        CParametersNode* name = tree->GetChildItem(tree->GetRootItem());
        EXPECT_TRUE(Marked(CSTR::GetVariantAsString(name->GetParameterDescriptor()->GetValue()).str())) << i;
    }

    CServiceSettings& services = groups.ServiceSettings();
    first.clear();
    EXPECT_EQ(UnmarkedNodes(services.GetTree(), &first), 0) << first;
    for (int kind = 0; kind < routing::kKinds; ++kind)
        for (int i = 0; i < services.GetCallRouting().GetEntryCount(kind); ++i) {
            first.clear();
            EXPECT_EQ(UnmarkedNodes(services.GetCallRouting().GetEntry(i, kind)->tree, &first), 0)
                << "routing " << kind << "/" << i << ": " << first;
        }
    for (int i = 0; i < services.GetHolidays().GetCount(); ++i) {
        first.clear();
        EXPECT_EQ(UnmarkedNodes(*services.GetHolidays().GetTree(i), &first), 0) << "holiday " << i << ": " << first;
    }

    if (CTrunkPortParams* ports = groups.portTrunkServices.get()) {
        for (int n = 0; n < ports->GetServiceGroupCount(); ++n) {
            _ServiceGroup* g = ports->GetServiceGroup(n);
            EXPECT_TRUE(Marked(g->name)) << g->name;
            EXPECT_NE(g->name.find(std::to_string(n + 1)), std::string::npos) << g->name;
            first.clear();
            EXPECT_EQ(UnmarkedNodes(g->tree, &first), 0) << "service group " << n << ": " << first;
        }
    }

    CSystemParameters* system = doc->Sets().System();
    ASSERT_NE(system, nullptr);
    first.clear();
    EXPECT_EQ(UnmarkedNodes(system->GetMainTree(), &first), 0) << first;
    CParametersNode* emd = system->GetMainTree().GetParameterNodeByID("IDExtMsgDelivery");
    ASSERT_NE(emd, nullptr);
    const std::string retry = system->GetMainTree().GetChildItem(emd)->GetName().str();
    EXPECT_TRUE(Marked(retry)) << retry;
    const std::string busy =
        system->GetMainTree().GetParameterNodeByID("IDExtMsgDelivery|IDEmdBusyDelay")->GetName().str();
    EXPECT_TRUE(Marked(busy)) << busy;
    EXPECT_TRUE(Marked(EnumText(system->GetMainTree(), "IDPromptSetting|IDPrimaryLang", 0)));
    if (CSystemSecurity* security = doc->Sets().Security()) {
        first.clear();
        EXPECT_EQ(UnmarkedNodes(security->GetTree(), &first), 0) << first;
    }
    if (CParametersTree* hardware = doc->Sets().Hardware()) {
        first.clear();
        EXPECT_EQ(UnmarkedNodes(*hardware, &first), 0) << first;
    }

    // A mailbox decoded after the switch is copied from the global trees.
    // A mailbox made after the switch starts from the default trees; one held
    // since before is translated too.
    _MailboxParams fresh;
    mailboxes::InitMailboxParamsFromDefaults(&fresh, 1);
    for (CParametersTree& tree : fresh.tree) {
        first.clear();
        EXPECT_EQ(UnmarkedNodes(tree, &first), 0) << "mailbox made after the switch: " << first;
    }
    EXPECT_TRUE(Marked(EnumText(fresh.tree[0], "IDExternalMessageDelivery|IDPromptMode", 0)));
    if (list.GetCount() > 0) {
        CMailboxRef held = list.GetAt(0);
        ASSERT_NE(held.GetParams(), nullptr);
        first.clear();
        EXPECT_EQ(UnmarkedNodes(held.GetParams()->tree[0], &first), 0) << "mailbox held: " << first;
    }
}

// Every parameter-tree page, and the mailbox sheet, shows the node names of
// the language file: in English after the start, in the marked language
// after a switch and after a start in it (the trees built anew then).
TEST_F(console_programLanguageSwitch, EveryTreePageShowsTheLanguagesNodeNames) {
    radurad::CRaduradDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    // The names of the English file, not the trees' built-in ones.
    ASSERT_NE(doc->Sets().Security(), nullptr);
    CParametersNode* admin = NodeWithId(doc->Sets().Security()->GetTree(), 627);
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->GetName().str(), "Admin");
    ASSERT_NE(doc->Sets().Hardware(), nullptr);
    CParametersNode* compress = NodeWithId(*doc->Sets().Hardware(), 595);
    ASSERT_NE(compress, nullptr);
    EXPECT_EQ(compress->GetName().str(), "Compression Mode");

    const int32_t pages[] = {radurad::page::kClassesOfService, radurad::page::kPortsTrunks,
                             radurad::page::kServiceSettings,  radurad::page::kSystemParameters,
                             radurad::page::kHardware,         radurad::page::kSecurity};
    auto walk = [&](const char* when) {
        for (int32_t page : pages) {
            ASSERT_TRUE(ShowPage(page)) << when << " page " << page;
            ASSERT_TRUE(WaitIdle());
            QWidget* shown = CurrentPageWidget();
            ASSERT_NE(shown, nullptr);
            const std::vector<std::string> unmarked = UnmarkedShown(shown);
            EXPECT_TRUE(unmarked.empty()) << when << " page " << page << ": " << unmarked.front();
            // The texts the grids build from node names (the routing list's
            // transfer column, the holidays' service column).
            for (auto* grid : shown->findChildren<controls::CGridListCtrl*>()) {
                const QAbstractItemModel* m = grid->model();
                if (!m) continue;
                for (int r = 0; r < m->rowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c) {
                        const std::string cell = m->data(m->index(r, c)).toString().toStdString();
                        if (cell.find(": ") != std::string::npos)
                            EXPECT_TRUE(Marked(cell)) << when << " " << grid->objectName().toStdString() << ": " << cell;
                    }
            }
            ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
            ASSERT_TRUE(WaitIdle());
        }
        // The mailbox sheet of a mailbox held by the document.
        CMailboxList& list = Document()->Groups().Mailboxes();
        if (list.GetCount() == 0) return;
        _MailboxParams* held = list.GetAt(0).GetParams();
        ASSERT_NE(held, nullptr);
        std::vector<std::string> unmarked = {"(no sheet)"};
        OnNextModal([&](QWidget* sheet) {
            unmarked = UnmarkedShown(sheet);
            qobject_cast<QDialog*>(sheet)->reject();
        });
        mailboxes::RunMailboxPropertySheet(&Window(), *Document(), *held);
        EXPECT_TRUE(unmarked.empty()) << when << " mailbox sheet: " << unmarked.front();
    };

    SwitchToMarked();
    walk("after the switch");
    RestartConsole();
    ASSERT_TRUE(WaitIdle());
    walk("after a start in the language");
}

// On line, the tool bar's connect button says what it does after a switch:
// disconnect.
TEST_F(console_programLanguageSwitch, TheConnectButtonSaysDisconnectAfterASwitch) {
    ASSERT_EQ(Window().frame().GetConnectionState(), 0);
    SwitchToMarked();
    QAction* connect = Window().action(radurad::cmd::kConnect);
    ASSERT_NE(connect, nullptr);
    const QString disconnect = QString::fromStdString(::text::GetTranslatedText("IDMessageMainFrmCpp11"));
    EXPECT_EQ(connect->iconText(), disconnect);
    EXPECT_EQ(connect->toolTip(), disconnect);
    auto* button = qobject_cast<QToolButton*>(Window().mainToolBar()->widgetForAction(connect));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), disconnect);
    EXPECT_TRUE(connect->text().contains(disconnect)) << connect->text().toStdString();
}

// The core library's tables follow the language: the day names of the
// time diagrams and the result-code texts of a refused backup.
TEST_F(console_programLanguageSwitch, DayNamesAndResultTextsFollowTheLanguage) {
    for (int d = 0; d < 7; ++d) {
        ASSERT_NE(g_days[d], nullptr) << "day " << d << " was never filled";
        EXPECT_FALSE(Marked(g_days[d])) << g_days[d];
    }
    EXPECT_EQ(g_days[7], nullptr);
    const std::string refusedBefore = vmGetBackupErrorRowText(5).str();
    EXPECT_FALSE(refusedBefore.empty());
    EXPECT_NE(vmGetBackupErrorDescription(5).str().find(refusedBefore), std::string::npos);
    EXPECT_FALSE(vmGetErrorRowText(8).str().empty());

    SwitchToMarked();
    for (int d = 0; d < 7; ++d) EXPECT_TRUE(g_days[d] && Marked(g_days[d])) << "day " << d;
    EXPECT_TRUE(Marked(vmGetBackupErrorRowText(5).str())) << vmGetBackupErrorRowText(5).str();
    EXPECT_TRUE(Marked(vmGetErrorRowText(8).str())) << vmGetErrorRowText(8).str();

    // A service group's time frame names its days in the new language.
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    QModelIndex frame;
    model.ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() && (*node)->GetID() == 610) {
            frame = item;
            return false;
        }
        return true;
    });
    ASSERT_TRUE(frame.isValid());
    std::vector<std::string> names;
    bool opened = false;
    OnModal<timeframes::TimeFrameDialog>([&](timeframes::TimeFrameDialog* dialog) {
        timeframes::CTimeDiagramCtrl& ctrl = dialog->logic().Diagram();
        for (int i = 0; i < ctrl.GetDayTypeCount(); ++i) names.push_back(ctrl.GetDayTypeName(i).str());
        for (int t = 0; CTimeTrack* track = ctrl.GetTrack(t); ++t) names.push_back(track->Name().str());
        opened = true;
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    tree.scrollTo(frame);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(frame).center());
    ASSERT_TRUE(WaitFor([&] { return opened; }, 10000));
    const std::string wednesday = g_days[3];
    EXPECT_NE(std::find(names.begin(), names.end(), wednesday), names.end())
        << "no day of the diagram is named " << wednesday;
    for (const std::string& name : names)
        if (!name.empty()) EXPECT_TRUE(Marked(name)) << name;
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

// The trees show the labels their windows give, not their keys' words: the
// port and trunk service groups and the hardware settings, in English.
TEST_F(console_programLanguageSwitch, TheTreesShowTheLabelsTheirWindowsGive) {
    const struct {
        int32_t page;
        int32_t id;
        const char* label;
    } labels[] = {
        {radurad::page::kPortsTrunks, 164, "Voice Mail Service"},
        {radurad::page::kPortsTrunks, 168, "Automated Attendant Service"},
        {radurad::page::kPortsTrunks, 172, "Incoming Call Service Prompt"},
        {radurad::page::kPortsTrunks, 176, "Prompt for Rotary Callers"},
        {radurad::page::kHardware, 3144, "Dial Start Mode"},
        {radurad::page::kHardware, 557, "Record Start Beep Tone"},
        {radurad::page::kHardware, 2982, "2-way Record Start Beep Tone"},
        {radurad::page::kHardware, 2981, "2-way Beep Tone"},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        ASSERT_TRUE(ShowPage(l.page));
        ASSERT_TRUE(WaitIdle());
        // The name the page's trees show for the node id.
        std::string shown = "(no node)";
        for (auto* tree : CurrentPageWidget()->findChildren<controls::CParametersTreeCtrl*>()) {
            controls::CParametersTreeModel* model = tree->TreeModel();
            if (!model) continue;
            model->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* n) {
                if (!n || !n->GetParameterDescriptor() || (*n)->GetID() != l.id) return true;
                shown = item.data().toString().toStdString();
                return false;
            });
        }
        EXPECT_EQ(shown, l.label);
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

// After a switch the "click" values of the trees and the mailbox grid, and
// the Reports tab's report kinds, read the new language.
TEST_F(console_programLanguageSwitch, ClickValuesAndReportKindsFollowTheLanguage) {
    const std::string englishEdit = radurad::T("IDClickToEdit"), englishPassword = radurad::T("IDClickTochangePass");
    SwitchToMarked();
    const std::string markedEdit = radurad::T("IDClickToEdit"), markedPassword = radurad::T("IDClickTochangePass");
    ASSERT_TRUE(Marked(markedEdit) && Marked(markedPassword));
    // The click texts a window shows in its trees and grids: the marked ones
    // counted, an English one is a failure.
    auto clickTexts = [&](QWidget* window, const std::string& where) {
        int marked = 0;
        auto look = [&](const std::string& text, const std::string& what) {
            EXPECT_TRUE(text != englishEdit && text != englishPassword) << where << " " << what << ": " << text;
            if (text == markedEdit || text == markedPassword) ++marked;
        };
        for (auto* tree : window->findChildren<controls::CParametersTreeCtrl*>()) {
            controls::CParametersTreeModel* model = tree->TreeModel();
            if (!model) continue;
            model->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode*) {
                look(model->data(item.siblingAtColumn(1)).toString().toStdString(), item.data().toString().toStdString());
                return true;
            });
        }
        for (auto* grid : window->findChildren<controls::CGridListCtrl*>()) {
            const QAbstractItemModel* m = grid->model();
            if (!m) continue;
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    look(m->data(m->index(r, c)).toString().toStdString(), grid->objectName().toStdString());
        }
        return marked;
    };
    // The pages, and whether their first view shows a click value.
    const std::pair<int32_t, bool> pages[] = {{radurad::page::kMailboxes, false},
                                              {radurad::page::kServiceSettings, false},
                                              {radurad::page::kSystemParameters, true},
                                              {radurad::page::kHardware, true},
                                              {radurad::page::kSecurity, true}};
    for (const auto& [page, shows] : pages) {
        ASSERT_TRUE(ShowPage(page)) << page;
        ASSERT_TRUE(WaitIdle());
        const int marked = clickTexts(CurrentPageWidget(), "page " + std::to_string(page));
        if (shows) EXPECT_GT(marked, 0) << "page " << page;
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
    CMailboxList& list = Document()->Groups().Mailboxes();
    ASSERT_GT(list.GetCount(), 0);
    int inSheet = -1;
    OnNextModal([&](QWidget* sheet) {
        inSheet = clickTexts(sheet, "mailbox sheet");
        qobject_cast<QDialog*>(sheet)->reject();
    });
    mailboxes::RunMailboxPropertySheet(&Window(), *Document(), *list.GetAt(0).GetParams());
    EXPECT_GT(inSheet, 0);

    // The Reports tab's list of report kinds.
    ASSERT_TRUE(ShowPage(radurad::page::kReports, 0));
    ASSERT_TRUE(WaitIdle());
    auto* kinds = CurrentPageWidget()->findChild<QComboBox*>("combo1088");
    ASSERT_NE(kinds, nullptr);
    ASSERT_GT(kinds->count(), 0);
    for (int i = 0; i < kinds->count(); ++i)
        EXPECT_TRUE(Marked(kinds->itemText(i).toStdString())) << kinds->itemText(i).toStdString();
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

// Qt's own texts and the file dialogs in the language in use: an edit
// field's context menu reads the Edit menu's texts, a button box's OK and
// Cancel the message boxes' (the System Maintenance dialog), and the trace
// options' Browse opens the translated file dialog, whose question before
// a file is replaced is the language file's.
TEST_F(console_programLanguageSwitch, QtsOwnTextsAndTheFileDialogsFollowTheLanguage) {
    SwitchToMarked();
    syspages::MaintenanceDialog maintenance(
        syspages::MaintenanceBytes{}, [](const syspages::MaintenanceBytes&) { return true; },
        [](const std::string&) {}, &Window());
    maintenance.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&maintenance));
    auto* buttons = maintenance.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->buttons().size(), 2);
    for (QAbstractButton* b : buttons->buttons()) EXPECT_TRUE(Marked(b->text().toStdString())) << b->text().toStdString();

    // A right click on the delay field: its menu of edit commands.
    QLineEdit* field = maintenance.standbyDelay();
    const QPoint at = field->mapTo(&maintenance, field->rect().center());
    QTest::mouseClick(maintenance.windowHandle(), Qt::RightButton, {}, at);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000)) << "no context menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    int items = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        EXPECT_TRUE(Marked(a->text().toStdString())) << a->text().toStdString();
    }
    EXPECT_EQ(items, 7);
    menu->close();
    maintenance.reject();

    // The trace options' Browse: the translated dialog, and its question
    // before an existing file is replaced.
    const std::string existing = CaseFolder() + "/trace.log";
    std::ofstream(existing) << "kept\n";
    std::string question;
    bool browsed = false;
    OnNextModalThat([](QWidget* w) { return w->objectName() == "IDD_SYSTEM_TRACE"; }, [&](QWidget* options) {
        auto* browse = options->findChild<QPushButton*>("button1124");
        ASSERT_NE(browse, nullptr);
        OnNextModal([&](QWidget* w) {
            auto* files = qobject_cast<text::QtMLFileDialog*>(w);
            ASSERT_NE(files, nullptr) << w->metaObject()->className();
            browsed = true;
            EXPECT_TRUE(Marked(files->windowTitle().toStdString())) << files->windowTitle().toStdString();
            EXPECT_TRUE(Marked(files->labelText(QFileDialog::Accept).toStdString()));
            OnNextModal([&](QWidget* b) {
                auto* box = qobject_cast<QMessageBox*>(b);
                ASSERT_NE(box, nullptr) << b->metaObject()->className();
                question = box->text().toStdString();
                for (QAbstractButton* no : box->buttons())
                    if (no->text().toStdString() == radurad::TS("DIALOGS.MessageBox", "IDNO"))
                        QTest::mouseClick(no, Qt::LeftButton);
            });
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(existing));
            QTest::keyClick(name, Qt::Key_Return);
            EXPECT_TRUE(files->isVisible()) << "No keeps the dialog open";
            if (!testsupport::ClickDialogButton(files, QDialogButtonBox::RejectRole)) {
                ADD_FAILURE() << "no Cancel";
                files->reject();
            }
        });
        QTest::mouseClick(browse, Qt::LeftButton);
        if (!testsupport::ClickDialogButton(options, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            qobject_cast<QDialog*>(options)->reject();
        }
    });
    Command(radurad::cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(browsed);
    EXPECT_TRUE(Marked(question)) << question;
    EXPECT_NE(question.find(existing), std::string::npos) << question;
    EXPECT_EQ(testsupport::ReadFileText(existing), "kept\n");
}

// A double click on a node opens its page with the labels and the
// voice-label button its dialog's section of the language gives: the texts
// of those sections are marked once more, and every fixed text of each kind
// of page shows that mark.
TEST_F(console_programLanguageSwitch, TheNodePagesShowTheirSectionsTexts) {
    constexpr const char* kPageMark = "[page]";
    {
        // The installed "Marked" language, its node pages' sections marked again.
        const std::string path = m_folder + "/Marked.txt";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        std::string line;
        bool pageSection = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') pageSection = line.rfind("[DIALOGS.IDD_CSPAGE_", 0) == 0;
            const size_t tab = line.find('\t');
            if (pageSection && tab != std::string::npos && line.rfind("CAPTION", 0) != 0) line.insert(tab + 1, kPageMark);
            out << line << '\n';
        }
        in.close();
        std::ofstream(path, std::ios::binary) << out.str();
    }
    SwitchToMarked();
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings, 3));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(3);
    auto* tab = page->findChild<services::CTabCustomServicePage*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor([&] { return tab->Loaded() && tab->isVisible(); }));
    WaitFor([&] { return tab->canvas()->width() > 300; }, 3000);
    customservice::CallFlowCanvasWidget* canvas = tab->canvas();
    customservice::CEditorWnd& editor = canvas->Canvas();

    std::set<int> kinds;
    for (const auto& node : editor.Nodes()) {
        if (!kinds.insert(node->m_kind).second) continue;
        SCOPED_TRACE("node " + std::to_string(node->m_number));
        ASSERT_TRUE(editor.ScrollToNode(node->m_number));
        canvas->Invalidate();
        const customservice::Point at = editor.ToClient({node->m_box.left + 3, node->m_box.top + 3});
        std::vector<std::string> texts;
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            shown = true;
            auto* nodePage = w->findChild<customservice::CallFlowNodePage*>();
            ASSERT_NE(nodePage, nullptr);
            for (QLabel* label : nodePage->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
            for (QPushButton* button : nodePage->findChildren<QPushButton*>(QStringLiteral("1240")))
                texts.push_back(button->text().toStdString());
            static_cast<QDialog*>(w)->reject();
        });
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(at.x, at.y));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(shown) << "no page opened";
        ASSERT_FALSE(texts.empty());
        for (const std::string& t : texts) EXPECT_NE(t.find(kPageMark), std::string::npos) << t;
    }
    EXPECT_EQ(kinds.size(), 5u) << "the unit's flow holds every kind of node";
    // The switch back to English needs the page closed.
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

}  // namespace
