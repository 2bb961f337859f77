// The grid writer: one Geosoft binary grid (4-byte floats, 512-byte header)
// from the gridder's row spool or from a grid array, with the caller's null
// value turned into the blank -1.0E32, the gridder's logarithmic value
// transform undone, and the data minimum and maximum found, stored at bytes
// 160 and 164 and returned.
#pragma once

#include <span>
#include <string>

#include "platform/output.hpp"

// Row source IGRID:
//   > 0   the open byte-stream handle of a row spool (NC x NR floats from
//         byte 0, bottom row first); rewound, read, left open
//   0     G holds the grid column index first, the bottom row first
//   -1    the same layout with the top row first
//   < -1  G holds the grid row index first: node (column J, row I counted
//         from the bottom) is element (J-1)*NR + I, counting from 1
// IGLOG: 2 natural exponential, 3 inverse signed logarithm, else none.
// IDIR:  1 rows stored bottom row first (code 1), else top row first (-2).
// DATMIN, DATMAX: range of the values that are not DVAL, after the
//   back-transform; -1.0E32 for both when every node is blank.
//
// IERR (status, last argument): 0 on success, or
constexpr int kGeooutCreateFailed = -1;  // output file cannot be created
constexpr int kGeooutWriteFailed = -2;   // a seek, write or close of the output failed
constexpr int kGeooutSpoolFailed = -3;   // the spool cannot be rewound or holds fewer than NR rows
constexpr int kGeooutArrayTooSmall = -4; // G, ZS or GRID holds fewer values than needed
constexpr int kGeooutBadSize = -5;       // NC or NR negative
// After a failure the incomplete output file is removed and DATMIN and DATMAX
// hold -1.0E32.

// Which edition of the writer runs. Ipdgrids: the row is assembled in the
// caller's ZS (at least NC values, holding the last row written on return),
// and every negative IGRID selects the row-index-first array source (no
// top-row-first source).
enum class GeooutEdition { Current, Ipdgrids };

// OUTFIL: the name ends before its first NUL when that NUL stands at
// position 2 or later, otherwise at its last non-blank character; a name of
// at most one character becomes "outfile.grd".
// FINISH: when given, run on the written grid (its temporary) before it is
// put in place; a step that returns false fails the call with
// kGeooutWriteFailed, leaving any earlier grid of the name as it was.
void GEOOUT(int IGRID, const std::string& OUTFIL, std::span<float> ZS, int NC, int NR, std::span<const float> G,
            float XO, float YO, float DELX, float DELY, int IGLOG, int IDIR, float DVAL, float& DATMIN,
            float& DATMAX, int& IERR, GeooutEdition edition = GeooutEdition::Current,
            const plat::FinishStep& FINISH = {});

// The same grid written into a file the caller holds open for reading and
// writing on HANDLE (a work grid it made): the file is emptied and the grid
// written through that handle, never opened by a name, and left open.
// kGeooutCreateFailed for a handle that is not open or cannot be emptied;
// after a failure the file holds what was written.
void GEOOUT(int IGRID, int HANDLE, std::span<float> ZS, int NC, int NR, std::span<const float> G, float XO,
            float YO, float DELX, float DELY, int IGLOG, int IDIR, float DVAL, float& DATMIN, float& DATMAX,
            int& IERR, GeooutEdition edition = GeooutEdition::Current);

// The same rows, blanking, back-transform and range scan into GRID (NC x NR,
// column index first) instead of a file: GRID holds the rows in the order in
// which GEOOUT would store them. ZS, XO, YO, DELX and DELY are not used.
void GEOOUT_ARRAY(int IGRID, std::span<float> ZS, int NC, int NR, std::span<const float> G, float XO, float YO,
                  float DELX, float DELY, int IGLOG, int IDIR, float DVAL, float& DATMIN, float& DATMAX,
                  std::span<float> GRID, int& IERR);

// Output grid name rule of the writers (also used by the grid transforms):
// plat::name_to_nul_after_first, with "outfile.grd" for a name that is not
// cut at a NUL and has at most one character.
std::string geoout_name(const std::string& OUTFIL);
