// The parameter trees of the real console on line with the simulated unit,
// driven by the keyboard and the mouse as an administrator does: walking
// every row of every tree (arrows, Page Up and Page Down, Home and End)
// stores nothing, so Apply leaves every table of the unit as it was; an entry
// picked in a drop-down row's open list, by keyboard or by mouse, changes
// that one value and reaches the unit. And a refused value shows its message
// whatever pages were opened and closed before.
#include "tests/support/qt_menus.h"
#include "tests/console/program/inprocess_console.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/tables/mailbox_list.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

using controls::CParametersTreeCtrl;
using controls::CParametersTreeModel;
using Tables = std::map<std::pair<uint32_t, uint32_t>, unitsim::Bytes>;

// The pages whose parameter trees the administrator edits in place.
const int kTreePages[] = {radurad::page::kSystemParameters, radurad::page::kSecurity, radurad::page::kHardware,
                          radurad::page::kPortsTrunks, radurad::page::kServiceSettings};

class TreeKeys : public programtest::InProcessConsole {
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
    // Every table the unit holds (whole tables and their keyed records).
    Tables UnitTables() {
        Tables out;
        for (uint32_t id = 0; id < 64; ++id) {
            if (auto bytes = Unit().table(id)) out[{id, unitsim::kNoKey}] = *bytes;
            for (uint32_t key = 0; key < 32; ++key)
                if (auto bytes = Unit().table(id, key)) out[{id, key}] = *bytes;
        }
        return out;
    }
    // Applies the page when its Apply is on (it is off with nothing to apply).
    void ApplyPage() {
        if (PressPageButton("ID_PAGE_APPLY")) ASSERT_TRUE(WaitIdle());
    }

    // Runs fn on every visible tree of the current page, on each of its tabs.
    void ForEachTree(const std::function<void(CParametersTreeCtrl*)>& fn) {
        std::set<CParametersTreeCtrl*> seen;
        auto visit = [&] {
            for (CParametersTreeCtrl* t : CurrentPageWidget()->findChildren<CParametersTreeCtrl*>()) {
                if (!t->isVisible() || !t->TreeModel() || seen.count(t)) continue;
                seen.insert(t);
                fn(t);
            }
        };
        visit();
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>()) {
            for (int t = 0; t < tabs->GetPageCount(); ++t) {
                tabs->ActivateTab(t);
                ASSERT_TRUE(WaitIdle());
                visit();
            }
        }
    }

    std::shared_ptr<void> m_maintenance;
    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

// What a tree shows: every row's value and check state, in row order.
std::vector<std::string> TreeValues(CParametersTreeCtrl* tree) {
    std::vector<std::string> out;
    tree->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
        out.push_back(i.data().toString().toStdString() + " = " + i.siblingAtColumn(1).data().toString().toStdString() +
                      " [" + std::to_string(tree->TreeModel()->GetItemCheck(i)) + "]");
        return true;
    });
    return out;
}

QComboBox* OpenList(CParametersTreeCtrl* tree) {
    auto* combo = qobject_cast<QComboBox*>(tree->OpenEditor());
    return combo && combo->view() && combo->view()->isVisible() ? combo : nullptr;
}

// The widget the keyboard reaches: the open list, the open editor (a
// picker's field) or the tree.
QWidget* KeyTarget(CParametersTreeCtrl* tree) {
    if (QComboBox* list = OpenList(tree)) return list->view();
    if (QWidget* editor = tree->OpenEditor()) return editor->focusProxy() ? editor->focusProxy() : editor;
    return tree;
}

void Press(CParametersTreeCtrl* tree, Qt::Key key) {
    QTest::keyClick(KeyTarget(tree), key);
    QApplication::processEvents();
}

QModelIndex Current(CParametersTreeCtrl* tree) {
    return tree->currentIndex().siblingAtColumn(0);
}

// Escape closes an open list, then the editor; the tree keeps the keyboard.
void Leave(CParametersTreeCtrl* tree) {
    for (int i = 0; i < 3 && tree->OpenEditor(); ++i) Press(tree, Qt::Key_Escape);
    ASSERT_EQ(tree->OpenEditor(), nullptr);
}

// Moves with `key` until the row has no row beyond it (`next`). A row that
// keeps the key (a list it opened) is counted in `listsOpened`, left with
// Escape, and the walk goes on from the tree. Returns the rows reached.
int WalkWith(CParametersTreeCtrl* tree, Qt::Key key, const std::function<QModelIndex(const QModelIndex&)>& next,
             int* listsOpened) {
    std::set<QPersistentModelIndex> reached{Current(tree)};
    for (int guard = 0; guard < 10000 && next(Current(tree)).isValid(); ++guard) {
        const QModelIndex from = Current(tree);
        Press(tree, key);
        if (Current(tree) == from) {
            if (OpenList(tree)) ++*listsOpened;
            Leave(tree);
            Press(tree, key);
        }
        if (Current(tree) == from) {
            ADD_FAILURE() << "the keyboard is held on row " << from.data().toString().toStdString();
            break;
        }
        reached.insert(Current(tree));
    }
    return static_cast<int>(reached.size());
}

// The whole keyboard walk over a tree, every row expanded: Home, Down to the
// last row, Up to the first, Page Down to the end, Page Up back, End, Home.
void WalkTree(CParametersTreeCtrl* tree) {
    tree->expandAll();
    QApplication::processEvents();
    const std::string name = tree->objectName().toStdString();
    SCOPED_TRACE(name);
    tree->setFocus();
    Leave(tree);
    Press(tree, Qt::Key_Home);
    int rows = 0;
    tree->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
        rows += tree->isRowHidden(i.row(), i.parent()) ? 0 : 1;
        return true;
    });
    auto below = [tree](const QModelIndex& i) { return tree->indexBelow(i); };
    auto above = [tree](const QModelIndex& i) { return tree->indexAbove(i); };
    int lists = 0;
    EXPECT_EQ(WalkWith(tree, Qt::Key_Down, below, &lists), rows) << "Down reaches every row";
    EXPECT_EQ(WalkWith(tree, Qt::Key_Up, above, &lists), rows) << "Up reaches every row";
    WalkWith(tree, Qt::Key_PageDown, below, &lists);
    WalkWith(tree, Qt::Key_PageUp, above, &lists);
    EXPECT_EQ(lists, 0) << "walking through the rows opened a list";
    Leave(tree);
    Press(tree, Qt::Key_End);
    EXPECT_FALSE(below(Current(tree)).isValid());
    Leave(tree);
    Press(tree, Qt::Key_Home);
    EXPECT_FALSE(above(Current(tree)).isValid());
    Leave(tree);
}

// Every tree page walked by the keyboard from top to bottom and back: no
// value changes on the screen, and Apply leaves every table of the unit as
// it was.
TEST_F(TreeKeys, WalkingEveryTreeStoresNothing) {
    for (int page : kTreePages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
        ApplyPage();
        TakeWrites();
        const Tables before = UnitTables();
        int trees = 0;
        ForEachTree([&](CParametersTreeCtrl* tree) {
            ++trees;
            const std::vector<std::string> shown = TreeValues(tree);
            WalkTree(tree);
            EXPECT_EQ(TreeValues(tree), shown);
        });
        EXPECT_GT(trees, 0);
        Grab(CurrentPageWidget(), "walked_page" + std::to_string(page));
        ApplyPage();
        for (const auto& table : TakeWrites())
            ADD_FAILURE() << "the walk wrote table " << table.first << " key " << table.second;
        EXPECT_TRUE(UnitTables() == before) << "a table of the unit changed";
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

// A mailbox's properties walked by the keyboard in its sheet, which is then
// taken with OK and the page applied: every mailbox reads back from the unit
// as before.
TEST_F(TreeKeys, WalkingAMailboxsPropertiesStoresNothing) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto unitMailboxes = [this] {
        std::vector<std::string> out;
        CMailboxList list;
        EXPECT_TRUE(ReadUnitMailboxes(list));
        for (int i = 0; i < list.GetCount(); ++i)
            for (int f = CMailboxList::kNumber; f <= CMailboxList::kLastName; ++f)
                out.push_back(list.GetFieldText(i, f));
        return out;
    };
    const std::vector<std::string> before = unitMailboxes();
    controls::CGridModel& grid = page->logic().Grid();
    int row = -1;
    for (int r = 0; r < grid.GetItemCount() && row < 0; ++r)
        if (grid.GetCellText(r, grid.ModelColumnOfDisplay(0)) == "101") row = r;
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid.index(row, 0);
    page->GridView()->scrollTo(cell);
    QTest::mouseClick(page->GridView()->viewport(), Qt::LeftButton, {}, page->GridView()->visualRect(cell).center());
    auto* edit = page->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    bool walked = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* properties = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(WaitFor([&] { return properties->model()->ItemCount() > 0; }, 5000));
        CParametersTreeCtrl* tree = properties->treeCtrl();
        const std::vector<std::string> shown = TreeValues(tree);
        WalkTree(tree);
        EXPECT_EQ(TreeValues(tree), shown);
        walked = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(walked);
    ApplyPage();
    EXPECT_EQ(unitMailboxes(), before);
}

// A drop-down row on every tree page, given another entry picked in its
// open list by keyboard (Alt+Down opens it, Down moves, Enter picks) and by
// mouse (a click opens it, a click picks): only that row changes on the
// screen, and the unit gets it. Picking the first entry again brings every
// table back as it was, so nothing else reached the unit.
TEST_F(TreeKeys, AnEntryPickedInTheListReachesTheUnitAlone) {
    for (int page : kTreePages) {
        for (const bool mouse : {false, true}) {
            SCOPED_TRACE(std::to_string(page) + (mouse ? " mouse" : " keyboard"));
            ASSERT_TRUE(ShowPage(page));
            ASSERT_TRUE(WaitIdle());
            CParametersTreeCtrl* tree = nullptr;
            QPersistentModelIndex row;
            ForEachTree([&](CParametersTreeCtrl* t) {
                if (row.isValid()) return;
                t->expandAll();
                t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
                    const QModelIndex value = i.siblingAtColumn(1);
                    if (value.data(CParametersTreeModel::kEditorKindRole).toInt() != controls::kEditorList ||
                        !(value.flags() & Qt::ItemIsEditable) || t->isRowHidden(i.row(), i.parent()) ||
                        value.data(CParametersTreeModel::kEnumTextsRole).toStringList().size() < 2 ||
                        // Telephone access turned on asks for its password first.
                        i.data().toString().contains("telephone", Qt::CaseInsensitive))
                        return true;
                    tree = t;
                    row = i;
                    return false;
                });
            });
            if (!row.isValid()) {
                // Pages whose trees hold no list row have nothing to pick.
                ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
                ASSERT_TRUE(WaitIdle());
                continue;
            }
            SCOPED_TRACE(row.data().toString().toStdString());
            // Reopen the tree's tab: the walk over the tabs left another one up.
            for (radurad::controls::CSECTabCtrl* tabs :
                 CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>())
                for (int t = 0; t < tabs->GetPageCount() && !tree->isVisible(); ++t) {
                    tabs->ActivateTab(t);
                    ASSERT_TRUE(WaitIdle());
                }
            ASSERT_TRUE(tree->isVisible());
            const QString first = QModelIndex(row).siblingAtColumn(1).data().toString();
            auto pick = [&](int entry) {
                tree->setFocus();
                tree->scrollTo(row);
                Leave(tree);
                // The row selected opens its editor; on the row already, Enter does.
                tree->setCurrentIndex(row);
                QApplication::processEvents();
                if (!tree->OpenEditor()) Press(tree, Qt::Key_Return);
                auto* combo = qobject_cast<QComboBox*>(tree->OpenEditor());
                ASSERT_NE(combo, nullptr);
                const QString held = QModelIndex(row).siblingAtColumn(1).data().toString();
                if (mouse) {
                    QTest::mouseClick(combo, Qt::LeftButton);
                    ASSERT_TRUE(WaitFor([&] { return combo->view()->isVisible(); }, 2000));
                    // A release soon after the press that opened the list is that click's own.
                    QTest::qWait(QApplication::doubleClickInterval() + 100);
                    QAbstractItemView* list = combo->view();
                    const QPoint at = list->visualRect(list->model()->index(entry, 0)).center();
                    QTest::mouseMove(list->viewport(), at);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                } else {
                    // The row was reached by walking: Down would walk on, Alt+Down opens the list.
                    QTest::keyClick(KeyTarget(tree), Qt::Key_Down, Qt::AltModifier);
                    QApplication::processEvents();
                    ASSERT_NE(OpenList(tree), nullptr) << "Alt+Down opens the list";
                    Press(tree, Qt::Key_Home);
                    for (int i = 0; i < entry; ++i) Press(tree, Qt::Key_Down);
                    EXPECT_EQ(QModelIndex(row).siblingAtColumn(1).data().toString(), held)
                        << "arrowing in the list stored";
                    Press(tree, Qt::Key_Return);
                }
                QApplication::processEvents();
                EXPECT_EQ(OpenList(tree), nullptr);
                EXPECT_EQ(QModelIndex(row).siblingAtColumn(1).data().toString(), combo->itemText(entry));
                Leave(tree);
            };
            const QStringList entries = QModelIndex(row).siblingAtColumn(1).data(CParametersTreeModel::kEnumTextsRole).toStringList();
            int firstEntry = 0;
            while (firstEntry < entries.size() && !entries[firstEntry].startsWith(first)) ++firstEntry;
            ASSERT_LT(firstEntry, entries.size());
            const int other = firstEntry == 0 ? 1 : 0;
            // Another entry and the row's own picked and applied: the tables as
            // the page writes them (the row's own entry alone changes nothing,
            // so it writes nothing).
            pick(other);
            ApplyPage();
            pick(firstEntry);
            ApplyPage();
            const Tables before = UnitTables();
            const std::vector<std::string> shown = TreeValues(tree);
            pick(other);
            std::vector<std::string> changed = TreeValues(tree);
            ASSERT_EQ(changed.size(), shown.size());
            int differing = 0;
            for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != changed[i] ? 1 : 0;
            EXPECT_EQ(differing, 1) << "only the picked row changes";
            TakeWrites();
            ApplyPage();
            EXPECT_FALSE(TakeWrites().empty()) << "the picked entry was not written";
            EXPECT_FALSE(UnitTables() == before) << "the picked entry did not reach the unit";
            pick(firstEntry);
            ApplyPage();
            EXPECT_TRUE(UnitTables() == before) << "something besides the picked entry reached the unit";
            ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
            ASSERT_TRUE(WaitIdle());
        }
    }
}

// Runs `action`, which brings one message box; its text ("" when none came).
class RefusedMessages : public TreeKeys {
protected:
    std::string BoxOf(const std::function<void()>& action) {
        auto text = std::make_shared<std::optional<std::string>>();
        OnModal<QMessageBox>([text](QMessageBox* box) {
            *text = box->text().toStdString();
            EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
        });
        action();
        WaitFor([&] { return text->has_value(); }, 5000);
        return text->value_or("");
    }
    // A number row of the System Parameters page with its range in its name,
    // given a value above the range: the message that names the row.
    std::string RefusedValueMessage() {
        if (!ShowPage(radurad::page::kSystemParameters) || !WaitIdle()) return "(no page)";
        const QRegularExpression range(QStringLiteral("\\((\\d+)-(\\d+)[ )]"));
        CParametersTreeCtrl* tree = nullptr;
        QPersistentModelIndex row;
        int high = 0;
        ForEachTree([&](CParametersTreeCtrl* t) {
            if (row.isValid()) return;
            t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
                const QRegularExpressionMatch m = range.match(i.data().toString());
                if (!m.hasMatch() || !(i.siblingAtColumn(1).flags() & Qt::ItemIsEditable) ||
                    i.data(CParametersTreeModel::kEditorKindRole).toInt() != controls::kEditorText)
                    return true;
                tree = t;
                row = i;
                high = m.captured(2).toInt();
                return false;
            });
        });
        if (!row.isValid()) return "(no number row)";
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>())
            for (int t = 0; t < tabs->GetPageCount() && !tree->isVisible(); ++t) {
                tabs->ActivateTab(t);
                WaitIdle();
            }
        tree->scrollTo(row);
        tree->setCurrentIndex(row);
        tree->ShowEditor(row);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!editor) return "(no editor)";
        const std::string box = BoxOf([&] {
            editor->selectAll();
            QTest::keyClicks(editor, QString::number(high + 1));
            QTest::keyClick(editor, Qt::Key_Return);
        });
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        return box.find(row.data().toString().toStdString()) != std::string::npos ? "named" : box;
    }
};

// Pages that lend the controls the frame's message boxes opened and closed
// in several orders: afterwards a refused value still shows its message.
TEST_F(RefusedMessages, ARefusedValueIsSaidAfterAnyOrderOfPages) {
    using namespace radurad::page;
    // Each step shows a page (a number) or closes the page shown (-1).
    const std::vector<std::vector<int>> orders = {
        {kMailboxes, -1},
        {kMailboxes, kClassesOfService, -1, -1},
        {kClassesOfService, kMailboxes, -1},
        {kMailboxes, kClassesOfService, kMailboxes, -1, kClassesOfService, -1},
        {kMailboxes, kServiceSettings, kSystemParameters, kMailboxes, -1},
        {kServiceSettings, kClassesOfService, kMailboxes, kClassesOfService, -1, kMailboxes, -1},
    };
    for (size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE("order " + std::to_string(o));
        for (int step : orders[o]) {
            if (step >= 0) {
                ASSERT_TRUE(ShowPage(step));
            } else {
                ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
            }
            ASSERT_TRUE(WaitIdle());
        }
        EXPECT_EQ(RefusedValueMessage(), "named");
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

}  // namespace
