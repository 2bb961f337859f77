// Row access to binary grid files on a handle the caller opened.
//
//   GRDRDL  reads stored row NLINE of a Geosoft float grid
//   GRDWRL  writes stored row NLINE of a Geosoft float grid
//   DRVRDL  reads the x and y derivative record of row NLINE (shaded relief)
//   BYTRDL  reads up to three bands of row NLINE of a byte image
//           (ESRI BIL/BIP, PCIDSK PIXEL/LINE/BAND/FILE) as values 0..255
//
// Rows are numbered from 1 in stored order; the routines do not look at the
// file's row order. The handle's position moves; the caller closes it.
//
// Status IERR:
//    0  done
//   -1  a seek, read or write failed or transferred fewer bytes than a row
//   -2  NLINE outside 1..IGR(15)
//   -3  the record does not describe a file this routine reads (GRDRDL and
//       GRDWRL: Geosoft grid of uncompressed 4-byte reals stored by rows;
//       BYTRDL: format 4, 5 or 6 of 8-bit samples), or its sizes are unusable
//   -4  a caller's array is shorter than a row
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "grid/grdhdr.hpp"

void GRDRDL(int LGRSFL, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<float> ZARR, int& IERR);
void GRDWRL(int LGRSFL, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<const float> ZARR, int& IERR);
void DRVRDL(int IDUN, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<std::int16_t> LINEX,
            std::span<std::int16_t> LINEY, int& IERR);
void BYTRDL(int IDUN, const Igr& IGR, const Rgr& RGR, int NLINE, int IX, int IY, int IZ,
            std::span<std::int16_t> LINEX, std::span<std::int16_t> LINEY, std::span<std::int16_t> LINEZ,
            int& IERR);

namespace grdrow {

// Byte offset of the first stored value of a Geosoft grid.
inline constexpr std::int64_t kGeosoftHeader = 512;

// True when the record describes a file that the float-grid routines (rows,
// histograms, statistics, masking) can read directly: a Geosoft grid in its
// ordinary layout (data at byte 512) of uncompressed 4-byte reals, stored row
// by row, with at least one column and one row in IGR(8) and IGR(9).
bool geosoft_float_rows(const Igr& IGR);

// The file name inside a blank-padded text: cut before the first NUL, then
// trailing blanks removed. Empty when the text is blank or starts with a NUL.
std::string grid_file_name(std::string_view text);

}  // namespace grdrow
