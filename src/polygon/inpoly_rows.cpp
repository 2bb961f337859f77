// InpolyRows: the tests of inpoly and onpoly in polygon.cpp, split into the
// parts that depend only on the line's y and the parts that vary along it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "polygon/polygon.hpp"
#include "polygon/polygon_table.hpp"

using polygon_table::Table;

namespace {

// Values up to this size keep every product and sum of a distance finite,
// so that the distance is a monotonic function of x along a line.
constexpr double kModest = 1.0e150;
bool modest(double v) { return std::fabs(v) <= kModest; }

// Rows [lo, hi] outside which edge k can neither be found on-edge nor be
// counted as crossed (lo > hi: no row); false when no bounded range is known.
bool edge_rows(const Table& t, std::size_t k, double tol, double& lo, double& hi) {
    if (!t.near_horizontal(k)) {
        // Both tests ask LO <= Y <= HI.
        lo = t.LO(k);
        hi = t.HI(k);
        return !std::isnan(lo) && !std::isnan(hi);
    }
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    if (!(t.A(k) == 0.0 || t.B(k) == 0.0)) {
        double a = 0.0, b = 0.0;
        t.y_extent(k, a, b);
        if (a < b) lo = a, hi = b;  // otherwise never counted
    }
    // On-edge needs LO <= X <= HI and |A X + B Y + C| <= tol, with Y within
    // the corners' y range (onpoly looks no further). The distance as
    // computed is within 1E-12 of |A| |X| + |B| |Y| + |C| of the exact one,
    // far more than its three roundings; the range of Y is solved from
    // the exact distance and widened by as much again for its own roundings.
    const double LO = t.LO(k), HI = t.HI(k);
    if (!(LO <= HI) || !(tol >= 0.0)) return true;  // never on-edge
    const double A = t.A(k), B = t.B(k), C = t.C(k);
    const double xa = std::max(std::fabs(LO), std::fabs(HI));
    const double ya = std::max(std::fabs(t.ymin()), std::fabs(t.ymax()));
    const double mag = std::fabs(A) * xa + std::fabs(B) * ya + std::fabs(C);
    if (!(mag <= 1.0e300) || B == 0.0) return false;
    const double T = tol + 1.0e-12 * mag + 1.0e-300;
    const double a1 = A * LO, a2 = A * HI;
    double ylo = (-T - C - std::max(a1, a2)) / B, yhi = (T - C - std::min(a1, a2)) / B;
    if (B < 0.0) std::swap(ylo, yhi);
    const double slack = 1.0e-12 * (T + std::fabs(C) + std::fabs(A) * xa) / std::fabs(B) + 1.0e-300;
    ylo -= slack;
    yhi += slack;
    if (!std::isfinite(ylo) || !std::isfinite(yhi)) return false;
    lo = std::min(lo, ylo);
    hi = std::max(hi, yhi);
    return true;
}

// Points [first, last) of a line where a test holds.
struct Range {
    std::size_t first, last;
    Range operator&(Range o) const {
        const std::size_t f = std::max(first, o.first), l = std::min(last, o.last);
        return f < l ? Range{f, l} : Range{0, 0};
    }
};

// The points where a test holds, for a test whose answer changes at most
// once along the n > 0 points: a bisection between the two ends.
template <typename Test>
Range where(std::size_t n, Test test) {
    const bool first = test(std::size_t{0}), last = test(n - 1);
    if (first == last) return first ? Range{0, n} : Range{0, 0};
    std::size_t a = 0, b = n - 1;  // test(a) == first, test(b) == last
    while (b - a > 1) {
        const std::size_t m = a + (b - a) / 2;
        (test(m) == first ? a : b) = m;
    }
    return last ? Range{b, n} : Range{0, b};
}

template <typename Count>
void mark(std::vector<Count>& diff, Range r) {
    if (r.first >= r.last) return;
    ++diff[r.first];
    --diff[r.last];
}

}  // namespace

InpolyRows::InpolyRows(int N, std::span<const double> POLY, double TOL) : n_(N), poly_(POLY), tol_(TOL) {
    const Table t(N, POLY);
    if (!t.usable()) return;
    usable_ = true;
    const std::size_t ne = t.edges();
    lo_.assign(ne, 0.0);
    hi_.assign(ne, 0.0);
    fast_.assign(ne, false);
    for (std::size_t k = 0; k < ne; ++k) {
        fast_[k] = modest(t.A(k)) && modest(t.B(k)) && modest(t.C(k));
        if (!edge_rows(t, k, TOL, lo_[k], hi_[k])) always_.push_back(k);
        else if (lo_[k] <= hi_[k]) by_lo_.push_back(k);
    }
    by_hi_ = by_lo_;
    std::stable_sort(by_lo_.begin(), by_lo_.end(), [&](std::size_t a, std::size_t b) { return lo_[a] < lo_[b]; });
    std::stable_sort(by_hi_.begin(), by_hi_.end(), [&](std::size_t a, std::size_t b) { return hi_[a] > hi_[b]; });
}

// active_: the edges whose row range holds Y, in edge order.
void InpolyRows::select(double Y) {
    active_.clear();
    if (std::isnan(Y)) {
        dir_ = 0;
        for (std::size_t k = 0; k < lo_.size(); ++k) active_.push_back(k);
        return;
    }
    if (dir_ == 0 || (dir_ > 0 && Y < last_y_) || (dir_ < 0 && Y > last_y_)) {
        dir_ = dir_ == 0 ? 1 : -dir_;
        swept_.clear();
        next_ = 0;
    }
    last_y_ = Y;
    if (dir_ > 0) {
        for (; next_ < by_lo_.size() && lo_[by_lo_[next_]] <= Y; ++next_) swept_.push_back(by_lo_[next_]);
        std::erase_if(swept_, [&](std::size_t k) { return hi_[k] < Y; });
    } else {
        for (; next_ < by_hi_.size() && hi_[by_hi_[next_]] >= Y; ++next_) swept_.push_back(by_hi_[next_]);
        std::erase_if(swept_, [&](std::size_t k) { return lo_[k] > Y; });
    }
    active_ = swept_;
    active_.insert(active_.end(), always_.begin(), always_.end());
    std::sort(active_.begin(), active_.end());
}

bool InpolyRows::line(double Y, std::span<const double> XS, std::span<logical32> IN) {
    const std::size_t nx = XS.size();
    if (IN.size() < nx) return false;
    if (!usable_) {
        std::fill(IN.begin(), IN.begin() + static_cast<std::ptrdiff_t>(nx), kFalse);
        return true;
    }
    const Table t(n_, poly_);
    const double tol = tol_;
    select(Y);

    // Bisection needs x running one way and values that keep the distance
    // finite.
    bool bisect = nx > 0 && modest(Y);
    bool up = true, down = true;
    for (std::size_t i = 0; bisect && i < nx; ++i) {
        bisect = modest(XS[i]);
        if (i > 0) {
            up = up && XS[i - 1] <= XS[i];
            down = down && XS[i - 1] >= XS[i];
        }
    }
    bisect = bisect && (up || down);

    // Per point, by difference arrays: the edges finding it on-edge, and
    // those of the crossed edges with the point beyond tol on their
    // positive side. Other edges are tested point by point.
    on_.assign(nx + 1, 0);
    right_.assign(nx + 1, 0);
    slow_.clear();
    slow_crosses_.clear();
    long crossed = 0;
    for (const std::size_t k : active_) {
        const bool crosses = t.crosses(k, Y);
        if (!bisect || !fast_[k]) {
            slow_.push_back(k);
            slow_crosses_.push_back(crosses);
            continue;
        }
        auto distance = [&](std::size_t i) { return t.distance(k, XS[i], Y); };
        const bool nh = t.near_horizontal(k);
        if (nh || (t.LO(k) <= Y && Y <= t.HI(k))) {
            // |d| <= tol as d <= tol and d >= -tol, each holding on one side.
            Range on = where(nx, [&](std::size_t i) { return distance(i) <= tol; }) &
                       where(nx, [&](std::size_t i) { return distance(i) >= -tol; });
            if (nh) {
                const double LO = t.LO(k), HI = t.HI(k);
                on = on & where(nx, [&](std::size_t i) { return LO <= XS[i]; }) &
                     where(nx, [&](std::size_t i) { return XS[i] <= HI; });
            }
            mark(on_, on);
        }
        if (crosses) {
            ++crossed;
            mark(right_, where(nx, [&](std::size_t i) { return distance(i) > tol; }));
        }
    }

    long on_here = 0;
    long right_here = 0;
    for (std::size_t i = 0; i < nx; ++i) {
        on_here += on_[i];
        right_here += right_[i];
        const double X = XS[i];
        bool inside = false;
        if (X < t.xmin() - tol || X > t.xmax() + tol || Y < t.ymin() - tol || Y > t.ymax() + tol) {
            inside = false;
        } else {
            bool on = false;
            if (!(Y > t.ymax() || Y < t.ymin() || X < t.xmin() || X > t.xmax())) {
                on = on_here > 0;
                for (std::size_t j = 0; !on && j < slow_.size(); ++j) on = t.on_edge(slow_[j], X, Y, tol);
            }
            if (on) {
                inside = true;
            } else {
                long r = right_here, s = crossed - right_here;
                for (std::size_t j = 0; j < slow_.size(); ++j) {
                    if (!slow_crosses_[j]) continue;
                    if (t.distance(slow_[j], X, Y) > tol) ++r;
                    else ++s;
                }
                inside = r != s && (r - s) % 2 == 0;
            }
        }
        if (n_ < 0) inside = !inside;
        IN[i] = inside ? kTrue : kFalse;
    }
    return true;
}
