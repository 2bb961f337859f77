#include "contour/contgrid.hpp"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "contour/cntfile.hpp"
#include "contour/contlev.hpp"
#include "contour/contseg.hpp"
#include "contour/fmtnum.hpp"
#include "contour/spool.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"

namespace {

// Line records into the open contour file; the first failed write is kept.
class FileSink : public contour::LineSink {
public:
    explicit FileSink(int handle) : handle_(handle) {}
    void line(std::int32_t pieces, std::span<const contour::CntPoint> points, std::string_view label) override {
        x_.resize(points.size());
        y_.resize(points.size());
        w_.resize(points.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            x_[k] = points[k].x;
            y_[k] = points[k].y;
            w_[k] = points[k].w;
        }
        cntfile::write_line(handle_, pieces, label, x_, y_, w_, ierr);
    }
    int ierr = 0;

private:
    int handle_;
    std::vector<float> x_, y_, w_;
};

// Reads the whole converted grid into memory once; every level is traced
// from it.
int load_grid(int handle, int NX, int NY, std::vector<float>& values) {
    values.resize(static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY));
    for (int j = 1; j <= NY; ++j) {
        const std::span<float> row(values.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NX),
                                   static_cast<std::size_t>(NX));
        if (const int st = contour::read_row(handle, NX, j, row); st != 0) return st;
    }
    return 0;
}

// Every level traced through the grid's values (NX x NY, top row first).
int trace_levels(plat::OutputFile& out, std::span<const float> values, const Igr& IGR, const Rgr& RGR, int NLEV,
                 std::span<const float> LEVELS) {
    const int NX = IGR(igr::NCOLS), NY = IGR(igr::NROWS);
    const float blank = RGR(rgr::BLANK);
    int ierr = 0;

    contour::ContRuns runs;
    contour::CONTSEG(values, NX, NY, blank, runs, ierr);
    if (ierr != 0) return ierr;

    contour::GridView grid;
    grid.NX = NX;
    grid.NY = NY;
    grid.values = values;
    grid.BLANK = blank;
    grid.xmin = RGR(rgr::XMIN);
    grid.ymax = RGR(rgr::YMAX);
    grid.DX = RGR(rgr::DX);
    grid.DY = RGR(rgr::DY);

    FileSink sink(out.fd());
    contour::PieceSpool spool(sink);
    contour::LevelTracer tracer(grid, runs, spool);
    const std::size_t nlev = static_cast<std::size_t>(std::max(NLEV, 0));
    const float floor = nlev > 0 ? LEVELS[0] - 0.1f * std::fabs(LEVELS[0]) - 1.0f : 0.0f;
    std::string label;
    for (std::size_t i = 0; i < nlev; ++i) {
        const float L = LEVELS[i];
        if (L > runs.zmax) break;
        if (L <= floor || L < runs.zmin) continue;
        FMTNUM32(L, label);
        tracer.CONTLEV(L, label);
        if (sink.ierr != 0) return contgrid::kWriteFailed;
    }
    return 0;
}

// The contour file around the tracing: its first two records, the lines
// that TRACE writes (a status), its end record; on any failure nothing of it
// is left.
template <typename Trace>
int write_contour_file(std::string_view OUTPUT, const Rgr& RGR, Trace trace) {
    const std::string out_name = plat::name_to_nul_trimmed(OUTPUT);
    // Written beside its name and put in place when complete: a failure
    // leaves nothing of it and a file of its name as it was.
    plat::OutputFile out;
    if (out_name.empty() || !out.create(out_name)) return contgrid::kCannotOpen;

    auto fail = [&](int status) {
        out.abandon();
        return status;
    };

    int ierr = 0;
    cntfile::write_header(out.fd(), ierr);
    cntfile::write_bounds(out.fd(), RGR(rgr::XMIN), RGR(rgr::XMAX), RGR(rgr::YMIN), RGR(rgr::YMAX), ierr);
    if (ierr != 0) return fail(contgrid::kWriteFailed);

    // The grid is held in memory whole; a grid too large for it is reported.
    int st = 0;
    try {
        st = trace(out);
    } catch (const std::bad_alloc&) {
        st = contgrid::kNoMemory;
    }
    if (st != 0) return fail(st);

    cntfile::write_end(out.fd(), ierr);
    if (ierr != 0 || !out.commit()) return fail(contgrid::kWriteFailed);
    return 0;
}

}  // namespace

int contgrid::contour_values(std::span<const float> VALUES, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT,
                             int NLEV, std::span<const float> LEVELS) {
    if (NLEV > static_cast<int>(LEVELS.size())) NLEV = static_cast<int>(LEVELS.size());
    return write_contour_file(OUTPUT, RGR, [&](plat::OutputFile& out) {
        const int NX = IGR(igr::NCOLS), NY = IGR(igr::NROWS);
        if (NX < 1 || NY < 1) return contour::kBadSize;
        if (VALUES.size() < static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY)) return contour::kBadSize;
        return trace_levels(out, VALUES, IGR, RGR, NLEV, LEVELS);
    });
}

namespace {

// CONTGRID over the grid on handle FD (-1: the grid could not be opened).
int contour_grid(int fd, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
                 std::span<const float> LEVELS) {
    if (NLEV > static_cast<int>(LEVELS.size())) NLEV = static_cast<int>(LEVELS.size());
    return write_contour_file(OUTPUT, RGR, [&](plat::OutputFile& out) {
        if (fd < 0) return contgrid::kCannotOpen;
        const int NX = IGR(igr::NCOLS), NY = IGR(igr::NROWS);
        if (NX < 1 || NY < 1) return contour::kBadSize;
        std::vector<float> values;
        if (const int st = load_grid(fd, NX, NY, values); st != 0) return st;
        return trace_levels(out, values, IGR, RGR, NLEV, LEVELS);
    });
}

}  // namespace

int CONTGRID(std::string_view GRID, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
             std::span<const float> LEVELS) {
    const std::string grid_name = plat::name_to_nul_trimmed(GRID);
    plat::ByteFile grid;
    if (!grid_name.empty()) grid = plat::ByteFile::open(grid_name, plat::Access::Read);
    return contour_grid(grid.fd(), IGR, RGR, OUTPUT, NLEV, LEVELS);
}

int CONTGRID(int LGRSFL, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
             std::span<const float> LEVELS) {
    return contour_grid(LGRSFL, IGR, RGR, OUTPUT, NLEV, LEVELS);
}
