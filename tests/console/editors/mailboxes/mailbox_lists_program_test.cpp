// The mailbox pages' remaining tools in the real console, on line with the
// simulated unit, driven with QTest events: a distribution list's members
// chosen in the subscriber directory, the Edit menu acting on the mailbox
// grid, the PBX environment opened from a class-of-service option, and the
// notification schedule's time pickers. Each change is read back from the
// unit.
#include "tests/console/program/help_recorder.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <set>
#include <QClipboard>

#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/time_entry_edit.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/editors/mailboxes/notification_schedule.h"
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/mailboxes/qt/subscribers_dialog.h"
#include "console/editors/mailboxes/subscribers.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/shell/commands.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "console/schema/system_parameters.h"
#include "core/codec/grouplist.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_groups.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/mailbox_password.h"
#include "console/document/admin_sets.h"
#include "console/schema/security_trees.h"
#include "console/schema/schema_text.h"
#include "core/foundation/bcd.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"

#include <fstream>
#include <sstream>

namespace {

using namespace mailboxes;
namespace cmd = radurad::cmd;

// Drives the real console in process against the simulated unit: the widgets get mouse and key
// events, and changes meant for the unit are read back from it. A modal window runs inside the
// click that opens it, so the steps for it are queued with OnNextModal before that click, and
// steps for nested dialogs are queued from within. Flags set by those steps tell the test that
// they ran. The usual path prepares a mailbox with KeepOnlyLeaveAMessage, edits it through
// EditMailbox, applies with ID_PAGE_OK and checks after ReadMailboxesBack.
constexpr const char* kList1Path = "IDPDL|IDPDLNo1|IDPersonalDistributionListMembers";
// This path and the next lead into the main tree of the system parameters, not into a mailbox's
// tree like the one above. A path joins the ids from the top of the tree down with "|".
constexpr const char* kCallWaitingPath = "IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq";
constexpr const char* kCallNoTimeOutPath = "IDMsgWaitNotif|IDMwnCallNoTimeOut";

// A click as a hand gives it: the press, held a moment (the main loop runs),
// then the release at the same place, on whatever lies there by then.
void ClickAsHeld(QWidget* widget, const QPoint& at) {
    // The window and the place in it are worked out before the press, because the widget may no
    // longer exist when the button is released.
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    // A QPointer turns null when its widget is deleted, which tells the two releases below apart.
    const QPointer<QWidget> pressed(widget);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    // The event loop runs here, so an editor that closes on the press or on a focus change has
    // really gone before the release.
    QTest::qWait(50);
    if (pressed)
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, at);
    else
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
    // Lets the events that the release set off run before the caller looks at the result.
    QTest::qWait(20);
}

// RowOf, Field, Click and EditMailbox work on the current page, so ShowPage(0) has to come first.
// KeepOnlyLeaveAMessage and ReadMailboxesBack use the document alone and can run without the page.
class mailboxListsProgram : public programtest::InProcessConsole {
protected:
    // The lines go off line for a mailbox write; the unit takes keyed
    // record writes.
    void PrepareUnit(unitsim::Simulator& unit) override {
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        m_writes = unitsim::installGroupHandlers(unit);
    }
    // What installing the handlers returned is held as long as the fixture. Through void it can
    // only be kept, not used, and a shared_ptr still destroys it as its real type.
    std::shared_ptr<void> m_maintenance;
    std::shared_ptr<unitsim::GroupWrites> m_writes;

    radurad::CRaduradDoc& Doc() { return *Document(); }
    // Null whenever another kind of page is in front, which is why the tests check it after
    // ShowPage(0).
    CMailboxEditorPageWidget* Page() { return qobject_cast<CMailboxEditorPageWidget*>(CurrentPageWidget()); }

    // Finds the row by the text shown in the first column, or gives -1. Rows move when the grid is
    // sorted, so the tests ask again instead of storing the number for long.
    int RowOf(const std::string& number) {
        controls::CGridModel& g = Page()->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    }
    // Reads the page's working copy, so an edit shows here before it is applied and says nothing
    // about the unit. An unknown number gives an empty text, the same as an empty field.
    std::string Field(const std::string& number, int field) {
        CMailboxList& work = Page()->logic().WorkingCopy();
        const int i = work.FindByNumber(number);
        return i < 0 ? std::string() : work.GetFieldText(i, field);
    }
    // Takes the model's column and turns it into the displayed one for the index. The column must
    // be shown in the current group, or there is nothing to click.
    void Click(int row, int column) {
        controls::CGridListCtrl* view = Page()->GridView();
        controls::CGridModel& g = Page()->logic().Grid();
        const QModelIndex i = g.index(row, g.DisplayColumnOfModel(column));
        // visualRect is given in viewport coordinates, so the cell has to be scrolled into view
        // before its centre can be hit.
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
    }
    // Whether the Edit menu offers a command: the menu opened by a click on
    // its title, read while it shows, closed by Escape.
    bool MenuEnabled(uint32_t id) {
        // An empty result means that the menu did not open. It is reported as a failure, because
        // the plain false returned below would otherwise satisfy a test that expects the command
        // to be disabled.
        const std::optional<bool> enabled = testsupport::MenuBarItemEnabled(Window().menuBar(), Window().action(id));
        if (!enabled) ADD_FAILURE() << "the menu of " << id << " did not open";
        return enabled.value_or(false);
    }
    // An Edit-menu command picked by clicks on the title and the item.
    void Menu(uint32_t id) { ASSERT_TRUE(PickMenuItem(id)) << id; }

    // Walks the tree until the callback returns false, which happens at the first node with this
    // id. The index stays invalid if there is none, and nodes without a descriptor are passed
    // over.
    static QModelIndex ItemOfId(controls::CParametersTreeModel& model, int id) {
        QModelIndex found;
        model.ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
            if (node && node->GetParameterDescriptor() && (*node)->GetID() == id) {
                found = item;
                return false;
            }
            return true;
        });
        return found;
    }
    // Double-clicks the item's second column, the one with the value. If that opens a modal
    // dialog, the call comes back only after the dialog has closed, so the steps for it must be
    // queued beforehand.
    static void Activate(controls::CParametersTreeCtrl& tree, const QModelIndex& item) {
        tree.scrollTo(item);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
    }
    // Takes a plain widget so that what OnNextModal hands over can be passed on as it is; anything
    // but a property sheet gives null.
    static QAbstractButton* SheetButton(QWidget* sheet, int id) {
        auto* s = qobject_cast<radurad::CVMPropertySheet*>(sheet);
        return s ? s->button(id) : nullptr;
    }
    // Waits until only the properties sheet is modal again.
    bool BackToSheet() {
        // Also satisfied when no modal window is left at all, so it proves that the nested dialog
        // is gone, not that the sheet is still open. It gives up after ten seconds.
        return WaitFor(
            [] {
                QWidget* modal = QApplication::activeModalWidget();
                return !modal || modal->objectName() == "MailboxPropertySheet";
            },
            10000);
    }
    // Opens the properties sheet of a mailbox with the page's Edit button;
    // `edit` runs on the sheet, which it closes.
    void EditMailbox(const std::string& number, std::function<void(radurad::CVMPropertySheet&)> edit) {
        // The click makes this mailbox the one the Edit button acts on.
        Click(RowOf(number), 0);
        // The step is queued before the button is pressed, since the press does not return while
        // the sheet is open. `edit` is copied into it; what `edit` itself refers to stays alive
        // because the whole call ends after the sheet has closed.
        OnNextModal([this, edit](QWidget* w) {
            auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr) << "the properties sheet";
            auto* page = sheet->findChild<MailboxParametersPage*>();
            ASSERT_NE(page, nullptr);
            // The sheet can be visible before its tree is filled, and a search for an item in an
            // empty tree would find nothing.
            ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
            edit(*sheet);
            // A failed ASSERT inside `edit` leaves only `edit`. The sheet is then closed here, so
            // the test goes on to its end instead of hanging in the modal loop.
            if (sheet->isVisible()) sheet->reject();
        });
        QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    }
    // The simulated unit's mailboxes have every incomplete-call option on,
    // also the transfer to a covering extension they lack, which the sheet
    // refuses: the mailbox keeps only "leave a message", written to the unit
    // before the page opens.
    void KeepOnlyLeaveAMessage(const std::string& number) {
        // The mailboxes must have been read before one can be changed; the page that would
        // otherwise cause the read is not open yet.
        ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kMailboxes));
        ASSERT_TRUE(WaitIdle());
        CMailboxList& list = Doc().Groups().Mailboxes();
        CMailboxRef box = list.GetAt(list.FindByNumber(number));
        ASSERT_FALSE(box.IsNull());
        CParametersTree& tree = box.GetParams()->tree[0];
        for (const char* group :
             {"IDMailboxParam|IDIncompleteCallHandNoAns", "IDMailboxParam|IDIncompleteCallHandBusy"}) {
            CParametersNode* node = tree.GetParameterNodeByID(group);
            ASSERT_NE(node, nullptr);
            // The first child of each group is switched on and every further one off. ModifyState
            // gets kOn as the mask both times, so the other state bits of the nodes are left
            // alone. With three options the result is on, off, off.
            int k = 0;
            for (CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c), ++k)
                (*c)->ModifyState(ParamState::kOn, k == 0 ? ParamState::kOn : 0);
        }
        // The options were set straight in the tree, past the grid that marks an edited mailbox,
        // so the mailbox and its group are marked by hand before the write.
        box.GetParams()->changed = 1;
        Doc().MarkGroupDirty(radurad::group::kMailboxes);
        ASSERT_EQ(Doc().WriteChangedGroup(radurad::group::kMailboxes), 1);
        ASSERT_TRUE(WaitIdle());
    }
    // Reads the mailboxes from the unit again.
    void ReadMailboxesBack() {
        // While the group counts as read, EnsureGroupRead has no reason to ask the unit again, and
        // the checks would only see what the console already held. Clearing the mark forces the
        // new read. Lists, indexes and mailboxes are looked up again afterwards.
        Doc().SetGroupRead(radurad::group::kMailboxes, false);
        ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kMailboxes));
        ASSERT_TRUE(WaitIdle());
    }
};

// The members already on the list are collected first, two more are chosen in two different ways,
// and the unit must end up with exactly the union of both.
TEST_F(mailboxListsProgram, DistributionListMembersChosenInTheDirectoryReachTheUnit) {
    // Records the help pages that are opened, in order, for the comparison after the sheet has
    // closed.
    programtest::HelpRecorder help({"data/12.htm"});
    const std::string owner = "105";
    KeepOnlyLeaveAMessage(owner);
    // May be empty or not: the expected count and the expected set are both built from it, so the
    // test does not depend on the members the simulated unit starts with.
    std::set<std::string> kept;
    {
        CMailboxList& list = Doc().Groups().Mailboxes();
        CMailboxRef box = list.GetAt(list.FindByNumber(owner));
        ASSERT_FALSE(box.IsNull());
        CMemberRecordList members;
        ASSERT_TRUE(
            LoadDistributionListMembers(*box.GetParams()->tree[0].GetParameterDescriptorByID(kList1Path), members));
        for (int i = 0; i < members.GetCount(); ++i) kept.insert(members.GetAt(i)->mailboxNumber);
    }
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    std::vector<std::string> chosen;
    EditMailbox(owner, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        const QModelIndex members = page->model()->FindItemByPath(kList1Path);
        ASSERT_TRUE(members.isValid());
        // Kept apart from the step that is queued: an ASSERT returns only from this lambda, and
        // the caller below it can still close a dialog that was left open.
        auto steps = [&](QWidget* w) {
            auto* dialog = qobject_cast<SubscribersDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "the subscriber directory";
            controls::CAltExtListCtrl* left = dialog->directoryList();
            controls::CAltExtListModel* model = left->ListModel();
            // Two candidates are taken out below, so there must be more than two to begin with.
            ASSERT_GT(model->GetItemCount(), 2);
            for (int r = 0; r < model->GetItemCount(); ++r)
                EXPECT_NE(model->GetItemText(r, 0), owner) << "the owner is no candidate";
            // The quick search picks the first number that begins so.
            dialog->directorySearch()->setFocus();
            QTest::keyClicks(dialog->directorySearch(), "11");
            const int row = left->currentIndex().row();
            ASSERT_GE(row, 0);
            // rfind with start 0 can only match at the very beginning, so a result of 0 means that
            // the number starts with "11".
            EXPECT_EQ(model->GetItemText(row, 0).rfind("11", 0), 0u);
            // Read before it is added, because a member leaves the directory and the row then
            // belongs to another number.
            chosen.push_back(model->GetItemText(row, 0));
            // Enter in the search field adds it and keeps the dialog open.
            QTest::keyClick(dialog->directorySearch(), Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());
            // A second one with a click and the add button.
            const QModelIndex first = model->index(0, 0);
            QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualRect(first).center());
            // Again noted before the add button takes the number out of this list.
            chosen.push_back(model->GetItemText(0, 0));
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
            // One member came in with Return and one with the button, on top of those the list
            // had.
            EXPECT_EQ(dialog->membersList()->ListModel()->GetItemCount(), static_cast<int>(kept.size()) + 2);
            for (const std::string& n : kept)
                for (int r = 0; r < model->GetItemCount(); ++r)
                    EXPECT_NE(model->GetItemText(r, 0), n) << "a member is no candidate";
            Grab(dialog, "subscriber_directory");
            // Help opens the page the distribution list names; the search's
            // Help the topic of the page shown, the mailbox editor's.
            QTest::mouseClick(dialog->findChild<QPushButton*>("Help"), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_F1);
            // The search dialog is opened only for its Help, so its step closes it without
            // searching. It is queued here, before the click that opens it.
            OnNextModal([](QWidget* s) {
                auto* search = qobject_cast<SearchSubscribersDialog*>(s);
                ASSERT_NE(search, nullptr);
                QTest::mouseClick(search->findChild<QPushButton*>("Help"), Qt::LeftButton);
                search->reject();
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>("SearchDirectory"), Qt::LeftButton);
            dialog->okButton()->setFocus();
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        };
        OnNextModal([&](QWidget* w) {
            steps(w);
            if (w->isVisible()) qobject_cast<QDialog*>(w)->reject();  // a failed step
        });
        // Comes back once the directory is closed, whether by its OK or by the fallback above.
        Activate(*page->treeCtrl(), members);
        ASSERT_TRUE(BackToSheet());
        // The directory's OK gives the members to the sheet, and the sheet's own OK is needed to
        // take them on to the page.
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    // Fewer than two means that the steps in the directory did not run to the end, and the checks
    // below would prove nothing.
    ASSERT_EQ(chosen.size(), 2u);
    // Three entries for one topic: the directory's Help button, F1 in the directory, and the Help
    // of the search dialog.
    EXPECT_EQ(help.Opened(), (std::vector<std::string>{"data/12.htm#pg50_200pg-te0008", "data/12.htm#pg50_200pg-te0008",
                                                       "data/12.htm#pg50_200pg-te0008"}));
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    const int index = list.FindByNumber(owner);
    ASSERT_GE(index, 0);
    CMailboxRef box = list.GetAt(index);
    ASSERT_FALSE(box.IsNull());
    CParameterDescriptor* node = box.GetParams()->tree[0].GetParameterDescriptorByID(kList1Path);
    ASSERT_NE(node, nullptr);
    CMemberRecordList members;
    ASSERT_TRUE(LoadDistributionListMembers(*node, members));
    // Compared as sets, so the order in which the unit stores the members does not matter, while a
    // lost or an extra one fails.
    std::set<std::string> stored;
    for (int i = 0; i < members.GetCount(); ++i) stored.insert(members.GetAt(i)->mailboxNumber);
    std::set<std::string> expected = kept;
    expected.insert(chosen.begin(), chosen.end());
    EXPECT_EQ(stored, expected);
}

// The grid's link cell "List 1 members": a double click opens its link and
// its dialog; once that closed, one click on the link that stays opens the
// dialog again, and the member chosen there reaches the unit.
TEST_F(mailboxListsProgram, OneClickOnAGridLinkCellOpensItsDialog) {
    const std::string owner = "105";
    // A column number of the model; where the column is shown depends on the group tab.
    constexpr int kList1Column = 29;
    KeepOnlyLeaveAMessage(owner);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    QTabBar* groups = Page()->GroupTabs();
    // The fourth tab, index 3, brings the column into view. With another group in front the
    // displayed column below would be negative.
    QTest::mouseClick(groups, Qt::LeftButton, {}, groups->tabRect(3).center());
    controls::CGridModel& g = Page()->logic().Grid();
    controls::CGridListCtrl* view = Page()->GridView();
    const int row = RowOf(owner);
    ASSERT_GE(row, 0);
    const int display = g.DisplayColumnOfModel(kList1Column);
    ASSERT_GE(display, 0) << "the column shows";
    // The cell shows a fixed prompt and not the members, so the grid's text cannot tell whether a
    // choice was taken; only the read-back at the end does.
    EXPECT_EQ(g.GetCellText(row, kList1Column), ::text::GetTranslatedText("IDClickToEdit"));
    const QModelIndex cell = g.index(row, display);
    view->scrollTo(cell);
    // The main window active, as the user's click on it makes it: focus
    // changes (an editor closing on its focus loss) happen only there.
    auto activate = [this] {
        Window().activateWindow();
        QApplication::setActiveWindow(&Window());
        ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    };
    activate();

    // Set only if the modal window really was the directory. The dialog is then cancelled, so this
    // first opening chooses nothing.
    bool directory = false;
    OnNextModal([&](QWidget* w) {
        directory = qobject_cast<SubscribersDialog*>(w) != nullptr;
        qobject_cast<QDialog*>(w)->reject();
    });
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    ASSERT_TRUE(WaitFor([&] { return directory; }, 10000)) << "the double click opens the directory";
    ASSERT_TRUE(WaitIdle());

    // The directory had taken the activation. Without it the focus changes of the next click would
    // not happen as they do for a user.
    activate();
    auto* link = qobject_cast<controls::CHyperLink*>(view->OpenEditor());
    ASSERT_NE(link, nullptr) << "the cell's link stays";
    // Stays empty until the second dialog has run, so the wait below can use it as its signal.
    std::string chosen;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SubscribersDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "the subscriber directory";
        dialog->directorySearch()->setFocus();
        QTest::keyClicks(dialog->directorySearch(), "11");
        const int at = dialog->directoryList()->currentIndex().row();
        ASSERT_GE(at, 0);
        chosen = dialog->directoryList()->ListModel()->GetItemText(at, 0);
        QTest::keyClick(dialog->directorySearch(), Qt::Key_Return);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    // Pressed near the left edge, at half height, and held: an editor that closes as soon as it
    // loses the focus would be gone before the release, and the dialog would not open.
    ClickAsHeld(link, QPoint(8, link->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return !chosen.empty(); }, 10000)) << "one click on the link opens the directory";
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(owner));
    ASSERT_FALSE(box.IsNull());
    CMemberRecordList members;
    ASSERT_TRUE(LoadDistributionListMembers(*box.GetParams()->tree[0].GetParameterDescriptorByID(kList1Path), members));
    std::set<std::string> stored;
    for (int i = 0; i < members.GetCount(); ++i) stored.insert(members.GetAt(i)->mailboxNumber);
    // Only the new member is looked for here; the set holds a number at most once, so 1 means that
    // the unit has it.
    EXPECT_EQ(stored.count(chosen), 1u) << chosen;
}

// The grid's call-handling cell for no answer opens the edit parameters
// dialog on that subtree: its Help and F1 open the cell's page, Cancel
// leaves the mailboxes untouched; "Transfer to operator" ticked with Space
// and taken with OK reaches the unit.
TEST_F(mailboxListsProgram, CallHandlingCellOpensItsDialogWithItsHelp) {
    programtest::HelpRecorder help({"data/12.htm"});
    const std::string owner = "105";
    // The model's column of call handling on no answer; the first group shows it, so no tab has to
    // be clicked.
    constexpr int kNoAnswerColumn = 11;
    // The full path, for the mailbox read back. Inside the dialog the same option is found by its
    // last id alone, because the tree shown there begins at the call-handling node.
    constexpr const char* kOperatorPath = "IDMailboxParam|IDIncompleteCallHandNoAns|IDTransfetToOperator";
    KeepOnlyLeaveAMessage(owner);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& g = Page()->logic().Grid();
    controls::CGridListCtrl* view = Page()->GridView();
    const int row = RowOf(owner);
    ASSERT_GE(row, 0);
    const int display = g.DisplayColumnOfModel(kNoAnswerColumn);
    ASSERT_GE(display, 0) << "the column shows in the first group";
    const QModelIndex cell = g.index(row, display);
    view->scrollTo(cell);
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));

    // Used twice, for Cancel and for OK. `seen` is set only after the window has proved to be the
    // right dialog, and a dialog that the steps leave open is closed here so that the double click
    // can return.
    auto openCell = [&](std::function<void(EditParametersDialog&)> steps) {
        bool seen = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<EditParametersDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "the edit parameters dialog";
            seen = true;
            steps(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        ASSERT_TRUE(WaitFor([&] { return seen; }, 10000)) << "the cell opens its dialog";
        ASSERT_TRUE(WaitIdle());
    };
    openCell([&](EditParametersDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), radurad::TS("PARAMETERS", "IDIncompleteCallHandNoAns"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("Help"), Qt::LeftButton);
        QTest::keyClick(dialog.treeCtrl(), Qt::Key_F1);
        // Cancelled after both kinds of help, so that the check of the group's mark below covers a
        // dialog that was used but not taken.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(help.Opened(),
              (std::vector<std::string>{"data/12.htm#pg50_200pg-te0106", "data/12.htm#pg50_200pg-te0106"}));
    // The write in KeepOnlyLeaveAMessage is already done, so a mark found here could only come
    // from opening or cancelling the dialog.
    EXPECT_EQ(Doc().GroupDirty(radurad::group::kMailboxes), 0u) << "Cancel changes nothing";

    // The cell's editor may still be open after the dialog has closed. Escape ends it, so that the
    // next double click lands on the cell and not on the editor.
    if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    openCell([&](EditParametersDialog& dialog) {
        controls::CParametersTreeCtrl* tree = dialog.treeCtrl();
        const QModelIndex item = dialog.model()->FindItemByPath("IDTransfetToOperator");
        ASSERT_TRUE(item.isValid());
        tree->setFocus();
        // Space acts on the current item, so the item is made current and the tree gets the focus
        // first.
        tree->setCurrentIndex(item);
        QTest::keyClick(tree, Qt::Key_Space);
        ASSERT_EQ(dialog.model()->GetItemCheck(item), 1);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(owner));
    ASSERT_FALSE(box.IsNull());
    const CParameterDescriptor* transfer = box.GetParams()->tree[0].GetParameterDescriptorByID(kOperatorPath);
    ASSERT_NE(transfer, nullptr);
    // The state is a set of bits, so only the kOn bit is tested and the others may hold what they
    // like.
    EXPECT_TRUE(transfer->GetState() & ParamState::kOn) << "the unit transfers to the operator";
}

// Edit… on a range of class-of-service cells of ten mailboxes (a click and
// a Shift+click): the sheet says which ten it edits, and the class chosen
// in it reaches each of them on the unit; the mailbox below the range keeps
// its own.
TEST_F(mailboxListsProgram, EditOnCellsOfSeveralMailboxesEditsThoseMailboxes) {
    // The ten lowest mailbox numbers, the first of them with call handling the sheet takes.
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> all;
    for (int i = 0; i < Doc().Groups().Mailboxes().GetCount(); ++i)
        all.push_back(Doc().Groups().Mailboxes().GetFieldText(i, CMailboxList::kNumber));
    // Ordered by value, as the grid is; sorted as text, a four-digit number could come before a
    // three-digit one.
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    // Ten mailboxes are edited and the next one is the control, so the list has to be longer than
    // that.
    ASSERT_GT(all.size(), 11u);
    const std::vector<std::string> numbers(all.begin(), all.begin() + 10);
    const std::string below = all[10];
    // The sheet shows the values of the first mailbox and refuses the call handling the simulated
    // unit gives it, so this one is put right beforehand.
    KeepOnlyLeaveAMessage(numbers.front());
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    // The grid lists them in this order, one row after the other.
    for (int k = 0; k < 11; ++k) ASSERT_EQ(RowOf(k < 10 ? numbers[k] : below), RowOf(numbers.front()) + k);
    const std::string belowClass = Field(below, CMailboxList::kClassOfService);
    // Always differs from the class the first mailbox has: "3" becomes "4", and anything else
    // becomes "3". Choosing it in the sheet is therefore a real change.
    const std::string newClass = Field(numbers.front(), CMailboxList::kClassOfService) == "3" ? "4" : "3";

    constexpr int kClassColumn = 4;
    // The plain click sets the start of the range; the Shift+click on the last mailbox extends it
    // from there.
    Click(RowOf(numbers.front()), kClassColumn);
    {
        controls::CGridListCtrl* view = Page()->GridView();
        const QModelIndex last = grid.index(RowOf(numbers.back()), grid.DisplayColumnOfModel(kClassColumn));
        view->scrollTo(last);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(last).center());
    }
    // Checked before the sheet is opened, so that a wrong range is not taken for a fault of the
    // editing.
    for (const std::string& n : numbers) EXPECT_TRUE(grid.IsSelected(RowOf(n), kClassColumn)) << n;
    EXPECT_FALSE(grid.IsSelected(RowOf(below), kClassColumn));

    bool edited = false;
    OnNextModal([&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr) << "the properties sheet";
        auto* page = sheet->findChild<MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        // The sheet names the ten, the one whose values it shows first.
        auto* several = sheet->findChild<QLabel*>("editedMailboxes");
        ASSERT_NE(several, nullptr) << "the sheet does not say that it edits ten";
        EXPECT_TRUE(several->isVisible());
        const std::string text = controls::FromDisplayText(several->text());
        EXPECT_NE(text.find("10"), std::string::npos) << text;
        // Each of the ten numbers must be named, and the mailbox below the range must not be.
        for (const std::string& n : numbers) EXPECT_NE(text.find(n), std::string::npos) << n << " in " << text;
        EXPECT_EQ(text.find(below), std::string::npos) << text;
        // Another class, chosen in its item's list.
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        const QModelIndex cos = model.FindItemByPath("IDMailboxParam|IDMailboxCOS");
        ASSERT_TRUE(cos.isValid());
        tree.scrollTo(cos);
        // One click on the value column opens the editor in the tree itself, not as a dialog.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(cos.siblingAtColumn(1)).center());
        QApplication::processEvents();
        QWidget* editor = tree.OpenEditor();
        ASSERT_NE(editor, nullptr);
        // The class may be edited with a list or with a plain field. The new class is chosen in
        // the one and typed over the old text in the other.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int index = combo->findText(QString::fromStdString(newClass));
            // findText gives -1 when the list does not offer the class.
            ASSERT_GE(index, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(combo, index));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->selectAll();
            QTest::keyClicks(line, QString::fromStdString(newClass));
        }
        // Return ends the editing, unless the choice already closed the editor.
        if (tree.OpenEditor() == editor) QTest::keyClick(editor, Qt::Key_Return);
        Grab(sheet, "mailbox_sheet_edits_ten");
        // Reached only if every ASSERT before it held, so the check after the sheet tells a
        // complete edit from one that was broken off.
        edited = true;
        QTest::mouseClick(SheetButton(sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(edited);
    // Any message box shown so far counts as a failure, and its text says what the console
    // objected to.
    for (const std::string& b : Boxes()) ADD_FAILURE() << "box: " << b;
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    for (const std::string& n : numbers) {
        const int i = list.FindByNumber(n);
        ASSERT_GE(i, 0) << n;
        EXPECT_EQ(list.GetFieldText(i, CMailboxList::kClassOfService), newClass) << "mailbox " << n;
    }
    // The control: its class must be the one noted before the edit, not the one chosen for the
    // range.
    const int i = list.FindByNumber(below);
    ASSERT_GE(i, 0);
    EXPECT_EQ(list.GetFieldText(i, CMailboxList::kClassOfService), belowClass);
}

// A mailbox password that breaks the rule is typed whole, as many digits as
// the user gives, and refused on OK with a message that names the field, what
// is wrong and the rule the dialog shows; the dialog stays open. The password
// then typed within the rule reaches the unit.
TEST_F(mailboxListsProgram, AMailboxPasswordBreakingTheRuleIsRefusedWithTheRule) {
    const std::string owner = "105";
    KeepOnlyLeaveAMessage(owner);
    // The shortest length allowed is a setting of the unit, so the test reads it and builds its
    // cases from it.
    ASSERT_NE(Doc().Sets().Security(), nullptr);
    CSTR::CString minimumText;
    ASSERT_TRUE(
        Doc().Sets().Security()->GetTree().GetValueAsStringByID("IDSubscriber|IDSubscriberMinPassLen", minimumText));
    // atoi gives 0 for a text that is no number, and the check below stops the test in that case.
    const int minimum = std::atoi(minimumText.str().c_str());
    // The case "below the minimum" types one digit fewer than this, so the minimum must be at
    // least 2 for anything to be typed.
    ASSERT_GT(minimum, 1) << "the unit sets a minimum";
    ASSERT_LT(minimum, 16);
    const std::string rule = schema::FormatTranslatedText("IDMsgMailboxPasswordLengths", {minimum, 16});
    const std::string field = schema::GetTranslatedText("IDMbxPassword");
    // The whole message in its order: the field, the reason, then the same rule the dialog shows.
    // Comparing the full text also catches a part that is missing or out of place.
    auto refusal = [&](const std::string& reason) {
        return "The value of \"" + field + "\" is not valid. " + reason + " " + rule;
    };
    // `typed` goes into both fields, and `box` is the exact message expected for it.
    struct Case {
        const char* what;
        std::string typed;
        std::string box;
    };
    const std::string digits = schema::GetTranslatedText("IDMessageMailboxPasswordDlgCpp00");
    // A letter and a seventeenth digit are refused with the same reason. The third case follows
    // the unit's setting: with a minimum of 4 it types "777".
    const Case cases[] = {
        {"a letter", "12a4", refusal(digits)},
        {"17 digits", "12345678901234567", refusal(digits)},
        {"below the minimum", std::string(static_cast<size_t>(minimum - 1), '7'),
         refusal(schema::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {minimum}))},
    };
    // Cut to exactly the minimum, the shortest password the rule lets through: with a minimum of 4
    // it is "8642".
    const std::string taken = std::string("8642013579135").substr(0, static_cast<size_t>(minimum));
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    std::vector<std::string> shown;
    bool closed = false;
    EditMailbox(owner, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        const QModelIndex row = ItemOfId(*page->model(), node_id::kPassword);
        ASSERT_TRUE(row.isValid());
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<CMailboxPasswordDlg*>(w);
            ASSERT_NE(dialog, nullptr) << "the password dialog";
            auto* lengths = dialog->findChild<QLabel*>("lengths");
            ASSERT_NE(lengths, nullptr);
            EXPECT_EQ(lengths->text().toStdString(), rule);
            // Both fields get the same text, so a refusal can only come from the rule and not from
            // a difference between them. Each is emptied first, because the text of the case
            // before is still there.
            auto typeBoth = [&](const std::string& text) {
                for (QLineEdit* e : {dialog->passwordEdit(), dialog->confirmationEdit()}) {
                    e->setFocus();
                    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(e, Qt::Key_Delete);
                    QTest::keyClicks(e, QString::fromStdString(text));
                    EXPECT_EQ(e->text().toStdString(), text) << "nothing typed is cut";
                }
            };
            // Boxes() holds everything shown since the test began, so only what comes after this
            // count belongs to the cases.
            const size_t before = Boxes().size();
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                typeBoth(c.typed);
                // The answer is arranged before Return is pressed, since the box is open during
                // that key press.
                AnswerBox(c.box, "IDOK");
                QTest::keyClick(dialog->confirmationEdit(), Qt::Key_Return);
                EXPECT_TRUE(dialog->isVisible());
            }
            const std::vector<std::string> all = Boxes();
            shown.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            typeBoth(taken);
            QTest::keyClick(dialog->confirmationEdit(), Qt::Key_Return);
            // Return in the confirmation field must close the dialog this time. If it does not,
            // the dialog is closed by hand so that the sheet can go on, and the flag reports it
            // later.
            closed = !dialog->isVisible();
            if (!closed) dialog->reject();
        });
        Activate(*page->treeCtrl(), row);
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.box);
    // The same texts in the same order, so a missing, an extra or a repeated box fails as well.
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(closed) << "a password within the rule closes the dialog";
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(owner));
    ASSERT_FALSE(box.IsNull());
    std::string password;
    ASSERT_TRUE(ReadMailboxPasswordStream(
        *box.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword"), password));
    // Read from the unit's record and decoded again, so this is what was stored and not what the
    // dialog held.
    EXPECT_EQ(password, taken);
}

// With the communication log on: the console writes every packet to it, and
// the mailbox records that cross the wire keep their password fields masked.
class mailboxListsCommLog : public mailboxListsProgram {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The base's handlers are still needed for the mailbox write. Switching on the log is the
        // only thing added.
        mailboxListsProgram::PrepareUnit(unit);
        COstrellConfig::WriteProfileInt(kOstrellSettingsSection, "EnableLog", 1);
    }
    void TearDown() override {
        // The console is shut down first and the log switched off afterwards. The setting is
        // stored outside the fixture, so leaving it on would carry it into other tests.
        mailboxListsProgram::TearDown();
        COstrellConfig::WriteProfileInt(kOstrellSettingsSection, "EnableLog", 0);
    }

    // The data bytes ("XX" or "**") of every data packet after the command
    // packets whose first words are `words`, up to the next command sent.
    static std::vector<std::vector<std::string>> DataAfter(const std::string& log, std::vector<uint32_t> words) {
        // One inner list for each matching command: `inside` says whether the data packets that
        // follow belong to the last one. The log is cut into blocks that run from one packet
        // heading to the next.
        std::vector<std::vector<std::string>> transfers;
        bool inside = false;
        for (size_t at = log.find("--- PACKET ("); at != std::string::npos;) {
            const size_t end = log.find("--- PACKET (", at + 1);
            // The last block has no heading after it and runs to the end of the log. `at` then
            // becomes npos, which ends the loop.
            const std::string block = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end;
            // The heading "--- PACKET (" has 12 characters, so the direction begins at position
            // 12.
            const bool sent = block.compare(12, 7, "PC->ESQ") == 0;
            if (block.find("Packet type:\t0x0000") != std::string::npos) {
                std::vector<uint32_t> seen;
                // Collects the command's words: the first follows "Command:", the others each
                // follow a "]:". Every one is read as eight hexadecimal digits behind its "0x".
                for (size_t w = block.find("Command:\t0x"); w != std::string::npos; w = block.find("]:\t0x", w + 1))
                    seen.push_back(static_cast<uint32_t>(std::stoul(block.substr(block.find("0x", w) + 2, 8), nullptr, 16)));
                // Commands that come from the unit neither open nor end a transfer, so its replies
                // cannot cut the data of a read in two.
                if (!sent) continue;
                // Only the beginning has to match: {0x03, 1} accepts a command with more words
                // behind these two.
                if (seen.size() >= words.size() && std::equal(words.begin(), words.end(), seen.begin())) {
                    inside = true;
                    transfers.emplace_back();
                } else if (!seen.empty() && seen[0] != 0x00 && seen[0] != 0x02) {
                    inside = false;  // a new exchange; RETURN_OK and READY belong to the transfer
                }
                continue;
            }
            if (!inside || block.find("Packet type:\t0x0001") == std::string::npos) continue;
            // "Payload data:" and its tab make 14 characters. When the data starts on the lines
            // below, the 9 characters of "See below" and the two after them are skipped too.
            size_t data = block.find("Payload data:\t") + 14;
            if (block.compare(data, 9, "See below") == 0) data += 11;
            std::istringstream in(block.substr(data));
            // Only tokens of exactly two characters count as bytes, so "10" and "**" are kept and
            // longer texts between them are dropped.
            for (std::string token; in >> token;)
                if (token.size() == 2) transfers.back().push_back(token);
        }
        return transfers;
    }
};

// A mailbox password typed in its dialog reaches the unit (read back), and the
// log shows neither its digits nor its bytes: the record written and the
// table read back are logged with the 8 password bytes as "**", every other
// byte as it went (the mailbox number among them).
TEST_F(mailboxListsCommLog, AMailboxPasswordReachesTheUnitButNotTheLog) {
    // Checked first, because with a closed log the search for the password below would succeed
    // without proving anything.
    ASSERT_TRUE(g_log.IsOpen()) << "EnableLog opens the communication log";
    const std::string owner = "105";
    // Twelve digits, two to a byte, fill six bytes of the password field; the log has to mask all
    // eight.
    const std::string typed = "975310864213";
    KeepOnlyLeaveAMessage(owner);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    bool closed = false;
    EditMailbox(owner, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        const QModelIndex row = ItemOfId(*page->model(), node_id::kPassword);
        ASSERT_TRUE(row.isValid());
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<CMailboxPasswordDlg*>(w);
            ASSERT_NE(dialog, nullptr) << "the password dialog";
            for (QLineEdit* e : {dialog->passwordEdit(), dialog->confirmationEdit()}) {
                e->setFocus();
                QTest::keyClicks(e, QString::fromStdString(typed));
            }
            QTest::keyClick(dialog->confirmationEdit(), Qt::Key_Return);
            closed = !dialog->isVisible();
            if (!closed) dialog->reject();
        });
        Activate(*page->treeCtrl(), row);
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    ASSERT_TRUE(closed) << "the password was taken";
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(owner));
    ASSERT_FALSE(box.IsNull());
    std::string password;
    ASSERT_TRUE(ReadMailboxPasswordStream(
        *box.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword"), password));
    // The read-back gives the digits themselves, so the masking belongs to the log and did not
    // touch what was sent.
    EXPECT_EQ(password, typed) << "the unit holds the password";

    // Opened after the read-back, so that the log holds both the write and the new read of the
    // table.
    std::ifstream in(g_log.GetFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    SCOPED_TRACE(g_log.GetFilePath());
    // Mailbox 105 in the 1.x record: number 10 5F FF, password at byte 47.
    constexpr size_t kRecord = 1536, kPassword = 47;
    // Walks the bytes record by record and picks out mailbox 105 by its first three bytes. Bytes
    // at the end that do not fill a record are left out. The byte behind the password, at 47 + 8 =
    // 55, must be readable, which shows that the mask ends where it should.
    auto expectMasked = [&](const std::vector<std::string>& bytes, const char* what) {
        SCOPED_TRACE(what);
        bool found = false;
        for (size_t r = 0; r + kRecord <= bytes.size(); r += kRecord) {
            if (bytes[r] != "10" || bytes[r + 1] != "5F" || bytes[r + 2] != "FF") continue;
            found = true;
            for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[r + kPassword + i], "**") << "password byte " << i;
            EXPECT_EQ(bytes[r + kPassword + 8], "00") << "the class of service after it is shown";
        }
        // Without this a log that lacks the mailbox altogether would pass, as no byte would have
        // been compared.
        EXPECT_TRUE(found) << "mailbox " << owner << "'s record is in the log";
    };
    // KeepOnlyLeaveAMessage has already written this mailbox once, so the write with the password
    // is the last transfer, not the first. The same goes for the reads below.
    const auto writes = DataAfter(log, {0x04, 1, 0xFFFFFFFF});
    ASSERT_FALSE(writes.empty()) << "the mailbox write is logged";
    expectMasked(writes.back(), "the record written");
    const auto reads = DataAfter(log, {0x03, 1});
    ASSERT_FALSE(reads.empty()) << "the mailbox table read is logged";
    expectMasked(reads.back(), "the table read back");
    // Nowhere in the log, across its line breaks: the password's BCD bytes.
    unsigned char bcd[8];
    StringToBCD(bcd, typed.c_str(), 8);
    std::string hex, flat;
    // The first four bytes, "97 53 10 86 ", stand for the first eight digits. That is enough to
    // know the password by, and it would also find a log that masks only the end of it.
    for (int i = 0; i < 4; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", bcd[i]);
        hex += two;
    }
    // Joins the lines, so that bytes split over a line break stand next to each other again and
    // the search cannot miss them.
    for (char c : log)
        if (c != '\n') flat += c;
    EXPECT_EQ(flat.find(hex), std::string::npos) << hex;
    EXPECT_EQ(log.find(typed), std::string::npos);
}

// Copies the first name of 105 to 106, undoes it and selects everything, all through the menu.
// Nothing is applied, so the checks read the page's working copy and not the unit.
TEST_F(mailboxListsProgram, EditMenuActsOnTheMailboxGrid) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    const std::string name105 = Field("105", CMailboxList::kFirstName);
    const std::string name106 = Field("106", CMailboxList::kFirstName);
    // With equal names neither the paste nor the undo could be seen.
    ASSERT_NE(name105, name106);
    EXPECT_FALSE(MenuEnabled(cmd::kEditUndo)) << "nothing to undo yet";
    EXPECT_FALSE(MenuEnabled(cmd::kEditCut)) << "the grid never cuts";

    // The command acts on the current cell, so the click comes before each menu: first on the
    // source and then on the target.
    Click(RowOf("105"), 1);
    Menu(cmd::kEditCopy);
    Click(RowOf("106"), 1);
    Page()->GridView()->viewport()->repaint();
    Menu(cmd::kEditPaste);
    // The mailbox of the current cell is bound while it is edited; it is let go before the copy is
    // read, here and again after the undo.
    Page()->logic().ReleaseBound();
    EXPECT_EQ(Field("106", CMailboxList::kFirstName), name105);
    Menu(cmd::kEditUndo);
    Page()->logic().ReleaseBound();
    EXPECT_EQ(Field("106", CMailboxList::kFirstName), name106);

    Menu(cmd::kEditSelectAll);
    for (int r = 0; r < grid.GetItemCount(); ++r) EXPECT_TRUE(grid.IsSelected(r, 0)) << "row " << r;
    Grab(&Window(), "edit_menu_select_all");

    // Another page takes none of them.
    ASSERT_TRUE(ShowPage(5));
    for (uint32_t id : {cmd::kEditCopy, cmd::kEditPaste, cmd::kEditUndo, cmd::kEditSelectAll})
        EXPECT_FALSE(MenuEnabled(id)) << id;
}

// Two system settings are changed from within a mailbox's sheet: the lamp's message-waiting
// settings and the PBX environment. The sheet itself is cancelled, and both changes must still
// reach the unit.
TEST_F(mailboxListsProgram, PbxEnvironmentFromAClassOfServiceOptionReachesTheUnit) {
    programtest::HelpRecorder help({"data/16.htm"});
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kSystemParameters));
    CSystemParameters* system = Doc().Sets().System();
    ASSERT_NE(system, nullptr);
    const std::string before =
        system->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str();
    // Chosen to differ from what the unit has: if it already holds "12*", the test writes "34#".
    // Otherwise an unchanged value could pass for a written one.
    const std::string wanted = before == "12*" ? "34#" : "12*";
    const std::string timeOutBefore =
        system->GetMainTree().GetParameterDescriptorByID(kCallNoTimeOutPath)->GetValueAsString().str();
    const std::string timeOutWanted = timeOutBefore == "7" ? "8" : "7";
    bool shown = false;
    bool lampShown = false;
    EditMailbox("105", [&](radurad::CVMPropertySheet& sheet) {
        // The message waiting lamp's details: the system's message-waiting
        // settings in the edit parameters dialog, whose Help and F1 open
        // their page; the value changed there reaches the unit.
        auto* page = sheet.findChild<MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        // The item is looked up by its node id, so the test does not depend on the language of the
        // tree or on the order of its rows.
        const QModelIndex lamp = ItemOfId(*page->model(), 613);
        ASSERT_TRUE(lamp.isValid());
        page->treeCtrl()->scrollTo(lamp);
        QTest::mouseClick(page->treeCtrl()->viewport(), Qt::LeftButton, {},
                          page->treeCtrl()->visualRect(lamp).center());
        auto* details = page->findChild<controls::CHyperLink*>("details");
        ASSERT_NE(details, nullptr);
        // The details link follows the selected item and is enabled some time after the click, so
        // it is waited for.
        ASSERT_TRUE(WaitFor([&] { return details->IsLinkEnabled(); }, 3000)) << "the details link of the lamp";
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<EditParametersDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "the message-waiting settings";
            QTest::mouseClick(dialog->findChild<QPushButton*>("Help"), Qt::LeftButton);
            QTest::keyClick(dialog->treeCtrl(), Qt::Key_F1);
            const QModelIndex item = dialog->model()->FindItemByPath(kCallNoTimeOutPath);
            ASSERT_TRUE(item.isValid());
            // The value is set through the tree's model, not typed; this test is about the way
            // from the dialog to the unit, not about the editor.
            EXPECT_TRUE(dialog->model()->SetItemValueString(item, timeOutWanted));
            lampShown = true;
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(details, Qt::LeftButton);
        ASSERT_TRUE(BackToSheet());
        // Separates a dialog that did its work from one that failed early and was closed.
        ASSERT_TRUE(lampShown);
        sheet.SetActivePage(1);
        auto* cos = sheet.findChild<CosParametersPage*>();
        ASSERT_NE(cos, nullptr);
        // The class-of-service page fills its tree separately from the first page, so it needs a
        // wait of its own after the change of page.
        ASSERT_TRUE(WaitFor([&] { return cos->model()->ItemCount() > 0; }, 5000));
        const QModelIndex item = ItemOfId(*cos->model(), 616);
        ASSERT_TRUE(item.isValid());
        cos->treeCtrl()->scrollTo(item);
        QTest::mouseClick(cos->treeCtrl()->viewport(), Qt::LeftButton, {}, cos->treeCtrl()->visualRect(item).center());
        auto* link = cos->findChild<controls::CHyperLink*>();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(WaitFor([&] { return link->IsLinkEnabled(); }, 3000)) << "the details link of option 616";
        EXPECT_EQ(link->text().toStdString(), radurad::T("IDMessageCOSParametersPageCpp02"));
        OnNextModal([&](QWidget* w) {
            // The PBX parameters page on its own: its tree, no hint line.
            auto* dialog = qobject_cast<radurad::CTabPageContainerDlg*>(w);
            ASSERT_NE(dialog, nullptr) << "the PBX environment";
            auto* page = dialog->findChild<QWidget*>("systemParameterPage");
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->isVisible());
            EXPECT_EQ(dialog->windowTitle().toStdString(), radurad::T("IDNewMessageCOSParametersPage02"));
            auto* tree = dialog->findChild<controls::CParametersTreeCtrl*>();
            ASSERT_NE(tree, nullptr);
            auto* hint = dialog->findChild<QWidget*>("parameterHint");
            ASSERT_NE(hint, nullptr);
            // Opened on its own, the page has no hint line, but the widget still exists. That is
            // why it is found first and then checked for being hidden.
            EXPECT_FALSE(hint->isVisible());
            const QModelIndex seq = tree->TreeModel()->FindItemByPath(kCallWaitingPath);
            ASSERT_TRUE(seq.isValid());
            tree->scrollTo(seq);
            EXPECT_TRUE(tree->TreeModel()->SetItemValueString(seq, wanted));
            shown = true;
            Grab(dialog, "pbx_environment");
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_TRUE(BackToSheet());
        // Cancel drops only the mailbox's edits. Both settings belong to the system parameters and
        // were taken by the OK of their own dialogs.
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    // The console's own copy, looked at before the new read, so that a failure here can be told
    // from one on the way to the unit.
    EXPECT_EQ(system->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str(), wanted);

    // The unit holds it: read the system parameters back.
    Doc().SetGroupRead(radurad::group::kSystemParameters, false);
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    // The system parameters are fetched again after the read, and the pointer from before it is no
    // longer used.
    CSystemParameters* again = Doc().Sets().System();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str(), wanted);
    EXPECT_EQ(again->GetMainTree().GetParameterDescriptorByID(kCallNoTimeOutPath)->GetValueAsString().str(),
              timeOutWanted);
    // Both entries come from the lamp's dialog, one from its Help button and one from F1; the PBX
    // environment is not asked for help here.
    EXPECT_EQ(help.Opened(), (std::vector<std::string>{"data/16.htm#id378", "data/16.htm#id378"}));
}

// The call-waiting sequence opened from its class-of-service option: 17
// characters, pasted as a user does, stay whole and are refused with the
// limit named, a lower-case letter with the rule; a valid sequence typed
// reaches the unit.
TEST_F(mailboxListsProgram, CallWaitingSequenceFromAClassOfServiceOptionIsCheckedAndReachesTheUnit) {
    programtest::HelpRecorder help({"data/12.htm", "data/13.htm", "data/16.htm"});
    // The system parameters page open beside it: the sequence changed from
    // the class of service shows there, and its apply keeps it.
    ASSERT_NE(ShowSystemParametersPbxTab(), nullptr);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kSystemParameters));
    const std::string before =
        Doc().Sets().System()->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str();
    // Always a change: "F34#" if the unit already holds "F12*", otherwise "F12*".
    const std::string wanted = before == "F12*" ? "F34#" : "F12*";
    const std::string rule = radurad::TS("INCODE.OR.MAILBOXSHEET", "IDMessageCallWaitingSeqDlgCpp00");
    const std::string limit = schema::FormatTranslatedText("AFX_IDP_PARSE_STRING_SIZE", {16});
    // Gets a text only when a wrong sequence brought up exactly one new box, so a missing or a
    // double message shows in the comparison at the end.
    std::vector<std::string> refusals;
    bool shown = false;
    EditMailbox("105", [&](radurad::CVMPropertySheet& sheet) {
        // F1 opens the help of the page shown: the mailbox's, then the class's.
        QTest::keyClick(sheet.findChild<MailboxParametersPage*>()->treeCtrl(), Qt::Key_F1);
        // F1 above was pressed on the mailbox's page; from here on the class's page is in front,
        // and its F1 must give another topic.
        sheet.SetActivePage(1);
        auto* cos = sheet.findChild<CosParametersPage*>();
        ASSERT_NE(cos, nullptr);
        ASSERT_TRUE(WaitFor([&] { return cos->model()->ItemCount() > 0; }, 5000));
        QTest::keyClick(cos->treeCtrl(), Qt::Key_F1);
        const QModelIndex item = ItemOfId(*cos->model(), 615);
        ASSERT_TRUE(item.isValid());
        cos->treeCtrl()->scrollTo(item);
        QTest::mouseClick(cos->treeCtrl()->viewport(), Qt::LeftButton, {}, cos->treeCtrl()->visualRect(item).center());
        auto* link = cos->findChild<controls::CHyperLink*>();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(WaitFor([&] { return link->IsLinkEnabled(); }, 3000)) << "the details link of option 615";
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "IDD_CALLWAITING_SEQ");
            auto* edit = dialog->findChild<QLineEdit*>("sequence");
            ASSERT_NE(edit, nullptr);
            auto* label = dialog->findChild<QLabel*>("sequenceLabel");
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text().toStdString(), radurad::TS("DIALOGS.IDD_CALLWAITING_SEQ", "IDC_STATICGEN_1125"));
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QTest::mouseClick(dialog->findChild<QPushButton*>("Help"), Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_F1);
            // The first text has 17 characters, one more than the limit, and the second is short
            // but has a small letter. Each breaks one rule, so each must bring its own message.
            for (const char* wrong : {"0123456789*#DRFTX", "12d"}) {
                edit->setFocus();
                edit->selectAll();
                // Pasted from the clipboard, because a field with a length limit would cut a paste
                // silently. The check after it proves that the text stays whole.
                QApplication::clipboard()->setText(wrong);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(edit->text().toStdString(), wrong) << "nothing is cut";
                const size_t boxes = Boxes().size();
                // The refusal is itself a modal box inside the OK click, so closing it is queued
                // before that click.
                OnNextModal([](QWidget* box) {
                    if (auto* b = qobject_cast<QMessageBox*>(box)) b->accept();
                });
                QTest::mouseClick(ok, Qt::LeftButton);
                EXPECT_TRUE(dialog->isVisible()) << wrong;
                if (Boxes().size() == boxes + 1) refusals.push_back(Boxes().back());
            }
            // The refused text is still in the field, so it is selected and typed over.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(wanted));
            shown = true;
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    // The texts and their order: the limit for the 17 characters, then the rule for the small
    // letter.
    EXPECT_EQ(refusals, (std::vector<std::string>{limit, rule}));
    // Four pages in the order they were asked for: F1 on the mailbox page, F1 on the class page,
    // then the Help button and F1 of the sequence dialog.
    EXPECT_EQ(help.Opened(),
              (std::vector<std::string>{"data/12.htm#pg50_200pg-te0003", "data/13.htm#pg50_200pg-te0011",
                                        "data/16.htm#pg50_200pg-te0315", "data/16.htm#pg50_200pg-te0315"}));
    syspages::SystemParameterPageWidget* system = ShowSystemParametersPbxTab();
    ASSERT_NE(system, nullptr);
    const QModelIndex onPage = system->treeModel()->FindItemByPath(kCallWaitingPath);
    ASSERT_TRUE(onPage.isValid());
    // Column 1 holds the value. The page was open before the change was made elsewhere, so this
    // shows that its tree was brought up to date.
    EXPECT_EQ(onPage.siblingAtColumn(1).data().toString().toStdString(), wanted);
    // Applying a page that still held the old sequence would write it back over the new one.
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(
        Doc().Sets().System()->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str(),
        wanted)
        << "the page's apply keeps the sequence";
    Doc().SetGroupRead(radurad::group::kSystemParameters, false);
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(
        Doc().Sets().System()->GetMainTree().GetParameterDescriptorByID(kCallWaitingPath)->GetValueAsString().str(),
        wanted);
}

// Moves the first time frame of one day by an hour with the keyboard and expects the unit to
// return exactly one changed day.
TEST_F(mailboxListsProgram, SchedulePickersMoveAFrameThatIsReadBack) {
    programtest::HelpRecorder help({"data/12.htm"});
    const std::string number = "106";
    KeepOnlyLeaveAMessage(number);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Set to the new start minute inside the nested dialog; -1 means that the steps did not get
    // that far.
    int picked = -1;
    EditMailbox(number, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        auto steps = [&](QWidget* d) {
            auto* schedule = qobject_cast<radurad::CVMPropertySheet*>(d);
            ASSERT_NE(schedule, nullptr) << "the notification schedule";
            auto* device = qobject_cast<NotificationDevicePage*>(schedule->GetPage(0));
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(WaitFor([&] { return device->isVisible(); }, 5000));
            // F1 opens the device page's help.
            QTest::keyClick(device->useModeButton(2), Qt::Key_F1);
            EXPECT_EQ(help.Opened(), (std::vector<std::string>{"data/12.htm#pg50_200pg-te0112"}));
            QTest::mouseClick(device->useModeButton(2), Qt::LeftButton);
            // The pickers show the selected segment, so they are disabled until the click in the
            // diagram selects one.
            EXPECT_FALSE(device->startPicker()->isEnabled()) << "no segment selected yet";
            // Frame 1 of the day shown, clicked in the diagram.
            timeframes::TimeDiagramWidget* diagram = device->diagramWidget();
            // Brings the rectangles of the segments up to date; the click below is aimed with
            // them.
            diagram->updateLayout();
            ASSERT_FALSE(device->Diagram().Tracks().empty());
            // Points into the page's own diagram, not at a copy, so the changes made with the
            // pickers can be read from the same segments.
            CTimeTrack* track = &device->Diagram().Tracks().front();
            // Mode 106 is time frame 1 and 107 is time frame 2.
            CTimeSegment* frame1 = track->FindNextSegmentOfMode(106);
            ASSERT_NE(frame1, nullptr);
            const int oldStart = frame1->GetStartMinute();
            const TimeRect r = frame1->GetRect();
            // The rectangle is in the diagram's coordinates. Its centre is turned into window
            // coordinates, so the click also hits when the diagram is scrolled.
            const QPoint at = diagram->toWindow(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, at);
            ASSERT_EQ(device->Diagram().GetSelectedSegment(), frame1);
            ASSERT_TRUE(device->startPicker()->isEnabled());
            EXPECT_EQ(device->startPicker()->minuteOfDay(), oldStart);
            EXPECT_EQ(device->endPicker()->minuteOfDay(), frame1->GetEndMinute());
            // One hour later, with the arrow key on the hour field.
            device->startPicker()->setFocus();
            // Left goes to the hour field and Up adds one hour, so a start at 480 minutes, 8:00,
            // would become 540.
            QTest::keyClick(device->startPicker(), Qt::Key_Left);
            QTest::keyClick(device->startPicker(), Qt::Key_Up);
            picked = device->startPicker()->minuteOfDay();
            EXPECT_EQ(picked, oldStart + 60);
            // The picker moves the segment at once, before OK is pressed.
            EXPECT_EQ(frame1->GetStartMinute(), picked);
            Grab(schedule, "notification_schedule_pickers");
            QTest::mouseClick(SheetButton(schedule, radurad::sheet_button::kOk), Qt::LeftButton);
        };
        OnNextModal([&](QWidget* d) {
            steps(d);
            if (d->isVisible()) qobject_cast<QDialog*>(d)->reject();  // a failed step
        });
        Activate(*page->treeCtrl(), ItemOfId(*page->model(), node_id::kNotificationSchedule));
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    // Stops here when the steps in the schedule broke off; the comparison below would have no time
    // to look for.
    ASSERT_GT(picked, 0);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(number));
    ASSERT_FALSE(box.IsNull());
    CNotificationDevice device;
    // The notification settings are in the mailbox's second tree, tree[1], not in the one that
    // holds its parameters. Device 1 is taken out into a tree of its own before its values are
    // read.
    ASSERT_TRUE(ExtractNotificationDevice(box.GetParams()->tree[1], 1, device.Tree()));
    NotificationDeviceValues v;
    ASSERT_TRUE(device.ReadValues(v));
    EXPECT_EQ(v.useMode, 2);
    CTimeModeLegend legend;
    // The legend is built first, because loading the schedule needs the modes it describes.
    BuildNotificationLegend(legend);
    CTimeSchedule schedule;
    ASSERT_TRUE(device.LoadSchedule(schedule, legend));
    // Counts the days whose frame 1 starts at the new time. Exactly one may, so a change that
    // spread to other days fails just as one that was lost.
    int moved = 0;
    for (int d = 0; d < schedule.GetDayTypeCount(); ++d) {
        const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(d));
        ASSERT_TRUE(tracks && !tracks->empty());
        // A copy, because the tracks of the schedule are const and the search for a segment is
        // made on a track that is not.
        CTimeTrack day = tracks->front();
        CTimeSegment* frame1 = day.FindNextSegmentOfMode(106);
        ASSERT_NE(frame1, nullptr) << d;
        if (frame1->GetStartMinute() == picked) ++moved;
    }
    EXPECT_EQ(moved, 1) << "one day's frame 1 starts an hour later";
}

// The end picker of a frame takes 24:00: typed into the hour of the day's last
// frame, the frame then runs to midnight, the picker shows 24:00, and the unit
// keeps it.
TEST_F(mailboxListsProgram, ScheduleEndPickerTakesMidnight) {
    const std::string number = "107";
    KeepOnlyLeaveAMessage(number);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Turns true only after the frame's end was seen at minute 1440 in the diagram, so a dialog
    // that broke off early is noticed.
    bool extended = false;
    EditMailbox(number, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        auto steps = [&](QWidget* d) {
            auto* schedule = qobject_cast<radurad::CVMPropertySheet*>(d);
            ASSERT_NE(schedule, nullptr) << "the notification schedule";
            auto* device = qobject_cast<NotificationDevicePage*>(schedule->GetPage(0));
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(WaitFor([&] { return device->isVisible(); }, 5000));
            QTest::mouseClick(device->useModeButton(2), Qt::LeftButton);
            timeframes::TimeDiagramWidget* diagram = device->diagramWidget();
            diagram->updateLayout();
            ASSERT_FALSE(device->Diagram().Tracks().empty());
            CTimeTrack* track = &device->Diagram().Tracks().front();
            // The last frame of the day, followed by the free time up to midnight.
            ASSERT_GE(track->GetSegmentCount(), 3);
            // The last segment is the free time up to midnight, so the last frame is the one
            // before it: with five segments, index 3.
            CTimeSegment* last = track->GetSegment(track->GetSegmentCount() - 2);
            ASSERT_NE(last->modeId, TimeMode::kBlank);
            // 1440 is 24 x 60, the minute at which the day ends. A frame that already ran so far
            // would leave nothing to change.
            ASSERT_LT(last->GetEndMinute(), 1440);
            // Kept for both clicks. The frame only grows towards midnight, so the old centre still
            // lies inside it when it is clicked again.
            const TimeRect r = last->GetRect();
            QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {},
                              diagram->toWindow(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
            ASSERT_EQ(device->Diagram().GetSelectedSegment(), last);
            controls::TimeEntryEdit* end = device->endPicker();
            ASSERT_TRUE(end->isEnabled());
            ASSERT_TRUE(end->allow24()) << "the end picker takes 24:00";
            // Only an end may be 24:00; a frame cannot start there.
            EXPECT_FALSE(device->startPicker()->allow24());
            end->setFocus();
            // Minutes 00 first (24 is taken only on the full hour), then hour 24.
            QTest::keyClick(end, Qt::Key_Right);
            QTest::keyClicks(end, "00");
            QTest::keyClick(end, Qt::Key_Left);
            QTest::keyClicks(end, "24");
            // Checked in three places: the segment, the picker's value and the picker's text. 1440
            // shown as a time of day could easily turn into 00:00.
            EXPECT_EQ(last->GetEndMinute(), 1440);
            EXPECT_EQ(end->minuteOfDay(), 1440);
            EXPECT_EQ(end->editor()->text().toStdString(), "24:00");
            // Selected again, the frame's end shows 24:00, not 00:00.
            QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {},
                              diagram->toWindow(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
            EXPECT_EQ(end->editor()->text().toStdString(), "24:00");
            extended = last->GetEndMinute() == 1440;
            QTest::mouseClick(SheetButton(schedule, radurad::sheet_button::kOk), Qt::LeftButton);
        };
        OnNextModal([&](QWidget* d) {
            steps(d);
            if (d->isVisible()) qobject_cast<QDialog*>(d)->reject();  // a failed step
        });
        Activate(*page->treeCtrl(), ItemOfId(*page->model(), node_id::kNotificationSchedule));
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    ASSERT_TRUE(extended);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(number));
    ASSERT_FALSE(box.IsNull());
    CNotificationDevice device;
    ASSERT_TRUE(ExtractNotificationDevice(box.GetParams()->tree[1], 1, device.Tree()));
    CTimeModeLegend legend;
    BuildNotificationLegend(legend);
    CTimeSchedule schedule;
    ASSERT_TRUE(device.LoadSchedule(schedule, legend));
    // The free time of a day can end at 1440 too, so blank segments are left out of the count.
    // Exactly one frame may run to midnight, since only one day was changed.
    int midnight = 0;
    for (int d = 0; d < schedule.GetDayTypeCount(); ++d) {
        const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(d));
        ASSERT_TRUE(tracks && !tracks->empty());
        for (const CTimeSegment& s : tracks->front().Segments())
            if (s.modeId != TimeMode::kBlank && s.GetEndMinute() == 1440) ++midnight;
    }
    EXPECT_EQ(midnight, 1) << "one day's last frame runs to midnight";
}

}  // namespace

// The notification schedule's day after Time frame 2 is checked again and
// after Paste: its segments are laid out at once (a click selects the frame
// and the pickers show its times), both pickers read 0:00 before any segment
// is shown, and the pasted day is what the unit keeps.
TEST_F(mailboxListsProgram, ScheduleDayIsLaidOutAfterFrame2AndPaste) {
    const std::string number = "108";
    KeepOnlyLeaveAMessage(number);
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Set after the checks that follow the paste, so it also tells that the nested steps ran
    // through.
    bool pasted = false;
    EditMailbox(number, [&](radurad::CVMPropertySheet& sheet) {
        auto* page = sheet.findChild<MailboxParametersPage*>();
        auto steps = [&](QWidget* d) {
            auto* schedule = qobject_cast<radurad::CVMPropertySheet*>(d);
            ASSERT_NE(schedule, nullptr) << "the notification schedule";
            auto* device = qobject_cast<NotificationDevicePage*>(schedule->GetPage(0));
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(WaitFor([&] { return device->isVisible(); }, 5000));
            // Both pickers are read before a segment is selected, when there is no time to show
            // yet.
            EXPECT_EQ(device->startPicker()->editor()->text().toStdString(), "00:00");
            EXPECT_EQ(device->endPicker()->editor()->text().toStdString(), "00:00");
            QTest::mouseClick(device->useModeButton(2), Qt::LeftButton);
            timeframes::TimeDiagramWidget* diagram = device->diagramWidget();
            ASSERT_FALSE(device->Diagram().Tracks().empty());
            // The same track is used through unchecking, checking and pasting, so the checks see
            // how its segments are replaced in place.
            CTimeTrack* track = &device->Diagram().Tracks().front();
            // Every segment has its place in the track, and a click on the
            // frame of that mode selects it with its times shown.
            auto laidOutAndSelectable = [&](int mode) {
                // The height of the track bounds its segments: one that lies above or below it, or
                // has no width or height, was not laid out. Segments without duration have no
                // width to show and are passed over.
                const TimeRect row = track->Rect();
                for (const CTimeSegment& s : track->Segments()) {
                    const TimeRect r = s.GetRect();
                    if (s.duration > 0 && (r.right <= r.left || r.bottom <= r.top || r.top < row.top ||
                                           r.bottom > row.bottom))
                        return testing::AssertionFailure() << "segment at " << s.GetStartMinute() << " not laid out";
                }
                // Looked up on each call, because the segments may have been replaced since the
                // last one.
                CTimeSegment* frame = track->FindNextSegmentOfMode(mode);
                if (!frame) return testing::AssertionFailure() << "no frame of mode " << mode;
                const TimeRect r = frame->GetRect();
                QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {},
                                  diagram->toWindow(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
                if (device->Diagram().GetSelectedSegment() != frame)
                    return testing::AssertionFailure() << "the click selected nothing";
                // Selecting the frame is not enough: both pickers must show its times, so a picker
                // still holding those of the earlier segment is caught.
                if (device->startPicker()->minuteOfDay() != frame->GetStartMinute() ||
                    device->endPicker()->minuteOfDay() != frame->GetEndMinute())
                    return testing::AssertionFailure() << "pickers " << device->startPicker()->minuteOfDay() << "-"
                                                       << device->endPicker()->minuteOfDay();
                return testing::AssertionSuccess();
            };
            // Run once before anything is changed, so that a later failure can be put down to the
            // frame box or to the paste.
            ASSERT_TRUE(laidOutAndSelectable(107));
            // Frame 2 off: the day of frame 1 alone is copied.
            QTest::mouseClick(device->frame2Box(), Qt::LeftButton);
            ASSERT_FALSE(device->frame2Box()->isChecked());
            // Without frame 2 the day has two segments fewer, 3 instead of 5: the frame itself and
            // one stretch of free time.
            ASSERT_EQ(track->GetSegmentCount(), 3);
            // The copy is made while frame 2 is off. Checking the box again afterwards changes the
            // day but not what was copied, so the paste has something to undo.
            QTest::mouseClick(device->copyButton(), Qt::LeftButton);
            QTest::mouseClick(device->frame2Box(), Qt::LeftButton);
            ASSERT_TRUE(device->frame2Box()->isChecked());
            ASSERT_EQ(track->GetSegmentCount(), 5);
            EXPECT_TRUE(laidOutAndSelectable(107)) << "after Time frame 2 checked again";
            QTest::mouseClick(device->pasteButton(), Qt::LeftButton);
            ASSERT_EQ(track->GetSegmentCount(), 3);
            // The box follows the pasted day, although nobody clicked it.
            EXPECT_FALSE(device->frame2Box()->isChecked());
            // Frame 1 is clicked this time, since the pasted day no longer has a frame 2 to
            // select.
            EXPECT_TRUE(laidOutAndSelectable(106)) << "after Paste";
            Grab(schedule, "notification_schedule_pasted");
            pasted = true;
            QTest::mouseClick(SheetButton(schedule, radurad::sheet_button::kOk), Qt::LeftButton);
        };
        OnNextModal([&](QWidget* d) {
            steps(d);
            if (d->isVisible()) qobject_cast<QDialog*>(d)->reject();  // a failed step
        });
        Activate(*page->treeCtrl(), ItemOfId(*page->model(), node_id::kNotificationSchedule));
        ASSERT_TRUE(BackToSheet());
        QTest::mouseClick(SheetButton(&sheet, radurad::sheet_button::kOk), Qt::LeftButton);
    });
    ASSERT_TRUE(pasted);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    ReadMailboxesBack();
    CMailboxList& list = Doc().Groups().Mailboxes();
    CMailboxRef box = list.GetAt(list.FindByNumber(number));
    ASSERT_FALSE(box.IsNull());
    CNotificationDevice device;
    ASSERT_TRUE(ExtractNotificationDevice(box.GetParams()->tree[1], 1, device.Tree()));
    CTimeModeLegend legend;
    BuildNotificationLegend(legend);
    CTimeSchedule schedule;
    ASSERT_TRUE(device.LoadSchedule(schedule, legend));
    // Counts the days without mode 107. It must be one: none would mean that the paste was lost,
    // and more that it reached days it was not meant for.
    int withoutFrame2 = 0;
    for (int d = 0; d < schedule.GetDayTypeCount(); ++d) {
        const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(d));
        ASSERT_TRUE(tracks && !tracks->empty());
        CTimeTrack day = tracks->front();
        if (!day.FindNextSegmentOfMode(107)) ++withoutFrame2;
    }
    EXPECT_EQ(withoutFrame2, 1) << "the pasted day alone has no time frame 2";
}
