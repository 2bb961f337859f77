// Valid-cell runs of the converted grid, found once before any level is
// traced, and the row reader of the converted grid.
//
// The converted grid is the single-precision grid that GRDRDG writes: a
// 512-byte header, then NX little-endian floats per row, the top row first
// (grid row j = 1 is the top row, at byte 512 + (j - 1) * 4 * NX). Cell (c, r),
// c = 1..NX-1, r = 1..NY-1, has the nodes (c, r), (c+1, r), (c, r+1),
// (c+1, r+1); cell row r lies between grid rows r and r + 1. A node is valid
// unless it holds exactly the blank value.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace contour {

// A row run: cells first..last (at least two) of cell row `row` whose four
// nodes are all valid; low and high are the smallest and largest node value
// of those cells.
struct RowRun {
    std::int32_t row = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    float low = 0.0f;
    float high = 0.0f;
};

// A column run: a maximal sequence of consecutive cell rows first..last in
// which cell column `column` lies inside a row run.
struct ColumnRun {
    std::int32_t column = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The column runs of one cell column: entries first..last (0-based positions
// in ContRuns::columns), empty (0, -1) when the column has none.
struct ColumnSpan {
    std::int32_t first = 0;
    std::int32_t last = -1;
    bool empty() const { return last < first; }
};

struct ContRuns {
    std::vector<RowRun> rows;        // in order of cell row, then first cell
    std::vector<ColumnRun> columns;  // in order of column, then first cell row
    std::vector<ColumnSpan> index;   // index[c] for c = 1..NX; index[0] is unused
    // Padded value range and value resolution. Without any run of two valid
    // columns ZMIN stays 1.0E20, ZMAX -1.0E20 and EPS 0.
    float zmin = 1.0e20f;
    float zmax = -1.0e20f;
    float eps = 0.0f;
};

// Statuses of CONTSEG and read_row.
inline constexpr int kBadSize = -1;    // NX or NY below 1, or a row too long to address
inline constexpr int kReadFailed = -2; // a row cannot be read in full

// Reads grid row J (1 = top row) of the open converted grid into ROW, which
// must hold at least NX values. Returns 0, or kBadSize / kReadFailed (ROW is
// then unspecified).
int read_row(int handle, int NX, int J, std::span<float> ROW);

// Scans the open converted grid of NX columns and NY rows once, row pair by
// row pair, and fills RUNS: the row runs, the column runs, the column index,
// ZMIN, ZMAX and EPS. IERR = 0, or kBadSize / kReadFailed (RUNS then holds
// what was found before the failure and must not be used).
//
// A row run ends at the first column where either node is blank; it is kept
// when it has at least three valid columns. ZMIN and ZMAX cover the values
// of every run of at least two valid columns, kept or not; when any was found
// they are widened by 1 % of the range plus 0.001 at each end, and EPS is
// twice the smallest power of two p for which G + p still differs from G in
// single precision, G = max(|ZMIN|, |ZMAX|, 1).
void CONTSEG(int handle, int NX, int NY, float BLANK, ContRuns& RUNS, int& IERR);

// The same scan over the converted grid already in memory: GRID holds the
// NX x NY values, top row first (kBadSize when it holds fewer).
void CONTSEG(std::span<const float> GRID, int NX, int NY, float BLANK, ContRuns& RUNS, int& IERR);

}  // namespace contour
