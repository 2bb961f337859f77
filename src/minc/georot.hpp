// Grid rotation, draping and per-value rotation: a Geosoft grid file
// resampled onto a new regular grid, every output node mapped back into the
// input and given a blank-aware bilinear value of the input nodes around it.
//
//   GEOROT       rotation about a centre, scaling and shift, 32-bit geometry
//   GEOSOFT_ROT  the same with 64-bit geometry and interpolation
//   GEODRAPE     a grid in height below a surface into elevation under a
//                profile fitted by a cubic spline
//   ROTGRD       unrotated output looked up in a rotated float grid, with
//                edge-pair and single-corner fallbacks
//
// The caller gives the geometry of both grids. Of the input's header only
// the element size (low 16 bits at byte 0: 2 for 16-bit integers, 4 for
// floats) and the row order (byte 16: 1 bottom row first, else top row first)
// are used; its column and row counts must equal NCI and NRI and the file
// must hold every node. A 16-bit value of -32767 reads as -1.0E32.
//
// Interpolation (GEOROT, GEOSOFT_ROT, GEODRAPE): with u, v the position in
// input cells (column, row from the bottom), a node is blank (-1.0E32) unless
// -1 < u < NCI and -1 < v < NRI. The anchor, input node (trunc u, trunc v),
// is copied when at or below -1.0E32. Otherwise the cell holding the anchor
// is used, moved one node inwards on the last column and the top row (its
// fractions then run from 1 to 2, extrapolating the last cell). A corner at or
// below -1.0E30 is missing: one missing corner is rebuilt as the fourth
// corner of the parallelogram through the other three, two or more give a
// blank.
//
// Output: a grid of the input's element type (16-bit values clamped to
// -32767..32766, truncated toward zero, blanks -32767), header with the
// caller's DATMIN and DATMAX, row J (from the bottom) stored at J - 1 when
// IDIR is 1 (row code 1), else at NRO - J (row code -2). GEOROT and GEODRAPE
// pause 10 ms after each row (plat::sleep_ms).
//
// Names: the input name ends before its first NUL when that stands at
// position 2 or later, otherwise at its last non-blank character; the output
// name follows the grid writer's rule ("outfile.grd" for a blank or
// one-character name). The output may not be the input file.
//
// IERR (status, last argument): 0, or one of the grid transforms' codes
// kGeoOpenFailed, kGeoReadFailed, kGeoUnsupported (element size other than 2
// or 4; for the float-only routines other than 4), kGeoCreateFailed,
// kGeoWriteFailed, or
constexpr int kGeoBadGeometry = -7;    // counts below 2 (input) or below 0 (output), counts that
                                       // differ from the input's header or exceed the file, a spacing
                                       // or scale of 0, or a value that is not finite
constexpr int kGeoSameFile = -8;       // the output name leads to the input file
constexpr int kGeoArrayTooSmall = -9;  // ZOUT shorter than NCO, profile arrays shorter than NUMDRAPE
constexpr int kGeoBadProfile = -10;    // GEODRAPE: fewer than 2 profile points, or positions that
                                       // do not increase
// After a failure no output file is left behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "minc/geotransform.hpp"
#include "platform/output.hpp"

// Which edition of GEOROT runs. Ipdgrids: the input is read as floats (only
// element size 4 is accepted) node by node from the file, the output is a
// float grid, there is no pause, and a node takes the bilinear value only
// when its anchor is neither on the last column nor on the top row and all
// four corners are above -1.0E30; otherwise it takes the anchor's value.
enum class GeorotEdition { Current, Ipdgrids };

// Output node (x, y) maps to input position
//   s = ((x - XORNEW) cos a - (y - YORNEW) sin a) / XSCALE + XOROLD
//   t = ((x - XORNEW) sin a + (y - YORNEW) cos a) / YSCALE + YOROLD
//   u = (s - XI) / DELXI, v = (t - YI) / DELYI
// with a = ROTANG degrees. ZOUT (at least NCO values) holds the last row on
// return. DVAL is not used. FINISH: when given, run on the written grid (its
// temporary) before it is put in place; a step that returns false fails the
// call with kGeoWriteFailed, leaving any earlier grid of the name as it was.
// INHANDLE: the input's handle when the caller holds it open (the gridder's
// work grid), read through it (INFILE then only names it); OUTHANDLE: a file
// the caller holds open, emptied and written through that handle instead of
// an output made under OUTFIL. Neither is opened by a name; -1: none.
void GEOROT(const std::string& INFILE, const std::string& OUTFIL, float DELXI, float DELYI, float XI, float YI,
            int NCI, int NRI, float DELXO, float DELYO, float XO, float YO, int NCO, int NRO, std::span<float> ZOUT,
            float ROTANG, float XORNEW, float YORNEW, float XOROLD, float YOROLD, float XSCALE, float YSCALE,
            int IDIR, float DVAL, float DATMIN, float DATMAX, int& IERR,
            GeorotEdition edition = GeorotEdition::Current, const plat::FinishStep& FINISH = {}, int INHANDLE = -1,
            int OUTHANDLE = -1);

void GEOSOFT_ROT(const std::string& INFILE, const std::string& OUTFIL, double DELXI, double DELYI, double XI,
                 double YI, int NCI, int NRI, double DELXO, double DELYO, double XO, double YO, int NCO, int NRO,
                 std::span<float> ZOUT, float ROTANG, double XORNEW, double YORNEW, double XOROLD, double YOROLD,
                 double XSCALE, double YSCALE, int IDIR, float DVAL, float DATMIN, float DATMAX, int& IERR);

// One input node, column IS and row IT (from 0, IT from the bottom): from
// ZINR4 or ZINI2 (by NBYT) when USEARRAY, otherwise read from the open input
// IGRID at 512 + (NCI * stored row + IS) * NBYT. IERR: 0; kGeoBadGeometry for
// a node outside the grid or arrays that do not hold it; kGeoReadFailed.
float GETROTVALUE(int IS, int IT, int NBYT, int INDIR, bool USEARRAY, int IGRID, int NCI, int NRI,
                  std::span<const float> ZINR4, std::span<const std::int16_t> ZINI2, int& IERR);

// Output node (x, z), x = XO + (I-1) DELXO, z = YO + (J-1) DELYO, takes the
// input at u = (x - XI) / DELXI, v = (z - surface(x) - YI) / DELYI, where the
// surface is the not-a-knot cubic spline through (DRAPES, DRAPET), held at
// the end elevations beyond the profile.
void GEODRAPE(const std::string& INFILE, const std::string& OUTFIL, float DELXI, float DELYI, float XI, float YI,
              int NCI, int NRI, float DELXO, float DELYO, float XO, float YO, int NCO, int NRO, int NUMDRAPE,
              std::span<const float> DRAPES, std::span<const float> DRAPET, int IDIR, float DVAL, float DATMIN,
              float DATMAX, int& IERR);

// ROTGRD: the input (NCO x NRO floats, spacings DELXI, DELYI, first node at
// (XO, YO) in cells along the rotated axes from the centre) looked up for an
// output of NCI x NRI floats at (XOI, YOI). An anchor inside the grid takes
// the bilinear value, else the first that applies of the bottom, top, left
// and right edge pairs, the first present corner (Z11, Z12, Z21, Z22), the
// anchor. An anchor on the last column or top row gives its own value; a
// missing one (below -1.0E30) takes its right neighbour on the top row, its
// upper neighbour on the last column. Every input value is read from the
// file. ZOUTW: not used, except in the ipdgrids edition, where it holds each
// row (at least NCI values; the last row on return). DVAL is not used.
void ROTGRD(const std::string& INFILE, const std::string& OUTFIL, float XO, float YO, int NCO, int NRO, float DELXI,
            float DELYI, float XOI, float YOI, int NCI, int NRI, std::span<float> ZOUTW, float ROTANG,
            float XORIGIN, float YORIGIN, int IDIR, float DVAL, float DATMIN, float DATMAX, int& IERR,
            GeorotEdition edition = GeorotEdition::Current);
