// Histograms, colour-equalisation tables and statistics of a grid file.
//
//   GRDHST     4096-bin histogram of a sample of at most 513 x 513 nodes over
//              RGR(14)..RGR(15); when no range is given, the header's value
//              range narrowed in up to three passes (plus up to ten passes for
//              a pile of equal values at one end) so that about HCLIP percent
//              of the counted samples lie beyond each end.
//   GRDCUMHST  the same with its own narrowing rule, and the equalised colour
//              index 1..4096 of each bin in CUMCELL.
//   GRDSTAT    minimum, maximum, mean and population standard deviation of
//              every valid node, also stored in RGR(10)..RGR(13).
//
// The file is a Geosoft grid of uncompressed 4-byte reals stored by rows
// (512-byte header, IGR(8) values per row, IGR(9) rows); the routines open
// and close it by name (GRDHST also reads one the caller holds open). A
// value at or below -1.0E30, or not a number, is null.
//
// Status IERR:
//    0  done
//   -1  blank name, a record that does not describe such a grid (image
//       formats, compressed grids, other formats or layouts), or, for the
//       histograms, an unusable range
//   -2  histograms: fewer than 2 columns or 2 rows
//   -3  the file cannot be opened
//   -4  a row could not be read whole (file shorter than its header says)
//   -5  CELL or CUMCELL holds fewer than 4096 entries
// After a failure the histogram routines leave CELL all zero; GRDSTAT leaves
// its outputs and the record unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"

inline constexpr int kHistBins = 4096;

void GRDHST(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL,
            int& IERR);
// GRDHST for a grid the caller holds open for reading on handle LGRSFL (a
// grid it is making): read through that handle (whose position moves),
// never opened by name, and left open (-3 for a handle that is not open).
void GRDHST(int LGRSFL, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL, int& IERR);
void GRDCUMHST(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float HCLIP, std::span<std::int32_t> CELL,
               std::span<std::int32_t> CUMCELL, int& IERR);
void GRDSTAT(std::string_view GSNAME, const Igr& IGR, Rgr& RGR, float& ZMIN, float& ZMAX, float& ZMEAN,
             float& ZSTD, int& NDAT, int& NNULL, int& IERR);
