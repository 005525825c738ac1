// Orthogonal routes for the links of the call-flow canvas.
//
// A route is eight points P0..P7: out of the source entry to the right by the
// stub (lane + 5), a first horizontal run, a vertical run to the middle
// level, a horizontal run, a vertical run to the target level and a last
// horizontal run into the left side of the target. The search tries the
// candidates pixel by pixel in a fixed order and keeps the first that stays
// 5 pixels clear of every node and whose vertical runs keep apart from those
// of the links before it in the list; when none fits, P1..P6 stay at the start
// and the link draws as one straight line.
#pragma once

#include <array>
#include <vector>

#include "console/editors/services/custom_service_drawing.h"

namespace customservice {

class CLinkRouter {
public:
    CLinkRouter(int canvasWidth = 3000, int canvasHeight = 3000) : m_width(canvasWidth), m_height(canvasHeight) {}

    // Routes one link from start to end. boxes: the rectangles of every node;
    // links: the link list, whose links before the first one that starts at
    // `start` keep their routes and are avoided. Always writes P0 = start and
    // P7 = end; true when a route was found.
    bool RouteLink(Point start, Point end, std::array<Point, kLinkPoints>& path, int lane,
                   const std::vector<Rect>& boxes, const std::vector<CFunctionLink>& links);

    enum List { kObstacles = 1, kOccupied = 2 };
    // Whether the run at `at` of size (w, h), normalised, meets a rectangle of
    // the list; a run of width or height 0 never does.
    bool RunsHitList(Point at, int w, int h, List list) const;

    const std::vector<Rect>& Obstacles() const { return m_obstacles; }
    const std::vector<Rect>& Occupied() const { return m_occupied; }

private:
    bool Forward(Point s, Point e, int stub, const std::vector<Rect>& boxes, std::array<Point, kLinkPoints>& p);
    bool Backward(Point s, Point e, int stub, const std::vector<Rect>& boxes, std::array<Point, kLinkPoints>& p);

    int m_width;
    int m_height;
    std::vector<Rect> m_obstacles;
    std::vector<Rect> m_occupied;
};

}  // namespace customservice
