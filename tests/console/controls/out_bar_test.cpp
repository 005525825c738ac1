// The navigation bar: geometry, hit testing, clicks with the owner's refusal,
// folders, scrolling, dragging and renaming through its model and, offscreen,
// through mouse and key events on the widget; the selection bar's eight pages.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "console/controls/models/out_bar.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/controls/qt/selection_bar.h"
#include "console/common/shell_text.h"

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

// A bar scrolled to its end and then made taller brings down the items
// hidden above for as long as the last item still ends inside the bar: no
// blank space stays below it while an item is hidden above.
TEST(OutBarModel, ATallerBarBringsBackTheItemsHiddenAbove) {
    const int growths[] = {0, 30, 64, 130, 1000};
    for (int growth : growths) {
        SCOPED_TRACE(growth);
        COutBarModel m = Bar(8, 200);
        while (m.ScrollDown()) {}
        const int scrolled = m.FirstVisibleItem();
        ASSERT_GT(scrolled, 2);
        m.SetClientRect(QRect(0, 0, 120, 200 + growth));
        EXPECT_FALSE(m.DownArrowShown()) << "the last item still shows";
        EXPECT_LE(m.FirstVisibleItem(), scrolled);
        if (m.FirstVisibleItem() > 0) {
            COutBarModel up = m;
            ASSERT_TRUE(up.ScrollUp());
            EXPECT_TRUE(up.DownArrowShown()) << "one more item would not fit above";
        }
        if (growth == 0) EXPECT_EQ(m.FirstVisibleItem(), scrolled);
        if (growth == 1000) EXPECT_EQ(m.FirstVisibleItem(), 0);
    }
    // Made smaller, a bar keeps its first item and shows the down arrow.
    COutBarModel m = Bar(8, 300);
    ASSERT_TRUE(m.ScrollDown());
    m.SetClientRect(QRect(0, 0, 120, 150));
    EXPECT_EQ(m.FirstVisibleItem(), 1);
    EXPECT_TRUE(m.DownArrowShown());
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

TEST(OutBarModel, FolderSlideStepsTravelOneHeaderAStep) {
    struct Case {
        int from, to, delay;
        int first, last;  // header tops of the first and the last step
        size_t steps;
    };
    // Three folders in 120×400 with 22-pixel headers: folder 2's header sits
    // at 378 while folder 0 or 1 is open and at 43 while it is open itself.
    const Case cases[] = {
        {0, 2, 10, 378 - 22, 43, 16},  // 335 pixels up: 15 whole steps and a last short one
        {2, 0, 10, 43 + 22, 378, 16},  // the old header moves down
        {0, 1, 10, 356 - 22, 21, 16},  // folder 1's header: 356 → 21
        {1, 1, 10, 0, 0, 0},           // nothing moves
        {0, 2, -1, 0, 0, 0},           // a negative delay: no slide
        {0, 5, 10, 0, 0, 0},           // no such folder
    };
    for (const Case& c : cases) {
        const std::vector<OutBarSlideStep> steps =
            FolderSlideSteps(QRect(0, 0, 120, 400), 3, 22, c.from, c.to, c.delay);
        ASSERT_EQ(steps.size(), c.steps) << c.from << " to " << c.to;
        if (steps.empty()) continue;
        EXPECT_EQ(steps.front().headerTop, c.first);
        EXPECT_EQ(steps.back().headerTop, c.last);
        for (size_t i = 0; i < steps.size(); ++i) {
            // The first half waits the delay, the rest a tenth of it.
            EXPECT_EQ(steps[i].waitMs, i < steps.size() / 2 ? c.delay : c.delay / 10) << i;
            if (i > 0) EXPECT_LE(std::abs(steps[i].headerTop - steps[i - 1].headerTop), 22);
        }
    }
}

TEST(OutBarModel, SelectedItemAnimationCycle) {
    // Twelve ticks a cycle, -1 after 10; the image moves on ticks 0 and 2 only.
    int tick = 0;
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) seen.push_back(tick = NextItemAnimationTick(tick));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 0}));
    const std::pair<int, QPoint> offsets[] = {{-1, {0, 0}}, {0, {-1, 1}}, {1, {0, 0}}, {2, {1, 1}},
                                              {3, {0, 0}},  {4, {0, 0}},  {10, {0, 0}}};
    for (const auto& [t, offset] : offsets) EXPECT_EQ(ItemAnimationOffset(t), offset) << t;

    COutBarModel m = Bar(8, 200);
    EXPECT_FALSE(m.AdvanceItemAnimation());  // nothing selected: the tick stays
    m.itemAnimationPeriod = 100;
    m.SetSelectedItem(1);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(m.AdvanceItemAnimation());
    EXPECT_EQ(m.ItemAnimationTick(), 0);
    EXPECT_EQ(m.SelectedItemOffset(), QPoint(-1, 1));
    // Scrolled past the selected item: it is drawn at rest.
    m.ScrollDown();
    m.ScrollDown();
    EXPECT_FALSE(m.SelectedItemFullyVisible());
    EXPECT_EQ(m.SelectedItemOffset(), QPoint(0, 0));
    m.itemAnimationPeriod = 0;
    m.ScrollUp();
    m.ScrollUp();
    EXPECT_EQ(m.SelectedItemOffset(), QPoint(0, 0));
}

TEST(OutBarModel, NextFolderButtonCursorsAndContextTargets) {
    COutBarModel m = Bar(3);
    m.AppendFolder("Second", 1);
    m.AppendFolder("Inert", 0);
    m.SelectFolder(0);
    ASSERT_EQ(m.NextFolderTarget(), 0);
    const QRect header = m.FolderRect(0);
    const QPoint right(header.right() - 4, header.center().y());
    int index = -1;
    // Without a next-folder image the whole header is the folder's.
    EXPECT_EQ(m.HitTest(right, index), OBHT_FOLDER);
    m.nextFolderIconWidth = 16;
    EXPECT_EQ(m.HitTest(right, index), OBHT_NEXT_FOLDER);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(m.NextFolderButtonRect().contains(right));
    EXPECT_EQ(m.HitTest(QPoint(header.right() - 40, header.center().y()), index), OBHT_FOLDER);

    struct Case {
        QPoint point;
        OutBarCursor cursor;
        int kind, target;
    };
    const Case cases[] = {
        {right, OutBarCursor::NextFolder, 0, 0},
        {header.center(), OutBarCursor::Folder, 0, 0},
        {m.FolderRect(1).center(), OutBarCursor::Folder, 0, 1},
        {m.FolderRect(2).center(), OutBarCursor::Arrow, 0, 2},  // inert: no hand
        {m.IconRect(1).center(), OutBarCursor::Arrow, 1, 1},
        {QPoint(2, m.ItemsArea().bottom() - 2), OutBarCursor::Arrow, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.CursorAt(c.point), c.cursor) << c.point.x() << "," << c.point.y();
        const OutBarContextTarget t = m.ContextTargetAt(c.point);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.index, c.target);
    }
    // The last folder carries no button.
    m.RemoveFolder(2);
    m.SelectFolder(1);
    EXPECT_EQ(m.NextFolderTarget(), -1);
    EXPECT_TRUE(m.NextFolderButtonRect().isEmpty());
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

// A rename ends with Enter, Escape or a click elsewhere. Enter and Escape
// give the focus back to the bar; a click on another field leaves it in that
// field, and what is typed next lands there.
TEST_F(OutBarWidget, RenameLeavesTheFocusWhereTheUserPutsIt) {
    struct Case {
        const char* how;
        Qt::Key key;  // Qt::Key_unknown: a click on the field
        const char* label;
        bool barFocused;
    } const cases[] = {
        {"click on the field", Qt::Key_unknown, "Two", false},
        {"Enter", Qt::Key_Return, "Two", true},
        {"Escape", Qt::Key_Escape, "Item 1", true},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* bar = new CGfxOutBarCtrl(&window);
        bar->setGeometry(0, 0, 120, 400);
        auto* field = new QLineEdit(&window);
        field->setGeometry(130, 10, 100, 24);
        Recorder r;
        bar->SetNotify(r.notify());
        bar->AppendFolder("Folder", 1);
        for (int i = 0; i < 3; ++i) bar->InsertFolderItem(0, -1, "Item " + std::to_string(i), -1, 0);
        window.resize(240, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.how;
        COutBarModel& m = bar->Model();
        m.SetClientRect(bar->rect());

        bar->StartItemRename(1);
        ASSERT_NE(bar->RenameEdit(), nullptr) << c.how;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar->RenameEdit(); }, 2000)) << c.how;
        bar->RenameEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "Two");
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 12));
        else
            QTest::keyClick(QApplication::focusWidget(), c.key);
        QApplication::processEvents();
        EXPECT_EQ(bar->RenameEdit(), nullptr) << c.how;
        EXPECT_EQ(m.GetItemText(1), c.label) << c.how;
        ASSERT_NE(QApplication::focusWidget(), nullptr) << c.how;
        EXPECT_EQ(QApplication::focusWidget(), c.barFocused ? static_cast<QWidget*>(bar) : field) << c.how;
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        EXPECT_EQ(field->text(), c.barFocused ? QString() : QStringLiteral("abc")) << c.how;
    }
}

// The bar measures its labels once; after a change of font, width, text or
// view its items stand where they stand in a bar made that way.
TEST_F(OutBarWidget, ItemsFollowFontWidthTextAndViewChanges) {
    // Long enough to wrap in the large view.
    const std::string text = "Class of Service and Port Settings";
    const auto make = [&](CGfxOutBarCtrl& bar) {
        bar.resize(120, 400);
        bar.AppendFolder("Folder", 1);
        for (int i = 0; i < 3; ++i) bar.InsertFolderItem(0, -1, text, -1, 0);
    };
    const auto geometry = [](CGfxOutBarCtrl& bar) {
        COutBarModel& m = bar.Model();
        m.SetClientRect(bar.rect());
        std::vector<QRect> rects;
        for (int i = 0; i < m.GetItemCount(); ++i) {
            rects.push_back(m.ItemRect(i));
            rects.push_back(m.LabelRect(i));
        }
        return rects;
    };
    QFont big = QApplication::font();
    big.setPixelSize(24);
    struct Case {
        const char* change;
        std::function<void(CGfxOutBarCtrl&)> apply;
    };
    const Case cases[] = {
        {"font", [&big](CGfxOutBarCtrl& bar) { bar.setFont(big); }},
        {"width", [](CGfxOutBarCtrl& bar) { bar.resize(70, 400); }},
        {"text", [](CGfxOutBarCtrl& bar) { bar.SetItemText(0, "Mailboxes"); }},
        {"view", [](CGfxOutBarCtrl& bar) { bar.Model().SetSmallIconView(true); }},
    };
    for (const Case& c : cases) {
        CGfxOutBarCtrl changed;
        make(changed);
        changed.show();
        const std::vector<QRect> before = geometry(changed);
        changed.grab();  // painted as it was
        c.apply(changed);
        CGfxOutBarCtrl fresh;
        make(fresh);
        c.apply(fresh);
        const std::vector<QRect> after = geometry(changed);
        EXPECT_NE(after, before) << c.change;
        EXPECT_EQ(after, geometry(fresh)) << c.change;
    }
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
    // Another view starts again from the first item.
    bar.SetSmallIconView(true);
    EXPECT_EQ(m.FirstVisibleItem(), 0);
    EXPECT_FALSE(m.UpArrowShown());
}

// A strip of solid 32×32 images in distinct colours.
QImage Strip(int images) {
    QImage strip(32 * images, 32, QImage::Format_ARGB32);
    for (int i = 0; i < images; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) strip.setPixelColor(32 * i + x, y, QColor::fromHsv(i * 40 % 360, 255, 200));
    return strip;
}

void SaveShot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("VP_TEST_OUTPUT")) w.grab().save(QString(dir) + "/" + name);
}

TEST_F(OutBarWidget, FolderSlideRunsOnItsTimerAndEndsInTheNewFolder) {
    CGfxOutBarCtrl bar;
    Recorder r;
    bar.SetNotify(r.notify());
    bar.resize(120, 300);
    bar.SetImageList(Strip(4), 2);
    for (const char* name : {"One", "Two", "Three"}) {
        const int f = bar.AppendFolder(name, 1);
        for (int i = 0; i < 3; ++i)
            bar.InsertFolderItem(f, -1, std::string(name) + " " + std::to_string(i), i + f % 2, 0);
    }
    bar.ModifyFlags(0, OutBarFlag::kAnimateFolders);
    bar.SetFolderStepDelay(15);
    bar.show();
    bar.SelectFolder(0);
    ASSERT_FALSE(bar.Sliding());  // already open: nothing moves
    QCoreApplication::processEvents();
    r.codes.clear();

    bar.SelectFolder(2);
    ASSERT_TRUE(bar.Sliding());
    // The owner hears of the new folder at once; input waits for the slide.
    EXPECT_EQ(bar.GetSelectedFolder(), 2);
    const QPoint item = bar.Model().IconRect(1).center();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, item);
    EXPECT_EQ(bar.GetSelectedItem(), 0);
    QTest::qWait(60);
    if (bar.Sliding()) SaveShot(bar, "out_bar_slide_midway.png");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.Sliding(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_FOLDER_CHANGED, 2}, {OBN_ITEM_CLICK, 0}}));
    // At rest the bar paints the new folder as a bar that opened it without a slide.
    CGfxOutBarCtrl still;
    still.resize(bar.size());
    still.SetImageList(Strip(4), 2);
    for (const char* name : {"One", "Two", "Three"}) {
        const int f = still.AppendFolder(name, 1);
        for (int i = 0; i < 3; ++i)
            still.InsertFolderItem(f, -1, std::string(name) + " " + std::to_string(i), i + f % 2, 0);
    }
    still.SetFolderStepDelay(-1);
    still.show();
    still.SelectFolder(2);
    EXPECT_FALSE(still.Sliding());
    EXPECT_EQ(bar.grab().toImage(), still.grab().toImage());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, item);
    EXPECT_EQ(bar.GetSelectedItem(), 1);

    // Back up: the old header moves down; a negative delay opens at once.
    bar.SelectFolder(0);
    EXPECT_TRUE(bar.Sliding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.Sliding(); }, 5000));
    bar.SetFolderStepDelay(-1);
    bar.SelectFolder(1);
    EXPECT_FALSE(bar.Sliding());
    EXPECT_EQ(bar.GetSelectedFolder(), 1);
}

TEST_F(OutBarWidget, SelectedItemAnimationMovesTheImage) {
    CGfxOutBarCtrl bar;
    bar.resize(120, 400);
    bar.SetImageList(Strip(3), 2);
    bar.AppendFolder("Folder", 1);
    for (int i = 0; i < 3; ++i) bar.InsertFolderItem(0, -1, "Item " + std::to_string(i), i, 0);
    bar.ModifyFlags(OutBarFlag::kSelectedFrame, 0);  // no frame around the icon here
    bar.show();
    bar.SelectFolder(0);
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());
    bar.SetSelectedItem(1);
    // A period long enough that the test steps the animation itself.
    bar.SetSelectedItemAnimation(1000000);
    const QRect icon = m.IconRect(1);
    const QRgb colour = QColor::fromHsv(40, 255, 200).rgb();
    auto pixel = [&](QPoint at) { return bar.grab().toImage().pixel(at); };
    const QPoint leftOfIcon(icon.left() - 1, icon.top() + 5);
    const QPoint rightEdge(icon.left() + 31, icon.top() + 5);
    EXPECT_NE(pixel(leftOfIcon), colour);
    EXPECT_EQ(pixel(rightEdge), colour);  // at rest until the first tick
    struct Step {
        int tick;
        bool left, right;  // the image covers the pixel left of its place / its right edge
    };
    const Step steps[] = {{1, false, true},  {2, false, true}, {3, false, true}, {4, false, true}, {5, false, true},
                          {6, false, true},  {7, false, true}, {8, false, true}, {9, false, true}, {10, false, true},
                          {-1, false, true}, {0, true, false}, {1, false, true}, {2, false, true}};
    for (const Step& s : steps) {
        ASSERT_TRUE(m.AdvanceItemAnimation());
        ASSERT_EQ(m.ItemAnimationTick(), s.tick);
        EXPECT_EQ(pixel(leftOfIcon) == colour, s.left) << s.tick;
        EXPECT_EQ(pixel(rightEdge) == colour, s.right) << s.tick;
        if (s.tick == 0) SaveShot(bar, "out_bar_item_animation_tick0.png");
    }
    // At tick 2 the image stands one pixel right: the pixel right of its edge is covered.
    EXPECT_EQ(pixel(QPoint(icon.left() + 32, icon.top() + 5)), colour);

    // The selected item gets no hover frame while it is animated.
    QTest::mouseMove(&bar, icon.center());
    EXPECT_EQ(m.HotItem(), -1);
    QTest::mouseMove(&bar, m.IconRect(2).center());
    EXPECT_EQ(m.HotItem(), 2);

    // The timer drives the ticks; period 0 stops it.
    bar.SetSelectedItemAnimation(10);
    const int before = m.ItemAnimationTick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.ItemAnimationTick() != before; }, 30000));
    bar.SetSelectedItemAnimation(0);
    QTest::qWait(50);
    const int stopped = m.ItemAnimationTick();
    QTest::qWait(50);
    EXPECT_EQ(m.ItemAnimationTick(), stopped);
    EXPECT_EQ(pixel(leftOfIcon) == colour, false);  // drawn at rest again
}

TEST_F(OutBarWidget, NextFolderButtonOpensTheNextFolderWithItsCursor) {
    CGfxOutBarCtrl bar;
    Recorder r;
    bar.SetNotify(r.notify());
    bar.resize(160, 300);
    bar.AppendFolder("A", 1);
    bar.AppendFolder("B", 1);
    bar.InsertFolderItem(1, -1, "B item", -1, 0);
    QImage next(16, 16, QImage::Format_ARGB32);
    next.fill(Qt::darkGreen);
    bar.SetNextFolderImage(next);
    QImage folders(16 * 2, 16, QImage::Format_ARGB32);
    folders.fill(Qt::darkBlue);
    bar.SetFolderIcons(folders);
    bar.show();
    bar.SelectFolder(0);
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());
    const QRect header = m.FolderRect(0);
    const QPoint button(header.right() - 6, header.center().y());
    QTest::mouseMove(&bar, header.center());
    EXPECT_EQ(bar.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&bar, button);
    EXPECT_EQ(bar.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(bar.cursor().hotSpot(), CGfxOutBarCtrl::NextFolderCursor().hotSpot());
    // The button's image and the folder's image are drawn on the header.
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(button), QColor(Qt::darkGreen));
    EXPECT_EQ(shot.pixelColor(header.left() + 15, header.center().y()), QColor(Qt::darkBlue));
    SaveShot(bar, "out_bar_next_folder.png");
    QTest::mouseMove(&bar, m.ItemsArea().center());
    EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor);

    r.codes.clear();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, button);
    EXPECT_EQ(bar.GetSelectedFolder(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_FOLDER_CHANGED, 1}, {OBN_ITEM_CLICK, 0}}));
    EXPECT_EQ(m.NextFolderTarget(), -1);  // the last folder has no button
}

TEST_F(OutBarWidget, ContextMenuRemovesAndRenames) {
    CGfxOutBarCtrl bar;
    Recorder r;
    bar.SetNotify(r.notify());
    bar.resize(120, 400);
    bar.AppendFolder("First", 1);
    bar.AppendFolder("Second", 1);
    for (int i = 0; i < 3; ++i) bar.InsertFolderItem(0, -1, "Item " + std::to_string(i), -1, 0);
    bar.show();
    bar.activateWindow();
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());

    // A right click opens the menu; its command acts on what was under the pointer.
    auto openMenu = [&](QPoint at) -> QMenu* {
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, bar.mapToGlobal(at));
        QApplication::sendEvent(&bar, &e);
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 2000);
        return shown ? menu : nullptr;
    };
    auto choose = [](QMenu* menu, const char* name) {
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled());
        // A click on the item picks it and closes the menu.
        QPointer<QMenu> shown(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_TRUE(!shown || !shown->isVisible()) << name;
    };
    QMenu* menu = openMenu(m.LabelRect(1).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 2);
    SaveShot(*menu, "out_bar_context_menu.png");
    choose(menu, "OutBarRename");
    ASSERT_NE(bar.RenameEdit(), nullptr);
    EXPECT_EQ(bar.RenameEdit()->kind(), 2);
    EXPECT_EQ(bar.RenameEdit()->index(), 1);
    bar.RenameEdit()->setText("Renamed");
    QTest::keyClick(bar.RenameEdit(), Qt::Key_Return);
    EXPECT_EQ(m.GetItemText(1), "Renamed");

    menu = openMenu(m.LabelRect(0).center());
    ASSERT_NE(menu, nullptr);
    choose(menu, "OutBarRemove");
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"Renamed", "Item 2"}));

    menu = openMenu(m.FolderRect(1).center());
    ASSERT_NE(menu, nullptr);
    choose(menu, "OutBarRename");
    ASSERT_NE(bar.RenameEdit(), nullptr);
    EXPECT_EQ(bar.RenameEdit()->kind(), 3);
    QTest::keyClick(bar.RenameEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    menu = openMenu(m.FolderRect(1).center());
    ASSERT_NE(menu, nullptr);
    choose(menu, "OutBarRemove");
    EXPECT_EQ(m.GetFolderCount(), 1);

    // Nothing under the pointer, or the menu switched off: no menu.
    EXPECT_EQ(bar.MakeContextMenu({}, &bar), nullptr);
    bar.contextMenuEnabled = false;
    QContextMenuEvent e(QContextMenuEvent::Mouse, m.LabelRect(0).center(), bar.mapToGlobal(m.LabelRect(0).center()));
    QApplication::sendEvent(&bar, &e);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Folders that show a window of their own: the open folder's window covers
// the items area and follows the bar's size, the others are hidden; opening a
// folder by its header or by Ctrl+Page Down (also pressed inside a folder's
// window) focuses its window; a folder with a window posts no item click.
TEST_F(OutBarWidget, FolderWindowsShowInPlaceOfItemsAndTakeTheFocus) {
    QWidget top;
    top.resize(200, 400);
    auto* bar = new CGfxOutBarCtrl(&top);
    Recorder r;
    bar->SetNotify(r.notify());
    bar->setGeometry(0, 0, 160, 300);
    bar->AppendFolder("Items", 1);
    bar->InsertFolderItem(0, -1, "Item", -1, 0);
    auto* first = new QLineEdit;
    first->setObjectName("firstChild");
    auto* second = new QLineEdit;
    second->setObjectName("secondChild");
    EXPECT_EQ(bar->AppendFolderWithChild("First", first, 1), 1);
    EXPECT_EQ(bar->AppendFolderWithChild("Second", second, 1), 2);
    EXPECT_EQ(bar->GetFolderChild(1), first);
    EXPECT_EQ(bar->GetFolderChild(-1), nullptr);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    COutBarModel& m = bar->Model();
    const auto settle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->Sliding(); }, 5000)); };

    // A click on the first folder's header (at the bottom while folder 0 is open).
    r.codes.clear();
    QTest::mouseClick(bar, Qt::LeftButton, {}, m.FolderRect(1).center());
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetSelectedFolder(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->geometry(), m.ItemsArea());
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_FOLDER_CHANGED, 1}}));

    // The window follows the bar's size.
    bar->resize(150, 360);
    QCoreApplication::processEvents();
    m.SetClientRect(bar->rect());
    EXPECT_EQ(first->geometry(), m.ItemsArea());

    // Ctrl+Page Down typed in the folder's window opens the next folder.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    settle();
    EXPECT_EQ(bar->GetSelectedFolder(), 2);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->geometry(), m.ItemsArea());
    EXPECT_TRUE(second->hasFocus());
    // ... and from the last one wraps to the folder of items, which paints them.
    r.codes.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetSelectedFolder(), 0);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(r.codes, (std::vector<std::pair<int, intptr_t>>{{OBN_FOLDER_CHANGED, 0}, {OBN_ITEM_CLICK, 0}}));

    // Ctrl+Page Up from the bar goes back to the last folder; a removed
    // folder's window is hidden and stays the caller's.
    QTest::keyClick(bar, Qt::Key_PageUp, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(second->isVisible());
    bar->RemoveFolder(2);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(bar->GetSelectedFolder(), 1);
    EXPECT_TRUE(first->isVisible());
}

// A folder with images of its own shows them while it is open; the other
// folders show the bar's. Keys pressed while the mouse holds an item do
// nothing (the selection stays), Escape goes on to the parent.
TEST_F(OutBarWidget, FolderImagesAndKeysWhileAnItemIsHeld) {
    CGfxOutBarCtrl bar;
    Recorder r;
    bar.SetNotify(r.notify());
    bar.resize(160, 300);
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    bar.SetImageList(blue, 2);
    for (const char* name : {"Bar's", "Own"}) {
        const int f = bar.AppendFolder(name, 1);
        bar.InsertFolderItem(f, -1, "First", 0, 0);
        bar.InsertFolderItem(f, -1, "Second", 0, 0);
    }
    bar.SetFolderImageList(1, red, 2);
    bar.SetFolderStepDelay(-1);
    bar.show();
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    COutBarModel& m = bar.Model();
    m.SetClientRect(bar.rect());
    const auto iconColour = [&] { return bar.grab().toImage().pixelColor(m.IconRect(0).center()); };
    EXPECT_EQ(iconColour(), QColor(Qt::blue));
    bar.SelectFolder(1);
    m.SetClientRect(bar.rect());
    EXPECT_EQ(iconColour(), QColor(Qt::red));
    bar.SelectFolder(0);
    m.SetClientRect(bar.rect());
    EXPECT_EQ(iconColour(), QColor(Qt::blue));

    bar.SetSelectedItem(0);
    QCoreApplication::processEvents();
    r.codes.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, m.IconRect(1).center());
    QTest::keyClick(&bar, Qt::Key_Down);
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(bar.GetSelectedItem(), 0);
    EXPECT_TRUE(r.codes.empty());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, m.IconRect(1).center());
    EXPECT_EQ(bar.GetSelectedItem(), 1);
    // Not held: the keys move the selection again.
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(bar.GetSelectedItem(), 0);
}

// A bar inside a modal dialog takes the focus and the click from the line
// the focus was in, as the bar of a main window does.
TEST_F(OutBarWidget, ABarInAModalDialogTakesTheClickFromAnotherField) {
    QDialog dialog;
    auto* line = new QLineEdit(&dialog);
    line->setGeometry(0, 0, 120, 20);
    auto* bar = new CGfxOutBarCtrl(&dialog);
    bar->setGeometry(0, 30, 120, 300);
    Recorder r;
    bar->SetNotify(r.notify());
    bar->AppendFolder("Folder", 1);
    for (int i = 0; i < 3; ++i) bar->InsertFolderItem(0, -1, "Item " + std::to_string(i), -1, 0);
    dialog.resize(140, 340);
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    line->setFocus();
    ASSERT_TRUE(line->hasFocus());
    COutBarModel& m = bar->Model();
    m.SetClientRect(bar->rect());
    QTest::mouseClick(bar, Qt::LeftButton, {}, m.LabelRect(1).center());
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_EQ(bar->GetSelectedItem(), 1);
}

// The bar's and a folder's image lists: setting one answers the list it
// replaces, reading answers the list in place; only the small (1) and large
// (2) views have lists, so another kind, or a folder that is not there,
// changes nothing and answers none.
TEST_F(OutBarWidget, ImageListsAnswerTheListTheyReplace) {
    CGfxOutBarCtrl bar;
    bar.AppendFolder("Folder", 1);
    QImage one(32, 32, QImage::Format_ARGB32), two(64, 32, QImage::Format_ARGB32), three(16, 16, QImage::Format_ARGB32);
    one.fill(Qt::red);
    two.fill(Qt::green);
    three.fill(Qt::blue);
    struct Step {
        int folder;  // -1: the bar's own
        const QImage* set;
        int kind;
        const QImage* answer;  // null: none
        const QImage* small;   // the bar's own lists after the step
        const QImage* large;
    };
    const Step steps[] = {
        {-1, &one, 2, nullptr, nullptr, &one},  {-1, &two, 2, &one, nullptr, &two},
        {-1, &three, 1, nullptr, &three, &two}, {-1, &one, 0, nullptr, &three, &two},
        {-1, &one, 3, nullptr, &three, &two},   {-1, &one, 1, &three, &one, &two},
        {0, &three, 2, nullptr, &one, &two},    {0, &one, 2, &three, &one, &two},
        {0, &two, 7, nullptr, &one, &two},      {1, &two, 2, nullptr, &one, &two},
        {0, &two, 1, nullptr, &one, &two},      {0, &three, 1, &two, &one, &two},
    };
    const auto same = [](const QImage& got, const QImage* want) { return want ? got == *want : got.isNull(); };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        const QImage answer = s.folder < 0 ? bar.SetImageList(*s.set, s.kind)
                                           : bar.SetFolderImageList(s.folder, *s.set, s.kind);
        EXPECT_TRUE(same(answer, s.answer)) << "step " << i;
        EXPECT_TRUE(same(bar.GetImageList(1), s.small)) << "step " << i;
        EXPECT_TRUE(same(bar.GetImageList(2), s.large)) << "step " << i;
        EXPECT_TRUE(bar.GetImageList(0).isNull());
        EXPECT_TRUE(bar.GetImageList(3).isNull());
    }
}

// An item's rename edit follows what is typed: in the small view it grows and
// shrinks with the text on one line, in the large view it only grows, wider
// for a long word and taller for lines that wrap; none passes the bar's edges.
TEST_F(OutBarWidget, ItemRenameEditFollowsTheText) {
    for (const bool small : {true, false}) {
        CGfxOutBarCtrl bar;
        Recorder r;
        bar.SetNotify(r.notify());
        bar.resize(160, 300);
        bar.AppendFolder("Folder", 1);
        bar.InsertFolderItem(0, -1, "Ab", -1, 0);
        bar.InsertFolderItem(0, -1, "Cd", -1, 0);
        bar.SetSmallIconView(small);
        EXPECT_EQ(bar.IsSmallIconView(), small);
        bar.show();
        bar.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
        bar.StartItemRename(0);
        CGfxOutBarEdit* edit = bar.RenameEdit();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->hasFocus());
        // While the edit has the focus, the items show no hover frame.
        bar.Model().SetClientRect(bar.rect());
        QTest::mouseMove(&bar, bar.Model().LabelRect(1).center());
        EXPECT_EQ(bar.Model().HotItem(), -1) << small;
        const int start = edit->width();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "cdefghijkl");
        const int longer = edit->width();
        EXPECT_GT(longer, small ? 0 : start - 1) << small;
        QTest::keyClicks(edit, std::string(60, 'w').c_str());
        EXPECT_LE(edit->geometry().right(), bar.width() - (small ? 2 : 1)) << small;
        EXPECT_GT(edit->width(), longer) << small;
        const int widest = edit->width();
        edit->selectAll();
        QTest::keyClicks(edit, "x");
        if (small) {
            EXPECT_LT(edit->width(), longer);
        } else {
            EXPECT_EQ(edit->width(), widest);
            // More words than the line holds wrap onto lines below: the edit
            // grows downwards, no wider, and stops at the bar's bottom edge.
            const int oneLine = edit->height();
            QTest::keyClicks(edit, " one two three four five six");
            EXPECT_GT(edit->height(), oneLine);
            EXPECT_EQ(edit->width(), widest);
            const int taller = edit->height();
            for (int i = 0; i < 12; ++i) QTest::keyClicks(edit, " seven eight nine ten eleven twelve");
            EXPECT_GT(edit->height(), taller);
            EXPECT_LE(edit->geometry().bottom(), bar.height() - 1);
            EXPECT_EQ(edit->width(), widest);
            edit->selectAll();
            QTest::keyClicks(edit, "x");
        }
        if (small) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // A click elsewhere in the bar ends the rename as Enter does.
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, bar.height() - 5));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(bar.GetItemText(0), "x") << small;
        EXPECT_EQ(bar.RenameEdit(), nullptr);
        // An emptied text renames nothing.
        bar.StartItemRename(0);
        ASSERT_NE(bar.RenameEdit(), nullptr);
        bar.RenameEdit()->selectAll();
        QTest::keyClick(bar.RenameEdit(), Qt::Key_Delete);
        QTest::keyClick(bar.RenameEdit(), Qt::Key_Return);
        EXPECT_EQ(bar.GetItemText(0), "x") << small;
    }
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
    EXPECT_FALSE(bar->contextMenuEnabled);  // the eight pages cannot be removed or renamed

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
