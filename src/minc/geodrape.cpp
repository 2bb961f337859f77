/*
 * Drapes an output grid along a profile curve. A cubic spline through the knots DRAPES with values
 * DRAPET gives the drape height at each output column. Each output node at column x and row
 * coordinate z is then sampled from the input grid at height z minus that drape height. The steps
 * run in order: validation, spline fit, input open, output create with header, rows written bottom
 * to top, then finish.
 */
#include <cmath>
#include <vector>

#include "minc/georot.hpp"
#include "minc/rotgrid.hpp"
#include "platform/entry.hpp"
#include "platform/system.hpp"
#include "spline/cubspl.hpp"

void GEODRAPE(const std::string& INFILE, const std::string& OUTFIL, float DELXI, float DELYI, float XI, float YI,
              int NCI, int NRI, float DELXO, float DELYO, float XO, float YO, int NCO, int NRO, int NUMDRAPE,
              std::span<const float> DRAPES, std::span<const float> DRAPET, int IDIR, float /*DVAL*/, float DATMIN,
              float DATMAX, int& IERR) {
    const bool finite = std::isfinite(XI) && std::isfinite(YI) && std::isfinite(DELXO) && std::isfinite(DELYO) &&
                        std::isfinite(XO) && std::isfinite(YO);
    // DELXI and DELYI divide the node coordinates below, so zero is rejected here. DELXO and DELYO
    // only need to be finite.
    if (DELXI == 0 || DELYI == 0 || !std::isfinite(DELXI) || !std::isfinite(DELYI) || !finite || NCO < 0 ||
        NRO < 0) {
        IERR = kGeoBadGeometry;
        return;
    }
    if (NUMDRAPE < 2) {
        IERR = kGeoBadProfile;
        return;
    }
    // Only the first NUMDRAPE entries of each profile span are read.
    if (DRAPES.size() < static_cast<std::size_t>(NUMDRAPE) || DRAPET.size() < static_cast<std::size_t>(NUMDRAPE)) {
        IERR = kGeoArrayTooSmall;
        return;
    }

    // The surface: the not-a-knot cubic spline through the profile, fitted in
    // double precision and evaluated once per output column.
    const auto np = static_cast<std::size_t>(NUMDRAPE);
    // Each knot owns four coefficient slots, and the fit starts from the knot value in the first
    // slot.
    std::vector<double> zknot(np), coeff(4 * np, 0.0);
    for (std::size_t i = 0; i < np; ++i) {
        zknot[i] = DRAPES[i];
        coeff[4 * i] = DRAPET[i];
        if (!std::isfinite(zknot[i]) || !std::isfinite(coeff[4 * i])) {
            IERR = kGeoBadProfile;
            return;
        }
    }
    int st = 0;
    CUBSPL(NUMDRAPE, zknot, coeff, 0, 0, st);
    if (st != 0) {
        IERR = kGeoBadProfile;
        return;
    }

    rotgrid::Input in;
    // The assignment inside the test returns any nonzero status from open unchanged as IERR.
    if ((IERR = in.open(INFILE, NCI, NRI, true, true)) != 0) return;
    rotgrid::Output out;
    const auto header = rotgrid::output_header(in.nbyt, NCO, NRO, IDIR, DELXO, DELYO, XO, YO, DATMIN, DATMAX);
    if ((IERR = out.create(OUTFIL, in.name, header)) != 0) return;

    const auto nco = static_cast<std::size_t>(NCO);
    std::vector<float> zdrape(nco), zout(nco);
    for (int I = 1; I <= NCO; ++I) {
        const float xc = XO + static_cast<float>(I - 1) * DELXO;
        zdrape[static_cast<std::size_t>(I - 1)] = static_cast<float>(CUBVAL(NUMDRAPE, zknot, coeff, xc));
    }
    for (int J = 1; J <= NRO; ++J) {
        const float z = YO + static_cast<float>(J - 1) * DELYO;
        for (int I = 1; I <= NCO; ++I) {
            const auto k = static_cast<std::size_t>(I - 1);
            const float x = XO + static_cast<float>(I - 1) * DELXO;
            // With z 10 and a drape height of 4, h is 6, which becomes the input row coordinate v
            // = (6 - YI) / DELYI.
            const float h = z - zdrape[k];
            const float u = (x - XI) / DELXI, v = (h - YI) / DELYI;
            zout[k] = rotgrid::blend<float>(in, u, v, true, IERR);
        }
        // IERR is only checked after the whole row has been sampled, so a row with a nonzero
        // status is never written.
        if (IERR != 0) return;
        if ((IERR = out.write_row(J, zout)) != 0) return;
        // Pauses for 10 milliseconds after each row that is written.
        plat::sleep_ms(10);
    }
    // The finishing status of the output becomes the call's result.
    IERR = out.finish();
}
