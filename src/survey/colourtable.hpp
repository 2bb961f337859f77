// Histogram colour tables (".hst" files) beside a grid: the low and high ends
// of a value range and 4096 table entries, one per equal interval of the
// range. An equalised table spreads the grid's nodes evenly over the colour
// steps; a flat table (every entry 1) maps a fixed range linearly.
//
// File layout, little-endian, 16,394 bytes:
//   0   int16    1
//   2   float32  low end
//   6   float32  high end
//   10  4096 x int32 entries
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace survey {

inline constexpr int HST_ENTRIES = 4096;
inline constexpr std::size_t HST_FILE_BYTES = 2 + 4 + 4 + 4 * HST_ENTRIES;

struct ColourTable {
    float low = 0.0f;
    float high = 0.0f;
    std::vector<std::int32_t> entries = std::vector<std::int32_t>(HST_ENTRIES, 1);
};

// Status of the table routines.
inline constexpr int HST_OK = 0;
inline constexpr int HST_HEADER_FAILED = -1;     // GRDRDH could not read the grid's header
inline constexpr int HST_HISTOGRAM_FAILED = -2;  // GRDHST failed
inline constexpr int HST_WRITE_FAILED = -3;      // the table file could not be written whole

// Equalisation of a 4096-bin histogram: the end bins take no part, the rest
// are accumulated, and entry i becomes trunc(running count x 4095 / total
// + 1.0001) in double precision, so entries rise from 1 to 4096 (entry 1 is
// 0). With no node counted in bins 2 to 4095 (a constant grid) the table is
// the straight line entry i = i. CELL and TABLE hold 4096 entries.
void equalise_histogram(std::span<const std::int32_t> CELL, std::span<std::int32_t> TABLE);

// Equalised table of a Geosoft grid of 32-bit reals: its header through
// GRDRDH, its histogram through GRDHST with a 1 % clip at each end. IERR
// receives the failing routine's status (0 when none failed).
int equalised_table(const std::string& grid, ColourTable& table, int& IERR);
// The same for a grid the caller holds open for reading (a grid it is
// making), read through that handle and never opened by name.
int equalised_table(int handle, ColourTable& table, int& IERR);

// Flat table over low..high.
ColourTable flat_table(float low, float high);

// The 16,394 bytes of a table file.
std::vector<unsigned char> hst_bytes(const ColourTable& table);

// Make the table file (it replaces a file of its name when complete);
// HST_WRITE_FAILED, and nothing of it left, when it cannot be written whole
// or its name leads to an input of the run.
int write_hst(const std::string& path, const ColourTable& table);

}  // namespace survey
