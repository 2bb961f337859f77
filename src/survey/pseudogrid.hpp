// Pseudosection grids: one grid per channel of the point file, each with its
// name, cell size, value transform and colour table, made by the
// minimum-curvature gridder in the edition the program carries.
#pragma once

#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/gridcall.hpp"
#include "minc/pointfile.hpp"
#include "survey/ipconfig.hpp"
#include "survey/pseudoframe.hpp"

namespace survey {

// Kinds of colour table beside a grid.
enum class TableKind { None, Equalised, FlatDifference, FlatZScore };

// Ranges of obsmerge's flat tables.
inline constexpr float FLAT_DIFFERENCE_LOW = -10.0f, FLAT_DIFFERENCE_HIGH = 10.0f;
inline constexpr float FLAT_ZSCORE_LOW = -4.0f, FLAT_ZSCORE_HIGH = 4.0f;

// Null value of the point file, handed to the gridder.
inline constexpr float GRID_DVAL = -99999.0f;

struct GridJob {
    std::string code;        // "ors", "mrs", ..., "ologrs"
    std::string grid_name;   // base name + code + ".grd"
    std::string table_name;  // base name + code + ".hst"
    int IZCHAN = 0;          // channel of the point file, 1-based
    int IGLOG = 1;           // 1 values as they are, 2 natural logarithm
    float XMIN = 0, YMIN = 0, DX = 0, DY = 0;
    long long NC = 0, NR = 0;  // 0 when the count cannot be represented
    float RADIUS = 0;
    TableKind table = TableKind::None;
    float flat_low = 0, flat_high = 0;  // range of a flat table
    MincEdition edition = MincEdition::obsmerge();
};

// The grids of a run, in channel order: base cell sizes from the frame, the
// difference and Z-score grids with a cell of a fifth of the smallest
// spacing (half that in depth with Edwards scaling); counts recomputed over
// the frame's extents.
std::vector<GridJob> grid_jobs(const std::string& base, const GridFrame& frame, const FrameExtents& ext,
                               bool edwards, int ninp, DataMode mode);

// Every file the grids of JOBS make, for the run's list of names: each grid
// under the name the writer writes and its colour table, then the gridding
// logs, each log once.
std::vector<std::string> grid_job_outputs(const std::vector<GridJob>& jobs);

// Make one grid from the point file and its colour table. Returns true when
// both were made in full; otherwise message names the grid or table and why
// (one line each). The gridder's status follows minc_make_grid's policy: a
// grid not made has no table; a grid written whose blanking beyond the
// search radius was not finished is kept and gets its table. Files of an
// earlier run at the names of a grid or table not made stay as they were.
// The outcome is added to the run's TALLY (a table not made as a failure).
bool make_grid(const GridJob& job, const MincPointFile& points, int MAXCHN, std::string& message,
               MincGridTally& tally);

}  // namespace survey
