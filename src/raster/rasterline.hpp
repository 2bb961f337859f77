// Raster scan lines: up to three grids turned into an image or a resampled
// grid one output row at a time, from the top.
//
//   GENERATE_GRID_LINE  the values of the line at Y: sampled directly from
//       the grids of GRDSEL (the first grid in slot order with data at a
//       pixel gives its value; image style 6 takes second values from the
//       other grids into T_WORK), interpolated from one grid with
//       INTERP_GRID_LINE (INTERP = 1 and ILOOP = 1), or, for ILOOP = 2, a
//       shaded-relief intensity 0..1 from the grids' derivative files
//   INTERP_GRID_LINE  one grid interpolated along y = YVAL from the 3 x 3
//       nodes around each pixel: biquadratic where all nine hold data,
//       otherwise the first applicable rule of a fixed list (along the row
//       or column, bilinear cells, triangles, means of outer nodes)
//   WRITE_GRID_LINE  writes a line in one of the output forms: 1 binary by
//       cell type (0 reals, optionally byte-reversed in place; 1 16-bit
//       little-endian integers; 2 bytes), 2 reals, 8 reals framed by 32-bit
//       record lengths, 7 CHARGRID data lines, 3/4/9 text in runs of 5
//       values, 10 XYZ text; any other form writes nothing
//
// The records: IGR and RGR hold the header records of grids 1 to 3 (index
// 0 to 2); grid G is used through GRDSEL. A grid's first stored row is its
// top row. Handles are the caller's; nothing is opened or closed here.
//
// Work area IMAGE_RBUFF: four slots of equal length L = size / 4; a grid row
// of n values needs n <= L - 1. raster_work_size() gives the size for the
// widest grid of a set of records. I_VEC needs one element per grid column
// and I2BUFF two rows of the widest grid (x derivatives, then y).
//
// IMAGE_ERR: 0, the status of a row read that failed (GRDRDL, DRVRDL: -1 a
// read failed, -2 row outside the grid, -3 not a float grid), or -4 when a
// caller's array is too short for the line or a grid row. A grid whose row
// could not be read contributes nothing to the line (interpolation: its
// rows count as blank).
//
// Shaded relief: derivative codes d > 0 become table indices trunc(d / 4)
// into SUN_SX (from 0); an index outside the table leaves the pixel empty.
// Slope components are limited to -1..1; where both reach magnitude 1 the
// surface normal takes its diagonal limit. A sun inclination that leaves
// no intensity range (180 degrees) gives intensity 0.
//
// WRITE_GRID_LINE status IERR (nothing is written unless it is 0):
//    0  written
//   -1  a write failed
//   -2  form 7: DZHIST is not a positive number
//   -3  form 7: a level lies outside the code range 0..262,143
//   -4  S_WORK is shorter than OUTPUT_NX
// Cell types 1 and 2 saturate: values beyond -32768..32767 (0..255) take
// the nearest end, a NaN gives 0; the blank -1.0E32 becomes -32768 (0).
#pragma once

#include <cstdint>
#include <span>

#include "grid/grdhdr.hpp"

// Size of IMAGE_RBUFF for the grids of the records (4 slots of the widest
// row plus one).
std::size_t raster_work_size(std::span<const Igr> IGR);

void GENERATE_GRID_LINE(int IMAGE_STYLE, int INTERP, float XMIN, float XMAX, float DX, int NX, float Y, int ILOOP,
                        int& JCURRENT, int FIRST_GRID, float OUTPUT_ZNULL, float SUN_AZIMUTH, float SUN_INCLINATION,
                        std::span<const float> SUN_SX, std::span<const Igr> IGR, std::span<const Rgr> RGR,
                        std::span<const int> GRDSEL, std::span<int> IMAGE_CELL, std::span<std::int16_t> I2BUFF,
                        std::span<int> I_VEC, std::span<float> IMAGE_RBUFF, std::span<float> S_WORK,
                        std::span<float> T_WORK, std::span<const float> GRID_VIEW, std::span<const int> IMAGE_HANDLE,
                        std::span<const int> DERIV_HANDLE, std::span<const float> IMAGE_BASE_OFFSET, int& IMAGE_ERR);

// X0, X1, NXS, OUTPUT_DX and DERIV_HANDLE are accepted and not used; pixel
// i lies at OUTPUT_XMIN + (i - 1) DXS. GRDINTX receives the blank line when
// YVAL lies outside the grid; it may be the same array as S_WORK.
void INTERP_GRID_LINE(int ISELG, int& JCURRENT, float X0, float X1, float DXS, int NXS, float YVAL,
                      std::span<float> GRDINTX, std::span<const Igr> IGR, std::span<const Rgr> RGR, int OUTPUT_NX,
                      float OUTPUT_XMIN, float OUTPUT_DX, float OUTPUT_ZNULL, std::span<const int> IMAGE_HANDLE,
                      std::span<const int> DERIV_HANDLE, std::span<float> S_WORK, std::span<float> IMAGE_RBUFF,
                      std::span<int> I_VEC, int& IMAGE_ERR);

void WRITE_GRID_LINE(int OUTPUT_GRID_FORMAT, int FILOUT, float Y, int JLOOP, int ILOOP, int& NUMVALID, int OUTPUT_NX,
                     float OUTPUT_XMIN, float OUTPUT_DX, float OUTPUT_ZNULL, float OUTPUT_ZMIN, float OUTPUT_ZMAX,
                     float DZHIST, std::span<float> S_WORK, int CELTYP, bool OUTPUT_UNIX_GRID, bool IMAGE_CLIP_NULL,
                     int& IERR);
