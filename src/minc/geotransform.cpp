#include "minc/geotransform.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/geoout.hpp"
#include "minc/rangescan.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/system.hpp"

namespace {


bool non_blank(float v) { return v > geosoft::BLANK; }  // false for NaN as well

struct Grid {
    geosoft::Header header;
    int nc = 0, nr = 0;
    std::vector<float> values;  // stored rows in file order
    float at(int row, int col) const {
        return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(col)];
    }
};

// Open a grid and read its header; the counts are checked against the file
// size before any value is read.
int open_grid(const std::string& name, plat::ByteFile& file, Grid& grid) {
    file = plat::ByteFile::open(plat::name_to_nul_after_first(name), plat::Access::Read);
    if (!file.is_open()) return kGeoOpenFailed;
    if (!geosoft::read_header(file.fd(), grid.header)) return kGeoReadFailed;
    if (grid.header.element_size != 4 || grid.header.value_kind != 2) return kGeoUnsupported;
    grid.nc = grid.header.line_length;
    grid.nr = grid.header.line_count;
    if (grid.nc < 0 || grid.nr < 0) return kGeoReadFailed;
    const std::int64_t size = file.size();
    const auto nodes = static_cast<std::int64_t>(grid.nc) * grid.nr;
    if (size < 0 || (size - 512) / 4 < nodes) return kGeoReadFailed;
    return 0;
}

int read_values(plat::ByteFile& file, Grid& grid) {
    grid.values.assign(static_cast<std::size_t>(grid.nc) * static_cast<std::size_t>(grid.nr), 0.0f);
    if (file.seek(512) != 512) return kGeoReadFailed;
    if (!file.read_exact(grid.values.data(), grid.values.size() * sizeof(float))) return kGeoReadFailed;
    geosoft::floats_from_file(grid.values);
    return 0;
}

int load_grid(const std::string& name, Grid& grid) {
    plat::ByteFile file;
    int status = open_grid(name, file, grid);
    if (status == 0) status = read_values(file, grid);
    return status;
}

// Smallest and largest non-blank value, or -1.0E32 twice when there is none.
std::pair<float, float> data_range(std::span<const float> values) {
    RangeScan scan;
    for (float v : values)
        if (non_blank(v)) scan.add(v);
    return {scan.lo, scan.hi};
}

// Write a complete grid as an output: into a new file beside the target,
// renamed over it once everything is written; nothing is left behind on
// failure, and an input of the run is never the target.
int write_grid(const std::string& target, const geosoft::Header& header, std::span<const float> values) {
    plat::OutputFile out;
    if (!out.create(target)) return kGeoCreateFailed;
    std::vector<float> stored(values.begin(), values.end());
    geosoft::floats_to_file(stored);
    const bool written = geosoft::write_header(out.fd(), header) &&
                         out.write_all(stored.data(), stored.size() * sizeof(float));
    if (!written || !out.commit()) {
        out.abandon();
        return kGeoWriteFailed;
    }
    return 0;
}

struct Window {
    int ixs, ixe, iys, iye;
    bool any;
};

// Window of the non-blank nodes: columns and stored rows counted from 1.
Window find_window(const Grid& g) {
    Window w{g.nc, 1, g.nr, 1, false};
    for (int i = 0; i < g.nr; ++i)
        for (int j = 0; j < g.nc; ++j)
            if (non_blank(g.at(i, j))) {
                w.any = true;
                w.ixs = std::min(w.ixs, j + 1);
                w.ixe = std::max(w.ixe, j + 1);
                w.iys = std::min(w.iys, i + 1);
                w.iye = std::max(w.iye, i + 1);
            }
    return w;
}

}  // namespace

void GEOVALID(const std::string& INFILE, int& IERR) {
    Grid grid;
    {
        plat::ByteFile file;
        IERR = open_grid(INFILE, file, grid);
        if (IERR != 0) return;
        const geosoft::Header& h = grid.header;
        // The rewritten header carries base 0 and multiplier 1, and only the
        // two row orders of rows are understood.
        if ((h.scan_sense != 1 && h.scan_sense != -2) || h.base != 0.0 || h.multiplier != 1.0) {
            IERR = kGeoUnsupported;
            return;
        }
        if (h.scan_sense == 1) return;  // already bottom row first: untouched
        IERR = read_values(file, grid);
        if (IERR != 0) return;
    }
    // Geometry held in single precision.
    const auto dx = static_cast<float>(grid.header.line_spacing);
    const auto dy = static_cast<float>(grid.header.between_lines);
    const auto x0 = static_cast<float>(grid.header.x0);
    const auto y0 = static_cast<float>(grid.header.y0);
    const auto [lo, hi] = data_range(grid.values);
    const geosoft::Header out = geosoft::system_header(grid.nc, grid.nr, 1, dx, dy, x0, y0, lo, hi);

    std::vector<float> reversed(grid.values.size());
    const auto nc = static_cast<std::size_t>(grid.nc);
    for (int i = 0; i < grid.nr; ++i)
        std::copy_n(grid.values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(grid.nr - 1 - i) * nc),
                    nc, reversed.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * nc));
    IERR = write_grid(plat::name_to_nul_after_first(INFILE), out, reversed);
}

void GEOLIMITS(const std::string& INFILE, int& IXS, int& IXE, int& IYS, int& IYE, int& IERR) {
    IXS = IXE = IYS = IYE = 0;
    Grid grid;
    const int status = load_grid(INFILE, grid);
    if (status != 0) {
        IERR = status;
        return;
    }
    const Window w = find_window(grid);
    IXS = w.ixs;
    IXE = w.ixe;
    IYS = w.iys;
    IYE = w.iye;
    if (!w.any) IERR = kGeoNoData;
}

void GEOTRIM(const std::string& INFILE, const std::string& OUTFIL, int& IERR) {
    Grid grid;
    int status = load_grid(INFILE, grid);
    if (status != 0) {
        IERR = status;
        return;
    }
    const Window w = find_window(grid);
    if (!w.any) {
        IERR = kGeoNoData;
        return;
    }
    const geosoft::Header& h = grid.header;
    const int nco = w.ixe - w.ixs + 1;
    const int nro = w.iye - w.iys + 1;
    const double x0 = h.x0 + static_cast<double>(w.ixs - 1) * h.line_spacing;
    // The lowest row of the window is its first stored row for bottom-first
    // files and its last for top-first ones.
    const double y0 = h.scan_sense == 1 ? h.y0 + static_cast<double>(w.iys - 1) * h.between_lines
                                        : h.y0 + static_cast<double>(grid.nr - w.iye) * h.between_lines;
    const auto [lo, hi] = data_range(grid.values);
    const geosoft::Header out =
        geosoft::system_header(nco, nro, h.scan_sense, h.line_spacing, h.between_lines, x0, y0, lo, hi);

    std::vector<float> window;
    window.reserve(static_cast<std::size_t>(nco) * static_cast<std::size_t>(nro));
    for (int i = w.iys - 1; i < w.iye; ++i)
        for (int j = w.ixs - 1; j < w.ixe; ++j) window.push_back(grid.at(i, j));
    status = write_grid(geoout_name(OUTFIL), out, window);
    if (status != 0) IERR = status;
}

void GEOFLIP(const std::string& INFILE, const std::string& OUTFIL, int& IERR) {
    Grid grid;
    IERR = load_grid(INFILE, grid);
    if (IERR != 0) return;
    const geosoft::Header& h = grid.header;
    const auto dx = static_cast<float>(h.line_spacing);
    const auto dy = static_cast<float>(h.between_lines);
    const auto x0 = static_cast<float>(h.x0);
    const auto y0 = static_cast<float>(h.y0);
    // The input's top row becomes the output's first column.
    const float xo = y0 + static_cast<float>(grid.nr - 1) * dy;
    const auto [lo, hi] = data_range(grid.values);
    const geosoft::Header out = geosoft::system_header(grid.nr, grid.nc, -2, dy, dx, xo, x0, lo, hi);

    // Stored output row s (top first) is input column NC - s; along it the
    // input rows follow from the top down.
    std::vector<float> flipped;
    flipped.reserve(grid.values.size());
    for (int s = 0; s < grid.nc; ++s) {
        const int column = grid.nc - 1 - s;
        for (int c = 0; c < grid.nr; ++c) {
            const int stored = h.scan_sense == 1 ? grid.nr - 1 - c : c;
            flipped.push_back(grid.at(stored, column));
        }
    }
    IERR = write_grid(geoout_name(OUTFIL), out, flipped);
}
