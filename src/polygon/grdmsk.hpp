// Blanking of a Geosoft float grid file, in place, outside or inside a polygon.
//
// GRDMSK reads the grid row by row, tests every node holding more than the
// blank value RGR(7) with INPOLY and sets it to RGR(7) when IFLAG plus the
// test's logical (true -1, false 0) equals 1: IFLAG 1 blanks the nodes
// outside the polygon, IFLAG 2 those inside (the boundary counts as inside),
// any other value none. Only changed rows are written back.
//
// The record must describe a Geosoft grid of uncompressed 4-byte reals stored
// by rows, bottom row first (IGR(6) = 1) or top row first (IGR(6) = -2):
// IGR(1) = 2, IGR(4) = 512, IGR(5) = 4, IGR(7) = 2, IGR(8), IGR(9), RGR(1),
// RGR(3), RGR(5), RGR(6), RGR(7).
//
// Status IERR:
//    0  done
//   -1  blank name
//   -2  the file cannot be opened for reading and writing
//   -3  the record does not describe such a grid
//   -4  a row could not be read whole; rows before it may have been blanked,
//       the row itself and those after it are untouched
//   -5  a changed row could not be written back
#pragma once

#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"

void GRDMSK(std::string_view NAME, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY,
            std::span<const double> POLY, float TOL, int& IERR);
