// Contour piece tracing through one cell row.
#include <cmath>

#include "contour/contlev.hpp"
#include "contour/controot.hpp"

namespace contour {

namespace {

inline bool opposite(float a, float b) { return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f); }
inline bool same(float a, float b) { return !opposite(a, b); }

}  // namespace

std::pair<bool, bool> LevelTracer::open_flags(int c, int r) const {
    const ColumnSpan span = runs_.index[static_cast<std::size_t>(c)];
    // The column's runs are in cell-row order; find the one holding r.
    std::int32_t lo = span.first, hi = span.last;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const ColumnRun& cr = runs_.columns[static_cast<std::size_t>(mid)];
        if (r < cr.first) {
            hi = mid - 1;
        } else if (r > cr.last) {
            lo = mid + 1;
        } else {
            return {cr.first == r, cr.last == r};
        }
    }
    return {true, true};
}

// Identifier of a piece end on the top or bottom edge of cell c: 0 where
// the edge lies on the boundary of the valid region.
std::int64_t LevelTracer::end_id(int c, Side side) const {
    const auto [top_open, bottom_open] = open_flags(c, r_);
    if (side == Side::Top) return top_open ? 0 : edge_id(r_, c);
    return bottom_open ? 0 : edge_id(r_ + 1, c);
}

// Crossing on one side of cell c. Horizontal crossings are computed once per
// level and edge and shared with the piece of the neighbouring cell row, so
// that joined pieces meet at exactly the same point.
LevelTracer::Crossing LevelTracer::crossing(int c, Side side, bool leaving) {
    const float r = static_cast<float>(r_);
    switch (side) {
    case Side::Left:
    case Side::Right: {
        const int k = side == Side::Left ? c : c + 1;
        const float t = CONTROOT(band(k, 1), band(k, 2), band(k, 3), band(k, 4), 0.0f, EPS_);
        return {static_cast<float>(k), r + t};
    }
    case Side::Top: {
        Mark& m = top_[static_cast<std::size_t>(c)];
        if (m.stamp == top_stamp_ && m.state != 0) {
            if (leaving) m.state = kTraced;
            return {m.F, r};
        }
        const float t = CONTROOT(band(c - 1, 2), band(c, 2), band(c + 1, 2), band(c + 2, 2), 0.0f, EPS_);
        m = {top_stamp_, kTraced, static_cast<float>(c) + t};
        return {m.F, r};
    }
    case Side::Bottom: {
        Mark& m = bottom_[static_cast<std::size_t>(c)];
        if (m.stamp != bottom_stamp_ || m.state == 0) {
            const float t = CONTROOT(band(c - 1, 3), band(c, 3), band(c + 1, 3), band(c + 2, 3), 0.0f, EPS_);
            m = {bottom_stamp_, kKnown, static_cast<float>(c) + t};
        }
        return {m.F, r + 1.0f};
    }
    }
    return {0.0f, 0.0f};
}

// The side a piece leaves cell c by, given the side it entered by. In a
// saddle (diagonal corners of equal sign, neighbours of opposite sign) the
// mean of the four corners decides which pair of corners is connected.
Side LevelTracer::exit_side(int c, Side entry) {
    const float tl = band(c, 2), tr = band(c + 1, 2), bl = band(c, 3), br = band(c + 1, 3);
    const bool saddle = same(tl, br) && same(tr, bl) && opposite(tl, tr);
    const float C = (tl + tr + bl + br) / 4.0f;
    const bool left = opposite(tl, bl), right = opposite(tr, br), top = opposite(tl, tr);
    switch (entry) {
    case Side::Top:
        if (saddle) return same(C, tl) ? Side::Right : Side::Left;
        return left ? Side::Left : right ? Side::Right : Side::Bottom;
    case Side::Bottom:
        if (saddle) return same(C, bl) ? Side::Right : Side::Left;
        return left ? Side::Left : right ? Side::Right : Side::Top;
    case Side::Left:
        if (saddle) return same(C, bl) ? Side::Top : Side::Bottom;
        return right ? Side::Right : top ? Side::Top : Side::Bottom;
    case Side::Right:
        if (saddle) return same(C, tr) ? Side::Bottom : Side::Top;
        return left ? Side::Left : top ? Side::Top : Side::Bottom;
    }
    return Side::Bottom;
}

void LevelTracer::add_point(const Crossing& p, float w) {
    piece_.push_back({grid_.xmin + (p.F - 1.0f) * grid_.DX, grid_.ymax - (p.G - 1.0f) * grid_.DY, w});
    last_ = p;
}

// Follows one piece from its entry on side ENTRY of cell c until it leaves
// the cell row by a top or bottom edge or leaves the run at either end.
// Points closer than 0.01 node (column plus row distance) to the last one
// kept are skipped.
void LevelTracer::CONTTRC(const RowRun& run, int c, Side entry) {
    r_ = run.row;
    piece_.clear();
    Crossing in = crossing(c, entry, false);
    const std::int64_t start = (entry == Side::Left || entry == Side::Right) ? 0 : end_id(c, entry);
    add_point(in, 0.0f);

    std::int64_t end = 0;
    for (;;) {
        const Side exit = exit_side(c, entry);
        const Crossing out = crossing(c, exit, true);
        if (std::fabs(out.F - last_.F) + std::fabs(out.G - last_.G) > 0.01f) {
            const CellCorners k{band(c, 2), band(c + 1, 2), band(c, 3), band(c + 1, 3)};
            add_point(out, CNTCELLDEV(k, c, r_, in.F, in.G, out.F, out.G, grid_.DX, grid_.DY));
        }
        in = out;
        if (exit == Side::Top || exit == Side::Bottom) {
            end = end_id(c, exit);
            break;
        }
        if (exit == Side::Left) {
            if (c == run.first) break;
            --c;
            entry = Side::Right;
        } else {
            if (c == run.last) break;
            ++c;
            entry = Side::Left;
            // The right boundary is marked as traced by any rightward move.
            top_[static_cast<std::size_t>(run.last) + 1] = {top_stamp_, kTraced, 0.0f};
        }
    }

    if (piece_.size() < 2) return;
    if (start != end) {
        spool_.CONTEND(piece_, start, end);
    } else if (start == 0) {
        CONTWRT(spool_.out(), piece_, spool_.pieces_spooled(), spool_.label());
    }
}

}  // namespace contour
