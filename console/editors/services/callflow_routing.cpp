/*
 * Finds a right-angled route for a link between two nodes of the flow, around the nodes and clear
 * of vertical runs already drawn by earlier links. RouteLink collects those earlier runs and picks
 * Forward or Backward by whether the end lies left of the start. Both slide two vertical runs and
 * a horizontal crossbar until the first combination that fits, testing each piece with
 * RunsHitList. The obstacle and occupied lists are members refilled for each link, so one router
 * object handles one link at a time.
 */
#include "console/editors/services/callflow_routing.h"

#include <algorithm>
#include <cstdlib>

namespace customservice {

namespace {

constexpr int kEdge = 3;      // routes keep this far from the canvas edges
constexpr int kClear = 5;     // and this far from every node
constexpr int kJump = 5;      // skip past a run that meets an earlier link
constexpr int kRunWidth = 2;  // width of a vertical run

Rect Inflated(const Rect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

}  // namespace

// Tests the run as a rectangle, normalised first so that negative widths or heights work. An empty
// run hits nothing, which lets the searches start from offset 0. Touching edges do not count: a
// run starting at x 10 misses a rectangle ending at 10.
bool CLinkRouter::RunsHitList(Point at, int w, int h, List list) const {
    if (w == 0 || h == 0) return false;
    const int left = std::min(at.x, at.x + w), right = std::max(at.x, at.x + w);
    const int top = std::min(at.y, at.y + h), bottom = std::max(at.y, at.y + h);
    const std::vector<Rect>& rects = list == kObstacles ? m_obstacles : m_occupied;
    for (const Rect& r : rects) {
        const int l = std::max(left, std::min(r.left, r.right)), rr = std::min(right, std::max(r.left, r.right));
        const int t = std::max(top, std::min(r.top, r.bottom)), b = std::min(bottom, std::max(r.top, r.bottom));
        if (l < rr && t < b) return true;
    }
    return false;
}

bool CLinkRouter::RouteLink(Point start, Point end, std::array<Point, kLinkPoints>& path, int lane,
                            const std::vector<Rect>& boxes, const std::vector<CFunctionLink>& links) {
    path[0] = start;
    path[7] = end;
    // Until a route is found the bends all sit on the start, and a failed search returns the path
    // in that state, because it works on a copy.
    for (int n = 1; n <= 6; ++n) path[static_cast<std::size_t>(n)] = start;
    m_obstacles.clear();
    m_occupied.clear();
    for (const CFunctionLink& link : links) {
        // Only links listed before this one block it, so the order of the list decides which link
        // gives way.
        if (link.start == start) break;
        for (int k = 0; k + 1 < kRoutedPoints; ++k) {
            const Point a = link.path[static_cast<std::size_t>(k)];
            const Point b = link.path[static_cast<std::size_t>(k + 1)];
            // Only vertical runs are recorded; links may therefore cross or share horizontal
            // stretches.
            if (a.x != b.x || a.y == b.y) continue;
            const int upper = std::min(a.y, b.y);
            m_occupied.push_back({a.x, upper, a.x + kRunWidth, upper + std::abs(b.y - a.y)});
        }
    }
    const int stub = lane + 5;
    std::array<Point, kLinkPoints> route = path;
    const bool found =
        end.x >= start.x ? Forward(start, end, stub, boxes, route) : Backward(start, end, stub, boxes, route);
    if (found) path = route;
    return found;
}

// Tries offsets i (first vertical run moves right), j (second moves left) and k (crossbar moves
// past the end's height, away from the start). With lane 0 and nothing in the way, (100,50) to
// (200,120) bends at (105,50), (105,120) and (195,120).
bool CLinkRouter::Forward(Point s, Point e, int stub, const std::vector<Rect>& boxes,
                          std::array<Point, kLinkPoints>& p) {
    const Point p1{s.x + stub, s.y};
    const Point p6{e.x - stub, e.y};
    // Both stubs must fit between the ends: with a stub of 5, an end only 8 to the right fails.
    if (p6.x < p1.x || p1.x > m_width - kEdge || p6.x < kEdge) return false;
    // A node ending at the start point or beginning at the end point falls outside p1 to p6, so it
    // does not block its own stub.
    for (const Rect& box : boxes) {
        const bool leftIn = box.left >= p1.x && box.left <= p6.x;
        const bool rightIn = box.right >= p1.x && box.right <= p6.x;
        const bool spans = box.left <= p1.x && box.right >= p6.x;
        if (leftIn || rightIn || spans) m_obstacles.push_back(Inflated(box, kClear));
    }
    if (RunsHitList(s, stub, 1, kObstacles) || RunsHitList(p6, stub, 1, kObstacles)) return false;
    const bool above = e.y < s.y;
    for (int i = 0; p1.x + i <= p6.x; ++i) {
        const Point p2{p1.x + i, s.y};
        // A longer stretch would still contain the same obstacle, so the search ends here.
        if (RunsHitList(p1, i, 1, kObstacles)) return false;
        bool nextI = false;
        for (int j = 0; p6.x - j >= p2.x; ++j) {
            const Point p5{p6.x - j, e.y};
            if (RunsHitList(p5, j, 1, kObstacles)) return false;
            for (int k = 0; above ? e.y - k > 1 : e.y + k < m_height; ++k) {
                const int y = above ? e.y - k : e.y + k;
                const Point p4{p5.x, y};
                const bool outside = above ? y < kEdge : y > m_height - kEdge;
                // The run is measured downwards, hence from its upper point.
                const Point at45 = above ? p4 : p5;
                if (outside || RunsHitList(at45, kRunWidth, k, kObstacles)) break;
                if (RunsHitList(at45, kRunWidth, k, kOccupied)) {
                    j += kJump;
                    break;
                }
                const Point p3{p2.x, y};
                const Point at23 = above ? p3 : p2;
                const int h23 = above ? s.y - y : y - s.y;
                // The first vertical run is blocked, which moving the second cannot cure, so i
                // advances, by six in all with the loop's own step.
                if (RunsHitList(at23, kRunWidth, h23, kObstacles)) {
                    i += kJump;
                    nextI = true;
                    break;
                }
                if (RunsHitList(at23, kRunWidth, h23, kOccupied)) {
                    j += kJump;
                    break;
                }
                if (!RunsHitList(p3, p4.x - p3.x, 1, kObstacles)) {
                    p = {s, p1, p2, p3, p4, p5, p6, e, p[8], p[9]};
                    return true;
                }
            }
            if (nextI) break;
        }
    }
    return false;
}

// Leaves to the right, passes the start on the side away from the end and comes back to enter from
// the left. For example, from (200,50) to (100,120) with stub 5, start node 150-200 by 30-70 and
// end node 100-150 by 100-140, the crossbar settles at y 24 between x 93 and 205.
bool CLinkRouter::Backward(Point s, Point e, int stub, const std::vector<Rect>& boxes,
                           std::array<Point, kLinkPoints>& p) {
    const Point p1{s.x + stub, s.y};
    const Point p6{e.x - stub, e.y};
    if (p1.x > m_width - kEdge || p6.x < kEdge) return false;
    // Every node counts here, since the crossbar passes back over the start and end nodes; the two
    // end stubs are not tested, as they lie within the margins of their own nodes.
    for (const Rect& box : boxes) m_obstacles.push_back(Inflated(box, kClear));
    const bool above = e.y < s.y;
    for (int i = 0; p1.x + i <= m_width; ++i) {
        const Point p2{p1.x + i, s.y};
        if (p2.x > m_width - kEdge || RunsHitList(p1, i, 1, kObstacles)) return false;
        bool nextI = false;
        for (int j = 0; j < p6.y; ++j) {
            const Point p5{p6.x - j, e.y};
            if (p5.x < kEdge || RunsHitList(p5, j, 1, kObstacles)) return false;
            for (int k = 0; above ? s.y + k < m_height : k < s.y; ++k) {
                const int y = above ? s.y + k : s.y - k;
                const Point p3{p2.x, y};
                const Point at23 = above ? p2 : p3;
                if (RunsHitList(at23, kRunWidth, k, kObstacles)) {
                    i += kJump;
                    nextI = true;
                    break;
                }
                const bool outside = above ? y > m_height - kEdge : y < kEdge;
                if (outside || RunsHitList(at23, kRunWidth, k, kOccupied)) {
                    j += kJump;
                    break;
                }
                const Point p4{p5.x, y};
                const Point at45 = above ? p5 : p4;
                const int h45 = above ? y - e.y : e.y - y;
                if (RunsHitList(at45, kRunWidth, h45, kObstacles)) break;
                if (RunsHitList(at45, kRunWidth, h45, kOccupied)) {
                    j += kJump;
                    break;
                }
                if (!RunsHitList(p4, p3.x - p4.x, 1, kObstacles)) {
                    p = {s, p1, p2, p3, p4, p5, p6, e, p[8], p[9]};
                    return true;
                }
            }
            if (nextI) break;
        }
    }
    return false;
}

}  // namespace customservice
