// Search-radius masking on the mask file: one 32-bit flag per node of the
// output grid plus a margin of IHWIND nodes on every side (0 no data near,
// 1 data node, 2 within the window of enough data nodes). The window is a
// square of IWINDW x IWINDW nodes, IWINDW the largest odd number not above
// IWIND. Each routine scans the mask row by row with a ring of IWINDW rows
// and running column and window sums, so every decision is taken on the
// flags as they stood when the routine began.
#pragma once

#include <cstdint>
#include <span>

#include "minc/context.hpp"

// RADREM: clears data flags with no other data flag in their window.
// NCOL: length of the row buffers MSUM and MOUT; MBUFF holds IWINDW rows.
// IERR: 0; 1 when a mask row cannot be read (the rest is left unchanged);
// -1013 buffers shorter than a mask row; -1014 window narrower than 3;
// minc_status::IO_FAIL when a row cannot be written back.
void RADREM(MincContext& C, int NP, int IMASK, int NCOL, int IWIND, std::span<std::int32_t> MSUM,
            std::span<std::int32_t> MOUT, std::span<std::int32_t> MBUFF, int& IERR);
// RADMSK: marks with 2 every unflagged node whose window holds at least NP
// (limited to 1 .. IWINDW^2) data flags. Same arguments and statuses.
void RADMSK(MincContext& C, int NP, int IMASK, int NCOL, int IWIND, std::span<std::int32_t> MSUM,
            std::span<std::int32_t> MOUT, std::span<std::int32_t> MBUFF, int& IERR);
// ROWMSK: reads mask row IROW (NC flags) into MASK; IERR 0, or 1 on failure.
void ROWMSK(MincContext& C, int NC, std::span<std::int32_t> MASK, int IROW, int IMASK, int& IERR);
// Mask size NC (columns) and NR (rows) from the mask file's header; false
// when it cannot be read.
bool minc_mask_size(int IMASK, int& NC, int& NR);

// TEMPLAT: copies NR rows of NC values from the row spool IGRID (from its
// current position) to ITEMP, setting to DVAL every node whose mask flag
// (mask column i + ISTART - 1, row j + JSTART - 1) equals IFLAG. Does nothing
// when the window does not fit the NCM x NRM mask. IERR: 0 or
// minc_status::IO_FAIL.
void TEMPLAT(MincContext& C, int ISTART, int JSTART, int IFLAG, float DVAL, int IMASK, std::span<std::int32_t> MARR,
             int NCM, int NRM, int IGRID, std::span<float> Z, int NC, int NR, int ITEMP, int& IERR);
