#include "survey/pseudogrid.hpp"

#include <optional>

#include "minc/gridcall.hpp"
#include "platform/file.hpp"
#include "platform/entry.hpp"
#include "platform/output.hpp"
#include "survey/colourtable.hpp"
#include "survey/obsderive.hpp"

namespace survey {

namespace {

TableKind table_kind(int t) {
    switch (t) {
    case 1: return TableKind::Equalised;
    case 2: return TableKind::FlatDifference;
    case 3: return TableKind::FlatZScore;
    default: return TableKind::None;
    }
}

}  // namespace

std::vector<GridJob> grid_jobs(const std::string& base, const GridFrame& frame, const FrameExtents& ext,
                               bool edwards, int ninp, DataMode mode) {
    std::vector<GridJob> jobs;
    int channel = 0;
    for (const GridChannel& c : grid_channels(ninp, mode)) {
        GridJob j;
        j.code = c.code;
        j.grid_name = base + c.code + ".grd";
        j.table_name = base + c.code + ".hst";
        j.IZCHAN = ++channel;
        j.IGLOG = c.transform;
        j.table = table_kind(c.table);
        if (j.table == TableKind::FlatDifference) {
            j.flat_low = FLAT_DIFFERENCE_LOW;
            j.flat_high = FLAT_DIFFERENCE_HIGH;
        } else if (j.table == TableKind::FlatZScore) {
            j.flat_low = FLAT_ZSCORE_LOW;
            j.flat_high = FLAT_ZSCORE_HIGH;
        }
        j.XMIN = frame.XMIN;
        j.YMIN = frame.YMIN;
        j.RADIUS = frame.RADIUS;
        j.DX = frame.DELX;
        j.DY = frame.DELY;
        if (c.difference_cell) {
            j.DX = ext.DPMIN / 5.0f;
            j.DY = edwards ? j.DX / 2.0f : j.DX;
        }
        j.NC = node_count(frame.XMIN, frame.XMAX, j.DX);
        j.NR = node_count(frame.YMIN, frame.YMAX, j.DY);
        jobs.push_back(j);
    }
    return jobs;
}

namespace {

// An equalised table made from a grid's temporary, before the grid is put
// in place: a file put at the grid's name afterwards (another run in the
// folder, a user saving a grid) is never taken for the run's grid.
struct EqualisedTable {
    ColourTable table;
    int status = HST_OK;
    int ierr = 0;
};

// The colour table of a grid that exists; false, with a line added to
// message, when it was not made. An equalised table is the one made from
// the grid before it was put in place (none when the writer did not run
// the step).
bool make_table(const GridJob& job, const std::optional<EqualisedTable>& equalised, std::string& message) {
    const auto add = [&](const std::string& line) {
        message += message.empty() ? line : "\n" + line;
        return false;
    };
    ColourTable table;
    switch (job.table) {
    case TableKind::None: return true;
    case TableKind::Equalised: {
        if (!equalised) return add(" colour table not made, the grid was not read before it was put in place : " + job.table_name);
        if (equalised->status == HST_HEADER_FAILED) {
            return add(" colour table not made, grid header not read (status " + std::to_string(equalised->ierr) +
                       ") : " + job.table_name);
        }
        if (equalised->status != HST_OK) {
            return add(" colour table not made, histogram failed (status " + std::to_string(equalised->ierr) +
                       ") : " + job.table_name);
        }
        table = equalised->table;
        break;
    }
    case TableKind::FlatDifference:
    case TableKind::FlatZScore: table = flat_table(job.flat_low, job.flat_high); break;
    }
    if (write_hst(job.table_name, table) != HST_OK) return add(plat::output_failure(plat::OutputStep::Write, "colour table", job.table_name));
    return true;
}

bool make_grid_and_table(const GridJob& job, const MincPointFile& points, int MAXCHN, std::string& message,
                         MincGridTally& tally) {
    if (!minc_counts_fit(job.NC, job.NR)) {
        message = minc_size_message(job.grid_name);
        tally.add_failure();
        return false;
    }
    std::optional<EqualisedTable> equalised;
    plat::FinishStep read_table;
    if (job.table == TableKind::Equalised) {
        // Never fails the grid: a grid whose table is not made is kept.
        read_table = [&](int grid) {
            EqualisedTable& t = equalised.emplace();
            t.status = equalised_table(grid, t.table, t.ierr);
            return true;
        };
    }
    const MincGridResult grid = minc_make_grid({.edition = job.edition,
                                                .grid = job.grid_name,
                                                .XO = job.XMIN,
                                                .YO = job.YMIN,
                                                .DX = job.DX,
                                                .DY = job.DY,
                                                .NC = static_cast<int>(job.NC),
                                                .NR = static_cast<int>(job.NR),
                                                .RADIUS = job.RADIUS,
                                                .points = points.name(),
                                                .points_handle = points.handle(),
                                                .channel = job.IZCHAN,
                                                .DVAL = GRID_DVAL,
                                                .MAXCHN = MAXCHN,
                                                .IGLOG = job.IGLOG,
                                                .finish = read_table});
    message = grid.message;
    tally.add(grid);
    if (!grid.kept()) return false;
    // A grid written whose blanking was not finished has its table too.
    const bool table_made = make_table(job, equalised, message);
    if (!table_made) tally.add_failure();
    return grid.complete() && table_made;
}

}  // namespace

std::vector<std::string> grid_job_outputs(const std::vector<GridJob>& jobs) {
    std::vector<std::string> names, logs;
    for (const GridJob& job : jobs) {
        names.push_back(minc_grid_file(job.grid_name));
        if (job.table != TableKind::None) names.push_back(job.table_name);
        minc_add_log_name(logs, job.edition, job.grid_name);
    }
    names.insert(names.end(), logs.begin(), logs.end());
    return names;
}

bool make_grid(const GridJob& job, const MincPointFile& points, int MAXCHN, std::string& message,
               MincGridTally& tally) {
    message.clear();
    return make_grid_and_table(job, points, MAXCHN, message, tally);
}

}  // namespace survey
