/*
 * Paints each page's icon in memory from a table of colour, symbol and fallback letter indexed by
 * page id. PageTile makes one image and PageTiles collects them in id order, so a tile's position
 * in the vector is its page id.
 */
#include "console/shell/qt/page_tiles.h"

#include "console/shell/view_logic.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

namespace radurad {

QImage PageTile(int id) {
    struct Tile {
        QColor colour;
        char16_t symbol;
        char letter;
    };
    static const Tile kTiles[page::kCount] = {
        {QColor(52, 120, 200), u'\u2709', 'M'}, {QColor(150, 90, 190), u'\u2605', 'C'},
        {QColor(40, 150, 120), u'\u260E', 'P'}, {QColor(210, 130, 40), u'\u2699', 'S'},
        {QColor(90, 110, 140), u'\u2630', 'Y'}, {QColor(120, 120, 120), u'\u2328', 'H'},
        {QColor(60, 160, 60), u'\u25A4', 'R'},  {QColor(190, 60, 60), u'\u26BF', 'K'},
    };
    if (id < 0 || id >= page::kCount) return QImage();
    const Tile& t = kTiles[id];
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, t.colour.lighter(130));
    g.setColorAt(1, t.colour.darker(120));
    p.setBrush(g);
    p.setPen(t.colour.darker(160));
    // The one-pixel outline is centred on the rectangle's edge: 1.5 to 30.5 covers pixels 1 to 30
    // and leaves one transparent pixel on each side.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    QFont f = QGuiApplication::font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QString symbol =
        QFontMetrics(f).inFont(QChar(t.symbol)) ? QString(QChar(t.symbol)) : QString(QChar(t.letter));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, symbol);
    // p lives until the function returns, so it has to let go of the image explicitly before the
    // image is handed out.
    p.end();
    return image;
}

std::vector<QImage> PageTiles() {
    std::vector<QImage> tiles;
    tiles.reserve(page::kCount);
    for (int i = 0; i < page::kCount; ++i) tiles.push_back(PageTile(i));
    return tiles;
}

}  // namespace radurad
