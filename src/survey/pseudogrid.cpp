#include "survey/pseudogrid.hpp"

#include <climits>

#include "minc/minc.hpp"
#include "platform/file.hpp"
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

bool make_grid_and_table(const GridJob& job, const std::string& point_file, int MAXCHN, std::string& message) {
    if (job.NC < 1 || job.NR < 1 || job.NC > INT_MAX || job.NR > INT_MAX) {
        message = " grid not made, its size cannot be represented : " + job.grid_name;
        return false;
    }
    // The gridder takes both names up to their NUL.
    const std::string outfil = job.grid_name + '\0';
    const std::string datfil = point_file + '\0';
    float DATMIN = 0.0f, DATMAX = 0.0f;
    int IERM = 0;
    MINC(job.edition, outfil, job.XMIN, job.YMIN, job.DX, job.DY, static_cast<int>(job.NC),
         static_cast<int>(job.NR), job.RADIUS, datfil, job.IZCHAN, GRID_DVAL, MAXCHN, job.IGLOG, 1, DATMIN, DATMAX,
         0.0f, IERM);
    if (IERM > 0) {
        // Written, but the blanking beyond the search radius did not finish.
        message = " grid not blanked beyond the search radius (gridder status " + std::to_string(IERM) + ") : " +
                  job.grid_name;
        return false;
    }
    if (IERM != 0) {
        message = " grid not made (gridder status " + std::to_string(IERM) + ") : " + job.grid_name;
        return false;
    }

    ColourTable table;
    switch (job.table) {
    case TableKind::None: return true;
    case TableKind::Equalised: {
        int ierr = 0;
        const int st = equalised_table(job.grid_name, table, ierr);
        if (st == HST_HEADER_FAILED) {
            message = " colour table not made, grid header not read (status " + std::to_string(ierr) +
                      ") : " + job.table_name;
            return false;
        }
        if (st != HST_OK) {
            message = " colour table not made, histogram failed (status " + std::to_string(ierr) + ") : " +
                      job.table_name;
            return false;
        }
        break;
    }
    case TableKind::FlatDifference:
    case TableKind::FlatZScore: table = flat_table(job.flat_low, job.flat_high); break;
    }
    if (write_hst(job.table_name, table) != HST_OK) {
        message = " error writing colour table : " + job.table_name;
        return false;
    }
    return true;
}

}  // namespace

bool make_grid(const GridJob& job, const std::string& point_file, int MAXCHN, std::string& message) {
    message.clear();
    return make_grid_and_table(job, point_file, MAXCHN, message);
}

}  // namespace survey
