// Work files of the gridder: the record routines through which the stages
// read and write them (their names are taken with SCRNAME, platform/scratch).
//
// Layouts (little-endian 32-bit words, no headers of the platform):
//   GRID_ROW_SPOOL  NRO rows of NCO reals, bottom row first, from byte 0.
//   mask file       records of IMLEN words; record 1 the header (MXCQ, MXRQ,
//                   1, x of node 1, DEL, y of row 1, DEL), record r+1 mask
//                   row r: one unused word, then MXCQ int32 flags.
//   block file      records of ISLEN = NC*NR words: record I the solved block
//                   of section I of the tier in progress, record NSEC+I its
//                   node codes.
// Record offsets are 64-bit. Every routine reports a failed seek, read or
// write through its trailing status (minc_status::IO_FAIL).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "minc/context.hpp"

// ROWIO: writes the N values of Z at the file's current position.
void ROWIO(int IGRID, int N, std::span<const float> Z, int& IERR);

// ROWDA: IOP = 0 writes mask row IROW from IZ (a leading 0 word, then the N
// flags); any other IOP reads it into IZ. The record is IROW + 1, at byte
// IROW*IMLEN*4. IERR: 0; 1 when the row cannot be read in full (IZ is left as
// it was); minc_status::IO_FAIL for a failed seek or write or N > IMLEN - 1.
void ROWDA(MincContext& C, int IMASK, int N, std::span<std::int32_t> IZ, int IOP, int IROW, int& IERR);

// WRBLK: writes N words at the start of record ILOC of the block-solution file.
void WRBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<const float> MARR, int& IERR);
void WRBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<const std::int32_t> MARR, int& IERR);

// Reads N words of record ILOC of the block-solution file into MARR
// (minc_status::IO_FAIL when it cannot be read in full).
void RDBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<float> MARR, int& IERR);
void RDBLK(MincContext& C, int ISUBG, int ILOC, int N, std::span<std::int32_t> MARR, int& IERR);

// MSKOUT: writes the window of the mask starting at column ISTART, row JSTART
// as NR rows of NC reals at the current position of ITEMP. Does nothing when
// the window does not fit the NCM x NRM mask. IFLAG and DVAL are not used.
void MSKOUT(MincContext& C, int ISTART, int JSTART, int IFLAG, float DVAL, int IMASK, std::span<std::int32_t> MARR,
            int NCM, int NRM, std::span<float> Z, int NC, int NR, int ITEMP, int& IERR);
