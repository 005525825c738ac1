// The class-of-service page's logic: the copy made on the first show, default
// classes for an empty set, the grid's rows and columns, cell edits that reach
// the document only on apply, and the classes open in their sheets.
#include "console/editors/settingspages/cos_page.h"
#include "console/editors/settingspages/cos_page_set.h"

#include <gtest/gtest.h>

#include <QImage>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/grid_model.h"
#include "console/schema/schema_text.h"
#include "console/common/messages.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using controls::CGridModel;
using settingspages::CosWorkingSet;
using settingspages::CTabCOSPage;

// The document's set as its stream holds it (every class).
std::vector<uint8_t> Stream(const CosWorkingSet& set) {
    std::vector<uint8_t> out;
    for (int i = 0; i < set.Count(); ++i) {
        CMemoryStream m(true);
        set.Tree(i)->Serialize(m.GetStream(), true);
        const std::vector<uint8_t> tree = m.GetContent();
        out.insert(out.end(), tree.begin(), tree.end());
    }
    return out;
}

std::string NameOf(const CosWorkingSet& set, int index) {
    CParametersTree* tree = set.Tree(index);
    return tree ? tree->GetChild(tree->GetRootItem(), 0)->GetParameterDescriptor()->GetValueAsString().str() : "";
}

// Types a value into a class's cell as the grid's editor commits it.
bool Type(CTabCOSPage& page, int index, int column, const std::string& text) {
    CGridModel& grid = page.Grid();
    const QModelIndex cell = grid.index(page.RowOfClass(index), grid.DisplayColumnOfModel(column));
    return grid.setData(cell, QString::fromStdString(text), Qt::EditRole);
}

class CosPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        context.document = &document.Set();
        context.markChanged = [this] { ++changes; };
    }
    // A document whose set holds the 64 default classes.
    void Seed() {
        CTabCOSPage seed(context);
        ASSERT_TRUE(seed.ActivatePage());
        ASSERT_TRUE(seed.ApplyPageData());
    }
    CosWorkingSet document;
    settingspages::CosPageContext context;
    int changes = 0;
};

TEST_F(CosPageTest, AnEmptySetGivesSixtyFourNamedClassesSortedByName) {
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    CGridModel& grid = page.Grid();
    ASSERT_EQ(page.Rows(), 64);
    EXPECT_EQ(page.ClassText(0, 1), schema::FormatTranslatedText("IDMessageTabCOSPage_39", {1}));
    EXPECT_EQ(page.ClassText(62, 1), schema::GetTranslatedText("IDMessageTabCOSPage_40"));
    EXPECT_EQ(page.ClassText(63, 1), schema::GetTranslatedText("IDMessageTabCOSPage_41"));
    for (int index : {0, 61, 62, 63}) {
        const int row = page.RowOfClass(index);
        ASSERT_GE(row, 0) << index;
        // The row number is the class's, a fixed cell.
        EXPECT_EQ(grid.GetCellText(row, 0), std::to_string(index + 1));
        EXPECT_TRUE(grid.GetCellFlags(row, 0) & controls::GCF_NOVALUE);
        // The manager classes' names are fixed.
        EXPECT_EQ(static_cast<bool>(grid.GetCellFlags(row, 1) & controls::GCF_READONLY), index >= 62) << index;
        EXPECT_EQ(CTabCOSPage::ClassImage(index),
                  index >= 62 ? CTabCOSPage::kManagerClassImage : CTabCOSPage::kClassImage);
        const QImage image = grid.data(grid.index(row, 0), Qt::DecorationRole).value<QImage>();
        EXPECT_EQ(image.size(), QSize(16, 16)) << index;
        EXPECT_EQ(image == grid.data(grid.index(page.RowOfClass(0), 0), Qt::DecorationRole).value<QImage>(), index < 62)
            << index;
        // Every setting column is bound to its class's node.
        for (int c = 1; c <= CTabCOSPage::kColumns; ++c)
            EXPECT_EQ(grid.GetCellNode(row, c), page.CellNode(index, c)) << index << " column " << c;
    }
    EXPECT_EQ(page.CellNode(0, CTabCOSPage::kColumns + 1), nullptr);
    EXPECT_EQ(page.CellNode(64, 1), nullptr);
    // The rows follow the names.
    for (int r = 0; r + 1 < page.Rows(); ++r)
        EXPECT_LE(controls::CompareCellTexts(controls::kSortNatural, grid.GetCellText(r, 1), grid.GetCellText(r + 1, 1)),
                  0)
            << r;
}

TEST_F(CosPageTest, TheColumnsAreTheSettingsInThreeGroups) {
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    CGridModel& grid = page.Grid();
    ASSERT_EQ(grid.GetColumnCount(), CTabCOSPage::kGridColumns);
    ASSERT_EQ(grid.GetColumnGroupCount(), CTabCOSPage::kGroups);
    EXPECT_EQ(grid.GetColumn(0).title, "#");
    EXPECT_EQ(grid.GetColumn(1).title, schema::GetTranslatedText("IDMessageTabCOSPage_04"));
    EXPECT_EQ(grid.GetColumn(8).title, schema::GetTranslatedText("IDNewMessageTabCOSPage00"));
    EXPECT_EQ(grid.GetColumn(34).title, schema::GetTranslatedText("IDMessageTabCOSPage_37"));
    for (int m = 0; m < grid.GetColumnCount(); ++m)
        EXPECT_EQ(grid.GetColumn(m).title.find("***"), std::string::npos) << m;
    EXPECT_EQ(grid.GetColumnGroupNames(),
              (std::vector<std::string>{schema::GetTranslatedText("IDMessageTabCOSPage_01"),
                                        schema::GetTranslatedText("IDMessageTabCOSPage_02"),
                                        schema::GetTranslatedText("IDMessageTabCOSPage_03")}));
    // One group shows beside the row number and the name; the current cell
    // goes back to the name.
    for (int group : {1, 2, 0}) {
        grid.SetCurrentCell(3, grid.columnCount() - 1, true);
        page.SelectColumnGroup(group);
        EXPECT_EQ(page.CurrentColumnGroup(), group);
        for (int m = 0; m < grid.GetColumnCount(); ++m) {
            const bool shown = m <= 1 || (m >= CTabCOSPage::kGroupFirst[group] && m <= CTabCOSPage::kGroupLast[group]);
            EXPECT_EQ(grid.DisplayColumnOfModel(m) >= 0, shown) << "group " << group << " column " << m;
        }
        int row = -1, display = -1;
        grid.GetCurrentCell(&row, &display);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(display, 1);
    }
    // Ctrl+Tab asks the owner for the next group.
    int asked = -1;
    page.onColumnGroupRequest = [&](int group) { asked = group; };
    EXPECT_EQ(grid.AskShowColumnGroup(1), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page.CurrentColumnGroup(), 0) << "the owner's tab selects it";
}

// A saved layout keeps its widths and its sort; the titles are the current
// language's. A layout an older console kept without column groups gets the
// page's groups; a layout of another shape gives the default columns.
TEST_F(CosPageTest, ASavedLayoutKeepsItsWidthsAndSortWithTheTitlesOfTheLanguage) {
    controls::CListColumnSettings old;
    for (int m = 0; m < CTabCOSPage::kGridColumns; ++m) {
        controls::ListColumnInfo c;
        c.title = m == 0 ? "#" : "Old title " + std::to_string(m);
        c.width = c.baseWidth = 60 + m;
        old.m_columns.push_back(c);
    }
    old.m_sortTitle = "#";
    old.m_sortAscending = false;
    ASSERT_TRUE(old.Save(controls::kLayoutSection, settingspages::kCosLayoutEntry));
    {
        CTabCOSPage page(context);
        CGridModel& grid = page.Grid();
        ASSERT_EQ(grid.GetColumnCount(), CTabCOSPage::kGridColumns);
        EXPECT_EQ(grid.GetColumnGroupCount(), CTabCOSPage::kGroups);
        for (int m = 0; m < CTabCOSPage::kGridColumns; ++m) EXPECT_EQ(grid.GetColumn(m).width, 60 + m) << m;
        EXPECT_EQ(grid.GetColumn(1).title, schema::GetTranslatedText("IDMessageTabCOSPage_04"));
        EXPECT_EQ(grid.GetColumn(20).title, schema::GetTranslatedText("IDMessageTabCOSPage_23"));
        ASSERT_TRUE(page.ActivatePage());
        EXPECT_EQ(grid.GetSortColumn(), 0);
        EXPECT_FALSE(grid.IsSortAscending());
        EXPECT_EQ(grid.GetCellText(0, 0), "64") << "by number, descending";
        for (int m = 0; m < grid.GetColumnCount(); ++m)
            EXPECT_EQ(grid.DisplayColumnOfModel(m) >= 0, m <= CTabCOSPage::kGroupLast[0]) << m;
        page.SelectColumnGroup(2);
        page.SaveLayout();
    }
    controls::CListColumnSettings saved;
    ASSERT_TRUE(saved.Load(controls::kLayoutSection, settingspages::kCosLayoutEntry));
    ASSERT_EQ(saved.m_columns.size(), static_cast<size_t>(CTabCOSPage::kGridColumns));
    EXPECT_EQ(saved.m_columns[20].group, 1);
    EXPECT_EQ(saved.m_columns[30].group, 2);
    EXPECT_EQ(saved.m_sortTitle, "#");

    // A layout of fewer columns is another list's.
    old.m_columns.resize(10);
    ASSERT_TRUE(old.Save(controls::kLayoutSection, settingspages::kCosLayoutEntry));
    CTabCOSPage page(context);
    ASSERT_EQ(page.Grid().GetColumnCount(), CTabCOSPage::kGridColumns);
    EXPECT_EQ(page.Grid().GetColumn(2).title, schema::GetTranslatedText("IDMessageTabCOSPage_05"));
    ASSERT_TRUE(page.ActivatePage());
    EXPECT_EQ(page.Grid().GetSortColumn(), 1) << "by name";
}

TEST_F(CosPageTest, EditsReachTheDocumentOnlyOnApply) {
    Seed();
    const std::vector<uint8_t> before = Stream(document);
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    ASSERT_TRUE(Type(page, 4, 1, "Sales staff"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page.ClassText(4, 1), "Sales staff");
    EXPECT_NE(NameOf(document, 4), "Sales staff");
    EXPECT_EQ(Stream(document), before);

    // A refusal from the validator leaves the cell as it was.
    context.validate = [](const CParametersNode*, std::string& text) {
        return text == "bad" ? std::string("refused") : std::string();
    };
    CTabCOSPage checked(context);
    ASSERT_TRUE(checked.ActivatePage());
    const std::string old = checked.ClassText(4, 1);
    EXPECT_FALSE(Type(checked, 4, 1, "bad"));
    CGridModel& grid = checked.Grid();
    EXPECT_EQ(grid.data(grid.index(0, 1), CGridModel::kValidationMessageRole).toString().toStdString(), "refused");
    EXPECT_EQ(checked.ClassText(4, 1), old);

    ASSERT_TRUE(page.ApplyPageData());
    EXPECT_EQ(NameOf(document, 4), "Sales staff");
    // Notification 102 makes the next show copy the document again.
    ASSERT_TRUE(Type(page, 5, 1, "Left behind"));
    page.OnPageNotify(nullptr, 102, 0);
    EXPECT_FALSE(page.Filled());
    ASSERT_TRUE(page.ActivatePage());
    EXPECT_EQ(page.Rows(), 64);
    EXPECT_EQ(page.ClassText(4, 1), "Sales staff");
    EXPECT_EQ(page.ClassText(5, 1), NameOf(document, 5));
}

// After a PBX change the page asks on cancel whether its classes go to the
// unit: Cancel keeps it open, No closes it unwritten, Yes copies the edits
// into the document and, on line, writes them (closing after a failed write too).
TEST_F(CosPageTest, ACancelAfterAPbxChangeAsksWhetherToWriteTheClasses) {
    struct Case {
        uint32_t changedByPbx;
        int answer;
        bool connected;
        int writeResult;
        bool closes;
        bool applied;
        int writes;
    } const cases[] = {
        {0, radurad::mb::kIdYes, true, 1, true, false, 0}, {1, radurad::mb::kIdCancel, true, 1, false, false, 0},
        {1, radurad::mb::kIdNo, true, 1, true, false, 0},  {1, radurad::mb::kIdYes, true, 1, true, true, 1},
        {1, radurad::mb::kIdYes, false, 1, true, true, 0}, {1, radurad::mb::kIdYes, true, 0, true, true, 1},
    };
    for (const Case& c : cases) {
        CosWorkingSet doc;
        context.document = &doc.Set();
        Seed();
        const std::vector<uint8_t> before = Stream(doc);
        std::vector<std::string> asked;
        int writes = 0;
        context.ask = [&](const std::string& text, uint32_t) {
            asked.push_back(text);
            return c.answer;
        };
        context.isConnected = [&] { return c.connected; };
        context.writeGroup = [&] {
            ++writes;
            return c.writeResult;
        };
        CTabCOSPage page(context);
        ASSERT_TRUE(page.ActivatePage());
        ASSERT_TRUE(Type(page, 4, 1, "Night shift"));
        page.SetChangedByPbx(c.changedByPbx);
        const std::string label = "mark " + std::to_string(c.changedByPbx) + ", answer " + std::to_string(c.answer) +
                                  (c.connected ? ", on line" : ", off line");
        EXPECT_EQ(page.ConfirmClosePage(), c.closes) << label;
        EXPECT_EQ(asked.size(), c.changedByPbx ? 1u : 0u) << label;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0], schema::GetTranslatedText("IDMsgTabCOSPage_cpp3")) << label;
            EXPECT_EQ(asked[0].find("***"), std::string::npos) << asked[0];
        }
        EXPECT_EQ(Stream(doc) != before, c.applied) << label;
        EXPECT_EQ(NameOf(doc, 4) == "Night shift", c.applied) << label;
        EXPECT_EQ(writes, c.writes) << label;
    }
}

TEST_F(CosPageTest, AnOpenSheetKeepsThePageAndItsClassFromOtherEdits) {
    std::vector<std::string> shown;
    context.ask = [&shown](const std::string& text, uint32_t) {
        shown.push_back(text);
        return radurad::mb::kIdOk;
    };
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    CGridModel& grid = page.Grid();
    std::vector<int> raised;
    page.onRaiseSheet = [&](int index) { raised.push_back(index); };

    // The sheet starts from what the row shows.
    ASSERT_TRUE(Type(page, 4, 1, "Typed first"));
    page.CommitClass(4);
    EXPECT_EQ(document.Count(), 0) << "the document waits for the apply";
    EXPECT_EQ(page.ClassTree(4)
                  ->GetChild(page.ClassTree(4)->GetRootItem(), 0)
                  ->GetParameterDescriptor()
                  ->GetValueAsString()
                  .str(),
              "Typed first");
    page.SheetOpened(4);
    EXPECT_TRUE(page.HasOpenEditors());

    // An edit of the class raises its sheet instead of opening an editor.
    const int row4 = page.RowOfClass(4), row5 = page.RowOfClass(5);
    grid.SetCurrentCell(row4, 1, true);
    EXPECT_FALSE(grid.BeginEditCheck(row4, 1));
    EXPECT_EQ(raised, std::vector<int>{4});
    grid.SetCurrentCell(row5, 1, true);
    EXPECT_TRUE(grid.BeginEditCheck(row5, 1));
    // Nor does a paste reach it (the sheet would overwrite it).
    ASSERT_TRUE(Type(page, 5, 1, "Pasted"));
    ASSERT_TRUE(grid.Copy());
    grid.SetCurrentCell(row4, 1, true);
    grid.Paste();
    EXPECT_EQ(page.ClassText(4, 1), "Typed first");

    EXPECT_FALSE(page.SavePageData());
    EXPECT_FALSE(page.ApplyPageData());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"));
    EXPECT_EQ(document.Count(), 0) << "nothing was handed on";

    // The sheet applies into the working copy's class; the row shows it and
    // the page then hands it on.
    CParametersTree* tree = page.ClassTree(4);
    ASSERT_NE(tree, nullptr);
    tree->GetChild(tree->GetRootItem(), 0)->GetParameterDescriptor()->SetValue("Night desk");
    const int before = changes;
    page.SheetApplied(4);
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(page.ClassText(4, 1), "Night desk");
    page.SheetClosed(4);
    EXPECT_FALSE(page.HasOpenEditors());
    EXPECT_TRUE(page.SavePageData());
    ASSERT_TRUE(page.ApplyPageData());
    ASSERT_EQ(document.Count(), 64);
    EXPECT_EQ(NameOf(document, 4), "Night desk");
    EXPECT_EQ(NameOf(document, 5), "Pasted");
    EXPECT_EQ(page.ClassTree(64), nullptr);
}

// One class at a time opens in a sheet: a current row and no selection over
// several rows.
TEST_F(CosPageTest, OneClassOpensAtATime) {
    CTabCOSPage page(context);
    EXPECT_FALSE(page.CanEditClass()) << "no rows yet";
    ASSERT_TRUE(page.ActivatePage());
    CGridModel& grid = page.Grid();
    ASSERT_TRUE(page.CanEditClass());
    grid.SetCurrentCell(2, 0, true);
    EXPECT_EQ(page.CurrentClass(), grid.GetItemId(2));
    EXPECT_TRUE(page.CanEditClass()) << "its own row selected";
    grid.SelectRows(2, 4, true);
    EXPECT_FALSE(page.CanEditClass());
    grid.ClearSelection();
    EXPECT_TRUE(page.CanEditClass());
}

}  // namespace
