#include "polygon/grdmsk.hpp"

#include <string>
#include <vector>

#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "polygon/polygon.hpp"

void GRDMSK(std::string_view NAME, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY,
            std::span<const double> POLY, float TOL, int& IERR) {
    IERR = 0;
    const std::string name = grdrow::grid_file_name(NAME);
    if (name.empty()) { IERR = -1; return; }
    const int sense = IGR(igr::SCAN_SENSE);
    if (!grdrow::geosoft_float_rows(IGR) || (sense != 1 && sense != -2)) { IERR = -3; return; }

    plat::ByteFile file = plat::ByteFile::open(name, plat::Access::ReadWrite);
    if (!file.is_open()) { IERR = -2; return; }
    if (IFLAG != 1 && IFLAG != 2) return;  // nothing can be blanked

    const std::int64_t nx = IGR(igr::NCOLS), ny = IGR(igr::NROWS);
    const float blank = RGR(rgr::BLANK);
    const std::size_t row_bytes = static_cast<std::size_t>(nx) * sizeof(float);

    // Refuse a file shorter than its rows before sizing the row buffer.
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(nx * 4, ny, &bytes) || file.size() - grdrow::kGeosoftHeader < bytes) {
        IERR = -4;
        return;
    }
    std::vector<float> row(static_cast<std::size_t>(nx));

    for (std::int64_t r = 1; r <= ny; ++r) {
        const std::int64_t offset = grdrow::kGeosoftHeader + (r - 1) * nx * 4;
        if (file.seek(offset) != offset || !file.read_exact(row.data(), row_bytes)) { IERR = -4; return; }
        // Node coordinates in single precision; k counts rows from the bottom.
        const std::int64_t k = (sense == 1) ? r - 1 : ny - r;
        const float y = static_cast<float>(k) * RGR(rgr::DY) + RGR(rgr::YMIN);
        bool changed = false;
        for (std::int64_t c = 1; c <= nx; ++c) {
            float& v = row[static_cast<std::size_t>(c - 1)];
            if (!(v > blank)) continue;  // blank already (or below): not tested
            const float x = static_cast<float>(c - 1) * RGR(rgr::DX) + RGR(rgr::XMIN);
            if (IFLAG + INPOLY(x, y, NPOLY, POLY, TOL) == 1) {
                v = blank;
                changed = true;
            }
        }
        if (changed && (file.seek(offset) != offset || !file.write_all(row.data(), row_bytes))) {
            IERR = -5;
            return;
        }
    }
    if (!file.close()) IERR = -5;
}
