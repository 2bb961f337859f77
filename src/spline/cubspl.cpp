#include "spline/cubspl.hpp"

#include <cstddef>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Start indices of the interval searches, kept from one call to the next.
int interv_ilo = 1;
int rinterv_ilo = 1;

// Column-major view of a 4 x n coefficient table, 1-based.
template <class T>
struct Table {
    std::span<T> c;
    T& operator()(int k, int i) const { return c[static_cast<std::size_t>(4 * (i - 1) + (k - 1))]; }
};

// The interval search over an increasing sequence r(1..lxt), starting from
// ilo: doubling steps away from the last interval, then bisection. Returns
// MFLAG and sets LEFT.
template <class R>
int search(R r, int lxt, double x, int& ilo, int& left) {
    int ihi = ilo + 1;
    if (ihi >= lxt) {
        if (x >= r(lxt)) {
            left = lxt;
            return 1;
        }
        if (lxt <= 1) {
            left = 1;
            return -1;
        }
        ilo = lxt - 1;
        ihi = lxt;
    }
    if (x >= r(ihi)) {
        for (int istep = 1;; istep *= 2) {
            ilo = ihi;
            ihi = ilo + istep;
            if (ihi >= lxt) {
                if (x >= r(lxt)) {
                    left = lxt;
                    return 1;
                }
                ihi = lxt;
                break;
            }
            if (x < r(ihi)) break;
        }
    } else if (x >= r(ilo)) {
        left = ilo;
        return 0;
    } else {
        for (int istep = 1;; istep *= 2) {
            ihi = ilo;
            ilo = ihi - istep;
            if (ilo <= 1) {
                ilo = 1;
                if (x < r(1)) {
                    left = 1;
                    return -1;
                }
                break;
            }
            if (x >= r(ilo)) break;
        }
    }
    for (;;) {
        const int middle = (ilo + ihi) / 2;
        if (middle == ilo) {
            left = ilo;
            return 0;
        }
        if (x < r(middle))
            ihi = middle;
        else
            ilo = middle;
    }
}

bool holds(std::span<const double> a, long long count) {
    return count >= 0 && static_cast<unsigned long long>(count) <= a.size();
}

// A search needs at least one knot, all of them in the array.
bool search_ok(std::span<const double> XT, int LXT, int& LEFT, int& MFLAG, int& IERR) {
    if (LXT < 1 || !holds(XT, LXT)) {
        IERR = -1;
        LEFT = 1;
        MFLAG = -1;
        return false;
    }
    IERR = 0;
    return true;
}

// A fitted spline's knots and table hold KNOT columns, KNOT >= least.
bool spline_ok(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, int least) {
    return KNOT >= least && holds(XKNOT, KNOT) && holds(COEF, 4LL * KNOT);
}

// Integral from the left knot of piece i over a length h, of the spline
// (F) or of the spline times h (G).
double piece_integral(Table<const double> c, int i, double h) {
    return h * (h * (h * (h * c(4, i) / 4 + c(3, i)) / 3 + c(2, i)) / 2 + c(1, i));
}
double piece_moment(Table<const double> c, int i, double h) {
    return (h * (h * (c(3, i) / 8 + h * c(4, i) / 30) + c(2, i) / 3) + c(1, i) / 2) * h * h;
}

template <class F>
double integrate(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, double X2,
                 int& IERR, F piece) {
    if (!spline_ok(KNOT, XKNOT, COEF, 2)) {
        IERR = -1;
        return kNaN;
    }
    IERR = 0;
    const Table<const double> c{COEF};
    auto x = [&](int i) { return XKNOT[static_cast<std::size_t>(i - 1)]; };
    int i1 = 0, i2 = 0, flag = 0;
    INTERV(XKNOT, KNOT - 1, X1, i1, flag);
    INTERV(XKNOT, KNOT - 1, X2, i2, flag);
    double result = piece(c, i2, X2 - x(i2)) - piece(c, i1, X1 - x(i1));
    for (int i = i1; i < i2; ++i) result += piece(c, i, x(i + 1) - x(i));
    return result;
}

}  // namespace

// The unknowns are the slopes s(i) at the knots, solved from a tridiagonal
// system by elimination without pivoting; rows 3 and 4 of the table hold the
// knot spacings, divided differences and the eliminated diagonal meanwhile.
void CUBSPL(int N, std::span<const double> XNOT, std::span<double> C, int IBCBEG, int IBCEND, int& IERR) {
    if (N < 2) {
        IERR = -1;
        return;
    }
    if (static_cast<std::size_t>(N) > XNOT.size() || C.size() / 4 < static_cast<std::size_t>(N)) {
        IERR = -3;
        return;
    }
    for (int m = 2; m <= N; ++m) {
        // Written so that a NaN knot is refused too.
        if (!(XNOT[static_cast<std::size_t>(m - 1)] > XNOT[static_cast<std::size_t>(m - 2)])) {
            IERR = -2;
            return;
        }
    }
    IERR = 0;
    const Table<double> c{C};
    auto x = [&](int i) { return XNOT[static_cast<std::size_t>(i - 1)]; };

    for (int m = 2; m <= N; ++m) {
        c(3, m) = x(m) - x(m - 1);
        c(4, m) = (c(1, m) - c(1, m - 1)) / c(3, m);
    }

    // First equation: c(4,1) s(1) + c(3,1) s(2) = c(2,1).
    if (IBCBEG == 1) {
        c(4, 1) = 1;
        c(3, 1) = 0;
    } else if (IBCBEG > 1) {
        c(4, 1) = 2;
        c(3, 1) = 1;
        c(2, 1) = 3 * c(4, 2) - c(3, 2) / 2 * c(2, 1);
    } else if (N > 2) {
        c(4, 1) = c(3, 3);
        c(3, 1) = c(3, 2) + c(3, 3);
        c(2, 1) = ((c(3, 2) + 2 * c(3, 1)) * c(4, 2) * c(3, 3) + c(3, 2) * c(3, 2) * c(4, 3)) / c(3, 1);
    } else {
        c(4, 1) = 1;
        c(3, 1) = 1;
        c(2, 1) = 2 * c(4, 2);
    }

    // Forward elimination over the interior knots.
    for (int m = 2; m <= N - 1; ++m) {
        const double g = -c(3, m + 1) / c(4, m - 1);
        c(2, m) = g * c(2, m - 1) + 3 * (c(3, m) * c(4, m + 1) + c(3, m + 1) * c(4, m));
        c(4, m) = g * c(3, m - 1) + 2 * (c(3, m) + c(3, m + 1));
    }

    // Last equation, eliminated against the one before it.
    auto last_step = [&](double g) {
        c(4, N) = g * c(3, N - 1) + c(4, N);
        c(2, N) = (g * c(2, N - 1) + c(2, N)) / c(4, N);
    };
    // Three points with not-a-knot at both ends give the parabola; the
    // not-a-knot form of the last equation would repeat the first one there.
    const bool parabola = N == 3 && IBCBEG < 1;
    if (IBCEND == 1) {
        // slope given: nothing to eliminate
    } else if (IBCEND > 1) {
        c(2, N) = 3 * c(4, N) + c(3, N) / 2 * c(2, N);
        c(4, N) = 2;
        last_step(-1 / c(4, N - 1));
    } else if (N > 2 && !parabola) {
        double g = c(3, N - 1) + c(3, N);
        c(2, N) = ((c(3, N) + 2 * g) * c(4, N) * c(3, N - 1) +
                   c(3, N) * c(3, N) * (c(1, N - 1) - c(1, N - 2)) / c(3, N - 1)) /
                  g;
        g = -g / c(4, N - 1);
        c(4, N) = c(3, N - 1);
        last_step(g);
    } else if (N == 3 || IBCBEG > 0) {
        c(2, N) = 2 * c(4, N);
        c(4, N) = 1;
        last_step(-1 / c(4, N - 1));
    } else {
        c(2, N) = c(4, N);
    }

    for (int j = N - 1; j >= 1; --j) c(2, j) = (c(2, j) - c(3, j) * c(2, j + 1)) / c(4, j);

    // Second and third derivatives from the slopes and the divided differences.
    for (int i = 2; i <= N; ++i) {
        const double dtau = c(3, i);
        const double divdf1 = (c(1, i) - c(1, i - 1)) / dtau;
        const double divdf3 = c(2, i - 1) + c(2, i) - 2 * divdf1;
        c(3, i - 1) = 2 * (divdf1 - c(2, i - 1) - divdf3) / dtau;
        c(4, i - 1) = (divdf3 / dtau) * (6 / dtau);
    }
}

double CUBVAL(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, int& IERR) {
    if (!spline_ok(KNOT, XKNOT, COEF, 1)) {
        IERR = -1;
        return kNaN;
    }
    IERR = 0;
    const Table<const double> c{COEF};
    if (X1 <= XKNOT[0]) return c(1, 1);
    if (X1 >= XKNOT[static_cast<std::size_t>(KNOT - 1)]) return c(1, KNOT);
    int i = 0, flag = 0;
    INTERV(XKNOT, KNOT - 1, X1, i, flag);
    const double h = X1 - XKNOT[static_cast<std::size_t>(i - 1)];
    return ((h * c(4, i) / 3 + c(3, i)) * 0.5 * h + c(2, i)) * h + c(1, i);
}

double CUBVAL(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1) {
    int ierr = 0;
    return CUBVAL(KNOT, XKNOT, COEF, X1, ierr);
}

void INTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG, int& IERR) {
    if (!search_ok(XT, LXT, LEFT, MFLAG, IERR)) return;
    auto r = [&](int i) { return XT[static_cast<std::size_t>(i - 1)]; };
    MFLAG = search(r, LXT, X, interv_ilo, LEFT);
}

void INTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG) {
    int ierr = 0;
    INTERV(XT, LXT, X, LEFT, MFLAG, ierr);
}

// The search runs on the reversed, increasing sequence and its outcome is
// translated back to the decreasing knots.
void RINTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG, int& IERR) {
    if (!search_ok(XT, LXT, LEFT, MFLAG, IERR)) return;
    auto r = [&](int i) { return XT[static_cast<std::size_t>(LXT - i)]; };
    int left = 0;
    const int flag = search(r, LXT, X, rinterv_ilo, left);
    if (flag == 1) {
        LEFT = 1;
        MFLAG = -1;
    } else if (flag == -1) {
        LEFT = LXT;
        MFLAG = 1;
    } else {
        LEFT = LXT - left;
        MFLAG = 0;
    }
}

void RINTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG) {
    int ierr = 0;
    RINTERV(XT, LXT, X, LEFT, MFLAG, ierr);
}

double CUBINT(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, double X2,
              int& IERR) {
    return integrate(KNOT, XKNOT, COEF, X1, X2, IERR, piece_integral);
}

double CUBINT(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, double X2) {
    int ierr = 0;
    return CUBINT(KNOT, XKNOT, COEF, X1, X2, ierr);
}

double CUBINT2(std::span<const double> XKNOT, std::span<const double> COEF, int KNOT, double X1, double X2,
               int& IERR) {
    return integrate(KNOT, XKNOT, COEF, X1, X2, IERR, piece_moment);
}

double CUBINT2(std::span<const double> XKNOT, std::span<const double> COEF, int KNOT, double X1, double X2) {
    int ierr = 0;
    return CUBINT2(XKNOT, COEF, KNOT, X1, X2, ierr);
}
