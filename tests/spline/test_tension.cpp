// Splines under tension: status codes, the cubic spline at tension 0, the
// exactness of the end-slope estimates, the hyperbolic helpers against
// closed forms, and large tensions that stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "spline/cubspl.hpp"
#include "spline/tension.hpp"

namespace {

// Holds knots x and a table y of three entries per knot, with Y(k, i) 1-based at y[3 (i - 1) + k -
// 1]. Y(1, i) is the value, and Y(2, i) is a term that equals the cubic's second derivative at
// tension 0. Y(3, 1) is the scaled tension that TCUBVAL reads.
struct Curve {
    std::vector<double> x, y;
    double Y(int k, int i) const { return y[static_cast<std::size_t>(3 * (i - 1) + (k - 1))]; }
    int n() const { return static_cast<int>(x.size()); }
};

// Values go into Y(1, i), and every other entry starts at 0.
Curve make(std::vector<double> x, const std::vector<double>& v) {
    Curve c{std::move(x), std::vector<double>(3 * v.size(), 0.0)};
    for (std::size_t i = 0; i < v.size(); ++i) c.y[3 * i] = v[i];
    return c;
}

int fit(Curve& c, double slp1, double slpn, int islpsw, double sigma) {
    // 99 matches none of the status codes the tests expect.
    int ierr = 99;
    TCUBSPL(c.n(), c.x, c.y, slp1, slpn, islpsw, sigma, ierr);
    return ierr;
}

// Status is 1 for n below 2, and 2 for knots not strictly increasing (a fall, a repeat or a NaN)
// whatever islpsw is. It is -1 when n exceeds the knots given and 0 for good input.
TEST(Tcubspl, StatusCodes) {
    struct Case { std::vector<double> x; int n, islpsw, want; } cases[] = {
        {{0}, 1, 0, 1},          {{1, 0}, 2, 0, 2},        {{0, 0, 1}, 3, 0, 2},
        {{0, 0, 1}, 3, 3, 2},    {{0, 1, 1, 2}, 4, 0, 2},  {{0, 1, 2}, 4, 0, -1},
        {{0, 1, 1}, 3, 1, 2},    {{0, 1, 2}, 3, 3, 0},
        {{0, std::numeric_limits<double>::quiet_NaN(), 2}, 3, 0, 2},
    };
    for (const Case& k : cases) {
        std::vector<double> y(3 * k.x.size(), 1.0);
        int ierr = 99;
        TCUBSPL(k.n, k.x, y, 0, 0, k.islpsw, 1.0, ierr);
        EXPECT_EQ(ierr, k.want) << k.n << " " << k.islpsw;
    }
}

// Two points with both slopes estimated give the line y = 2t at every tension here, including a
// negative one and 1e6. Y(2, ·) is 0 at both knots, and TCUBVAL continues the line past them, to 0
// at t = 0 and 8 at t = 4.
TEST(Tcubspl, TwoPointsWithEstimatedSlopesGiveTheLine) {
    for (double sigma : {0.0, 1.0, -3.0, 50.0, 1e6}) {
        Curve c = make({1, 3}, {2, 6});
        ASSERT_EQ(fit(c, 0, 0, 3, sigma), 0);
        EXPECT_NEAR(c.Y(2, 1), 0, 1e-14) << sigma;
        EXPECT_NEAR(c.Y(2, 2), 0, 1e-14) << sigma;
        for (double t : {0.0, 1.0, 1.5, 2.25, 3.0, 4.0}) EXPECT_NEAR(TCUBVAL(2, c.x, c.y, t), 2 * t, 1e-13) << t;
    }
}

// With slopes given and tension 0, the curve must equal CUBSPL's spline under end code 1, with the
// slopes in C(2, 1) and C(2, n). Y(2, i) must match that spline's C(3, i), read as tab[4 (i - 1) +
// 2].
TEST(Tcubspl, TensionZeroIsTheClampedCubicSpline) {
    const std::vector<double> x = {0, 0.5, 1.75, 2, 3.5, 4};
    const std::vector<double> v = {1, -0.5, 2, 2.5, 0, 1};
    const double s1 = 0.75, sn = -2;
    Curve c = make(x, v);
    ASSERT_EQ(fit(c, s1, sn, 0, 0.0), 0);
    // The scaled tension is exactly 0 when sigma is 0.
    EXPECT_EQ(c.Y(3, 1), 0.0);
    std::vector<double> tab(4 * x.size());
    for (std::size_t i = 0; i < x.size(); ++i) tab[4 * i] = v[i];
    tab[1] = s1;
    tab[4 * (x.size() - 1) + 1] = sn;
    int ierr = 0;
    CUBSPL(6, x, tab, 1, 1, ierr);
    ASSERT_EQ(ierr, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(c.Y(2, i), tab[4 * (i - 1) + 2], 1e-12) << i;
    for (double t = 0; t <= 4; t += 0.0625)
        EXPECT_NEAR(TCUBVAL(6, c.x, c.y, t), CUBVAL(6, x, tab, t), 1e-12) << t;
}

// The data come from q, whose q'' = 1, so every Y(2, i) is 1. The slopes 99 passed in leave no
// trace, since islpsw 3 estimates both ends.
TEST(Tcubspl, EstimatedSlopesAtTensionZeroAreTheEndParabolas) {
    // Data from one parabola: the curve is that parabola.
    auto q = [](double x) { return 2 - 3 * x + 0.5 * x * x; };
    const std::vector<double> x = {-1, 0.25, 1, 2.5, 3};
    std::vector<double> v;
    for (double a : x) v.push_back(q(a));
    Curve c = make(x, v);
    ASSERT_EQ(fit(c, 99, 99, 3, 0.0), 0);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(c.Y(2, i), 1.0, 1e-12) << i;
    for (double t = -1; t <= 3; t += 0.25) EXPECT_NEAR(TCUBVAL(5, c.x, c.y, t), q(t), 1e-12) << t;
}

// Y(3, 1) keeps sigma times (n - 1) divided by the span: 4 intervals across [0, 5] give sigma * 4
// / 5, which is 1.6 for sigma 2.
TEST(Tcubspl, InterpolatesAndKeepsTheScaledTension) {
    const std::vector<double> x = {0, 1, 1.5, 4, 5};
    const std::vector<double> v = {0, 2, -1, 3, 3};
    for (int islpsw : {0, 1, 2, 3})
        for (double sigma : {0.5, 2.0, 50.0}) {
            Curve c = make(x, v);
            ASSERT_EQ(fit(c, 1, -1, islpsw, sigma), 0);
            EXPECT_EQ(c.Y(3, 1), sigma * 4 / 5);
            for (int i = 1; i <= 5; ++i)
                EXPECT_NEAR(TCUBVAL(5, c.x, c.y, x[static_cast<std::size_t>(i - 1)]), v[static_cast<std::size_t>(i - 1)],
                            1e-12)
                    << islpsw << " " << sigma << " " << i;
            const double before = TCUBVAL(5, c.x, c.y, 2.5);
            // y[2] is Y(3, 1). Tripling it moves the value at 2.5, so TCUBVAL takes its tension
            // from the table.
            c.y[2] *= 3;
            EXPECT_NE(TCUBVAL(5, c.x, c.y, 2.5), before);
        }
}

TEST(Tcubspl, LargeTensionApproachesThePolygonAndStaysFinite) {
    const std::vector<double> x = {0, 1, 2, 3, 4};
    const std::vector<double> v = {0, 3, 1, 1, -2};
    auto polygon = [&](double t) {
        // The segment index is clamped to 3, so t = 4 uses the last segment with f = 1.
        const int i = std::min(3, static_cast<int>(std::floor(t)));
        const double f = t - i;
        return v[static_cast<std::size_t>(i)] * (1 - f) + v[static_cast<std::size_t>(i + 1)] * f;
    };
    // sigma 50 uses the plain formulas, the others their scaled forms. Near a
    // knot the curve leaves the polygon by about the slope change over sigma.
    struct Case { double sigma, tol; } cases[] = {{50, 0.12}, {800, 7.5e-3}, {1e5, 6e-5}, {1e200, 1e-12}};
    for (const Case& k : cases)
        for (int islpsw : {0, 3}) {
            Curve c = make(x, v);
            ASSERT_EQ(fit(c, 0, 0, islpsw, k.sigma), 0);
            for (int i = 1; i <= 5; ++i) EXPECT_TRUE(std::isfinite(c.Y(2, i))) << k.sigma;
            for (double t = 0; t <= 4; t += 0.125) {
                const double val = TCUBVAL(5, c.x, c.y, t);
                ASSERT_TRUE(std::isfinite(val)) << k.sigma << " at " << t;
                EXPECT_NEAR(val, polygon(t), k.tol) << k.sigma << " at " << t;
            }
        }
}

// At x = 1, sinh(1) - 1 = 0.1752012, cosh(1) - 1 = 0.5430806, and selector 2 gives cosh(1) - 1 -
// 1/2 = 0.0430806. All three are even in x, so x = -1 gives the same.
TEST(Snhcsh, ValuesAtOne) {
    for (double x : {1.0, -1.0}) {
        double s = 0, c = 0;
        SNHCSH(s, c, x, 0);
        EXPECT_NEAR(s, 0.1752012, 5e-8);
        EXPECT_NEAR(c, 0.5430806, 5e-8);
        SNHCSH(s, c, x, 2);
        EXPECT_NEAR(c, 0.0430806, 5e-8);
    }
}

TEST(Snhcsh, SelectorWritesOnlyWhatItSelects) {
    // Negative selectors write only the first output, 1 and 2 only the second, and 0 and 3 both.
    // The fillers 123 and 456 differ from every result at these arguments, so a changed value
    // means a write.
    struct Case { int isw; bool sinhm, second; } cases[] = {
        {-1, true, false}, {-7, true, false}, {0, true, true}, {1, false, true}, {2, false, true}, {3, true, true},
    };
    for (double x : {0.5, 3.0, 8.0})
        for (const Case& k : cases) {
            double s = 123, c = 456;
            SNHCSH(s, c, x, k.isw);
            EXPECT_EQ(s != 123, k.sinhm) << x << " " << k.isw;
            EXPECT_EQ(c != 456, k.second) << x << " " << k.isw;
        }
}

TEST(Snhcsh, AgreesWithClosedFormsOnEveryBranch) {
    for (double x : {1e-4, 0.3, 2.2, 2.3, 3.9, 4.5, 5.1, 5.5, 6.1, 7.0, 20.0, 300.0, 709.0}) {
        const long double X = x;
        // The references are computed in long double: sinhm = sinh x / x - 1, coshm = cosh x - 1
        // and coshmm = (cosh x - 1 - x^2/2) / x^2. Below 0.01 coshmm uses its series x^2/24, where
        // the subtraction would cancel.
        const long double sh = std::sinh(X) / X - 1, ch = std::cosh(X) - 1;
        const long double chm = x < 0.01 ? X * X / 24 : (std::cosh(X) - 1 - X * X / 2) / (X * X);
        double s = 0, c = 0;
        SNHCSH(s, c, x, -1);
        EXPECT_NEAR(s / sh, 1.0, 1e-6) << x;
        SNHCSH(s, c, x, 0);
        EXPECT_NEAR(s / sh, 1.0, 1e-6) << x;
        EXPECT_NEAR(c / ch, 1.0, 1e-6) << x;
        SNHCSH(s, c, x, 3);
        EXPECT_NEAR(s / sh, 1.0, 1e-6) << x;
        EXPECT_NEAR(c / chm, 1.0, 1e-6) << x;
    }
}

TEST(Snhcsh, ArgumentsWhereExpOverflowsStayFinite) {
    // exp(x) overflows above about 709.78; the values themselves do not
    // until x is about 710.4 (coshm), 716 (sinhm) and 723 (coshmm).
    for (double x : {709.9, 710.3}) {
        double s = 0, c = 0, m = 0;
        SNHCSH(s, c, x, 0);
        SNHCSH(s, m, x, 3);
        ASSERT_TRUE(std::isfinite(s) && std::isfinite(c) && std::isfinite(m)) << x;
        // Past the overflow of exp, the leading terms are sinhm ≈ e^x / (2x), coshm ≈ e^x / 2 and
        // coshmm ≈ e^x / (2x^2), and the log checks compare against these within 1e-12.
        EXPECT_NEAR(std::log(s), x - std::log(2 * x), 1e-12) << x;
        EXPECT_NEAR(std::log(c), x - std::log(2.0), 1e-12) << x;
        EXPECT_NEAR(std::log(m), x - std::log(2.0) - 2 * std::log(x), 1e-12) << x;
    }
    // Singly selected values stay finite further out: sinhm at 715 and coshmm at 720.
    double s = 0, c = 0;
    SNHCSH(s, c, 715.0, -1);
    EXPECT_TRUE(std::isfinite(s));
    SNHCSH(s, c, 720.0, 2);
    EXPECT_TRUE(std::isfinite(c));
}

TEST(Terms, ClosedFormsOnBothPaths) {
    // DIAG = DEL (s coth s - 1) / s^2, SDIAG = DEL (sinh s - s) / (s^2 sinh s),
    // s = sigma * del; the last rows overflow the plain formulas.
    struct Case { double sigma, del; } cases[] = {{0.5, 2}, {3, 1}, {100, 1}, {1e3, 0.705}, {1, 800}, {1e6, 1e-3}};
    for (const Case& k : cases) {
        const long double s = static_cast<long double>(k.sigma) * k.del, d = k.del;
        // Above s = 50 the reference uses coth s = 1 and s / sinh s = 2 s e^-s, dropping terms far
        // below long double precision.
        const long double coth = s > 50 ? 1.0L : std::cosh(s) / std::sinh(s);
        const long double ratio = s > 50 ? 2 * s * std::exp(-s) : s / std::sinh(s);
        const long double diag = d * (s * coth - 1) / (s * s), sdiag = d * (1 - ratio) / (s * s);
        double a = 0, b = 0;
        TERMS(a, b, k.sigma, k.del);
        EXPECT_NEAR(a / diag, 1.0, 1e-6) << k.sigma << " " << k.del;
        EXPECT_NEAR(b / sdiag, 1.0, 1e-6) << k.sigma << " " << k.del;
    }
    double a = 0, b = 0;
    // At sigma 0 the limits are DEL / 3 and DEL / 6, which with DEL 3 are exactly 1 and 0.5.
    TERMS(a, b, 0.0, 3.0);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 0.5);
}

// An estimated end slope is exact on 1, x and cosh(sigma (x - x_end)):
// C1 + C2 + C3 = 0, C2 d1 + C3 d2 = 1 and C2 coshm(sigma d1) + C3 coshm(sigma d2) = 0,
// within the hyperbolic functions' approximation error.
TEST(Ceez, ExactOnItsThreeFunctions) {
    // The cases include negative offsets and tensions from 0.01 up to 1e4.
    struct Case { double d1, d2, sigma; } cases[] = {
        {1, 2, 0.7}, {0.5, 3, 2}, {-1, -1.5, 1.3}, {2, 2.5, 0.01}, {1, 2, 400}, {1, 2, 900}, {-0.5, -3, 1e4},
    };
    for (const Case& k : cases) {
        double c1 = 0, c2 = 0, c3 = 0;
        CEEZ(k.d1, k.d2, k.sigma, c1, c2, c3, 3);
        ASSERT_TRUE(std::isfinite(c1) && std::isfinite(c2) && std::isfinite(c3)) << k.sigma;
        // The sum is checked relative to the coefficients' total magnitude.
        const double scale = std::fabs(c1) + std::fabs(c2) + std::fabs(c3);
        EXPECT_NEAR((c1 + c2 + c3) / scale, 0, 1e-7) << k.d1 << " " << k.sigma;
        EXPECT_NEAR(c2 * k.d1 + c3 * k.d2, 1, 1e-7) << k.d1 << " " << k.sigma;
        // Divided by cosh(sigma d2) so that the large cases stay finite.
        const long double w = std::fabs(static_cast<long double>(k.sigma) * k.d2);
        const long double u = std::fabs(static_cast<long double>(k.sigma) * k.d1);
        // f1 = coshm(u) / cosh(w) and f2 = coshm(w) / cosh(w). Writing them with exp(u - w) and
        // exp(-w) keeps them finite, since |d1| < |d2| in every case. cosh is even, hence the
        // absolute values.
        const long double f1 = (std::exp(u - w) + std::exp(-u - w)) / (1 + std::exp(-2 * w)) - 2 * std::exp(-w) / (1 + std::exp(-2 * w));
        const long double f2 = 1 - 2 * std::exp(-w) / (1 + std::exp(-2 * w));
        EXPECT_NEAR(static_cast<double>(c2 * f1 + c3 * f2) / scale, 0, 1e-7) << k.d1 << " " << k.sigma;
    }
    double c1 = 0, c2 = 0, c3 = 77;
    // Selector 2 gives the two-point slope, -1 / d1 and 1 / d1, here -2 and 2, and leaves C3 at
    // its filler 77.
    CEEZ(0.5, 1.0, 3.0, c1, c2, c3, 2);
    EXPECT_EQ(c1, -2.0);
    EXPECT_EQ(c2, 2.0);
    EXPECT_EQ(c3, 77);
}

// Any interval whose closed range holds t passes: at knots 1 and 2 either neighbour is accepted,
// and at knot 5 only the interval starting there. Outside the knots the result is clamped to 1 or
// 5, the last of six knots' intervals.
TEST(Intrvl, ResultDoesNotDependOnTheLastCall) {
    const std::vector<double> x = {0, 1, 2, 3, 5, 8};
    struct Case { double t; int lo, hi; } cases[] = {
        {-4, 1, 1}, {0, 1, 1}, {0.5, 1, 1}, {1, 1, 2}, {1.5, 2, 2}, {2, 2, 3}, {4, 4, 4}, {5, 5, 5}, {7, 5, 5}, {9, 5, 5},
    };
    for (double from : {-1.0, 2.5, 6.0, 9.0})
        for (const Case& k : cases) {
            (void)INTRVL(from, x, 6);
            // The preceding call from each starting position, with its result unused, makes any
            // saved index differ between runs of the case table.
            const int got = INTRVL(k.t, x, 6);
            EXPECT_GE(got, k.lo) << k.t << " after " << from;
            EXPECT_LE(got, k.hi) << k.t << " after " << from;
        }
}

}  // namespace
