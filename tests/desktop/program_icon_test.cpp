// The programs' icons built into them: each answers with the theme name its
// desktop entry gives, and is drawn at every size the desktop asks for.
#include "desktop/program_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "program_icon_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

TEST(ProgramIcon, EachProgramHasItsOwnNamedIconAtEverySize) {
    App();
    QList<QImage> seen;
    for (const char* name : {"radurad", "varnholt", "tressavel", "tressavel-busy"}) {
        const QIcon icon = vpdesktop::ProgramIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.name(), QString::fromLatin1(name));
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << name << " " << side;
            const QImage image = icon.pixmap(side, side).toImage();
            ASSERT_EQ(image.size(), QSize(side, side)) << name << " " << side;
            // Transparent corners (a rounded tile), an opaque middle.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name << " " << side;
            EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255) << name << " " << side;
        }
        // A copy keeps the name (windows and menus copy their icons).
        const QIcon copy = icon;
        EXPECT_EQ(copy.name(), QString::fromLatin1(name));
        const QImage image = icon.pixmap(48, 48).toImage();
        for (const QImage& other : seen) EXPECT_NE(image, other) << name << " looks like another icon";
        seen.append(image);
    }
}

// The window icon every window sends to the window manager: the program's
// named icon at the small sizes only, each read only when it is drawn.
TEST(ProgramIcon, TheWindowIconOffersTheSmallSizesUnderTheProgramsName) {
    App();
    vpdesktop::SetProgramIdentity(QStringLiteral("varnholt"));
    const QIcon icon = QGuiApplication::windowIcon();
    EXPECT_EQ(icon.name(), QStringLiteral("varnholt"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("varnholt"));
    QList<QSize> sizes = icon.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    for (const QSize& size : sizes) EXPECT_LE(size.width(), vpdesktop::kWindowIconLargestSide);
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(vpdesktop::kWindowIconLargestSide, vpdesktop::kWindowIconLargestSide)));
    // A size between two drawings comes from the larger one, scaled down.
    const QImage image = icon.pixmap(40, 40).toImage();
    EXPECT_EQ(image.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
    EXPECT_EQ(icon.actualSize(QSize(512, 512)), QSize(64, 64));
}

TEST(ProgramIcon, AnUnknownNameHasNoIcon) {
    App();
    for (const char* name : {"", "gantrel", "../radurad", "radurad.png"})
        EXPECT_TRUE(vpdesktop::ProgramIcon(QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
