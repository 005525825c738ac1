// The list model: shown columns, cell stores, ids across sorts and deletions.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <optional>
#include <string>

#include "console/controls/models/list_model.h"

namespace {

using namespace controls;

class controlsListModel : public ::testing::Test {
protected:
    void SetUp() override {
        model.AddColumn("No", 60, 1, true, kSortNumber);
        model.AddColumn("Name", 120, 0, true, kSortText);
        model.AddColumn("Hidden", 80, 0, false, kSortText);
        model.AddColumn("Fixed", 80, 0, true, kSortNone);
        model.ApplyColumnSettings();
        const char* rows[][3] = {{"3", "Carol", "c"}, {"1", "alice", "a"}, {"2", "Bob", "b"}, {"10", "Bob", "d"}};
        for (auto& r : rows) {
            const int row = model.InsertItem(r[0]);
            model.SetItemText(row, 1, r[1]);
            model.SetItemText(row, 2, r[2]);
        }
    }
    std::vector<std::string> Column(int m) const {
        std::vector<std::string> out;
        for (int r = 0; r < model.GetItemCount(); ++r) out.push_back(model.GetItemText(r, m));
        return out;
    }
    CAltExtListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(controlsListModel, ShowsVisibleColumnsAndKeepsHiddenTexts) {
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.ModelColumnOfDisplay(2), 3);
    EXPECT_EQ(model.DisplayColumnOfModel(2), -1);
    EXPECT_TRUE(model.ShowColumn(2, true));
    EXPECT_FALSE(model.ShowColumn(2, true));
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.index(0, 2).data().toString(), "c");  // the stored text, nobody asked
    EXPECT_EQ(model.GetVisibleColumnTitle(3), "Fixed");
    EXPECT_EQ(model.GetVisibleColumnTitle(9), "");
}

// A row inserted with an image shows that image of the list's images in
// front of its first column, also after a sort; no image for -1 or for an
// index the list does not hold, and none in the other columns.
TEST_F(controlsListModel, RowsShowTheirImageInTheFirstColumn) {
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    model.SetImageList({QIcon(red), QIcon(blue)});
    const int withImage = model.InsertItemWithImage("0", 1);
    const int beyond = model.InsertItemWithImage("20", 5);
    auto image = [&](int row, int display) { return model.index(row, display).data(Qt::DecorationRole); };
    ASSERT_TRUE(image(withImage, 0).canConvert<QIcon>());
    EXPECT_EQ(image(withImage, 0).value<QIcon>().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_FALSE(image(withImage, 1).isValid());
    EXPECT_FALSE(image(0, 0).isValid()) << "a row inserted without an image";
    EXPECT_FALSE(image(beyond, 0).isValid());
    const int id = model.GetItemId(withImage);
    const std::string no = "No";
    model.SortByColumn(&no);  // "0" comes first
    const int moved = model.GetRowOfItemId(id);
    ASSERT_EQ(moved, 0);
    EXPECT_EQ(model.GetItemText(moved, 0), "0");
    EXPECT_EQ(model.GetItemImage(moved), 1);
    EXPECT_TRUE(image(moved, 0).isValid());
    ASSERT_TRUE(model.SetItemImage(moved, -1));
    EXPECT_FALSE(image(moved, 0).isValid());
}

TEST_F(controlsListModel, AlternateRowsAreLightBlue) {
    EXPECT_EQ(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF, kEvenRowRgb);
    EXPECT_EQ(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF, kAltRowRgb);
}

TEST_F(controlsListModel, SortingByTitles) {
    QSignalSpy started(&model, &CAltExtListModel::sortStarting);
    const std::string no = "No", name = "Name", fixed = "Fixed";
    model.SortByColumn(&no);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "10"}));
    model.SortByColumn(&no);  // the same title flips the direction
    EXPECT_EQ(Column(0), (std::vector<std::string>{"10", "3", "2", "1"}));
    model.SortByColumn(&name);  // ties in Name are ordered by column 0
    EXPECT_EQ(Column(1), (std::vector<std::string>{"alice", "Bob", "Bob", "Carol"}));
    EXPECT_EQ(Column(0)[1], "2");
    EXPECT_EQ(model.GetSortColumn(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, CAltExtListModel::kSortArrowRole).toInt(), 1);
    model.SortByColumn(&fixed);  // not sortable: remembered, nothing moves
    EXPECT_EQ(Column(1), (std::vector<std::string>{"alice", "Bob", "Bob", "Carol"}));
    EXPECT_EQ(model.GetSortColumn(), 2);
    EXPECT_EQ(started.count(), 3);
}

// A day-and-month column (the holidays' start dates) sorts by month and day;
// the list's "not set" text goes after every date, and first when descending.
TEST(controlsListModelDayMonth, DatesNotSetGoLast) {
    CAltExtListModel model;
    model.notSetText = "Not set";
    model.AddColumn("Name", 120);
    model.AddColumn("Start", 80, 0, true, kSortDayMonth);
    model.ApplyColumnSettings();
    const char* rows[][2] = {
        {"Harvest", "20 Nov"}, {"Undated", "Not set"}, {"Candles", "3 Feb"}, {"New Year", "1 Jan"}};
    for (auto& r : rows) model.SetItemText(model.InsertItem(r[0]), 1, r[1]);
    const auto names = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < model.GetItemCount(); ++r) out.push_back(model.GetItemText(r, 0));
        return out;
    };
    const std::string start = "Start";
    model.SortByColumn(&start);
    EXPECT_EQ(names(), (std::vector<std::string>{"New Year", "Candles", "Harvest", "Undated"}));
    model.SortByColumn(&start);
    EXPECT_EQ(names(), (std::vector<std::string>{"Undated", "Harvest", "Candles", "New Year"}));
}

TEST_F(controlsListModel, IdsFollowRowsAndRenumberOnDelete) {
    const std::string no = "No";
    model.SortByColumn(&no);
    // "1" was inserted second (id 1) and is now first.
    EXPECT_EQ(model.GetItemId(0), 1);
    EXPECT_EQ(model.GetRowOfItemId(1), 0);
    EXPECT_EQ(model.GetRowOfItemId(0), 2);
    ASSERT_TRUE(model.DeleteItem(model.GetRowOfItemId(1)));
    // Ids of rows inserted later move down by one.
    EXPECT_EQ(model.GetItemText(model.GetRowOfItemId(1), 0), "2");
    EXPECT_EQ(model.GetItemText(model.GetRowOfItemId(2), 0), "10");
    EXPECT_EQ(model.GetItemText(model.GetRowOfItemId(0), 0), "3");
    EXPECT_EQ(model.GetRowOfItemId(3), -1);
    EXPECT_EQ(model.GetItemId(7), -1);
    EXPECT_FALSE(model.DeleteItem(7));
}

TEST_F(controlsListModel, CallbackTextsAreAskedBeforeASort) {
    CAltExtListModel lazy;
    lazy.AddColumn("Key", 60, 0, true, kSortText);
    lazy.ApplyColumnSettings();
    int asked = 0;
    lazy.textRequest = [&](int row, int) {
        ++asked;
        return std::string(1, static_cast<char>('z' - row));
    };
    for (int i = 0; i < 3; ++i) lazy.InsertItem({}, true);
    const std::string key = "Key";
    lazy.SortByColumn(&key);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(lazy.GetItemText(0, 0), "x");
    EXPECT_EQ(lazy.GetItemId(0), 2);
}

TEST_F(controlsListModel, ColumnGroupsShowTogether) {
    CAltExtListModel grouped;
    grouped.AddColumn("Always", 60);
    const int g = grouped.AddColumnGroup();
    grouped.AddColumn("G1", 60, 0, false);
    grouped.AddColumn("G2", 60, 0, false);
    grouped.CloseColumnGroups();
    grouped.ApplyColumnSettings();
    EXPECT_EQ(grouped.GetColumnGroupCount(), 1);
    grouped.SelectColumnGroup(g, true);
    EXPECT_EQ(grouped.columnCount(), 3);
    EXPECT_EQ(grouped.GetCurrentColumnGroup(), g);
    grouped.SelectColumnGroup(g, false);
    EXPECT_EQ(grouped.columnCount(), 1);
    EXPECT_EQ(grouped.GetCurrentColumnGroup(), -1);
    grouped.SelectColumnGroup(5, true);  // no such group
    EXPECT_EQ(grouped.columnCount(), 1);
}

TEST_F(controlsListModel, WidthsNeverBelowTheMinimumAndUserResizeFixesThem) {
    CAltExtListModel m;
    m.AddColumn("Narrow", 10);
    m.AddColumn("Wide", 300);
    m.ApplyColumnSettings();
    EXPECT_EQ(m.GetColumn(0).width, kMinColumnWidth);
    m.FitColumnsToWidth(702);
    EXPECT_EQ(m.GetColumn(0).width + m.GetColumn(1).width, 700);
    m.ColumnResizedByUser(1, 20);
    EXPECT_FALSE(m.IsFitToWindow());
    EXPECT_EQ(m.GetColumn(1).width, kMinColumnWidth);
    EXPECT_TRUE(m.GetColumn(0).fixedWidth);
}

}  // namespace

namespace {

// The unit's texts are bytes of one code page (Windows-1252): a character of
// it is one byte, one outside it is refused, and bytes an older version
// stored as UTF-8 still read as the text they were.
TEST(controlsUnitText, TextsAreBytesOfTheUnitsCodePage) {
    struct Case {
        const char16_t* text;
        std::optional<std::string> bytes;
        char16_t refused;
    };
    const Case cases[] = {
        {u"Miller", "Miller", 0},
        {u"Ren\u00e9e Gro\u00df", "Ren\xE9" "e Gro\xDF", 0},
        {u"\u20ac 5 \u2013 \u0152uvre \u017e", "\x80 5 \x96 \x8Cuvre \x9E", 0},
        {u"Gro\u00df-\u0418\u0432\u0430\u043d\u043e\u0432", std::nullopt, u'\u0418'},
        {u"Caf\u00e9 \u03b1", std::nullopt, u'\u03b1'},
        {u"\u0081", std::nullopt, u'\u0081'},  // a byte Windows-1252 leaves without a character
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QChar refused;
        EXPECT_EQ(controls::ToUnitBytes(text, &refused), c.bytes) << text.toStdString();
        if (c.bytes) {
            EXPECT_EQ(controls::FromDisplayText(text), *c.bytes);
            EXPECT_EQ(controls::ToDisplayText(*c.bytes), text) << "read back as it was typed";
        } else {
            EXPECT_EQ(refused, QChar(c.refused)) << text.toStdString();
        }
    }
    // A name an older version stored in UTF-8 is still shown as it was.
    EXPECT_EQ(controls::ToDisplayText("Gro\xC3\x9F"), QString::fromUtf16(u"Gro\u00df"));
}

}  // namespace
