/*
 * Fits and evaluates a spline under tension. TCUBSPL checks the sizes and the ordering of the
 * abscissae, then scales the tension by the mean spacing. It can estimate end slopes with CEEZ,
 * builds a tridiagonal system in the second derivatives from TERMS's coefficients, solves it into
 * row 2 of Y and leaves the scaled tension in Y(3, 1). TCUBVAL finds the interval with INTRVL,
 * whose start index persists between calls, and adds a hyperbolic correction from SNHCSH to linear
 * interpolation. CEEZ, TERMS and TCUBVAL each switch to forms built from decaying exponentials or
 * logarithms where the hyperbolic functions would overflow.
 */
#include "spline/tension.hpp"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Start index of INTRVL's search, kept from one call to the next.
int intrvl_i = 1;

// Rational forms of SNHCSH: single-precision coefficients used in double
// precision. Numerator coefficients P1..Pk, denominator Q0, Q1, Q2.
struct Rational {
    double p[5];
    int k;
    double q0, q1, q2;
    // ((..(Pk*xs + Pk-1)*xs + .. + P1)*xs + 1)*xs / ((Q2*xs + Q1)*xs + Q0)
    double operator()(double xs) const {
        // Horner evaluation from Pk down to P1 (p[k-1] to p[0]). The final multiplication by xs
        // makes every form vanish at xs = 0.
        double num = p[k - 1];
        for (int j = k - 2; j >= 0; --j) num = num * xs + p[j];
        num = (num * xs + 1) * xs;
        return num / ((q2 * xs + q1) * xs + q0);
    }
};

// With k = 4 the fifth numerator slot is never read.
constexpr Rational kS1{{3.980883E-02f, 7.1531476E-04f, 6.1218984E-06f, 2.2758167E-08f, 0}, 4,
                       6.0f, -6.1147027E-02f, 2.063827E-04f};
constexpr Rational kS2{{4.2502414E-02f, 8.332648E-04f, 8.492135E-06f, 4.737318E-08f, 1.2909415E-10f}, 5,
                       6.0f, -4.4985518E-02f, 1.0600851E-04f};
constexpr Rational kS3{{4.2888816E-02f, 8.504476E-04f, 8.847756E-06f, 5.1152945E-08f, 1.5519394E-10f}, 5,
                       6.0000014f, -4.2667758E-02f, 9.331288E-05f};
constexpr Rational kS4{{4.3253522E-02f, 8.665594E-04f, 9.201195E-06f, 5.457928E-08f, 1.8807063E-10f}, 5,
                       6.00005f, -4.0493883E-02f, 8.2489176E-05f};
constexpr Rational kC{{7.444372E-02f, 2.0627072E-03f, 2.7054013E-05f, 1.8166692E-07f, 5.522006E-10f}, 5,
                      2.0f, -1.7779225E-02f, 5.1460964E-05f};
constexpr Rational kZ{{2.4451515E-02f, 3.2485105E-04f, 2.1827454E-06f, 6.644188E-09f, 0}, 4,
                      24.0f, -2.1316364E-01f, 6.161658E-04f};

// Bounds on |x| that choose among the rational forms. They are float literals widened to double,
// so kT22 is the float nearest 2.2, not the double.
constexpr double kT22 = 2.2f, kT39 = 3.9f, kT51 = 5.1f, kT61 = 6.1f;

// The exponential forms, from exp(ax) = expx; where expx overflows, from
// the leading exponential term alone (the others are below its rounding).
double exp_sinhm(double ax, double expx) {
    // For overflowing exp(ax), sinh(ax)/ax is taken as e^ax / (2 ax), which is exp(ax - log(2
    // ax)).
    if (std::isinf(expx)) return std::exp(ax - std::log(ax + ax)) - 1;
    return (expx - 1 / expx) / (ax + ax) - 1;
}
double exp_coshm(double ax, double expx) {
    if (std::isinf(expx)) return std::exp(ax - std::numbers::ln2) - 1;
    return (1 / expx + expx) / 2 - 1;
}
double exp_coshmm(double ax, double xs, double expx) {
    // For large ax, (cosh - 1 - xs/2)/xs becomes e^ax / (2 xs) - 1/xs - 1/2, with the exponential
    // part formed through logarithms.
    if (std::isinf(expx)) return std::exp(ax - std::numbers::ln2 - std::log(xs)) - 0.5 - 1 / xs;
    return ((1 / expx + expx - xs) / 2 - 1) / xs;
}

double sinhm(double x) {
    double s = 0, unused = 0;
    SNHCSH(s, unused, x, -1);
    return s;
}
double coshm(double x) {
    double unused = 0, c = 0;
    SNHCSH(unused, c, x, 1);
    return c;
}

// log(sinh(z) / z) for any finite z, without overflow.
double log_sinhc(double z) {
    const double az = std::fabs(z);
    // Below 700, sinh z / z = 1 + sinhm(z) is formed without overflow. Above it, log(sinh z / z) =
    // z - log(2z) + log(1 - e^(-2z)).
    if (az <= 700) return std::log1p(sinhm(az));
    return az - std::log(az + az) + std::log1p(-std::exp(-2 * az));
}

bool all_finite(std::initializer_list<double> v) {
    for (double a : v)
        if (!std::isfinite(a)) return false;
    return true;
}

// a * b * q, taken as 0 when a or b is 0 (q may then be infinite).
double weighted(double a, double b, double q) { return a == 0 || b == 0 ? 0.0 : a * b * q; }

}  // namespace

void SNHCSH(double& SINHM, double& COSHM, double X, int ISW) {
    const double ax = std::fabs(X);
    const double xs = ax * ax;
    if (ISW < 0) {
        // Only ISW < 0 uses kS2 to kS4 between 2.2 and 6.1. The combined branches below switch
        // straight from kS1 to the exponential form above kT22.
        if (ax <= kT22)
            SINHM = kS1(xs);
        else if (ax <= kT39)
            SINHM = kS2(xs);
        else if (ax <= kT51)
            SINHM = kS3(xs);
        else if (ax <= kT61)
            SINHM = kS4(xs);
        else
            SINHM = exp_sinhm(ax, std::exp(ax));
        return;
    }
    // ISW 0 or 1. One exp(ax) serves both outputs.
    if (ISW <= 1) {
        if (ax > kT22) {
            const double expx = std::exp(ax);
            COSHM = exp_coshm(ax, expx);
            if (ISW == 0) SINHM = exp_sinhm(ax, expx);
        } else {
            COSHM = kC(xs);
            if (ISW == 0) SINHM = kS1(xs);
        }
        return;
    }
    // Every ISW of 2 and above lands here; only 3 also writes SINHM.
    if (ax > kT22) {
        const double expx = std::exp(ax);
        COSHM = exp_coshmm(ax, xs, expx);
        if (ISW == 3) SINHM = exp_sinhm(ax, expx);
    } else {
        COSHM = kZ(xs);
        if (ISW == 3) SINHM = kS1(xs);
    }
}

void TERMS(double& DIAG, double& SDIAG, double SIGMA, double DEL) {
    // Zero tension gives the cubic spline's DEL/3 and DEL/6.
    if (SIGMA == 0) {
        DIAG = DEL / 3;
        SDIAG = DEL / 6;
        return;
    }
    const double sigdel = SIGMA * DEL;
    double sh = 0, ch = 0;
    SNHCSH(sh, ch, sigdel, 0);
    // 1 + sh is sinh(s)/s with s = SIGMA * DEL, so denom is SIGMA sinh(s).
    const double denom = SIGMA * sigdel * (1 + sh);
    if (all_finite({denom, ch})) {
        DIAG = (ch - sh) / denom;
        SDIAG = sh / denom;
        return;
    }
    // Large tension times spacing s: coth s is 1 and s / sinh s is 2 s e^-s,
    // so DIAG = DEL (s coth s - 1) / s^2 and SDIAG = DEL (1 - s / sinh s) / s^2.
    const double s = std::fabs(sigdel), per = DEL / s;
    DIAG = per * ((s - 1) / s);
    SDIAG = per * ((1 - 2 * s * std::exp(-s)) / s);
}

void CEEZ(double DEL1, double DEL2, double SIGMA, double& C1, double& C2, double& C3, int N) {
    // Two points: the chord slope, -y1/DEL1 + y2/DEL1. C3 is not written.
    if (N == 2) {
        C1 = -1 / DEL1;
        C2 = -C1;
        return;
    }
    // Slope at the end of the parabola through three points. Example: DEL1 = 1, DEL2 = 2 gives C1
    // = -1.5, C2 = 2, C3 = -0.5.
    if (SIGMA == 0) {
        const double del = DEL2 - DEL1;
        C1 = -(DEL1 + DEL2) / (DEL1 * DEL2);
        C2 = DEL2 / (DEL1 * del);
        C3 = -DEL1 / (DEL2 * del);
        return;
    }
    const double coshm1 = coshm(SIGMA * DEL1), coshm2 = coshm(SIGMA * DEL2);
    const double delp = SIGMA * (DEL2 + DEL1) / 2, delm = SIGMA * (DEL2 - DEL1) / 2;
    const double sinhmp = sinhm(delp), sinhmm = sinhm(delm);
    const double denom = coshm1 * (DEL2 - DEL1) - 2 * DEL1 * delp * delm * (1 + sinhmp) * (1 + sinhmm);
    const double c1 = 2 * delp * delm * (1 + sinhmp) * (1 + sinhmm) / denom;
    const double c2 = -coshm2 / denom, c3 = coshm1 / denom;
    if (all_finite({denom, c1, c2, c3})) {
        C1 = c1;
        C2 = c2;
        C3 = c3;
        return;
    }
    // The same with every hyperbolic term divided by cosh(w), w the larger
    // argument, so that nothing overflows: sinh(delp) sinh(delm) is
    // (cosh w - cosh u) / 2.
    const double u = std::fabs(SIGMA * DEL1), w = std::fabs(SIGMA * DEL2);
    const double e2w = std::exp(-2 * w);
    const double a = std::exp(u - w) * (1 + std::exp(-2 * u)) / (1 + e2w);  // cosh u / cosh w
    const double b = 2 * std::exp(-w) / (1 + e2w);                          // 1 / cosh w
    // Below 700 coshm avoids the cancellation in a - b. Above it, cosh u itself would overflow.
    const double r1 = u <= 700 ? coshm(u) * b : a - b;                     // coshm1 / cosh w
    const double r2 = 1 - b;                                                // coshm2 / cosh w
    const double p = (1 - a) / 2;
    const double d = r1 * (DEL2 - DEL1) - 2 * DEL1 * p;
    C1 = 2 * p / d;
    C2 = -r2 / d;
    C3 = r1 / d;
}

int INTRVL(double T, std::span<const double> X, int N) {
    // Returns 1 for too few points or a short X and leaves the shared index alone.
    if (N < 2 || X.size() < static_cast<std::size_t>(N)) return 1;
    auto x = [&](int i) { return X[static_cast<std::size_t>(i - 1)]; };
    const double tt = T;
    int& i = intrvl_i;
    // An index left by a call with a larger N, or never set, restarts from the middle.
    if (i >= N || i < 1) i = N / 2;
    int il = 0, ih = 0;
    if (tt < x(i)) {
        // Anything at or below X(2), including T below X(1), falls in the first interval.
        if (tt <= x(2)) {
            i = 1;
            return 1;
        }
        il = 2;
        ih = i;
    } else if (tt <= x(i + 1)) {
        return i;
    } else if (tt >= x(N - 1)) {
        i = N - 1;
        return N - 1;
    } else {
        il = i + 1;
        ih = N - 1;
    }
    // Bisection between il and ih. The end checks above guarantee that the interval holding T lies
    // between them.
    for (;;) {
        i = (il + ih) / 2;
        if (tt < x(i))
            ih = i;
        else if (tt > x(i + 1))
            il = i + 1;
        else
            return i;
    }
}

// Forward elimination and back substitution of the tridiagonal system in the
// second derivatives; row 3 of Y holds the eliminated off-diagonal meanwhile.
void TCUBSPL(int N, std::span<const double> X, std::span<double> Y, double SLP1, double SLPN, int ISLPSW,
             double SIGMA, int& IERR) {
    IERR = 0;
    if (N <= 1) {
        IERR = 1;
        return;
    }
    if (X.size() < static_cast<std::size_t>(N) || Y.size() / 3 < static_cast<std::size_t>(N)) {
        IERR = -1;
        return;
    }
    auto x = [&](int i) { return X[static_cast<std::size_t>(i - 1)]; };
    auto y = [&](int k, int i) -> double& { return Y[static_cast<std::size_t>(3 * (i - 1) + (k - 1))]; };
    // Comparisons are written so that NaN abscissae are refused as well.
    if (!(x(N) > x(1))) {
        IERR = 2;
        return;
    }
    // Tension per mean spacing. Example: SIGMA 1, N = 5, X from 0 to 8 gives 1 * 4 / 8 = 0.5.
    const double sigmap = std::fabs(SIGMA) * (N - 1) / (x(N) - x(1));
    double c1 = 0, c2 = 0, c3 = 0;

    double slpp1 = SLP1;
    if (ISLPSW >= 2) {
        const double delx1 = x(2) - x(1);
        // For two points the doubled spacing only passes the check; CEEZ ignores DEL2 when N is 2.
        const double delx2 = N > 2 ? x(3) - x(1) : delx1 + delx1;
        if (!(delx1 > 0) || !(delx2 > delx1)) {
            IERR = 2;
            return;
        }
        CEEZ(delx1, delx2, sigmap, c1, c2, c3, N);
        slpp1 = c1 * y(1, 1) + c2 * y(1, 2);
        if (N > 2) slpp1 = slpp1 + c3 * y(1, 3);
    }
    double slppn = SLPN;
    if (ISLPSW == 1 || ISLPSW == 3) {
        const double delxn = x(N) - x(N - 1);
        const double delxnm = N > 2 ? x(N) - x(N - 2) : delxn + delxn;
        if (!(delxn > 0) || !(delxnm > delxn)) {
            IERR = 2;
            return;
        }
        // Negative spacings mirror the right end, so c1 weighs y(1, N) and c2, c3 the points
        // inward of it.
        CEEZ(-delxn, -delxnm, sigmap, c1, c2, c3, N);
        slppn = c1 * y(1, N) + c2 * y(1, N - 1);
        if (N > 2) slppn = slppn + c3 * y(1, N - 2);
    }

    double delx1 = x(2) - x(1);
    if (!(delx1 > 0)) {
        IERR = 2;
        return;
    }
    double dx1 = (y(1, 2) - y(1, 1)) / delx1;
    double diag1 = 0, sdiag1 = 0;
    TERMS(diag1, sdiag1, sigmap, delx1);
    // First row, diag1 * y''(1) + sdiag1 * y''(2) = dx1 - slpp1, stored divided by its diagonal.
    y(2, 1) = (dx1 - slpp1) / diag1;
    y(3, 1) = sdiag1 / diag1;
    for (int i = 2; i <= N - 1; ++i) {
        const double delx2 = x(i + 1) - x(i);
        if (!(delx2 > 0)) {
            IERR = 2;
            return;
        }
        const double dx2 = (y(1, i + 1) - y(1, i)) / delx2;
        double diag2 = 0, sdiag2 = 0;
        TERMS(diag2, sdiag2, sigmap, delx2);
        // The diagonal after eliminating the previous row, whose off-diagonal was already divided
        // by its own diagonal.
        const double diag = diag1 + diag2 - sdiag1 * y(3, i - 1);
        y(2, i) = (dx2 - dx1 - sdiag1 * y(2, i - 1)) / diag;
        y(3, i) = sdiag2 / diag;
        dx1 = dx2;
        diag1 = diag2;
        sdiag1 = sdiag2;
    }
    const double diag = diag1 - sdiag1 * y(3, N - 1);
    // Last row, closed by the end slope slppn.
    y(2, N) = (slppn - dx1 - sdiag1 * y(2, N - 1)) / diag;
    // Back substitution for ibak = N - 1 down to 1. It still reads y(3, 1) on its last step.
    for (int i = 2; i <= N; ++i) {
        const int ibak = N + 1 - i;
        y(2, ibak) = y(2, ibak) - y(3, ibak) * y(2, ibak + 1);
    }
    // Must come after the back substitution, which needs the old y(3, 1).
    y(3, 1) = sigmap;
}

double TCUBVAL(int N, std::span<const double> X, std::span<const double> Y, double T, int& IERR) {
    if (N < 2 || X.size() < static_cast<std::size_t>(N) || Y.size() / 3 < static_cast<std::size_t>(N)) {
        IERR = -1;
        return kNaN;
    }
    IERR = 0;
    auto x = [&](int i) { return X[static_cast<std::size_t>(i - 1)]; };
    auto y = [&](int k, int i) { return Y[static_cast<std::size_t>(3 * (i - 1) + (k - 1))]; };
    // A T outside X(1)..X(N) is extrapolated with the end interval's formula.
    const int im1 = INTRVL(T, X, N);
    const int i = im1 + 1;
    // Valid only when Y was filled by TCUBSPL with this X.
    const double sigmap = y(3, 1);
    const double del1 = T - x(im1), del2 = x(i) - T, dels = x(i) - x(im1);
    const double sum = (y(1, i) * del1 + y(1, im1) * del2) / dels;
    if (sigmap == 0)
        return sum - del1 * del2 * (y(2, i) * (del1 + dels) + y(2, im1) * (del2 + dels)) / (6 * dels);
    const double sigdel = sigmap * dels;
    const double ss = sinhm(sigdel), s1 = sinhm(sigmap * del1), s2 = sinhm(sigmap * del2);
    const double den = sigdel * sigmap * (1 + ss);
    const double v = sum + (y(2, i) * del1 * (s1 - ss) + y(2, im1) * del2 * (s2 - ss)) / den;
    // When the sinh terms overflow, the result is rebuilt from ratios of logarithms below.
    if (all_finite({ss, den, v})) return v;
    // Large tension times spacing: (s1 - ss) / (1 + ss) is q1 - 1 with
    // q1 = (sinh(a1) / a1) / (sinh(a) / a), formed from logarithms.
    const double lss = log_sinhc(sigdel);
    const double q1 = std::exp(log_sinhc(sigmap * del1) - lss) - 1;
    const double q2 = std::exp(log_sinhc(sigmap * del2) - lss) - 1;
    // weighted keeps a zero second derivative or distance from meeting an infinite ratio, which
    // would give NaN.
    return sum + (weighted(y(2, i), del1, q1) + weighted(y(2, im1), del2, q2)) / sigdel / sigmap;
}

double TCUBVAL(int N, std::span<const double> X, std::span<const double> Y, double T) {
    int ierr = 0;
    return TCUBVAL(N, X, Y, T, ierr);
}
