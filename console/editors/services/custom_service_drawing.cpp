/*
 * Computes the geometry of custom-service nodes and paints nodes, links and kind icons into a
 * QImage. LayoutNode decides where each line sits, and UpdateAnchors, HitTestEntry and DrawNode
 * each run it afresh, so they must be given equal metrics for clicks, link starts and pixels to
 * agree. DrawNode stores the box and the anchors in the node, while UpdateAnchors and HitTestEntry
 * read the stored box and need it set beforehand. A link brings its routed path with it: HitTest
 * examines that path directly, and DrawLink strokes the polyline Stroke derives from it.
 */
#include "console/editors/services/custom_service_drawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/controls/models/list_model.h"
#include "console/schema/schema_text.h"

namespace customservice {

std::string NumberLabel(int number) {
    return schema::FormatTranslatedText("IDMessageFunctionCpp53", {number});
}

// Stacks the shown entries under the header and then widens the result by the number column. With
// a number label of 60 x 12, a name of 80 x 12 and one entry label of 50 x 10, the width is
// max(80, 50 + 20) + 12 = 92 and the height max(12 + 10, 60 + 10 + 1) = 71.
NodeLayout LayoutNode(const CFunction& node, const INodeTextMetrics& metrics) {
    NodeLayout layout;
    layout.numberLabel = metrics.Measure(NumberLabel(node.m_number), true);
    layout.name = metrics.Measure(node.GetDisplayName(), true);
    int width = layout.name.width;
    int height = layout.name.height;
    // Starts as the header height so that a node without shown entries still has a last line for
    // the minimum height below.
    int lastLine = layout.name.height;
    for (int i = 0; i < kEntries; ++i) {
        const FunctionEntry& e = node.m_entries[static_cast<std::size_t>(i)];
        if (!e.shown) continue;
        const TextSize label = metrics.Measure(e.label, false);
        layout.lines.push_back({i, height, label.height});
        height += label.height;
        width = std::max(width, label.width + kConnectorLength);
        lastLine = label.height;
    }
    // The number label is turned by a quarter, so its text height is what it adds to the width.
    width += layout.numberLabel.height;
    // The column must hold the turned number label.
    height = std::max(height, layout.numberLabel.width + lastLine + 1);
    layout.width = width;
    layout.height = height;
    return layout;
}

// Contents of 92 x 71 placed at (10, 20) give right = 10 + 92 + 1 = 103 and bottom = 20 + 71 + 1 =
// 92.
Rect BoxAt(const NodeLayout& layout, int left, int top) {
    return {left, top, left + layout.width + 1, top + layout.height + 1};
}

// Uses the box stored in the node, so a moved box needs this call again before links are routed.
// With the box top at 20 and a line at 12 of height 10, the anchor's y is 20 + 12 + 5 = 37. Hidden
// entries keep their former anchor.
void UpdateAnchors(CFunction& node, const INodeTextMetrics& metrics) {
    const NodeLayout layout = LayoutNode(node, metrics);
    for (const NodeLine& line : layout.lines) {
        node.m_entries[static_cast<std::size_t>(line.entry)].anchor = {node.m_box.right,
                                                                       node.m_box.top + line.top + line.height / 2};
    }
}

// Only y is compared: a point on the header gives the first shown entry. The first match is the
// right one because LayoutNode lists the lines from top to bottom.
int HitTestEntry(const CFunction& node, Point point, const INodeTextMetrics& metrics) {
    const NodeLayout layout = LayoutNode(node, metrics);
    for (const NodeLine& line : layout.lines)
        if (node.m_box.top + line.top + line.height >= point.y) return line.entry;
    return -1;
}

// ---- links ----

bool CFunctionLink::HitTest(int x, int y) const {
    // Eight routed points make seven segments; the last two elements of the path are not examined.
    for (int i = 0; i + 1 < kRoutedPoints; ++i) {
        const Point a = path[static_cast<std::size_t>(i)];
        const Point b = path[static_cast<std::size_t>(i + 1)];
        // Coincident points form no segment, so a path whose points are all equal is never hit.
        if (a == b) continue;
        const bool inX = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x);
        const bool inY = y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
        if (a.x == b.x) {
            if (x == a.x && inY) return true;
        } else if (a.y == b.y) {
            if (y == a.y && inX) return true;
        } else {
            // Equal x was handled above, so the division is by a nonzero width. From (0, 0) to
            // (10, 5) the line is at y = 2 for x = 4, so (4, 2) hits while (4, 3), exactly one
            // pixel off, does not.
            const double slope = static_cast<double>(b.y - a.y) / (b.x - a.x);
            const double lineY = a.y + slope * (x - a.x);
            if (std::fabs(lineY - y) < 1.0 && (inX || inY)) return true;
        }
    }
    return false;
}

std::vector<Point> CFunctionLink::Stroke() const {
    // DrawLink then paints the end mark alone.
    if (path[0] == path[1]) return {};
    std::vector<Point> p(path.begin(), path.begin() + kRoutedPoints);
    // Drop the middle one of three consecutive points on one line.
    for (bool dropped = true; dropped;) {
        // The scan restarts after each removal because the indexes have shifted and the new
        // neighbours may be collinear too: (0,0), (5,0), (10,0), (10,8) becomes (0,0), (10,0),
        // (10,8).
        dropped = false;
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            const bool sameX = p[i - 1].x == p[i].x && p[i].x == p[i + 1].x;
            const bool sameY = p[i - 1].y == p[i].y && p[i].y == p[i + 1].y;
            if (sameX || sameY) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
                break;
            }
        }
    }
    std::vector<Point> stroke{p.front()};
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const Point prev = p[i - 1], at = p[i], next = p[i + 1];
        // A vertical segment shorter than 4 pixels has no room for a 2-pixel cut at both ends, so
        // its corners stay sharp.
        const bool nearVertical =
            (next.x == at.x && std::abs(next.y - at.y) < 4) || (prev.x == at.x && std::abs(prev.y - at.y) < 4);
        if (nearVertical) {
            stroke.push_back(at);
            continue;
        }
        // The corner is replaced by two points, one 2 pixels before it and this one 2 pixels after
        // it. Coming from (0,0) through (10,0) to (10,8), the stroke gets (8,0) and (10,2).
        Point out = at;
        if (next.y < at.y)
            out.y -= 2;
        else if (next.y > at.y)
            out.y += 2;
        else if (next.x < at.x)
            out.x -= 2;
        else if (next.x > at.x)
            out.x += 2;
        // An incoming segment parallel to an axis meets just one of these four conditions; a
        // slanted one would meet two and add both pairs.
        if (prev.x < at.x) stroke.insert(stroke.end(), {{at.x - 2, at.y}, out});
        if (prev.x > at.x) stroke.insert(stroke.end(), {{at.x + 2, at.y}, out});
        if (prev.y < at.y) stroke.insert(stroke.end(), {{at.x, at.y - 2}, out});
        if (prev.y > at.y) stroke.insert(stroke.end(), {{at.x, at.y + 2}, out});
    }
    stroke.push_back(p.back());
    return stroke;
}

// ---- painting ----

namespace {

// Measuring and painting both take their font from here; a change made for only one of them would
// let texts outgrow the boxes laid out for them.
QFont CanvasFont(double zoom, bool bold) {
    // The narrow face of the canvas; fonts-dejavu-core ships it.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStretch(QFont::Condensed);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPointSizeF(10.0 * zoom);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Unit texts are bytes of the unit's code page (Windows-1252); the labels
// join them to the language file's words (UTF-8). The console's lists show
// both so, and so does the canvas.
QString CanvasText(const std::string& text) {
    return ::controls::ToDisplayText(text);
}

// Takes 0xRRGGBB: 0xC80000 gives red 200, green 0 and blue 0. The top byte is ignored and the
// colour is opaque.
QColor Colour(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

QtNodeTextMetrics::QtNodeTextMetrics(double zoom) : m_zoom(zoom) {}

// The height is that of the font, not of the text, so an empty label still takes a full line.
TextSize QtNodeTextMetrics::Measure(const std::string& text, bool bold) const {
    const QFontMetrics fm(CanvasFont(m_zoom, bold));
    return {fm.horizontalAdvance(CanvasText(text)), fm.height()};
}

void DrawNode(QImage& canvas, CFunction& node, const Rect& box, const QImage* icons, double zoom) {
    const QtNodeTextMetrics metrics(zoom);
    DrawNode(canvas, node, box, icons, metrics, zoom);
}

void DrawNode(QImage& canvas, CFunction& node, const Rect& box, const QImage* icons, const INodeTextMetrics& metrics,
              double zoom) {
    const NodeLayout layout = LayoutNode(node, metrics);
    // Stored before the size check, so a node with an empty box takes the box but keeps its old
    // anchors.
    node.m_box = box;
    const int width = box.Width();
    const int height = box.Height();
    const int column = layout.numberLabel.height;
    if (width <= 0 || height <= 0) return;

    // The picture starts as the canvas under the box: what the node does not
    // paint shows the canvas as it was.
    QImage picture = canvas.copy(box.left, box.top, width, height);
    QPainter p(&picture);

    // The number strip, turned to read bottom to top in the left column.
    QImage strip(height, std::max(column, 1), QImage::Format_ARGB32);
    strip.fill(Colour(node.m_fillColour));
    {
        // The inner scope ends this painter before the strip's pixels are read below.
        QPainter sp(&strip);
        sp.setFont(CanvasFont(zoom, true));
        sp.setPen(Colour(node.m_numberColour));
        sp.drawText(QRect(0, 0, strip.width(), strip.height()), Qt::AlignLeft | Qt::AlignTop,
                    CanvasText(NumberLabel(node.m_number)));
    }
    // Turns the strip a quarter counter-clockwise: its left end, sx = 0, lands on the bottom row
    // height - 1, and its top row, sy = 0, becomes the leftmost column.
    for (int sy = 0; sy < strip.height(); ++sy)
        for (int sx = 0; sx < strip.width(); ++sx) picture.setPixel(sy, height - 1 - sx, strip.pixel(sx, sy));

    // The header band: icon and display name.
    p.fillRect(QRect(0, 0, width, layout.name.height), Colour(node.m_fillColour));
    // The icon is drawn only when its whole square lies in the image: kind 4 needs (4 + 1) * 16 =
    // 80 pixels of width. It is then scaled to the column width and header height.
    if (icons && !icons->isNull() && node.m_kind >= 0 && (node.m_kind + 1) * kKindIconSize <= icons->width()) {
        const QImage icon = icons->copy(node.m_kind * kKindIconSize, 0, kKindIconSize, icons->height());
        p.drawImage(QRect(0, 0, column, layout.name.height), icon);
    }
    p.setFont(CanvasFont(zoom, true));
    p.setPen(Colour(node.m_nameColour));
    p.drawText(QRect(column, 0, width - column, layout.name.height), Qt::AlignLeft | Qt::AlignTop,
               CanvasText(node.GetDisplayName()));

    // The entries with their connectors.
    p.setFont(CanvasFont(zoom, false));
    const QColor blue(0, 0, 255);
    for (const NodeLine& line : layout.lines) {
        FunctionEntry& e = node.m_entries[static_cast<std::size_t>(line.entry)];
        p.setPen(Qt::black);
        p.drawText(QRect(column, line.top, width - column, line.height), Qt::AlignLeft | Qt::AlignTop,
                   CanvasText(e.label));
        const int mid = line.top + line.height / 2;
        p.setPen(QPen(blue, 1));
        p.drawLine(width - kConnectorLength, mid, width, mid);
        p.fillRect(QRect(QPoint(width - 4, mid - 2), QPoint(width - 1, mid + 2)), blue);
        // The same point UpdateAnchors computes, so links start at the connector whether the
        // anchor was set by painting or by layout alone.
        e.anchor = {box.right, box.top + mid};
    }
    // The painter must be finished with the picture before the picture is drawn onto the canvas.
    p.end();

    QPainter cp(&canvas);
    cp.drawImage(box.left, box.top, picture);
}

void DrawLink(QImage& canvas, const CFunctionLink& link, uint32_t colour) {
    QPainter p(&canvas);
    const QColor c = Colour(colour);
    const std::vector<Point> stroke = link.Stroke();
    if (!stroke.empty()) {
        QPainterPath path(QPointF(stroke.front().x, stroke.front().y));
        for (std::size_t i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i].x, stroke[i].y);
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // The end mark: a half-disc of radius 4 on the target box's side.
    p.setPen(QPen(c, 1));
    p.setBrush(c);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
    // at six o'clock and spanning 180 degrees gives the right half, with its flat side at
    // link.end.x.
    p.drawChord(QRect(link.end.x - 4, link.end.y - 4, 8, 8), -90 * 16, 180 * 16);
}

namespace {

// Paints one kind's pictogram into the 16 x 16 square at x0.
void PaintKindIcon(QPainter& p, int kind, int x0) {
    // Saving and restoring the painter keeps the shift, pen and brush of one icon from reaching
    // the next.
    p.save();
    p.translate(x0, 0);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0, 0, 0);
    switch (kind) {
        case kNodeMenu:  // a telephone keypad: four rows of three keys
            // Keys of 3 pixels with gaps of 1: the last row starts at 1 + 4 * 3 = 13 and ends at
            // pixel 15, the last one of the square.
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col) p.fillRect(3 + 4 * col, 1 + 4 * row, 3, 3, QColor(0, 0, 160));
            break;
        case kNodeDate:  // a calendar sheet with a red head
            p.fillRect(1, 2, 14, 13, Qt::white);
            p.fillRect(1, 2, 14, 4, QColor(200, 0, 0));
            p.setPen(ink);
            p.drawRect(1, 2, 13, 12);
            for (int d = 0; d < 3; ++d) p.fillRect(3 + 4 * d, 8, 2, 2, ink);
            p.fillRect(3, 11, 2, 2, ink);
            break;
        case kNodeTime:  // a clock face with its hands at three o'clock
            p.setPen(ink);
            p.setBrush(QColor(255, 255, 200));
            p.drawEllipse(1, 1, 13, 13);
            p.drawLine(8, 8, 8, 3);
            p.drawLine(8, 8, 12, 8);
            break;
        case kNodeDay:  // the seven days of a week as bars, the weekend in red
            for (int d = 0; d < 7; ++d) p.fillRect(1 + 2 * d, 3, 1, 10, d < 5 ? QColor(0, 128, 0) : QColor(200, 0, 0));
            break;
        case kNodePassword:  // a key
            p.setPen(QColor(128, 96, 0));
            p.setBrush(QColor(230, 180, 0));
            p.drawEllipse(1, 5, 6, 6);
            p.fillRect(7, 7, 8, 2, QColor(128, 96, 0));
            p.fillRect(11, 9, 2, 3, QColor(128, 96, 0));
            p.fillRect(14, 9, 1, 2, QColor(128, 96, 0));
            break;
        default:
            break;
    }
    p.restore();
}

}  // namespace

const QImage& NodeKindIcons() {
    // Painted by the first call and shared by later ones. An icon's place is its kind times 16,
    // which is how DrawNode and NodeKindIcon cut it out, so a new kind needs a wider strip and
    // both limits of 5 raised.
    static const QImage icons = [] {
        QImage strip(kKindIconSize * 5, kKindIconSize, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        QPainter p(&strip);
        for (int kind = 0; kind < 5; ++kind) PaintKindIcon(p, kind, kind * kKindIconSize);
        return strip;
    }();
    return icons;
}

QImage NodeKindIcon(int kind) {
    // Without this check the copy would reach outside the strip and return a blank square instead
    // of a null image.
    if (kind < 0 || kind >= 5) return {};
    return NodeKindIcons().copy(kind * kKindIconSize, 0, kKindIconSize, kKindIconSize);
}

}  // namespace customservice
