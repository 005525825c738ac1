#include "console/shell/qt/page_tiles.h"

#include "console/shell/view_logic.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace radurad {

namespace {

const QColor kOutline(40, 40, 48);

QPen Outline(qreal width = 1.2) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient Shade(const QRectF& r, const QColor& colour) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(115));
    return g;
}

// A clipboard holding a sheet with a check mark: the mailboxes.
void Clipboard(QPainter& p) {
    const QRectF board(6, 4, 20, 26.5);
    p.setPen(Outline());
    p.setBrush(Shade(board, QColor(176, 122, 70)));
    p.drawRoundedRect(board, 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 8.5, 15, 19.5));
    p.setBrush(Shade(QRectF(11, 2, 10, 5.5), QColor(180, 185, 195)));
    p.drawRoundedRect(QRectF(11, 2, 10, 5.5), 1.5, 1.5);
    p.setPen(QPen(QColor(30, 150, 50), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(11.5, 18), QPointF(15, 22.5), QPointF(21.5, 12.5)}));
}

// A chart of boxes in three levels joined by lines: the classes of service.
void Hierarchy(QPainter& p) {
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(16, 9), QPointF(16, 13));
    p.drawLine(QPointF(5.5, 13), QPointF(26.5, 13));
    for (qreal x : {5.5, 16.0, 26.5}) p.drawLine(QPointF(x, 13), QPointF(x, 16));
    p.drawLine(QPointF(16, 22), QPointF(16, 25));
    const struct {
        QRectF r;
        QColor colour;
    } boxes[] = {
        {QRectF(10.5, 2.5, 11, 7), QColor(40, 80, 170)},   {QRectF(1.5, 16, 8, 6), QColor(90, 150, 220)},
        {QRectF(12, 16, 8, 6), QColor(90, 150, 220)},      {QRectF(22.5, 16, 8, 6), QColor(90, 150, 220)},
        {QRectF(12, 25, 8, 5.5), QColor(235, 200, 60)},
    };
    p.setPen(Outline());
    for (const auto& b : boxes) {
        p.setBrush(Shade(b.r, b.colour));
        p.drawRect(b.r);
    }
}

// A telephone wall socket: a plate with screws and the plug's opening.
void WallSocket(QPainter& p) {
    const QRectF plate(5, 2.5, 22, 27);
    p.setPen(Outline());
    p.setBrush(Shade(plate, QColor(232, 226, 205)));
    p.drawRoundedRect(plate, 3, 3);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(QPointF(16, 6), 1.6, 1.6);
    p.drawEllipse(QPointF(16, 26), 1.6, 1.6);
    QPainterPath opening;
    opening.addRect(QRectF(10, 11, 12, 8));
    opening.addRect(QRectF(13.5, 19, 5, 2.5));
    opening.setFillRule(Qt::WindingFill);
    p.setBrush(QColor(35, 35, 40));
    p.drawPath(opening.simplified());
    p.setPen(QPen(QColor(210, 170, 40), 1));
    for (qreal x : {12.5, 14.5, 16.5, 18.5}) p.drawLine(QPointF(x + 0.5, 12), QPointF(x + 0.5, 14));
}

// A wrench lying from the lower left to the upper right: the service settings.
void Wrench(QPainter& p) {
    const QColor steel(160, 170, 182);
    QPainterPath wrench;
    wrench.moveTo(7, 25);
    wrench.lineTo(21, 11);
    QPainterPathStroker handle;
    handle.setWidth(5);
    handle.setCapStyle(Qt::RoundCap);
    QPainterPath shape = handle.createStroke(wrench);
    QPainterPath head;
    head.addEllipse(QPointF(22, 10), 6.5, 6.5);
    QPainterPath ring;
    ring.addEllipse(QPointF(7, 25), 4.5, 4.5);
    shape = shape.united(head).united(ring);
    // The jaw opens towards the upper right; the ring has its hole.
    QPainterPath jaw;
    jaw.addRect(QRectF(-2.3, -9, 4.6, 8));
    QTransform turn;
    turn.translate(22, 10);
    turn.rotate(45);
    shape = shape.subtracted(turn.map(jaw));
    QPainterPath hole;
    hole.addEllipse(QPointF(7, 25), 2, 2);
    shape = shape.subtracted(hole);
    p.setPen(Outline());
    p.setBrush(Shade(QRectF(0, 3, 32, 27), steel));
    p.drawPath(shape.simplified());
}

// A desktop computer: a monitor on a stand over its case: the system parameters.
void Computer(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(70, 72, 82));
    p.drawRoundedRect(QRectF(4, 2.5, 24, 17), 1.5, 1.5);
    const QRectF screen(6.5, 5, 19, 12);
    p.setBrush(Shade(screen, QColor(70, 130, 215)));
    p.drawRect(screen);
    p.setBrush(QColor(150, 150, 155));
    p.drawRect(QRectF(13.5, 19.5, 5, 3));
    const QRectF box(2.5, 22.5, 27, 7);
    p.setBrush(Shade(box, QColor(222, 216, 200)));
    p.drawRect(box);
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(6, 26), QPointF(15, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 70));
    p.drawEllipse(QPointF(25.5, 26), 1.3, 1.3);
}

// An oscilloscope: a case with knobs and a screen showing a wave: the hardware settings.
void Oscilloscope(QPainter& p) {
    const QRectF body(1.5, 4.5, 29, 23);
    p.setPen(Outline());
    p.setBrush(Shade(body, QColor(125, 130, 138)));
    p.drawRoundedRect(body, 2.5, 2.5);
    const QRectF screen(4.5, 7.5, 17, 17);
    p.setBrush(QColor(12, 48, 22));
    p.drawRect(screen);
    p.setPen(QPen(QColor(40, 100, 55), 0.7));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(screen.left() + i * 4.25, screen.top()), QPointF(screen.left() + i * 4.25, screen.bottom()));
        p.drawLine(QPointF(screen.left(), screen.top() + i * 4.25), QPointF(screen.right(), screen.top() + i * 4.25));
    }
    QPainterPath wave;
    for (int i = 0; i <= 34; ++i) {
        const qreal x = screen.left() + i * 0.5;
        const qreal y = screen.center().y() - 5 * std::sin(i * 0.5 * 2 * 3.14159265 / 8.5);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(QColor(90, 255, 130), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(Outline(1));
    p.setBrush(QColor(50, 50, 55));
    p.drawEllipse(QPointF(26, 11), 2.2, 2.2);
    p.drawEllipse(QPointF(26, 18), 2.2, 2.2);
    p.setBrush(QColor(220, 60, 50));
    p.drawEllipse(QPointF(26, 23.5), 1.2, 1.2);
}

// A pie chart with one slice drawn out: the reports.
void PieChart(QPainter& p) {
    const QRectF pie(3, 4, 25, 25);
    const struct {
        int start, span;
        QColor colour;
        QPointF shift;
    } slices[] = {
        {0, 110, QColor(220, 60, 50), QPointF(1.8, -1.8)},
        {110, 110, QColor(60, 110, 210), QPointF()},
        {220, 80, QColor(240, 200, 50), QPointF()},
        {300, 60, QColor(60, 170, 70), QPointF()},
    };
    p.setPen(Outline());
    for (const auto& s : slices) {
        p.setBrush(Shade(pie, s.colour));
        p.drawPie(pie.translated(s.shift), s.start * 16, s.span * 16);
    }
}

// A padlock with its key beside it: the system security.
void KeyAndLock(QPainter& p) {
    const QColor brass(222, 180, 45);
    p.setPen(QPen(QColor(120, 125, 135), 2.6, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5.5, 6, 11, 14), 0, 180 * 16);
    p.drawLine(QPointF(5.5, 13), QPointF(5.5, 16));
    p.drawLine(QPointF(16.5, 13), QPointF(16.5, 16));
    const QRectF body(2.5, 15, 17, 14);
    p.setPen(Outline());
    p.setBrush(Shade(body, brass));
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(11, 20.5), 1.8, 1.8);
    p.drawRect(QRectF(10.3, 21, 1.4, 4));
    // The key: a bow with its hole, the shaft and two teeth.
    QPainterPath key;
    key.addEllipse(QPointF(25, 8), 4.5, 4.5);
    key.addRect(QRectF(23.8, 12, 2.4, 17));
    key.addRect(QRectF(26, 22, 3, 2));
    key.addRect(QRectF(26, 26, 3, 2));
    key.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(25, 7), 1.7, 1.7);
    p.setBrush(Shade(QRectF(20, 3, 10, 26), brass.darker(110)));
    p.drawPath(key.simplified().subtracted(hole));
}

}  // namespace

QImage PageTile(int id) {
    // In page order: the pictures the bar's items name (a clipboard with a
    // check mark, a hierarchy chart, a telephone wall socket, a wrench, a
    // desktop computer, an oscilloscope, a pie chart, a key with a lock).
    static void (*const kPictures[page::kCount])(QPainter&) = {
        Clipboard, Hierarchy, WallSocket, Wrench, Computer, Oscilloscope, PieChart, KeyAndLock,
    };
    if (id < 0 || id >= page::kCount) return QImage();
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    kPictures[id](p);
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
