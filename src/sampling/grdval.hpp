// Values of a Geosoft float grid at arbitrary points.
//
//   GRDVAL     biquadratic interpolation in the 3 x 3 block of nodes around
//              each point; where some of the nine nodes are blank, the
//              partial-neighbourhood rules (nbrules.hpp) give the value
//   GRDVALD    the same for points given in double precision
//   BICUBIC_GRID_INTERPOLATION
//              cubic convolution (Catmull-Rom) over the 4 x 4 nodes around
//              each point, blank nodes filled from their row neighbours
//
// Node values come from the file GSNAME (IMEM = 0) or from ZGRID, which holds
// the grid's values in file order (columns fastest, stored rows in file
// order). The geometry always comes from the record: IGR(6) row order (-2
// top row first, any other value bottom row first), IGR(14), IGR(15)
// columns and rows, RGR(17) to RGR(22) the x of the first and last column,
// the y of the bottom and top row and the spacings. A point is sampled when
// it lies within half a cell of the outermost nodes; a point without a value
// gets -1.0E32. A node below -1.0E30 is blank.
//
// GRDVAL and GRDVALD: |NPTS| points; a negative NPTS selects log mode (the
// block is interpolated in log10, blank-free nodes of 0 or less entering as
// -8, and the result is raised back to a power of 10). A point within 0.001
// cell of its nearest node returns that node's value as stored (log mode:
// log10 of it when positive, else none); a blank nearest node gives none.
//
// In file mode the file must be a Geosoft grid of uncompressed 4-byte reals
// stored by rows with IGR(14) x IGR(15) values, as its own header says; it
// is read a node or a block row at a time with positioned reads.
//
// Status IERR (Z is left untouched for -1 by name and -5, otherwise every
// point without a value holds -1.0E32 and on a failure all of them do):
//    0  done
//   -1  GSNAME blank or beginning with NUL; GRDVAL/GRDVALD only: IGR(1) is
//       4, 5 or 6 (image formats), or the grid has fewer than 3 columns or
//       3 rows
//   -2  the file cannot be opened
//   -3  the file is not such a float grid (header, sizes or length)
//   -4  a read failed
//   -5  an array is shorter than the call needs: X, Y or Z shorter than the
//       number of points, ZGRID (memory mode) shorter than the grid
#pragma once

#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"

void GRDVAL(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::span<const float> ZGRID,
            int NPTS, std::span<const float> X, std::span<const float> Y, std::span<float> Z, int& IERR);
void GRDVALD(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::span<const float> ZGRID,
             int NPTS, std::span<const double> X, std::span<const double> Y, std::span<float> Z, int& IERR);

// NX and NY are the columns and rows of ZGRID; nodes outside them count as
// beyond the grid in both modes (for a consistent call they equal IGR(14)
// and IGR(15)). NPTS of 0 or less samples nothing. The format code is not
// examined in memory mode.
void BICUBIC_GRID_INTERPOLATION(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, int NX, int NY,
                                std::span<const float> ZGRID, int NPTS, std::span<const float> X,
                                std::span<const float> Y, std::span<float> Z, int& IERR);
