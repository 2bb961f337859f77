// Radial clipping of the marked mask to the outline of the data.
//
// For every row the leftmost and rightmost data node, for every column the
// lowest and highest (each data node's reach spread to the neighbouring rows
// and columns) give extents; the outline they form is walked in four sides
// (bottom, right, top, left), dents narrower than the half window are
// straightened, gaps up to the half window are bridged along a circle of that
// radius and wider gaps opened; then every flag outside its row's or its
// column's (widened) extent is cleared.
#pragma once

#include <cstdint>
#include <span>

#include "minc/context.hpp"

// RADCLP: IMASK the mask file; NCOL, NROW not used (the sizes come from the
// mask header); IWIND the window width; MAXBUF the outline capacity in points.
// Work arrays: MOUT (one mask row), LRIND (2*NR), UDIND (2*NC), MBUFF
// (2*MAXBUF). XO, YO, DEL are not used. IERR: 0; minc_status::BAD_ARGS when
// a work array is too small for the mask (nothing changed);
// minc_status::IO_FAIL when a mask row cannot be read or written.
void RADCLP(MincContext& C, int IMASK, int NCOL, int NROW, int IWIND, int MAXBUF, std::span<std::int32_t> MOUT,
            std::span<std::int32_t> LRIND, std::span<std::int32_t> UDIND, std::span<std::int32_t> MBUFF, float XO,
            float YO, float DEL, int& IERR);
