/*
 * Checks the static controls by grabbing them and reading pixels: the gradient and its reversal,
 * the shortening of long titles, the bold fonts, and the blank static that leaves its parent's
 * background visible.
 */
#include "console/controls/qt/gradient_static.h"

#include "console/common/qt/dialog_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace radurad::controls {
namespace {

TEST(GradientStaticTest, PaintsTheGradientBehindTheText) {
    CGradientStatic s;
    s.resize(255, 20);
    s.SetColours(QColor(0, 0, 255), QColor(255, 255, 0), Qt::black);
    const QImage img = s.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 1), QColor(0, 0, 255));
    // The end colour is not quite reached: at x = 254 of 255, red is 255 * 254 / 255 = 254 and
    // blue is 255 - 254 = 1.
    EXPECT_EQ(img.pixelColor(254, 1), QColor(254, 254, 1));
    s.ReverseGradient();
    EXPECT_EQ(s.StartColour(), QColor(255, 255, 0));
    EXPECT_EQ(s.grab().toImage().pixelColor(0, 1), QColor(255, 255, 0));
}

TEST(GradientStaticTest, LongTitleEndsWithEllipsisUnlessWrapped) {
    CTitleCtrl title;
    title.resize(80, 40);
    title.SetCaption(QStringLiteral("A rather long title that cannot fit"));
    EXPECT_EQ(title.font().pixelSize(), 16);
    EXPECT_TRUE(title.font().bold());
    EXPECT_TRUE(title.ShownText().endsWith(QChar(0x2026))) << title.ShownText().toStdString();
    // Wrapping turns the shortening off, so the shown text is the whole caption again.
    title.SetWordWrap(true);
    EXPECT_EQ(title.ShownText(), title.text());
}

TEST(GradientStaticTest, BoldAndBlankStatics) {
    CBoldFontStatic tahoma;
    EXPECT_TRUE(tahoma.font().bold());
    EXPECT_EQ(tahoma.font().pixelSize(), 11);
    ASSERT_TRUE(CreateGlobalFonts());
    CBoldStatic bold;
    EXPECT_TRUE(bold.font().bold());

    QWidget parent;
    parent.resize(50, 20);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    parent.setPalette(pal);
    auto* blank = new CBlankStatic(QStringLiteral("hidden"), &parent);
    blank->setGeometry(0, 0, 50, 20);
    const QImage img = parent.grab().toImage();
    // Row 10 crosses the middle of the control, where any drawn text would break the plain colour.
    for (int x = 0; x < 50; ++x) ASSERT_EQ(img.pixelColor(x, 10), QColor(10, 200, 30)) << x;
}

}  // namespace
}  // namespace radurad::controls
