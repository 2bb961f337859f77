// Polygon edge tables and point tests, single and double precision.
// Expected answers are worked by hand; random polygons are compared with
// matplotlib by the oracle script test_polygon_inpoly.py.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polygon/polygon.hpp"
#include "polygon_fixture.hpp"

namespace {

using polytest::Poly;

// Builds a single-precision table from float corners: the count is the corner count times SIGN, so
// SIGN = -1 asks for the outside. CNVPOL may overwrite the count (the tests expect 0 for unusable
// corners), so callers must read the returned n.
Poly build(std::vector<float> x, std::vector<float> y, float tol, int sign = 1) {
    Poly p;
    p.n = sign * static_cast<int>(x.size());
    // The -777 fill marks every slot, so a test can see whether CNVPOL wrote the table at all.
    p.tab.assign(polytab_size(p.n), -777.0);
    CNVPOL(p.n, p.tab, x, y, tol);
    return p;
}

using polytest::build8;

const std::vector<float> kSqX = {0, 10, 10, 0}, kSqY = {0, 0, 10, 10};       // counter-clockwise
const std::vector<float> kSqCwX = {0, 0, 10, 10}, kSqCwY = {0, 10, 10, 0};   // clockwise
// Corners (5,0), (10,5), (5,10), (0,5): the side corners lie on the line y = 5, which the point
// and segment tests use to cross two corners at once.
const std::vector<float> kDiaX = {5, 10, 5, 0}, kDiaY = {0, 5, 10, 5};

TEST(Logtst, TrueForZeroAndAbove) {
    // LOGTST answers -1 for true and 0 for false. The lowest int is spelled as -2147483647 - 1
    // because the literal 2147483648 does not fit in an int.
    struct Case { int i; logical32 want; } cases[] = {{0, -1}, {5, -1}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(LOGTST(c.i), c.want) << c.i;
}

TEST(Cnvpol, EdgeCountsAndUnusablePolygons) {
    struct Case { const char* what; std::vector<float> x, y; int sign; int want; } cases[] = {
        {"square", kSqX, kSqY, 1, 4},
        {"square, first corner repeated at the end", {0, 10, 10, 0, 0}, {0, 0, 10, 10, 0}, 1, 4},
        {"negative count keeps its sign", {0, 10, 10, 0, 0}, {0, 0, 10, 10, 0}, -1, -4},
        {"two corners", {0, 10}, {0, 0}, 1, 0},
        {"three corners, two coinciding", {0, 10, 10}, {0, 5, 5}, -1, 0},
        {"one corner", {3}, {4}, 1, 0},
    };
    // A repeated closing corner is dropped (five corners, four edges). Fewer than three distinct
    // corners leave a count of 0, and 0 has no sign, even when SIGN was -1.
    for (const Case& c : cases) {
        EXPECT_EQ(build(c.x, c.y, 0.01f, c.sign).n, c.want) << c.what;
        std::vector<double> x8(c.x.begin(), c.x.end()), y8(c.y.begin(), c.y.end());
        // The double-precision twin must agree on every count.
        EXPECT_EQ(build8(x8, y8, 0.01, c.sign).n, c.want) << "twin: " << c.what;
    }
}

TEST(Cnvpol, CountZeroOrShortArraysTouchNothing) {
    // With N = 0 no corner is read (the spans are empty) and no column written.
    int n = 0;
    std::vector<double> tab;
    CNVPOL(n, tab, std::span<const float>(), std::span<const float>(), 0.0f);
    EXPECT_EQ(n, 0);
    // Four corners asked for, three given; a table one column short.
    n = 4;
    std::vector<double> t4(polytab_size(4), -777.0);
    // Fewer corners than N: the count drops to 0 and the -777 fill must survive, so nothing was
    // written.
    CNVPOL(n, t4, std::vector<float>{0, 1, 1}, std::vector<float>{0, 0, 1}, 0.0f);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(t4, std::vector<double>(polytab_size(4), -777.0));
    n = 4;
    std::vector<double> t3(polytab_size(3));
    // Room for three edges when four are asked for: the count drops to 0.
    CNVPOL(n, t3, kSqX, kSqY, 0.0f);
    EXPECT_EQ(n, 0);
}

TEST(Cnvpol, TableOfTheSquare) {
    const Poly p = build(kSqX, kSqY, 0.01f);
    // Each edge has a column of five: a unit normal (A, B), an offset C with A x + B y + C = 0 on
    // the edge's line, then the extent LO..HI. For the right edge (10,0) -> (10,10) this gives 1·x
    // + 0·y - 10 = 0, extent 0..10 in y.
    ASSERT_EQ(p.n, 4);
    // Column: A, B, C, LO, HI. Bottom and top are horizontal: A = 0, B = 1,
    // C = C/B of the edge's line (-y), extent in x.
    const double want[5][5] = {
        {0, 1, 0, 0, 10},     // (0,0) -> (10,0): horizontal, y + C/B = 0
        {1, 0, -10, 0, 10},   // (10,0) -> (10,10)
        {0, 1, -10, 0, 10},   // (10,10) -> (0,10)
        {-1, 0, 0, 0, 10},    // (0,10) -> (0,0)
        {0, 10, 0, 10, 0.01f},  // box and the tolerance it was built with
    };
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(p.tab[static_cast<std::size_t>(c * 5 + r)], want[c][r]) << c << "," << r;
}

TEST(Cnvpol, NearHorizontalEdgeKeepsItsOwnLine) {
    // The edge (1000,0) -> (2000,1) is near-horizontal under TOL = 0.01: its
    // extent is along x, and its line is the edge's own (through both ends).
    const Poly p = build({1000, 2000, 2000}, {0, 1, 50}, 0.01f);
    ASSERT_EQ(p.n, 3);
    // The direction (1000, 1) gives |A| = 1/sqrt(1000001), about 0.001, which is under TOL, so the
    // edge counts as near-horizontal.
    const double A = p.tab[0], B = p.tab[1], C = p.tab[2];
    EXPECT_NEAR(A * 1000 + B * 0 + C, 0.0, 1e-9);
    EXPECT_NEAR(A * 2000 + B * 1 + C, 0.0, 1e-9);
    // A and B stay a unit normal, so A x + B y + C is a true distance.
    EXPECT_NEAR(A * A + B * B, 1.0, 1e-15);
    EXPECT_EQ(p.tab[3], 1000.0);
    EXPECT_EQ(p.tab[4], 2000.0);
}

// IN and ON are logical32 answers: -1 for true, 0 for false.
struct PointCase {
    const char* what;
    float x, y;
    logical32 in, on;
};

void check_points(const char* poly, const Poly& p, const Poly& p8, float tol, const std::vector<PointCase>& cases) {
    for (const PointCase& c : cases) {
        EXPECT_EQ(INPOLY(c.x, c.y, p.n, p.tab, tol), c.in) << poly << ": " << c.what;
        EXPECT_EQ(ONPOLY(c.x, c.y, p.n, p.tab, tol), c.on) << poly << ": " << c.what;
        // The points are floats, so the double routines get the same values as the single ones,
        // and both must give one answer.
        EXPECT_EQ(INPOLY8(c.x, c.y, p8.n, p8.tab, tol), c.in) << poly << " (twin): " << c.what;
        EXPECT_EQ(ONPOLY8(c.x, c.y, p8.n, p8.tab, tol), c.on) << poly << " (twin): " << c.what;
    }
}

// TOL arrives as a float, so the twin's table is built with the widened float value. That is the
// same value INPOLY8 and ONPOLY8 later receive.
Poly twin(const std::vector<float>& x, const std::vector<float>& y, float tol, int sign = 1) {
    return build8(std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()), tol, sign);
}

TEST(Inpoly, SquareWithTolerance) {
    // With TOL 0.01, a point 0.005 outside the left edge of the counter-clockwise square still
    // counts as inside but not as on the edge. At 0.02 it is beyond the box grown by TOL.
    check_points("square", build(kSqX, kSqY, 0.01f), twin(kSqX, kSqY, 0.01f), 0.01f, {
        {"centre", 5, 5, -1, 0},
        {"just above the bottom edge", 5, 0.005f, -1, -1},
        {"right of the square", 15, 5, 0, 0},
        {"just inside the left edge", 0.005f, 5, -1, -1},
        {"just outside the left edge, counted in S", -0.005f, 5, -1, 0},
        {"beyond the grown box", -0.02f, 5, 0, 0},
        {"corner", 10, 10, -1, -1},
        {"level with the top, outside", 20, 10, 0, 0},
    });
}

// A negative count turns IN around. ON stays as it was for the square.
TEST(Inpoly, SquareOutsideWithNegativeCount) {
    check_points("square, N < 0", build(kSqX, kSqY, 0.01f, -1), twin(kSqX, kSqY, 0.01f, -1), 0.01f, {
        {"centre", 5, 5, 0, 0},
        {"on the boundary", 5, 0.005f, 0, -1},
        {"right of the square", 15, 5, -1, 0},
        {"far away", 1e6f, -1e6f, -1, 0},
    });
}

TEST(Inpoly, ClockwiseSquareAnswersTheSame) {
    // The same point 0.005 left of the left edge counts as outside when the corners run clockwise,
    // so direction matters within TOL.
    check_points("clockwise square", build(kSqCwX, kSqCwY, 0.01f), twin(kSqCwX, kSqCwY, 0.01f), 0.01f, {
        {"centre", 5, 5, -1, 0},
        {"right of the square", 15, 5, 0, 0},
        {"just outside the left edge, counted in R", -0.005f, 5, 0, 0},
    });
}

// With TOL 0, points exactly on an edge count both as inside and as on it.
TEST(Inpoly, ZeroToleranceOnlyExactBoundary) {
    check_points("square, TOL 0", build(kSqX, kSqY, 0.0f), twin(kSqX, kSqY, 0.0f), 0.0f, {
        {"on the bottom edge", 5, 0, -1, -1},
        {"on the top edge", 3, 10, -1, -1},
        {"on the right edge", 10, 7, -1, -1},
        {"just below the bottom edge", 5, -0.001f, 0, 0},
        {"just inside", 5, 0.001f, -1, 0},
    });
}

// The lines y = 5 and y = 9.5 pass level with corners. Each corner must count as one crossing so
// that inside and outside stay right.
TEST(Inpoly, DiamondLevelWithTwoCorners) {
    check_points("diamond", build(kDiaX, kDiaY, 0.01f), twin(kDiaX, kDiaY, 0.01f), 0.01f, {
        {"level with the side corners, inside", 2, 5, -1, 0},
        {"level with the side corners, outside", -2, 5, 0, 0},
        {"level with the side corners, right", 12, 5, 0, 0},
        {"near the top corner, inside", 5, 9.5f, -1, 0},
        {"beside the top corner", 7, 9.5f, 0, 0},
    });
}

TEST(Inpoly, NearlyHorizontalEdgeIsCrossedByItsOwnLine) {
    // The bottom edge (0,0) -> (1000,10) has |A| just under 0.01: with
    // TOL = 0.01 it is near-horizontal, yet it rises 10 units. Points above
    // it (more than TOL away) are inside, points below it outside.
    const std::vector<float> x = {0, 1000, 1000, 0}, y = {0, 10, 100, 100};
    // |A| = 10/sqrt(1000100), about 0.0099995, so the edge is near-horizontal. At x = 500 the
    // points 0.5 above and below it lie about 0.49998 from its line, well beyond TOL.
    check_points("sloping bottom", build(x, y, 0.01f), twin(x, y, 0.01f), 0.01f, {
        {"0.5 above the edge at x = 500", 500, 5.5f, -1, 0},
        {"0.5 below the edge at x = 500", 500, 4.5f, 0, 0},
        {"0.5 above the edge at x = 900", 900, 9.5f, -1, 0},
        {"0.5 below the edge at x = 100", 100, 0.5f, 0, 0},
        {"level with the lower right corner", 500, 10, -1, 0},
        {"on the edge", 500, 5, -1, -1},
        {"well inside", 500, 50, -1, 0},
    });
    // Two near-horizontal edges in a row, on both sides of a corner.
    const std::vector<float> x2 = {0, 500, 1000, 1000, 0}, y2 = {0, 4, 8, 100, 100};
    // Both edges rise 4 per 500, so |A| is about 0.008 and both are near-horizontal under TOL
    // 0.01.
    check_points("two sloping edges", build(x2, y2, 0.01f), twin(x2, y2, 0.01f), 0.01f, {
        {"above the first", 250, 2.5f, -1, 0},
        {"below the first", 250, 1.5f, 0, 0},
        {"level with their shared corner, inside", 400, 4, -1, 0},
        {"level with their shared corner, outside", 600, 4, 0, 0},
        {"above the second", 750, 6.5f, -1, 0},
        {"below the second", 750, 5.5f, 0, 0},
        {"the shared corner", 500, 4, -1, -1},
    });
}

// With a count of 0 every test answers false. A table shorter than four edges need is not read.
TEST(Inpoly, CountZeroFindsNothing) {
    const std::vector<double> none;
    EXPECT_EQ(INPOLY(0, 0, 0, none, 0.01f), 0);
    EXPECT_EQ(ONPOLY(0, 0, 0, none, 0.01f), 0);
    EXPECT_EQ(INPOLY8(0, 0, 0, none, 0.01), 0);
    // A table shorter than its count says is not read.
    EXPECT_EQ(INPOLY(0, 0, 4, std::vector<double>(10, 0.0), 0.01f), 0);
}

TEST(Dstpoly, DistanceToTheBoundary) {
    const Poly p = build(kSqX, kSqY, 0.01f), p8 = twin(kSqX, kSqY, 0.01f);
    // DSTPOLY gives the unsigned distance to the nearest edge or corner. Beyond (10,10) the point
    // (12,13) lies sqrt(2² + 3²) = sqrt(13) from that corner, and (-3,-4) lies 5 from (0,0).
    struct Case { const char* what; float x, y; double want; } cases[] = {
        {"inside, nearest the left edge", 2, 3, 2},
        {"beyond the top right corner", 12, 13, std::sqrt(13.0)},
        {"centre", 5, 5, 5},
        {"left of the square", -3, 5, 3},
        {"below the bottom left corner", -3, -4, 5},
        {"on the bottom edge", 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DSTPOLY(p.n, p.tab, c.x, c.y), static_cast<float>(c.want)) << c.what;
        EXPECT_NEAR(DSTPOLY8(p8.n, p8.tab, c.x, c.y), c.want, 1e-12) << c.what;
    }
}

TEST(Dstpoly, NearlyHorizontalEdgesMeasureAlongTheirOwnExtent) {
    // With TOL = 0 the edge (0,0) -> (2e6,1) is ordinary (|A| = 5e-7), its
    // extent along y. The point (1e6, 2) lies 1.5 above it, half-way along.
    const Poly p = build8({0, 2e6, 0}, {0, 1, 10}, 0.0);
    // At x = 1e6 the edge is at y = 0.5, so (1e6, 2) lies 1.5 above it. The other two edges are
    // farther away.
    EXPECT_NEAR(DSTPOLY8(p.n, p.tab, 1e6, 2), 1.5, 1e-6);
    // The same edge near-horizontal under TOL = 0.01.
    const Poly q = build8({0, 2e6, 0}, {0, 1, 10}, 0.01);
    // (2e6 + 3, 5) projects past the end (2e6, 1), so the distance is sqrt(3² + 4²) = 5.
    EXPECT_NEAR(DSTPOLY8(q.n, q.tab, 1e6, 2), 1.5, 1e-6);
    // Beyond the edge's far end: the distance to that corner.
    EXPECT_NEAR(DSTPOLY8(q.n, q.tab, 2e6 + 3, 5), 5.0, 1e-6);
}

TEST(Dstpoly, CountZeroTouchesNothing) {
    // With no edges, the distance is the sentinel 1.0E32.
    EXPECT_EQ(DSTPOLY(0, std::span<const double>(), 1, 2), 1.0E32f);
    EXPECT_EQ(DSTPOLY8(0, std::span<const double>(), 1, 2), 1.0E32);
}

// XOUT and YOUT hold the expected pieces as pairs of points, one where each piece begins and one
// where it ends, in the segment's own direction.
struct SegCase {
    const char* what;
    float x1, y1, x2, y2;
    std::vector<float> xout, yout;
};

void check_segments(const char* poly, const Poly& p, const Poly& p8, float tol, const std::vector<SegCase>& cases) {
    for (const SegCase& c : cases) {
        // There is room for |n| + 2 points, more than any case here needs.
        std::vector<float> xo(static_cast<std::size_t>(std::abs(p.n)) + 2), yo(xo.size());
        // -9 shows whether POLLIN set NOUT at all.
        int nout = -9;
        POLLIN(p.n, p.tab, tol, c.x1, c.y1, c.x2, c.y2, nout, xo, yo);
        ASSERT_EQ(nout, static_cast<int>(c.xout.size())) << poly << ": " << c.what;
        for (int i = 0; i < nout; ++i) {
            EXPECT_NEAR(xo[static_cast<std::size_t>(i)], c.xout[static_cast<std::size_t>(i)], 1e-5) << c.what << " point " << i + 1;
            EXPECT_NEAR(yo[static_cast<std::size_t>(i)], c.yout[static_cast<std::size_t>(i)], 1e-5) << c.what << " point " << i + 1;
        }
        std::vector<double> xo8(xo.size()), yo8(xo.size());
        // The double routine writes into its own arrays, and NOUT is checked again after it runs.
        POLLIN8(p8.n, p8.tab, tol, c.x1, c.y1, c.x2, c.y2, nout, xo8, yo8);
        ASSERT_EQ(nout, static_cast<int>(c.xout.size())) << poly << " (twin): " << c.what;
        for (int i = 0; i < nout; ++i) {
            EXPECT_NEAR(xo8[static_cast<std::size_t>(i)], c.xout[static_cast<std::size_t>(i)], 1e-9) << c.what;
            EXPECT_NEAR(yo8[static_cast<std::size_t>(i)], c.yout[static_cast<std::size_t>(i)], 1e-9) << c.what;
        }
    }
}

TEST(Pollin, SquareSegments) {
    // A segment shorter than TOL gives no piece even when it lies inside. A zero-length segment
    // with TOL 0 still gives one (see below).
    check_segments("square", build(kSqX, kSqY, 0.01f), twin(kSqX, kSqY, 0.01f), 0.01f, {
        {"through both sides", -5, 5, 15, 5, {0, 10}, {5, 5}},
        {"from inside out", 5, 5, 15, 5, {5, 10}, {5, 5}},
        {"from outside in, leftward", 15, 5, 5, 5, {10, 5}, {5, 5}},
        {"wholly inside", 2, 2, 8, 7, {2, 8}, {2, 7}},
        {"outside the box", 20, 20, 30, 25, {}, {}},
        {"diagonal through two corners", -5, -5, 15, 15, {0, 10}, {0, 10}},
        {"shorter than TOL", 5, 5, 5.005f, 5, {}, {}},
    });
}

// With a negative count the outside pieces come back: from -5 to 0 and from 10 to 15.
TEST(Pollin, SquareOutsideWithNegativeCount) {
    check_segments("square, N < 0", build(kSqX, kSqY, 0.01f, -1), twin(kSqX, kSqY, 0.01f, -1), 0.01f, {
        {"through both sides", -5, 5, 15, 5, {-5, 0, 10, 15}, {5, 5, 5, 5}},
    });
}

// The vertical line x = 5 passes exactly through the bottom and top corners. Each corner, though
// two edges report it, must open or close a piece only once.
TEST(Pollin, CrossingAtACornerCountsOnce) {
    check_segments("diamond, TOL 0", build(kDiaX, kDiaY, 0.0f), twin(kDiaX, kDiaY, 0.0f), 0.0f, {
        {"in through the bottom corner", 5, -5, 5, 5, {5, 5}, {0, 5}},
        {"through the bottom and top corners", 5, -5, 5, 15, {5, 5}, {0, 10}},
        {"through the side corners", -3, 5, 13, 5, {0, 10}, {5, 5}},
        {"touching the top corner only: a piece of zero length", 0, 10, 10, 10, {5, 5}, {10, 10}},
    });
    check_segments("diamond, TOL 0.01", build(kDiaX, kDiaY, 0.01f), twin(kDiaX, kDiaY, 0.01f), 0.01f, {
        {"in through the bottom corner", 5, -5, 5, 5, {5, 5}, {0, 5}},
        {"through the bottom and top corners", 5, -5, 5, 15, {5, 5}, {0, 10}},
    });
}

TEST(Pollin, CornersCrossedOnceAndCornersTouched) {
    // A roof over a zigzag floor: (0,5), (3,0), (6,5), (9,0), (12,5), (6,10).
    // The line y = 5 passes through the corners (0,5) and (12,5), each
    // reported by both of its edges but crossed once, and touches the corner
    // (6,5) from inside, which both of its edges report: two pieces meet there.
    const std::vector<float> x = {0, 3, 6, 9, 12, 6}, y = {5, 0, 5, 0, 5, 10};
    for (const float tol : {0.0f, 0.01f}) {
        check_segments("roof over a zigzag", build(x, y, tol), twin(x, y, tol), tol, {
            {"from left of it to right of it", -2, 5, 14, 5, {0, 6, 6, 12}, {5, 5, 5, 5}},
            {"from inside to right of it", 3, 5, 14, 5, {3, 6, 6, 12}, {5, 5, 5, 5}},
            {"from right of it to inside", 14, 5, 9, 5, {12, 9}, {5, 5}},
            {"upward through the touched corner", 6, -2, 6, 12, {6, 6}, {5, 10}},
        });
    }
}

// A segment running along an edge counts as inside: the piece is the edge's extent 0..10.
TEST(Pollin, SegmentAlongAnEdgeIsInside) {
    check_segments("square, TOL 0", build(kSqX, kSqY, 0.0f), twin(kSqX, kSqY, 0.0f), 0.0f, {
        {"along the bottom edge", -5, 0, 15, 0, {0, 10}, {0, 0}},
        {"zero length, inside", 5, 5, 5, 5, {5, 5}, {5, 5}},
        {"zero length, outside", 50, 5, 50, 5, {}, {}},
    });
}

TEST(Pollin, OutputArraysTooShort) {
    const Poly p = build(kSqX, kSqY, 0.01f, -1);
    std::vector<float> xo(3), yo(3);
    int nout = 0;
    // The outside square needs four output points but the arrays hold three: NOUT is -1 and the
    // arrays stay as they were.
    POLLIN(p.n, p.tab, 0.01f, -5, 5, 15, 5, nout, xo, yo);
    EXPECT_EQ(nout, -1);
    EXPECT_EQ(xo, std::vector<float>(3, 0.0f));
    // With a count of 0 there are no pieces, and NOUT is 0.
    POLLIN(0, std::span<const double>(), 0.01f, -5, 5, 15, 5, nout, xo, yo);
    EXPECT_EQ(nout, 0);
}

}  // namespace
