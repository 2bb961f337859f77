// Cell interpolation: BILIN reproduces planes, BIQUAD biquadratic surfaces,
// both exactly at fractions that single precision holds exactly.
#include <gtest/gtest.h>

#include <vector>

#include "polygon/cellinterp.hpp"

namespace {

TEST(Bilin, CornersOneToFour) {
    // Row J holds 1, 2; row J + 1 holds 3, 4.
    const std::vector<float> u = {1, 2, 3, 4};
    struct Case { float x, y, want; } cases[] = {
        {0.5f, 0.5f, 2.5f}, {1, 0, 2}, {0, 0, 1}, {0, 1, 3}, {1, 1, 4}, {0.25f, 0.75f, 2.75f}, {2, 0, 3}, {-1, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BILIN(u, 2, 1, 1, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(Bilin, ReproducesAPlane) {
    // f = 3 + 2x - 5y on a 4 x 3 grid, node (i, j) at x = i - 1, y = j - 1.
    const int nx = 4, ny = 3;
    auto f = [](double x, double y) { return 3.0 + 2.0 * x - 5.0 * y; };
    std::vector<float> u;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) u.push_back(static_cast<float>(f(i - 1, j - 1)));
    const float fr[] = {0.0f, 0.25f, 0.5f, 0.875f, 1.0f, -0.5f, 1.5f};
    for (int j = 1; j < ny; ++j)
        for (int i = 1; i < nx; ++i)
            for (float x : fr)
                for (float y : fr) {
                    int ierr = 99;
                    EXPECT_EQ(BILIN(u, nx, i, j, x, y, ierr), static_cast<float>(f(i - 1 + x, j - 1 + y)))
                        << i << "," << j << " at " << x << "," << y;
                    EXPECT_EQ(ierr, 0);
                }
}

TEST(Bilin, CellOutsideTheArrayIsNotRead) {
    const std::vector<float> u = {1, 2, 3, 4, 5, 6};  // 3 x 2
    struct Case { int i, j; } cases[] = {{3, 1}, {1, 2}, {0, 1}, {1, 0}, {2147483647, 1}};
    for (const Case& c : cases) {
        int ierr = 99;
        EXPECT_EQ(BILIN(u, 3, c.i, c.j, 0.5f, 0.5f, ierr), -1.0E32f) << c.i << "," << c.j;
        EXPECT_EQ(ierr, -1);
    }
    EXPECT_EQ(BILIN(u, 3, 2, 1, 0.5f, 0.5f), 4.0f);
}

// Quadratic Lagrange weights at t from the centre node, computed in single
// precision as a caller computes them.
std::vector<float> weights(float t) { return {t * (t - 1) / 2, 1 - t * t, t * (t + 1) / 2}; }

TEST(Biquad, ReproducesABiquadraticSurface) {
    // f holds every term x^a y^b with a, b <= 2; the strip has 5 columns,
    // centre column I = 3 at x = 0, strip rows 1..3 at y = -1, 0, 1.
    auto f = [](double x, double y) {
        return 1 + 2 * x + 3 * y + 0.5 * x * x - 0.25 * x * y + 1.5 * y * y + 0.125 * x * x * y * y - 0.75 * x * x * y +
               0.375 * x * y * y;
    };
    std::vector<float> u;
    for (int jj = 1; jj <= 3; ++jj)
        for (int i = 1; i <= 5; ++i) u.push_back(static_cast<float>(f(i - 3, jj - 2)));
    const float ts[] = {-1.0f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float p : ts)
        for (float q : ts) {
            int ierr = 99;
            EXPECT_EQ(BIQUAD(u, 5, 3, 0.0f, 0.0f, weights(p), weights(q), ierr), static_cast<float>(f(p, q)))
                << p << "," << q;
            EXPECT_EQ(ierr, 0);
        }
}

TEST(Biquad, UnitWeightsPickOneNodeWhateverXAndY) {
    const std::vector<float> u = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 columns x 3 rows
    const std::vector<float> centre = {0, 1, 0}, first = {1, 0, 0}, last = {0, 0, 1};
    struct Case { int i; std::vector<float> aq, bq; float x, y, want; } cases[] = {
        {2, centre, centre, 0, 0, 6},   // centre of strip row 2
        {2, centre, first, 0, 0, 2},    // centre column of strip row 1
        {3, last, last, 0, 0, 12},      // column I + 1 of strip row 3
        {3, first, centre, 0, 0, 6},    // column I - 1 of strip row 2
        {2, centre, centre, 7.5f, -3.0f, 6},
        {2, centre, centre, 1e30f, 1e-30f, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(BIQUAD(u, 4, c.i, c.x, c.y, c.aq, c.bq), c.want);
}

TEST(Biquad, NeighbourhoodOutsideTheStripIsNotRead) {
    const std::vector<float> u(12, 1.0f);  // 4 x 3
    const std::vector<float> w = {0, 1, 0};
    struct Case { int i; std::size_t size; } cases[] = {{1, 12}, {4, 12}, {3, 11}};
    for (const Case& c : cases) {
        int ierr = 99;
        EXPECT_EQ(BIQUAD(std::span<const float>(u.data(), c.size), 4, c.i, 0, 0, w, w, ierr), -1.0E32f) << c.i;
        EXPECT_EQ(ierr, -1);
    }
    int ierr = 99;
    EXPECT_EQ(BIQUAD(u, 4, 2, 0, 0, std::vector<float>{0, 1}, w, ierr), -1.0E32f);
    EXPECT_EQ(ierr, -1);
}

}  // namespace
