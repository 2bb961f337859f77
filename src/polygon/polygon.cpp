#include "polygon/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "polygon/polygon_table.hpp"

using polygon_table::edge_count;
using polygon_table::kRows;
using polygon_table::Table;

namespace {

template <typename Real>
void cnvpol(int& N, std::span<double> POLY, std::span<const Real> X, std::span<const Real> Y, Real TOL) {
    const std::size_t na = edge_count(N);
    const bool negative = N < 0;
    if (na == 0 || X.size() < na || Y.size() < na || POLY.size() < kRows * (na + 1)) {
        N = 0;
        return;
    }
    const double tol = TOL;
    const double thr = tol > 0.0 ? tol : 0.0;
    double xmin = X[0], xmax = X[0], ymin = Y[0], ymax = Y[0];
    double xp = X[0], yp = Y[0];
    std::size_t ne = 0;
    for (std::size_t i = 1; i <= na; ++i) {
        // The polygon closes from the last corner back to the first.
        const std::size_t q = (i == na) ? 0 : i;
        const double xq = X[q], yq = Y[q];
        const double dy = yq - yp, dx = xp - xq;
        const double L = std::sqrt(dx * dx + dy * dy);
        if (!(L > 0.0)) continue;  // zero-length edge (a repeated corner)
        double* col = POLY.data() + ne * kRows;
        ++ne;
        col[0] = dy / L;
        col[1] = dx / L;
        col[2] = (yp * xq - yq * xp) / L;
        if (std::fabs(col[0]) <= thr) {
            // An exactly horizontal edge takes the form y + C/B = 0; an edge
            // of non-zero slope keeps its own line, by which INPOLY counts it.
            if (col[0] == 0.0) {
                col[2] /= col[1];
                col[0] = 0.0;
                col[1] = 1.0;
            }
            col[3] = std::min(xq, xp);
            col[4] = std::max(xq, xp);
        } else {
            col[3] = std::min(yq, yp);
            col[4] = std::max(yq, yp);
        }
        xmin = std::min({xmin, xq, xp});
        xmax = std::max({xmax, xq, xp});
        ymin = std::min({ymin, yq, yp});
        ymax = std::max({ymax, yq, yp});
        xp = xq;
        yp = yq;
    }
    if (ne < 3) {
        N = 0;
        return;
    }
    double* box = POLY.data() + ne * kRows;
    box[0] = xmin;
    box[1] = xmax;
    box[2] = ymin;
    box[3] = ymax;
    box[4] = tol;
    N = negative ? -static_cast<int>(ne) : static_cast<int>(ne);
}

logical32 onpoly(double X, double Y, const Table& t, double tol) {
    if (!t.usable()) return kFalse;
    if (Y > t.ymax() || Y < t.ymin() || X < t.xmin() || X > t.xmax()) return kFalse;
    for (std::size_t k = 0; k < t.edges(); ++k)
        if (t.on_edge(k, X, Y, tol)) return kTrue;
    return kFalse;
}

logical32 inpoly(double X, double Y, int N, const Table& t, double tol) {
    if (!t.usable()) return kFalse;
    bool inside = false;
    if (X < t.xmin() - tol || X > t.xmax() + tol || Y < t.ymin() - tol || Y > t.ymax() + tol) {
        inside = false;
    } else if (onpoly(X, Y, t, tol) != kFalse) {
        inside = true;
    } else {
        // Edges that cross the horizontal line through the point, the upper
        // end excluded, sorted by the side of the edge the point lies on:
        // R - S is -2 times the winding number.
        long r = 0, s = 0;
        for (std::size_t k = 0; k < t.edges(); ++k) {
            if (!t.crosses(k, Y)) continue;
            if (t.distance(k, X, Y) > tol) ++r;
            else ++s;
        }
        inside = r != s && (r - s) % 2 == 0;
    }
    if (N < 0) inside = !inside;
    return inside ? kTrue : kFalse;
}

double dstpoly(const Table& t, double X, double Y) {
    if (!t.usable()) return 1.0E32;
    double dmin = std::max(std::hypot(X - t.xmin(), Y - t.ymin()), std::hypot(X - t.xmax(), Y - t.ymax()));
    for (std::size_t k = 0; k < t.edges(); ++k) {
        double d = std::fabs(t.distance(k, X, Y));
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (t.ends(k, x1, y1, x2, y2)) {
            // Positions along the edge's line (direction (-B, A)): beyond
            // either end the nearest point of the edge is that end.
            const double A = t.A(k), B = t.B(k);
            const double s1 = A * y1 - B * x1, s2 = A * y2 - B * x2, s0 = A * Y - B * X;
            const bool before1 = s1 < s2 ? s0 < s1 : s0 > s1;
            const bool beyond2 = s1 < s2 ? s0 > s2 : s0 < s2;
            if (before1) d = std::hypot(X - x1, Y - y1);
            else if (beyond2) d = std::hypot(X - x2, Y - y2);
        }
        dmin = std::min(dmin, d);
    }
    return dmin;
}

// Edge k's end farther from the point (x, y).
bool far_end(const Table& t, std::size_t k, double x, double y, double& fx, double& fy) {
    double xa = 0, ya = 0, xb = 0, yb = 0;
    if (!t.ends(k, xa, ya, xb, yb)) return false;
    const bool a_far = std::hypot(xa - x, ya - y) >= std::hypot(xb - x, yb - y);
    fx = a_far ? xa : xb;
    fy = a_far ? ya : yb;
    return true;
}

template <typename Real>
void pollin(int N, std::span<const double> POLY, Real TOL, Real X1, Real Y1, Real X2, Real Y2, int& NOUT,
            std::span<Real> XOUT, std::span<Real> YOUT) {
    NOUT = 0;
    const Table t(N, POLY);
    if (!t.usable()) return;
    const double tol = TOL;
    const double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    const double L = std::hypot(x2 - x1, y2 - y1);
    if (L < tol) return;
    if (std::min(y1, y2) > t.ymax() || std::max(y1, y2) < t.ymin() || std::max(x1, x2) < t.xmin() ||
        std::min(x1, x2) > t.xmax())
        return;

    auto inside = [&](Real x, Real y) { return inpoly(x, y, N, t, tol) != kFalse; };
    struct Pt {
        Real x, y;
    };
    // The cut points, ordered by their distance from P1.
    std::vector<Pt> pts;
    std::vector<double> dist;
    if (inside(X1, Y1)) {
        pts.push_back({X1, Y1});
        dist.push_back(0.0);
    }

    // A segment of zero length has no line: no crossing is sought for it.
    if (L > 0.0) {
        // The segment's line in table form; Ds(x, y) is the signed distance.
        const double As = (y2 - y1) / L, Bs = (x1 - x2) / L, Cs = (y1 * x2 - y2 * x1) / L;
        auto Ds = [&](double x, double y) { return As * x + Bs * y + Cs; };
        const double sxmin = std::min(x1, x2), sxmax = std::max(x1, x2);
        const double symin = std::min(y1, y2), symax = std::max(y1, y2);

        // The crossing of each edge's line with the segment's, where it lies
        // within the segment's box and the edge's extent.
        struct Crossing {
            bool found = false;
            Real x{}, y{};
        };
        // A crossing computed a few units of rounding beyond the segment's
        // box or the edge's end (as at a corner that lies on the segment)
        // still counts: an exact test would lose it in one precision and keep
        // it in the other.
        const double scale = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2) + L;
        const double slack = 8.0 * std::numeric_limits<Real>::epsilon() * scale;
        std::vector<Crossing> cr(t.edges());
        for (std::size_t k = 0; k < t.edges(); ++k) {
            const double A = t.A(k), B = t.B(k), C = t.C(k);
            const double det = Bs * A - As * B;
            if (std::fabs(det) <= tol) continue;  // parallel
            const Real xr = static_cast<Real>((Cs * B - Bs * C) / det);
            const Real yr = static_cast<Real>((As * C - A * Cs) / det);
            const double xi = xr, yi = yr;
            if (xi < sxmin - slack || xi > sxmax + slack || yi < symin - slack || yi > symax + slack) continue;
            // The extent is along one axis; a step of 'slack' along the
            // edge moves it by slack |A| in y, or slack |B| in x.
            const bool nh = t.near_horizontal(k);
            const double along = nh ? xi : yi, reach = slack * std::fabs(nh ? B : A);
            if (along < t.LO(k) - reach || along > t.HI(k) + reach) continue;
            cr[k] = {true, xr, yr};
        }

        // A segment that passes through a corner is crossed there once,
        // though both edges that meet at the corner report the crossing: the
        // second report is dropped when the two edges leave the corner on
        // opposite sides of the segment's line. A corner that only touches
        // the line (both edges on one side) keeps both reports, a piece of
        // zero length on the boundary.
        const double same = std::max(tol, 64.0 * std::numeric_limits<Real>::epsilon() * scale);
        const std::size_t ne = t.edges();
        std::vector<bool> drop(ne, false);
        for (std::size_t k = 0; k < ne; ++k) {
            const std::size_t prev = (k + ne - 1) % ne;
            if (!cr[k].found || !cr[prev].found) continue;
            const double cx = cr[k].x, cy = cr[k].y;
            if (std::fabs(cx - cr[prev].x) > same || std::fabs(cy - cr[prev].y) > same) continue;
            double px = 0, py = 0, qx = 0, qy = 0;
            if (!far_end(t, prev, cx, cy, px, py) || !far_end(t, k, cx, cy, qx, qy)) continue;
            drop[k] = Ds(px, py) * Ds(qx, qy) < 0.0;
        }

        // Each crossing goes before the points at an equal or greater
        // distance from P1.
        for (std::size_t k = 0; k < ne; ++k) {
            if (!cr[k].found || drop[k]) continue;
            const double d = std::hypot(static_cast<double>(cr[k].x) - x1, static_cast<double>(cr[k].y) - y1);
            std::size_t at = 0;
            while (at < dist.size() && dist[at] < d) ++at;
            pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(at), Pt{cr[k].x, cr[k].y});
            dist.insert(dist.begin() + static_cast<std::ptrdiff_t>(at), d);
        }
    }
    if (inside(X2, Y2)) pts.push_back({X2, Y2});

    // Merging: a point closer than TOL to the one before it, where the
    // stretch after it lies inside, is dropped (never with TOL = 0).
    std::size_t i = 0;
    while (i + 2 < pts.size()) {
        const bool close = std::fabs(static_cast<double>(pts[i].x) - pts[i + 1].x) < tol &&
                           std::fabs(static_cast<double>(pts[i].y) - pts[i + 1].y) < tol;
        const Real mx = (pts[i + 1].x + pts[i + 2].x) / static_cast<Real>(2.0);
        const Real my = (pts[i + 1].y + pts[i + 2].y) / static_cast<Real>(2.0);
        if (close && inside(mx, my)) pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else i += 2;
    }
    // An odd count loses its last point.
    if (pts.size() % 2 != 0) pts.pop_back();

    if (XOUT.size() < pts.size() || YOUT.size() < pts.size()) {
        NOUT = -1;
        return;
    }
    for (std::size_t k = 0; k < pts.size(); ++k) {
        XOUT[k] = pts[k].x;
        YOUT[k] = pts[k].y;
    }
    NOUT = static_cast<int>(pts.size());
}

}  // namespace

logical32 LOGTST(std::int32_t I) { return I >= 0 ? kTrue : kFalse; }

void CNVPOL(int& N, std::span<double> POLY, std::span<const float> X, std::span<const float> Y, float TOL) {
    cnvpol<float>(N, POLY, X, Y, TOL);
}
void CNVPOL8(int& N, std::span<double> POLY, std::span<const double> X, std::span<const double> Y, double TOL) {
    cnvpol<double>(N, POLY, X, Y, TOL);
}

logical32 INPOLY(float X, float Y, int N, std::span<const double> POLY, float TOL) {
    return inpoly(X, Y, N, Table(N, POLY), TOL);
}
logical32 INPOLY8(double X, double Y, int N, std::span<const double> POLY, double TOL) {
    return inpoly(X, Y, N, Table(N, POLY), TOL);
}

logical32 ONPOLY(float X, float Y, int N, std::span<const double> POLY, float TOL) {
    return onpoly(X, Y, Table(N, POLY), TOL);
}
logical32 ONPOLY8(double X, double Y, int N, std::span<const double> POLY, double TOL) {
    return onpoly(X, Y, Table(N, POLY), TOL);
}

float DSTPOLY(int N, std::span<const double> POLY, float X, float Y) {
    return static_cast<float>(dstpoly(Table(N, POLY), X, Y));
}
double DSTPOLY8(int N, std::span<const double> POLY, double X, double Y) { return dstpoly(Table(N, POLY), X, Y); }

void POLLIN(int N, std::span<const double> POLY, float TOL, float X1, float Y1, float X2, float Y2, int& NOUT,
            std::span<float> XOUT, std::span<float> YOUT) {
    pollin<float>(N, POLY, TOL, X1, Y1, X2, Y2, NOUT, XOUT, YOUT);
}
void POLLIN8(int N, std::span<const double> POLY, double TOL, double X1, double Y1, double X2, double Y2,
             int& NOUT, std::span<double> XOUT, std::span<double> YOUT) {
    pollin<double>(N, POLY, TOL, X1, Y1, X2, Y2, NOUT, XOUT, YOUT);
}
