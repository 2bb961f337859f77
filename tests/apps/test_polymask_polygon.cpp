// polymask's edge table and point test: the worked square and diamond cases,
// dropped sides, unusable polygons and the exterior. Random polygons are
// compared with matplotlib by the oracle script test_polymask_inpoly.py.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polymask/lib/pmpoly.hpp"

// A namespace of the file's own, apart from the folder's other files.
namespace polymask_polygon {

struct Table {
    int n = 0, ierr = 0;
    std::vector<double> tab;
};

Table build(const std::vector<double>& x, const std::vector<double>& y, int sign = 1) {
    Table t;
    t.n = sign * static_cast<int>(x.size());
    t.tab.assign(polymask::pmtable_size(t.n), -777.0);
    polymask::PMCNVPOL(t.n, x, y, t.tab, t.ierr);
    return t;
}

const std::vector<double> kSqX = {0, 10, 10, 0}, kSqY = {0, 0, 10, 10};    // counter-clockwise
const std::vector<double> kSqCwX = {0, 0, 10, 10}, kSqCwY = {0, 10, 10, 0};  // clockwise

TEST(Pminpoly, SquareCases) {
    struct Case { double x, y; float tol; bool inside; const char* what; } cases[] = {
        {5, 5, 0.001f, true, "centre"},
        {15, 5, 0.001f, false, "right of the box"},
        {10, 5, 0.001f, true, "on the right edge"},
        {0, 5, 0.001f, true, "on the left edge"},
        {5, 0, 0.001f, true, "on the near-horizontal bottom edge"},
        {5, 10, 0.001f, true, "on the top edge"},
        {0, 0, 0.001f, true, "corner"},
        {5, -0.005, 0.01f, false, "just below the bottom edge"},
        {5, 10.005, 0.01f, true, "just above the top edge, within 0.01"},
        {10.005, 5, 0.01f, true, "within the tolerance of the right edge"},
        {10.02, 5, 0.01f, false, "beyond the tolerance of the right edge"},
        {9.99, 9.99, 0.001f, true, "near a corner inside"},
        {-0.5, 5, 0.001f, false, "left of the box"},
    };
    struct Square { const std::vector<double>&x, &y; const char* sq; } squares[] = {
        {kSqX, kSqY, "ccw"}, {kSqCwX, kSqCwY, "cw"}};
    for (const Square& s : squares) {
        const char* sq = s.sq;
        const Table t = build(s.x, s.y);
        ASSERT_EQ(t.ierr, 0);
        ASSERT_EQ(t.n, 4);
        for (const Case& c : cases) {
            EXPECT_EQ(polymask::PMINPOLY(c.x, c.y, t.n, t.tab, c.tol), c.inside) << sq << ": " << c.what;
            // The exterior: inverted, except that a point on the boundary
            // stays "true".
            const bool on_edge = c.inside && (c.x <= 0 || c.x >= 10 || c.y <= 0 || c.y >= 10);
            EXPECT_EQ(polymask::PMINPOLY(c.x, c.y, -t.n, t.tab, c.tol), on_edge || !c.inside)
                << sq << " exterior: " << c.what;
        }
    }
}

TEST(Pminpoly, DiamondPointLevelWithTwoCorners) {
    const Table t = build({0, 10, 0, -10}, {-10, 0, 10, 0});
    ASSERT_EQ(t.n, 4);
    EXPECT_TRUE(polymask::PMINPOLY(5, 0, t.n, t.tab, 0.001f));
    EXPECT_TRUE(polymask::PMINPOLY(-5, 0, t.n, t.tab, 0.001f));
    EXPECT_TRUE(polymask::PMINPOLY(0, 9.5, t.n, t.tab, 0.001f));
    EXPECT_FALSE(polymask::PMINPOLY(9, 9, t.n, t.tab, 0.001f));   // inside the box, outside the diamond
    EXPECT_FALSE(polymask::PMINPOLY(11, 0, t.n, t.tab, 0.001f));  // level with the corners, beyond the box
}

TEST(Pminpoly, ConcaveAndSelfOverlapping) {
    // A U shape: the notch between the arms is outside.
    const Table u = build({0, 30, 30, 20, 20, 10, 10, 0}, {0, 0, 20, 20, 5, 5, 20, 20});
    ASSERT_EQ(u.n, 8);
    EXPECT_TRUE(polymask::PMINPOLY(5, 15, u.n, u.tab, 0.001f));
    EXPECT_TRUE(polymask::PMINPOLY(25, 15, u.n, u.tab, 0.001f));
    EXPECT_TRUE(polymask::PMINPOLY(15, 2, u.n, u.tab, 0.001f));
    EXPECT_FALSE(polymask::PMINPOLY(15, 15, u.n, u.tab, 0.001f));
    // A square traced twice winds twice around its inside: still inside
    // (non-zero winding), while an even-odd rule would call it outside.
    const Table twice = build({0, 10, 10, 0, 0, 10, 10, 0}, {0, 0, 10, 10, 0, 0, 10, 10});
    EXPECT_TRUE(polymask::PMINPOLY(5, 5, twice.n, twice.tab, 0.001f));
}

TEST(Pmcnvpol, TableOfTheSquare) {
    const Table t = build(kSqX, kSqY);
    ASSERT_EQ(t.n, 4);
    auto column = [&](int k) { return std::vector<double>(t.tab.begin() + 5 * k, t.tab.begin() + 5 * k + 5); };
    // Bottom edge (0,0)->(10,0), near-horizontal: x range, G, lower y twice.
    EXPECT_EQ(column(0), (std::vector<double>{0, 10, 0, 0, 0}));
    // Right edge (10,0)->(10,10): A = 1, B = 0, G = -10, y from 0 to 10;
    // a point left of it (inside) is at a negative distance.
    EXPECT_EQ(column(1), (std::vector<double>{1, 0, -10, 0, 10}));
    // Box column after the four edges; its row 5 is not set.
    EXPECT_EQ(column(4), (std::vector<double>{0, 10, 0, 10, -777.0}));
}

TEST(Pmcnvpol, SidesDroppedAndCounts) {
    struct Case { const char* what; std::vector<double> x, y; int sign, n, ierr; } cases[] = {
        {"square", kSqX, kSqY, 1, 4, 0},
        {"first corner repeated at the end", {0, 10, 10, 0, 0}, {0, 0, 10, 10, 0}, 1, 4, 0},
        {"negative count keeps its sign", {0, 10, 10, 0}, {0, 0, 10, 10}, -1, -4, 0},
        {"two corners 0.005 apart give one side fewer", {0, 10, 10, 10, 0}, {0, 0, 10, 10.005, 10}, 1, 4, 0},
        {"a side of exactly 0.01 is dropped", {0, 10, 10, 10, 0}, {0, 0, 10, 10.0 + 0.01f, 10}, 1, 4, 0},
        {"closing side of 0.005 stays an edge", {0, 10, 10, 0, 0}, {0, 0, 10, 10, 0.005}, 1, 5, 0},
        {"three corners on one point", {3, 3, 3}, {4, 4, 4}, 1, 3, -1},
        {"two distinct corners and a repeat", {0, 10, 10}, {0, 0, 0}, 1, 3, -1},
        {"no corner", {}, {}, 1, 0, -1},
    };
    for (const Case& c : cases) {
        const Table t = build(c.x, c.y, c.sign);
        EXPECT_EQ(t.ierr, c.ierr) << c.what;
        if (c.ierr == 0) {
            EXPECT_EQ(t.n, c.n) << c.what;
        }
    }
    // The repeated first corner gives the very same table.
    const Table a = build(kSqX, kSqY), b = build({0, 10, 10, 0, 0}, {0, 0, 10, 10, 0});
    EXPECT_EQ(std::vector<double>(a.tab.begin(), a.tab.begin() + 24),
              std::vector<double>(b.tab.begin(), b.tab.begin() + 24));
}

TEST(Pmcnvpol, ArraysTooShortAreRefused) {
    std::vector<double> x = {0, 10, 10, 0}, y = {0, 0, 10}, tab(25, -1.0);
    int n = 4, ierr = 0;
    polymask::PMCNVPOL(n, x, y, tab, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(tab[0], -1.0);
    std::vector<double> shorttab(24, -1.0);
    polymask::PMCNVPOL(n, x, kSqY, shorttab, ierr);
    EXPECT_EQ(ierr, -2);
}

}  // namespace polymask_polygon
