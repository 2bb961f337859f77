#include "polygon/grdmsk.hpp"

#include <string>
#include <vector>

#include "grid/grdrow.hpp"
#include "platform/names.hpp"
#include "polygon/polygon.hpp"

namespace {

// The mask over the grid that OPEN makes ready (by name, or on the caller's
// handle), with the status it gives.
template <typename Open>
void mask_grid(Open open, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY, std::span<const double> POLY,
               float TOL, int& IERR) {
    IERR = 0;
    const std::int64_t nx = IGR(igr::NCOLS), ny = IGR(igr::NROWS);
    const int sense = IGR(igr::SCAN_SENSE);
    if (nx < 1 || ny < 1) { IERR = -3; return; }

    grdrow::FloatRows grid;
    switch (open(grid, nx, ny)) {
        case grdrow::FloatRows::Status::Ok: break;
        case grdrow::FloatRows::Status::CannotOpen: IERR = -2; return;
        case grdrow::FloatRows::Status::ShortFile: IERR = -4; return;
    }
    // The record may be built by hand with only the slots read here; the
    // file's own header tells whether this routine can read it, and must
    // store its rows in the order that IGR(6) gives.
    int file_sense = 0;
    if (!grid.header_matches(nx, ny, file_sense) || (sense == 1) != (file_sense == 1)) {
        IERR = -3;
        return;
    }
    if (IFLAG != 1 && IFLAG != 2) return;  // nothing can be blanked

    const float blank = RGR(rgr::BLANK);
    // Node x in single precision, the same for every row; each row's nodes
    // are tested together.
    std::vector<double> xs(static_cast<std::size_t>(nx));
    for (std::int64_t c = 1; c <= nx; ++c) {
        const float x = static_cast<float>(c - 1) * RGR(rgr::DX) + RGR(rgr::XMIN);
        xs[static_cast<std::size_t>(c - 1)] = x;
    }
    std::vector<logical32> in(xs.size());
    InpolyRows poly(NPOLY, POLY, TOL);
    std::vector<float>& row = grid.row();
    for (std::int64_t r = 1; r <= ny; ++r) {
        if (!grid.read(r)) { IERR = -4; return; }
        // Node y in single precision; k counts rows from the bottom.
        const std::int64_t k = (sense == 1) ? r - 1 : ny - r;
        const float y = static_cast<float>(k) * RGR(rgr::DY) + RGR(rgr::YMIN);
        poly.line(y, xs, in);
        bool changed = false;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            float& v = row[c];
            if (!(v > blank)) continue;  // blank already (or below): not tested
            if (IFLAG + in[c] == 1) {
                v = blank;
                changed = true;
            }
        }
        if (changed && !grid.write(r)) { IERR = -5; return; }
    }
    if (!grid.close()) IERR = -5;
}

}  // namespace

void GRDMSK(std::string_view NAME, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY,
            std::span<const double> POLY, float TOL, int& IERR) {
    IERR = 0;
    const std::string name = plat::name_to_nul_trimmed(NAME);
    if (name.empty()) { IERR = -1; return; }
    mask_grid([&](grdrow::FloatRows& grid, std::int64_t nx, std::int64_t ny) {
        return grid.open(name, plat::Access::ReadWrite, nx, ny);
    }, IGR, RGR, IFLAG, NPOLY, POLY, TOL, IERR);
}

void GRDMSK(int LGRSFL, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY, std::span<const double> POLY,
            float TOL, int& IERR) {
    mask_grid([&](grdrow::FloatRows& grid, std::int64_t nx, std::int64_t ny) { return grid.use(LGRSFL, nx, ny); },
              IGR, RGR, IFLAG, NPOLY, POLY, TOL, IERR);
}
