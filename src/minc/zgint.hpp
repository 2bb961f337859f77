// Block start values from the regional grid by piecewise bicubic
// interpolation.
#pragma once

#include <span>

struct MincContext;

// Fill ctx.ZG() (NC x NR of GPARM) with the regional grid interpolated to the
// block whose origin is (BXO, BYO) cells. Uses ctx.B() as the patch array.
// IERR is left untouched on success; otherwise -1005 (columns not covered),
// -1006 (rows not covered), -1007 (patch or block too large), -1008 (block
// begins before the patch), -1009 (block ends beyond it), -1011 (a piece does
// not fit the patch).
void ZGINT(MincContext& ctx, float BXO, float BYO, int& IERR);

// One regional cell's piece: the bicubic through the 4 x 4 regional nodes
// around cell (IGX, IGY) of the NC-column grid ZG, evaluated at NINT x NINT
// points spaced 1/NSUB cell from the cell's lower-left node, into ZINT
// (row by row). Nothing is written when the 4 x 4 nodes or ZINT lie outside
// the arrays.
void CELL3(int NINT, int NSUB, int IGX, int IGY, int NC, std::span<const float> ZG,
           std::span<float> ZINT);

// Copy A (MA x NA) into B (MB x NB) with A(1,1) at B(IB, JB). IERR 0, or
// -1011 when A does not fit (nothing copied).
void INSERT(int IB, int JB, std::span<const float> A, int MA, int NA, std::span<float> B, int MB,
            int NB, int& IERR);
