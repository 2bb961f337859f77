/*
 * Resamples a grid under rotation. ROTGRD walks the output nodes row by row; for each node it
 * turns the node's offset from (XORIGIN, YORIGIN) through ROTANG degrees, scales it to input cells
 * and shifts it by (XO, YO), then has lookup sample the input there. Each finished row goes to
 * rotgrid::Output, and finish puts the grid in place only after every row is written. lookup reads
 * the input node by node through Input::at, which keeps the first read failure in IERR.
 */
#include <cmath>
#include <vector>

#include "minc/georot.hpp"
#include "minc/rotgrid.hpp"
#include "grid/geosoft.hpp"

namespace {

// ROTGRD's value of one node at input position (u, v) in cells: bilinear
// inside the grid with edge-pair and single-corner fallbacks, the anchor's
// own value (or its neighbour's) on the last column and the top row.
float lookup(rotgrid::Input& in, float u, float v, int& ierr) {
    // A position at or beyond -1, at or past the far edge, or NaN yields a blank.
    if (!rotgrid::inside(u, in.nci) || !rotgrid::inside(v, in.nri)) return geosoft::BLANK;
    const int is = static_cast<int>(u), it = static_cast<int>(v);
    const float ds = u - static_cast<float>(is), dt = v - static_cast<float>(it);
    const float z11 = in.at(is, it, ierr);
    auto present = [](float z) { return z > rotgrid::kMissing; };
    const bool last_col = is == in.nci - 1, top_row = it == in.nri - 1;
    // On the last column or top row there is no full cell. If the anchor is below kMissing, the
    // value is taken from the neighbour along the axis that still exists. At the top-right corner,
    // z11 is returned as it is.
    if (last_col || top_row) {
        if (z11 < rotgrid::kMissing) {
            if (top_row && !last_col) return in.at(is + 1, it, ierr);
            if (last_col && !top_row) return in.at(is, it + 1, ierr);
        }
        return z11;
    }
    const float z21 = in.at(is + 1, it, ierr), z12 = in.at(is, it + 1, ierr), z22 = in.at(is + 1, it + 1, ierr);
    const bool p11 = present(z11), p21 = present(z21), p12 = present(z12), p22 = present(z22);
    // With ds=0.25, dt=0.5 and corners z11=0, z21=4, z12=8, z22=12: sum1=1, sum2=9, and the result
    // is 5.
    if (p11 && p21 && p12 && p22) {
        const float sum1 = (1 - ds) * z11 + ds * z21;
        const float sum2 = (1 - ds) * z12 + ds * z22;
        return (1 - dt) * sum1 + dt * sum2;
    }
    // Fallbacks run in a fixed order: bottom pair, top pair, left pair, right pair, then any
    // single present corner. Otherwise the missing anchor is returned.
    if (p11 && p21) return (1 - ds) * z11 + ds * z21;
    if (p12 && p22) return (1 - ds) * z12 + ds * z22;
    if (p11 && p12) return (1 - dt) * z11 + dt * z12;
    if (p21 && p22) return (1 - dt) * z21 + dt * z22;
    if (p11) return z11;
    if (p12) return z12;
    if (p21) return z21;
    if (p22) return z22;
    return z11;
}

}  // namespace

void ROTGRD(const std::string& INFILE, const std::string& OUTFIL, float XO, float YO, int NCO, int NRO, float DELXI,
            float DELYI, float XOI, float YOI, int NCI, int NRI, std::span<float> ZOUTW, float ROTANG,
            float XORIGIN, float YORIGIN, int IDIR, float /*DVAL*/, float DATMIN, float DATMAX, int& IERR,
            GeorotEdition edition) {
    const bool finite = std::isfinite(XO) && std::isfinite(YO) && std::isfinite(XOI) && std::isfinite(YOI) &&
                        std::isfinite(ROTANG) && std::isfinite(XORIGIN) && std::isfinite(YORIGIN);
    // A zero spacing would divide by zero in the rotation below, and a non-finite one would spoil
    // every position.
    if (DELXI == 0 || DELYI == 0 || !std::isfinite(DELXI) || !std::isfinite(DELYI) || !finite || NCI < 0 ||
        NRI < 0) {
        IERR = kGeoBadGeometry;
        return;
    }
    const auto nci = static_cast<std::size_t>(NCI);
    // The Ipdgrids edition builds each row in the caller's ZOUTW, which must hold NCI values.
    // Other editions use a buffer of their own.
    const bool caller_row = edition == GeorotEdition::Ipdgrids;
    if (caller_row && ZOUTW.size() < nci) {
        IERR = kGeoArrayTooSmall;
        return;
    }
    const float theta = ROTANG * 3.1415925f / 180.0f;
    const float srot = std::sin(theta), crot = std::cos(theta);

    // The input has the output's spacings; every value is read from the file.
    rotgrid::Input in;
    // The input is opened with the output's column and row counts, without 16-bit support and
    // without holding it in memory.
    if ((IERR = in.open(INFILE, NCO, NRO, false, false)) != 0) return;
    rotgrid::Output out;
    const auto header = rotgrid::output_header(4, NCI, NRI, IDIR, DELXI, DELYI, XOI, YOI, DATMIN, DATMAX);
    if ((IERR = out.create(OUTFIL, in.name, header)) != 0) return;

    std::vector<float> own(caller_row ? 0 : nci);
    const std::span<float> row = caller_row ? ZOUTW.first(nci) : std::span<float>(own);
    for (int J = 1; J <= NRI; ++J) {
        const float y = YOI + static_cast<float>(J - 1) * DELYI;
        const float dy = y - YORIGIN;
        for (int I = 1; I <= NCI; ++I) {
            const float x = XOI + static_cast<float>(I - 1) * DELXI;
            const float dx = x - XORIGIN;
            // For example, ROTANG=90 gives srot=1 and crot≈0, so dx=2, dy=0 with unit spacings
            // yields s≈0, t=2.
            const float s = (dx * crot - dy * srot) / DELXI;
            const float t = (dx * srot + dy * crot) / DELYI;
            row[static_cast<std::size_t>(I - 1)] = lookup(in, s - XO, t - YO, IERR);
        }
        // A failed node read stops the run before a partial row is written.
        if (IERR != 0) return;
        if ((IERR = out.write_row(J, row)) != 0) return;
    }
    IERR = out.finish();
}
