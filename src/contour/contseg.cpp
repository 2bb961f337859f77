#include "contour/contseg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/geosoft.hpp"
#include "platform/file.hpp"

namespace contour {

int read_row(int handle, int NX, int J, std::span<float> ROW) {
    if (NX < 1 || J < 1 || ROW.size() < static_cast<std::size_t>(NX)) return kBadSize;
    const std::int64_t bytes = std::int64_t{4} * NX;
    const std::int64_t at = static_cast<std::int64_t>(geosoft::kHeaderSize) + (std::int64_t{J} - 1) * bytes;
    if (plat::seek_handle(handle, at, plat::Whence::Start) != at) return kReadFailed;
    const std::span<float> row = ROW.first(static_cast<std::size_t>(NX));
    if (!plat::read_exact(handle, row.data(), row.size_bytes())) return kReadFailed;
    geosoft::floats_from_file(row);
    return 0;
}

namespace {

// The column runs, column by column, built from the row runs in table order:
// a run covering column c extends the column's last entry when it lies in the
// next cell row, and opens a new entry otherwise.
void build_column_runs(int NX, ContRuns& runs) {
    std::vector<std::vector<ColumnRun>> per_column(static_cast<std::size_t>(NX) + 1);
    for (const RowRun& run : runs.rows) {
        for (std::int32_t c = run.first; c <= run.last; ++c) {
            auto& list = per_column[static_cast<std::size_t>(c)];
            if (!list.empty() && list.back().last + 1 == run.row)
                list.back().last = run.row;
            else
                list.push_back({c, run.row, run.row});
        }
    }
    runs.index.assign(static_cast<std::size_t>(NX) + 1, ColumnSpan{});
    for (int c = 1; c <= NX; ++c) {
        const auto& list = per_column[static_cast<std::size_t>(c)];
        if (list.empty()) continue;
        const auto first = static_cast<std::int32_t>(runs.columns.size());
        runs.columns.insert(runs.columns.end(), list.begin(), list.end());
        runs.index[static_cast<std::size_t>(c)] = {first, static_cast<std::int32_t>(runs.columns.size()) - 1};
    }
}

// Widens the range found by 1 % plus 0.001 at each end and sets EPS from the
// largest magnitude it holds.
void pad_range(ContRuns& runs) {
    if (!(runs.zmin <= runs.zmax)) return;
    const float r = runs.zmax - runs.zmin;
    const float pad = 0.01f * r + 0.001f;
    runs.zmin -= pad;
    runs.zmax += pad;
    const float g = std::max({std::fabs(runs.zmin), std::fabs(runs.zmax), 1.0f});
    float p = 1.0f;
    while (g + p > g) p /= 2.0f;
    runs.eps = 2.0f * p;
}

}  // namespace

namespace {

// The scan, with grid row J (1 = top) delivered by READ_ROW(J, BUFFER, ROW):
// ROW points at the row's values, in BUFFER or elsewhere.
template <typename ReadRow>
void scan_runs(int NX, int NY, float BLANK, ContRuns& RUNS, int& IERR, ReadRow&& read_row) {
    RUNS = ContRuns{};
    IERR = 0;
    if (NX < 1 || NY < 1 || NX > std::numeric_limits<std::int32_t>::max() / 4 - 1) {
        IERR = kBadSize;
        return;
    }
    std::vector<float> previous(static_cast<std::size_t>(NX)), current(static_cast<std::size_t>(NX));
    const float* pc = nullptr;
    const float* pa = nullptr;
    if (const int st = read_row(1, current, pc); st != 0) {
        IERR = st;
        return;
    }
    // lo = min(lo, a, b) and hi = max(hi, a, b), in that order of comparison.
    auto take_in = [](float& lo, float& hi, float a, float b) {
        if (a < lo) lo = a;
        if (b < lo) lo = b;
        if (hi < a) hi = a;
        if (hi < b) hi = b;
    };
    // The range is kept in locals during the scan (the compiler cannot keep
    // fields of RUNS in registers across the table appends).
    float zmin = RUNS.zmin, zmax = RUNS.zmax;
    for (int j = 2; j <= NY; ++j) {
        const std::int32_t r = j - 1;
        std::swap(previous, current);
        pa = pc;
        if (const int st = read_row(j, current, pc); st != 0) {
            IERR = st;
            RUNS.zmin = zmin;
            RUNS.zmax = zmax;
            return;
        }
        // Each run is walked by a loop of its own that calls nothing, so its
        // running values stay in registers; the table is appended to after it.
        // pa[i - 1], pc[i - 1]: column i of the rows above and below.
        int i = 1;
        while (i <= NX) {
            while (i <= NX && (pa[i - 1] == BLANK || pc[i - 1] == BLANK)) ++i;
            if (i > NX) break;
            const std::int32_t first = i;
            float low = pc[i - 1] < pa[i - 1] ? pc[i - 1] : pa[i - 1];   // std::min(a, b)
            float high = pa[i - 1] < pc[i - 1] ? pc[i - 1] : pa[i - 1];  // std::max(a, b)
            float zlo = zmin, zhi = zmax;
            for (++i; i <= NX; ++i) {
                const float a = pa[i - 1], b = pc[i - 1];
                if (a == BLANK || b == BLANK) break;
                take_in(low, high, a, b);
                take_in(zlo, zhi, low, high);
            }
            zmin = zlo;
            zmax = zhi;
            if (i <= NX) {
                if (i - first >= 3) RUNS.rows.push_back({r, first, i - 2, low, high});
                ++i;  // the blank column starts no run
            } else if (NX - first >= 2) {
                RUNS.rows.push_back({r, first, NX - 1, low, high});
            }
        }
    }
    RUNS.zmin = zmin;
    RUNS.zmax = zmax;
    build_column_runs(NX, RUNS);
    pad_range(RUNS);
}

}  // namespace

void CONTSEG(int handle, int NX, int NY, float BLANK, ContRuns& RUNS, int& IERR) {
    scan_runs(NX, NY, BLANK, RUNS, IERR,
              [&](int J, std::vector<float>& buffer, const float*& row) {
                  row = buffer.data();
                  return read_row(handle, NX, J, buffer);
              });
}

void CONTSEG(std::span<const float> GRID, int NX, int NY, float BLANK, ContRuns& RUNS, int& IERR) {
    if (NX >= 1 && NY >= 1 && GRID.size() < static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY)) {
        RUNS = ContRuns{};
        IERR = kBadSize;
        return;
    }
    scan_runs(NX, NY, BLANK, RUNS, IERR, [&](int J, std::vector<float>&, const float*& row) {
        row = GRID.data() + static_cast<std::size_t>(J - 1) * static_cast<std::size_t>(NX);
        return 0;
    });
}

}  // namespace contour
