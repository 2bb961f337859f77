// Geographic coordinates and zoned transverse Mercator grids (by default the
// Australian Map Grid on the Australian National Spheroid), through
// Redfearn's series.
//
// One projection state serves every entry: PRJSET selects an ellipsoid and a
// projection by code, PRJELL and PRJPAR set them by value, LL2GRID and
// GRID2LL convert one point with the state as it stands, and PRJCNV converts
// a batch after re-selecting the state by code. Angles are decimal degrees,
// lengths in the unit of the ellipsoid's axis.
//
// Statuses: 0 success; 1 a point outside the limits (|latitude| above 85,
// |longitude| above 180, zone above 200, a zone from longitude below 0, a
// grid zone of 0 or less); 3 a footpoint latitude that has not settled after
// 499 corrections; -2 (PRJCNV only) arrays too short for the points asked
// for, nothing converted. Nothing is written to the console.
#pragma once

#include <span>
#include <string>

// The shared projection state.
struct PrjState {
    double a = 0.0;   // semi-major axis
    double rf = 0.0;  // inverse flattening (PRJSET only)
    double b = 0.0;   // semi-minor axis
    double e2 = 0.0;  // eccentricity squared
    double false_easting = 0.0;
    double false_northing = 0.0;
    double k0 = 0.0;          // central scale factor
    double zone_width = 0.0;  // degrees
    double half_width = 0.0;  // degrees
    double cm1 = 0.0;         // central meridian of zone 1, degrees
    std::string hemisphere = "SH";  // "SH" or "NH"
    char east_west = ' ';           // "E" after every PRJCNV
};

// The one state of the program.
PrjState& prj_state();

// Degrees per radian, as the grid's published formulas use it.
inline constexpr double PRJ_DEG = 57.295779514;

// N > 0: |N| grid pairs (east, north) in GRID to geographic pairs (lon, lat)
// in GEO; N < 0: the other way; 0: nothing. Pairs are stored one after the
// other (2|N| values). IELL becomes 1 unless it is 2 or 3. IERR: the last
// status a conversion set (LL2GRID sets it only on failure).
void PRJCNV(int N, int& ZONE, int IPRJ, int& IELL, std::span<double> GRID, std::span<double> GEO, int& IERR);

// Ellipsoid 3 Clarke 1858 (yards), 2 International 1924, any other the
// Australian National Spheroid (code set to 1); projection 3 the yard grid,
// any other the Australian Map Grid.
void PRJSET(int& IELL, int IPRJ);

// Ellipsoid by axis and inverse flattening (the stored flattening stays).
void PRJELL(double A, double RF);

// Grid parameters; HEMI "NH" or else southern; CM1 is negated when the
// east/west flag holds 'W'.
void PRJPAR(double FE, double FN, const std::string& HEMI, double K0, double WIDTH, double CM1);

// Geographic to grid; ZONE 0 is replaced by the zone of the longitude.
// IERR is set to 1 on failure (EAST, NORTH unchanged), else left as it was.
void LL2GRID(double LON, double LAT, int& ZONE, double& EAST, double& NORTH, int& IERR);

// Grid to geographic; HEMI is the hemisphere of the point. IERR 0, 1 or 3;
// LON, LAT are written only on success.
void GRID2LL(double EAST, double NORTH, int ZONE, const std::string& HEMI, double& LON, double& LAT, int& IERR);

// Meridian (RHO) and prime-vertical (NU) radii of curvature at the latitude
// whose sine is SINPHI.
void PRJRAD(double& RHO, double& NU, double SINPHI);

// Meridian distance from the equator to latitude PHI (radians).
void PRJMER(double PHI, double& M);
