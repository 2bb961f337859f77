/*
 * Converts between geographic coordinates and a zoned transverse Mercator grid by series in the
 * longitude offset from a zone's central meridian. Every entry point reads or writes one static
 * PrjState: PRJSET, PRJELL and PRJPAR fill it, and LL2GRID and GRID2LL use PRJRAD and PRJMER for
 * the radii and the meridian distance. PRJCNV re-selects the state with PRJSET before looping over
 * points, so values set through PRJELL or PRJPAR are lost on the next batch call.
 */
#include "projection/projection.hpp"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// The footpoint iteration stops once a correction falls to this many units
// (a single-precision constant widened to double).
constexpr double kFootTol = static_cast<double>(0.01f);
// The limit is checked before each correction, so pass 500 returns status 3 after 499 corrections.
constexpr int kFootPasses = 500;

// b = a(1 - 1/rf) and e2 = (a² - b²)/a²; for a = 6378160 and rf = 298.25, f ≈ 0.0033529 and e2 ≈
// 2f - f² ≈ 0.0066945.
void set_ellipsoid(PrjState& s, double a, double rf) {
    s.a = a;
    s.b = a - a / rf;
    s.e2 = (s.a * s.a - s.b * s.b) / (s.a * s.a);
}

}  // namespace

PrjState& prj_state() {
    static PrjState state;
    return state;
}

void PRJSET(int& IELL, int IPRJ) {
    PrjState& s = prj_state();
    if (IELL == 3) {
        s.rf = 294.26;
        set_ellipsoid(s, 6975449.33, s.rf);  // Clarke 1858, yards
    } else if (IELL == 2) {
        s.rf = 297.0;
        set_ellipsoid(s, 6378388.0, s.rf);  // International 1924
    } else {
        IELL = 1;
        s.rf = 298.25;
        set_ellipsoid(s, 6378160.0, s.rf);  // Australian National Spheroid
    }
    if (IPRJ == 3) {
        s.false_easting = 400000.0;
        s.false_northing = 4915813.467;
        s.k0 = 1.0;
        s.zone_width = 5.0;
        s.half_width = 2.5;
        s.cm1 = 116.0;
    } else {
        s.false_easting = 500000.0;
        s.false_northing = 10000000.0;
        s.k0 = 0.9996;
        s.zone_width = 6.0;
        s.half_width = 3.0;
        s.cm1 = -177.0;
    }
    s.hemisphere = "SH";
}

void PRJELL(double A, double RF) { set_ellipsoid(prj_state(), A, RF); }

void PRJPAR(double FE, double FN, const std::string& HEMI, double K0, double WIDTH, double CM1) {
    PrjState& s = prj_state();
    s.false_easting = FE;
    s.false_northing = FN;
    s.hemisphere = HEMI == "NH" ? "NH" : "SH";
    s.k0 = K0;
    s.zone_width = WIDTH;
    s.half_width = WIDTH * 0.5;
    // The sign rule reads east_west as last stored; PRJCNV stores 'E', after which CM1 is taken as
    // given.
    s.cm1 = s.east_west == 'W' ? -CM1 : CM1;
}

void PRJRAD(double& RHO, double& NU, double SINPHI) {
    const PrjState& s = prj_state();
    // NU = a/w and RHO = a(1 - e2)/w³ with w = sqrt(1 - e2 sin²φ); at the equator NU = a and RHO =
    // a(1 - e2).
    const double w2 = 1.0 - s.e2 * SINPHI * SINPHI;
    NU = s.a / std::sqrt(w2);
    RHO = (1.0 - s.e2) * NU / w2;
}

void PRJMER(double PHI, double& M) {
    const PrjState& s = prj_state();
    const double e2 = s.e2, e4 = e2 * e2, e6 = e4 * e2;
    const double a0 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    const double a2 = (3.0 / 8.0) * (e2 + e4 / 4.0 + 15.0 * e6 / 128.0);
    const double a4 = (15.0 / 256.0) * (e4 + 3.0 * e6 / 4.0);
    const double a6 = 35.0 * e6 / 3072.0;
    // A series in even powers of e up to e6; every sine term vanishes at φ = 0, so M is 0 at the
    // equator.
    M = s.a * (a0 * PHI - a2 * std::sin(2.0 * PHI) + a4 * std::sin(4.0 * PHI) - a6 * std::sin(6.0 * PHI));
}

void LL2GRID(double LON, double LAT, int& ZONE, double& EAST, double& NORTH, int& IERR) {
    const PrjState& s = prj_state();
    // Written as negated comparisons so that a NaN fails too.
    if (!(std::fabs(LAT) <= 85.0) || !(std::fabs(LON) <= 180.0) || ZONE > 200) {
        IERR = 1;
        return;
    }
    if (ZONE == 0) {
        // Zone from longitude: with the default grid (cm1 -177, width 6, half 3), longitude 147
        // gives trunc(327 / 6) + 1 = 55.
        const int zone = static_cast<int>(std::trunc((LON - s.cm1 + s.half_width) / s.zone_width)) + 1;
        if (zone < 0) {
            IERR = 1;
            return;
        }
        // The derived zone is written back, so a caller looping over points keeps it for the rest
        // of the batch.
        ZONE = zone;
    }
    // Offset from the zone's central meridian cm1 + (ZONE - 1) width, in radians; 147 in zone 55
    // lies on -177 + 54 × 6 = 147, giving 0.
    const double omega = (LON - s.cm1 - (ZONE - 1) * s.zone_width) / PRJ_DEG;
    const double phi = LAT / PRJ_DEG;

    const double sinphi = std::sin(phi), q = std::cos(phi);
    double rho = 0.0, nu = 0.0, m = 0.0;
    PRJRAD(rho, nu, sinphi);
    PRJMER(phi, m);
    const double psi = (1.0 - s.e2 * sinphi * sinphi) / (1.0 - s.e2);
    const double t = sinphi / q;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;
    const double w2q2 = omega * omega * q * q, w4q4 = w2q2 * w2q2, w6q6 = w4q4 * w2q2;

    const double east = nu * omega * q *
                        (1.0 + (w2q2 / 6.0) * (psi - t2) +
                         (w4q4 / 120.0) * (4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (1.0 + 8.0 * t2) - 2.0 * psi * t2 + t4) +
                         (w6q6 / 5040.0) * (61.0 - 479.0 * t2 + 179.0 * t4 - t6));
    const double north =
        m + (nu * sinphi * q * omega * omega / 2.0) *
                (1.0 + (w2q2 / 12.0) * (4.0 * psi2 + psi - t2) +
                 (w4q4 / 360.0) * (8.0 * psi4 * (11.0 - 24.0 * t2) - 28.0 * psi3 * (1.0 - 6.0 * t2) +
                                   psi2 * (1.0 - 32.0 * t2) - 2.0 * psi * t2 + t4) +
                 (w6q6 / 20160.0) * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6));

    // False easting always applies. False northing applies only for a southern latitude on a
    // southern grid (added) or a northern latitude on a northern grid (subtracted), and never at
    // the equator.
    EAST = s.k0 * east + s.false_easting;
    NORTH = s.k0 * north;
    if (s.hemisphere == "SH" && phi < 0.0) NORTH += s.false_northing;
    else if (s.hemisphere == "NH" && phi > 0.0) NORTH -= s.false_northing;
}

void GRID2LL(double EAST, double NORTH, int ZONE, const std::string& HEMI, double& LON, double& LAT, int& IERR) {
    const PrjState& s = prj_state();
    IERR = 0;
    if (ZONE <= 0) {
        IERR = 1;
        return;
    }
    const double e = EAST - s.false_easting;
    double n = NORTH;
    // Reverses LL2GRID's false northing, keyed on the point's HEMI and the state's hemisphere;
    // when the two differ, n is used as it stands.
    if (HEMI == "NH" && s.hemisphere == "NH") n += s.false_northing;
    else if (HEMI != "NH" && s.hemisphere != "NH") n -= s.false_northing;
    n /= s.k0;

    // Footpoint latitude: the latitude whose meridian distance is n, by
    // repeated correction with the meridian radius.
    double fp = n / s.b, sinfp = 0.0, rho = 0.0, nu = 0.0;
    for (int pass = 1;; ++pass) {
        sinfp = std::sin(fp);
        if (pass == kFootPasses) {
            IERR = 3;
            return;
        }
        double m = 0.0;
        PRJMER(fp, m);
        const double d = n - m;
        PRJRAD(rho, nu, sinfp);
        fp += d / rho;
        // The test uses d from before this pass's correction, so at exit sinfp, rho and nu belong
        // to the latitude just before the final step, which moved it by at most kFootTol/RHO.
        if (std::fabs(d) <= kFootTol) break;
    }

    const double sec = 1.0 / std::cos(fp);
    const double t = sec * sinfp;
    const double psi = nu / rho;
    const double k02 = s.k0 * s.k0;
    const double x2 = e * e / (nu * nu * k02), x4 = x2 * x2, x6 = x4 * x2;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;

    const double phi =
        fp - (t * e * e / (2.0 * rho * nu * k02)) *
                 (1.0 - (x2 / 12.0) * (12.0 * t2 + 9.0 * psi * (1.0 - t2) - 4.0 * psi2) +
                  (x4 / 360.0) * (360.0 * t4 + 180.0 * psi * t2 * (5.0 - 3.0 * t2) +
                                  15.0 * psi2 * (15.0 - 98.0 * t2 + 15.0 * t4) + 8.0 * psi4 * (11.0 - 24.0 * t2) -
                                  12.0 * psi3 * (21.0 - 71.0 * t2)) -
                  (x6 / 20160.0) * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6));
    const double omega =
        (sec * e / (s.k0 * nu)) *
        (1.0 - (x2 / 6.0) * (psi + 2.0 * t2) +
         (x4 / 120.0) * (-4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (9.0 - 68.0 * t2) + 72.0 * psi * t2 + 24.0 * t4) -
         (x6 / 5040.0) * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6));

    LON = s.cm1 + (ZONE - 1) * s.zone_width + PRJ_DEG * omega;
    LAT = PRJ_DEG * phi;
}

void PRJCNV(int N, int& ZONE, int IPRJ, int& IELL, std::span<double> GRID, std::span<double> GEO, int& IERR) {
    PrjState& s = prj_state();
    s.east_west = 'E';
    IERR = 0;
    PRJSET(IELL, IPRJ);
    const std::size_t n = static_cast<std::size_t>(std::llabs(static_cast<long long>(N)));
    // Checked before any point is converted, so short arrays leave every point unconverted, though
    // PRJSET has already reset the state.
    if (GRID.size() < 2 * n || GEO.size() < 2 * n) {
        IERR = -2;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double& east = GRID[2 * i];
        double& north = GRID[2 * i + 1];
        double& lon = GEO[2 * i];
        double& lat = GEO[2 * i + 1];
        // ZONE is shared across points. GRID2LL sets IERR on every call, so only the last point's
        // status survives. LL2GRID only ever sets 1, so one failure in that direction persists
        // after the reset to 0 above.
        if (N > 0)
            GRID2LL(east, north, ZONE, "SH", lon, lat, IERR);
        else
            LL2GRID(lon, lat, ZONE, east, north, IERR);
    }
}
