// Data constraints on nodes: nearest-node assignment, fixed nodes, quadrant
// codes and the off-node coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "minc/assign.hpp"

namespace {

// Nodes are one unit apart, with node (i, j) at (XOGU + i, YOGU + j), so a node index is a
// position's offset from the origin rounded to the nearest whole number; the expected weights
// below take dx as x - XOGU - i.
constexpr int NC = 8, NR = 7;
constexpr float XOGU = 10.0f, YOGU = 20.0f;

// Nodes are 1-based and stored row by row with i fastest; ZG starts at -5 so that any node BWTS
// did not set can be spotted.
struct Arrays {
    std::vector<float> ZG = std::vector<float>(NC * NR, -5.0f);
    std::vector<std::int32_t> IQD = std::vector<std::int32_t>(NC * NR, 0);
    std::vector<float> B = std::vector<float>(6 * NC * NR, 0.0f);
    // Each node owns six consecutive words of B; for example, node (1, 2) starts at word 6 * 8 =
    // 48.
    float* w(int i, int j) { return &B[6 * ((j - 1) * NC + (i - 1))]; }
    int code(int i, int j) const { return IQD[(j - 1) * NC + (i - 1)]; }
    float z(int i, int j) const { return ZG[(j - 1) * NC + (i - 1)]; }
};

// ---------------------------------------------------------------- ASSIGN ----

struct NearestCase {
    const char* name;
    float x, y;     // position relative to the array origin
    // Zero never matches a node index, so a zero case expects every word of B to stay zero.
    int i, j;       // node expected to receive it (0: ignored)
};

const NearestCase kNearest[] = {
    {"half_goes_down", 3.5f, 4.0f, 3, 4},
    {"just_above_half_goes_up", 3.5002f, 4.0f, 4, 4},
    // a fraction above 0.5 but below 0.5001 still goes to the lower node
    {"fraction_below_05001_goes_down", 3.50005f, 4.0f, 3, 4},
    {"y_fraction_below_05001_goes_down", 4.0f, 2.50005f, 4, 2},
    {"y_half_goes_down", 4.0f, 2.5f, 4, 2},
    {"below_first_node_ignored", 0.4f, 3.0f, 0, 0},
    {"beyond_last_column_ignored", NC + 0.6f, 3.0f, 0, 0},
    {"half_beyond_last_column_kept", NC + 0.5f, 3.0f, NC, 3},
    {"beyond_last_row_ignored", 3.0f, NR + 0.6f, 0, 0},
    {"first_node_exact", 1.0f, 1.0f, 1, 1},
    {"far_outside_ignored", 1.0e30f, -1.0e30f, 0, 0},
    {"not_a_number_ignored", std::nanf(""), 3.0f, 0, 0},
};

class NearestNode : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestNode, PointGoesToExpectedNode) {
    const NearestCase& c = GetParam();
    Arrays a;
    const std::vector<float> xyz = {XOGU + c.x, YOGU + c.y, 7.0f};
    // The record length is 3 floats per point (x, y, z), and 10 is the SLOPE added to the squared
    // distance.
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 3, xyz);
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            // Only the target node may hold sums; every other node must have all six words zero.
            const bool target = i == c.i && j == c.j;
            const float* w = a.w(i, j);
            if (!target) {
                for (int k = 0; k < 6; ++k) ASSERT_EQ(w[k], 0.0f) << i << "," << j;
                continue;
            }
            // weight 1/(r2 + SLOPE) and its moments, computed in double
            const double dx = (double)(XOGU + c.x) - XOGU - i;
            const double dy = (double)(YOGU + c.y) - YOGU - j;
            const double wt = 1.0 / (dx * dx + dy * dy + 10.0);
            EXPECT_NEAR(w[0], wt, 1e-6);
            EXPECT_NEAR(w[1], wt * dx, 1e-6);
            EXPECT_NEAR(w[2], wt * dy, 1e-6);
            EXPECT_EQ(w[3], 0.0f);
            EXPECT_EQ(w[4], 0.0f);
            EXPECT_NEAR(w[5], wt * 7.0, 1e-5);
        }
}

INSTANTIATE_TEST_SUITE_P(Assign, NearestNode, ::testing::ValuesIn(kNearest),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of fewer than three floats holds no complete point, so nothing is accumulated.
TEST(Assign, ShortRecordsChangeNothing) {
    for (int np3 : {0, 1, 2}) {
        Arrays a;
        const std::vector<float> xyz = {XOGU + 3, YOGU + 3, 1.0f};
        ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, np3, xyz);
        for (float v : a.B) ASSERT_EQ(v, 0.0f) << "NP3 " << np3;
    }
}

// Only the buffer's single record is read. The point sits on node (3, 3), so r2 = 0 and the weight
// is 1 / 10.
TEST(Assign, CountLargerThanBufferReadsOnlyTheBuffer) {
    Arrays a;
    const std::vector<float> xyz = {XOGU + 3, YOGU + 3, 1.0f};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 300, xyz);
    EXPECT_NEAR(a.w(3, 3)[0], 0.1f, 1e-7);
}

// The point with a non-finite z is dropped entirely. The next record is still read: on node (5, 5)
// its weight is 0.1, and 0.1 * 2 = 0.2.
TEST(Assign, NonFiniteValueIsSkipped) {
    for (float z : {std::nanf(""), INFINITY, -INFINITY}) {
        Arrays a;
        const std::vector<float> xyz = {XOGU + 3, YOGU + 3, z, XOGU + 5, YOGU + 5, 2.0f};
        ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 6, xyz);
        EXPECT_EQ(a.w(3, 3)[0], 0.0f);
        EXPECT_EQ(a.w(3, 3)[5], 0.0f);
        EXPECT_NEAR(a.w(5, 5)[5], 0.2f, 1e-7);
    }
}

// A B array one float shorter than 6 * NC * NR is rejected, and nothing is written to it.
TEST(Assign, ArrayTooSmallIsLeftAlone) {
    std::vector<float> B(6 * NC * NR - 1, 0.0f);
    const std::vector<float> xyz = {XOGU + 3, YOGU + 3, 1.0f};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, B, 3, xyz);
    for (float v : B) ASSERT_EQ(v, 0.0f);
}

// ------------------------------------------------------------------ BWTS ----

struct NodeCase {
    const char* name;
    std::vector<float> offsets;  // (dx, dy, z) per point, all on node (4, 4)
    int code;                    // expected IQD
    float mean_z;                // expected weighted mean
};

// The symmetric pair's first moments cancel, so its weighted offset is zero and the node is fixed
// at the mean of 2. Quadrants follow the signs of dx and dy, and a zero counts as positive.
const NodeCase kNodes[] = {
    {"close_point_fixes_node", {0.03f, 0.0f, 5.0f}, -1, 5.0f},
    {"point_at_006_is_quadrant_node", {0.06f, 0.0f, 5.0f}, 1, 5.0f},
    {"symmetric_pair_fixes_mean", {0.3f, 0.0f, 1.0f, -0.3f, 0.0f, 3.0f}, -1, 2.0f},
    {"quadrant_1_both_positive", {0.2f, 0.1f, 4.0f}, 1, 4.0f},
    {"quadrant_2_x_negative", {-0.2f, 0.1f, 4.0f}, 2, 4.0f},
    {"quadrant_3_both_negative", {-0.2f, -0.1f, 4.0f}, 3, 4.0f},
    {"quadrant_4_y_negative", {0.2f, -0.1f, 4.0f}, 4, 4.0f},
    {"zero_x_counts_as_positive", {0.0f, 0.3f, 4.0f}, 1, 4.0f},
    {"zero_y_counts_as_positive", {-0.3f, 0.0f, 4.0f}, 2, 4.0f},
};

class NodeData : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeData, CodeAndValue) {
    const NodeCase& c = GetParam();
    // Both settings are run. Fixed nodes take the weighted mean either way, while quadrant nodes
    // take it only with IZSET 1.
    for (int izset : {0, 1}) {
        Arrays a;
        std::vector<float> xyz;
        for (std::size_t k = 0; k < c.offsets.size(); k += 3) {
            xyz.push_back(XOGU + 4.0f + c.offsets[k]);
            xyz.push_back(YOGU + 4.0f + c.offsets[k + 1]);
            xyz.push_back(c.offsets[k + 2]);
        }
        ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, static_cast<int>(xyz.size()), xyz);
        BWTS(izset, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
        EXPECT_EQ(a.code(4, 4), c.code) << "IZSET " << izset;
        if (c.code < 0 || izset == 1)
            EXPECT_NEAR(a.z(4, 4), c.mean_z, 1e-6) << "IZSET " << izset;
        else
            EXPECT_EQ(a.z(4, 4), -5.0f) << "quadrant node keeps its start value with IZSET 0";
        // nodes without data keep code 0 and their value
        EXPECT_EQ(a.code(5, 4), 0);
        EXPECT_EQ(a.z(5, 4), -5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bwts, NodeData, ::testing::ValuesIn(kNodes),
                         [](const auto& info) { return std::string(info.param.name); });

// After BWTS a fixed node's words hold the normalised moments. With the offset (0.03, -0.02), w0 =
// 0.0009 + 0.0004 = 0.0013, w1 = 0.03, w2 = -0.02, and w5 = 6.
TEST(Bwts, FixedNodeKeepsNormalisedWords) {
    Arrays a;
    const std::vector<float> xyz = {XOGU + 4.03f, YOGU + 3.98f, 6.0f};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 3, xyz);
    BWTS(0, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
    const float* w = a.w(4, 4);
    const double dx = (double)(XOGU + 4.03f) - XOGU - 4, dy = (double)(YOGU + 3.98f) - YOGU - 4;
    EXPECT_NEAR(w[0], dx * dx + dy * dy, 1e-6);
    EXPECT_NEAR(w[1], dx, 1e-6);
    EXPECT_NEAR(w[2], dy, 1e-6);
    EXPECT_NEAR(w[5], 6.0, 1e-6);
}

// The offset is (0.25, 0.25), so w0 = 0.0625 + 0.0625 = 0.125; dividing by the weight leaves w1 =
// w2 = 0.25, and the value is 6.
TEST(Bwts, QuadrantNodeInSecondRowKeepsNormalisedWords) {
    Arrays a;
    const std::vector<float> xyz = {XOGU + 4.25f, YOGU + 2.25f, 6.0f};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 3, xyz);
    BWTS(0, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
    EXPECT_EQ(a.code(4, 2), 1);
    const float* w = a.w(4, 2);
    EXPECT_FLOAT_EQ(w[0], 0.125f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    EXPECT_EQ(w[3], 0.0f);
    EXPECT_EQ(w[4], 0.0f);
    EXPECT_FLOAT_EQ(w[5], 6.0f);
}

// The sums are set by hand, with no ASSIGN. A weight of 5e-8 falls below the data threshold, so
// the node keeps code 0 and its value, and its weight word is cleared.
TEST(Bwts, TinyWeightCountsAsNoData) {
    Arrays a;
    a.w(4, 4)[0] = 5.0e-8f;
    a.w(4, 4)[5] = 1.0f;
    BWTS(1, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
    EXPECT_EQ(a.code(4, 4), 0);
    EXPECT_EQ(a.z(4, 4), -5.0f);
    EXPECT_EQ(a.w(4, 4)[0], 0.0f);
}

// Coefficients worked by hand for a point at offset (+0.5, 0) with value 3:
// F1 = 0.75, B5 = 16/3, B4 = 1, B3 = 2/3, so c1 = -1, c2 = 2, c3 = 2/3,
// c4 = 1, c5 = 16, c6 = 1/9.
TEST(Bwts, CoefficientsOfHalfCellOffset) {
    // 3.5 rounds down to node 3, which gives the offset (+0.5, 0); a zero y counts as positive, so
    // the node is in quadrant 1.
    Arrays a;
    const std::vector<float> xyz = {XOGU + 3.5f, YOGU + 4.0f, 3.0f};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 3, xyz);
    BWTS(0, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
    ASSERT_EQ(a.code(3, 4), 1);
    const float* c = a.w(3, 4);
    const double expect[6] = {-1.0, 2.0, 2.0 / 3.0, 1.0, 16.0, 1.0 / 9.0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(c[k], expect[k], 2e-6) << "c" << k + 1;
}

// The off-node equation must hold for any plane through the data value:
// c1 Za + c2 Zb + c3 Zc + c4 Zd + c5 - T = Z0 / c6, with T = -Z0 for a plane.
struct PlaneCase {
    const char* name;
    float dx, dy;
};

const PlaneCase kPlanes[] = {
    {"q1_small", 0.1f, 0.07f},  {"q1_corner", 0.49f, 0.49f}, {"q2", -0.3f, 0.2f},
    {"q3", -0.45f, -0.05f},     {"q4", 0.02f, -0.4f},        {"y_only", 0.0f, 0.35f},
};

class PlaneConstraint : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneConstraint, PlaneSatisfiesOffNodeEquation) {
    const PlaneCase& p = GetParam();
    auto plane = [](double x, double y) { return 2.0 + 0.7 * x - 1.3 * y; };
    Arrays a;
    const int i = 4, j = 4;
    const std::vector<float> xyz = {XOGU + i + p.dx, YOGU + j + p.dy,
                                    static_cast<float>(plane(i + p.dx, j + p.dy))};
    ASSIGN(10.0f, XOGU, YOGU, NC, NR, 1, 1, a.B, 3, xyz);
    BWTS(0, 10.0f, 0.0f, NC, NR, 1, 1, a.ZG, a.IQD, a.B);
    const int code = a.code(i, j);
    ASSERT_GE(code, 1);
    const float* c = a.w(i, j);
    // Codes 1 and 4 have dx >= 0, and codes 1 and 2 have dy >= 0. These signs place the neighbours
    // Za to Zd on the side the code selects.
    const int sx = (code == 1 || code == 4) ? 1 : -1;
    const int sy = (code == 1 || code == 2) ? 1 : -1;
    const double za = plane(i + sx, j - sy), zb = plane(i, j - sy), zc = plane(i - sx, j),
                 zd = plane(i - sx, j + sy);
    const double T = -plane(i, j);
    // c6 scales the whole sum, so for any plane the result must return the plane's value at the
    // node.
    const double zstar = (c[0] * za + c[1] * zb + c[2] * zc + c[3] * zd + c[4] - T) * c[5];
    EXPECT_NEAR(zstar, plane(i, j), 2e-5);
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Bwts, PlaneConstraint, ::testing::ValuesIn(kPlanes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
