#include "grid/grdhst.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"

namespace {

constexpr int kBins = kHistBins;
constexpr int kMaxSamples = 513;  // samples along each axis, at most

bool is_null(float v) { return !(v > -1.0E30f); }

// Smallest step k >= 1 with (n - 1) div k <= 512: at most 513 samples.
std::int64_t sample_step(std::int64_t n) { return (n - 1) / kMaxSamples + 1; }

using GridRows = grdrow::FloatRows;

// The grid a routine reads: a file name, or the handle of a grid the caller
// holds open (then read through it, never opened by name).
struct GridFile {
    std::string name;
    bool by_handle = false;
    int held = -1;
    bool given() const { return by_handle || !name.empty(); }
};

// Opens the grid for reading: 0, -3 when it cannot be opened, -4 when it is
// shorter than its rows.
int open_rows(GridRows& grid, const GridFile& file, const Igr& IGR) {
    const GridRows::Status status =
        file.by_handle ? grid.use(file.held, IGR(igr::NCOLS), IGR(igr::NROWS))
                       : grid.open(file.name, plat::Access::Read, IGR(igr::NCOLS), IGR(igr::NROWS));
    switch (status) {
        case GridRows::Status::Ok: return 0;
        case GridRows::Status::CannotOpen: return -3;
        case GridRows::Status::ShortFile: break;
    }
    return -4;
}

// The refusals common to the three routines, in the documented order.
int refuse(const GridFile& file, const Igr& IGR, bool histogram) {
    if (!file.given()) return -1;
    const int format = IGR(igr::FORMAT);
    if (format == 4 || format == 5 || format == 6) return -1;
    if (histogram && (IGR(igr::NCOLS) <= 1 || IGR(igr::NROWS) <= 1)) return -2;
    if (!grdrow::geosoft_float_rows(IGR)) return -1;
    return 0;
}

// Bin of a value v with Z0 <= v <= Z1 (1-based, limited to 4096), computed
// in single precision as the bin width is held.
int bin_of(float v, float Z0, float DZ) {
    const float q = (v - Z0) / DZ;
    if (!(q < static_cast<float>(kBins - 1))) return kBins;  // also an infinite or undefined quotient
    return q > 0.0f ? static_cast<int>(q) + 1 : 1;
}

// One counting pass over the sampled nodes: 0, or -4 with CELL all zero
// when a row cannot be read.
int count_pass(GridRows& grid, const Igr& IGR, float Z0, float Z1, std::span<std::int32_t> CELL,
                std::int64_t& ndat) {
    std::fill_n(CELL.begin(), kBins, 0);
    ndat = 0;
    const float DZ = (Z1 - Z0) / static_cast<float>(kBins);
    const std::int64_t nx = IGR(igr::NCOLS), ny = IGR(igr::NROWS);
    const std::int64_t xstep = sample_step(nx), ystep = sample_step(ny);
    for (std::int64_t r = 1; r <= ny; r += ystep) {
        if (!grid.read(r)) {
            std::fill_n(CELL.begin(), kBins, 0);
            return -4;
        }
        const std::vector<float>& row = grid.row();
        for (std::int64_t c = 1; c <= nx; c += xstep) {
            const float v = row[static_cast<std::size_t>(c - 1)];
            if (is_null(v) || v < Z0 || v > Z1) continue;
            ++CELL[static_cast<std::size_t>(bin_of(v, Z0, DZ) - 1)];
            ++ndat;
        }
    }
    return 0;
}

// Number of samples to clip at each end: trunc((NDAT div 100) x HCLIP).
std::int64_t clip_count(std::int64_t ndat, float HCLIP) {
    const float c = static_cast<float>(ndat / 100) * HCLIP;
    if (!(c >= 1.0f)) return 0;
    if (c >= 1.0e15f) return static_cast<std::int64_t>(1.0e15);
    return static_cast<std::int64_t>(c);
}

// ICLIP = trunc((NDAT div 100) x HCLIP), the samples to clip at each end;
// IMIN: the first bin from 2 on at which the running count from the low end
// reaches ICLIP (4096 if none); IMAX: the last bin from 4095 down at which
// the running count from the high end reaches it (1 if none); S1, S2 those
// running counts.
struct ClipBins {
    std::int64_t iclip = 0;
    int imin = kBins, imax = 1;
    std::int64_t s1 = 0, s2 = 0;
};

// False when nothing is to be clipped (ICLIP <= 0): the pass stands.
bool clip_bins(std::span<const std::int32_t> CELL, std::int64_t ndat, float HCLIP, ClipBins& b) {
    b = ClipBins{};
    b.iclip = clip_count(ndat, HCLIP);
    if (b.iclip <= 0) return false;
    std::int64_t sum = CELL[0];
    for (int k = 2; k <= kBins; ++k) {
        sum += CELL[static_cast<std::size_t>(k - 1)];
        if (sum >= b.iclip) { b.imin = k; break; }
    }
    b.s1 = sum;
    sum = CELL[kBins - 1];
    for (int k = kBins - 1; k >= 1; --k) {
        sum += CELL[static_cast<std::size_t>(k - 1)];
        if (sum >= b.iclip) { b.imax = k; break; }
    }
    b.s2 = sum;
    return true;
}

// The range checks of a histogram request, after the range has been chosen.
bool usable_range(const Rgr& RGR) {
    const float lo = RGR(rgr::HIST_LO), hi = RGR(rgr::HIST_HI);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    return !(lo > hi) && !(std::fabs(lo - RGR(rgr::BLANK)) < 0.1f);
}

// The range is too narrow to split into 4096 bins.
bool flat_range(float Z0, float Z1) {
    const float m = std::max({std::fabs(Z0), std::fabs(Z1), 1.0f});
    return std::fabs(Z1 - Z0) < m * 1.0E-6f;
}

void flat_histogram(std::span<std::int32_t> CELL) {
    std::fill_n(CELL.begin(), kBins, 0);
    CELL[0] = 1;
}

// Steps 3 and 4: the range, from the header when none is given (which
// switches narrowing on). Returns 0 or -1.
int choose_range(Rgr& RGR, bool& narrow) {
    narrow = false;
    if (RGR(rgr::HIST_LO) >= RGR(rgr::HIST_HI)) {
        RGR(rgr::HIST_LO) = RGR(rgr::ZMIN);
        RGR(rgr::HIST_HI) = RGR(rgr::ZMAX);
        narrow = true;
    }
    return usable_range(RGR) ? 0 : -1;
}

// Steps 1 to 4 of both histogram routines. Returns the status and sets
// 'narrow' when the range was taken from the header; on a failure CELL is
// all zero.
int start_histogram(const GridFile& file, const Igr& IGR, Rgr& RGR, std::span<std::int32_t> CELL,
                    std::size_t cumcell_size, bool& narrow) {
    narrow = false;
    int e = -5;
    if (CELL.size() >= static_cast<std::size_t>(kBins) && cumcell_size >= static_cast<std::size_t>(kBins)) {
        e = refuse(file, IGR, true);
        if (e == 0) e = choose_range(RGR, narrow);
    }
    if (e != 0) std::fill(CELL.begin(), CELL.end(), 0);
    return e;
}

// Opens the grid for a counting pass; on a failure CELL is all zero.
int open_for_counts(GridRows& grid, const GridFile& file, const Igr& IGR, std::span<std::int32_t> CELL) {
    const int e = open_rows(grid, file, IGR);
    if (e != 0) std::fill_n(CELL.begin(), kBins, 0);
    return e;
}

// New range: the lower edges of bins IMIN and IMAX.
void narrow_to(Rgr& RGR, float Z0, float DZ, int imin, int imax) {
    RGR(rgr::HIST_LO) = Z0 + static_cast<float>(imin - 1) * DZ;
    RGR(rgr::HIST_HI) = Z0 + static_cast<float>(imax - 1) * DZ;
}

// GRDHST on a grid named or held open.
void histogram(const GridFile& file, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL,
               int& IERR) {
    bool narrow = false;
    IERR = start_histogram(file, IGR, RGR, CELL, kBins, narrow);
    if (IERR != 0) return;

    if (flat_range(RGR(rgr::HIST_LO), RGR(rgr::HIST_HI))) { flat_histogram(CELL); return; }

    GridRows grid;
    IERR = open_for_counts(grid, file, IGR, CELL);
    if (IERR != 0) return;

    int counted = 0;  // refinements that count toward the limit of 3
    int spikes = 0;   // refinements by the spike rule that did not count
    for (;;) {
        const float Z0 = RGR(rgr::HIST_LO), Z1 = RGR(rgr::HIST_HI);
        if (flat_range(Z0, Z1)) { flat_histogram(CELL); return; }
        std::int64_t ndat = 0;
        IERR = count_pass(grid, IGR, Z0, Z1, CELL, ndat);
        if (IERR != 0 || !narrow || counted >= 3) return;

        ++counted;
        ClipBins b;
        if (!clip_bins(CELL, ndat, HCLIP, b) || b.imax - b.imin >= 3000) return;
        const std::int64_t iclip = b.iclip;

        // A pile of equal values at one end: pull both limits back in
        // proportion to the two end counts.
        if (b.s1 > 5 * iclip || b.s2 > 5 * iclip) {
            const std::int64_t total = b.s1 + b.s2;
            b.imin = static_cast<int>(std::max<std::int64_t>(1, b.imin * b.s2 / total));
            const std::int64_t pull = ((kBins - 1 - b.imax) * b.s1 + total - 1) / total;  // ceiling
            b.imax = static_cast<int>(std::min<std::int64_t>(kBins - 1, kBins - 1 - pull));
            if (spikes < 10) {
                --counted;
                ++spikes;
            }
        }
        // Limits that cross (a clip of more than a fifth at both ends with no
        // spike) would give an inverted range: keep this pass instead.
        if (b.imax < b.imin) return;
        narrow_to(RGR, Z0, (Z1 - Z0) / static_cast<float>(kBins), b.imin, b.imax);
    }
}

}  // namespace

void GRDHST(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL,
            int& IERR) {
    histogram({plat::name_to_nul_trimmed(GSNAME)}, IGR, RGR, HCLIP, CELL, IERR);
}

void GRDHST(int LGRSFL, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL, int& IERR) {
    histogram({.name = {}, .by_handle = true, .held = LGRSFL}, IGR, RGR, HCLIP, CELL, IERR);
}

void GRDCUMHST(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL,
               std::span<std::int32_t> CUMCELL, int& IERR) {
    const GridFile file{plat::name_to_nul_trimmed(GSNAME)};
    bool narrow = false;
    IERR = start_histogram(file, IGR, RGR, CELL, CUMCELL.size(), narrow);
    if (IERR != 0) return;

    // Only an exactly empty range is flat here: every bin counts once and
    // the table is the identity.
    if (RGR(rgr::HIST_LO) == RGR(rgr::HIST_HI)) {
        for (int k = 1; k <= kBins; ++k) {
            CELL[static_cast<std::size_t>(k - 1)] = 1;
            CUMCELL[static_cast<std::size_t>(k - 1)] = k;
        }
        return;
    }

    GridRows grid;
    IERR = open_for_counts(grid, file, IGR, CELL);
    if (IERR != 0) return;

    std::int64_t ndat = 0;
    int refinements = 0;
    for (;;) {
        const float Z0 = RGR(rgr::HIST_LO), Z1 = RGR(rgr::HIST_HI);
        IERR = count_pass(grid, IGR, Z0, Z1, CELL, ndat);
        if (IERR != 0) return;
        if (!narrow || refinements >= 3) break;
        ++refinements;
        ClipBins b;
        if (!clip_bins(CELL, ndat, HCLIP, b)) break;
        // Keep at least 1024 bins between the limits, the low one from bin 3.
        while (b.imax - b.imin < 1024) {
            b.imin = std::max(b.imin - 1, 3);
            b.imax = std::min(b.imax + 1, kBins - 1);
        }
        if (b.imax - b.imin >= 2000) break;
        narrow_to(RGR, Z0, (Z1 - Z0) / static_cast<float>(kBins), b.imin, b.imax);
    }

    if (ndat <= 0) return;
    // Equalisation: the cumulative counts, scaled to at most 32000 in all,
    // mapped onto colour indices 1 to 4096.
    const float hsc = ndat > 32000 ? 32000.0f / static_cast<float>(ndat) : 1.0f;
    std::int64_t run = static_cast<std::int64_t>(static_cast<float>(CELL[0]) * hsc);
    CUMCELL[0] = static_cast<std::int32_t>(run);
    for (std::size_t k = 1; k < static_cast<std::size_t>(kBins); ++k) {
        run = static_cast<std::int64_t>(static_cast<float>(run) + static_cast<float>(CELL[k]) * hsc);
        CUMCELL[k] = static_cast<std::int32_t>(run);
    }
    const std::int64_t total = CUMCELL[kBins - 1];
    if (total > 0)
        for (std::size_t k = 0; k < static_cast<std::size_t>(kBins); ++k)
            CUMCELL[k] = static_cast<std::int32_t>(1 + (static_cast<std::int64_t>(CUMCELL[k]) * 4095) / total);
}

void GRDSTAT(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float& ZMIN, float& ZMAX, float& ZMEAN,
             float& ZSTD, int& NDAT, int& NNULL, int& IERR) {
    const GridFile file{plat::name_to_nul_trimmed(GSNAME)};
    IERR = refuse(file, IGR, false);
    if (IERR != 0) return;

    GridRows grid;
    const std::int64_t ny = IGR(igr::NROWS);
    IERR = open_rows(grid, file, IGR);
    if (IERR != 0) return;

    float zmin = 1.0E32f, zmax = -1.0E32f;
    std::int64_t ndat = 0, nnull = 0;
    // Sums of the differences from the first valid value, in double
    // precision: a large mean then costs no digits of the spread.
    double shift = 0.0, sum = 0.0, sumsq = 0.0;
    for (std::int64_t r = 1; r <= ny; ++r) {
        if (!grid.read(r)) { IERR = -4; return; }
        for (const float v : grid.row()) {
            if (is_null(v)) { ++nnull; continue; }
            if (v < zmin) zmin = v;
            if (v > zmax) zmax = v;
            if (ndat == 0) shift = v;
            ++ndat;
            const double d = static_cast<double>(v) - shift;
            sum += d;
            sumsq += d * d;
        }
    }

    float zmean = geosoft::BLANK, zstd = geosoft::BLANK;
    if (ndat > 0) {
        const double n = static_cast<double>(ndat);
        double var = (sumsq - sum * sum / n) / n;
        if (var < 0.0) var = 0.0;
        zmean = static_cast<float>(shift + sum / n);
        zstd = static_cast<float>(std::sqrt(var));
    } else {
        zmin = zmax = geosoft::BLANK;
    }
    ZMIN = zmin;
    ZMAX = zmax;
    ZMEAN = zmean;
    ZSTD = zstd;
    constexpr std::int64_t kIntMax = 2147483647;
    NDAT = static_cast<int>(std::min(ndat, kIntMax));
    NNULL = static_cast<int>(std::min(nnull, kIntMax));
    RGR(rgr::ZMIN) = ZMIN;
    RGR(rgr::ZMAX) = ZMAX;
    RGR(rgr::MEAN) = ZMEAN;
    RGR(rgr::STDDEV) = ZSTD;
}
