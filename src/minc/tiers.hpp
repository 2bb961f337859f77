// Tier and block control: the fine grid is solved in overlapping blocks,
// tiers from the bottom, sections from the left. Each block starts from the
// regional grid, takes its data constraints and the edge values of its solved
// left and lower neighbours, is filled and relaxed; after each tier the blocks
// are cut into full-width rows appended to the row spool (and, when blanking
// by radius, into 0/1 data-flag rows of the mask file).
//
// Block (I, J) has its origin at BXO = (I-1)*(NC-LAP), BYO = (J-1)*(NR-LAP)
// cells; its columns NC-LAP+1 .. NC-LAP+3 are the next section's columns 1..3,
// its rows NR-LAP+1 .. NR-LAP+3 the next tier's rows 1..3.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "minc/context.hpp"

// PCONTL: solves every block and writes the NRO rows of NCO values of the
// working grid to the row spool, bottom row first. NG: words of a block record
// (NC*NR). IERR: 0, the first negative status of a block (Parts of the
// solver), -1003/-1004 for a damaged chain, or minc_status::IO_FAIL.
void PCONTL(MincContext& C, int NCO, int NRO, int NG, std::span<float> ZG, int NPB3, std::span<float> XYZ, int& IERR);

// ICONTL: solves block (NS, NT) and stores it (and its data codes when
// IHWIND > 0) in the block-solution file; writes its log line.
void ICONTL(MincContext& C, int NS, int NT, int IHWIND, float BXO, float BYO, std::span<float> XYZ, int NPB3,
            int& IERR);

// CONTIN: places the saved edge values of the left (ZL) and lower (ZB)
// neighbours on the block and fixes the two outer lines of each.
void CONTIN(MincContext& C, int NS, int NT, int NC, int NR);

// ASSEMB: cuts tier NT's blocks into rows of NCOUT values. IHWIND = 0: grid
// rows appended to the spool IGRID (real view Z, buffer ZW); IHWIND > 0: data
// flag rows written to the mask file (integer view MARR, buffer MW). NMAX is
// the number of rows the buffer holds. NS and ILOGF are not used.
void ASSEMB(MincContext& C, int NC, int NR, std::span<float> Z, std::span<std::int32_t> MARR, int NCOUT, int NMAX,
            std::span<float> ZW, std::span<std::int32_t> MW, int NS, int NT, int IHWIND, int ISUBG, int IGRID,
            int IMASK, int ILOGF, int& IERR);

// PADROW: writes NROW empty mask rows of NC flags after row JROW.
void PADROW(MincContext& C, int NROW, int& JROW, int IMASK, int NC, std::span<std::int32_t> M, int& IERR);

// Follows the chain of data-block records of block (NS, NT), calling
// fn(points, np) for every record with points. IERR: 0, -1003 (record number
// outside 1..MAXREC or a chain that loops), -1004 (count above the record's
// capacity or negative), minc_status::IO_FAIL (record cannot be read).
void minc_follow_chain(MincContext& C, int NS, int NT, std::span<float> XYZ, int NPB3, int& IERR,
                       const std::function<void(int)>& fn);
