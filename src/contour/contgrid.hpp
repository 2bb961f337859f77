// The contouring entry point: contour lines of the converted grid for a list
// of levels, written as a contour file.
#pragma once

#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"

namespace contgrid {
// Statuses of CONTGRID besides 0 and those of the run scan (CONTSEG).
inline constexpr int kCannotOpen = -1;   // output not creatable (or an input of the run), or converted
                                         // grid not readable
inline constexpr int kWriteFailed = -3;  // a record of the contour file could not be written
inline constexpr int kNoMemory = -4;     // the grid and its tables do not fit in memory
}  // namespace contgrid

// Writes the contour file OUTPUT for the NLEV levels of LEVELS, traced through
// the converted grid GRID (the single-precision grid with the top row first
// that GRDRDG writes; IGR and RGR as GRDRDG left them). Levels are taken in
// list order: the first level above the grid's padded maximum ends the list,
// and levels at or below the floor LEVELS(1) - 0.1 |LEVELS(1)| - 1, or below
// the padded minimum, are skipped. A name ends at its first NUL or its last
// non-blank character.
//
// Returns 0, contgrid::kCannotOpen, kWriteFailed, kNoMemory or the negative
// status of the run scan. The contour file is written beside its name and
// put in place only when complete: on any failure nothing of it is left, and
// a file that stood under OUTPUT before stays as it was.
int CONTGRID(std::string_view GRID, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
             std::span<const float> LEVELS);
// The same over a converted grid the caller holds open for reading on handle
// LGRSFL (a work grid it made, grdrdg::convert_to_handle): read through that
// handle, never opened by a name, and left open (kCannotOpen for a handle
// that is not open).
int CONTGRID(int LGRSFL, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
             std::span<const float> LEVELS);

namespace contgrid {
// CONTGRID over a converted grid held in memory (VALUES: IGR(8) x IGR(9)
// values, top row first, as grdrdg::convert_to_memory gives them): the same
// contour file and statuses, without reading a grid file.
int contour_values(std::span<const float> VALUES, const Igr& IGR, const Rgr& RGR, std::string_view OUTPUT, int NLEV,
                   std::span<const float> LEVELS);
}  // namespace contgrid
