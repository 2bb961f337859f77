// The transverse Mercator conversion: the grid's worked cases, limits,
// statuses and setters. Meridian distances come from a numerical integral of
// the meridian radius, independent of the series under test; PROJ checks the
// series over whole zones (oracle test_projection_proj.py).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "projection/projection.hpp"

namespace {

// Meridian arc from the equator to lat (degrees) by Simpson's rule over the
// meridian radius a(1 - e2) / (1 - e2 sin^2)^1.5.
double meridian_arc(double a, double rf, double lat) {
    const double b = a - a / rf, e2 = (a * a - b * b) / (a * a);
    const double phi = lat * M_PI / 180.0;
    const int n = 4000;
    const double h = phi / n;
    auto rho = [&](double p) { return a * (1 - e2) / std::pow(1 - e2 * std::sin(p) * std::sin(p), 1.5); };
    double s = rho(0) + rho(phi);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * rho(i * h);
    return s * h / 3.0;
}

struct Fwd {
    int ierr = 0, zone = 0;
    double east = -1.0, north = -1.0;
};

Fwd forward(double lon, double lat, int zone, int iell = 1, int iprj = 1) {
    Fwd f;
    f.zone = zone;
    double grid[2] = {-1.0, -1.0}, geo[2] = {lon, lat};
    PRJCNV(-1, f.zone, iprj, iell, grid, geo, f.ierr);
    f.east = grid[0];
    f.north = grid[1];
    return f;
}

TEST(Projection, PointsOnACentralMeridian) {
    // On the central meridian the easting is the false easting exactly and
    // the northing the scaled meridian arc (plus the false northing south of
    // the equator); the series' arc agrees with the integral within 1 mm.
    struct Case { const char* what; int iell, iprj, zone; double lon, lat, a, rf, k0, fe, fn; } cases[] = {
        {"AMG zone 56", 1, 1, 56, 153.0, -27.0, 6378160.0, 298.25, 0.9996, 500000.0, 10000000.0},
        {"International 1924, zone 50", 2, 1, 50, 117.0, -33.5, 6378388.0, 297.0, 0.9996, 500000.0, 10000000.0},
        {"yard grid zone 1", 3, 3, 1, 116.0, -30.0, 6975449.33, 294.26, 1.0, 400000.0, 4915813.467},
        {"yard grid zone 3", 3, 3, 3, 126.0, -12.25, 6975449.33, 294.26, 1.0, 400000.0, 4915813.467},
    };
    for (const Case& c : cases) {
        const Fwd f = forward(c.lon, c.lat, c.zone, c.iell, c.iprj);
        EXPECT_EQ(f.ierr, 0) << c.what;
        EXPECT_EQ(f.east, c.fe) << c.what;
        EXPECT_NEAR(f.north, c.fn + c.k0 * meridian_arc(c.a, c.rf, c.lat), 1e-3) << c.what;
    }
    EXPECT_NEAR(forward(153.0, -27.0, 56).north, 7013554.4234, 5e-5);
}

TEST(Projection, ZoneFromLongitude) {
    struct Case { double lon; int zone; double cm; } cases[] = {
        {150.5, 56, 153.0}, {180.0, 61, 183.0}, {-180.0, 1, -177.0}, {150.0, 56, 153.0}, {149.99, 55, 147.0},
    };
    for (const Case& c : cases) {
        const Fwd f = forward(c.lon, -20.0, 0);
        EXPECT_EQ(f.ierr, 0) << c.lon;
        EXPECT_EQ(f.zone, c.zone) << c.lon;
        // The easting's sign follows the side of the zone's central meridian.
        if (c.lon < c.cm) {
            EXPECT_LT(f.east, 500000.0) << c.lon;
        }
    }
}

TEST(Projection, LimitsGiveStatusOneAndLeaveTheOutputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double lon, lat; int zone, ierr; } cases[] = {
        {150.0, 85.0, 56, 0},  {150.0, -85.0, 56, 0}, {150.0, 85.000001, 56, 1}, {150.0, -85.000001, 56, 1},
        {-180.0, -30.0, 0, 0}, {180.0001, -30.0, 0, 1}, {150.0, -30.0, 201, 1},  {150.0, -30.0, 200, 0},
        {nan, -30.0, 56, 1},   {150.0, nan, 56, 1},
    };
    for (const Case& c : cases) {
        const Fwd f = forward(c.lon, c.lat, c.zone);
        EXPECT_EQ(f.ierr, c.ierr) << c.lon << " " << c.lat << " zone " << c.zone;
        if (c.ierr != 0) {
            EXPECT_EQ(f.east, -1.0);
            EXPECT_EQ(f.north, -1.0);
        }
    }
    // A zone taken from a longitude west of the first strip is negative on
    // the yard grid (strips of 5 degrees from 113.5 E).
    EXPECT_EQ(forward(100.0, -30.0, 0, 3, 3).ierr, 1);
}

TEST(Projection, EquatorGetsNoFalseNorthing) {
    const Fwd f = forward(153.0, 0.0, 56);
    EXPECT_EQ(f.ierr, 0);
    EXPECT_EQ(f.east, 500000.0);
    EXPECT_EQ(f.north, 0.0);
}

TEST(Projection, RoundTripsThroughTheGrid) {
    for (int iell : {1, 2, 3}) {
        const int iprj = iell == 3 ? 3 : 1;
        const int zone = iell == 3 ? 2 : 55;
        const double cm = iell == 3 ? 121.0 : 147.0;
        for (double dlon : {-5.5, -2.0, 0.0, 0.75, 3.0, 5.9}) {
            for (double lat : {-0.5, -12.0, -37.8, -59.0}) {
                const Fwd f = forward(cm + dlon, lat, zone, iell, iprj);
                ASSERT_EQ(f.ierr, 0);
                int z = zone, ie = iell, ierr = -9;
                double grid[2] = {f.east, f.north}, geo[2] = {0.0, 0.0};
                PRJCNV(1, z, iprj, ie, grid, geo, ierr);
                EXPECT_EQ(ierr, 0);
                EXPECT_NEAR(geo[0], cm + dlon, 1e-8) << iell << " " << dlon << " " << lat;
                EXPECT_NEAR(geo[1], lat, 1e-8) << iell << " " << dlon << " " << lat;
            }
        }
    }
}

TEST(Projection, InverseStatuses) {
    int iell = 1;
    PRJSET(iell, 1);
    double lon = -1.0, lat = -1.0;
    int ierr = -9;
    GRID2LL(500000.0, 7000000.0, 0, "SH", lon, lat, ierr);
    EXPECT_EQ(ierr, 1);
    // A northing that is not a number never settles: status 3 after the
    // last correction, outputs untouched.
    GRID2LL(500000.0, std::numeric_limits<double>::quiet_NaN(), 56, "SH", lon, lat, ierr);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(lon, -1.0);
    EXPECT_EQ(lat, -1.0);
    GRID2LL(500000.0, 10000000.0, 56, "SH", lon, lat, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(lon, 153.0);
    EXPECT_NEAR(lat, 0.0, 1e-12);
}

TEST(Projection, BatchStatusIsTheLastOneSet) {
    // Geographic to grid: a failure stays reported after later successes.
    std::vector<double> geo = {150.0, -30.0, 150.0, -86.0, 151.0, -31.0}, grid(6, -1.0);
    int zone = 56, iell = 1, ierr = -9;
    PRJCNV(-3, zone, 1, iell, grid, geo, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(grid[0], -1.0);
    EXPECT_EQ(grid[2], -1.0);  // the failed point is not written
    EXPECT_NE(grid[4], -1.0);
    // Grid to geographic: each point resets it.
    std::vector<double> g2 = {500000.0, 7000000.0, 500000.0, 7100000.0}, l2(4, 0.0);
    int z0 = 0;
    PRJCNV(2, z0, 1, iell, g2, l2, ierr);
    EXPECT_EQ(ierr, 1);
    z0 = 56;
    PRJCNV(2, z0, 1, iell, g2, l2, ierr);
    EXPECT_EQ(ierr, 0);
    // Arrays shorter than the count: nothing converted.
    std::vector<double> shortgrid(2, -1.0);
    PRJCNV(-3, zone, 1, iell, shortgrid, geo, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(shortgrid[0], -1.0);
    // A count of 0 converts nothing and succeeds.
    PRJCNV(0, zone, 1, iell, shortgrid, geo, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST(Projection, SettersFillTheState) {
    int iell = 7;
    PRJSET(iell, 9);
    EXPECT_EQ(iell, 1);
    const PrjState& s = prj_state();
    EXPECT_EQ(s.a, 6378160.0);
    EXPECT_EQ(s.rf, 298.25);
    EXPECT_EQ(s.b, 6378160.0 - 6378160.0 / 298.25);
    EXPECT_NEAR(s.e2, 0.006694541855, 1e-12);
    EXPECT_EQ(s.cm1, -177.0);
    EXPECT_EQ(s.hemisphere, "SH");

    iell = 3;
    PRJSET(iell, 3);
    EXPECT_EQ(iell, 3);
    EXPECT_EQ(s.false_northing, 4915813.467);
    EXPECT_EQ(s.half_width, 2.5);

    PRJELL(6378137.0, 298.257223563);
    EXPECT_EQ(s.a, 6378137.0);
    EXPECT_EQ(s.rf, 294.26);  // the stored flattening stays
    EXPECT_NEAR(s.e2, 0.00669437999014, 1e-13);

    prj_state().east_west = 'W';
    PRJPAR(500000.0, 0.0, "NH", 0.9996, 6.0, 177.0);
    EXPECT_EQ(s.cm1, -177.0);
    EXPECT_EQ(s.hemisphere, "NH");
    EXPECT_EQ(s.half_width, 3.0);
    prj_state().east_west = 'E';
    PRJPAR(500000.0, 0.0, "XX", 0.9996, 6.0, -177.0);
    EXPECT_EQ(s.cm1, -177.0);
    EXPECT_EQ(s.hemisphere, "SH");
}

TEST(Projection, NorthernGridByDirectCalls) {
    // WGS 84 northern UTM set by hand: on zone 31's central meridian at
    // 45 N the northing is 0.9996 times the arc (no false northing), and the
    // inverse with hemisphere "NH" returns the point.
    PRJELL(6378137.0, 298.257223563);
    prj_state().east_west = 'E';
    PRJPAR(500000.0, 0.0, "NH", 0.9996, 6.0, -177.0);
    int zone = 31, ierr = 0;
    double east = 0.0, north = 0.0;
    LL2GRID(3.0, 45.0, zone, east, north, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(east, 500000.0);
    EXPECT_NEAR(north, 0.9996 * meridian_arc(6378137.0, 298.257223563, 45.0), 1e-3);
    double lon = 0.0, lat = 0.0;
    LL2GRID(5.5, 52.0, zone, east, north, ierr);
    GRID2LL(east, north, zone, "NH", lon, lat, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(lon, 5.5, 1e-9);
    EXPECT_NEAR(lat, 52.0, 1e-9);
}

TEST(Projection, Radii) {
    int iell = 1;
    PRJSET(iell, 1);
    const PrjState& s = prj_state();
    double rho = 0.0, nu = 0.0;
    PRJRAD(rho, nu, 0.0);
    EXPECT_DOUBLE_EQ(nu, s.a);
    EXPECT_DOUBLE_EQ(rho, s.a * (1 - s.e2));
    PRJRAD(rho, nu, 1.0);  // at the pole both radii are a^2 / b
    EXPECT_NEAR(nu, s.a * s.a / s.b, 1e-6);
    EXPECT_NEAR(rho, s.a * s.a / s.b, 1e-6);
    double m = 0.0;
    PRJMER(M_PI / 2.0, m);
    EXPECT_NEAR(m, meridian_arc(6378160.0, 298.25, 90.0), 1e-3);
}

}  // namespace
