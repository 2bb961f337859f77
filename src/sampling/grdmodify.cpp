/*
 * Edits a grid file in place: GRDMODIFY overwrites four 8-byte reals of the header, and GRDMSK2
 * blanks data nodes where a mask grid holds no value. Both open their files through
 * open_float_grid, so a file must pass its size check before any byte is written. GRDMSK2 first
 * reads the whole mask into memory. It then samples that copy with GRDVAL along each grid row and
 * rewrites only the rows it changed.
 */
#include "sampling/grdmodify.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "sampling/floatgrid.hpp"
#include "sampling/grdval.hpp"

namespace {
// Also reported when closing the grid fails after writing, since a failed close may leave the
// changes unsaved.
constexpr int kWriteFailed = -5;
}

void GRDMODIFY(std::string_view GSNAME, double XO, double DELX, double YO, double DELY, int& IERR) {
    IERR = 0;
    const std::string name = plat::name_to_nul_trimmed(GSNAME);
    if (name.empty()) {
        IERR = -1;
        return;
    }
    // The grid's own header gives its sizes; the file must hold them.
    std::int32_t head[5] = {};
    {
        plat::ByteFile probe = plat::ByteFile::open(name, plat::Access::Read);
        if (!probe.is_open()) {
            IERR = sampling::kCannotOpen;
            return;
        }
        // A file shorter than 20 bytes gives -3 before any write is tried.
        if (!probe.read_at(0, head, sizeof head)) {
            IERR = sampling::kNotFloatGrid;
            return;
        }
    }
    grdrow::FloatRows grid;
    // The third and fourth integers of the file's own header are passed as the column and row
    // counts, so the length check tests the file against its own sizes.
    IERR = sampling::open_float_grid(grid, name, plat::Access::ReadWrite, head[2], head[3]);
    if (IERR != 0) return;
    // The values go out in the order DELX, DELY, XO, YO, one 8-byte real each, from offset DE.
    std::array<unsigned char, 32> bytes{};
    geosoft::put_f64(bytes, 0, DELX);
    geosoft::put_f64(bytes, 8, DELY);
    geosoft::put_f64(bytes, 16, XO);
    geosoft::put_f64(bytes, 24, YO);
    if (!plat::write_at(grid.handle(), geosoft::off::DE, bytes.data(), bytes.size()) || !grid.close())
        IERR = kWriteFailed;
}

void GRDMSK2(std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::string_view GSMASK, const Igr& IGRM,
             const Rgr& RGRM, int& IERR) {
    IERR = 0;
    const std::string name = plat::name_to_nul_trimmed(GSNAME);
    const std::string mask_name = plat::name_to_nul_trimmed(GSMASK);
    if (name.empty() || mask_name.empty()) {
        IERR = -1;
        return;
    }
    // Extents that only touch fail too, since the tests use >= and <=.
    if (RGR(1) >= RGRM(2) || RGR(2) <= RGRM(1) || RGR(3) >= RGRM(4) || RGR(4) <= RGRM(3)) {
        IERR = -1;
        return;
    }

    // The mask, whole, in file order.
    // The copy in memory has IGRM(8) columns and the sampler addresses it
    // with IGRM(14): the two counts must agree.
    const std::int64_t mnx = IGRM(igr::NCOLS), mny = IGRM(igr::NROWS);
    if (mnx != IGRM(igr::STORED_NCOLS) || mny != IGRM(igr::STORED_NROWS)) {
        IERR = sampling::kNotFloatGrid;
        return;
    }
    std::vector<float> mask;
    {
        grdrow::FloatRows m;
        IERR = sampling::open_float_grid(m, mask_name, plat::Access::Read, mnx, mny);
        if (IERR != 0) return;
        mask.resize(static_cast<std::size_t>(mnx * mny));
        if (!plat::read_at(m.handle(), grdrow::kGeosoftHeader, mask.data(), mask.size() * sizeof(float))) {
            IERR = sampling::kReadFailed;
            return;
        }
    }

    const std::int64_t nx = IGR(igr::NCOLS), ny = IGR(igr::NROWS);
    grdrow::FloatRows grid;
    IERR = sampling::open_float_grid(grid, name, plat::Access::ReadWrite, nx, ny);
    if (IERR != 0) return;

    std::vector<float> x(static_cast<std::size_t>(nx)), y(x.size()), sampled(x.size());
    // With RGR(1) = 100 and RGR(5) = 2, the node x values run 100, 102, 104 and so on.
    for (std::size_t m = 0; m < x.size(); ++m) x[m] = static_cast<float>(m) * RGR(5) + RGR(1);
    for (std::int64_t s = 0; s < ny; ++s) {
        // With ny = 5 and a record whose IGR(6) is not 1, file row 0 is the top row, so it gets y
        // = 4 RGR(6) + RGR(3).
        const float row_y = static_cast<float>(IGR(igr::SCAN_SENSE) == 1 ? s : ny - 1 - s) * RGR(6) + RGR(3);
        // The negated test also skips a row whose y is NaN.
        if (!(RGRM(3) <= row_y && row_y <= RGRM(4))) continue;
        std::fill(y.begin(), y.end(), row_y);
        GRDVAL(1, mask_name, IGRM, RGRM, mask, static_cast<int>(nx), x, y, sampled, IERR);
        // A status of -1 skips this row without reading it, and any lower status ends the call.
        if (IERR < -1) return;
        if (IERR != 0) continue;
        if (!grid.read(s + 1)) {
            IERR = sampling::kReadFailed;
            return;
        }
        std::vector<float>& row = grid.row();
        bool changed = false;
        for (std::size_t m = 0; m < row.size(); ++m) {
            // Nodes that are already blank are left as they are, so a row is written back only
            // when a data node becomes blank.
            if (sampled[m] < -1.0E30f && row[m] > -1.0E30f) {
                row[m] = RGR(7);
                changed = true;
            }
        }
        if (changed && !grid.write(s + 1)) {
            IERR = kWriteFailed;
            return;
        }
    }
    if (!grid.close()) IERR = kWriteFailed;
}
