// In-place operations on Geosoft float grid files.
//
//   GRDMODIFY  rewrites the spacings and the origin (bytes 20 to 51: column
//              spacing, row spacing, x of the first column, y of the bottom
//              row, as 8-byte reals) and leaves every other byte alone
//   GRDMSK2    blanks, with RGR(7), every node of the grid GSNAME that holds
//              data (above -1.0E30) where the mask grid GSMASK has no value:
//              the mask is read whole and sampled with GRDVAL at the grid's
//              nodes, row by row; rows north or south of the mask's extent
//              are left alone, and only changed rows are written back
//
// GRDMODIFY writes only into a Geosoft grid of uncompressed 4-byte reals
// stored by rows, as its own header says. GRDMSK2 reads of the grid's record
// IGR(6) (1: bottom row stored first; any other value: top row first),
// IGR(8), IGR(9), RGR(1) to RGR(7); of the mask's record IGRM(8), IGRM(9)
// (for reading it whole; they must equal IGRM(14), IGRM(15)), RGRM(1) to
// RGRM(4) and the slots GRDVAL reads. Both files must be such float grids
// of their records' sizes.
//
// Status IERR:
//    0  done
//   -1  a name is blank; GRDMSK2: the two extents do not overlap with a
//       positive width in x and y, or the sampler refused the mask (image
//       format code, fewer than 3 columns or rows), nothing blanked
//   -2  a file cannot be opened (GRDMSK2: the mask for reading, the grid for
//       reading and writing)
//   -3  a file is not such a float grid
//   -4  a read failed (GRDMSK2: the grid is untouched when the mask could
//       not be read; rows before a failed grid row may have been blanked)
//   -5  a write failed
#pragma once

#include <string_view>

#include "grid/grdhdr.hpp"

void GRDMODIFY(std::string_view GSNAME, double XO, double DELX, double YO, double DELY, int& IERR);

void GRDMSK2(std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::string_view GSMASK, const Igr& IGRM,
             const Rgr& RGRM, int& IERR);
