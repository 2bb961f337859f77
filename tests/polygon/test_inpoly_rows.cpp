// InpolyRows against point-by-point INPOLY8 / INPOLY, which test every edge
// for every point: the answers must be identical for every point, on many
// random and hand-made polygons, with points exactly on edges and corners,
// lines through corners and along horizontal edges, points at exactly the
// tolerance from an edge, lines in any order and tables holding values the
// bisection cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "polygon/polygon.hpp"
#include "polygon_fixture.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using polytest::Poly;

using polytest::build8;

// Every point of every line (lines in the order given) against INPOLY8.
::testing::AssertionResult same_as_inpoly8(const Poly& p, double tol, const std::vector<double>& ys,
                                           const std::vector<double>& xs) {
    InpolyRows rows(p.n, p.tab, tol);
    std::vector<logical32> in(xs.size(), 7);
    for (const double y : ys) {
        if (!rows.line(y, xs, in)) return ::testing::AssertionFailure() << "line refused at y " << y;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const logical32 want = INPOLY8(xs[i], y, p.n, p.tab, tol);
            if (in[i] != want)
                return ::testing::AssertionFailure()
                       << "point (" << xs[i] << ", " << y << ") [" << i << "] tol " << tol << " n " << p.n
                       << ": got " << in[i] << ", INPOLY8 " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// The same in single precision, as GRDMSK uses it: float points and
// tolerance, against INPOLY.
::testing::AssertionResult same_as_inpoly(const Poly& p, float tol, const std::vector<float>& ys,
                                          const std::vector<float>& xs) {
    InpolyRows rows(p.n, p.tab, tol);
    const std::vector<double> xd(xs.begin(), xs.end());
    std::vector<logical32> in(xs.size(), 7);
    for (const float y : ys) {
        if (!rows.line(y, xd, in)) return ::testing::AssertionFailure() << "line refused at y " << y;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const logical32 want = INPOLY(xs[i], y, p.n, p.tab, tol);
            if (in[i] != want)
                return ::testing::AssertionFailure() << "point (" << xs[i] << ", " << y << ") [" << i << "] tol "
                                                     << tol << " n " << p.n << ": got " << in[i] << ", INPOLY "
                                                     << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Line orders: rising, falling, shuffled (the sweep starts again at every
// change of direction), and a repeat of every line.
std::vector<std::vector<double>> orders(std::vector<double> v, std::mt19937& rng) {
    std::sort(v.begin(), v.end());
    std::vector<std::vector<double>> out{v, {v.rbegin(), v.rend()}};
    std::shuffle(v.begin(), v.end(), rng);
    out.push_back(v);
    std::vector<double> twice;
    for (const double y : out[0]) twice.insert(twice.end(), {y, y});
    out.push_back(twice);
    return out;
}

// Point runs along a line: rising, falling, all equal, and shuffled
// (tested point by point).
std::vector<std::vector<double>> runs(std::vector<double> v, std::mt19937& rng) {
    std::sort(v.begin(), v.end());
    std::vector<std::vector<double>> out{v, {v.rbegin(), v.rend()}, std::vector<double>(9, v[v.size() / 2])};
    std::shuffle(v.begin(), v.end(), rng);
    out.push_back(v);
    return out;
}

int pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// A polygon of corners on the lattice of spacing 0.5 within [0, 4]^2: the
// next corner often keeps the last one's y (horizontal edges) or x, or
// repeats it; edges may cross.
void lattice_polygon(std::mt19937& rng, std::vector<double>& x, std::vector<double>& y) {
    const int n = 3 + pick(rng, 12);
    x.clear();
    y.clear();
    for (int i = 0; i < n; ++i) {
        double px = 0.5 * pick(rng, 9), py = 0.5 * pick(rng, 9);
        if (i > 0) {
            switch (pick(rng, 6)) {
            case 0: py = y.back(); break;
            case 1: px = x.back(); break;
            case 2: px = x.back(), py = y.back(); break;
            default: break;
            }
        }
        x.push_back(px);
        y.push_back(py);
    }
}

TEST(InpolyRows, LatticePolygonsOnTheirOwnLattice) {
    // Points every 0.125 and lines every 0.25 hit corners, horizontal and
    // vertical edges and (slopes of small ratios) sloping edges exactly;
    // tolerances of 0.125 and 0.25 put lattice points at exactly the
    // tolerance from horizontal and vertical edges; 1 and more take every
    // edge as near-horizontal.
    const double tols[] = {0.0, 1.0e-9, 0.125, 0.25, 0.3, 1.0, 1.5, -0.25, kNaN, kInf};
    std::vector<double> ys, xs;
    for (int k = -3; k <= 19; ++k) ys.push_back(0.25 * k);
    for (int k = -5; k <= 37; ++k) xs.push_back(0.125 * k);
    std::mt19937 rng(20240611);
    std::vector<double> px, py;
    for (int trial = 0; trial < 120; ++trial) {
        lattice_polygon(rng, px, py);
        const std::vector<std::vector<double>> yorders = orders(ys, rng), xruns = runs(xs, rng);
        for (const double tol : tols) {
            for (const int sign : {1, -1}) {
                // The table is built with the tolerance of the tests, or with none.
                for (const double table_tol : {tol, 0.0}) {
                    const Poly p = build8(px, py, table_tol, sign);
                    for (std::size_t o = 0; o < yorders.size(); ++o)
                        ASSERT_TRUE(same_as_inpoly8(p, tol, yorders[o], xruns[o % xruns.size()]))
                            << "trial " << trial << " line order " << o;
                }
            }
        }
    }
}

TEST(InpolyRows, NearHorizontalEdgesWithinTheTolerance) {
    // Chains of edges of slope 1/400 to 1/50 (near-horizontal under the
    // larger tolerances, counted by their own lines), lines and points
    // dense around them and at the corners' heights.
    struct Case { const char* what; std::vector<double> x, y; } cases[] = {
        {"shallow top and bottom", {0, 4, 8, 8, 4, 0}, {0, 0.01, 0, 3, 3.08, 3}},
        {"zigzag top", {0, 8, 8, 6, 4, 2, 0}, {0, 0, 2, 2.02, 2, 2.04, 2}},
        {"shallow wedge", {0, 8, 0}, {0, 0.16, 0.32}},
        {"horizontal chain", {0, 2, 4, 6, 6, 0}, {1, 1, 1, 1, 1.05, 1.05}},
    };
    std::vector<double> ys, xs;
    for (int k = -8; k <= 330; ++k) ys.push_back(0.01 * k);
    for (int k = -4; k <= 84; ++k) xs.push_back(0.1 * k);
    std::mt19937 rng(7);
    for (const Case& c : cases)
        for (const double tol : {0.0, 0.001, 0.005, 0.01, 0.025, 0.1})
            for (const int sign : {1, -1}) {
                const Poly p = build8(c.x, c.y, tol, sign);
                ASSERT_GT(std::abs(p.n), 2) << c.what;
                for (const std::vector<double>& ylist : orders(ys, rng))
                    ASSERT_TRUE(same_as_inpoly8(p, tol, ylist, xs)) << c.what;
            }
}

TEST(InpolyRows, PointsAtExactlyTheToleranceFromAnEdge) {
    // Random polygons in double precision; the tolerance is the distance of
    // a random lattice point from a random edge as INPOLY8 computes it (that
    // point just on-edge), or the next double below it (just off).
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    std::vector<double> ys, xs;
    for (int k = -2; k <= 52; ++k) ys.push_back(0.2 * k);
    for (int k = -2; k <= 102; ++k) xs.push_back(0.1 * k);
    for (int trial = 0; trial < 150; ++trial) {
        std::vector<double> px, py;
        const int n = 3 + pick(rng, 10);
        for (int i = 0; i < n; ++i) {
            px.push_back(u(rng));
            py.push_back(trial % 3 == 0 && i % 2 == 1 ? py.back() : u(rng));  // some horizontal edges
        }
        const Poly p0 = build8(px, py, 0.0, 1);
        if (p0.n == 0) continue;
        const std::size_t k = static_cast<std::size_t>(pick(rng, p0.n));
        const double X = xs[static_cast<std::size_t>(pick(rng, static_cast<int>(xs.size())))];
        const double Y = ys[static_cast<std::size_t>(pick(rng, static_cast<int>(ys.size())))];
        const double* e = &p0.tab[5 * k];
        const double d = std::fabs(e[0] * X + e[1] * Y + e[2]);
        for (const double tol : {d, std::nextafter(d, 0.0), std::nextafter(d, kInf)})
            for (const int sign : {1, -1}) {
                const Poly p = build8(px, py, tol, sign);
                std::vector<double> lines = ys;
                std::shuffle(lines.begin(), lines.end(), rng);
                ASSERT_TRUE(same_as_inpoly8(p, tol, ys, xs)) << "trial " << trial;
                ASSERT_TRUE(same_as_inpoly8(p, tol, lines, xs)) << "trial " << trial << " shuffled";
            }
    }
}

TEST(InpolyRows, LinesWhereANearHorizontalEdgeReachesTheTolerance) {
    // A shallow edge taken as near-horizontal is on-edge for the points of
    // its x extent whose computed distance is within tol: beyond its ends,
    // the highest and lowest such lines lie a few units of rounding from
    // where the exact distance reaches tol. Triangles with the shallow edge
    // on top or at the bottom (points beyond it outside), their corner box
    // widened by hand so that onpoly looks beyond the corners; lines every
    // unit of rounding around those four, points at and beside the edge's
    // ends.
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(-50.0, 50.0), slope(1.0e-4, 5.0e-2);
    int shallow = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const double x0 = u(rng), y0 = u(rng), len = 1.0 + std::fabs(u(rng));
        const double s = slope(rng) * (trial % 2 ? 1.0 : -1.0), apex = trial % 4 < 2 ? 5.0 : -5.0;
        const std::vector<double> px = {x0, x0 + len, x0 + len / 2}, py = {y0, y0 + s * len, y0 + apex};
        const double tol = std::fabs(s) * (1.0 + std::fabs(u(rng)) / 20.0);
        Poly p = build8(px, py, tol, trial % 3 ? 1 : -1);
        ASSERT_EQ(std::abs(p.n), 3);
        p.tab[5 * 3 + 2] -= 10.0;
        p.tab[5 * 3 + 3] += 10.0;
        const double A = p.tab[0], B = p.tab[1], C = p.tab[2], LO = p.tab[3], HI = p.tab[4];
        if (!(std::fabs(A) <= tol)) continue;
        ++shallow;
        std::vector<double> xs = {LO, HI, std::nextafter(LO, -kInf), std::nextafter(HI, kInf), (LO + HI) / 2};
        std::sort(xs.begin(), xs.end());
        std::vector<double> ys;
        for (const double X : {LO, HI})
            for (const double sign : {-1.0, 1.0}) {
                double y = (sign * tol - C - A * X) / B;
                for (int k = 0; k < 8; ++k) y = std::nextafter(y, -kInf);
                for (int k = 0; k < 17; ++k, y = std::nextafter(y, kInf)) ys.push_back(y);
            }
        ASSERT_TRUE(same_as_inpoly8(p, tol, ys, xs)) << "trial " << trial;
    }
    EXPECT_GT(shallow, 100);
}

TEST(InpolyRows, SinglePrecisionGridNodesAsGrdmskMakesThem) {
    // Float corners (some at node positions) and nodes x = c dx + x0, y =
    // k dy + y0 computed in single precision, rows upwards and downwards,
    // against INPOLY.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 150; ++trial) {
        const float x0 = -3.3f + 0.7f * static_cast<float>(pick(rng, 5)), dx = 0.37f;
        const float y0 = 11.1f, dy = trial % 2 ? 0.29f : -0.29f;
        std::vector<float> xs, ys;
        for (int c = 0; c < 70; ++c) xs.push_back(static_cast<float>(c) * dx + x0);
        for (int r = 0; r < 60; ++r) ys.push_back(static_cast<float>(r) * dy + y0);
        std::vector<float> px, py;
        const int n = 3 + pick(rng, 14);
        for (int i = 0; i < n; ++i) {
            const bool on_node = pick(rng, 2) == 0;
            px.push_back(on_node ? xs[static_cast<std::size_t>(pick(rng, 70))]
                                 : -4.0f + 0.01f * static_cast<float>(pick(rng, 3000)));
            py.push_back(on_node ? ys[static_cast<std::size_t>(pick(rng, 60))]
                                 : y0 + (dy > 0 ? 1.0f : -1.0f) * 0.01f * static_cast<float>(pick(rng, 1800)));
        }
        for (const float tol : {0.0f, 0.01f, 0.2f}) {
            Poly p;
            p.n = trial % 4 == 3 ? -n : n;
            p.tab.assign(polytab_size(n), 0.0);
            CNVPOL(p.n, p.tab, px, py, tol);
            ASSERT_TRUE(same_as_inpoly(p, tol, ys, xs)) << "trial " << trial;
            std::vector<float> rev(ys.rbegin(), ys.rend());
            ASSERT_TRUE(same_as_inpoly(p, tol, rev, xs)) << "trial " << trial << " rows reversed";
        }
    }
}

TEST(InpolyRows, LinesAndPointsTheBisectionCannotTake) {
    // Points and lines that are not finite or too large for the distance to
    // stay finite, and points out of order, are tested point by point.
    std::mt19937 rng(3);
    const Poly p = build8({0, 4, 4, 2, 0}, {0, 0, 3, 1.5, 3}, 0.0, 1);
    std::vector<double> xs;
    for (int k = -2; k <= 18; ++k) xs.push_back(0.25 * k);
    const std::vector<double> ys = {-1, 0, 0.5, 1.5, 1.5, 3, kNaN, 2, kInf, -kInf, 1e200, 1, 1e151, 0.25};
    struct Case { const char* what; std::vector<double> xs; } cases[] = {
        {"rising", xs},
        {"a NaN among them", [&] { auto v = xs; v[5] = kNaN; return v; }()},
        {"infinite ends", [&] { auto v = xs; v.front() = -kInf; v.back() = kInf; return v; }()},
        {"huge end", [&] { auto v = xs; v.back() = 1e200; return v; }()},
        {"out of order", [&] { auto v = xs; std::swap(v[3], v[9]); return v; }()},
        {"single point", {2.0}},
        {"no point", {}},
    };
    for (const Case& c : cases)
        for (const double tol : {0.0, 0.25}) {
            EXPECT_TRUE(same_as_inpoly8(p, tol, ys, c.xs)) << c.what;
            EXPECT_TRUE(same_as_inpoly8(build8({0, 4, 4, 2, 0}, {0, 0, 3, 1.5, 3}, tol, -1), tol, ys, c.xs)) << c.what;
        }
}

TEST(InpolyRows, TablesWithOddValues) {
    // Tables a caller might build or damage by hand: one value of a valid
    // table replaced by NaN, an infinity, a huge value, or a box or extent
    // turned inside out. Whatever INPOLY8 makes of them, so must the rows.
    const std::vector<double> vx = {0, 4, 4, 2, 2, 0}, vy = {0, 0, 3, 3, 1, 1};
    std::vector<double> ys, xs;
    for (int k = -2; k <= 14; ++k) ys.push_back(0.25 * k);
    for (int k = -2; k <= 18; ++k) xs.push_back(0.25 * k);
    const double odd[] = {kNaN, kInf, -kInf, 1e200, -1e200, 1e-300, 0.0, 5.0};
    for (const double tol : {0.0, 0.25, 2.0}) {
        const Poly good = build8(vx, vy, tol, 1);
        ASSERT_EQ(good.n, 6);
        for (std::size_t slot = 0; slot < good.tab.size(); ++slot)
            for (const double v : odd) {
                Poly p = good;
                p.tab[slot] = v;
                ASSERT_TRUE(same_as_inpoly8(p, tol, ys, xs)) << "slot " << slot << " = " << v;
            }
        // Extents with LO above HI, the edge count's sign turned.
        Poly p = good;
        for (std::size_t k = 0; k < 6; k += 2) std::swap(p.tab[5 * k + 3], p.tab[5 * k + 4]);
        EXPECT_TRUE(same_as_inpoly8(p, tol, ys, xs)) << "extents inside out";
        p.n = -p.n;
        EXPECT_TRUE(same_as_inpoly8(p, tol, ys, xs)) << "outside";
    }
    // No usable table: no point is inside, whatever the count's sign.
    Poly none;
    for (const int n : {0, 5, -5}) {
        none.n = n;
        none.tab.assign(3, 0.0);  // too short for any edge
        EXPECT_TRUE(same_as_inpoly8(none, 0.0, ys, xs)) << n;
    }
}

TEST(InpolyRows, AnAnswerArrayShorterThanThePointsIsRefusedUntouched) {
    const std::vector<double> xs = {-1, 1, 2, 3, 5};
    for (const bool usable : {true, false}) {
        Poly p = build8({0, 4, 4, 0}, {0, 0, 3, 3}, 0.0, 1);
        if (!usable) p.tab.assign(3, 0.0);
        InpolyRows rows(p.n, p.tab, 0.0);
        std::vector<logical32> in(xs.size() - 1, 7), room(xs.size() + 2, 7);
        EXPECT_FALSE(rows.line(1.0, xs, in)) << usable;
        EXPECT_EQ(in, std::vector<logical32>(xs.size() - 1, 7)) << usable;
        // A longer one is answered in its first XS.size() places.
        ASSERT_TRUE(rows.line(1.0, xs, room)) << usable;
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(room[i], INPOLY8(xs[i], 1.0, p.n, p.tab, 0.0)) << i;
        EXPECT_EQ(room[xs.size()], 7);
        EXPECT_EQ(room[xs.size() + 1], 7);
    }
}

}  // namespace
