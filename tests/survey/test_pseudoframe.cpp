// The frame of the pseudosection grids.
#include <gtest/gtest.h>

#include "survey/pseudoframe.hpp"
#include "testutil.hpp"

// widen_down and widen_up move a value to the cell multiple beneath or above it. For negatives
// that is toward minus infinity, so -12.3 at 1 lies in -13..-12; values already on a multiple are
// unchanged.
TEST(GridFrame, WidenToWholeCells) {
    struct Case {
        float v, cell, down, up;
    };
    const Case cases[] = {
        {12.3f, 1.0f, 12.0f, 13.0f}, {87.6f, 1.0f, 87.0f, 88.0f}, {-12.3f, 1.0f, -13.0f, -12.0f},
        {-15.0f, 1.0f, -15.0f, -15.0f}, {12.3f, 2.0f, 12.0f, 14.0f}, {0.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(survey::widen_down(c.v, c.cell), c.down) << c.v << " / " << c.cell;
        EXPECT_FLOAT_EQ(survey::widen_up(c.v, c.cell), c.up) << c.v << " / " << c.cell;
    }
}

// Counts include both ends and round a partial last cell up: 75.5 / 2 is 37.75, so 12..87.5 at 2
// gives 39, the same as 12..88.
TEST(GridFrame, NodeCounts) {
    struct Case {
        float lo, hi, cell;
        long long n;
    };
    const Case cases[] = {
        {12.0f, 88.0f, 1.0f, 77}, {12.0f, 88.0f, 2.0f, 39}, {12.0f, 87.5f, 2.0f, 39},
        {-13.0f, -12.0f, 1.0f, 2}, {5.0f, 5.0f, 1.0f, 1},   {0.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(survey::node_count(c.lo, c.hi, c.cell), c.n) << c.lo << ".." << c.hi;
}

TEST(GridFrame, ExtentsStartFromTheFirstPoint) {
    // Points beyond 1.0E7 on one side: no extent is left at a start value.
    survey::FrameExtents e;
    // empty() holds until the first add. The depth minimum and maximum follow the third argument,
    // 20 and 50 here.
    EXPECT_TRUE(e.empty());
    e.add(2.0e7f, 3.0e7f, 50.0f);
    e.add(2.5e7f, 3.5e7f, 20.0f);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.XMIN, 2.0e7f);
    EXPECT_EQ(e.XMAX, 2.5e7f);
    EXPECT_EQ(e.YMIN, 3.0e7f);
    EXPECT_EQ(e.YMAX, 3.5e7f);
    EXPECT_EQ(e.DPMIN, 20.0f);
    EXPECT_EQ(e.DPMAX, 50.0f);
    survey::FrameExtents neg;
    neg.add(-3.0e7f, -2.0e7f, 10.0f);
    EXPECT_EQ(neg.XMAX, -3.0e7f);
    EXPECT_EQ(neg.YMAX, -2.0e7f);
}

TEST(GridFrame, FrameOverGivenCellsAndRadius) {
    // Extents 100..205 and -30..-10 with cells of 1 (and 0.5 in depth).
    survey::FrameExtents e;
    e.add(100.0f, -10.0f, 10.0f);
    e.add(205.0f, -30.0f, 10.0f);
    // frame_over uses the cells and radius it is given rather than choosing its own: 106 columns
    // at 1 and 41 rows at 0.5.
    const survey::GridFrame g = survey::frame_over(e, 1.0f, 0.5f, 10.0f);
    EXPECT_EQ(g.XMIN, 100.0f);
    EXPECT_EQ(g.XMAX, 205.0f);
    EXPECT_EQ(g.NC, 106);
    EXPECT_EQ(g.NR, 41);
    EXPECT_EQ(g.RADIUS, 10.0f);
    EXPECT_EQ(survey::node_count(g.XMIN, g.XMAX, 2.5f), 43);
}

TEST(GridFrame, CellsAndRadiusFromSpacings) {
    survey::FrameExtents e;
    e.add(12.3f, -15.0f, 10.0f);
    e.add(87.6f, -45.0f, 40.0f);
    e.add(50.0f, -30.0f, 20.0f);
    // grid_frame chooses the cells itself; widening 12.3..87.6 to 12..88 gives 77 columns.
    const survey::GridFrame g = survey::grid_frame(e, false);
    EXPECT_FLOAT_EQ(g.DELX, 1.0f);
    EXPECT_FLOAT_EQ(g.DELY, 1.0f);
    EXPECT_FLOAT_EQ(g.RADIUS, 60.0f);
    EXPECT_FLOAT_EQ(g.XMIN, 12.0f);
    EXPECT_FLOAT_EQ(g.XMAX, 88.0f);
    EXPECT_EQ(g.NC, 77);
    EXPECT_FLOAT_EQ(g.YMIN, -45.0f);
    EXPECT_FLOAT_EQ(g.YMAX, -15.0f);
    EXPECT_EQ(g.NR, 31);
    // With the flag set, only the depth cell changes, to 0.5, giving 2 × 31 - 1 = 61 rows.
    const survey::GridFrame ge = survey::grid_frame(e, true);
    EXPECT_FLOAT_EQ(ge.DELY, 0.5f);
    EXPECT_EQ(ge.NR, 61);
}
