#include "contour/contlev.hpp"

#include <algorithm>
#include <limits>

namespace contour {

LevelTracer::LevelTracer(const GridView& grid, const ContRuns& runs, PieceSpool& spool)
    : grid_(grid), runs_(runs), spool_(spool) {
    const int NY = grid.NY;
    const std::size_t nrows = static_cast<std::size_t>(std::max(NY, 1)) + 1;

    // Row runs by cell row (the table is in cell-row order).
    rows_of_.assign(nrows + 1, 0);
    for (const RowRun& run : runs.rows) ++rows_of_[static_cast<std::size_t>(run.row) + 1];
    for (std::size_t r = 1; r < rows_of_.size(); ++r) rows_of_[r] += rows_of_[r - 1];

    // Columns whose column runs start or end at each cell row, in column order.
    starts_of_.assign(nrows + 1, 0);
    ends_of_.assign(nrows + 1, 0);
    for (const ColumnRun& cr : runs.columns) {
        ++starts_of_[static_cast<std::size_t>(cr.first) + 1];
        ++ends_of_[static_cast<std::size_t>(cr.last) + 1];
    }
    for (std::size_t r = 1; r < starts_of_.size(); ++r) {
        starts_of_[r] += starts_of_[r - 1];
        ends_of_[r] += ends_of_[r - 1];
    }
    start_cols_.resize(runs.columns.size());
    end_cols_.resize(runs.columns.size());
    std::vector<std::size_t> s_fill(starts_of_.begin(), starts_of_.end() - 1);
    std::vector<std::size_t> e_fill(ends_of_.begin(), ends_of_.end() - 1);
    for (const ColumnRun& cr : runs.columns) {
        start_cols_[s_fill[static_cast<std::size_t>(cr.first)]++] = cr.column;
        end_cols_[e_fill[static_cast<std::size_t>(cr.last)]++] = cr.column;
    }

    const std::size_t width = static_cast<std::size_t>(grid.NX) + 2;
    for (auto& row : rows_) row.assign(width, grid.BLANK);
    for (auto& flags : loaded_) flags.assign((width + kLoad - 1) / kLoad, 0);

    // Value range of every block of edges, for skipping blocks a level
    // cannot cross. Blank nodes never lie inside a run and are left out.
    const std::size_t nx = static_cast<std::size_t>(grid.NX);
    edge_blocks_ = nx / kBlock + 1;
    block_lo_.assign(static_cast<std::size_t>(std::max(NY, 0)) * edge_blocks_, 0.0f);
    block_hi_.assign(block_lo_.size(), 0.0f);
    for (std::size_t j = 0; j < static_cast<std::size_t>(std::max(NY, 0)); ++j) {
        const float* row = grid.values.data() + j * nx;
        for (std::size_t b = 0; b < edge_blocks_; ++b) {
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            const std::size_t from = std::max<std::size_t>(1, b * kBlock), to = std::min(nx, b * kBlock + kBlock);
            for (std::size_t c = from; c <= to; ++c) {
                const float v = row[c - 1];
                if (v == grid.BLANK) continue;
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
            block_lo_[j * edge_blocks_ + b] = lo;
            block_hi_[j * edge_blocks_ + b] = hi;
        }
    }
    top_.assign(width, Mark{});
    bottom_.assign(width, Mark{});
    piece_.reserve(static_cast<std::size_t>(grid.NX) + 2);
}

// One block of band row kk from its grid row, with the level subtracted; a
// node equal to the level becomes EPS so that contours pass beside nodes,
// never through them. Rows outside the grid are blank.
void LevelTracer::load_block(std::size_t kk, std::size_t b) {
    loaded_[kk][b] = 1;
    const std::size_t nx = static_cast<std::size_t>(grid_.NX);
    const std::size_t from = b * kLoad, to = std::min(nx + 1, from + kLoad - 1);
    float* dst = rows_[kk].data();
    const float blank = grid_.BLANK;
    const int J = source_[kk];
    if (J < 1 || J > grid_.NY) {
        std::fill(dst + from, dst + to + 1, blank);
        return;
    }
    // Positions 0 and NX + 1 are the blank sentinels; p holds node p.
    const float* src = grid_.values.data() + static_cast<std::size_t>(J - 1) * nx - 1;
    const std::size_t lo = std::max<std::size_t>(from, 1), hi = std::min(to, nx);
    if (from == 0) dst[0] = blank;
    if (to == nx + 1) dst[nx + 1] = blank;
    const float L = L_, eps = EPS_;
    for (std::size_t p = lo; p <= hi; ++p) {
        const float v = src[p];
        const float d = v - L;
        dst[p] = (v == blank) ? blank : (d == 0.0f ? eps : d);
    }
}

// Band row kk now holds grid row J, not yet loaded.
void LevelTracer::set_row(std::size_t kk, int J) {
    source_[kk] = J;
    std::fill(loaded_[kk].begin(), loaded_[kk].end(), 0);
}

void LevelTracer::clear_marks() {
    top_stamp_ = ++next_stamp_;
    bottom_stamp_ = ++next_stamp_;
}

std::uint8_t LevelTracer::top_state(int c) const {
    const Mark& m = top_[static_cast<std::size_t>(c)];
    return m.stamp == top_stamp_ ? m.state : 0;
}

std::uint8_t LevelTracer::bottom_state(int c) const {
    const Mark& m = bottom_[static_cast<std::size_t>(c)];
    return m.stamp == bottom_stamp_ ? m.state : 0;
}

// Moves the band to cell row r (never backwards). One row down, the bottom
// crossings become the known top crossings of the new cell row; a longer
// jump keeps the band rows that still apply and forgets every mark.
void LevelTracer::move_band(int r) {
    const int d = r - band_row_;
    if (d == 0) return;
    if (d < 4) {
        std::rotate(rows_.begin(), rows_.begin() + d, rows_.end());
        std::rotate(loaded_.begin(), loaded_.begin() + d, loaded_.end());
        std::rotate(source_.begin(), source_.begin() + d, source_.end());
        for (int k = 5 - d; k <= 4; ++k) set_row(static_cast<std::size_t>(k - 1), r + k - 2);
    } else {
        for (int k = 1; k <= 4; ++k) set_row(static_cast<std::size_t>(k - 1), r + k - 2);
    }
    if (d == 1) {
        std::swap(top_, bottom_);
        top_stamp_ = bottom_stamp_;
        bottom_stamp_ = ++next_stamp_;
    } else {
        clear_marks();
    }
    band_row_ = r;
}

// Blank neighbours of the valid region get straight-line extrapolations of
// the two nodes inside it, so that every crossing has its four values: left
// and right of each row run of cell row r, and above (below) the cells that
// begin (end) a column run. A value already filled is kept.
void LevelTracer::CONTPAD(int r) {
    const float blank = grid_.BLANK;
    auto pad = [&](float& target, float a, float b) {
        if (target == blank) target = 2.0f * a - b;
    };
    for (std::size_t i = rows_of_[static_cast<std::size_t>(r)]; i < rows_of_[static_cast<std::size_t>(r) + 1]; ++i) {
        const RowRun& run = runs_.rows[i];
        const int f = run.first, l = run.last;
        for (int k = 2; k <= 3; ++k) {
            pad(band(f - 1, k), band(f, k), band(f + 1, k));
            pad(band(l + 2, k), band(l + 1, k), band(l, k));
        }
    }
    const std::size_t rr = static_cast<std::size_t>(r);
    for (std::size_t i = starts_of_[rr]; i < starts_of_[rr + 1]; ++i) {
        const int c = start_cols_[i];
        pad(band(c, 1), band(c, 2), band(c, 3));
        pad(band(c + 1, 1), band(c + 1, 2), band(c + 1, 3));
    }
    for (std::size_t i = ends_of_[rr]; i < ends_of_[rr + 1]; ++i) {
        const int c = end_cols_[i];
        pad(band(c, 4), band(c, 3), band(c, 2));
        pad(band(c + 1, 4), band(c + 1, 3), band(c + 1, 2));
    }
    padded_row_ = r;
}

namespace {

inline bool opposite(float a, float b) { return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f); }

}  // namespace

template <typename Start>
void LevelTracer::scan_edges(int J, int k, int first, int last, Start&& start) {
    // v - L is negative exactly when v < L and positive otherwise, so a
    // block whose values all lie below L, or all at or above it, has no
    // sign change.
    const float* lo = block_lo_.data() + static_cast<std::size_t>(J - 1) * edge_blocks_;
    const float* hi = block_hi_.data() + static_cast<std::size_t>(J - 1) * edge_blocks_;
    const float L = L_;
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    int c = first;
    while (c <= last) {
        const std::size_t b = static_cast<std::size_t>(c) / kBlock;
        const int block_end = std::min(last, static_cast<int>(b * kBlock + kBlock - 1));
        if (lo[b] < L && L <= hi[b]) {
            for (std::size_t m = static_cast<std::size_t>(c) / kLoad; m <= static_cast<std::size_t>(block_end + 1) / kLoad; ++m)
                if (!loaded_[kk][m]) load_block(kk, m);
            const float* v = rows_[kk].data();
            for (; c <= block_end; ++c)
                if (opposite(v[c], v[c + 1])) start(c);
        }
        c = block_end + 1;
    }
}

void LevelTracer::CONTLEV(float L, std::string_view LABEL) {
    L_ = L;
    EPS_ = runs_.eps;
    spool_.start_level(LABEL);
    clear_marks();
    if (runs_.rows.empty()) return;

    band_row_ = runs_.rows.front().row;
    for (int k = 1; k <= 4; ++k) set_row(static_cast<std::size_t>(k - 1), band_row_ + k - 2);
    padded_row_ = 0;

    for (const RowRun& run : runs_.rows) {
        if (!(run.low < L && L <= run.high + EPS_)) continue;
        move_band(run.row);
        if (padded_row_ != run.row) CONTPAD(run.row);

        const int first = run.first, last = run.last;
        if (opposite(band(first, 2), band(first, 3))) CONTTRC(run, first, Side::Left);
        if (top_state(last + 1) != kTraced && opposite(band(last + 1, 2), band(last + 1, 3)))
            CONTTRC(run, last, Side::Right);
        scan_edges(run.row, 2, first, last, [&](int c) {
            if (top_state(c) != kTraced) CONTTRC(run, c, Side::Top);
        });
        scan_edges(run.row + 1, 3, first, last, [&](int c) {
            if (bottom_state(c) == 0) CONTTRC(run, c, Side::Bottom);
        });
    }
    if (spool_.pieces_spooled() > 0) spool_.CONTJOIN();
}

}  // namespace contour
