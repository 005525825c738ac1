// Painting a custom-service node and a link into an image.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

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

}  // namespace
}  // namespace customservice
