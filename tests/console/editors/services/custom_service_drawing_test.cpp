// Painting a custom-service node and a link into an image.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <vector>

#include "console/editors/services/custom_service_drawing.h"
#include "tests/console/editors/support/editors_env.h"

namespace customservice {
namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "services_drawing_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

TEST(CustomServiceDrawing, NodePaintsItsBoxAndSetsAnchors) {
    App();
    editorstest::InstallTexts();
    QImage canvas(400, 300, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    CMenuTransferFunction menu(7);
    menu.m_name = "R";  // short: the header right of it is bare
    for (int i : {0, 10}) menu.m_entries[static_cast<std::size_t>(i)].shown = 1;  // two keys in use
    const QtNodeTextMetrics metrics;
    const NodeLayout layout = LayoutNode(menu, metrics);
    const Rect box = BoxAt(layout, 50, 40);
    QImage icons(5 * 16, 16, QImage::Format_ARGB32);
    icons.fill(Qt::red);
    DrawNode(canvas, menu, box, &icons);
    if (const char* dir = std::getenv("VP_SERVICES_TEST_OUTPUT")) canvas.save(QString(dir) + "/node.png");

    EXPECT_EQ(menu.m_box, box);
    const int column = layout.numberLabel.height;
    // The header band is grey right of the icon; outside the box the canvas stays white.
    EXPECT_EQ(canvas.pixelColor(box.right - 2, box.top + 1), QColor(180, 180, 180));
    EXPECT_EQ(canvas.pixelColor(box.left + 1, box.top + 1), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(box.right + 2, box.top + 1), QColor(Qt::white));
    // Every shown entry has its connector at the right edge, at its anchor.
    for (int i : {0, 10, 12}) {
        const Point a = menu.m_entries[static_cast<std::size_t>(i)].anchor;
        EXPECT_EQ(a.x, box.right);
        EXPECT_EQ(canvas.pixelColor(box.left + layout.width - 1, a.y), QColor(0, 0, 255)) << i;
    }
    // Below the header the number column holds the fill colour and the turned label.
    int fill = 0, label = 0;
    for (int y = box.top + layout.name.height; y < box.bottom; ++y)
        for (int x = box.left; x < box.left + column; ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c == QColor(180, 180, 180)) ++fill;
            if (c.blue() > c.red() + 40) ++label;
        }
    EXPECT_GT(fill, 0);
    EXPECT_GT(label, 0);

    CFunctionLink link;
    link.end = {300, 100};
    const Point path[8] = {{200, 50},  {250, 50},  {250, 100}, {300, 100},
                           {300, 100}, {300, 100}, {300, 100}, {300, 100}};
    std::copy(std::begin(path), std::end(path), link.path.begin());
    DrawLink(canvas, link, 0x000000);
    EXPECT_EQ(canvas.pixelColor(220, 50), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(302, 100), QColor(Qt::black)) << "the end mark lies on the target's side";
    EXPECT_EQ(canvas.pixelColor(296, 96), QColor(Qt::white));
}

// The kind icons: each a pictogram of its own on a transparent ground, and
// the node's header shows its kind's icon scaled into the number column.
TEST(CustomServiceDrawing, EveryNodeKindHasItsIconInTheHeader) {
    App();
    editorstest::InstallTexts();
    const QImage& strip = NodeKindIcons();
    ASSERT_EQ(strip.width(), 5 * kKindIconSize);
    ASSERT_EQ(strip.height(), kKindIconSize);
    if (const char* dir = std::getenv("VP_SERVICES_TEST_OUTPUT"))
        strip.scaled(strip.size() * 4).save(QString(dir) + "/kind_icons.png");
    std::vector<QImage> icons;
    for (int kind = 0; kind < 5; ++kind) {
        const QImage icon = NodeKindIcon(kind);
        ASSERT_EQ(icon.size(), QSize(kKindIconSize, kKindIconSize)) << kind;
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const int alpha = qAlpha(icon.pixel(x, y));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << "no antialiasing: kind " << kind << " at " << x << "," << y;
                if (alpha == 255) ++opaque;
            }
        EXPECT_GT(opaque, 20) << kind;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << kind;  // the corner shows the header through
        for (const QImage& other : icons) EXPECT_NE(icon, other) << kind;
        icons.push_back(icon);
    }
    EXPECT_TRUE(NodeKindIcon(5).isNull());
    EXPECT_TRUE(NodeKindIcon(-1).isNull());

    const QtNodeTextMetrics metrics;
    for (int kind = 0; kind < 5; ++kind) {
        auto node = MakeFunctionForRecordKind(CFunction::RecordKindOf(kind), 3);
        ASSERT_NE(node, nullptr);
        const NodeLayout layout = LayoutNode(*node, metrics);
        const Rect box = BoxAt(layout, 10, 10);
        QImage plain(300, 300, QImage::Format_RGB555), with(300, 300, QImage::Format_RGB555);
        plain.fill(Qt::white);
        with.fill(Qt::white);
        DrawNode(plain, *node, box, nullptr);
        DrawNode(with, *node, box, &strip);
        // Only the icon's square of the header differs, and there the icon's
        // colours or the fill colour show.
        const QRect square(box.left, box.top, layout.numberLabel.height, layout.name.height);
        QImage colours(icons[static_cast<std::size_t>(kind)].convertToFormat(QImage::Format_RGB555));
        int drawn = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const QRgb a = plain.pixel(x, y), b = with.pixel(x, y);
                if (!square.contains(x, y)) {
                    ASSERT_EQ(a, b) << "kind " << kind << " at " << x << "," << y;
                    continue;
                }
                if (a == b) continue;
                ++drawn;
                bool fromIcon = false;
                for (int iy = 0; iy < kKindIconSize && !fromIcon; ++iy)
                    for (int ix = 0; ix < kKindIconSize && !fromIcon; ++ix)
                        fromIcon = qAlpha(icons[static_cast<std::size_t>(kind)].pixel(ix, iy)) == 255 &&
                                   colours.pixel(ix, iy) == b;
                EXPECT_TRUE(fromIcon) << "kind " << kind << " at " << x << "," << y;
            }
        EXPECT_GT(drawn, 10) << kind;
    }
}

}  // namespace
}  // namespace customservice
