// The navigation bar: geometry, hit testing, clicks with the owner's refusal,
// folders, scrolling, dragging and renaming through its model and, offscreen,
// through mouse and key events on the widget; the selection bar's eight pages.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/controls/models/out_bar.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/controls/qt/selection_bar.h"
#include "console/shell/shell_text.h"

namespace {

using namespace controls;

QApplication& App() {
    static int argc = 1;
    static char name[] = "out_bar_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Recorder {
    std::vector<std::pair<int, intptr_t>> codes;
    intptr_t refuseClick = 0;
    intptr_t acceptEdits = 1;
    OutBarNotifyInfo last;
    COutBarModel::Notify notify() {
        return [this](int code, intptr_t param, OutBarNotifyInfo* info) -> intptr_t {
            codes.emplace_back(code, param);
            if (info) last = *info;
            if (code == OBN_ITEM_CLICKING) return refuseClick;
            if (code == OBN_ITEM_EDITED || code == OBN_FOLDER_EDITED || code == OBN_ITEM_DRAGGED) return acceptEdits;
            return 0;
        };
    }
};

// A bar of fixed measures: 32×32 images, labels 13 pixels high.
COutBarModel Bar(int items, int height = 400, uint32_t folderValue = 1) {
    COutBarModel m;
    m.SetMeasure([](const COutBarItem&, bool) { return QSize(32, 32); },
                 [](const std::string& t, bool, int) { return QSize(static_cast<int>(t.size()) * 6, 13); });
    m.SetClientRect(QRect(0, 0, 120, height));
    m.AppendFolder("Folder", folderValue);
    for (int i = 0; i < items; ++i) m.InsertFolderItem(0, -1, "Item " + std::to_string(i), i, 0);
    return m;
}

std::vector<std::string> Texts(const COutBarModel& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.GetItemCount(); ++i) out.push_back(m.GetItemText(i));
    return out;
}

TEST(OutBarModel, GeometryOfHeadersItemsAndArrows) {
    COutBarModel m = Bar(3);
    m.AppendFolder("Second", 1);
    m.AppendFolder("Third", 1);
    // Open folder 0 at the top, the others at the bottom.
    EXPECT_EQ(m.FolderRect(0), QRect(0, -1, 120, 22));
    EXPECT_EQ(m.FolderRect(1), QRect(0, 400 - 44, 120, 22));
    EXPECT_EQ(m.FolderRect(2), QRect(0, 400 - 22, 120, 22));
    EXPECT_EQ(m.ItemsArea(), QRect(0, 21, 120, 400 - 44 - 21));
    // Whole item: 32 + 13 + gap 3 + spacing 8 = 56 high; each next item 8 lower.
    EXPECT_EQ(m.ItemSize(0, 3), QSize(36, 56));  // the label is wider than the image
    EXPECT_EQ(m.ItemRect(0), QRect(0, 21 + 5, 120, 56));
    EXPECT_EQ(m.ItemRect(1).top(), 21 + 64 + 5);
    EXPECT_EQ(m.IconRect(1), QRect((120 - 32) / 2, 21 + 64 + 8 - 3, 32, 33));
    int index = -1;
    EXPECT_EQ(m.HitTest(m.IconRect(1).center(), index), OBHT_ITEM);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(m.HitTest(QPoint(60, 400 - 30), index), OBHT_FOLDER);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(m.HitTest(QPoint(2, 300), index), OBHT_NOTHING);
    EXPECT_FALSE(m.UpArrowShown());
    EXPECT_FALSE(m.DownArrowShown());
}

TEST(OutBarModel, ClicksAskTheOwnerFirst) {
    COutBarModel m = Bar(8);
    Recorder r;
    m.SetNotify(r.notify());
    EXPECT_TRUE(m.ClickItem(3));
    EXPECT_EQ(m.GetSelectedItem(), 3);
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_ITEM_CLICKING, 3}, {OBN_ITEM_CLICK, 3}}));
    r.codes.clear();
    r.refuseClick = 1;
    EXPECT_FALSE(m.ClickItem(5));
    EXPECT_EQ(m.GetSelectedItem(), 3);
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_ITEM_CLICKING, 5}}));
    // Up and Down select without asking.
    r.codes.clear();
    EXPECT_TRUE(m.OnKey(COutBarModel::Key::Down, false));
    EXPECT_EQ(m.GetSelectedItem(), 4);
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_ITEM_CLICK, 4}}));
    m.SetSelectedItem(7);
    EXPECT_FALSE(m.OnKey(COutBarModel::Key::Down, false));
}

TEST(OutBarModel, InertFolderAndFolderKeys) {
    COutBarModel inert = Bar(2, 400, 0);
    Recorder r;
    inert.SetNotify(r.notify());
    inert.SelectFolder(0);
    EXPECT_TRUE(inert.OnKey(COutBarModel::Key::Tab, false));  // consumed, nothing opens
    EXPECT_TRUE(inert.OnKey(COutBarModel::Key::CtrlPageDown, false));
    EXPECT_FALSE(inert.OnKey(COutBarModel::Key::Tab, true));  // in a dialog Tab moves on
    EXPECT_TRUE(r.codes.empty());

    COutBarModel m = Bar(2);
    m.AppendFolder("Inert", 0);
    m.AppendFolder("Third", 1);
    m.SetNotify(r.notify());
    m.SelectFolder(1);  // inert: ignored
    EXPECT_EQ(m.GetSelectedFolder(), 0);
    m.OnKey(COutBarModel::Key::CtrlPageDown, false);
    EXPECT_EQ(m.GetSelectedFolder(), 2);
    // Code 5, then code 1 for item 0 (posted; here sent at once).
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_FOLDER_CHANGED, 2}, {OBN_ITEM_CLICK, 0}}));
    m.OnKey(COutBarModel::Key::CtrlPageDown, false);  // wraps past the inert one
    EXPECT_EQ(m.GetSelectedFolder(), 0);
    m.OnKey(COutBarModel::Key::CtrlPageUp, false);
    EXPECT_EQ(m.GetSelectedFolder(), 2);
    m.OnKey(COutBarModel::Key::Tab, false);  // Tab does not wrap
    EXPECT_EQ(m.GetSelectedFolder(), 2);
}

TEST(OutBarModel, ScrollingShowsTheArrowsUntilTheLastItemFits) {
    COutBarModel m = Bar(8, 200);
    EXPECT_FALSE(m.UpArrowShown());
    EXPECT_TRUE(m.DownArrowShown());
    int scrolled = 0;
    while (m.ScrollDown()) ++scrolled;
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(m.UpArrowShown());
    EXPECT_FALSE(m.DownArrowShown());
    EXPECT_EQ(m.VisibleRange().second, 7);
    int index = -1;
    EXPECT_EQ(m.HitTest(m.UpArrowRect().center(), index), OBHT_UP_ARROW);
    while (m.ScrollUp()) {}
    EXPECT_EQ(m.FirstVisibleItem(), 0);
}

TEST(OutBarModel, DraggingMovesItemsWhenTheOwnerAgrees) {
    struct Case {
        int from, position;
        intptr_t answer;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {0, 2, 1, {"Item 1", "Item 0", "Item 2", "Item 3"}},  // onto a later item j: j − 1
        {3, 1, 1, {"Item 0", "Item 3", "Item 1", "Item 2"}},
        {1, 4, 1, {"Item 0", "Item 2", "Item 3", "Item 1"}},  // below the last: the end
        {0, 2, 0, {"Item 0", "Item 1", "Item 2", "Item 3"}},  // refused
    };
    for (const Case& c : cases) {
        COutBarModel m = Bar(4);
        Recorder r;
        r.acceptEdits = c.answer;
        m.SetNotify(r.notify());
        m.DropItem(c.from, c.position);
        EXPECT_EQ(Texts(m), c.order) << c.from << " to " << c.position;
        EXPECT_EQ(r.last.item, c.from);
        EXPECT_EQ(r.last.folder, 0);
    }
    COutBarModel m = Bar(4);
    const QRect last = m.ItemRect(3);
    EXPECT_EQ(m.DropPosition(m.IconRect(2).center()), 2);
    EXPECT_EQ(m.DropPosition(QPoint(60, last.bottom() + 10)), 4);
}

TEST(OutBarModel, RenamesAreOfferedToTheOwner) {
    COutBarModel m = Bar(2);
    Recorder r;
    m.SetNotify(r.notify());
    EXPECT_TRUE(m.CommitRename(2, 1, "Renamed"));
    EXPECT_EQ(m.GetItemText(1), "Renamed");
    EXPECT_EQ(r.last.index, 1);
    EXPECT_EQ(r.last.text, "Renamed");
    EXPECT_FALSE(m.CommitRename(2, 1, ""));  // an emptied text changes nothing
    r.acceptEdits = 0;
    EXPECT_FALSE(m.CommitRename(3, 0, "Folder B"));
    EXPECT_EQ(m.Folder(0)->name, "Folder");
}

class OutBarWidget : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

TEST_F(OutBarWidget, MouseClickDragAndRename) {
    CGfxOutBarCtrl bar;
    Recorder r;
    bar.SetNotify(r.notify());
    bar.resize(120, 400);
    bar.AppendFolder("Folder", 1);
    for (int i = 0; i < 4; ++i) bar.InsertFolderItem(0, -1, "Item " + std::to_string(i), -1, 0);
    bar.ModifyFlags(0, OutBarFlag::kDragItems);
    bar.show();
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());

    // Press, move off and back, release on the item: a click.
    const QPoint item2 = m.LabelRect(2).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, item2);
    QTest::mouseMove(&bar, m.LabelRect(1).center());
    QTest::mouseMove(&bar, item2);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, item2);
    EXPECT_EQ(bar.GetSelectedItem(), 2);
    // Released elsewhere without dragging: nothing.
    r.codes.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, m.LabelRect(0).center());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, m.LabelRect(1).center());
    EXPECT_TRUE(r.codes.empty());

    // Drag item 0 below the last item.
    const QPoint below(60, m.ItemRect(3).bottom() + 20);
    QTest::mousePress(&bar, Qt::LeftButton, {}, m.LabelRect(0).center());
    QTest::mouseMove(&bar, QPoint(60, m.ItemsArea().bottom() - 2));
    QTest::mouseMove(&bar, below);
    EXPECT_EQ(bar.DropMark(), 4);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, below);
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "Item 0"}));

    // Rename an item with the keyboard; Escape cancels the next one.
    bar.StartItemRename(1);
    ASSERT_NE(bar.RenameEdit(), nullptr);
    bar.RenameEdit()->selectAll();
    QTest::keyClicks(bar.RenameEdit(), "Two");
    QTest::keyClick(bar.RenameEdit(), Qt::Key_Return);
    EXPECT_EQ(m.GetItemText(1), "Two");
    bar.StartFolderRename(0);
    QTest::keyClicks(bar.RenameEdit(), "X");
    QTest::keyClick(bar.RenameEdit(), Qt::Key_Escape);
    EXPECT_EQ(m.Folder(0)->name, "Folder");
    QCoreApplication::processEvents();
}

TEST_F(OutBarWidget, HoldingTheDownArrowScrollsToTheEnd) {
    CGfxOutBarCtrl bar;
    bar.resize(120, 200);
    bar.AppendFolder("Folder", 1);
    for (int i = 0; i < 8; ++i) bar.InsertFolderItem(0, -1, "Item", -1, 0);
    bar.show();
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());
    ASSERT_TRUE(m.DownArrowShown());
    QTest::mousePress(&bar, Qt::LeftButton, {}, m.DownArrowRect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.DownArrowShown(); }, 5000));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, m.DownArrowRect().center());
    EXPECT_TRUE(m.UpArrowShown());
    if (const char* dir = std::getenv("VP_TEST_OUTPUT")) bar.grab().save(QString(dir) + "/out_bar_scrolled.png");
}

TEST_F(OutBarWidget, SelectionBarLeadsToTheEightPagesAndAsksFirst) {
    radurad::SetTextLookup([](const std::string&, const std::string& key) { return "<" + key + ">"; });
    CSelectionBar sel;
    sel.resize(140, 600);
    sel.show();
    CGfxOutBarCtrl* bar = sel.navigationBar();
    ASSERT_EQ(bar->GetItemCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bar->GetItemText(i), std::string("<") + kSelectionBarItemKeys[i] + ">");
    EXPECT_EQ(bar->Model().Folder(0)->name, "<IDS_SelectionBar_cpp_Caption>");
    EXPECT_EQ(bar->GetSelectedItem(), -1);  // the inert folder was not opened again

    std::vector<int> shown;
    bool refuse = false;
    sel.showPage = [&](int page) { shown.push_back(page); };
    sel.currentPageRefusesLeave = [&] { return refuse; };
    QCoreApplication::processEvents();
    COutBarModel& m = bar->Model();
    m.SetClientRect(bar->rect());
    // No images here: the labels are what the user clicks.
    for (int i = 0; i < 8; ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, m.LabelRect(i).center());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    refuse = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, m.LabelRect(2).center());
    EXPECT_EQ(shown.size(), 8u);
    EXPECT_EQ(bar->GetSelectedItem(), 7);
    // The inert header reacts to nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, m.FolderRect(0).center());
    EXPECT_EQ(shown.size(), 8u);

    // Escape gives the focus to the active document window.
    QWidget doc;
    doc.setFocusPolicy(Qt::StrongFocus);
    doc.show();
    sel.activeDocumentWindow = [&] { return &doc; };
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.hasFocus() || !QApplication::focusWidget(); }, 1000));

    radurad::SetTextLookup([](const std::string&, const std::string& key) { return "[" + key + "]"; });
    sel.ApplyTexts();
    EXPECT_EQ(bar->GetItemText(5), "[IDS_SelectionBar_cpp_HW]");
    EXPECT_EQ(bar->Model().GetItemImage(5), 5);
    radurad::SetTextLookup({});
}

}  // namespace
