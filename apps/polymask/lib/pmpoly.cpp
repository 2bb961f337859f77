/*
 * Builds a polygon's edge table from corner lists and tests points against it. PMCNVPOL writes one
 * five-double column per kept side, then a bounding-box column after the last one. PMINPOLY reads
 * that layout: it rejects points outside the box widened by TOL, then compares how many edges lie
 * on each side of the point. PMINPOLY needs the N that PMCNVPOL returns, because that N locates
 * the box column.
 */
#include "polymask/lib/pmpoly.hpp"

#include <algorithm>
#include <cmath>

namespace polymask {

namespace {

constexpr double kShortSide = static_cast<double>(0.01f);
constexpr double kShortClosing = static_cast<double>(0.0001f);
constexpr double kFlat = static_cast<double>(0.01f);

struct Box {
    double xmin, xmax, ymin, ymax;
    void add(double x, double y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
};

// Fill edge column `col` for the side P->Q of length len.
void store_edge(std::span<double> col, double xp, double yp, double xq, double yq, double len) {
    col[0] = (yq - yp) / len;
    col[1] = (xp - xq) / len;
    col[2] = (yp * xq - yq * xp) / len;
    col[3] = yq < yp ? yq : yp;
    col[4] = yq > yp ? yq : yp;
    // The upper y is set equal to the lower one, so the crossing range [lower, upper) is empty.
    // PMINPOLY then only reaches its on-edge check for this column.
    if (col[4] - col[3] <= kFlat) {
        col[0] = xq < xp ? xq : xp;
        col[1] = xq > xp ? xq : xp;
        col[4] = col[3];
    }
}

}  // namespace

void PMCNVPOL(int& N, std::span<const double> X, std::span<const double> Y, std::span<double> TABLE, int& IERR) {
    const std::size_t n = pmtable_size(N) / 5 - 1;
    if (n == 0 || X.size() < n || Y.size() < n || TABLE.size() < pmtable_size(N)) {
        IERR = n == 0 ? -1 : -2;
        return;
    }
    // Seeded with corner 0, which stays in the box even if its own side is dropped.
    Box box{X[0], X[0], Y[0], Y[0]};
    std::size_t edges = 0;
    // Sides i -> i+1, then the closing side n -> 1 with its own threshold.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        const double len = std::sqrt((X[j] - X[i]) * (X[j] - X[i]) + (Y[j] - Y[i]) * (Y[j] - Y[i]));
        const double drop = j == 0 ? kShortClosing : kShortSide;
        // Written as a negation so that a NaN length is dropped as well.
        if (!(len > drop)) continue;
        store_edge(TABLE.subspan(5 * edges, 5), X[i], Y[i], X[j], Y[j], len);
        ++edges;
        box.add(X[i], Y[i]);
    }
    if (edges < 3) {
        IERR = -1;
        return;
    }
    std::span<double> b = TABLE.subspan(5 * edges, 5);
    b[0] = box.xmin;
    b[1] = box.xmax;
    b[2] = box.ymin;
    b[3] = box.ymax;
    // The sign is kept so PMINPOLY still knows that outside was asked for.
    N = N < 0 ? -static_cast<int>(edges) : static_cast<int>(edges);
    IERR = 0;
}

bool PMINPOLY(double X, double Y, int N, std::span<const double> TABLE, float TOL) {
    const std::size_t n = pmtable_size(N) / 5 - 1;
    const bool outside_wanted = N < 0;
    if (n == 0 || TABLE.size() < pmtable_size(N)) return outside_wanted;
    const double tol = TOL;
    std::span<const double> box = TABLE.subspan(5 * n, 5);
    if (Y > box[3] + tol || Y < box[2] - tol || X < box[0] - tol || X > box[1] + tol) return outside_wanted;

    long right = 0, left = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::span<const double> e = TABLE.subspan(5 * k, 5);
        if (Y < e[3]) continue;
        // The half-open range keeps a corner shared by two edges from being counted twice.
        if (Y < e[4]) {
            const double d = e[0] * X + e[1] * Y + e[2];
            if (d > tol) ++right;
            else if (d < -tol) ++left;
            else return true;
        } else if (Y <= e[4] + kFlat && e[4] - e[3] < kFlat && X >= e[0] - tol && X <= e[1] + tol) {
            return true;
        }
    }
    const long diff = right - left;
    // For a clockwise square, an inside point is right of both the upward and the downward side,
    // so diff is 2. A point left of the square is left of one side and right of the other, so diff
    // is 0.
    const bool inside = diff != 0 && diff % 2 == 0;
    return inside != outside_wanted;
}

}  // namespace polymask
