// Private to the polygon module (polygon.cpp, inpoly_rows.cpp): read access to
// the edge table CNVPOL builds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <span>

namespace polygon_table {

constexpr int kRows = 5;

// Number of edge columns a count asks for, without overflow at INT_MIN.
inline std::size_t edge_count(int N) { return static_cast<std::size_t>(std::llabs(static_cast<long long>(N))); }

// Read access to a table built by CNVPOL; edges are numbered from 0 here.
class Table {
public:
    Table(int N, std::span<const double> poly) : p_(poly), ne_(edge_count(N)) {
        usable_ = ne_ > 0 && p_.size() >= kRows * (ne_ + 1);
        if (usable_) {
            const double tol = box(4);
            thr_ = tol > 0.0 ? tol : 0.0;
        }
    }
    bool usable() const { return usable_; }
    std::size_t edges() const { return ne_; }
    double A(std::size_t k) const { return p_[k * kRows + 0]; }
    double B(std::size_t k) const { return p_[k * kRows + 1]; }
    double C(std::size_t k) const { return p_[k * kRows + 2]; }
    double LO(std::size_t k) const { return p_[k * kRows + 3]; }
    double HI(std::size_t k) const { return p_[k * kRows + 4]; }
    double xmin() const { return box(0); }
    double xmax() const { return box(1); }
    double ymin() const { return box(2); }
    double ymax() const { return box(3); }
    // Near-horizontal edges carry their extent along x.
    bool near_horizontal(std::size_t k) const { return std::fabs(A(k)) <= thr_; }
    double distance(std::size_t k, double x, double y) const { return A(k) * x + B(k) * y + C(k); }
    // Whether (x, y) lies on edge k within tol: on its line and within its
    // extent (along x for a near-horizontal edge, along y otherwise).
    bool on_edge(std::size_t k, double x, double y, double tol) const {
        if (!(std::fabs(distance(k, x, y)) <= tol)) return false;
        const double along = near_horizontal(k) ? x : y;
        return LO(k) <= along && along <= HI(k);
    }

    // y of the corner where edge k ends and edge k + 1 begins. An ordinary
    // edge on either side gives it exactly from its y extent; only between
    // two near-horizontal edges is it computed from the first one's line.
    // Both edges that meet at a corner use this one value, so a horizontal
    // line through the corner is crossed once, not twice or never.
    double corner_y(std::size_t k) const {
        if (!near_horizontal(k)) return A(k) > 0.0 ? HI(k) : LO(k);
        const std::size_t next = (k + 1) % ne_;
        if (!near_horizontal(next)) return A(next) > 0.0 ? LO(next) : HI(next);
        const double x = B(k) > 0.0 ? LO(k) : HI(k);
        return -(A(k) * x + C(k)) / B(k);
    }
    // Extent along y of edge k, for crossing counts.
    void y_extent(std::size_t k, double& lo, double& hi) const {
        if (!near_horizontal(k)) {
            lo = LO(k);
            hi = HI(k);
            return;
        }
        const double y1 = corner_y((k + ne_ - 1) % ne_), y2 = corner_y(k);
        lo = std::min(y1, y2);
        hi = std::max(y1, y2);
    }
    // Whether edge k counts as crossing the horizontal line at height y, its
    // upper end excluded.
    bool crosses(std::size_t k, double y) const {
        if (near_horizontal(k) && (A(k) == 0.0 || B(k) == 0.0)) return false;
        double lo = 0.0, hi = 0.0;
        y_extent(k, lo, hi);
        return lo <= y && y < hi;
    }
    // The two ends of edge k, at LO and at HI of its extent; false when the
    // line cannot be solved for them (a vertical edge taken as near-horizontal
    // under a tolerance of 1 or more).
    bool ends(std::size_t k, double& x1, double& y1, double& x2, double& y2) const {
        if (near_horizontal(k)) {
            if (B(k) == 0.0) return false;
            x1 = LO(k), x2 = HI(k);
            y1 = -(A(k) * x1 + C(k)) / B(k);
            y2 = -(A(k) * x2 + C(k)) / B(k);
        } else {
            y1 = LO(k), y2 = HI(k);
            x1 = -(B(k) * y1 + C(k)) / A(k);
            x2 = -(B(k) * y2 + C(k)) / A(k);
        }
        return true;
    }

private:
    double box(int row) const { return p_[ne_ * kRows + static_cast<std::size_t>(row)]; }
    std::span<const double> p_;
    std::size_t ne_;
    bool usable_ = false;
    double thr_ = 0.0;
};

}  // namespace polygon_table
