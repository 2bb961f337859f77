// Grid format recognition: find which of the grid formats a file holds, read
// its header and fill the grid header record.
//
// The routines open and always close the file themselves, print nothing and
// report every failure in IERR (0 on success, a negative code otherwise; the
// codes are in grid/formats/table.hpp). On every return, failures included,
// RGR(17..22) and IGR(14), IGR(15) hold copies of the geometry and counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grid/formats/format.hpp"
#include "grid/grdhdr.hpp"

// GRID: the grid file name; a NUL ends it, otherwise it ends at its last
// non-blank character. For formats 5, 6 and 18 the header is read from the
// ".hdr" side file beside it. IGR(1) may carry a format code to use when
// neither the extension nor the content identifies the file.
void GRDRDH(std::string_view GRID, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR);

// The same for a grid the caller holds open for reading on handle LGRSFL
// (a grid it is making): its content decides its format, as for a name
// without a known extension, and its header is read through the handle
// (whose position moves), never by name. A format whose header is read
// from a side file gives kErrNoSideFile, a handle that is not open (or
// a Surfer text grid, read by name) kErrShortFile.
void GRDRDH(int LGRSFL, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR);

// The same with a double-precision RGR.
void READ_GRID_HEADER(std::string_view GRID, Igr& IGR, Rgr8& RGR, Pixstr& PIXSTR, int& IERR);

// The contouring program's edition: formats 1 to 11 only, its own test order
// and readers; the program reports a failure itself.
void GRDRDH_ISOLINE(std::string_view GRID, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR);

// The files other than GRID itself that reading a grid of format CODE
// (IGR(1) as recognition left it) opens: the ".hdr" side file of formats 5
// and 6 (and 18 in the current edition), the data file of an ER Mapper
// header (when one exists). Empty for the formats that keep header and
// values in the one file. A run registers them as inputs with the grid.
std::vector<std::string> grid_companion_files(std::string_view GRID, int CODE, GrdEdition edition);

// A fixed character buffer is taken whole, up to its first NUL or its last
// non-blank character; a buffer without a NUL is never read past its end.
template <std::size_t N>
void GRDRDH(const char (&GRID)[N], Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR) {
    GRDRDH(std::string_view(GRID, N), IGR, RGR, PIXSTR, IERR);
}
template <std::size_t N>
void READ_GRID_HEADER(const char (&GRID)[N], Igr& IGR, Rgr8& RGR, Pixstr& PIXSTR, int& IERR) {
    READ_GRID_HEADER(std::string_view(GRID, N), IGR, RGR, PIXSTR, IERR);
}
template <std::size_t N>
void GRDRDH_ISOLINE(const char (&GRID)[N], Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR) {
    GRDRDH_ISOLINE(std::string_view(GRID, N), IGR, RGR, PIXSTR, IERR);
}

// The one implementation behind the three entry points.
template <typename Real>
void grdrdh_edition(std::string_view GRID, Igr& IGR, RgrT<Real>& RGR, Pixstr& PIXSTR, int& IERR,
                    GrdEdition edition);
