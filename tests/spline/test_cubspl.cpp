// Cubic splines: fits against polynomials they must reproduce, the interval
// searches against fresh binary searches, the integrals against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "spline/cubspl.hpp"

namespace {

// A spline's knots and 4 x N table, the table loaded with data values.
struct Fit {
    // Holds knots x and a table c of four entries per knot. C(k, i) is 1-based, entry k of knot i
    // at c[4 (i - 1) + k - 1], so C(2, 3) is c[9].
    std::vector<double> x, c;
    double& C(int k, int i) { return c[static_cast<std::size_t>(4 * (i - 1) + (k - 1))]; }
};

// Puts f at each knot into C(1, i) and zeroes every other entry; that is where the end-condition
// data go before fitting.
template <class F>
Fit load(const std::vector<double>& x, F f) {
    Fit s{x, std::vector<double>(4 * x.size(), 0.0)};
    for (std::size_t i = 0; i < x.size(); ++i) s.c[4 * i] = f(x[i]);
    return s;
}

int fit(Fit& s, int ibcbeg, int ibcend) {
    // 99 is not a status any test expects, so a call that left ierr untouched would fail the
    // checks.
    int ierr = 99;
    CUBSPL(static_cast<int>(s.x.size()), s.x, s.c, ibcbeg, ibcend, ierr);
    return ierr;
}

// With two points the fit is y = 2x. The slope C(2, ·) is 2 at both knots, and the higher entries
// are zero.
TEST(Cubspl, TwoPointsNotAKnotGiveTheLine) {
    Fit s = load({0, 1}, [](double x) { return 2 * x; });
    ASSERT_EQ(fit(s, 0, 0), 0);
    EXPECT_EQ(s.C(2, 1), 2);
    EXPECT_EQ(s.C(2, 2), 2);
    EXPECT_EQ(s.C(3, 1), 0);
    EXPECT_EQ(s.C(4, 1), 0);
    EXPECT_EQ(s.C(1, 2), 2);
}

// After the fit, C(1..4, i) hold p and its first three derivatives at knot i. For this cubic p'''
// = 6 * 0.25 = 1.5 on every piece.
TEST(Cubspl, ReproducesACubicUnderEveryEndCondition) {
    // p = 1 - 2x + 0.5x^2 + 0.25x^3 on uneven knots.
    auto p = [](double x) { return 1 - 2 * x + 0.5 * x * x + 0.25 * x * x * x; };
    auto dp = [](double x) { return -2 + x + 0.75 * x * x; };
    auto ddp = [](double x) { return 1 + 1.5 * x; };
    const std::vector<double> knots = {-1.5, -0.25, 0.5, 2, 2.75, 4};
    // With code 1, C(2, ·) carries a first derivative, and with code 2 a second derivative. The
    // loop loads the second derivative for every code other than 1, so the pair -3, 5 is checked
    // on the same data.
    struct Case { int beg, end; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {2, 0}, {-3, 5}};
    // n = 4 uses the first four knots, and n = 6 uses all six.
    for (std::size_t n : {4u, 6u})
        for (const Case& k : cases) {
            Fit s = load(std::vector<double>(knots.begin(), knots.begin() + n), p);
            const double a = s.x.front(), b = s.x.back();
            s.C(2, 1) = k.beg == 1 ? dp(a) : ddp(a);
            s.C(2, static_cast<int>(n)) = k.end == 1 ? dp(b) : ddp(b);
            ASSERT_EQ(fit(s, k.beg, k.end), 0);
            // Knots 1 to n - 1 each start a piece and carry all four entries; at knot n only the
            // slope is checked.
            for (int i = 1; i < static_cast<int>(n); ++i) {
                const double xi = s.x[static_cast<std::size_t>(i - 1)];
                EXPECT_NEAR(s.C(1, i), p(xi), 1e-13);
                EXPECT_NEAR(s.C(2, i), dp(xi), 1e-12) << n << " " << k.beg << k.end << " knot " << i;
                EXPECT_NEAR(s.C(3, i), ddp(xi), 1e-11);
                EXPECT_NEAR(s.C(4, i), 1.5, 1e-11);
            }
            EXPECT_NEAR(s.C(2, static_cast<int>(n)), dp(b), 1e-12);
            // CUBVAL is checked across [a, b) in steps of 0.125 against the cubic itself.
            for (double t = a; t < b; t += 0.125)
                EXPECT_NEAR(CUBVAL(static_cast<int>(n), s.x, s.c, t), p(t), 1e-12) << t;
        }
}

// For q, q'(0) = -1, q'' = 4 and q''' = 0 are the values that C(2, 1), C(3, 1) and C(4, 1) must
// take.
TEST(Cubspl, ThreePointsNotAKnotGiveTheParabola) {
    // Any code below 1 at the start means not-a-knot, -1 as well as 0.
    auto q = [](double x) { return 3 - x + 2 * x * x; };
    for (int beg : {0, -1}) {
        Fit s = load({0, 1, 3}, q);
        ASSERT_EQ(fit(s, beg, 0), 0) << beg;
        EXPECT_NEAR(s.C(2, 1), -1, 1e-14) << beg;
        EXPECT_NEAR(s.C(3, 1), 4, 1e-13) << beg;
        EXPECT_NEAR(s.C(4, 1), 0, 1e-13) << beg;
        EXPECT_NEAR(CUBVAL(3, s.x, s.c, 2.5), q(2.5), 1e-13) << beg;
    }
}

// Status is -1 for fewer than two knots and -2 for knots not strictly increasing: a repeat, a fall
// or a NaN. It is -3 when n exceeds the knots given or the table is shorter than 4n. In every case
// the table keeps its filler 7.0.
TEST(Cubspl, RefusesUnusableKnots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { std::vector<double> x; int n; std::size_t csize; int want; } cases[] = {
        {{0}, 1, 4, -1},
        {{0, 1}, 0, 8, -1},
        {{0, 1, 1}, 3, 12, -2},
        {{0, 2, 1}, 3, 12, -2},
        {{0, nan, 1}, 3, 12, -2},
        {{0, 1, 2}, 4, 16, -3},
        {{0, 1, 2}, 3, 11, -3},
    };
    for (const Case& k : cases) {
        std::vector<double> c(k.csize, 7.0);
        int ierr = 0;
        CUBSPL(k.n, k.x, c, 0, 0, ierr);
        EXPECT_EQ(ierr, k.want) << k.n << " " << k.csize;
        EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](double v) { return v == 7.0; }));
    }
}

// Four points under not-a-knot reproduce x^3 - x, so the value at 3 is 24. Outside the knots
// CUBVAL holds the end values: 0 below and 4^3 - 4 = 60 above.
TEST(Cubval, HoldsEndValuesAndHitsKnots) {
    Fit s = load({0, 1, 2, 4}, [](double x) { return x * x * x - x; });
    ASSERT_EQ(fit(s, 0, 0), 0);
    struct Case { double x, want; } cases[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 6}, {4, 60}, {9, 60}, {3, 24}};
    for (const Case& k : cases) EXPECT_NEAR(CUBVAL(4, s.x, s.c, k.x), k.want, 1e-12) << k.x;
    int ierr = 0;
    // The overload with ierr returns NaN for n = 5, which is more than the 4 knots, and for n = 0.
    // It sets ierr back to 0 on a good call.
    EXPECT_TRUE(std::isnan(CUBVAL(5, s.x, s.c, 1.0, ierr)));
    EXPECT_EQ(ierr, -1);
    EXPECT_TRUE(std::isnan(CUBVAL(0, s.x, s.c, 1.0, ierr)));
    EXPECT_EQ(CUBVAL(4, s.x, s.c, 1.0, ierr), 0.0);
    EXPECT_EQ(ierr, 0);
}

// LEFT is the 1-based index with xt(LEFT) <= x < xt(LEFT + 1). MFLAG is -1 below the first knot
// with LEFT 1, and 1 at or past the last knot with LEFT the knot count, so x = 3 gives 4. It is 0
// in between.
TEST(Interv, TableOfCases) {
    const std::vector<double> xt = {0, 1, 2, 3};
    struct Case { double x; int left, mflag; } cases[] = {
        {-1, 1, -1}, {1.5, 2, 0}, {3, 4, 1}, {7, 4, 1}, {0, 1, 0}, {2, 3, 0}, {2.999, 3, 0}, {-1e300, 1, -1},
    };
    for (const Case& k : cases) {
        int left = 0, mflag = 0;
        INTERV(xt, 4, k.x, left, mflag);
        EXPECT_EQ(left, k.left) << k.x;
        EXPECT_EQ(mflag, k.mflag) << k.x;
    }
    // One knot: below it or at/after it.
    int left = 0, mflag = 0;
    INTERV(xt, 1, -0.5, left, mflag);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(mflag, -1);
    INTERV(xt, 1, 0.5, left, mflag);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(mflag, 1);
    int ierr = 0;
    // ierr is -1 when the knot count exceeds the array's 4 entries or is 0.
    INTERV(xt, 5, 0.5, left, mflag, ierr);
    EXPECT_EQ(ierr, -1);
    INTERV(xt, 0, 0.5, left, mflag, ierr);
    EXPECT_EQ(ierr, -1);
}

// For decreasing knots, MFLAG is -1 at or above the first knot and 1 below the last. Otherwise
// LEFT counts the knots strictly above x, so 2 gives 1 and 1 gives 2.
TEST(Rinterv, TableOfCases) {
    const std::vector<double> xt = {3, 2, 1, 0};
    struct Case { double x; int left, mflag; } cases[] = {
        {5, 1, -1}, {1.5, 2, 0}, {0, 3, 0}, {-1, 4, 1}, {3, 1, -1}, {2.5, 1, 0}, {2, 1, 0}, {1, 2, 0},
    };
    for (const Case& k : cases) {
        int left = 0, mflag = 0;
        RINTERV(xt, 4, k.x, left, mflag);
        EXPECT_EQ(left, k.left) << k.x;
        EXPECT_EQ(mflag, k.mflag) << k.x;
    }
}

// The saved start index changes nothing: long runs of rising, falling and
// random abscissae (knots included) against a fresh binary search.
TEST(Interv, SavedIndexDoesNotChangeTheResult) {
    std::mt19937 rng(11);
    std::vector<double> xt(37);
    double v = -3;
    // Builds strictly increasing knots starting between -2.75 and -1.75, with gaps between 0.25
    // and 1.25.
    for (double& a : xt) a = (v += 0.25 + std::uniform_real_distribution<double>(0, 1)(rng));
    std::vector<double> rev(xt.rbegin(), xt.rend());
    std::vector<double> queries;
    // Each knot and a point 1e-9 below it test both sides of every boundary.
    for (double a : xt) queries.insert(queries.end(), {a, a - 1e-9});
    for (int i = 0; i < 300; ++i) queries.push_back(std::uniform_real_distribution<double>(-5, 40)(rng));
    std::vector<double> rising = queries;
    std::sort(rising.begin(), rising.end());
    std::vector<double> falling(rising.rbegin(), rising.rend());
    // The same queries come unsorted, rising and falling, on knot counts down to 1, so the saved
    // start index meets every kind of jump.
    for (const auto* run : {&queries, &rising, &falling})
        for (int lxt : {37, 20, 2, 1})
            for (double x : *run) {
                const auto first = xt.begin(), last = xt.begin() + lxt;
                // upper_bound counts the knots <= x. Clamped into [1, lxt], that count is the
                // expected LEFT, and 0 below the first knot becomes 1.
                const int pos = static_cast<int>(std::upper_bound(first, last, x) - first);
                const int want_flag = x < xt[0] ? -1 : (x >= xt[static_cast<std::size_t>(lxt - 1)] ? 1 : 0);
                const int want_left = std::clamp(pos, 1, lxt);
                int left = 0, mflag = 0;
                INTERV(xt, lxt, x, left, mflag);
                ASSERT_EQ(left, want_left) << x << " of " << lxt;
                ASSERT_EQ(mflag, want_flag) << x;

                // The same knots decreasing: LEFT counts the knots above X.
                const std::vector<double> r(rev.end() - lxt, rev.end());
                // r holds the first lxt knots in decreasing order, taken from the tail of rev.
                RINTERV(r, lxt, x, left, mflag);
                const int above = static_cast<int>(std::count_if(r.begin(), r.end(), [&](double a) { return a > x; }));
                const int rflag = x >= r.front() ? -1 : (x < r.back() ? 1 : 0);
                ASSERT_EQ(mflag, rflag) << x;
                ASSERT_EQ(left, rflag == -1 ? 1 : (rflag == 1 ? lxt : above)) << x << " of " << lxt;
            }
}

TEST(Cubint, ClosedForms) {
    // The spline through (0, 0), (1, 1), (2, 2) is the line y = x.
    Fit s = load({0, 1, 2}, [](double x) { return x; });
    ASSERT_EQ(fit(s, 0, 0), 0);
    EXPECT_NEAR(CUBINT(3, s.x, s.c, 0, 2), 2, 1e-15);
    EXPECT_NEAR(CUBINT(3, s.x, s.c, 0.5, 1.5), 1, 1e-15);
    // CUBINT2 integrates (x - left knot) times the spline on each piece. Over [0, 1] that is 1/3
    // and over [1, 2] the integral of (x - 1) x is 5/6, together 7/6. CUBINT2 takes n after the
    // table, CUBINT before the knots.
    EXPECT_NEAR(CUBINT2(s.x, s.c, 3, 0, 2), 7.0 / 6.0, 1e-15);
    // Outside the knots the end pieces extend: the integral of x over [-1, 3].
    EXPECT_NEAR(CUBINT(3, s.x, s.c, -1, 3), 4, 1e-14);

    // A cubic: p = x^3 - 2x on knots 0, 1, 3, 4.
    auto p = [](double x) { return x * x * x - 2 * x; };
    // P is an antiderivative of p, so P(b) - P(a) is the exact integral.
    auto P = [](double x) { return x * x * x * x / 4 - x * x; };
    Fit q = load({0, 1, 3, 4}, p);
    ASSERT_EQ(fit(q, 0, 0), 0);
    struct Case { double a, b; } cases[] = {{0, 4}, {0.5, 3.5}, {1, 3}, {2, 2.5}, {-1, 5}};
    for (const Case& k : cases) EXPECT_NEAR(CUBINT(4, q.x, q.c, k.a, k.b), P(k.b) - P(k.a), 1e-12) << k.a;
    // CUBINT2 over [0.5, 3.5]: pieces about knots 0, 1 and 3.
    auto m = [&](double k0, double a, double b) {  // integral of (x - k0) p(x)
        auto F = [&](double x) {
            // F is the antiderivative of x^4 - k0 x^3 - 2x^2 + 2 k0 x, which is (x - k0) p(x)
            // expanded.
            return x * x * x * x * x / 5 - k0 * x * x * x * x / 4 - 2 * x * x * x / 3 + k0 * x * x;
        };
        return F(b) - F(a);
    };
    EXPECT_NEAR(CUBINT2(q.x, q.c, 4, 0.5, 3.5), m(0, 0.5, 1) + m(1, 1, 3) + m(3, 3, 3.5), 1e-12);
    int ierr = 0;
    // n = 1 and n = 5, above the 4 knots, both give NaN with ierr -1.
    EXPECT_TRUE(std::isnan(CUBINT(1, q.x, q.c, 0, 1, ierr)));
    EXPECT_EQ(ierr, -1);
    EXPECT_TRUE(std::isnan(CUBINT2(q.x, q.c, 5, 0, 1, ierr)));
    EXPECT_EQ(ierr, -1);
}

}  // namespace
