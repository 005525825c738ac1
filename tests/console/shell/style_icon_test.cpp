// The tool bars' standard icons drawn from the style's image files on first
// use: at every size and mode they look as the style's own icons do.
#include "console/shell/qt/style_icon.h"

#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace radurad;

namespace {

QImage Drawn(const QIcon& icon, const QSize& box, QIcon::Mode mode) {
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, QRect(QPoint(0, 0), box), Qt::AlignCenter, mode, QIcon::Off);
    return image;
}

void ExpectEveryToolBarIconMatchesTheStyles() {
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon,
        QStyle::SP_DialogOpenButton,
        QStyle::SP_DialogSaveButton,
        QStyle::SP_DialogDiscardButton,
        QStyle::SP_FileDialogNewFolder,
        QStyle::SP_FileDialogContentsView,
        QStyle::SP_BrowserReload,
        QStyle::SP_ArrowBack,
        QStyle::SP_ArrowForward,
        QStyle::SP_DriveNetIcon,
        QStyle::SP_DriveHDIcon,
        QStyle::SP_DialogResetButton,
        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_ComputerIcon,
        QStyle::SP_FileDialogInfoView,
        QStyle::SP_MessageBoxWarning,
        QStyle::SP_BrowserStop,
        QStyle::SP_FileDialogListView,
        QStyle::SP_DialogHelpButton,
    };
    // The tool bars' 20 pixels, the menus' 16, and sizes between and beyond the files'.
    const int sides[] = {20, 16, 8, 24, 31, 32, 48, 128, 200};
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    for (QStyle::StandardPixmap which : icons) {
        const QIcon style = QApplication::style()->standardIcon(which);
        // Measuring first, as a layout does, must answer as the style's icon does.
        const QIcon lazy = LazyStandardIcon(which);
        EXPECT_FALSE(lazy.isNull()) << which;
        EXPECT_EQ(lazy.availableSizes(), style.availableSizes()) << which;
        EXPECT_EQ(lazy.availableSizes(QIcon::Disabled), style.availableSizes(QIcon::Disabled)) << which;
        for (int side : sides) {
            const QSize size(side, side);
            EXPECT_EQ(lazy.actualSize(size), style.actualSize(size)) << which << " at " << side;
            EXPECT_EQ(lazy.actualSize(QSize(side, side / 2)), style.actualSize(QSize(side, side / 2)))
                << which << " at " << side;
            for (QIcon::Mode mode : modes) {
                EXPECT_EQ(lazy.pixmap(size, mode).toImage(), style.pixmap(size, mode).toImage())
                    << which << " at " << side << " mode " << mode;
                EXPECT_EQ(Drawn(lazy, size, mode), Drawn(style, size, mode))
                    << which << " drawn at " << side << " mode " << mode;
            }
            // A high-density screen asks for twice the pixels.
            EXPECT_EQ(lazy.pixmap(size, 2.0).toImage(), style.pixmap(size, 2.0).toImage())
                << which << " at " << side << " scale 2";
        }
    }
}

// The icon theme for one case; the one before comes back after it.
class IconThemeFor {
public:
    explicit IconThemeFor(const QString& name) : m_name(QIcon::themeName()), m_paths(QIcon::themeSearchPaths()) {
        QIcon::setThemeName(name);
    }
    ~IconThemeFor() {
        QIcon::setThemeName(m_name);
        QIcon::setThemeSearchPaths(m_paths);
    }

private:
    QString m_name;
    QStringList m_paths;
};

TEST(console_shellStyleIcon, EveryToolBarIconMatchesTheStylesAtEverySizeAndMode) {
    shelltest::App();
    ExpectEveryToolBarIconMatchesTheStyles();
}

// Only the fallback theme alone is no longer searched; the icons stay the style's.
TEST(console_shellStyleIcon, OnlyTheFallbackThemeIsSkippedAndTheIconsStayTheStyles) {
    shelltest::App();
    const struct {
        const char* theme;
        bool skipped;
    } cases[] = {{"", false}, {"Adwaita", false}, {"hicolor", true}};
    for (const auto& c : cases) {
        IconThemeFor theme(QString::fromLatin1(c.theme));
        const QStringList before = QIcon::themeSearchPaths();
        EXPECT_EQ(SkipFallbackOnlyIconTheme(), c.skipped) << c.theme;
        EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(c.theme));
        if (!c.skipped) EXPECT_EQ(QIcon::themeSearchPaths(), before) << c.theme;
    }
    IconThemeFor theme(QStringLiteral("hicolor"));
    ASSERT_TRUE(SkipFallbackOnlyIconTheme());
    ExpectEveryToolBarIconMatchesTheStyles();
}

}  // namespace
