#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "console/controls/models/page_tab_colours.h"
#include "console/controls/qt/button_st.h"
#include "console/controls/qt/page_tab_ctrl.h"

namespace radurad::controls {
namespace {

TEST(TabColoursTest, LightenAndDarkenTruncate) {
    // 1.4f lies just below 1.4, so 100 gives 139 after truncation, not 140; 200 would give 280 and
    // is capped at 255.
    EXPECT_EQ(LightenColor({100, 200, 0}, 1.4f), (Rgb{139, 255, 0}));
    // A factor on the wrong side of 1 changes nothing: lightening by 0.5 or darkening by 1.5
    // returns the colour as it was. A negative darkening factor gives black.
    EXPECT_EQ(LightenColor({100, 200, 0}, 0.5f), (Rgb{100, 200, 0}));
    EXPECT_EQ(DarkenColor({100, 201, 255}, 0.5f), (Rgb{50, 100, 127}));
    EXPECT_EQ(DarkenColor({100, 201, 255}, 1.5f), (Rgb{100, 201, 255}));
    EXPECT_EQ(DarkenColor({100, 201, 255}, -1.0f), (Rgb{0, 0, 0}));
}

TEST(TabColoursTest, FillAndLabelByFlags) {
    TabColours c;
    c.face = {200, 200, 200};
    c.windowText = {0, 0, 0};
    // The background differs from the face in all three channels, so each expected colour below
    // shows which of the two it was derived from.
    c.hasBackground = true;
    c.background = {100, 50, 10};
    struct Case {
        unsigned flags;
        Rgb selected;
        Rgb unselected;
        Rgb label;
        bool raisedUnselected;
    };
    // With 0x06 both fills come from the background: selected is 1.4 times it (139, 69, 13),
    // unselected 0.9 times it (89, 44, 8). An unselected label is half the background, 100 to 50,
    // except with flags 0x00, where it is half the face, 200 to 100.
    const Case cases[] = {
        // 0x0D: light selected from the face (0x02 clear), plain unselected.
        {0x0D, LightenColor({200, 200, 200}, 1.4f), {100, 50, 10}, {50, 25, 5}, false},
        // 0x11: shaded unselected and raised borders. The single-precision
        // factors fall just short: 200 x 0.9 gives 179.
        {0x11, {200, 200, 200}, {179, 179, 179}, {50, 25, 5}, true},
        {0x01, {200, 200, 200}, {100, 50, 10}, {50, 25, 5}, false},
        {0x06, {139, 69, 13}, {89, 44, 8}, {50, 25, 5}, false},
        {0x00, {200, 200, 200}, {179, 179, 179}, {100, 100, 100}, false},
    };
    for (const auto& k : cases) {
        c.flags = k.flags;
        EXPECT_EQ(c.Fill(true), k.selected) << k.flags;
        EXPECT_EQ(c.Fill(false), k.unselected) << k.flags;
        EXPECT_EQ(c.Label(false), k.label) << k.flags;
        EXPECT_EQ(c.Label(true), c.windowText);
        EXPECT_EQ(c.Raised(false), k.raisedUnselected) << k.flags;
    }
}

// A page whose answers the test sets. SavePageData is the question put to the page being left, and
// its calls are counted; CanClosePage is what the refusal test uses to make a page decline being
// shown.
class Page : public QWidget, public IPageTabPage {
public:
    bool mayLeave = true;
    bool mayShow = true;
    int asked = 0;
    bool CanClosePage() override { return mayShow; }
    bool SavePageData() override {
        ++asked;
        return mayLeave;
    }
};

struct Tabs {
    CPageTabCtrl ctrl;
    Page* a = new Page;
    Page* b = new Page;
    Page* c = new Page;
    Tabs() {
        ctrl.resize(300, 200);
        new QLineEdit(b);
        ctrl.AppendPage(QStringLiteral("General"), a);
        ctrl.AppendPage(QStringLiteral("Greetings"), b);
        ctrl.AppendPage(QStringLiteral("Transfer"), c);
        ctrl.ActivatePage(0);
        // isVisible is true only when the ancestors are shown too, so the visibility checks depend
        // on this call.
        ctrl.show();
    }
    // Goes through the strip's own mouse handling, so a test covers the path from a press to the
    // page change instead of calling SwitchToPage directly.
    void Click(int index) {
        QTest::mouseClick(ctrl.Strip(), Qt::LeftButton, {}, ctrl.Strip()->tabRect(index).center());
    }
};

TEST(PageTabCtrlTest, ClickSwitchesPages) {
    Tabs t;
    EXPECT_EQ(t.ctrl.CurrentPage(), t.a);
    // Attached after the fixture has activated page 0, so that activation is not in the count.
    QSignalSpy changed(&t.ctrl, &CPageTabCtrl::currentChanged);
    t.Click(1);
    EXPECT_EQ(t.ctrl.CurrentIndex(), 1);
    EXPECT_EQ(t.ctrl.CurrentPage(), t.b);
    EXPECT_TRUE(t.b->isVisible());
    EXPECT_FALSE(t.a->isVisible());
    // Exactly one question for one click; this also shows that the fixture's setup did not ask the
    // page.
    EXPECT_EQ(t.a->asked, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t.ctrl.GetTabParam(2), t.c);
    // Index 3 is one past the last of the three tabs.
    EXPECT_EQ(t.ctrl.GetTabParam(3), nullptr);
    EXPECT_FALSE(t.ctrl.ActivatePage(-1));
    EXPECT_FALSE(t.ctrl.ActivatePage(7));
}

// A page shown by a click gives the focus to its first control in tab
// order that takes it (not the first made, nor a disabled one).
TEST(PageTabCtrlTest, ShownPageFocusesItsFirstControlInTabOrder) {
    CPageTabCtrl ctrl;
    ctrl.resize(300, 200);
    auto* a = new Page;
    auto* b = new Page;
    auto* madeFirst = new QLineEdit(b);
    auto* disabled = new QLineEdit(b);
    auto* first = new QLineEdit(b);
    disabled->setEnabled(false);
    ctrl.AppendPage(QStringLiteral("General"), a);
    ctrl.AppendPage(QStringLiteral("Greetings"), b);
    // Moves madeFirst behind first, leaving the order disabled, first, madeFirst. The expected
    // control is thus neither the earliest created nor the head of the chain.
    QWidget::setTabOrder(first, madeFirst);
    ctrl.ActivatePage(0);
    ctrl.show();
    ctrl.activateWindow();
    // hasFocus is true only in the active window, so the test stops here if activation does not
    // arrive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ctrl));
    QTest::mouseClick(ctrl.Strip(), Qt::LeftButton, {}, ctrl.Strip()->tabRect(1).center());
    ASSERT_EQ(ctrl.CurrentPage(), b);
    EXPECT_TRUE(first->hasFocus());
}

TEST(PageTabCtrlTest, RefusedChangeStaysOnThePage) {
    Tabs t;
    t.a->mayLeave = false;
    t.Click(2);
    EXPECT_EQ(t.ctrl.CurrentIndex(), 0);
    EXPECT_EQ(t.ctrl.CurrentPage(), t.a);
    EXPECT_TRUE(t.a->isVisible());
    // The page's refusal also binds a change asked for in code, not just a click.
    EXPECT_FALSE(t.ctrl.SwitchToPage(1));
    EXPECT_EQ(t.ctrl.CurrentIndex(), 0);

    // A page that refuses to be shown: the old page stays current and visible.
    t.a->mayLeave = true;
    // Page a now agrees to leave, so only the incoming page can stop the change. The later switch
    // to page 1 shows that refusals do not leave the control stuck.
    t.c->mayShow = false;
    EXPECT_FALSE(t.ctrl.SwitchToPage(2));
    EXPECT_EQ(t.ctrl.CurrentPage(), t.a);
    EXPECT_TRUE(t.a->isVisible());
    EXPECT_TRUE(t.ctrl.SwitchToPage(1));
    EXPECT_EQ(t.ctrl.CurrentPage(), t.b);
}

TEST(PageTabCtrlTest, WithoutPageManagementOnlyTheStripMoves) {
    Tabs t;
    t.ctrl.SetManagesPages(false);
    // This answer would block the click if the page were asked; the index moving and a count of 0
    // show that it is not.
    t.a->mayLeave = false;
    t.Click(1);
    EXPECT_EQ(t.ctrl.CurrentIndex(), 1);
    EXPECT_EQ(t.ctrl.CurrentPage(), t.a);
    EXPECT_EQ(t.a->asked, 0);
}

TEST(PageTabCtrlTest, StripPaintsTabColours) {
    Tabs t;
    t.ctrl.SetBkColor(QColor(100, 50, 10));
    t.ctrl.SetDrawFlags(true, 0x11);
    const QImage img = t.ctrl.Strip()->grab().toImage();
    const QRect unselected = t.ctrl.Strip()->tabRect(1);
    const Rgb expected = t.ctrl.Colours().Fill(false);
    // Inside the toolkit's border.
    EXPECT_EQ(img.pixelColor(unselected.left() + 4, unselected.bottom() - 3), ToColor(expected));
}

// Tabs with images: a tab's image stands at the top left of its label, and
// every label, also one of a tab without an image, starts 19 pixels further
// right (it is centred in what is left).
TEST(PageTabCtrlTest, TabImagesMoveEveryLabel) {
    // Scans column by column from the left and returns the offset within the tab of the first
    // pixel exactly in the ink colour, or -1 if there is none. Blended edge pixels do not match.
    const auto leftmostInk = [](const QImage& img, const QRect& r, const QColor& ink) {
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (img.pixelColor(x, y) == ink) return x - r.left();
        return -1;
    };
    int plain = -1;
    // The round without an image must come first, as it sets the position the second is measured
    // against.
    for (const bool withImage : {false, true}) {
        CPageTabCtrl ctrl;
        ctrl.Strip()->colours.windowText = {0, 0, 0};
        ctrl.SetDrawFlags(true, 0x11);
        ctrl.AppendPage("First", nullptr);
        ctrl.AppendPage("Second tab", nullptr);
        ctrl.resize(400, 60);
        ctrl.Strip()->setCurrentIndex(1);  // "First" unselected
        QPixmap red(16, 16);
        red.fill(QColor(255, 0, 0));
        if (withImage) ctrl.Strip()->setTabIcon(1, QIcon(red));
        const QImage img = ctrl.Strip()->grab().toImage();
        const QRect first = ctrl.Strip()->tabRect(0);
        const int at = leftmostInk(img, first, ToColor(ctrl.Colours().Label(false)));
        ASSERT_GE(at, 0) << withImage;
        if (!withImage) {
            plain = at;
            continue;
        }
        // The label of the tab without an image moved by about half the room
        // (centred; the edge of its first letter is smoothed).
        EXPECT_NEAR(at - plain, 19 / 2.0, 2.0);
        // The image of the selected tab at its label's top left.
        const QRect second = ctrl.Strip()->tabRect(1);
        EXPECT_EQ(img.pixelColor(second.left() + 3 + 4, second.top() + 4 + 4), QColor(255, 0, 0));
    }
}

// A strip whose fill colour is its owner's: the overridden operation paints
// the tabs.
class GreenTabs : public COwnerDrawTabCtrl {
public:
    QColor GetTabFillColor(bool selected) const override { return selected ? QColor(0, 200, 0) : QColor(0, 90, 0); }
    int frames = 0, borders = 0;
    void DrawTabFrame(QPainter& p, const QRect& r) override {
        ++frames;
        COwnerDrawTabCtrl::DrawTabFrame(p, r);
    }
    void DrawTabBorder(QPainter& p, int index, const QRect& r, bool selected) override {
        ++borders;
        COwnerDrawTabCtrl::DrawTabBorder(p, index, r, selected);
    }
};

// Who paints what in each draw mode: in mode 1 the toolkit draws the tabs'
// borders and the faces are the strip's; in mode 2 the strip draws the
// frame, the faces and its own raised border (light left edge).
TEST(PageTabCtrlTest, DrawModesAndOverriddenDrawing) {
    GreenTabs strip;
    EXPECT_FALSE(strip.SetDrawMode(3));
    EXPECT_FALSE(strip.SetDrawMode(-1));
    EXPECT_EQ(strip.DrawMode(), 0);
    EXPECT_TRUE(strip.SetDrawMode(1));
    EXPECT_EQ(strip.DrawMode(), 1);
    strip.colours.flags = 0x11;
    strip.addTab(QStringLiteral("One"));
    strip.addTab(QStringLiteral("Two"));
    strip.resize(300, 40);
    strip.setCurrentIndex(0);
    const QColor ownLight = ToColor(LightenColor(ToRgb(QColor(0, 200, 0)), 1.5f));
    QImage img = strip.grab().toImage();
    const QRect one = strip.tabRect(0), two = strip.tabRect(1);
    EXPECT_EQ(img.pixelColor(two.center().x(), two.bottom() - 5), QColor(0, 90, 0));
    EXPECT_EQ(img.pixelColor(one.left() + 3, one.top() + 3), QColor(0, 200, 0));
    EXPECT_NE(img.pixelColor(one.left(), one.center().y()), ownLight) << "mode 1's borders are the toolkit's";
    EXPECT_EQ(strip.frames, 0) << "the frame is mode 2's";
    EXPECT_EQ(strip.borders, 0) << "the borders are the toolkit's in mode 1";
    ASSERT_TRUE(strip.SetDrawMode(2));
    img = strip.grab().toImage();
    EXPECT_EQ(strip.frames, 1);
    EXPECT_EQ(strip.borders, 2);
    EXPECT_EQ(img.pixelColor(one.left(), one.center().y()), ownLight);
    // The current tab stands 1 pixel below the tabs' bottom, over the
    // frame; the others end at it.
    EXPECT_EQ(img.pixelColor(one.center().x(), one.bottom() + 1), QColor(0, 200, 0));
    EXPECT_EQ(img.pixelColor(two.center().x(), two.bottom()), QColor(0, 90, 0));
    EXPECT_NE(img.pixelColor(two.center().x(), two.bottom() + 1), QColor(0, 90, 0));

    const QFontMetrics m(strip.font());
    EXPECT_EQ(FitTextToWidth(QStringLiteral("Short"), m, 500), QStringLiteral("Short"));
    const QString cut = FitTextToWidth(QStringLiteral("A rather long tab text"), m, 40);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(m.horizontalAdvance(cut), 40);
}

// The background: the button face, with the background colour in the band
// above the tabs, a 2-pixel left margin and the area right of the tabs, each
// to 2 pixels below the tabs; with no tabs only a strip 2 pixels high.
TEST(PageTabCtrlTest, TheBackgroundColourFillsThreeBandsAroundTheTabs) {
    const QColor face(212, 208, 200), background(100, 50, 10);
    // Mode 0 without draw flags is the toolkit's own painting.
    for (const int mode : {1, 2}) {
        for (const bool tabs : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (tabs ? " with tabs" : " without tabs"));
            COwnerDrawTabCtrl strip;
            strip.setExpanding(false);
            strip.colours.face = ToRgb(face);
            strip.colours.hasBackground = true;
            strip.colours.background = ToRgb(background);
            strip.colours.flags = 0x11;
            ASSERT_TRUE(strip.SetDrawMode(mode));
            if (tabs) {
                strip.addTab(QStringLiteral("One"));
                strip.addTab(QStringLiteral("Two"));
            }
            strip.resize(300, 80);
            const QImage img = strip.grab().toImage();  // lays the tabs out
            int h = 0, w = 0;
            for (int i = 0; i < strip.count(); ++i) {
                h = std::max(h, strip.tabRect(i).bottom() + 1);
                w = std::max(w, strip.tabRect(i).right() + 1);
            }
            ASSERT_LT(h + 10, 70);
            ASSERT_EQ(h > 0, tabs);
            // (Mode 2's frame, drawn after, takes the outermost pixels.)
            const int band = tabs ? h + 1 : 1;
            EXPECT_EQ(img.pixelColor(1, band), background) << "the left margin";
            EXPECT_EQ(img.pixelColor(297, band), background) << "right of the tabs";
            EXPECT_EQ(img.pixelColor(w + 10, band), background) << "right of the tabs";
            EXPECT_EQ(img.pixelColor(150, h + 10), face) << "below the bands";
            EXPECT_EQ(img.pixelColor(1, h + 10), face) << "below the left margin";
        }
    }
}

// A window of another parent placed over the page area.
TEST(PageTabCtrlTest, PlacePagePutsAWindowOverThePageArea) {
    QWidget top;
    top.resize(400, 300);
    auto* ctrl = new CPageTabCtrl(&top);
    ctrl->setGeometry(20, 10, 300, 200);
    ctrl->AppendPage(QStringLiteral("One"), new QWidget);
    auto* other = new QWidget(&top);
    top.show();
    ctrl->PlacePage(other);
    const QRect area = ctrl->PageArea();
    // A widget's geometry is relative to its parent. The area is in the control's coordinates, so
    // the control's offset in the shared parent is added: an area starting at (0, 30) would put
    // the window at (20, 40).
    EXPECT_EQ(other->geometry(), QRect(area.topLeft() + QPoint(20, 10), area.size()));
    QWidget orphan;
    orphan.setGeometry(1, 2, 3, 4);
    // With no parent in common with the control, the widget keeps its geometry.
    ctrl->PlacePage(&orphan);
    EXPECT_EQ(orphan.geometry(), QRect(1, 2, 3, 4));
}

}  // namespace
}  // namespace radurad::controls
