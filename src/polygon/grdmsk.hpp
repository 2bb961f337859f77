// Blanking of a Geosoft float grid file, in place, outside or inside a polygon.
//
// GRDMSK reads the grid row by row, tests every node holding more than the
// blank value RGR(7) with INPOLY (all nodes of a row at once, through
// InpolyRows: the same answers, at a cost that grows with the nodes plus the
// edges rather than their product) and sets it to RGR(7) when IFLAG plus the
// test's logical (true -1, false 0) equals 1: IFLAG 1 blanks the nodes
// outside the polygon, IFLAG 2 those inside (the boundary counts as inside),
// any other value none. Only changed rows are written back.
//
// GRDMSK reads only IGR(6), IGR(8), IGR(9), RGR(1), RGR(3), RGR(5), RGR(6)
// and RGR(7), so a record built by hand with just these serves (IGR(6) = 1:
// the first stored row is the bottom row; any other value: the top row).
// The file must be a Geosoft grid of uncompressed 4-byte reals stored by
// rows, as its own 512-byte header says (element size 4, value kind 2,
// IGR(8) values in each of IGR(9) rows, scan sense 1 when IGR(6) = 1 and -2
// otherwise).
//
// Status IERR:
//    0  done
//   -1  blank name
//   -2  the file cannot be opened for reading and writing
//   -3  the file's header or the record does not describe such a grid
//   -4  a row could not be read whole; rows before it may have been blanked,
//       the row itself and those after it are untouched
//   -5  a changed row could not be written back
#pragma once

#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"

void GRDMSK(std::string_view NAME, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY,
            std::span<const double> POLY, float TOL, int& IERR);

// The same for a grid the caller holds open for reading and writing on
// handle LGRSFL (a grid it is making): the grid is read and written through
// that handle, never opened by name, and left open for the caller to close
// (IERR -2 for a handle that is not open; -5 only for a row not written).
void GRDMSK(int LGRSFL, const Igr& IGR, const Rgr& RGR, int IFLAG, int NPOLY, std::span<const double> POLY,
            float TOL, int& IERR);
