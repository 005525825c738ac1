// How a custom-service node looks on the editor canvas, and the links between
// nodes.
//
// A node is a box: a column at the left edge as wide as the number label is
// tall, holding the service number turned to read bottom to top; a header
// band with the kind's icon and the display name; one line per shown entry
// with a 20-pixel connector at the right edge, where links start. The
// geometry is a pure function of the node and of the text extents
// (LayoutNode); the painting (DrawNode, DrawLink) paints into a QImage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_nodes.h"

class QImage;

namespace customservice {

inline constexpr int kConnectorLength = 20;
inline constexpr int kLinkPoints = 10;
inline constexpr int kRoutedPoints = 8;

struct TextSize {
    int width = 0;
    int height = 0;
};

// Text extents on the canvas: the number label and the display name in the
// bold font, entry labels in the normal font.
class INodeTextMetrics {
public:
    virtual ~INodeTextMetrics() = default;
    virtual TextSize Measure(const std::string& text, bool bold) const = 0;
};

struct NodeLine {
    int entry = 0;  // index 0-12
    int top = 0;    // relative to the box
    int height = 0;
};

struct NodeLayout {
    int width = 0;  // of the contents; the box is one pixel wider and taller
    int height = 0;
    TextSize numberLabel;  // the column is numberLabel.height wide
    TextSize name;         // the header band is name.height tall
    std::vector<NodeLine> lines;
};

// The number label: the text of IDMessageFunctionCpp53 formatted with the number.
std::string NumberLabel(int number);
NodeLayout LayoutNode(const CFunction& node, const INodeTextMetrics& metrics);
// The box of a node whose top left corner is at (left, top).
Rect BoxAt(const NodeLayout& layout, int left, int top);
// Sets the anchor of every shown entry: (box right, box top + middle of its line).
void UpdateAnchors(CFunction& node, const INodeTextMetrics& metrics);
// The first shown entry whose line ends at or below y (canvas), -1 below them all.
int HitTestEntry(const CFunction& node, Point point, const INodeTextMetrics& metrics);

// A drawn link from an entry to the box of the service it goes to.
struct CFunctionLink {
    virtual ~CFunctionLink() = default;
    Point start;
    Point end;
    int source = -1;
    int target = -1;
    int entry = -1;
    int lane = 0;  // twice the shown entries of the source up to this entry
    std::array<Point, kLinkPoints> path{};

    // Whether (x, y) lies on one of the seven segments of the path.
    bool HitTest(int x, int y) const;
    // The polyline that DrawLink strokes: collinear points dropped, corners cut
    // by 2 pixels. Empty when the first two path points coincide.
    std::vector<Point> Stroke() const;
};

// Text extents of the canvas fonts (a condensed sans-serif, 10 points times
// zoom, normal and bold, drawn without antialiasing); needs a QGuiApplication.
class QtNodeTextMetrics : public INodeTextMetrics {
public:
    explicit QtNodeTextMetrics(double zoom = 1.0);
    TextSize Measure(const std::string& text, bool bold) const override;

private:
    double m_zoom;
};

// The five node-kind icons side by side, 16 x 16 pixels each, index = node
// kind (menu keypad, date calendar, time clock, day-of-week bars, password
// key), on a transparent ground; painted once, without antialiasing.
inline constexpr int kKindIconSize = 16;
const QImage& NodeKindIcons();
// One kind's icon (a null image for another kind).
QImage NodeKindIcon(int kind);

// Paints the node into the canvas at box, stores the box and sets the anchors.
// icons: the kind icons side by side, 16 pixels wide each (may be null).
void DrawNode(QImage& canvas, CFunction& node, const Rect& box, const QImage* icons, double zoom = 1.0);
// The same with the box geometry taken from the given text extents.
void DrawNode(QImage& canvas, CFunction& node, const Rect& box, const QImage* icons, const INodeTextMetrics& metrics,
              double zoom = 1.0);
// Strokes the link and draws its end mark in colour (0xRRGGBB).
void DrawLink(QImage& canvas, const CFunctionLink& link, uint32_t colour);

}  // namespace customservice
