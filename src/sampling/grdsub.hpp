// Sub-grids and resampled grids cut out of a Geosoft float grid file.
//
//   GRDSUB     copies a rectangle of whole nodes into a new grid file
//   GRDRESAMP  the same rectangle, copied when the new spacings equal the
//              input's, otherwise sampled with GRDVALD at the new spacings
//
// The rectangle: an x window is given when XMIN < XMAX, a y window when
// YMIN < YMAX (YMIN = YMAX counts as given when the x window is). A given
// window is snapped to the node at or west (south) of each bound; an absent
// one becomes the extent of the values above -1.0E30 inside the other
// window, and XMIN/XMAX or YMIN/YMAX return its node coordinates. The
// rectangle must hold at least 5 columns and 5 rows.
//
// The record: IGR(6) row order (-2 top row first, any other value bottom
// row first), IGR(14), IGR(15) columns and rows, RGR(1) and RGR(3) the first
// column's x and the bottom row's y, RGR(5), RGR(6) the spacings, RGR(7) the
// blank value (for the statistics); GRDRESAMP's sampling also reads the
// slots GRDVAL reads. The input must be a Geosoft grid of uncompressed 4-byte
// reals stored by rows with IGR(14) x IGR(15) values, as its own header says.
//
// The output: a Geosoft float grid in the input's row order; origin computed
// in double precision; rotation, base and multiplier copied from the input's
// header; the count, minimum and maximum of the values that differ from
// RGR(7) by more than 0.1 when the minimum is below the maximum (else 0 and
// -1.0E32).
//
// Status IERR:
//    0  the output was written
//   -1  a name is blank; the rectangle has fewer than 5 columns or rows;
//       GRDRESAMP: DXNEW or DYNEW is not positive or leaves no column or
//       row, or the sampler refused the record (image format code), in
//       which case the output holds only blanks
//   -2  the input cannot be opened
//   -3  the input is not such a float grid
//   -4  a read of the input failed
//   -5  the output cannot be created or written
//   -6  the output names the input file itself (also through another path
//       or a link); the input is left as it was
// On -2 to -6 no output is left behind.
#pragma once

#include <string_view>

#include "grid/grdhdr.hpp"

void GRDSUB(std::string_view INFILE, const Igr& IGR, const Rgr& RGR, std::string_view OUTFIL, float& XMIN,
            float& XMAX, float& YMIN, float& YMAX, int& IERR);

void GRDRESAMP(std::string_view INFILE, const Igr& IGR, const Rgr& RGR, std::string_view OUTFIL, float& XMIN,
               float& XMAX, float DXNEW, float& YMIN, float& YMAX, float DYNEW, int& IERR);
