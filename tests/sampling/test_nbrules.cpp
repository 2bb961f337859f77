// The partial-neighbourhood rules: each rule's value checked against an
// independent fit through its nodes (plane, bilinear, line or parabola
// solved here in double precision), and the worked cases of the rule order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "sampling/nbrules.hpp"
#include "sampling_fixture.hpp"

namespace {

using sampfix::B;

// A node of the 3 x 3 neighbourhood by column c and row r, each 1 to 3, with (2, 2) the centre.
// Its value sits at index (r - 1) * 3 + c - 1, so node (3, 2) is index 5.
struct Node { int c, r; };

// Solves the square system a x = b by Gaussian elimination with pivoting.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    // The systems are square: every case in kRuleCases lists exactly as many nodes as its fit has
    // basis terms (1, 2, 3 or 4). The fit therefore interpolates the node values rather than
    // approximating them.
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Partial pivoting: the row with the largest magnitude in column k becomes the pivot row,
        // which keeps each multiplier f at most 1 in size.
        std::size_t piv = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
        // Rows of a and entries of b are swapped together so that each equation stays whole.
        std::swap(a[k], a[piv]);
        std::swap(b[k], b[piv]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            // Columns before k are already zero in row i, so elimination starts at column k.
            for (std::size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    // Back substitution runs from the last row up. The test k-- > 0 takes k from n - 1 down to 0
    // without the unsigned index wrapping.
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

// The basis of the surface a rule fits through its nodes.
enum class Fit { Centre, LineP, LineQ, ParabolaP, ParabolaQ, Plane, Bilinear };

// Gives the terms of the fitted surface at offset (p, q) from the centre; for instance Bilinear at
// (1, -1) gives {1, 1, -1, -1}.
std::vector<double> basis(Fit f, double p, double q) {
    switch (f) {
        case Fit::Centre: return {1};
        case Fit::LineP: return {1, p};
        case Fit::LineQ: return {1, q};
        case Fit::ParabolaP: return {1, p, p * p};
        case Fit::ParabolaQ: return {1, q, q * q};
        case Fit::Plane: return {1, p, q};
        case Fit::Bilinear: return {1, p, q, p * q};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// The fitted surface through the nodes, evaluated at (p, q).
double reference(Fit f, const std::vector<Node>& nodes, const std::array<float, 9>& v, double p, double q) {
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    for (const Node& n : nodes) {
        // Each node becomes one row at its offset from the centre, with p = c - 2 across columns
        // and q = r - 2 across rows, so node (3, 2) sits at (1, 0).
        a.push_back(basis(f, n.c - 2, n.r - 2));
        b.push_back(v[static_cast<std::size_t>((n.r - 1) * 3 + n.c - 1)]);
    }
    // The coefficients make the surface pass exactly through the node values. The reference value
    // is that surface evaluated at the query point.
    const std::vector<double> coef = solve(a, b);
    const std::vector<double> at = basis(f, p, q);
    double s = 0;
    for (std::size_t k = 0; k < coef.size(); ++k) s += coef[k] * at[k];
    return s;
}

// One rule's test: with data at exactly these nodes, the point (p, q) must select this rule, and
// its value must match the fit through the same nodes.
struct RuleCase {
    int rule;
    std::vector<Node> nodes;  // the only nodes holding data
    Fit fit;
    float p, q;               // a point where this rule is the first that applies
};

// There are forty cases, one for each rule number from 1 to 40. Several rules share a node set and
// a fit, such as 10 and 35 or 11 and 36, and differ only in the query point, which is how the rule
// order chooses between them.
const RuleCase kRuleCases[] = {
    {1, {{2, 2}}, Fit::Centre, 0.004f, -0.006f},
    {2, {{1, 2}, {2, 2}, {3, 2}}, Fit::ParabolaP, 0.6f, 0.005f},
    {3, {{2, 2}, {3, 2}}, Fit::LineP, 0.3f, 0.005f},
    {4, {{1, 2}, {2, 2}}, Fit::LineP, -0.7f, -0.01f},
    {5, {{1, 2}, {3, 2}}, Fit::LineP, 0.005f, 0.004f},
    {6, {{2, 1}, {2, 2}, {2, 3}}, Fit::ParabolaQ, 0.01f, -1.2f},
    {7, {{2, 2}, {2, 3}}, Fit::LineQ, -0.003f, 0.8f},
    {8, {{2, 1}, {2, 2}}, Fit::LineQ, 0.0f, -0.45f},
    {9, {{2, 1}, {2, 3}}, Fit::LineQ, 0.002f, 0.3f},
    {10, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, Fit::Bilinear, 0.3f, 0.7f},
    {11, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}, Fit::Bilinear, 0.2f, -0.7f},
    {12, {{2, 1}, {3, 1}, {2, 3}, {3, 3}}, Fit::Bilinear, 0.4f, 0.2f},
    {13, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}, Fit::Bilinear, -0.3f, 0.2f},
    {14, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, Fit::Bilinear, -0.8f, -0.2f},
    {15, {{1, 1}, {2, 1}, {1, 3}, {2, 3}}, Fit::Bilinear, -0.4f, 0.6f},
    {16, {{2, 2}, {3, 2}, {2, 3}}, Fit::Plane, 0.2f, 0.3f},
    {17, {{3, 2}, {2, 3}, {3, 3}}, Fit::Plane, 0.7f, 0.6f},
    {18, {{2, 2}, {2, 3}, {3, 3}}, Fit::Plane, 0.3f, 0.8f},
    {19, {{2, 2}, {3, 2}, {3, 3}}, Fit::Plane, 0.8f, 0.3f},
    {20, {{2, 1}, {3, 1}, {2, 2}}, Fit::Plane, 0.2f, -0.5f},
    {21, {{3, 1}, {2, 2}, {3, 2}}, Fit::Plane, 0.6f, -0.3f},
    {22, {{2, 1}, {2, 2}, {3, 2}}, Fit::Plane, 0.5f, -0.3f},
    {23, {{2, 1}, {3, 1}, {3, 2}}, Fit::Plane, 0.7f, -0.6f},
    {24, {{1, 2}, {2, 2}, {1, 3}}, Fit::Plane, -0.6f, 0.3f},
    {25, {{2, 2}, {1, 3}, {2, 3}}, Fit::Plane, -0.2f, 0.6f},
    {26, {{1, 2}, {1, 3}, {2, 3}}, Fit::Plane, -0.6f, 0.7f},
    {27, {{1, 2}, {2, 2}, {2, 3}}, Fit::Plane, -0.3f, 0.4f},
    {28, {{1, 1}, {2, 1}, {1, 2}}, Fit::Plane, -0.7f, -0.6f},
    {29, {{2, 1}, {1, 2}, {2, 2}}, Fit::Plane, -0.3f, -0.4f},
    {30, {{1, 1}, {1, 2}, {2, 2}}, Fit::Plane, -0.8f, -0.3f},
    {31, {{1, 1}, {2, 1}, {2, 2}}, Fit::Plane, -0.3f, -0.8f},
    {32, {{1, 2}, {3, 2}, {1, 3}, {3, 3}}, Fit::Bilinear, 0.4f, 0.5f},
    {33, {{1, 1}, {3, 1}, {1, 2}, {3, 2}}, Fit::Bilinear, -0.4f, -0.5f},
    {34, {{1, 1}, {3, 1}, {1, 3}, {3, 3}}, Fit::Bilinear, 1.2f, 1.2f},
    {35, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, Fit::Bilinear, -0.4f, -0.3f},
    {36, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}, Fit::Bilinear, -0.4f, 0.3f},
    {37, {{2, 1}, {3, 1}, {2, 3}, {3, 3}}, Fit::Bilinear, -0.4f, 0.3f},
    {38, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}, Fit::Bilinear, 0.4f, -0.3f},
    {39, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, Fit::Bilinear, 0.4f, 0.3f},
    {40, {{1, 1}, {2, 1}, {1, 3}, {2, 3}}, Fit::Bilinear, 0.4f, 0.3f},
};

TEST(NeighbourhoodRules, EachRuleFitsItsNodes) {
    // The fixed seed makes every run draw the same node values.
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> value(-50.0f, 80.0f);
    for (const RuleCase& c : kRuleCases) {
        for (int trial = 0; trial < 5; ++trial) {
            std::array<float, 9> v;
            // Nodes outside the case hold the blank value B and have no bit in has, so the mask
            // lists exactly the case's nodes.
            v.fill(B);
            std::uint16_t has = 0;
            for (const Node& n : c.nodes) {
                v[static_cast<std::size_t>((n.r - 1) * 3 + n.c - 1)] = value(gen);
                has = static_cast<std::uint16_t>(has | nbrules::bit(n.c, n.r));
            }
            const auto got = nbrules::interpolate(v, has, c.p, c.q);
            ASSERT_TRUE(got.has_value()) << "rule " << c.rule;
            EXPECT_EQ(got->rule, c.rule);
            const double want = reference(c.fit, c.nodes, v, c.p, c.q);
            // The tolerance is 2e-5 * 200 = 4e-3, absolute, against node values drawn from [-50,
            // 80).
            EXPECT_NEAR(got->value, want, 2e-5 * 200) << "rule " << c.rule << " trial " << trial;
        }
    }
}


TEST(NeighbourhoodRules, WorkedOrderOfRules) {
    // Node values N(c, r) = 10 c + r make every formula traceable.
    std::array<float, 9> n{};
    // Worked through the first case below: 0.7 * N(2, 2) + 0.3 * N(3, 2) = 0.7 * 22 + 0.3 * 32 =
    // 25.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) n[static_cast<std::size_t>((r - 1) * 3 + c - 1)] = 10.0f * c + r;
    auto N = [&](int c, int r) { return n[static_cast<std::size_t>((r - 1) * 3 + c - 1)]; };
    auto only = [](std::initializer_list<Node> nodes) {
        std::uint16_t m = 0;
        for (const Node& x : nodes) m = static_cast<std::uint16_t>(m | nbrules::bit(x.c, x.r));
        return m;
    };
    // These are the nine lowest bits, and some cases clear one node's bit from them. The array n
    // keeps a value at every node, so only the mask tells interpolate which node is missing.
    const std::uint16_t all = 0x1FF;
    // Further worked values: the second case gives (0.995 * 12 + 1.005 * 32) / 2 = 22.05, and the
    // third gives 0.5 * 22 + 0.2 * 32 + 0.3 * 23 = 24.3.
    struct Case { const char* what; std::uint16_t has; float p, q; int rule; double want; } cases[] = {
        {"centre and east neighbour, on the middle row", only({{2, 2}, {3, 2}}), 0.3f, 0.005f, 3,
         0.7 * N(2, 2) + 0.3 * N(3, 2)},
        {"blank centre near the middle", static_cast<std::uint16_t>(all & ~nbrules::bit(2, 2)), 0.005f, 0.004f, 5,
         (0.995 * N(1, 2) + 1.005 * N(3, 2)) / 2},
        {"N33 blank, lower triangle", static_cast<std::uint16_t>(all & ~nbrules::bit(3, 3)), 0.2f, 0.3f, 16,
         0.5 * N(2, 2) + 0.2 * N(3, 2) + 0.3 * N(2, 3)},
        {"N33 blank, extrapolated from the cell to the south", static_cast<std::uint16_t>(all & ~nbrules::bit(3, 3)),
         0.7f, 0.6f, 36, 1.6 * (0.3 * N(2, 2) + 0.7 * N(3, 2)) - 0.6 * (0.3 * N(2, 1) + 0.7 * N(3, 1))},
        {"corners only, near the grid's north-east corner", only({{1, 1}, {1, 3}, {3, 1}, {3, 3}}), 1.2f, 1.2f, 34,
         ((-0.2) * (-0.2 * N(1, 1) + 2.2 * N(3, 1)) / 2 + 2.2 * (-0.2 * N(1, 3) + 2.2 * N(3, 3)) / 2) / 2},
        {"offset 0 counts as east and north", only({{2, 2}, {3, 2}, {2, 3}, {3, 3}}), 0.0f, 0.5f, 7,
         0.5 * N(2, 2) + 0.5 * N(2, 3)},
        {"on the middle row, line blank: the rectangles follow", only({{2, 2}, {2, 3}, {3, 2}, {3, 3}}), -0.5f,
         0.005f, 35, 0.995 * (1.5 * N(2, 2) - 0.5 * N(3, 2)) + 0.005 * (1.5 * N(2, 3) - 0.5 * N(3, 3))},
    };
    for (const Case& c : cases) {
        const auto got = nbrules::interpolate(n, c.has, c.p, c.q);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(got->rule, c.rule) << c.what;
        EXPECT_NEAR(got->value, c.want, 1e-4) << c.what;
    }
}

// With data only at N11 and N22, the three points away from the centre find no applicable rule and
// get no value. Only the point near the centre gets one, and rule 1 takes it from the centre
// alone.
TEST(NeighbourhoodRules, NoRuleGivesNoValue) {
    std::array<float, 9> n;
    n.fill(B);
    n[0] = 5.0f;  // N11
    n[4] = 7.0f;  // N22
    const std::uint16_t has = static_cast<std::uint16_t>(nbrules::bit(1, 1) | nbrules::bit(2, 2));
    struct Case { float p, q; bool value; } cases[] = {
        {0.3f, 0.4f, false}, {-0.3f, -0.4f, false}, {1.2f, -0.7f, false},
        {0.005f, 0.008f, true},  // rule 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(nbrules::interpolate(n, has, c.p, c.q).has_value(), c.value) << c.p << " " << c.q;
}

// These are the three-point weights for nodes at -1, 0 and 1. At t = 0.5 they are t(t - 1)/2 =
// -0.125, 1 - t^2 = 0.75 and t(t + 1)/2 = 0.375, all exact in float, so EXPECT_EQ can compare
// them.
TEST(NeighbourhoodRules, LagrangeWeightsAtTheNodes) {
    struct Case { float t; std::array<float, 3> w; } cases[] = {
        {-1, {1, 0, 0}}, {0, {0, 1, 0}}, {1, {0, 0, 1}}, {0.5f, {-0.125f, 0.75f, 0.375f}},
    };
    for (const Case& c : cases) EXPECT_EQ(nbrules::lagrange(c.t), c.w) << c.t;
}

}  // namespace
