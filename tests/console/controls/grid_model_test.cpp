// The grid's model over the hardware port records: cells keyed by (record,
// node path), edits checked by the descriptor and the owner, undo groups, copy
// and paste between rows, commit into the page's nodes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <QCursor>

#include <map>
#include <set>
#include <memory>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/grid_model.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/validate_params.h"
#include "tests/console/controls/controls_env.h"

namespace {

using namespace controls;
using controls_test::Boxes;

constexpr const char* kInputGain = "IDPortGainForInputSignal";    // -8 .. +2
constexpr const char* kOutputGain = "IDPortGainForOutputSignal";  // -2 .. +8
constexpr const char* kCompress = "IDCompressMode";               // a choice list

// A page with one record (a port tree) per row and the console's validator.
class GridPage {
public:
    explicit GridPage(int rows) {
        for (int i = 0; i < rows; ++i) records[i] = std::make_unique<CHardwarePortTree>(1);
        model.AddColumn("Port", 60, 0, true, kSortNumber);
        model.AddColumn("Input", 80, 1, true, kSortNumber);
        model.AddColumn("Output", 80, 1, true, kSortNumber);
        model.AddColumn("Compression", 120);
        model.ApplyColumnSettings();
        model.SetNodeResolver([this](int id, const std::string& path) -> CParametersNode* {
            auto it = records.find(id);
            if (it == records.end()) return nullptr;
            return it->second->GetParameterNodeByID(("IDPortParams_1|" + path).c_str());
        });
        model.SetNotifyHandler([this](CParametersCtrlNotify& n) -> NotifyAnswer {
            notes.push_back(n.kind);
            if (n.kind != kNotifyValidate || !n.node) return std::nullopt;
            std::string text = n.text;
            if (schema::ValidateResult r = GetValidateParams().Validate(n.node, text, schema::VALIDATE_HARDWARE))
                return r->text;
            return std::nullopt;
        });
        for (int i = 0; i < rows; ++i) {
            const int row = model.InsertRow(std::to_string(i + 1));
            model.SetCellFlags(row, 0, GCF_READONLY);
            model.SetCellNode(row, 1, {i, kInputGain});
            model.SetCellNode(row, 2, {i, kOutputGain});
            model.SetCellNode(row, 3, {i, kCompress});
        }
        Boxes().shown.clear();
    }
    std::string PageValue(int record, const char* path) {
        CSTR::CString out;
        records[record]->GetValueAsStringByID(("IDPortParams_1|" + std::string(path)).c_str(), out);
        return out.str();
    }
    std::map<int, std::unique_ptr<CHardwarePortTree>> records;
    CGridModel model;
    std::vector<int> notes;
};

QModelIndex Cell(CGridModel& m, int row, int modelColumn) {
    return m.index(row, m.DisplayColumnOfModel(modelColumn));
}

TEST(controlsGridModel, PassesTheModelTester) {
    GridPage page(5);
    QAbstractItemModelTester tester(&page.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    page.model.SetCellValueText(1, 1, "-4");
    const std::string title = "Input";
    page.model.SortByColumn(&title);
    page.model.DeleteRow(2);
    EXPECT_EQ(page.model.rowCount(), 4);
}

TEST(controlsGridModel, EditsAreCheckedBeforeTheNodeChanges) {
    GridPage page(2);
    CGridModel& m = page.model;
    struct Case {
        const char* typed;
        bool accepted;
        const char* stored;
    };
    const Case cases[] = {
        {"5", false, "-3"},    // outside -8..+2: the validator's message
        {"abc", false, "-3"},  // not a number: the descriptor's message
        {"-7", true, "-7"},
        {"002", true, "2"},  // the stored text is the number
    };
    for (const Case& c : cases) {
        Boxes().shown.clear();
        EXPECT_EQ(m.setData(Cell(m, 0, 1), QString::fromLatin1(c.typed)), c.accepted) << c.typed;
        EXPECT_TRUE(Boxes().shown.empty()) << "setData shows no box: " << c.typed;
        EXPECT_EQ(Cell(m, 0, 1).data(CGridModel::kValidationMessageRole).toString().isEmpty(), c.accepted) << c.typed;
        EXPECT_EQ(m.GetCellText(0, 1), c.stored) << c.typed;
    }
    // The page's own node changes only when the grid is committed.
    EXPECT_EQ(page.PageValue(0, kInputGain), "-3");
    m.CommitAll();
    EXPECT_EQ(page.PageValue(0, kInputGain), "2");
    EXPECT_EQ(page.PageValue(1, kInputGain), "-3");
}

TEST(controlsGridModel, RefusedValueKeepsTheTranslatedMessage) {
    GridPage page(1);
    Boxes().shown.clear();
    ASSERT_FALSE(page.model.setData(Cell(page.model, 0, 1), QStringLiteral("9")));
    EXPECT_TRUE(Boxes().shown.empty());
    std::string probe = "9";
    const schema::ValidateResult expected =
        GetValidateParams().Validate(page.records[0]->GetParameterNodeByID("IDPortParams_1|IDPortGainForInputSignal"),
                                     probe, schema::VALIDATE_HARDWARE);
    ASSERT_TRUE(expected.has_value());
    // The validator's message, with the cell's column and row named before it.
    const std::string shown = Cell(page.model, 0, 1).data(CGridModel::kValidationMessageRole).toString().toStdString();
    EXPECT_NE(shown.find(expected->text), std::string::npos) << shown;
    EXPECT_NE(shown.find(page.model.GetColumn(page.model.ModelColumnOfDisplay(1)).title), std::string::npos) << shown;
}

TEST(controlsGridModel, CellsFindTheirNodeByPathAfterThePageReplacesIt) {
    GridPage page(1);
    page.model.SetCellValueText(0, 1, "-5");
    // The page rebuilds its record (a new decode): the grid holds no pointer into it.
    page.records[0] = std::make_unique<CHardwarePortTree>(1);
    EXPECT_EQ(page.PageValue(0, kInputGain), "-3");
    page.model.CommitAll();
    EXPECT_EQ(page.PageValue(0, kInputGain), "-5");
    page.records.erase(0);
    EXPECT_EQ(page.model.GetCellNode(0, 1), nullptr);
    page.model.CommitAll();  // nothing to write into, nothing crashes
}

TEST(controlsGridModel, UndoAndRedoByGroups) {
    GridPage page(3);
    CGridModel& m = page.model;
    m.SetCellValueText(0, 1, "-1");
    m.SetCellValueText(1, 2, "4");
    ASSERT_TRUE(m.CanUndo());
    m.Undo();
    EXPECT_EQ(m.GetCellText(1, 2), "-2");
    EXPECT_EQ(m.GetCellText(0, 1), "-1");
    EXPECT_TRUE(m.IsSelected(1, 2));  // the restored cell is selected
    m.Redo();
    EXPECT_EQ(m.GetCellText(1, 2), "4");
    m.Undo();
    m.Undo();
    EXPECT_EQ(m.GetCellText(0, 1), "-3");
    EXPECT_FALSE(m.CanUndo());
    // Undo finds its rows by id after a sort.
    m.SetCellValueText(2, 1, "-8");
    const std::string title = "Input";
    m.SortByColumn(&title);
    ASSERT_EQ(m.GetItemText(0, 0), "3");
    m.Undo();
    EXPECT_EQ(m.GetCellText(m.GetRowOfItemId(2), 1), "-3");
}

TEST(controlsGridModel, UndoKeepsTheLastFiftyActions) {
    GridPage page(1);
    for (int i = 0; i < 51; ++i) page.model.SetCellValueText(0, 2, std::to_string(i % 8));
    int undone = 0;
    while (page.model.CanUndo()) {
        page.model.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, kGridUndoLimit);
    EXPECT_EQ(page.model.GetCellText(0, 2), "0");  // the first action cannot be undone
}

TEST(controlsGridModel, CopyAndPasteBetweenRows) {
    GridPage page(3);
    CGridModel& m = page.model;
    m.SetCellValueText(0, 1, "-6");
    m.SetCellValueText(0, 2, "7");
    // Whole row 0 copied (the read-only first cell is left out).
    m.SetCurrentCell(0, 0, true);
    ASSERT_TRUE(m.Copy());
    EXPECT_TRUE(m.CanPaste());
    EXPECT_FALSE(m.IsCopied(0, 0));
    for (int col : {1, 2, 3}) EXPECT_TRUE(m.IsCopied(0, col)) << col;
    // Paste onto whole rows 1 and 2 as one undoable action.
    m.SetCurrentCell(1, 0, true);
    m.SelectRows(1, 2, true);
    m.Paste();
    for (int row : {1, 2}) {
        EXPECT_EQ(m.GetCellText(row, 1), "-6");
        EXPECT_EQ(m.GetCellText(row, 2), "7");
    }
    m.Undo();
    for (int row : {1, 2}) EXPECT_EQ(m.GetCellText(row, 1), "-3");
    // A paste leaves the copied cells: the same copy pastes again.
    EXPECT_TRUE(m.CanPaste());
    m.SetCurrentCell(2, 0, true);
    m.SelectRows(2, 2, true);
    m.Paste();
    EXPECT_EQ(m.GetCellText(2, 1), "-6");
    // Without the copy-and-paste style nothing is copied or pasted.
    m.ClearCopied();
    EXPECT_FALSE(m.CanPaste());
    m.ModifyGridStyle(GLS_COPYPASTE, 0);
    m.SetCurrentCell(0, 1, true);
    EXPECT_FALSE(m.Copy());
    EXPECT_FALSE(m.CanPaste());
}

TEST(controlsGridModel, PasteRefusals) {
    GridPage page(2);
    CGridModel& m = page.model;
    // Cells of two rows cannot be copied.
    m.SetCurrentCell(0, 1, true);
    m.SelectRect(0, 1, 1, 1);
    EXPECT_FALSE(m.Copy());
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0], controls_test::Text("IDMessagegridlistctrlCpp04"));
    // A copied cell pastes only where the current cell is in its column.
    m.ClearSelection();
    m.SetCurrentCell(0, 2, true);
    m.ClearSelection();
    m.SetCellValueText(0, 2, "8");
    ASSERT_TRUE(m.Copy());
    Boxes().shown.clear();
    m.SetCurrentCell(1, 1, true);
    m.ClearSelection();
    m.Paste();
    EXPECT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(m.GetCellText(1, 2), "-2");
    // The owner refuses the value for the target: nothing is written.
    page.model.SetNotifyHandler([](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValidate) return std::string("busy");
        return std::nullopt;
    });
    Boxes().shown.clear();
    m.SetCurrentCell(1, 2, true);
    m.ClearSelection();
    m.Paste();
    ASSERT_EQ(Boxes().shown.size(), 1u);
    // The owner's reason, after the cell's column and row.
    EXPECT_EQ(Boxes().shown[0], "Cannot Paste:\n " + m.GetColumn(2).title + " in row 2: busy");
    EXPECT_EQ(m.GetCellText(1, 2), "-2");
}

TEST(controlsGridModel, SelectionRules) {
    GridPage page(6);
    CGridModel& m = page.model;
    EXPECT_EQ(m.GetSelectedRowCount(), 0);
    ASSERT_TRUE(m.SetCurrentCell(2, 0, true));  // column 0 selects the row
    EXPECT_EQ(m.GetSelectedRowCount(), m.GetColumnCount());
    m.SetExtensionCell(2, 0);
    m.ExtendRowSelection(4);
    m.SetExtensionCell(4, 0);
    EXPECT_EQ(m.GetNextSelectedRow(3, 2), 4);
    m.ExtendRowSelection(3);  // back over: shrinks
    EXPECT_FALSE(m.IsSelected(4, 1));
    EXPECT_TRUE(m.IsSelected(3, 1));
    EXPECT_EQ(m.GetNextSelectedRow(0, 0), -1);
    m.ClearSelection();
    m.ToggleCell(1, 2);
    EXPECT_TRUE(m.IsSelected(1, 2));
    m.ToggleCell(1, 2);
    EXPECT_EQ(m.GetSelectedRowCount(), 0);
    EXPECT_FALSE(m.SetCurrentCell(99, 0, true));
    EXPECT_FALSE(m.SetShadedColumnCount(9));
}

// A sort moves every row: the selection, the copied cells, the current and
// extension cells go with their rows, as the painted marks do.
TEST(controlsGridModel, MarksAndCurrentCellFollowTheirRowsAcrossASort) {
    GridPage page(3);
    CGridModel& m = page.model;
    // Input gains that sort the records 1, 2, 0; record 1's output is copied.
    m.SetCellValueText(0, 1, "-1");
    m.SetCellValueText(1, 1, "-8");
    m.SetCellValueText(2, 1, "-5");
    m.SetCellValueText(1, 2, "7");
    m.SetCurrentCell(1, 2, true);
    ASSERT_TRUE(m.Copy());
    // Record 0's whole row selected and current.
    m.SetCurrentCell(0, 0, true);
    m.SetExtensionCell(0, 0);
    const std::string title = "Input";
    m.SortByColumn(&title);
    const int selected = m.GetRowOfItemId(0), copied = m.GetRowOfItemId(1);
    ASSERT_EQ(selected, 2);
    ASSERT_EQ(copied, 0);
    int row = -1, display = -1;
    m.GetCurrentCell(&row, &display);
    EXPECT_EQ(row, selected);
    m.GetExtensionCell(&row, &display);
    EXPECT_EQ(row, selected);
    for (int r = 0; r < m.GetItemCount(); ++r)
        for (int c = 0; c < m.GetColumnCount(); ++c) {
            const uint32_t mark = Cell(m, r, c).data(CGridModel::kMarkRole).toUInt();
            EXPECT_EQ(m.IsSelected(r, c), r == selected) << r << "," << c;
            EXPECT_EQ((mark & CGridCell::kSelected) != 0, r == selected) << r << "," << c;
            EXPECT_EQ(m.IsCopied(r, c), r == copied && c == 2) << r << "," << c;
            EXPECT_EQ((mark & CGridCell::kCopied) != 0, r == copied && c == 2) << r << "," << c;
        }
    EXPECT_EQ(m.GetNextSelectedRow(-1, 2), selected);
    EXPECT_EQ(m.RowsWithSelectedCells(), std::vector<int>{selected});
    // Cleared, no row keeps a painted selection.
    m.ClearSelection();
    for (int r = 0; r < m.GetItemCount(); ++r)
        for (int c = 0; c < m.GetColumnCount(); ++c)
            EXPECT_FALSE(Cell(m, r, c).data(CGridModel::kMarkRole).toUInt() & CGridCell::kSelected) << r << "," << c;
    // The paste brings record 1's output, not that of the row now at its old place.
    m.SetCurrentCell(selected, 2, true);
    m.Paste();
    EXPECT_EQ(m.GetCellText(selected, 2), "7");
    EXPECT_EQ(m.GetCellText(m.GetRowOfItemId(2), 2), "-2");
}

TEST(controlsGridModel, ChoiceCellsAndReadOnlyCells) {
    GridPage page(1);
    CGridModel& m = page.model;
    const QStringList choices = Cell(m, 0, 3).data(CGridModel::kEnumTextsRole).toStringList();
    ASSERT_GE(choices.size(), 2);
    EXPECT_EQ(Cell(m, 0, 3).data(CGridModel::kEditorKindRole).toInt(), 2);
    EXPECT_TRUE(m.setData(Cell(m, 0, 3), choices[1]));
    EXPECT_EQ(m.GetCellText(0, 3), choices[1].toStdString());
    EXPECT_TRUE(m.setData(Cell(m, 0, 3), QString()));  // nothing chosen: no change
    EXPECT_EQ(m.GetCellText(0, 3), choices[1].toStdString());
    EXPECT_FALSE(m.flags(Cell(m, 0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(Cell(m, 0, 0), QStringLiteral("7")));
    EXPECT_EQ(Cell(m, 0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    // Grey in every state: selected (on the highlight) as well.
    m.SelectRows(0, 0, true);
    EXPECT_EQ(Cell(m, 0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(Cell(m, 0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
}

// A stored layout in a new language: the sort stays on the column it named,
// found by its list position before the titles change; a sort on no shown
// column falls back to the default column, ascending.
TEST(controlsGridModel, RetitledStoredColumnsKeepTheirSort) {
    struct Case {
        const char* sortTitle;
        bool ascending;
        const char* wantSort;
        bool wantAscending;
    };
    const Case cases[] = {
        {"Three", false, "three", false},  // after a hidden column
        {"One", false, "One", false},      // a column before `first` keeps its title
        {"Gone", false, "two", true},      // none of the layout's columns
    };
    for (const Case& c : cases) {
        CGridModel m;
        m.AddColumn("One", 40);
        m.AddColumn("Two", 40);
        m.AddColumn("Hidden", 40, 0, false);
        m.AddColumn("Three", 40);
        m.SetSortColumn(c.sortTitle, c.ascending);
        const std::vector<std::string> titles = {"one", "two", "hidden", "three"};
        const auto title = [&](int col) { return titles[static_cast<size_t>(col)]; };
        m.RetitleStoredColumns(1, title, 1);
        m.ApplyColumnSettings();
        EXPECT_EQ(m.GetColumn(0).title, "One") << c.sortTitle;
        EXPECT_EQ(m.GetColumn(3).title, "three") << c.sortTitle;
        EXPECT_EQ(m.GetVisibleColumnTitle(m.GetSortColumn()), c.wantSort) << c.sortTitle;
        EXPECT_EQ(m.IsSortAscending(), c.wantAscending) << c.sortTitle;
    }
}

}  // namespace

namespace {

// A row inserted at a place: the rows from there move down with their
// values, marks, current cell and undo steps; the new row has empty cells
// and sorts as the last inserted. Past the end or -1 appends.
TEST(controlsGridModel, ARowInsertedAtAPlaceMovesTheRowsBelow) {
    GridPage page(3);
    CGridModel& m = page.model;
    m.SetCellValueText(1, 1, "-6");
    m.SetCurrentCell(2, 2, true);
    m.SetExtensionCell(2, 2);
    m.SelectRows(1, 1, true);
    const int ids[] = {m.GetItemId(0), m.GetItemId(1), m.GetItemId(2)};
    struct Case {
        int at;
        const char* text;
        int row;  // where it lands
    };
    const Case cases[] = {{1, "new", 1}, {-1, "last", 4}, {99, "after", 5}};
    for (const Case& c : cases) EXPECT_EQ(m.InsertRow(c.at, c.text), c.row) << c.text;
    EXPECT_EQ(m.InsertCallbackRow(0, -1), 0);
    // Rows: callback, 1, new, 2, 3, last, after.
    ASSERT_EQ(m.GetItemCount(), 7);
    EXPECT_EQ(m.GetItemId(1), ids[0]);
    EXPECT_EQ(m.GetItemId(3), ids[1]);
    EXPECT_EQ(m.GetItemId(4), ids[2]);
    EXPECT_EQ(m.GetCellText(2, 0), "new");
    EXPECT_EQ(m.GetCellText(3, 1), "-6");
    EXPECT_EQ(m.GetCellNode(2, 1), nullptr);
    EXPECT_TRUE(m.IsSelected(3, 1));
    EXPECT_FALSE(m.IsSelected(2, 1));
    int row = -1, display = -1;
    m.GetCurrentCell(&row, &display);
    EXPECT_EQ(row, 4);
    m.GetExtensionCell(&row, &display);
    EXPECT_EQ(row, 4);
    std::set<int> distinct;
    for (int r = 0; r < m.GetItemCount(); ++r) distinct.insert(m.GetItemId(r));
    EXPECT_EQ(distinct.size(), 7u) << "two rows share an id";
    m.Undo();
    EXPECT_EQ(m.GetCellText(3, 1), "-3") << "the undo step lost its row";
}

// Which cells hold a value to copy and paste, by their node's editor kind: a
// cell with no editor kind or a path holds none; a check cell's value goes
// like any other.
TEST(controlsGridModel, CellsWithoutAValueAreNeitherCopiedNorPasted) {
    struct Case {
        const char* what;
        uint32_t attributes;
        bool copied;
    };
    const Case cases[] = {{"text", 0x1, true}, {"check", 0x2, true}, {"path", 0x100, false}, {"none", 0x0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParametersNode nodes[2];
        for (int i = 0; i < 2; ++i) {
            auto* d = new CParameterDescriptor();
            d->SetGenericAttributes(c.attributes);
            d->SetValue(CVariant(std::string(i == 0 ? "7" : "3")));
            nodes[i].SetParameterDescriptor(d);
        }
        CGridModel m;
        m.AddColumn("Row", 60);
        m.AddColumn("Value", 80);
        m.ApplyColumnSettings();
        m.SetNodeResolver([&](int id, const std::string&) -> CParametersNode* { return &nodes[id]; });
        for (int i = 0; i < 2; ++i) {
            m.InsertRow(std::to_string(i + 1));
            m.SetCellNode(i, 1, {i, "value"});
        }
        EXPECT_EQ((m.GetCellFlags(0, 1) & GCF_NOVALUE) == 0, c.copied);
        m.SetCurrentCell(0, 1, true);
        EXPECT_EQ(m.Copy(), c.copied);
        m.SetCurrentCell(1, 1, true);
        m.Paste();
        EXPECT_EQ(m.GetCellText(1, 1), c.copied ? "7" : "3");
    }
}

// Selecting every row, committing every row and the own-texts sort's passes
// run under the wait cursor, and leave the cursor as it was.
TEST(controlsGridModel, LongPassesShowTheWaitCursor) {
    GridPage page(3);
    CGridModel& m = page.model;
    const auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    };
    std::vector<Qt::CursorShape> seen;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { seen.push_back(shape()); });
    m.SelectAllRows();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), Qt::WaitCursor) << "select all";
    seen.clear();
    m.SetCellValueText(0, 1, "-4");
    m.SetNodeResolver([&](int id, const std::string& path) -> CParametersNode* {
        seen.push_back(shape());
        return page.records[id]->GetParameterNodeByID(("IDPortParams_1|" + path).c_str());
    });
    seen.clear();
    m.CommitAll();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), Qt::WaitCursor) << "commit all";
    EXPECT_EQ(page.PageValue(0, kInputGain), "-4");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    CGridModel own;
    own.ModifyGridStyle(0, GLS_OWNTEXTS);
    own.AddColumn("Name", 80, 0, true, kSortText);
    own.ApplyColumnSettings();
    std::vector<Qt::CursorShape> asked;
    own.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind != kNotifyGetCellData) return std::nullopt;
        asked.push_back(shape());
        static_cast<CGridCell*>(n.cell)->SetText(n.row == 0 ? "b" : "a");
        return std::nullopt;
    });
    own.InsertCallbackRow();
    own.InsertCallbackRow();
    const std::string title = "Name";
    own.SortByColumn(&title);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor})) << "own texts asked for the sort";
    EXPECT_EQ(own.GetItemId(0), 1) << "not sorted";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(controlsGridOwnTexts, CellsAreAskedUntilTheOwnerAnswers) {
    CHardwarePortTree record(1);
    CGridModel m;
    m.ModifyGridStyle(0, GLS_OWNTEXTS);
    m.AddColumn("Port", 60);
    m.AddColumn("Input", 80);
    m.ApplyColumnSettings();
    m.SetNodeResolver(
        [&](int, const std::string& path) { return record.GetParameterNodeByID(("IDPortParams_1|" + path).c_str()); });
    std::map<std::pair<int, int>, int> asked;
    m.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind != kNotifyGetCellData) return std::nullopt;
        ++asked[{n.row, n.column}];
        auto* cell = static_cast<CGridCell*>(n.cell);
        if (n.column == 1 && n.row == 0) cell->binding = {0, "IDPortGainForInputSignal"};
        return std::nullopt;
    });
    m.InsertCallbackRow();
    m.InsertCallbackRow();
    // Reading a cell (as a view paints) never calls the owner: the cells
    // read are asked for once control is back in the event loop.
    bool changed = false;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { changed = true; });
    EXPECT_EQ(m.index(0, 1).data().toString(), "");
    EXPECT_TRUE(asked.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ((asked[{0, 1}]), 1);
    EXPECT_TRUE(changed) << "a cell that got its text is redrawn";
    EXPECT_EQ(m.index(0, 1).data().toString(), "-3");  // bound by the owner
    QCoreApplication::processEvents();
    EXPECT_EQ((asked[{0, 1}]), 1);  // not asked again
    changed = false;
    m.index(1, 1).data();
    m.index(1, 1).data();
    QCoreApplication::processEvents();
    EXPECT_EQ((asked[{1, 1}]), 1);  // two reads before the loop: asked once
    EXPECT_FALSE(changed) << "a cell left empty is not redrawn (the view would ask for ever)";
    EXPECT_EQ(m.index(1, 1).data().toString(), "");
    QCoreApplication::processEvents();
    EXPECT_EQ((asked[{1, 1}]), 2);  // nothing given: asked at every display
    // A direct request answers at once.
    m.ClearRowTexts(0);
    EXPECT_EQ(m.GetCellText(0, 1), "-3");
    EXPECT_EQ((asked[{0, 1}]), 2);
}

}  // namespace

namespace {

// A cell whose node is a path the parent chooses, shown shortened: its text
// is the path cut to 259 characters, and "(no file chosen)" when it is empty.
TEST(controlsGridPaths, AShortenedPathCellShowsItsPathOrThatNoneIsChosen) {
    CParametersNode node;
    auto* d = new CParameterDescriptor();
    d->SetGenericAttributes(Attr::kPath | Attr::kPathShortened);
    d->SetParameterType(8);
    d->SetValue("");
    node.SetParameterDescriptor(d);
    CGridModel m;
    m.AddColumn("Name", 60);
    m.AddColumn("File", 120);
    m.ApplyColumnSettings();
    m.SetNodeResolver([&](int, const std::string&) { return &node; });
    ASSERT_EQ(m.InsertRow("Greeting"), 0);
    ASSERT_TRUE(m.SetCellNode(0, 1, {0, "File"}, true));
    EXPECT_EQ(m.index(0, 1).data().toString().toStdString(), controls_test::Text("IDMessagegridlistctrlCpp05"));
    const std::string longPath = "/" + std::string(300, 'p');
    d->SetValue(longPath.c_str());
    ASSERT_TRUE(m.SetCellNode(0, 1, {0, "File"}, true));
    EXPECT_EQ(m.index(0, 1).data().toString().toStdString(), longPath.substr(0, 259));
    // A path shown whole keeps its text as it is.
    d->SetGenericAttributes(Attr::kPath);
    ASSERT_TRUE(m.SetCellNode(0, 1, {0, "File"}, true));
    EXPECT_EQ(m.index(0, 1).data().toString().toStdString(), longPath);
}

}  // namespace
