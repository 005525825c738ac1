// The tool bars' standard icons drawn from the style's image files on first
// use: at every size and mode they look as the style's own icons do.
#include "console/shell/qt/style_icon.h"

#include "console/shell/qt/main_window.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <thread>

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

// Which files the tool bars' icons are drawn from at a size and scale: the
// start decodes just those ahead.
TEST(console_shellStyleIcon, FilesOfAnIconAreTheOnesItIsDrawnFrom) {
    shelltest::App();
    const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-%1.png");
    struct Case {
        QSize size;
        qreal scale;
        QStringList files;
    };
    const Case cases[] = {
        {QSize(20, 20), 1.0, {file.arg(32)}},
        {QSize(16, 16), 1.0, {file.arg(16)}},
        {QSize(20, 20), 1.5, {file.arg(32)}},
        {QSize(20, 20), 2.0, {file.arg(128)}},
        // 16 at 1.25 is 20 whichever way it rounds; 17 at 1.9 is 32 or 33.
        {QSize(16, 16), 1.25, {file.arg(32)}},
        {QSize(17, 17), 1.9, {file.arg(32), file.arg(128)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleIconFilesAt({QStyle::SP_FileIcon}, c.size, c.scale), c.files)
            << c.size.width() << " " << c.scale;
    // Icons the style draws otherwise have no files; an icon asked twice is named once.
    EXPECT_TRUE(StyleIconFilesAt({QStyle::SP_DriveNetIcon, QStyle::SP_MessageBoxWarning}, QSize(20, 20), 1).isEmpty());
    EXPECT_EQ(StyleIconFilesAt({QStyle::SP_FileIcon, QStyle::SP_FileIcon}, QSize(20, 20), 1).size(), 1);
}

// Files decoded ahead on another thread, as the start does, draw exactly the
// icons the files themselves give.
TEST(console_shellStyleIcon, IconsDecodedAheadOnAnotherThreadMatchTheStyles) {
    shelltest::App();
    const std::vector<QStyle::StandardPixmap> icons = ToolBarStyleIcons();
    const QSize bar(kToolBarIconSide, kToolBarIconSide);
    const QStringList files = StyleIconFilesAt(icons, bar, 1.0);
    ASSERT_FALSE(files.isEmpty());
    std::thread decoder([&files] { PredecodeStyleIconFiles(files); });
    decoder.join();
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active};
    for (QStyle::StandardPixmap which : icons) {
        const QIcon style = QApplication::style()->standardIcon(which);
        const QIcon lazy = LazyStandardIcon(which);
        for (QIcon::Mode mode : modes) {
            EXPECT_EQ(Drawn(lazy, bar, mode), Drawn(style, bar, mode)) << which << " mode " << mode;
            EXPECT_EQ(lazy.pixmap(bar, mode).toImage(), style.pixmap(bar, mode).toImage()) << which << " mode " << mode;
        }
    }
    DropPredecodedStyleIconFiles();
}

}  // namespace
