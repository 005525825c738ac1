/*
 * Drives CButtonST and CShadeButtonST with synthetic Qt events, then checks the getters and the
 * pixels that grab() renders. The helpers give every colour slot its own colour, so one background
 * pixel tells which slot was painted, and they send enter and leave events straight to the widget,
 * so hover does not depend on the real pointer. A grab holds the state of its moment only: each
 * test changes the button first and grabs again afterwards. A QApplication must exist before the
 * first button is built.
 */
#include "console/controls/qt/button_st.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QPainter>

namespace radurad::controls {
namespace {

// The six colours differ from each other, so an exact match identifies the slot. No check expects
// the focus pair: a button painting it by mistake fails the normal and hover checks.
const QColor kHoverBk(200, 0, 0), kHoverFg(0, 0, 200), kNormalBk(0, 200, 0), kNormalFg(250, 250, 0),
    kFocusBk(0, 100, 100), kFocusFg(100, 0, 100);

// The "In" slots serve more than hover: the tests expect their background for a pressed and for a
// checked button too. A disabled button keeps the "Out" background.
void Colour(CButtonST& b) {
    b.SetColorSlot(controls::kBkIn, kHoverBk);
    b.SetColorSlot(controls::kFgIn, kHoverFg);
    b.SetColorSlot(controls::kBkOut, kNormalBk);
    b.SetColorSlot(controls::kFgOut, kNormalFg);
    b.SetColorSlot(controls::kBkFocus, kFocusBk);
    b.SetColorSlot(controls::kFgFocus, kFocusFg);
}

// sendEvent delivers at once, so the hover state has changed when this returns and the next grab
// can rely on it.
void Enter(QWidget& w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&w, &e);
}
void Leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// Pixel (6, 6) lies inside the border and clear of the short centred captions. grab() renders a
// hidden widget as well, so callers need no show(). The position is in image pixels, which equal
// widget coordinates at a device pixel ratio of 1.
QColor BackgroundAt(QWidget& w) {
    return w.grab().toImage().pixelColor(6, 6);
}

// Counts exact matches only. Smoothed glyph edges blend with the background and are missed, so
// callers ask for more than zero and not for a fixed number.
int CountColour(const QImage& img, const QColor& c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
    return n;
}

// A click opens the popup menu; its owner hears of it first, while the
// button is drawn pressed.
TEST(ButtonStTest, AClickTellsTheMenuOwnerBeforeThePopupOpens) {
    CButtonST b(QStringLiteral("More"));
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    b.SetPopupMenu(&menu);
    b.resize(80, 24);
    b.show();
    QMenu* told = nullptr;
    bool openWhenTold = false;
    b.SetMenuNotify([&](QMenu* m) {
        told = m;
        openWhenTold = b.IsMenuOpen();
        // A zero timer fires only once an event loop runs, so the close comes after this callback
        // has returned. Without it nothing in the test would close the menu.
        QTimer::singleShot(0, m, &QMenu::close);
    });
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(told, &menu);
    EXPECT_TRUE(openWhenTold);
    EXPECT_FALSE(b.IsMenuOpen());
}

// A click on a button with a link opens only a web or mail address.
TEST(ButtonStTest, AClickOpensOnlyWebAndMailLinks) {
    // The refused schemes get a handler too: a link opened by mistake is then recorded and fails
    // the check instead of reaching the desktop.
    const char* const schemes[] = {"http", "https", "mailto", "file", "javascript", "ftp"};
    // The last case has an allowed scheme but no host, so the scheme alone must not be enough to
    // open a link.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"http://example.com/help", true},  {"https://example.com/", true},
                 {"mailto:admin@example.com", true}, {"file:///bin/sh", false},
                 {"javascript:alert(1)", false},     {"ftp://example.com/", false},
                 {"http://", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The desktop's opener is replaced by a browser that only records the address.
        QTextBrowser recorder;
        recorder.setOpenLinks(false);
        for (const char* scheme : schemes) QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "setSource");
        CButtonST b(QStringLiteral("Web"));
        b.SetLinkUrl(QString::fromLatin1(c.url));
        b.resize(80, 24);
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        // The recorder is new in each round, so an address left from the case before cannot
        // satisfy this check.
        EXPECT_EQ(recorder.source().isEmpty(), !c.opened) << recorder.source().toString().toStdString();
        // Handlers are registered for the whole process, so they are removed before the recorder
        // they point to is destroyed.
        for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
}

TEST(ButtonStTest, StatesPaintTheirColourSlots) {
    CButtonST b(QStringLiteral("Save"));
    b.resize(100, 30);
    Colour(b);

    EXPECT_EQ(BackgroundAt(b), kNormalBk);
    QImage normal = b.grab().toImage();
    EXPECT_GT(CountColour(normal, kNormalFg), 0);

    Enter(b);
    EXPECT_TRUE(b.IsMouseOver());
    const QImage hover = b.grab().toImage();
    EXPECT_EQ(hover.pixelColor(6, 6), kHoverBk);
    EXPECT_GT(CountColour(hover, kHoverFg), 0);
    // Flat: a thin border shows only while hovered.
    EXPECT_EQ(hover.pixelColor(0, 10), b.palette().color(QPalette::Light));
    // The same edge pixel without hover shows plain background, which proves that the border comes
    // and goes with the pointer.
    EXPECT_EQ(normal.pixelColor(0, 10), kNormalBk);
    Leave(b);
    EXPECT_FALSE(b.IsMouseOver());

    // The pointer has left by now, so the hover colour can only come from the pressed state.
    b.setDown(true);
    EXPECT_EQ(BackgroundAt(b), kHoverBk);
    b.setDown(false);

    b.setEnabled(false);
    const QImage disabled = b.grab().toImage();
    EXPECT_EQ(disabled.pixelColor(6, 6), kNormalBk);
    // A disabled caption uses the palette's Dark colour in place of its slot, so not one pixel of
    // the slot's text colour may remain.
    EXPECT_EQ(CountColour(disabled, kNormalFg), 0);
    EXPECT_GT(CountColour(disabled, b.palette().color(QPalette::Dark)), 0);
}

TEST(ButtonStTest, CheckBoxModeDrawsCheckedAsPressed) {
    CButtonST b(QStringLiteral("Bold"));
    b.resize(80, 24);
    Colour(b);
    b.SetCheck(1);  // not a check box: ignored
    EXPECT_EQ(b.GetCheck(), 0);
    b.SetCheckBoxMode(true);
    b.SetCheck(1);
    EXPECT_EQ(b.GetCheck(), 1);
    EXPECT_EQ(BackgroundAt(b), kHoverBk);

    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.GetCheck(), 0);
    // The click sends no enter event, so hover stays off and cannot hide a wrong colour for the
    // unchecked state.
    EXPECT_EQ(BackgroundAt(b), kNormalBk);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.GetCheck(), 1);
}

TEST(ButtonStTest, DoubleClickCountsTwoClicks) {
    CButtonST b(QStringLiteral("Next"));
    b.resize(80, 24);
    QSignalSpy clicks(&b, &QAbstractButton::clicked);
    const QPointF at(10, 10);
    // held is the set of buttons down after the event: the left one for a press, none for a
    // release. The button that caused the event is the left one in both cases.
    auto send = [&b, &at](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, at, b.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Qt reports the second press of a quick pair as a double click, not as a press. The button
    // must take it as a press, or the release after it would give no second click.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ButtonStTest, NonFlatButtonHasNoHoverAndAFrame) {
    CButtonST b(QStringLiteral("OK"));
    b.resize(80, 24);
    Colour(b);
    b.SetFlatLook(false);
    Enter(b);
    EXPECT_FALSE(b.IsMouseOver());
    EXPECT_EQ(BackgroundAt(b), kNormalBk);
    b.setDefault(true);
    const QImage img = b.grab().toImage();
    // A default button has a black outline on its outermost pixels, sampled once on the left edge
    // and once on the top edge.
    EXPECT_EQ(img.pixelColor(0, 10), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(40, 0), QColor(Qt::black));
}

TEST(ButtonStTest, ImageSlotsFollowHover) {
    CButtonST b;
    // A 16-pixel image centred in 40 pixels starts at (40 - 16) / 2 = 12, so widget pixel (20, 20)
    // shows image pixel (8, 8).
    b.resize(40, 40);
    QImage in(16, 16, QImage::Format_ARGB32);
    in.fill(QColor(255, 0, 0));
    QImage out(16, 16, QImage::Format_ARGB32);
    out.fill(QColor(0, 0, 255));
    b.SetIcons(in, OutImage::Given, out);
    // No caption: the image is centred.
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(0, 0, 255));
    Enter(b);
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(255, 0, 0));
    Leave(b);

    // Only slot 0: the same image in every state.
    b.SetIcons(in);
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(255, 0, 0));

    // A generated grey copy for the normal state; 0.299*255 = 76.
    b.SetIcons(in, OutImage::Grey);
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(76, 76, 76));
    b.SetIcons(in, OutImage::Darker);
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(191, 0, 0));  // 255 - 0.25*255

    // A bitmap's transparent colour shows the background.
    QImage bmp(16, 16, QImage::Format_RGB32);
    bmp.fill(QColor(255, 0, 255));
    bmp.setPixelColor(8, 8, QColor(1, 2, 3));
    Colour(b);
    b.SetBitmaps(bmp, qRgb(255, 0, 255));
    const QImage shown = b.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(1, 2, 3));
    // Widget pixel (15, 15) is image pixel (3, 3), which holds the transparent colour.
    EXPECT_EQ(shown.pixelColor(15, 15), kNormalBk);

    b.FitToImage();
    // The fitted size is exactly the image's, without the margin that sizeHint() leaves round an
    // image alone.
    EXPECT_EQ(b.size(), QSize(16, 16));
}

TEST(ButtonStTest, ShadeButtonPaintsItsFaces) {
    QWidget parent;
    parent.resize(100, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(pal);
    auto* b = new CShadeButtonST(&parent);
    // The size is set before SetShade, which builds the faces for the size the button has then.
    b->setGeometry(0, 0, 100, 40);
    // Never shaded: no background at all.
    EXPECT_EQ(parent.grab().toImage().pixelColor(6, 6), QColor(10, 20, 30));

    int n = 0;
    // A fixed sequence in place of real randomness makes the faces repeatable: from 0 it gives 74,
    // 5624, 28658. It is installed before SetShade so that it is in force while the faces are
    // built.
    b->SetRandomSource([&n] { return (n = (n * 75 + 74) % 32768); });
    b->SetShade(controls::kShadeVertical, 8, 50, 0);
    const auto& faces = b->Faces();
    ASSERT_EQ(faces.normal.Width(), 100);
    const auto expected = faces.normal.ColourAt(6, 6);
    EXPECT_EQ(b->grab().toImage().pixelColor(6, 6), ToColor(expected));
    Enter(*b);
    EXPECT_EQ(b->grab().toImage().pixelColor(6, 6), ToColor(faces.hover.ColourAt(6, 6)));
    // The two faces must differ at this point, otherwise the hover check above would pass with the
    // normal face still painted.
    EXPECT_NE(faces.hover.ColourAt(6, 6), expected);
    Leave(*b);

    // The button paints the pictures it holds: its whole face, normal and
    // hovered, is what those pictures paint, and they are its faces.
    struct Face {
        const char* state;
        bool hovered;
        const ShadeDib& picture;
        const ShadeImage& face;
    } const states[] = {{"normal", false, b->NormalPicture(), faces.normal},
                        {"hover", true, b->HoverPicture(), faces.hover}};
    for (const Face& f : states) {
        if (f.hovered) Enter(*b);
        // QImage compares unequal when the formats differ, so both sides are brought to RGB32.
        const QImage shown = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage painted(shown.size(), QImage::Format_RGB32);
        painted.fill(Qt::black);
        {
            // The inner block ends the painter before the image is read.
            QPainter p(&painted);
            f.picture.Paint(p, 0, 0);
        }
        // Inside the frame a hovered button draws round its face.
        const QRect inside = shown.rect().adjusted(2, 2, -2, -2);
        EXPECT_EQ(shown.copy(inside), painted.copy(inside)) << f.state;
        // The sizes are asserted first because the points below reach the last column, 99, and the
        // last row, 39.
        ASSERT_EQ(f.picture.Width(), 100) << f.state;
        ASSERT_EQ(f.picture.Height(), 40) << f.state;
        for (const QPoint at : {QPoint(0, 0), QPoint(99, 0), QPoint(6, 6), QPoint(50, 20), QPoint(99, 39)})
            EXPECT_EQ(painted.pixelColor(at), ToColor(f.face.ColourAt(at.x(), at.y()))) << f.state << " " << at.x()
                                                                                         << "," << at.y();
        if (f.hovered) Leave(*b);
    }
}

// A button placed by a layout gets its size only when it shows: faces built
// then, and again whenever the layout gives it another size.
TEST(ButtonStTest, ShadeFollowingTheSizeCoversTheButtonAsTheLayoutSizesIt) {
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    auto* b = new CShadeButtonST("Show Report", &parent);
    layout->addWidget(b, 1);
    b->SetShadeFollowsSize(controls::kShadeSoftBump);
    EXPECT_TRUE(b->Faces().normal.IsEmpty()) << "not built before the button has its size";
    // Reads the faces afresh at each call, so it also sees those rebuilt after a resize.
    const auto faceSize = [b] { return QSize(b->Faces().normal.Width(), b->Faces().normal.Height()); };
    parent.resize(200, 50);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(faceSize(), b->size());
    parent.resize(320, 60);
    QApplication::processEvents();
    // The whole window was 200 wide before, so a wider button proves that the layout really
    // resized it and the size check below is not met by the old faces.
    EXPECT_GT(b->width(), 200);
    EXPECT_EQ(faceSize(), b->size());
    EXPECT_EQ(QSize(b->Faces().hover.Width(), b->Faces().hover.Height()), b->size());
}

// The size a layout gives a button leaves room for its image beside or
// above the caption, and for an image alone.
TEST(ButtonStTest, SizeHintMakesRoomForTheImage) {
    QImage icon(20, 24, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const CButtonST plain("Clear Report Data");
    // The hint for the caption alone depends on the font and style, so the limits below are built
    // on it and not on fixed numbers.
    const QSize text = plain.sizeHint();
    struct Case {
        const char* what;
        QString caption;
        int align;
        QSize atLeast;
    };
    // Beside the caption the widths add up, above it the heights do. The icon alone needs 20 + 6 =
    // 26 by 24 + 6 = 30.
    const Case cases[] = {
        {"beside", "Clear Report Data", controls::kAlignHoriz, QSize(text.width() + 20 + 3, text.height())},
        {"left-aligned caption", "Clear Report Data", controls::kAlignHorizLeftText, QSize(text.width() + 23, 24)},
        {"above", "Clear Report Data", controls::kAlignVert, QSize(text.width(), text.height() + 24)},
        {"alone", "", controls::kAlignHoriz, QSize(20 + 6, 24 + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CButtonST b(c.caption);
        b.SetIcons(icon);
        b.SetAlign(c.align);
        EXPECT_GE(b.sizeHint().width(), c.atLeast.width());
        EXPECT_GE(b.sizeHint().height(), c.atLeast.height());
    }
}

TEST(ButtonStTest, SettersReportBadArguments) {
    CButtonST b;
    EXPECT_EQ(b.SetAlign(5), controls::kBtnInvalidAlign);
    EXPECT_EQ(b.SetColorSlot(6, Qt::red), controls::kBtnInvalidIndex);
    EXPECT_EQ(b.OffsetColor(0, 256), controls::kBtnBadParam);
    EXPECT_EQ(b.SetPressedOffsetStyle(3), controls::kBtnInvalidPressedStyle);
    b.SetColorSlot(controls::kBkOut, QColor(230, 100, 50));
    // The offset is cut to what the highest channel has left and then added to all three equally:
    // 230 can rise by only 25, so 40 becomes 25 and the result is 255, 125, 75. Clamping each
    // channel by itself would give 255, 140, 90 and shift the hue. A shortened offset still
    // returns kBtnOk.
    EXPECT_EQ(b.OffsetColor(controls::kBkOut, 40), controls::kBtnOk);
    QColor c;
    EXPECT_EQ(b.GetColorSlot(controls::kBkOut, &c), controls::kBtnOk);
    EXPECT_EQ(c, QColor(255, 125, 75));
}

}  // namespace
}  // namespace radurad::controls
