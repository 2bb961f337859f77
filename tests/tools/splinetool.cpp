// Test driver for the spline routines, for the oracle scripts. Numbers come
// from standard input, whitespace separated; results print with 17
// significant digits.
//
//   splinetool cubspl IBCBEG IBCEND CBEG CEND
//     input: N, then N pairs "x y"; M, then M abscissae; K, then K pairs of
//     limits. Prints "status IERR", N lines "C1 C2 C3 C4", M lines of
//     CUBVAL and K lines "CUBINT CUBINT2".
//   splinetool interv | rinterv
//     input: LXT, then LXT knots, then abscissae to end of input. Prints
//     "LEFT MFLAG" per abscissa, all from one chain of saved indices.
//   splinetool tcubspl SLP1 SLPN ISLPSW SIGMA
//     input: N, N pairs "x y", M, M abscissae. Prints "status IERR", N lines
//     "Y2", a line "sigmap S", then M lines of TCUBVAL.
//   splinetool snhcsh
//     input: arguments to end of input. Prints per argument the seven
//     outputs "sinhm(-1) sinhm(0) coshm(0) coshm(1) coshmm(2) sinhm(3)
//     coshmm(3)" (selector in brackets).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spline/cubspl.hpp"
#include "spline/tension.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: splinetool cubspl IBCBEG IBCEND CBEG CEND | interv | rinterv |\n"
                         "                  tcubspl SLP1 SLPN ISLPSW SIGMA | snhcsh\n");
    return 2;
}

bool read_count(int& n) { return std::scanf("%d", &n) == 1 && n >= 0; }
bool read_values(std::vector<double>& v, std::size_t n) {
    v.resize(n);
    for (double& a : v)
        if (std::scanf("%lf", &a) != 1) return false;
    return true;
}

int cubspl(char** argv) {
    const int ibcbeg = std::atoi(argv[2]), ibcend = std::atoi(argv[3]);
    int n = 0, m = 0, k = 0;
    std::vector<double> xy, t, lim;
    if (!read_count(n) || !read_values(xy, 2 * static_cast<std::size_t>(n))) return usage();
    if (!read_count(m) || !read_values(t, static_cast<std::size_t>(m))) return usage();
    if (!read_count(k) || !read_values(lim, 2 * static_cast<std::size_t>(k))) return usage();
    std::vector<double> x(static_cast<std::size_t>(n)), c(4 * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = xy[2 * static_cast<std::size_t>(i)];
        c[4 * static_cast<std::size_t>(i)] = xy[2 * static_cast<std::size_t>(i) + 1];
    }
    if (n > 0) {
        c[1] = std::strtod(argv[4], nullptr);
        c[4 * static_cast<std::size_t>(n - 1) + 1] = std::strtod(argv[5], nullptr);
    }
    int ierr = 0;
    CUBSPL(n, x, c, ibcbeg, ibcend, ierr);
    std::printf("status %d\n", ierr);
    for (int i = 0; i < n; ++i) {
        const double* col = &c[4 * static_cast<std::size_t>(i)];
        std::printf("%.17g %.17g %.17g %.17g\n", col[0], col[1], col[2], col[3]);
    }
    for (double a : t) std::printf("%.17g\n", CUBVAL(n, x, c, a));
    for (int i = 0; i < k; ++i) {
        const double a = lim[2 * static_cast<std::size_t>(i)], b = lim[2 * static_cast<std::size_t>(i) + 1];
        std::printf("%.17g %.17g\n", CUBINT(n, x, c, a, b), CUBINT2(x, c, n, a, b));
    }
    return 0;
}

int interv(bool reversed) {
    int lxt = 0;
    std::vector<double> xt;
    if (!read_count(lxt) || !read_values(xt, static_cast<std::size_t>(lxt))) return usage();
    double x = 0;
    while (std::scanf("%lf", &x) == 1) {
        int left = 0, mflag = 0;
        if (reversed)
            RINTERV(xt, lxt, x, left, mflag);
        else
            INTERV(xt, lxt, x, left, mflag);
        std::printf("%d %d\n", left, mflag);
    }
    return 0;
}

int tcubspl(char** argv) {
    const double slp1 = std::strtod(argv[2], nullptr), slpn = std::strtod(argv[3], nullptr);
    const int islpsw = std::atoi(argv[4]);
    const double sigma = std::strtod(argv[5], nullptr);
    int n = 0, m = 0;
    std::vector<double> xy, t;
    if (!read_count(n) || !read_values(xy, 2 * static_cast<std::size_t>(n))) return usage();
    if (!read_count(m) || !read_values(t, static_cast<std::size_t>(m))) return usage();
    std::vector<double> x(static_cast<std::size_t>(n)), y(3 * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = xy[2 * static_cast<std::size_t>(i)];
        y[3 * static_cast<std::size_t>(i)] = xy[2 * static_cast<std::size_t>(i) + 1];
    }
    int ierr = 0;
    TCUBSPL(n, x, y, slp1, slpn, islpsw, sigma, ierr);
    std::printf("status %d\n", ierr);
    for (int i = 0; i < n; ++i) std::printf("%.17g\n", y[3 * static_cast<std::size_t>(i) + 1]);
    std::printf("sigmap %.17g\n", n > 0 ? y[2] : 0.0);
    for (double a : t) std::printf("%.17g\n", TCUBVAL(n, x, y, a));
    return 0;
}

int snhcsh() {
    double x = 0;
    while (std::scanf("%lf", &x) == 1) {
        double s[7] = {}, unused = 0;
        SNHCSH(s[0], unused, x, -1);
        SNHCSH(s[1], s[2], x, 0);
        SNHCSH(unused, s[3], x, 1);
        SNHCSH(unused, s[4], x, 2);
        SNHCSH(s[5], s[6], x, 3);
        std::printf("%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "cubspl" && argc == 6) return cubspl(argv);
    if (cmd == "interv" && argc == 2) return interv(false);
    if (cmd == "rinterv" && argc == 2) return interv(true);
    if (cmd == "tcubspl" && argc == 6) return tcubspl(argv);
    if (cmd == "snhcsh" && argc == 2) return snhcsh();
    return usage();
}
