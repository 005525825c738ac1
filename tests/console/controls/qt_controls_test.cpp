// The Qt controls driven with real key and mouse events, offscreen: the
// parameters tree over the hardware settings tree, the grid, saved layouts,
// the flat header and the look of both controls.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QEnterEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDragMoveEvent>
#include <QProgressBar>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <QToolTip>

#include <map>
#include <memory>

#include "console/controls/models/check_cells.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/hover_tracker.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/models/value_dates.h"
#include "console/controls/qt/check_column_tree.h"
#include "console/controls/qt/owner_draw_tree.h"
#include "console/controls/qt/flat_combo.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/header_layout.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/controls/qt/modeless_progress.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/window_utils.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/validate_params.h"
#include "console/common/registry_profile.h"
#include "console/controls/models/params_notify.h"
#include "console/common/message_box_service.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/common/qt/dialog_helpers.h"
#include "tests/console/controls/controls_env.h"

namespace {

using namespace controls;
using controls_test::Boxes;
using controls_test::HardwareTree;

constexpr const char* kControlsDisconnect = "IDGlobalParams|IDGlbParamDisconnectTime";

NotifyAnswer ControlsHardwareValidator(CParametersCtrlNotify& n) {
    if (n.kind != kNotifyValidate || !n.node) return std::nullopt;
    if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_HARDWARE))
        return r->text;
    return std::nullopt;
}

// The fraction of distinct colours that are not white: a blank grab has none.
bool LooksDrawn(const QImage& image) {
    int nonWhite = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) nonWhite += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    }
    return nonWhite > 50;
}

// Whether some pixel of a row band has the light-blue alternate colour.
bool RowHasColour(const QImage& image, const QRect& band, unsigned rgb) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x < std::min(band.right(), image.width()); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == rgb) return true;
        }
    }
    return false;
}

class controlsQtTree : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().shown.clear();
        model.SetNotifyHandler([this](CParametersCtrlNotify& n) {
            kinds.push_back(n.kind);
            return ControlsHardwareValidator(n);
        });
        view.setModel(&model);
        view.resize(640, 480);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(view.SetParametersTree(&HardwareTree()));
        QApplication::processEvents();
    }
    // Selects an item with a click on its name; its editor opens.
    QLineEdit* OpenEditorOn(const QModelIndex& item) {
        view.scrollTo(item);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(item).center());
        QApplication::processEvents();
        return qobject_cast<QLineEdit*>(view.OpenEditor());
    }
    std::string NodeValue(const QModelIndex& item) {
        return model.GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str();
    }
    CParametersTreeModel model;
    CParametersTreeCtrl view;
    std::vector<int> kinds;
};

TEST_F(controlsQtTree, TypedValueIsStoredAfterValidation) {
    const QModelIndex item = model.FindItemByPath(kControlsDisconnect);
    QLineEdit* editor = OpenEditorOn(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1");
    EXPECT_EQ(editor->selectedText(), "1");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kNotifyValueChanging), 0);  // loading it tells nothing
    kinds.clear();
    QTest::keyClicks(editor, "6");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kNotifyValueChanging), 1);  // heard while typing
    EXPECT_EQ(NodeValue(item), "1");                                             // not stored yet
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(NodeValue(item), "6");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kNotifyValueChanging), 2);  // and once stored
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), "6");
    EXPECT_TRUE(Boxes().shown.empty());
    // Enter moved on to the next row and opened its editor.
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), view.indexBelow(item));
}

TEST_F(controlsQtTree, RefusedValueShowsTheMessageAndKeepsTheEditor) {
    const QModelIndex item = model.FindItemByPath(kControlsDisconnect);
    QLineEdit* editor = OpenEditorOn(item);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    kinds.clear();
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Boxes().shown.size(), 1u);
    // The owner heard of the typing only: nothing was stored, and putting
    // the stored value back into the editor tells nothing.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kNotifyValueChanging), 1);
    std::string probe = "9";
    EXPECT_EQ(Boxes().shown[0],
              GetValidateParams().Validate(model.GetItemNode(item), probe, schema::VALIDATE_HARDWARE)->text);
    EXPECT_EQ(NodeValue(item), "1");
    ASSERT_EQ(view.OpenEditor(), editor);  // still open, the stored value back in it
    EXPECT_EQ(editor->text(), "1");
    // A click elsewhere while a refused value is typed again keeps the selection.
    editor->selectAll();
    QTest::keyClicks(editor, "0");
    const QModelIndex other = model.FindItemByPath("IDGlobalParams|IDGlbParamOffhookDelay");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(other).center());
    EXPECT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), item);
    // Escape drops the typed value.
    QTest::keyClick(view.OpenEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view.OpenEditor(), nullptr);
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), "1");
}

// A page's test before it closes: the local validator on the control takes the
// open editor's value through the owner's check and accepts every item as it
// stands; a refused editor value keeps the page open.
TEST_F(controlsQtTree, ValidateTreeTakesTheOpenEditor) {
    CValidateParams local(&view);
    EXPECT_EQ(local.GetFlags(), 0xFFFFu);
    EXPECT_TRUE(local.ValidateTree());  // no editor open

    const QModelIndex item = model.FindItemByPath(kControlsDisconnect);
    QLineEdit* editor = OpenEditorOn(item);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "9");
    EXPECT_FALSE(local.ValidateTree());
    EXPECT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(NodeValue(item), "1");
    EXPECT_NE(view.OpenEditor(), nullptr);

    editor->selectAll();
    QTest::keyClicks(editor, "6");
    EXPECT_TRUE(local.ValidateTree());
    EXPECT_EQ(NodeValue(item), "6");
    EXPECT_EQ(view.OpenEditor(), nullptr);
    EXPECT_EQ(Boxes().shown.size(), 1u);  // the items themselves are not checked again

    // The export made for the walk is given back: the page can export again.
    EXPECT_NE(model.ExportToTree(), nullptr);
    // Without a control there is nothing to close.
    EXPECT_TRUE(CValidateParams().ValidateTree());
}

// ValidateItems stops at the first refused item: its message is shown once,
// the item is selected and its editor opened.
TEST_F(controlsQtTree, ValidateItemsSelectsTheFirstRefusedItem) {
    const QModelIndex target = model.FindItemByPath("IDGlobalParams|IDGlbParamOffhookDelay");
    CParametersNode* targetNode = model.GetItemNode(target);
    int asked = 0;
    const bool ok = view.ValidateItems([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        ++asked;
        if (n.node == targetNode) return std::string("refused here");
        return std::nullopt;
    });
    EXPECT_FALSE(ok);
    EXPECT_GT(asked, 1);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0], "refused here");
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), target);
    EXPECT_NE(view.OpenEditor(), nullptr);
    EXPECT_TRUE(view.ValidateItems([](CParametersCtrlNotify&) -> NotifyAnswer { return std::nullopt; }));
}

TEST_F(controlsQtTree, LooksLikeTheConsolesTree) {
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    image.save(QStringLiteral("param_tree.png"));
    EXPECT_TRUE(LooksDrawn(image));
    // The second visible row is light blue, the first white.
    const QModelIndex first = model.index(0, 1);
    const QModelIndex second = view.indexBelow(first).siblingAtColumn(1);
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    const QRect secondBand = view.visualRect(second).translated(offset).adjusted(0, 2, 0, -2);
    EXPECT_TRUE(RowHasColour(image, secondBand, kAltRowRgb));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Parameter");
}

// A cut cell's text shows whole in the item tip while the mouse rests on it;
// it stays while the mouse moves on and goes when Right walks the tree.
TEST(controlsQtOwnerDrawTree, ACutCellShowsItsTextInTheItemTipUntilLeftOrRightWalks) {
    QStandardItemModel items(0, 2);
    const QString whole = QStringLiteral("A parameter whose name is far wider than its column");
    auto* parent = new QStandardItem(whole);
    parent->appendRow({new QStandardItem(QStringLiteral("child")), new QStandardItem(QStringLiteral("1"))});
    items.appendRow({parent, new QStandardItem(QStringLiteral("2"))});
    COwnerDrawTreeCtrl view;
    view.setModel(&items);
    view.setColumnWidth(0, 80);
    view.resize(300, 200);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setCurrentIndex(items.index(0, 0));
    view.setFocus();
    const QPoint cut = view.visualRect(items.index(0, 0)).center();
    QTest::mouseMove(view.viewport(), cut);
    QTest::mouseMove(view.viewport(), cut + QPoint(1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    EXPECT_EQ(QToolTip::text(), whole);
    QTest::mouseMove(view.viewport(), cut + QPoint(2, 0));
    EXPECT_TRUE(QToolTip::isVisible()) << "the tip went while the mouse moved on";
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(view.isExpanded(items.index(0, 0)));
    EXPECT_FALSE(QToolTip::isVisible()) << "Right left the tip up";

    // A cell whose text fits shows no tip.
    QToolTip::hideText();
    const QPoint fits = view.visualRect(items.index(0, 1)).center();
    QTest::mouseMove(view.viewport(), fits);
    QTest::mouseMove(view.viewport(), fits + QPoint(1, 0));
    QTest::qWait(1200);
    EXPECT_FALSE(QToolTip::isVisible());
}

// With the colour scheme on, the rows alternate white and light blue; a
// disabled tree shows every row on the menu colour.
TEST(controlsQtOwnerDrawTree, ADisabledTreeShowsItsRowsOnTheMenuColour) {
    QStandardItemModel items(0, 2);
    for (int i = 0; i < 3; ++i)
        items.appendRow({new QStandardItem(QStringLiteral("Row %1").arg(i)), new QStandardItem(QStringLiteral("v"))});
    COwnerDrawTreeCtrl view;
    view.SetColourScheme(true);
    view.setModel(&items);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto ground = [&](int row) {
        const QRect r = view.visualRect(items.index(row, 1));
        return QColor(view.viewport()->grab().toImage().pixel(r.right() - 2, r.top() + 1));
    };
    EXPECT_EQ(ground(0), QColor::fromRgb(kEvenRowRgb));
    EXPECT_EQ(ground(1), QColor::fromRgb(kAltRowRgb));
    view.setEnabled(false);
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
    EXPECT_EQ(ground(0), menu);
    EXPECT_EQ(ground(1), menu);
}

// The row a drag is over shows its first cell with text and background
// exchanged: dark ground where the row was white, the rest of the row as it was.
TEST(controlsQtOwnerDrawTree, TheDropTargetRowShowsItsFirstCellInExchangedColours) {
    QStandardItemModel items(0, 2);
    for (int i = 0; i < 3; ++i)
        items.appendRow({new QStandardItem(QStringLiteral("Row %1").arg(i)), new QStandardItem(QStringLiteral("v"))});
    COwnerDrawTreeCtrl view;
    view.setModel(&items);
    view.setDragDropMode(QAbstractItemView::DropOnly);
    view.setAcceptDrops(true);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect first = view.visualRect(items.index(1, 0));
    const QRect second = view.visualRect(items.index(1, 1));
    auto ground = [&](const QRect& r) {
        const QImage image = view.viewport()->grab().toImage();
        return QColor(image.pixel(r.right() - 2, r.top() + 1));
    };
    const QColor plain = ground(first);
    std::unique_ptr<QMimeData> data(items.mimeData({items.index(0, 0)}));
    const QPoint at = first.center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    ASSERT_EQ(view.DropTarget(), items.index(1, 0));
    const QColor over = ground(first);
    EXPECT_LT(qGray(over.rgb()), 100) << "the first cell's ground is the text colour";
    EXPECT_GT(qGray(plain.rgb()), 200);
    EXPECT_EQ(ground(second), plain) << "only the first cell changes";
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_FALSE(view.DropTarget().isValid());
    EXPECT_EQ(ground(first), plain);
}

class controlsQtGrid : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().shown.clear();
        for (int i = 0; i < 6; ++i) records[i] = std::make_unique<CHardwarePortTree>(1);
        model.AddColumn("Port", 60, 0, true, kSortNumber);
        model.AddColumn("Input", 90, 1, true, kSortNumber);
        model.AddColumn("Output", 90, 1, true, kSortNumber);
        model.ApplyColumnSettings();
        model.SetNodeResolver([this](int id, const std::string& path) -> CParametersNode* {
            auto it = records.find(id);
            return it == records.end() ? nullptr : it->second->GetParameterNodeByID(("IDPortParams_1|" + path).c_str());
        });
        model.SetNotifyHandler(ControlsHardwareValidator);
        for (int i = 0; i < 6; ++i) {
            model.InsertRow(std::to_string(i + 1));
            model.SetCellFlags(i, 0, GCF_READONLY);
            model.SetCellNode(i, 1, {i, "IDPortGainForInputSignal"});
            model.SetCellNode(i, 2, {i, "IDPortGainForOutputSignal"});
        }
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint CellCentre(int row, int display) { return view.visualRect(model.index(row, display)).center(); }
    void Click(int row, int display, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, CellCentre(row, display));
    }
    std::map<int, std::unique_ptr<CHardwarePortTree>> records;
    CGridModel model;
    CGridListCtrl view;
};

TEST_F(controlsQtGrid, EditUndoAndRedoWithKeys) {
    Click(0, 1);
    QTest::keyClick(&view, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(view.OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "-7");
    QTest::keyClick(editor, Qt::Key_Return);  // commits and opens the row below
    QApplication::processEvents();
    EXPECT_EQ(model.GetCellText(0, 1), "-7");
    ASSERT_NE(view.OpenEditor(), nullptr);
    QTest::keyClick(view.OpenEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    view.setFocus();
    EXPECT_TRUE(model.CanUndo());
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Boxes().shown.empty()) << Boxes().shown.front();
    EXPECT_EQ(model.GetCellText(0, 1), "-3");
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model.GetCellText(0, 1), "-7");
}

TEST_F(controlsQtGrid, RefusedValueKeepsTheEditorOpen) {
    // The owner hears of a value only once it is stored and changed.
    int changes = 0;
    model.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValueChanging) ++changes;
        return ControlsHardwareValidator(n);
    });
    Click(1, 2);
    QTest::keyClick(&view, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(view.OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "30");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(view.OpenEditor(), editor);
    EXPECT_EQ(editor->text(), "-2");
    EXPECT_EQ(changes, 0) << "a refused value was told as a change";
    // The value the cell holds, taken again: no change either.
    editor->selectAll();
    QTest::keyClicks(editor, "-2");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(changes, 0) << "the same value was told as a change";
    if (QWidget* next = view.OpenEditor()) QTest::keyClick(next, Qt::Key_Escape);
    // Asking the grid for its data commits a pending edit instead of losing it.
    Click(1, 2);
    QTest::keyClick(&view, Qt::Key_Return);
    editor = qobject_cast<QLineEdit*>(view.OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "5");
    EXPECT_EQ(changes, 0) << "typing was told as a change";
    EXPECT_EQ(model.GetCellText(1, 2), "5");
    EXPECT_EQ(changes, 1);
}

// Rows with check boxes: a click on the box and Space on the current row
// tick and clear it, each told to the owner; a click beside the box does not.
TEST_F(controlsQtGrid, RowCheckBoxesTickWithAClickOnTheBoxAndSpace) {
    int told = 0;
    model.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValueChanging && n.column < 0) ++told;
        return std::nullopt;
    });
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    model.SetRowCheckBoxes(true);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(2, 1), Qt::CheckStateRole).isValid());

    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    opt.rect = view.visualRect(model.index(2, 0));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view);
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(model.GetRowCheck(2));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(opt.rect.right() - 2, box.center().y()));
    EXPECT_TRUE(model.GetRowCheck(2)) << "a click beside the box leaves it";

    Click(4, 1);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(model.GetRowCheck(4));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(model.GetRowCheck(4));
    EXPECT_EQ(told, 3);
}

// Copy and paste stay inside the grid: Copy leaves the system clipboard
// alone, Escape ends what Ctrl+V can paste, and nothing on the clipboard
// (another program's text) is pasted into a cell.
TEST_F(controlsQtGrid, CopyAndPasteBetweenRowsInsideTheGrid) {
    model.SetCellValueText(2, 1, "-8");
    model.SetCellValueText(2, 2, "6");
    QApplication::clipboard()->clear();
    view.setFocus();
    Click(2, 0);  // the row header selects the whole row
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* after = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!after || after->formats().isEmpty()) << "Copy wrote the system clipboard";
    Click(4, 0);
    Click(5, 0, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    for (int row : {4, 5}) {
        EXPECT_EQ(model.GetCellText(row, 1), "-8");
        EXPECT_EQ(model.GetCellText(row, 2), "6");
    }
    EXPECT_EQ(model.GetCellText(3, 1), "-3");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);  // the paste is one action
    EXPECT_EQ(model.GetCellText(4, 1), "-3");
    EXPECT_EQ(model.GetCellText(5, 2), "-2");

    // Escape clears the copied cells: Ctrl+V then pastes nothing.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(model.CanPaste());
    Click(3, 1);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model.GetCellText(3, 1), "-3");

    // Text another program put on the clipboard is not pasted either: the
    // grid pastes only its own copied cells.
    QApplication::clipboard()->setText("-9\t-9");
    Click(3, 1);
    EXPECT_FALSE(model.CanPaste());
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model.GetCellText(3, 1), "-3");
    EXPECT_EQ(model.GetCellText(3, 2), "-2");
    EXPECT_TRUE(Boxes().shown.empty()) << Boxes().shown.front();
}

TEST_F(controlsQtGrid, KeyboardMovesTheCurrentCell) {
    int row = -2, col = -2;
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Down);  // no current cell: nothing moves
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, -1);
    Click(1, 1);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Right);
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);  // a rectangle; the current cell stays
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(model.IsSelected(1, 2));
    EXPECT_TRUE(model.IsSelected(2, 2));
    QTest::keyClick(&view, Qt::Key_PageDown);
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, 5);  // stops at the last row
}

// A right click makes the clicked cell current, except while an editor is
// open: the editor takes its value and closes, and the current cell (what
// the page's menu acts on) stays with the editor's row.
TEST_F(controlsQtGrid, ARightClickLeavesTheCurrentCellWithAnOpenEditor) {
    struct Case {
        const char* what;
        bool editing;
        const char* typed;  // into the editor on 1,1; null: nothing
        int row, display;   // the current cell after the right click on 3,2
    };
    const Case cases[] = {{"no editor", false, nullptr, 3, 2},
                          {"an editor open", true, nullptr, 1, 1},
                          {"a value typed", true, "-5", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(5, 2);
        Click(1, 1);
        const std::string before = model.GetCellText(1, 1);
        if (c.editing) {
            QTest::keyClick(&view, Qt::Key_Return);
            auto* editor = qobject_cast<QLineEdit*>(view.OpenEditor());
            ASSERT_NE(editor, nullptr);
            if (c.typed) {
                editor->selectAll();
                QTest::keyClicks(editor, c.typed);
            }
        }
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, CellCentre(3, 2));
        QApplication::processEvents();
        int row = -1, display = -1;
        model.GetCurrentCell(&row, &display);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(model.GetCellText(1, 1), c.typed ? std::string(c.typed) : before);
        EXPECT_EQ(view.OpenEditor(), nullptr);
    }
}

// In a dialog, Escape on the grid clears the copied cells and cancels the
// dialog as from any other control; with an editor open it only drops the
// editor's text.
TEST_F(controlsQtGrid, EscapeCancelsTheDialogUnlessAnEditorIsOpen) {
    QDialog dialog;
    auto* grid = new CGridListCtrl(&dialog);
    grid->setModel(&model);
    grid->resize(400, 300);
    view.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint cell = grid->visualRect(model.index(1, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClick(grid, Qt::Key_Return);
    QLineEdit* editor = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(grid->OpenEditor(), nullptr);
    EXPECT_TRUE(dialog.isVisible()) << "Escape in the editor closed the dialog";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(model.CanPaste());
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(model.CanPaste());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A page deleting a row empties the selection and the copied cells: no
// remaining cell is painted as selected or copied afterwards.
TEST_F(controlsQtGrid, DeletingARowLeavesNoCellMarked) {
    Click(3, 1);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(model.IsCopied(3, 1));
    Click(5, 0);
    ASSERT_TRUE(model.IsSelected(5, 2));
    const QVariant plain = model.data(model.index(1, 1), Qt::BackgroundRole);
    ASSERT_TRUE(model.DeleteRow(0));
    EXPECT_FALSE(model.CanPaste());
    EXPECT_EQ(model.GetSelectedRowCount(), 0);
    for (int row = 0; row < model.GetItemCount(); ++row) {
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(model.data(model.index(row, m), CGridModel::kMarkRole).toUInt(), 0u) << row << "," << m;
        }
        if (row % 2 == 1) EXPECT_EQ(model.data(model.index(row, 1), Qt::BackgroundRole), plain) << row;
    }
}

// Page Down from a row on the page shown turns a whole page: the row after
// the last one shown becomes the top row; Page Up turns back the same way.
TEST_F(controlsQtGrid, PageKeysTurnAWholePage) {
    for (int i = 6; i < 40; ++i) model.InsertRow(std::to_string(i + 1));
    view.resize(400, 160);
    QApplication::processEvents();
    const int n = view.viewport()->height() / view.rowHeight(0);
    ASSERT_GE(n, 2);
    Click(0, 1);
    QTest::keyClick(&view, Qt::Key_PageDown);
    int row = -1, col = -1;
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, n);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(view.rowAt(0), n);
    QTest::keyClick(&view, Qt::Key_PageDown);
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, 2 * n);
    EXPECT_EQ(view.rowAt(0), 2 * n);
    QTest::keyClick(&view, Qt::Key_PageUp);
    model.GetCurrentCell(&row, &col);
    EXPECT_EQ(row, n);
    EXPECT_EQ(view.rowAt(0), n);
}

// A click on a scroll bar and a new size of the grid close the open editor
// without taking what was typed, as the wheel does.
TEST_F(controlsQtGrid, ScrollBarAndResizeAbandonTheOpenEditor) {
    // A scroll bar that comes as rows are added narrows only the viewport:
    // the editor stays with what was typed.
    ASSERT_FALSE(view.verticalScrollBar()->isVisible());
    Click(0, 1);
    QTest::keyClick(&view, Qt::Key_Return);
    auto* first = qobject_cast<QLineEdit*>(view.OpenEditor());
    ASSERT_NE(first, nullptr);
    first->selectAll();
    QTest::keyClicks(first, "-5");
    for (int i = 6; i < 30; ++i) model.InsertRow(std::to_string(i + 1));
    QApplication::processEvents();
    ASSERT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.OpenEditor(), first);
    EXPECT_EQ(first->text(), "-5");
    QTest::keyClick(first, Qt::Key_Escape);
    QApplication::processEvents();
    view.resize(400, 90);
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const std::string before = model.GetCellText(0, 1);
    auto typeInto = [&] {
        Click(0, 1);
        QTest::keyClick(&view, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(view.OpenEditor());
        EXPECT_NE(editor, nullptr);
        if (!editor) return;
        editor->selectAll();
        QTest::keyClicks(editor, "-9");
    };
    typeInto();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
    QApplication::processEvents();
    EXPECT_EQ(view.OpenEditor(), nullptr);
    EXPECT_EQ(model.GetCellText(0, 1), before);
    bar->setValue(0);
    typeInto();
    view.resize(420, 120);
    QApplication::processEvents();
    EXPECT_EQ(view.OpenEditor(), nullptr);
    EXPECT_EQ(model.GetCellText(0, 1), before);
    EXPECT_FALSE(model.CanUndo());
}

TEST_F(controlsQtGrid, LooksLikeTheConsolesGrid) {
    Click(0, 1);
    const QImage image = view.grab().toImage();
    image.save(QStringLiteral("grid.png"));
    EXPECT_TRUE(LooksDrawn(image));
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    const QRect row1 = view.visualRect(model.index(1, 2)).translated(offset).adjusted(2, 2, -2, -2);
    const QRect row2 = view.visualRect(model.index(2, 2)).translated(offset).adjusted(2, 2, -2, -2);
    EXPECT_TRUE(RowHasColour(image, row1, kAltRowRgb));
    EXPECT_FALSE(RowHasColour(image, row2, kAltRowRgb));
}

// The grid's selection colours are its own, whatever the desktop's palette:
// white text on black, with the focus in the grid and without it.
TEST_F(controlsQtGrid, SelectedRowIsPaintedWhiteOnBlackFocusedOrNot) {
    view.setFocus();
    Click(2, 0);  // the row header selects the whole row
    ASSERT_TRUE(model.IsSelected(2, 1));
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (!focused) view.clearFocus();
        QCoreApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(model.index(2, 1)).adjusted(3, 3, -3, -3);
        EXPECT_TRUE(RowHasColour(image, cell, 0x000000));
        EXPECT_EQ(model.index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    }
}

// The grid's frame on its current cell is the only mark: the view's own
// focus box, which the view puts on the first cell when Tab brings the focus
// to the grid, is not painted. The first row's cells are drawn as the third
// row's (the same background) at their edges, where a focus box would lie.
TEST_F(controlsQtGrid, OnlyTheCurrentCellIsFramed) {
    view.hide();
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* grid = new CGridListCtrl(&window);
    grid->setModel(&model);
    before->setGeometry(0, 0, 400, 24);
    grid->setGeometry(0, 30, 400, 300);
    window.resize(400, 340);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    const auto edgeOf = [&](const QImage& image, int row, int display) {
        const QRect r = grid->visualRect(model.index(row, display));
        std::vector<QRgb> ring;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y : {r.top(), r.top() + 1, r.bottom() - 1, r.bottom()}) ring.push_back(image.pixel(x, y));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x : {r.left(), r.left() + 1, r.right() - 1, r.right()}) ring.push_back(image.pixel(x, y));
        return ring;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int row, display;  // the current cell after it
    };
    const Step steps[] = {
        {"Tab into the grid", [] {}, 0, 0},
        {"a click on a cell", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                                      grid->visualRect(model.index(4, 2)).center()); }, 4, 2},
        {"Up from there", [&] { QTest::keyClick(grid, Qt::Key_Up); }, 3, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        QApplication::processEvents();
        int row = -1, display = -1;
        model.GetCurrentCell(&row, &display);
        EXPECT_EQ(row, s.row);
        EXPECT_EQ(display, s.display);
        if (row == 0) continue;  // the first row itself is current and selected
        const QImage image = grid->viewport()->grab().toImage();
        for (int d = 0; d < 3; ++d) EXPECT_EQ(edgeOf(image, 0, d), edgeOf(image, 2, d)) << "a frame on cell 0," << d;
    }
}

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

int DarkPixels(const QImage& image, const QRect& rect) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 180) ++n;
    return n;
}

TEST_F(controlsQtGrid, PaintsAChangeOnceAndThenRests) {
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    // A grid at rest comes to a tenth of a second without a paint (a paint
    // still due from its start may come late on a slow machine; one that
    // painted for ever would never rest). The bound is a hang guard.
    auto rests = [&] {
        for (int round = 0; round < 300; ++round) {
            counter.paints = 0;
            QTest::qWait(100);
            if (counter.paints == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(rests()) << "the grid paints with nothing changed";
    counter.paints = 0;
    model.SetCellValueText(3, 1, "-9");
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 1; }, 30000));
    EXPECT_TRUE(rests());
    view.viewport()->removeEventFilter(&counter);
}

TEST_F(controlsQtGrid, CellTextsSitOnTheirColumnsSide) {
    model.SetCellValueText(2, 1, "-8");
    view.setColumnWidth(1, 160);
    QTest::qWait(20);
    const QImage image = view.viewport()->grab().toImage();
    // The port number column is left-aligned, the gain columns right-aligned.
    const QRect port = view.visualRect(model.index(2, 0)).adjusted(1, 1, -1, -1);
    const QRect gain = view.visualRect(model.index(2, 1)).adjusted(1, 1, -1, -1);
    auto half = [](const QRect& r, bool left) {
        return left ? r.adjusted(0, 0, -r.width() / 2, 0) : r.adjusted(r.width() / 2, 0, 0, 0);
    };
    EXPECT_GT(DarkPixels(image, half(port, true)), 0);
    EXPECT_EQ(DarkPixels(image, half(port, false)), 0);
    EXPECT_GT(DarkPixels(image, half(gain, false)), 0);
    EXPECT_EQ(DarkPixels(image, half(gain, true)), 0);
}

TEST(controlsQtLayout, SavedLayoutIsRestoredAndADamagedOneIgnored) {
    {
        CAltExtListModel model;
        CAltExtListCtrl list;
        list.setModel(&model);
        model.AddColumn("Mailbox", 80, 0, true, kSortNumber);
        model.AddColumn("Name", 160);
        model.AddColumn("Extension", 90, 1, false);
        model.SetSortColumn("Name", false);
        model.ApplyColumnSettings();
        list.resize(500, 200);
        list.show();
        ASSERT_TRUE(list.SaveColumnSettings(kLayoutSection, "MBoxGroupsList"));
    }
    {  // after a restart
        CAltExtListModel model;
        CAltExtListCtrl list;
        list.setModel(&model);
        ASSERT_TRUE(list.LoadColumnSettings(kLayoutSection, "MBoxGroupsList", 3));
        ASSERT_EQ(model.columnCount(), 2);
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
        EXPECT_EQ(model.GetSortColumn(), 1);
        EXPECT_FALSE(model.IsSortAscending());
        EXPECT_EQ(list.FlatHeader()->GetSortColumn(), 1);
        EXPECT_EQ(model.GetColumn(2).title, "Extension");
        EXPECT_FALSE(model.GetColumn(2).visible);
    }
    {  // a damaged value is ignored
        radurad::CRegistryProfile profile(kLayoutKeyPath);
        ASSERT_TRUE(profile.WriteProfileBinary(kLayoutSection, "MBoxGroupsList", {101, 0, 0, 0, 104, 0, 0, 0, 9}));
        CAltExtListModel model;
        CAltExtListCtrl list;
        list.setModel(&model);
        EXPECT_FALSE(list.LoadColumnSettings(kLayoutSection, "MBoxGroupsList", 3));
        EXPECT_EQ(model.GetColumnCount(), 0);
    }
}

// A plain table bound to a saved layout: the widths the user gave its
// columns come back in a new window (after a restart), found by title.
TEST(controlsQtLayout, TablesKeepTheirColumnWidthsAcrossARestart) {
    {
        QTableWidget table(0, 3);
        table.setHorizontalHeaderLabels({"Date", "Name", "Result"});
        KeepColumnLayout(table.horizontalHeader(), "HollidayList");
        table.show();
        QApplication::processEvents();
        table.horizontalHeader()->resizeSection(1, 173);
        table.horizontalHeader()->resizeSection(0, 61);
    }  // the window goes at once
    CListColumnSettings saved;
    ASSERT_TRUE(saved.Load(kLayoutSection, "HollidayList"));
    ASSERT_GE(saved.FindColumn("Name"), 0);
    EXPECT_EQ(saved.m_columns[static_cast<size_t>(saved.FindColumn("Name"))].width, 173);
    {
        QTableWidget table(0, 3);
        table.setHorizontalHeaderLabels({"Name", "Date", "Result"});
        table.horizontalHeader()->resizeSection(0, 90);  // the window's own sizes while it is built
        KeepColumnLayout(table.horizontalHeader(), "HollidayList");
        table.horizontalHeader()->resizeSection(1, 95);  // sized while the window is built
        table.show();
        QApplication::processEvents();
        EXPECT_EQ(table.horizontalHeader()->sectionSize(0), 173);
        EXPECT_EQ(table.horizontalHeader()->sectionSize(1), 61);
    }
}

// Without a saved width a column shows its whole title; a width the user
// then gives it, narrower than the title, is the one that comes back.
TEST(controlsQtLayout, ColumnsFitTheirTitlesUntilTheUserGivesAWidth) {
    const QString title = "Mailbox Capacity Warning (1-60 min/None)";
    // No layout saved yet (an empty value is none).
    for (const char* name : {"TitleFitList", "TitleFitGrid"})
        radurad::CRegistryProfile(kLayoutKeyPath).WriteProfileBinary(kLayoutSection, name, {});
    {
        QTableWidget table(0, 2);
        table.setHorizontalHeaderLabels({"No.", title});
        KeepColumnLayout(table.horizontalHeader(), "TitleFitList");
        table.show();
        QApplication::processEvents();
        QHeaderView* h = table.horizontalHeader();
        EXPECT_GE(h->sectionSize(1), h->fontMetrics().horizontalAdvance(title));
        EXPECT_EQ(h->sectionSize(0), h->defaultSectionSize()) << "a short title keeps the window's width";
        h->resizeSection(1, 50);
    }
    {
        QTableWidget table(0, 2);
        table.setHorizontalHeaderLabels({"No.", title});
        KeepColumnLayout(table.horizontalHeader(), "TitleFitList");
        table.show();
        QApplication::processEvents();
        EXPECT_EQ(table.horizontalHeader()->sectionSize(1), 50);
    }

    // The console's lists: the same until the user's widths are saved.
    const std::string number = "Mailbox Number";
    {
        CAltExtListModel model;
        model.AddColumn(number, 20, 0, true, kSortText, true);
        model.AddColumn("B", 60, 0, true, kSortText);
        model.ApplyColumnSettings();
        CAltExtListCtrl list;
        list.setModel(&model);
        list.resize(400, 200);
        list.show();
        QApplication::processEvents();
        EXPECT_GE(list.columnWidth(0),
                  list.FlatHeader()->fontMetrics().horizontalAdvance(QString::fromStdString(number)));
        list.setColumnWidth(0, 60);
        model.ColumnResizedByUser(0, 60);
        ASSERT_TRUE(list.SaveColumnSettings(kLayoutSection, "TitleFitGrid"));
    }
    {
        CAltExtListModel model;
        CAltExtListCtrl list;
        list.setModel(&model);
        ASSERT_TRUE(list.LoadColumnSettings(kLayoutSection, "TitleFitGrid", 2));
        list.show();
        QApplication::processEvents();
        EXPECT_EQ(list.columnWidth(0), 60);
    }
}

// A list fitted to a window too narrow for its titles scrolls rather than
// squeezing them, and does so again after a restart from its saved layout:
// a column never shown in the first run shows its whole title when shown
// in the next, and the fit's widths are not taken for the user's.
TEST(controlsQtLayout, AFittedListKeepsWholeTitlesAfterARestart) {
    const std::vector<std::string> titles = {"Mailbox", "Class of service", "Covering extension"};
    radurad::CRegistryProfile(kLayoutKeyPath).WriteProfileBinary(kLayoutSection, "TitleFitRestart", {});
    auto whole = [&](CAltExtListCtrl& list, CAltExtListModel& model, const char* when) {
        for (int d = 0; d < model.columnCount(); ++d) {
            const QString title = model.headerData(d, Qt::Horizontal).toString();
            EXPECT_GE(list.columnWidth(d), list.FlatHeader()->ShownTitleWidth(d)) << when << " " << title.toStdString();
        }
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CAltExtListModel model;
        CAltExtListCtrl list;
        list.setModel(&model);
        if (run == 0) {
            model.AddColumn(titles[0], 60, 0, true, kSortNumber, true);
            model.AddColumn(titles[1], 42);
            model.AddColumn(titles[2], 42, 0, false);
            model.ApplyColumnSettings();
        } else {
            ASSERT_TRUE(model.LoadColumnSettings(kLayoutSection, "TitleFitRestart", 3));
        }
        list.resize(160, 120);
        list.show();
        QApplication::processEvents();
        list.FitColumnsToWidth();
        whole(list, model, "shown");
        if (run == 1) {
            model.ShowColumn(2, true);
            list.FitColumnsToWidth();
            whole(list, model, "third column shown");
        }
        ASSERT_TRUE(model.SaveColumnSettings(kLayoutSection, "TitleFitRestart"));
    }
}

TEST(controlsQtHeader, TitleClicksSortAndDragsReorderWhenAllowed) {
    CAltExtListModel model;
    model.AddColumn("A", 80, 0, true, kSortText);
    model.AddColumn("B", 80, 0, true, kSortText);
    model.AddColumn("C", 80, 0, true, kSortText);
    model.ApplyColumnSettings();
    for (const char* t : {"b", "a", "c"}) model.InsertItem(t);
    CAltExtListCtrl list;
    list.setModel(&model);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    CFlatHeaderCtrl* header = list.FlatHeader();
    const QPoint a(header->sectionViewportPosition(0) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(model.GetItemText(0, 0), "a");
    EXPECT_EQ(header->GetSortColumn(), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(model.GetItemText(0, 0), "c");
    // Drag and drop: off by default; when on, the owner is asked and may refuse.
    auto drag = [&](int from, int toX) {
        QTest::mousePress(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(from) + 20, header->height() / 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, header->height() / 2),
                         header->viewport()->mapToGlobal(QPointF(toX, header->height() / 2)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(toX, header->height() / 2));
    };
    const int endX = header->sectionViewportPosition(2) + 75;
    drag(0, endX);
    EXPECT_EQ(header->logicalIndex(0), 0);
    header->SetDragDrop(true);
    int asked = 0;
    header->onBeginDrag = [&](int) { return ++asked == 1; };  // the first drag is refused
    drag(0, endX);
    EXPECT_EQ(header->logicalIndex(0), 0);
    drag(0, endX);
    EXPECT_EQ(header->logicalIndex(2), 0);  // the first column went last
}

// A column dragged out of the header: over the drop target it counts as
// dropped there, elsewhere it shows the outside cursor; a column that must
// stay in the header shows the no-entry cursor even over the target. The
// order changes only on a drop over the columns.
TEST(controlsQtHeader, ColumnDraggedOutOfTheHeaderTellsWhereItIs) {
    CAltExtListModel model;
    for (const char* title : {"A", "B", "C"}) model.AddColumn(title, 80, 0, true, kSortText);
    model.ApplyColumnSettings();
    model.InsertItem("a");
    QWidget window;
    window.resize(400, 400);
    auto* list = new CAltExtListCtrl(&window);
    list->setModel(&model);
    list->setGeometry(0, 0, 400, 150);
    auto* target = new QWidget(&window);
    target->setGeometry(0, 250, 400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CFlatHeaderCtrl* header = list->FlatHeader();
    header->SetDragDrop(true);
    header->SetDropTarget(target);
    header->SetOutsideCursor(QCursor(Qt::CrossCursor));
    QWidget* port = header->viewport();
    const int y = header->height() / 2;
    const auto move = [&](const QPoint& at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), port->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    const QPoint overTarget = port->mapFrom(&window, QPoint(200, 300));
    const QPoint elsewhere = port->mapFrom(&window, QPoint(200, 200));
    struct Case {
        unsigned flags;
        QPoint at;
        int status;
        Qt::CursorShape cursor;
    } cases[] = {
        {0, overTarget, 1, Qt::ArrowCursor},
        {0, elsewhere, -1, Qt::CrossCursor},
        {FlatHeaderColumnInfo::kStayInHeader, overTarget, 2, Qt::ForbiddenCursor},
        {FlatHeaderColumnInfo::kStayInHeader, elsewhere, 2, Qt::ForbiddenCursor},
    };
    for (const Case& c : cases) {
        FlatHeaderColumnInfo info;
        info.flags = c.flags;
        ASSERT_TRUE(header->SetColumnInfo(0, info));
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, y));
        move(QPoint(header->sectionViewportPosition(1) + 20, y));  // past the drag distance, over a column
        EXPECT_TRUE(header->IsDragging());
        EXPECT_EQ(header->GetDropResult(), 0);
        move(c.at);
        EXPECT_EQ(header->GetDropResult(), c.status) << c.flags;
        EXPECT_EQ(header->cursor().shape(), c.cursor) << c.flags;
        EXPECT_EQ(header->DropDivider(), -1);
        QTest::mouseRelease(port, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(header->logicalIndex(0), 0);  // dropped outside: the order stays
    }
    // Without an outside cursor the no-entry cursor shows.
    header->SetOption(CFlatHeaderCtrl::kOptionOutsideCursor, 0);
    ASSERT_TRUE(header->SetColumnInfo(0, FlatHeaderColumnInfo{}));
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, y));
    move(QPoint(header->sectionViewportPosition(1) + 20, y));
    move(elsewhere);
    EXPECT_EQ(header->cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseRelease(port, Qt::LeftButton, {}, elsewhere);
}

// While a column is dragged its image follows the mouse and a marker of two
// arrows stands on the divider it would land in front of; Escape, or the
// window losing the focus, ends the drag with the order unchanged.
TEST(controlsQtHeader, DraggedColumnShowsItsImageAndTheMarkerAndEscapeCancels) {
    CAltExtListModel model;
    for (const char* title : {"A", "B", "C"}) model.AddColumn(title, 80, 0, true, kSortText);
    model.ApplyColumnSettings();
    model.InsertItem("a");
    CAltExtListCtrl list;
    list.setModel(&model);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    CFlatHeaderCtrl* header = list.FlatHeader();
    header->SetDragDrop(true);
    QWidget* port = header->viewport();
    const int y = header->height() / 2;
    const auto move = [&](const QPoint& at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), port->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    const QPoint start(header->sectionViewportPosition(0) + 20, y);
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    move(start + QPoint(QApplication::startDragDistance(), 0));
    EXPECT_FALSE(header->IsDragging()) << "still inside the drag distance";
    EXPECT_EQ(header->DragImage(), nullptr);
    // Right of column C's centre: the column would land after the last.
    const QPoint end(header->sectionViewportPosition(2) + header->sectionSize(2) - 10, y);
    move(end);
    ASSERT_TRUE(header->IsDragging());
    CFlatHeaderDragWnd* image = header->DragImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->objectName(), "MFCFHDragWnd");
    EXPECT_EQ(image->size(), QSize(header->sectionSize(0), port->height())) << "the column's own size";
    EXPECT_EQ(image->geometry().topLeft() + QPoint(image->width() / 2, image->height() / 2), port->mapToGlobal(end))
        << "centred on the mouse";
    EXPECT_FALSE(image->isActiveWindow());
    // The image draws the column: its title in the text colour.
    const QImage drawn = image->grab().toImage();
    bool text = false;
    for (int x = 0; x < drawn.width() && !text; ++x)
        for (int yy = 0; yy < drawn.height() && !text; ++yy)
            text = drawn.pixelColor(x, yy) == header->palette().color(QPalette::ButtonText);
    EXPECT_TRUE(text) << "the title is drawn";
    EXPECT_EQ(header->DropDivider(), 3);
    CFlatHeaderDropWnd* marker = header->DropMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->objectName(), "MFCFHDropWnd");
    EXPECT_EQ(marker->size(), QSize(12, port->height() + 20));
    const int lastRight = header->sectionViewportPosition(2) + header->sectionSize(2);
    EXPECT_EQ(marker->geometry().topLeft(),
              port->mapToGlobal(QPoint(lastRight, port->height() / 2)) - QPoint(6, marker->MarkerHeight() / 2));
    // Two arrows and nothing between them.
    const QRegion shape = CFlatHeaderDropWnd::Shape(marker->MarkerHeight());
    EXPECT_TRUE(shape.contains(QPoint(6, 2))) << "the upper arrow's shaft";
    EXPECT_TRUE(shape.contains(QPoint(6, marker->MarkerHeight() - 2))) << "the lower arrow's shaft";
    EXPECT_FALSE(shape.contains(QPoint(6, marker->MarkerHeight() / 2))) << "the header shows between them";
    // Over the dragged column itself: no marker.
    move(start + QPoint(10, 0));
    EXPECT_EQ(header->DropDivider(), -1);
    EXPECT_EQ(header->DropMarker(), nullptr);
    move(end);
    EXPECT_NE(header->DropMarker(), nullptr);
    // Escape: the drag ends, both windows go and the release reorders nothing.
    QTest::keyClick(header, Qt::Key_Escape);
    EXPECT_FALSE(header->IsDragging());
    EXPECT_EQ(header->DragImage(), nullptr);
    EXPECT_EQ(header->DropMarker(), nullptr);
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(header->logicalIndex(2), 2);
    // The window losing the focus cancels too.
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    move(end);
    ASSERT_TRUE(header->IsDragging());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(header, &deactivate);
    EXPECT_FALSE(header->IsDragging());
    EXPECT_EQ(header->DropMarker(), nullptr);
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    EXPECT_EQ(header->logicalIndex(0), 0);
    // A drop on the marker moves the column there.
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    move(end);
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    EXPECT_EQ(header->logicalIndex(2), 0) << "the first column went last";
    EXPECT_EQ(header->DragImage(), nullptr);
    EXPECT_EQ(header->DropMarker(), nullptr);
    // The marker placed by a screen point: right of the first column's centre
    // is in front of the second; a position past the columns removes it.
    const int firstLeft = header->sectionViewportPosition(header->logicalIndex(0));
    const int firstWidth = header->sectionSize(header->logicalIndex(0));
    EXPECT_EQ(header->SetHotDividerAt(port->mapToGlobal(QPoint(firstLeft + firstWidth * 3 / 4, y))), 1);
    EXPECT_NE(header->DropMarker(), nullptr);
    EXPECT_EQ(header->SetHotDivider(header->count() + 1), -1);
    EXPECT_EQ(header->DropMarker(), nullptr);
}

// The sort arrow's place by the title's justification: right after a left
// title, at the right end of a right one; a centred title is centred in what
// the arrow's room leaves, sorted or not.
TEST(controlsQtHeader, SortArrowFollowsALeftTitleAndEndsARightOne) {
    QStandardItemModel model(1, 3);
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Name"));
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Count"));
    model.setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight), Qt::TextAlignmentRole);
    model.setHeaderData(2, Qt::Horizontal, QStringLiteral("Mid"));
    model.setHeaderData(2, Qt::Horizontal, int(Qt::AlignHCenter), Qt::TextAlignmentRole);
    QTableView view;
    auto* header = new CFlatHeaderCtrl(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    for (int c = 0; c < 3; ++c) header->resizeSection(c, 160);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int m = 6, aw = 8;
    const QColor dark = header->palette().color(QPalette::Dark);
    // The leftmost pixel of the arrow (its dark stroke) in a column, -1 when none.
    const auto arrowLeft = [&](int column) {
        const QImage img = header->viewport()->grab().toImage();
        const int x0 = header->sectionViewportPosition(column), x1 = x0 + header->sectionSize(column) - 3;
        for (int x = x0 + 1; x < x1; ++x)
            for (int y = 1; y < img.height() - 1; ++y)
                if (img.pixel(x, y) == dark.rgb()) return x;
        return -1;
    };
    const auto inkRange = [&](int column) {
        const QImage img = header->viewport()->grab().toImage();
        const QColor ink = header->palette().color(QPalette::ButtonText);
        const int x0 = header->sectionViewportPosition(column), x1 = x0 + header->sectionSize(column) - 3;
        int first = -1, last = -1;
        for (int x = x0 + 1; x < x1; ++x)
            for (int y = 1; y < img.height() - 1; ++y)
                if (img.pixel(x, y) == ink.rgb()) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::make_pair(first, last);
    };
    EXPECT_EQ(arrowLeft(0), -1);  // not sorted: no arrow
    header->SetSortColumn(0, true);
    const int titleEnd = m + header->fontMetrics().horizontalAdvance(QStringLiteral("Name"));
    EXPECT_NEAR(arrowLeft(0), titleEnd + m, 1);
    header->SetSortColumn(1, false);
    EXPECT_EQ(arrowLeft(0), -1);
    EXPECT_EQ(arrowLeft(1), header->sectionViewportPosition(1) + 160 - m - aw);
    // The right title ends before the arrow's room.
    EXPECT_LT(inkRange(1).second, header->sectionViewportPosition(1) + 160 - m - aw - m + 1);
    // The centred title, not sorted, is centred in the column less two
    // margins at its right: no arrow's room (its first dark pixel a side
    // bearing from its start).
    const int first = inkRange(2).first;
    ASSERT_GE(first, 0);
    const int room = 160 - m - 2 * m - m;
    const int start = m + (room - header->fontMetrics().horizontalAdvance(QStringLiteral("Mid"))) / 2;
    EXPECT_NEAR(first - header->sectionViewportPosition(2), start, 3);
}

// A press on a divider resizes without the pressed look, a press on a column
// shows it; the 3-D frame spans the columns, not the rest of the header; a
// fit to content counts the column's image; a view's own sort indicator
// shows as the arrow.
TEST(controlsQtHeader, PressedLookFrameFitAndSortIndicator) {
    QStandardItemModel model(1, 2);
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Name"));
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Icon"));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    model.setHeaderData(1, Qt::Horizontal, QIcon(red), Qt::DecorationRole);
    QTableView view;
    auto* header = new CFlatHeaderCtrl(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    header->resizeSection(0, 100);
    header->resizeSection(1, 100);
    view.resize(500, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int y = header->height() / 2;

    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    EXPECT_EQ(header->PressedSection(), -1) << "a press on the divider looks pressed";
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(40, y));
    EXPECT_EQ(header->PressedSection(), 0);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(40, y));

    const QImage img = header->viewport()->grab().toImage();
    const QRgb light = header->palette().color(QPalette::Light).rgb();
    const QRgb dark = header->palette().color(QPalette::Dark).rgb();
    const int total = header->sectionSize(0) + header->sectionSize(1);
    ASSERT_LT(total + 20, img.width());
    EXPECT_EQ(img.pixel(total - 1, y), dark) << "the frame's right edge";
    EXPECT_EQ(img.pixel(total / 2, img.height() - 1), dark);
    EXPECT_EQ(img.pixel(total / 2, 0), light);
    EXPECT_NE(img.pixel(total + 20, 0), light) << "the frame goes past the columns";
    EXPECT_NE(img.pixel(total + 20, img.height() - 1), dark) << "the frame goes past the columns";

    const int m = 6, aw = 8;
    FlatHeaderColumnInfo fit;
    fit.flags = FlatHeaderColumnInfo::kFitContent;
    ASSERT_TRUE(header->SetColumnInfo(0, fit));
    ASSERT_TRUE(header->SetColumnInfo(1, fit));
    const auto advance = [&](const char* text) { return header->fontMetrics().horizontalAdvance(QString(text)); };
    EXPECT_EQ(header->sectionSize(0), m + advance("Name") + m);
    // The image's side: the header's icon size, 16 pixels when it sets none.
    const int side = header->iconSize().isValid() ? header->iconSize().height() : 16;
    EXPECT_EQ(header->sectionSize(1), m + side + m + advance("Icon") + m);
    fit.flags |= FlatHeaderColumnInfo::kRoomForArrow;
    ASSERT_TRUE(header->SetColumnInfo(1, fit));
    EXPECT_EQ(header->sectionSize(1), m + side + m + aw + m + advance("Icon") + m);

    // Widen layout: the header reaches two pixels past the view's layout,
    // also after the view is laid out again; switched off it fits again.
    const int laidOut = header->width();
    EXPECT_EQ(laidOut, view.viewport()->width());
    EXPECT_TRUE(header->SetOption(CFlatHeaderCtrl::kOptionWidenLayout, 1));
    EXPECT_EQ(header->width(), laidOut + 2);
    view.resize(520, 200);
    QApplication::processEvents();
    EXPECT_EQ(header->width(), view.viewport()->width() + 2);
    EXPECT_TRUE(header->SetOption(CFlatHeaderCtrl::kOptionWidenLayout, 0));
    EXPECT_EQ(header->width(), view.viewport()->width());

    header->setSortIndicatorShown(true);
    header->setSortIndicator(1, Qt::DescendingOrder);
    bool ascending = true;
    EXPECT_EQ(header->GetSortColumn(&ascending), 1);
    EXPECT_FALSE(ascending);
    header->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(header->GetSortColumn(&ascending), 0);
    EXPECT_TRUE(ascending);
}

// Column records stay with their columns when columns are inserted or
// removed before them: a fixed-width column stays fixed for the user.
TEST(controlsQtHeader, ColumnRecordsFollowTheirColumns) {
    QStandardItemModel model(1, 3);
    QTableView view;
    auto* header = new CFlatHeaderCtrl(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.resize(500, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    FlatHeaderColumnInfo fixed;
    fixed.flags = FlatHeaderColumnInfo::kFixedWidth;
    fixed.tooltip = "fixed";
    ASSERT_TRUE(header->SetColumnInfo(1, fixed));
    const auto tooltipOf = [&](int column) {
        FlatHeaderColumnInfo info;
        return header->GetColumnInfo(column, info) ? info.tooltip : std::string("(none)");
    };
    model.insertColumns(0, 2);
    EXPECT_EQ(tooltipOf(3), "fixed");
    EXPECT_EQ(tooltipOf(1), "");
    EXPECT_EQ(tooltipOf(5), "(none)");
    model.removeColumns(1, 2);
    EXPECT_EQ(tooltipOf(1), "fixed");
    EXPECT_EQ(tooltipOf(0), "");
    model.insertColumns(3, 1);  // at the end
    EXPECT_EQ(tooltipOf(1), "fixed");
    EXPECT_EQ(tooltipOf(3), "");

    // The user cannot resize the fixed column by its divider.
    QApplication::processEvents();
    const int y = header->height() / 2;
    const int before = header->sectionSize(1);
    const int edge = header->sectionViewportPosition(1) + before - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    for (int step = 1; step <= 4; ++step) {
        const QPointF at(edge + 10 * step, y);
        QMouseEvent move(QEvent::MouseMove, at, header->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    }
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    EXPECT_EQ(header->sectionSize(1), before);
}

// A column's record limits a user's resize and a width it sets; tooltips show
// the column's own text only when switched on.
TEST(controlsQtHeader, ColumnLimitsAndTooltips) {
    CAltExtListModel model;
    model.AddColumn("A", 80, 0, true, kSortText);
    model.AddColumn("B", 80, 0, true, kSortText);
    model.ApplyColumnSettings();
    model.InsertItem("a");
    CAltExtListCtrl list;
    list.setModel(&model);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    CFlatHeaderCtrl* header = list.FlatHeader();
    header->resizeSection(0, 80);

    // Setting a record brings the width into its limits, unless the column is fixed.
    FlatHeaderColumnInfo info;
    info.minWidth = 90;
    info.maxWidth = 120;
    info.tooltip = "First column";
    ASSERT_TRUE(header->SetColumnInfo(0, info));
    EXPECT_EQ(header->sectionSize(0), 90);
    FlatHeaderColumnInfo none;  // minimum 0, maximum -1: no limits
    EXPECT_EQ(none.Clamp(5), 5);
    EXPECT_EQ(info.Clamp(500), 120);

    // A drag on the divider stops at the limits; without limits it follows the mouse.
    auto resizeBy = [&](int logical, int dx) {
        const int y = header->height() / 2;
        const int edge = header->sectionViewportPosition(logical) + header->sectionSize(logical);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        for (int step = 1; step <= 4; ++step) {
            const QPointF at(edge + dx * step / 4, y);
            QMouseEvent move(QEvent::MouseMove, at, header->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &move);
        }
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + dx, y));
    };
    resizeBy(0, 100);
    EXPECT_EQ(header->sectionSize(0), 120);
    resizeBy(0, -80);
    EXPECT_EQ(header->sectionSize(0), 90);
    ASSERT_TRUE(header->SetColumnInfo(0, none));
    EXPECT_EQ(header->sectionSize(0), 90);
    resizeBy(0, 100);
    EXPECT_EQ(header->sectionSize(0), 190);
    ASSERT_TRUE(header->SetColumnInfo(0, info));
    EXPECT_EQ(header->sectionSize(0), 120);
    // The page may still set any width itself.
    header->resizeSection(0, 60);
    EXPECT_EQ(header->sectionSize(0), 60);

    // Tooltips: off by default; on, only a column with a text has one.
    const QPoint overA(header->sectionViewportPosition(0) + 10, header->height() / 2);
    const QPoint overB(header->sectionViewportPosition(1) + 10, header->height() / 2);
    EXPECT_TRUE(header->TooltipAt(overA).isEmpty());
    EXPECT_FALSE(header->SetOption(7, 1));
    EXPECT_TRUE(header->SetOption(CFlatHeaderCtrl::kOptionTooltips, 1));
    EXPECT_EQ(header->TooltipAt(overA), "First column");
    EXPECT_TRUE(header->TooltipAt(overB).isEmpty());
    QHelpEvent help(QEvent::ToolTip, overA, header->viewport()->mapToGlobal(overA));
    QApplication::sendEvent(header->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "First column");
    QToolTip::hideText();
    EXPECT_TRUE(header->SetOption(CFlatHeaderCtrl::kOptionArrowSize, 10 | (6u << 16)));
}

TEST(controlsCheckCells, TextsAndBox) {
    struct Case {
        const char* text;
        std::optional<int> image;
        std::optional<std::string> toggled;
    };
    const Case cases[] = {
        {"%%3", 3, "%%2"},        {"%%2", 2, "%%3"},          {"%%7", 7, std::nullopt},
        {"%%", std::nullopt, {}}, {"%%ab", std::nullopt, {}}, {"%%3x", std::nullopt, {}},
        {"42", std::nullopt, {}}, {"", std::nullopt, {}},     {"%%-1", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckCellImage(c.text), c.image) << c.text;
        EXPECT_EQ(ToggledCheckCell(c.text), c.toggled) << c.text;
    }
    EXPECT_EQ(CheckCellText(true), "%%3");
    EXPECT_EQ(CheckCellText(false), "%%2");
    EXPECT_EQ(CheckCellBox(QRect(100, 20, 60, 30)), QRect(123, 25, 12, 18));
}

// A check cell shows its image in the box and a click inside the box toggles
// it; outside the box, on another image or on a text nothing changes.
TEST(controlsCheckCells, ClicksToggleCheckCellsInTheirBox) {
    QStandardItemModel model(2, 3);
    const char* texts[2][3] = {{"Welcome", "%%3", "%%7"}, {"Goodbye", "%%2", "%%"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) model.setItem(r, c, new QStandardItem(QString::fromUtf8(texts[r][c])));
    CCheckColumnTreeCtrl tree;
    tree.setModel(&model);
    tree.setRootIsDecorated(false);
    tree.resize(400, 200);
    tree.header()->resizeSection(0, 150);
    tree.header()->resizeSection(1, 80);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    auto text = [&](int r, int c) { return model.item(r, c)->text().toStdString(); };
    auto click = [&](const QModelIndex& cell, QPoint offset) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(cell).center() + offset);
    };
    // Without an image list the cells are plain text.
    click(model.index(0, 1), {});
    EXPECT_EQ(text(0, 1), "%%3");

    std::vector<QPixmap> images;
    for (int i = 0; i < 8; ++i) {
        QPixmap p(12, 18);
        p.fill(QColor::fromHsv(i * 40, 255, 200));
        images.push_back(p);
    }
    tree.SetImageList(images);
    QApplication::processEvents();
    const QImage grab = tree.viewport()->grab().toImage();
    const QPoint centre = tree.visualRect(model.index(0, 1)).center();
    EXPECT_EQ(grab.pixelColor(centre), images[3].toImage().pixelColor(0, 0));

    click(model.index(0, 1), {});
    EXPECT_EQ(text(0, 1), "%%2");
    click(model.index(1, 1), {2, 3});
    EXPECT_EQ(text(1, 1), "%%3");
    click(model.index(1, 1), {20, 0});  // in the cell, outside its box
    EXPECT_EQ(text(1, 1), "%%3");
    click(model.index(0, 2), {});  // image 7 is no check box
    EXPECT_EQ(text(0, 2), "%%7");
    click(model.index(1, 2), {});
    EXPECT_EQ(text(1, 2), "%%");
    click(model.index(0, 0), {});
    EXPECT_EQ(text(0, 0), "Welcome");
}

// The frame pixel at the box's top-left corner and the button's colour at its middle.
struct FlatComboLook {
    QRgb frame;
    QRgb button;
};
FlatComboLook LookOf(CFlatComboBox& box) {
    const QImage image = box.grab().toImage();
    const QRect button = FlatComboButtonRect(box.rect(), &box);
    return {image.pixel(0, 0), image.pixel(button.left() + 2, button.top() + 2)};
}

TEST(controlsQtFlatCombo, LitByTheMouseAndOnABarByTheFocus) {
    // In a dialog the focus alone leaves the frame in the shadow colour; the
    // mouse lights it in the highlight colour with the hot button.
    QDialog dialog;
    auto* box = new CFlatComboBox(&dialog);
    box->addItems({QStringLiteral("one"), QStringLiteral("two")});
    box->setGeometry(10, 10, 120, 24);
    dialog.resize(200, 60);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPalette& pal = box->palette();
    const QColor hot = AdjustColor(pal.color(QPalette::Highlight), 70, -57);
    box->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(LookOf(*box).frame, pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(LookOf(*box).button, pal.color(QPalette::Button).rgb());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->IsHot());
    EXPECT_EQ(LookOf(*box).frame, pal.color(QPalette::Highlight).rgb());
    EXPECT_EQ(LookOf(*box).button, hot.rgb());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(LookOf(*box).frame, pal.color(QPalette::Dark).rgb());
    // Disabled: a button-face button.
    box->setEnabled(false);
    EXPECT_EQ(LookOf(*box).button, pal.color(QPalette::Disabled, QPalette::Button).rgb());

    // On a docked bar the focus lights it; Enter runs its command and Escape
    // with the list closed gives the focus back to the main window's view.
    QMainWindow main;
    auto* view = new QLineEdit(&main);
    main.setCentralWidget(view);
    auto* dock = new QDockWidget(&main);
    auto* onBar = new CFlatComboBox(dock);
    onBar->addItem(QStringLiteral("12"));
    dock->setWidget(onBar);
    main.addDockWidget(Qt::TopDockWidgetArea, dock);
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    onBar->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(onBar->OnBar());
    EXPECT_EQ(LookOf(*onBar).frame, onBar->palette().color(QPalette::Highlight).rgb());
    int commands = 0;
    QObject::connect(onBar, &CFlatComboBox::barCommand, [&] { ++commands; });
    QTest::keyClick(onBar, Qt::Key_Return);
    EXPECT_EQ(commands, 1);
    QTest::keyClick(onBar, Qt::Key_Escape);
    EXPECT_TRUE(view->hasFocus());
}

TEST(controlsQtFlatCombo, TheListIsAsWideAsTheWidestTextAndShowsSevenItems) {
    CFlatComboBox box;
    EXPECT_EQ(box.maxVisibleItems(), 7);
    EXPECT_EQ(box.view()->minimumWidth(), 0);
    int last = 0;
    for (const char* text : {"a", "a longer text", "a much, much longer text than before"}) {
        box.addItem(QString::fromLatin1(text));
        EXPECT_GT(box.view()->minimumWidth(), last) << text;
        last = box.view()->minimumWidth();
    }
    EXPECT_EQ(last, WidestComboText(&box));
    box.clear();
    EXPECT_EQ(box.view()->minimumWidth(), 0);
    // The colour arithmetic of the hot and pressed buttons: lightness and
    // saturation move by their percents, the hue stays.
    const QColor base = QColor::fromHsl(200, 200, 100);
    const QColor hot = AdjustColor(base, 70, -57);
    // (one step of rounding on the way through RGB)
    EXPECT_NEAR(hot.hslHue(), base.hslHue(), 2);
    EXPECT_NEAR(hot.lightness(), base.lightness() + (255 - base.lightness()) * 70 / 100, 1);
    EXPECT_NEAR(hot.hslSaturation(), base.hslSaturation() * 43 / 100, 1);
    EXPECT_EQ(AdjustColor(base, 0, 0), base);
}

// A link with an image list draws image 2 in front of its text; one fitted
// to its text takes the text's size and follows a new text.
TEST(controlsQtSmall, HyperlinkDrawsImageTwoAndFitsItsText) {
    std::vector<QPixmap> images;
    for (const QColor& c : {QColor(Qt::green), QColor(Qt::blue), QColor(Qt::red)}) {
        QPixmap p(16, 16);
        p.fill(c);
        images.push_back(p);
    }
    CHyperLink link;
    link.setText(QStringLiteral("Details"));
    link.SetTextIndent(5);
    link.SetImageList(images);
    link.resize(200, 20);
    link.show();
    const QImage shown = link.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5 + 8, 8)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(2, 8)), QColor(Qt::white)) << "the indent comes first";
    int textLeft = -1;
    for (int x = 0; x < shown.width() && textLeft < 0; ++x)
        for (int y = 0; y < shown.height(); ++y)
            if (QColor(shown.pixel(x, y)) == link.LinkColour()) {
                textLeft = x;
                break;
            }
    EXPECT_GE(textLeft, 5 + 16) << "the text starts after the image";

    CHyperLink fitted;
    fitted.setText(QStringLiteral("Save as default"));
    fitted.SetFitToText(true);
    QFont underlined = fitted.font();
    underlined.setUnderline(true);
    EXPECT_EQ(fitted.width(), QFontMetrics(underlined).horizontalAdvance(QStringLiteral("Save as default")));
    fitted.setText(QStringLiteral("Save"));
    EXPECT_EQ(fitted.width(), QFontMetrics(underlined).horizontalAdvance(QStringLiteral("Save")));
}

// The mouse passing over a link: the underlined font made from the shared
// font while over, the normal one after; a link sized to its text keeps the
// place its alignment says; the hand cursor.
TEST(controlsQtSmall, HyperlinkFontsPlaceAndCursor) {
    QWidget parent;
    parent.resize(400, 200);
    CHyperLink* link = new CHyperLink(&parent);
    link->setText(QStringLiteral("Details"));
    link->setGeometry(20, 30, 200, 40);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(link->NormalFont().family(), radurad::NormalFont().family());
    EXPECT_TRUE(link->UnderlinedFont().underline());
    QTest::mouseMove(link, QPoint(5, 5));
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 35), QPointF(25, 35));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->CurrentColour(), link->HoverColour());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->font().family(), radurad::NormalFont().family());
    link->SetUnderlineMode(1);
    EXPECT_TRUE(link->font().underline());
    QApplication::sendEvent(link, &enter);
    QApplication::sendEvent(link, &leave);
    EXPECT_TRUE(link->font().underline()) << "mode 1 stays underlined";
    link->SetUnderlineMode(-1);

    const QFontMetrics m(link->UnderlinedFont());
    const int w = m.horizontalAdvance(QStringLiteral("Details"));
    const int h = m.height();
    const struct {
        Qt::Alignment alignment;
        int left, top;
    } cases[] = {{Qt::AlignLeft, 20, 30},
                 {Qt::AlignHCenter, 20 + (200 - w) / 2, 30},
                 {Qt::AlignRight, 220 - w, 30},
                 {Qt::AlignLeft | Qt::AlignVCenter, 20, 30 + (40 - h) / 2},
                 {Qt::AlignRight | Qt::AlignVCenter, 220 - w, 30 + (40 - h) / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        link->SetFitToText(false);
        link->setMinimumSize(0, 0);
        link->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        link->setGeometry(20, 30, 200, 40);
        link->SetStaticAlignment(c.alignment);
        link->SetFitToText(true);
        EXPECT_EQ(link->geometry(), QRect(c.left, c.top, w, h));
    }

    EXPECT_EQ(link->HandCursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    link->SetHandCursor(QCursor(Qt::CrossCursor));
    EXPECT_EQ(link->cursor().shape(), Qt::CrossCursor);
    link->SetHandCursor();
    EXPECT_EQ(link->HandCursor().shape(), Qt::PointingHandCursor);
}

class RecordingLinkBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        shown.emplace_back(text, type);
        return 1;
    }
    std::vector<std::pair<std::string, uint32_t>> shown;
};

// Only web and mail addresses and pages of the help folder reach the desktop's
// opener; anything else is refused with the code whose text says why.
TEST(controlsQtSmall, HyperlinkOpensOnlyWebMailAndHelpPages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("HELP/English"));
    const QString page = dir.filePath(QStringLiteral("HELP/English/index.htm"));
    const QString outside = dir.filePath(QStringLiteral("secret.htm"));
    for (const QString& f : {page, outside}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    QFile::link(outside, dir.filePath(QStringLiteral("HELP/English/link.htm")));
    SetLinkHelpFolder(dir.filePath(QStringLiteral("HELP")));
    std::vector<QUrl> opened;
    bool desktopAnswers = true;
    SetLinkOpener([&](const QUrl& u) {
        opened.push_back(u);
        return desktopAnswers;
    });
    const QString pageUrl = QUrl::fromLocalFile(page).toString();
    const struct {
        QString url;
        int result;
        bool reachesOpener;
    } cases[] = {
        {QStringLiteral("http://example.com/voice"), link_result::kOpened, true},
        {QStringLiteral("HTTPS://example.com/"), link_result::kOpened, true},
        {QStringLiteral("mailto:admin@example.com"), link_result::kOpened, true},
        {pageUrl + QStringLiteral("#topic"), link_result::kOpened, true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("HELP/English/none.htm"))).toString(),
         link_result::kFileNotFound, false},
        {QUrl::fromLocalFile(outside).toString(), link_result::kAccessDenied, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("HELP/English/link.htm"))).toString(),
         link_result::kAccessDenied, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("HELP/English/../../secret.htm"))).toString(),
         link_result::kAccessDenied, false},
        {QStringLiteral("file:///etc/passwd"), link_result::kAccessDenied, false},
        {QStringLiteral("javascript:alert(1)"), link_result::kAccessDenied, false},
        {QStringLiteral("xterm -e sh; rm -rf ~"), link_result::kAccessDenied, false},
        {QStringLiteral("http://"), link_result::kAccessDenied, false},
        {QStringLiteral("ftp://example.com/"), link_result::kAccessDenied, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        opened.clear();
        EXPECT_EQ(CHyperLink::OpenLink(c.url), c.result);
        EXPECT_EQ(opened.size(), c.reachesOpener ? 1u : 0u);
    }
    opened.clear();
    CHyperLink::OpenLink(pageUrl + QStringLiteral("#topic"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("topic"));
    desktopAnswers = false;
    EXPECT_EQ(CHyperLink::OpenLink(QStringLiteral("http://example.com/")), link_result::kNoAssociation);
    SetLinkOpener(nullptr);
    SetLinkHelpFolder(QString());

    RecordingLinkBoxes boxes;
    controls::ControlsMessageBoxesLease lease(&boxes);
    CHyperLink::ReportOpenError(link_result::kFileNotFound);
    CHyperLink::ReportOpenError(99);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].first, radurad::T("IDMessageHyperlinkOpen") + radurad::T("IDMessageHyperlinkError02"));
    EXPECT_EQ(boxes.shown[0].second & 0xF0, radurad::mb::kIconWarning);
    EXPECT_EQ(boxes.shown[1].first.rfind(radurad::T("IDMessageHyperlinkOpen"), 0), 0u);
    EXPECT_NE(boxes.shown[1].first, CHyperLink::OpenErrorText(31));
}

TEST(controlsQtSmall, HyperlinkAndProgress) {
    CHyperLink link;
    link.setText(QStringLiteral("c:/prompts"));
    int clicks = 0;
    QObject::connect(&link, &CHyperLink::clicked, [&] { ++clicks; });
    link.resize(120, 20);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    link.setFocus();
    QTest::keyClick(&link, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(link.CurrentColour(), link.LinkColour());
    link.MarkVisited();
    EXPECT_EQ(link.CurrentColour(), link.VisitedColour());

    QWidget owner;
    CProgressDlg* progress = new CProgressDlg(&owner);
    EXPECT_FALSE(owner.isEnabled());
    progress->SetTotal(250);
    EXPECT_EQ(progress->ItemsPerStep(), 3u);
    for (int i = 0; i < 250; ++i) progress->StepItem();
    EXPECT_EQ(progress->bar()->value(), 83);
    progress->SetTotal(100);
    EXPECT_EQ(progress->bar()->maximum(), 100);
    progress->SetStep(10);
    progress->StepIt();
    EXPECT_EQ(progress->bar()->value(), 10);
    progress->OffsetPos(-25);
    EXPECT_EQ(progress->bar()->value(), 0) << "held within the range";
    progress->OffsetPos(30);
    EXPECT_EQ(progress->bar()->value(), 30);
    progress->show();
    // Escape marks the window; it stays open, and Enter does not close it.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());
    QTest::keyClick(progress, Qt::Key_Return);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->CheckCancelButton());
    EXPECT_FALSE(progress->CheckCancelButton());
    // Closing it (the window manager's close) marks it too, and it stays.
    progress->close();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->CheckCancelButton());
    delete progress;
    EXPECT_TRUE(owner.isEnabled());

    // The owner is the window the widget given lies in; its focus comes back.
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* inner = new QLabel(&window);
    window.show();
    edit->setFocus();
    auto* held = new CProgressDlg(inner);
    EXPECT_FALSE(window.isEnabled());
    delete held;
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(window.focusWidget(), edit);

    // Shown, it lies centred over the widget it was made for, or over that
    // widget's window while the widget is not on the screen yet.
    window.setGeometry(100, 120, 600, 400);
    inner->setGeometry(20, 30, 200, 100);
    auto* notYetShown = new QLabel(&window);
    notYetShown->setGeometry(400, 300, 100, 50);
    notYetShown->hide();
    QApplication::processEvents();
    struct Place {
        const char* what;
        QWidget* over;
        QPoint centre;
    } places[] = {{"shown widget", inner, inner->mapToGlobal(inner->rect().center())},
                  {"widget not shown", notYetShown, window.mapToGlobal(window.rect().center())}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        CProgressDlg over(p.over);
        over.show();
        EXPECT_LE((over.frameGeometry().center() - p.centre).manhattanLength(), 2)
            << over.frameGeometry().x() << "," << over.frameGeometry().y();
    }
}

}  // namespace

namespace {

TEST(controlsQtSmall, TextLimitsCountStoredBytes) {
    ByteLimitValidator limit(3, nullptr);
    struct Case {
        const char* text;
        QValidator::State state;
    };
    const Case cases[] = {{"abc", QValidator::Acceptable},
                          {"abcd", QValidator::Invalid},
                          {"\xc3\xa9\xc3\xa9\xc3\xa9", QValidator::Acceptable},  // three Windows-1252 bytes
                          {"\xe2\x82\xac", QValidator::Acceptable}};             // kept as UTF-8: 3 bytes
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.text);
        int pos = 0;
        EXPECT_EQ(limit.validate(s, pos), c.state) << c.text;
    }
    ByteLimitValidator none(0, nullptr);
    QString longText(300, QLatin1Char('x'));
    int pos = 0;
    EXPECT_EQ(none.validate(longText, pos), QValidator::Acceptable);
}

TEST(controlsQtSmall, WindowHelpers) {
    QWidget parent;
    parent.resize(400, 300);
    QLabel label(QStringLiteral("A rather long text for a small label"), &parent);
    label.setGeometry(10, 10, 40, 20);
    int missing = 0;
    EXPECT_FALSE(TextFitsWindow(&label, &missing));
    EXPECT_EQ(missing, label.fontMetrics().horizontalAdvance(label.text()) - label.contentsRect().width() + 6);
    InflateWindow(&label, 5, 2, -10, 3);
    EXPECT_EQ(label.geometry(), QRect(5, 8, 35, 25));
    int x = 0, y = 0;
    GetCenteredPosition(&label, &x, &y);
    EXPECT_EQ(x, 200 - 35 / 2);
    EXPECT_EQ(y, 150 - 25 / 2);
    EXPECT_FALSE(TextFitsWindow(nullptr, &missing));
    EXPECT_FALSE(IsOnDockedControlBar(&label));
    // A label's access key takes no room: sized to the text shown, it fits.
    QLabel name(QStringLiteral("&File name:"), &parent);
    name.setBuddy(&parent);
    name.resize(name.fontMetrics().horizontalAdvance(QStringLiteral("File name:")) + name.contentsMargins().left() +
                    name.contentsMargins().right(),
                20);
    EXPECT_TRUE(TextFitsWindow(&name, &missing));
    EXPECT_EQ(missing, 0);
}

TEST(controlsQtSmall, HoverTrackerFollowsTheChildWithoutRepaint) {
    CHoverTracker tracker;
    int control = 0, edit = 0;
    tracker.Attach(&control, CHoverTracker::kInvalidate);
    EXPECT_TRUE(tracker.MouseMoved(nullptr));  // became hot: repaint
    EXPECT_FALSE(tracker.MouseMoved(&edit));   // into the edit: tracking moves, no repaint
    EXPECT_FALSE(tracker.MouseLeft(nullptr));  // not the tracked window
    EXPECT_TRUE(tracker.IsHot());
    EXPECT_TRUE(tracker.MouseLeft(&edit));
    EXPECT_FALSE(tracker.IsHot());
}

TEST(controlsQtSmall, DatePickersOpenOnTheNextOccurrence) {
    const QDateTime now(QDate(2026, 1, 2), QTime(9, 0));
    double stored = ToAutomationDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    EXPECT_EQ(PickerStartDate(stored, false, now), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
    stored = ToAutomationDate(QDateTime(QDate(2020, 3, 5), QTime(0, 0)));
    EXPECT_EQ(PickerStartDate(stored, false, now), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    stored = ToAutomationDate(QDateTime(QDate(1899, 12, 30), QTime(17, 45)));
    EXPECT_EQ(PickerStartDate(stored, true, now).time(), QTime(17, 45));
    EXPECT_EQ(DayMonthText(QDateTime(QDate(2026, 3, 5), QTime())), "05 Mar");
    EXPECT_EQ(HourMinuteText(QDateTime(QDate(2026, 3, 5), QTime(7, 5))), "07:05");
    // 29 February opens in the next leap year, never as 28 February.
    stored = ToAutomationDate(QDateTime(QDate(2000, 2, 29), QTime(0, 0)));
    EXPECT_EQ(PickerStartDate(stored, false, now), QDateTime(QDate(2028, 2, 29), QTime(0, 0)));
    // A stored date of today's day and month opens today, inside the range.
    stored = ToAutomationDate(QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
    EXPECT_EQ(PickerStartDate(stored, false, now), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));

    // The picker shows a day and a month; what is typed is the date with them
    // from today to the day before today a year on.
    struct Typed {
        QDate today;
        const char* keys;
        const char* shown;
        QDate date;  // null: refused
    };
    const Typed table[] = {
        {QDate(2026, 1, 2), "0101", "1 Jan", QDate(2027, 1, 1)},  // the range's last day
        {QDate(2026, 1, 2), "0201", "2 Jan", QDate(2026, 1, 2)},  // its first
        {QDate(2026, 1, 2), "3012", "30 Dec", QDate(2026, 12, 30)},
        {QDate(2026, 1, 2), "5 mar", "5 Mar", QDate(2026, 3, 5)},  // the month by its name
        {QDate(2026, 1, 2), "5ju", "5 Jun", QDate(2026, 6, 5)},
        {QDate(2026, 1, 2), "5jul", "5 Jul", QDate(2026, 7, 5)},
        {QDate(2026, 1, 2), "5jjj", "5 Jul", QDate(2026, 7, 5)},   // J again: the next month with it
        {QDate(2026, 1, 2), "9/3", "9 Mar", QDate(2026, 3, 9)},    // a separator moves on
        {QDate(2026, 1, 2), "3002", "30 Feb", QDate()},
        {QDate(2026, 1, 2), "2902", "29 Feb", QDate()},             // no leap day within a year on
        {QDate(2027, 3, 5), "2902", "29 Feb", QDate(2028, 2, 29)},
        {QDate(2027, 3, 5), "0403", "4 Mar", QDate(2028, 3, 4)},
    };
    for (const Typed& t : table) {
        CInpDateTimeEdit date(false, true, QStringLiteral("None"));
        date.DateField()->SetRangeStart(t.today);
        date.SetValue(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
        date.Picker()->setFocus();
        QTest::keyClick(date.Picker(), Qt::Key_Home);  // the day
        QTest::keyClicks(date.Picker(), QString::fromLatin1(t.keys));
        EXPECT_EQ(date.TypedText().toStdString(), t.shown) << t.keys;
        EXPECT_EQ(date.Value().date(), t.date) << t.keys;
        EXPECT_EQ(date.HoldsValue(), t.date.isValid()) << t.keys;
    }
    {
        // Loaded and left as it is, a date comes back as loaded, even one
        // whose next coming lies beyond the range.
        CInpDateTimeEdit date(false, false, QString());
        date.DateField()->SetRangeStart(QDate(2026, 1, 2));
        date.SetValue(QDateTime(QDate(2028, 2, 29), QTime(0, 0)));
        EXPECT_EQ(date.TypedText().toStdString(), "29 Feb");
        EXPECT_EQ(date.Value().date(), QDate(2028, 2, 29));
        // Stepped, the day stays within the month the range has.
        date.Picker()->setFocus();
        QTest::keyClick(date.Picker(), Qt::Key_Home);
        QTest::keyClick(date.Picker(), Qt::Key_Down);
        QTest::keyClick(date.Picker(), Qt::Key_Up);
        QTest::keyClick(date.Picker(), Qt::Key_Up);
        EXPECT_EQ(date.TypedText().toStdString(), "28 Feb");
        EXPECT_EQ(date.Value().date(), QDate(2026, 2, 28));
    }
    // An optional picker's lowest value stands for "no value".
    CInpDateTimeEdit optional(true, true, QStringLiteral("None"));
    optional.SetValue(QDateTime());
    EXPECT_FALSE(optional.Value().isValid());
    optional.SetValue(QDateTime(QDate(2000, 1, 2), QTime(8, 30)));
    EXPECT_EQ(optional.Value().time(), QTime(8, 30));
}

TEST_F(controlsQtTree, SelectionChangesAreToldToTheOwner) {
    kinds.clear();
    const QModelIndex item = model.FindItemByPath("IDGlobalParams|IDGlbParamOffhookDelay");
    OpenEditorOn(item);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kNotifySelChanged), kinds.end());
    // Down from the value editor commits it and moves on.
    ASSERT_NE(view.OpenEditor(), nullptr);
    QTest::keyClick(view.OpenEditor(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), view.indexBelow(item));
}

}  // namespace
