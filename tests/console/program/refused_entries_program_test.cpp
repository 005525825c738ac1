// An administrator's wrong entries in the real console on line with the
// simulated unit: typed into or copied and pasted inside the mailbox grid, typed into the
// connection wizard's address, typed into every page's parameter tree. Each
// refused entry shows a message that names its field and nothing reaches
// the unit (the simulator's command log holds no table write); each
// accepted one reads back from the unit as it was typed.
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/grid_keys.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/common/sheet_placement.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/shell/commands.h"
#include "console/shell/connect_wizard.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

namespace cmd = radurad::cmd;
using mailboxes::CMailboxEditorPageWidget;

std::string T(const std::string& key) {
    return ::text::GetTranslatedText(key);
}

class RefusedEntries : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override { m_maintenance = unitsim::installMaintenanceHandlers(unit); }
    void SetUp() override {
        unitsim::SetCommandLog([this](const std::string& line) {
            std::lock_guard lock(m_logLock);
            m_log.push_back(line);
        });
        InProcessConsole::SetUp();
    }
    void TearDown() override {
        InProcessConsole::TearDown();
        unitsim::SetCommandLog({});
    }

    // The tables (id, key) the unit was told to write since the last call.
    std::set<std::pair<uint32_t, uint32_t>> TakeWrites() {
        std::lock_guard lock(m_logLock);
        std::set<std::pair<uint32_t, uint32_t>> writes;
        for (const std::string& line : m_log) {
            unsigned code = 0, table = 0, key = 0;
            if (std::sscanf(line.c_str(), "command 0x%x table %u, key 0x%x", &code, &table, &key) != 3) continue;
            if (code == 0x4 || code == 0x39) writes.insert({table, key});
        }
        m_log.clear();
        return writes;
    }
    int TableWrites() { return static_cast<int>(TakeWrites().size()); }
    std::map<std::pair<uint32_t, uint32_t>, std::optional<unitsim::Bytes>> Snapshot(
        const std::set<std::pair<uint32_t, uint32_t>>& tables) {
        std::map<std::pair<uint32_t, uint32_t>, std::optional<unitsim::Bytes>> out;
        for (const auto& [id, key] : tables) out[{id, key}] = Unit().table(id, key);
        return out;
    }

    // Runs `action`, which brings one message box; its text, the box answered
    // with OK ("" when none came).
    std::string BoxOf(const std::function<void()>& action) {
        auto text = std::make_shared<std::optional<std::string>>();
        OnModal<QMessageBox>([this, text](QMessageBox* box) {
            *text = box->text().toStdString();
            Grab(box, "box");
            EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
        });
        action();
        WaitFor([&] { return text->has_value(); }, 5000);
        return text->value_or("");
    }

    CMailboxEditorPageWidget* MailboxPage() { return qobject_cast<CMailboxEditorPageWidget*>(CurrentPageWidget()); }
    int RowOf(const std::string& number) {
        controls::CGridModel& g = MailboxPage()->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    }
    void ClickCell(int row, int column, Qt::KeyboardModifiers keys = {}) {
        controls::CGridListCtrl* view = MailboxPage()->GridView();
        controls::CGridModel& g = MailboxPage()->logic().Grid();
        const QModelIndex i = g.index(row, g.DisplayColumnOfModel(column));
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(i).center());
    }
    std::string Field(const std::string& number, int field) {
        CMailboxList& work = MailboxPage()->logic().WorkingCopy();
        const int i = work.FindByNumber(number);
        return i < 0 ? std::string() : work.GetFieldText(i, field);
    }
    std::string UnitField(const std::string& number, int field) {
        CMailboxList list;
        if (!ReadUnitMailboxes(list)) return "(unread)";
        const int i = list.FindByNumber(number);
        return i < 0 ? std::string("(none)") : list.GetFieldText(i, field);
    }
    std::string ColumnTitle(int column) { return MailboxPage()->logic().Grid().GetColumn(column).title; }

    std::shared_ptr<void> m_maintenance;
    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

constexpr int kFirstNameColumn = 1;
constexpr int kExtensionColumn = 3;
constexpr int kCosColumn = 4;

// The mailbox grid copies and pastes inside itself. An extension is each
// mailbox's own and is not copied; cells pasted into
// another column are refused; after Escape, and for text another program
// left on the clipboard, Ctrl+V pastes nothing. A class of service copied
// from one mailbox and pasted over one and then three selected mailboxes
// reads back from the unit.
TEST_F(RefusedEntries, MailboxGridPastesOnlyItsCopiedCellsAndReadsBack) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_NE(MailboxPage(), nullptr);
    ASSERT_TRUE(WaitIdle());
    controls::CGridListCtrl* view = MailboxPage()->GridView();
    controls::CGridModel& grid = MailboxPage()->logic().Grid();
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(view, key, mods);
        MailboxPage()->logic().ReleaseBound();
    };
    TableWrites();
    // An extension is not copied: Ctrl+V then has nothing to paste.
    const std::string extension103 = Field("103", CMailboxList::kExtension);
    ClickCell(RowOf("104"), kExtensionColumn);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(grid.CanPaste());
    ClickCell(RowOf("103"), kExtensionColumn);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Field("103", CMailboxList::kExtension), extension103);

    // A class of service for 104 that 103 and 105 to 107 do not have.
    TypeIntoGrid(view, RowOf("104"), kCosColumn, "5");
    MailboxPage()->logic().ReleaseBound();
    ASSERT_EQ(Field("104", CMailboxList::kClassOfService), "5");
    const std::string cos110 = Field("110", CMailboxList::kClassOfService);
    ClickCell(RowOf("104"), kCosColumn);
    press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(grid.CanPaste());
    // Into another column: refused, the columns named in the message.
    const std::string wrongColumn = BoxOf([&] {
        ClickCell(RowOf("110"), kFirstNameColumn);
        press(Qt::Key_V, Qt::ControlModifier);
    });
    EXPECT_EQ(wrongColumn, ::text::GetTranslatedText("IDMessagegridlistctrlCpp00") +
                               ::text::GetTranslatedText("IDMessagegridlistctrlCpp01") +
                               ::text::GetTranslatedText("IDMessagegridlistctrlCpp02") +
                               ::text::GetTranslatedText("IDMessagegridlistctrlCpp03"));
    ClickCell(RowOf("103"), kCosColumn);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Field("103", CMailboxList::kClassOfService), "5");
    // One copy pastes many times: over three selected rows.
    ClickCell(RowOf("105"), kCosColumn);
    ClickCell(RowOf("107"), kCosColumn, Qt::ShiftModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    // Escape ends the copy; text another program left is not pasted.
    press(Qt::Key_Escape);
    EXPECT_FALSE(grid.CanPaste());
    ClickCell(RowOf("110"), kCosColumn);
    press(Qt::Key_V, Qt::ControlModifier);
    QApplication::clipboard()->setText("7");
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Field("110", CMailboxList::kClassOfService), cos110);

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_GT(TableWrites(), 0);
    for (const char* number : {"103", "104", "105", "106", "107"})
        EXPECT_EQ(UnitField(number, CMailboxList::kClassOfService), "5") << number;
    EXPECT_EQ(UnitField("103", CMailboxList::kExtension), extension103);
    EXPECT_EQ(UnitField("110", CMailboxList::kClassOfService), cos110);
}

// Add range keeps what was typed or computed, however long: a count of
// 10000 stays 10000 and its last number 10120, and OK refuses it with the
// unit's limit named; a count that takes the last number past 999 is
// refused with the highest number named. Nothing is added.
TEST_F(RefusedEntries, AddRangeNamesTheLimitItPassesAndCutsNothing) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_NE(MailboxPage(), nullptr);
    ASSERT_TRUE(WaitIdle());
    const int rows = MailboxPage()->logic().Grid().GetItemCount();
    struct Case {
        const char* count;
        const char* shownLast;
        std::string expected;
    };
    const Case cases[] = {
        {"10000", "10120",
         "10000 mailboxes cannot be added: the unit holds at most 1024 mailboxes and has " + std::to_string(rows) +
             ", so at most " + std::to_string(1024 - rows) + " more."},
        {"900", "1020", "The last mailbox number would be 1020, past 999: mailbox numbers have 3 digits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string shownCount, shownLast, box;
        bool kept = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), "121");
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), c.count);
            shownCount = dialog->findChild<QLineEdit*>("Count")->text().toStdString();
            shownLast = dialog->findChild<QLineEdit*>("LastNumber")->text().toStdString();
            box = BoxOf([&] { EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole)); });
            kept = dialog->isVisible();
            Grab(dialog, "add_range_refused");
            if (kept) EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
        });
        QTest::mouseClick(MailboxPage()->AddRangeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(shownCount, c.count);
        EXPECT_EQ(shownLast, c.shownLast);
        EXPECT_EQ(box, c.expected);
        EXPECT_TRUE(kept);
        EXPECT_EQ(MailboxPage()->logic().Grid().GetItemCount(), rows);
    }
}

// Mailboxes › Add: a new mailbox's number and its interview mailbox take no
// more digits than the unit's mailbox numbers have (3): a fourth typed is not
// taken, a longer number pasted leaves the editor as it was. A number of the
// right length is taken; Cancel adds nothing.
TEST_F(RefusedEntries, NewMailboxNumbersTakeNoMoreDigitsThanTheUnitsNumbers) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_NE(MailboxPage(), nullptr);
    ASSERT_TRUE(WaitIdle());
    const int rows = MailboxPage()->logic().Grid().GetItemCount();
    struct Case {
        const char* path;
        QString entered;
        bool paste;
        QString shown;
    };
    const Case cases[] = {{"IDMailboxParam|IDMailboxNo", "1234", false, "123"},
                          {"IDMailboxParam|IDMailboxNo", "98765", true, ""},
                          {"IDMailboxParam|IDMbxInterviewMbx", "5678", false, "567"}};
    bool sheetSeen = false;
    std::string taken;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        sheetSeen = true;
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        // A click on the row's value opens its editor, emptied.
        auto editor = [&](const QModelIndex& row) -> QLineEdit* {
            tree.scrollTo(row);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(row.siblingAtColumn(1)).center());
            auto* e = qobject_cast<QLineEdit*>(tree.OpenEditor());
            if (e) {
                QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(e, Qt::Key_Delete);
            }
            return e;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entered.toStdString());
            const QModelIndex row = model.FindItemByPath(c.path);
            ASSERT_TRUE(row.isValid());
            QLineEdit* e = editor(row);
            ASSERT_NE(e, nullptr);
            if (c.paste) {
                QApplication::clipboard()->setText(c.entered);
                QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(e, c.entered);
            }
            EXPECT_EQ(e->text(), c.shown);
            QTest::keyClick(e, Qt::Key_Escape);
        }
        const QModelIndex number = model.FindItemByPath("IDMailboxParam|IDMailboxNo");
        QLineEdit* e = editor(number);
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(e, "401");
        QTest::keyClick(e, Qt::Key_Return);
        taken = model.GetItemNode(number)->GetParameterDescriptor()->GetValueAsString().str();
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(MailboxPage()->AddButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(taken, "401");
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(MailboxPage()->logic().Grid().GetItemCount(), rows) << "a cancelled mailbox was added";
}

// The connection wizard's address is never changed into another one: an
// octet above 255, typed or pasted, and letters are refused on Next with the
// field and the range named, and the wizard stays on its page; a valid
// address connects.
TEST_F(RefusedEntries, ConnectionWizardRefusesAnAddressItCannotReach) {
    AnswerBox(T("IDMsgRaduradView_cpp14"), "IDYES");
    Command(cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1; }));
    struct Case {
        QString typed;
        bool paste;
    };
    const Case cases[] = {{"300.1.1.1", false}, {"256.0.0.1", false}, {"12a.0.0.1", true}, {"10.0.0", false}};
    const std::string field = radurad::FieldName(radurad::TS("DIALOGS.IDD_CONNECT_WIZARD21", "IDC_STATICGEN_1054"));
    bool ran = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* wizard) {
        ran = true;
        auto* lan = wizard->findChild<QRadioButton*>("kind0");
        ASSERT_NE(lan, nullptr);
        lan->setChecked(true);
        QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
        auto* address = wizard->findChild<QLineEdit*>("address");
        ASSERT_NE(address, nullptr);
        ASSERT_TRUE(WaitFor([&] { return address->isVisible(); }, 5000));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            address->clear();
            if (c.paste) {
                QApplication::clipboard()->setText(c.typed);
                address->setFocus();
                QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(address, c.typed);
            }
            EXPECT_EQ(address->text(), c.typed) << "the address was changed as it was entered";
            const std::string box = BoxOf([&] { QTest::mouseClick(wizard->NextButton(), Qt::LeftButton); });
            EXPECT_NE(box.find(field), std::string::npos) << box;
            if (c.typed != "10.0.0") EXPECT_NE(box.find("0 to 255"), std::string::npos) << box;
            EXPECT_TRUE(address->isVisible()) << "Next went on with an address that is not valid";
            EXPECT_EQ(address->text(), c.typed);
        }
        QTest::mouseClick(wizard->CancelButton(), Qt::LeftButton);
    });
    Command(cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(ran);
    EXPECT_EQ(Window().frame().GetConnectionState(), 1) << "nothing is tried";
}

// Every page with a parameter tree: a number row with its range in its
// name refuses a value above it, below it and letters, each with a message
// naming the row; applying writes nothing. A value inside the range is
// taken and reaches the unit.
TEST_F(RefusedEntries, EveryParameterTreeNamesTheRowOfARefusedValue) {
    const int pages[] = {radurad::page::kSystemParameters, radurad::page::kSecurity, radurad::page::kHardware,
                         radurad::page::kPortsTrunks, radurad::page::kServiceSettings};
    const QRegularExpression range(QStringLiteral("\\((\\d+)-(\\d+)[ )]"));
    for (int page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
        // The first tree, on any of the page's tabs, with a text row whose
        // name gives its range.
        controls::CParametersTreeCtrl* tree = nullptr;
        QModelIndex row;
        int low = 0, high = 0;
        auto search = [&] {
            for (controls::CParametersTreeCtrl* t :
                 CurrentPageWidget()->findChildren<controls::CParametersTreeCtrl*>()) {
                if (!t->isVisible() || row.isValid() || !t->TreeModel()) continue;
                t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
                    const QRegularExpressionMatch m = range.match(i.data().toString());
                    if (!m.hasMatch() || !(i.siblingAtColumn(1).flags() & Qt::ItemIsEditable) ||
                        i.data(controls::CParametersTreeModel::kEditorKindRole).toInt() != controls::kEditorText)
                        return true;
                    tree = t;
                    row = i;
                    low = m.captured(1).toInt();
                    high = m.captured(2).toInt();
                    return false;
                });
            }
        };
        auto type = [&](const QString& value) {
            tree->scrollTo(row);
            tree->setCurrentIndex(row);
            tree->ShowEditor(row);
            auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, value);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // Where no row's name gives its range (the language file's names
        // need not), a number row says it when it refuses letters.
        auto searchByRefusal = [&] {
            const QRegularExpression said(QStringLiteral("from (\\d+) to (\\d+)"));
            std::vector<std::pair<controls::CParametersTreeCtrl*, QPersistentModelIndex>> candidates;
            for (controls::CParametersTreeCtrl* t :
                 CurrentPageWidget()->findChildren<controls::CParametersTreeCtrl*>()) {
                if (!t->isVisible() || !t->TreeModel()) continue;
                t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
                    if ((i.siblingAtColumn(1).flags() & Qt::ItemIsEditable) &&
                        i.data(controls::CParametersTreeModel::kEditorKindRole).toInt() == controls::kEditorText)
                        candidates.emplace_back(t, i);
                    return true;
                });
            }
            for (const auto& [t, i] : candidates) {
                if (row.isValid() || !i.isValid()) break;
                tree = t;
                row = i;
                const QString old = QModelIndex(i).siblingAtColumn(1).data().toString();
                for (const QString& probe : {QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("9999999999")}) {
                    const std::string box = BoxOf([&] { type(probe); });
                    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
                    if (QModelIndex(i).siblingAtColumn(1).data().toString() != old) {
                        type(old);
                        break;  // a row that took the probe: not a number row
                    }
                    const QRegularExpressionMatch m = said.match(QString::fromStdString(box));
                    if (m.hasMatch()) {
                        low = m.captured(1).toInt();
                        high = m.captured(2).toInt();
                        return;
                    }
                }
                row = QModelIndex();
            }
        };
        search();
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>()) {
            for (int t = 0; t < tabs->GetPageCount() && !row.isValid(); ++t) {
                tabs->ActivateTab(t);
                ASSERT_TRUE(WaitIdle());
                search();
                if (!row.isValid()) searchByRefusal();
            }
        }
        if (!row.isValid()) searchByRefusal();
        ASSERT_TRUE(row.isValid()) << "no number row with a range on the page";
        const std::string name = row.data().toString().toStdString();
        SCOPED_TRACE(name);
        const QString values[] = {QString::number(high + 1), QString::number(low - 1), "abc"};
        // The row's own value typed again and applied: what the unit holds
        // for the page's tables when nothing changed.
        const QString current = row.siblingAtColumn(1).data().toString();
        type(current);
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        const auto before = Snapshot(TakeWrites());
        for (const QString& value : values) {
            SCOPED_TRACE(value.toStdString());
            const std::string box = BoxOf([&] { type(value); });
            // The message names the row, whose name states the range.
            EXPECT_NE(box.find(name), std::string::npos) << box;
            if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            EXPECT_NE(row.siblingAtColumn(1).data().toString(), value);
        }
        Grab(CurrentPageWidget(), "refused_tree_page" + std::to_string(page));
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        const auto written = TakeWrites();
        for (const auto& [table, bytes] : Snapshot(written)) {
            ASSERT_TRUE(before.count(table)) << "table " << table.first << " key " << table.second;
            EXPECT_TRUE(before.at(table) == bytes) << "a refused value reached table " << table.first;
        }
        // A value inside the range is taken and changes what the unit holds.
        const QString inside = current == QString::number(low) ? QString::number(high) : QString::number(low);
        type(inside);
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), inside);
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        bool changed = false;
        for (const auto& [table, bytes] : Snapshot(TakeWrites()))
            changed = changed || !before.count(table) || before.at(table) != bytes;
        EXPECT_TRUE(changed) << "the value inside the range did not reach the unit";
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

}  // namespace
