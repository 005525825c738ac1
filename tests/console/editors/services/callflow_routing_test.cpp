// Orthogonal link routes around node boxes and apart from earlier links.
#include <gtest/gtest.h>

#include "console/editors/services/callflow_routing.h"

namespace customservice {
namespace {

using Path = std::array<Point, kLinkPoints>;

// Every segment of a found route is horizontal or vertical and the route
// runs from the start to the end.
void ExpectOrthogonal(const Path& p, Point s, Point e) {
    EXPECT_EQ(p[0], s);
    EXPECT_EQ(p[7], e);
    for (int k = 0; k < 7; ++k) {
        const Point a = p[static_cast<std::size_t>(k)], b = p[static_cast<std::size_t>(k + 1)];
        EXPECT_TRUE(a.x == b.x || a.y == b.y) << "segment " << k;
    }
}

bool MeetsBox(const Path& p, const Rect& box, int clear) {
    for (int k = 0; k < 7; ++k) {
        const Point a = p[static_cast<std::size_t>(k)], b = p[static_cast<std::size_t>(k + 1)];
        const int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
        if (l <= box.right + clear && r >= box.left - clear && t <= box.bottom + clear && btm >= box.top - clear)
            return true;
    }
    return false;
}

TEST(CallFlowRouting, SideBySideIsAZ) {
    CLinkRouter router;
    const Rect source{100, 100, 200, 160}, target{400, 200, 500, 260};
    const Point s{200, 120}, e{400, 230};
    Path p{};
    ASSERT_TRUE(router.RouteLink(s, e, p, 2, {source, target}, {}));
    ExpectOrthogonal(p, s, e);
    const int stub = 2 + 5;
    EXPECT_EQ(p[1], (Point{s.x + stub, s.y}));
    EXPECT_EQ(p[2], p[1]);                      // i = 0
    EXPECT_EQ(p[3], (Point{s.x + stub, e.y}));  // k = 0: the vertical at S.x + stub
    EXPECT_EQ(p[5], (Point{e.x - stub, e.y}));  // j = 0
    EXPECT_EQ(p[6], (Point{e.x - stub, e.y}));
}

TEST(CallFlowRouting, VerticalRunStepsPastANodeBySix) {
    CLinkRouter router;
    const Point s{200, 100}, e{600, 400};
    const int stub = 7;
    // A node across x = P1.x between the levels, clear of the start level.
    const Rect blocker{s.x + stub - 10, 200, s.x + stub + 10, 260};
    Path p{};
    ASSERT_TRUE(router.RouteLink(s, e, p, 2, {blocker}, {}));
    ExpectOrthogonal(p, s, e);
    const int x = p[2].x;
    EXPECT_GT(x, blocker.right + 5);
    EXPECT_EQ((x - (s.x + stub)) % 6, 0);  // i grows by a jump of 5 plus the step
    EXPECT_LE(x - 6, blocker.right + 5 + 1);
    EXPECT_FALSE(MeetsBox(p, blocker, 4));
}

TEST(CallFlowRouting, FailedRoutesDegenerateToAStraightLine) {
    struct Case {
        const char* name;
        Point s, e;
        std::vector<Rect> boxes;
    };
    const std::vector<Case> cases = {
        // The target starts less than 2 x stub right of the anchor.
        {"target too close", {200, 100}, {210, 300}, {}},
        // A node on the start level where the first run must grow.
        {"node on the start level", {200, 100}, {600, 400}, {{205, 95, 215, 105}}},
        // The target so near the left edge that E.x - stub < 3.
        {"left edge", {500, 100}, {8, 300}, {}},
    };
    for (const Case& c : cases) {
        CLinkRouter router;
        Path p{};
        EXPECT_FALSE(router.RouteLink(c.s, c.e, p, 2, c.boxes, {})) << c.name;
        EXPECT_EQ(p[0], c.s) << c.name;
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(p[static_cast<std::size_t>(k)], c.s) << c.name << " " << k;
        EXPECT_EQ(p[7], c.e) << c.name;
    }
}

TEST(CallFlowRouting, LaterLinksKeepTheirVerticalRunsApart) {
    CLinkRouter router;
    const Rect a{100, 100, 200, 200}, b{400, 300, 500, 360};
    std::vector<CFunctionLink> links(2);
    links[0].start = {200, 120};
    links[0].end = {400, 330};
    links[0].lane = 2;
    ASSERT_TRUE(router.RouteLink(links[0].start, links[0].end, links[0].path, 2, {a, b}, links));
    const Path first = links[0].path;
    // A second link from another node at the same height: same stub, so its
    // first vertical would lie on the first link's.
    links[1].start = {200, 140};
    links[1].end = {400, 330};
    ASSERT_TRUE(router.RouteLink(links[1].start, links[1].end, links[1].path, 2, {a, b}, links));
    EXPECT_EQ(links[0].path, first);
    // No vertical run of the second comes within 2 pixels of one of the first.
    for (int k = 0; k < 7; ++k) {
        const Point p = links[1].path[static_cast<std::size_t>(k)], q = links[1].path[static_cast<std::size_t>(k + 1)];
        if (p.x != q.x || p.y == q.y) continue;
        for (int m = 0; m < 7; ++m) {
            const Point u = first[static_cast<std::size_t>(m)], v = first[static_cast<std::size_t>(m + 1)];
            if (u.x != v.x || u.y == v.y) continue;
            const bool xApart = p.x + 2 <= u.x || u.x + 2 <= p.x;
            const bool yApart = std::max(p.y, q.y) <= std::min(u.y, v.y) || std::max(u.y, v.y) <= std::min(p.y, q.y);
            EXPECT_TRUE(xApart || yApart) << k << " " << m;
        }
    }
    // The router saw the first link's runs.
    EXPECT_FALSE(router.Occupied().empty());
}

TEST(CallFlowRouting, BackwardRouteGoesAroundTheSource) {
    CLinkRouter router;
    const Rect source{600, 100, 700, 200}, target{200, 400, 300, 460};
    const Point s{700, 150}, e{200, 430};
    Path p{};
    ASSERT_TRUE(router.RouteLink(s, e, p, 4, {source, target}, {}));
    ExpectOrthogonal(p, s, e);
    // Out to the right, up above the source (target below), left, down, in from the left.
    EXPECT_GT(p[1].x, s.x);
    EXPECT_LT(p[3].y, source.top - 5);
    EXPECT_LT(p[5].x, e.x);
    EXPECT_FALSE(MeetsBox({p[2], p[3], p[4], p[5], p[5], p[5], p[5], p[5]}, source, 4));
}

TEST(CallFlowRouting, RunsHitListIgnoresEmptyRuns) {
    CLinkRouter router;
    Path p{};
    router.RouteLink({100, 100}, {600, 100}, p, 0, {{300, 50, 400, 150}}, {});
    EXPECT_FALSE(router.RunsHitList({310, 60}, 0, 10, CLinkRouter::kObstacles));
    EXPECT_TRUE(router.RunsHitList({310, 60}, 2, 10, CLinkRouter::kObstacles));
    EXPECT_TRUE(router.RunsHitList({312, 70}, -2, -10, CLinkRouter::kObstacles));  // normalised
}

}  // namespace
}  // namespace customservice
