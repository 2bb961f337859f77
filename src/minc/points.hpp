// Point input of the gridder: the range pass over the rotated points and the
// sort of the points into chains of data-block records, one chain per block.
//
// MINC_DATA_FILE: headerless records of 2 + NZ little-endian reals (x, y,
// channels 1..NZ). A last record cut short is dropped. A point whose x, y or
// channel value is not finite is skipped, as is one whose value equals DVAL
// (and, in the sort, one below -1.0E30).
//
// Data-block file: records of IRLEN = NPB3 + 2 words: link to the block's next
// record (0 ends the chain), point count, NPB3 words of (gx, gy, z) triplets.
// Records 1..NSEC*NTIER are the chain heads, block (section i, tier j) at
// record (j-1)*NSEC + i.
#pragma once

#include <span>

#include "minc/context.hpp"

// Rotated cell coordinates of a world point (x', y'): rotated about
// (XORIG, YORIG) when ROTANG is not 0, then divided by XSCALE, YSCALE.
void minc_rotate_point(const MincContext& C, float x, float y, float& xr, float& yr);

// Value transform: IGLOG 2 natural logarithm (false for z <= 0), 3 signed
// logarithm (ln v + 1 above 1, -1 - ln(-v) below -1), others none.
bool minc_transform(int IGLOG, float& z);

// RNGDAT: smallest and largest rotated cell x and y of the usable points of
// the open point file (read from its start). An empty range comes back as
// XMIN = YMIN = 1.0E32 > XMAX = YMAX = -1.0E32. IERR: 0, or
// minc_status::IO_FAIL on a read error, minc_status::BAD_ARGS for a channel
// outside 1..NZ. LURAND and ZA are not used.
void RNGDAT(MincContext& C, int IDATA, int LURAND, std::span<float> ZA, int NZ, int IGLOG, float& XMIN, float& XMAX,
            float& YMIN, float& YMAX, int& IERR);
// RNGARR: the same over DATA((NZ+2) x NPTS).
void RNGARR(MincContext& C, int NPTS, std::span<const float> DATA, int NZ, int IGLOG, float& XMIN, float& XMAX,
            float& YMIN, float& YMAX, int& IERR);

// SEQDAT: sorts the points of the open point file into the data-block file
// LURAND (padded grid node 1 at (XO, YO), spacing DEL), copying points near a
// block border into the overlapping blocks to the left, below and below-left.
// A point that single precision lets past the first or last block (far
// coordinates) goes to that end block alone.
// DMIN, DMAX: the smallest and largest usable channel value read (before the
// transform, inside the grid or not). Sets FMT.MAXREC. IERR: left as the
// caller set it, -1002 when no point falls inside the padded grid,
// minc_status::IO_FAIL on a file error, minc_status::BAD_ARGS for an
// unusable record size or channel.
void SEQDAT(MincContext& C, int IDATA, int LURAND, float DEL, float XO, float YO, int NPB3, std::span<float> ZA,
            int NZ, int IGLOG, float& DMIN, float& DMAX, int& IERR);
// SEQARR: the same over DATA((NZ+2) x NPTS).
void SEQARR(MincContext& C, int NPTS, std::span<const float> DATA, int LURAND, float DEL, float XO, float YO,
            int NPB3, std::span<float> ZA, int NZ, int IGLOG, float& DMIN, float& DMAX, int& IERR);

// WRBLK2: writes record IREC of the data-block file: link NEXT, count NDP and
// NXYZ words of XYZ, at byte (IREC-1)*IRLEN*4. IERR 0 or minc_status::IO_FAIL.
void WRBLK2(MincContext& C, int LURAND, int IREC, int NEXT, int NDP, int NXYZ, std::span<const float> XYZ,
            int& IERR);
