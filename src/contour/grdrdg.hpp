// Grid conversion: a window of a grid file, thinned by a column and a row
// step, copied into a single-precision Geosoft grid with the top row stored
// first and its statistics in the header.
//
// Input formats (codes of the contouring edition of the header reader,
// GRDRDH_ISOLINE, which must have filled IGR and RGR): 1 ER Mapper, 2 Geosoft
// binary, 3 GXF (plain or compressed), 7 CHARGRID, 8 "$$BGD", 9 ESRI ASCII,
// 10 the grid with a 4096-byte header, 11 "TOOL". The rows of ER Mapper, GXF
// and CHARGRID are decoded by their formats' modules in grid/formats/.
//
// Output: a 512-byte header (4-byte reals, columns and rows of the window,
// row order -2, spacings times the steps, x of the window's first column, y
// of its bottom row, rotation 0, base 0, multiplier 1, blank texts, zero
// integers), then the rows, top row first, blank nodes -1.0E32. When any
// value is valid, bytes 156..183 hold the count of valid values (above
// -1.0E30), minimum, maximum, mean, mean again and the standard deviation
// (64-bit), all accumulated in single precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "grid/grdhdr.hpp"
#include "platform/memory.hpp"

namespace grdrdg {
// Status codes of GRDRDG.
inline constexpr int kFailed = -1;          // formats 4-6, window outside the grid or empty, unusable
                                            // names, steps or header geometry, ER Mapper data file
                                            // missing, a field or row of a text grid that cannot be read
inline constexpr int kFormat = -11;         // a format code that is not converted
inline constexpr int kElement = -12;        // an element code the format's conversion does not read
inline constexpr int kGxfNoGrid = -27;      // GXF without a line holding "GRID"
inline constexpr int kEsriHeader = -28;     // ESRI ASCII file shorter than its header
inline constexpr int kChargridHeader = -29; // CHARGRID file that ends within its header lines
inline constexpr int kWriteFailed = -30;    // the output cannot be created or written
inline constexpr int kShortData = -31;      // the file cannot hold the values its header claims (binary:
                                            // data start plus every value beyond its size; plain text:
                                            // more than half a value a byte after the header; CHARGRID:
                                            // more than 112 a byte; compressed GXF: more rows than
                                            // bytes or more than 1024 values a byte); no output is made
inline constexpr int kNoMemory = -32;       // a row does not fit in memory (compressed rows that stand
                                            // for more values than memory holds)
inline constexpr int kValueSeek = -101;     // value-by-value reading (formats 2, 10, 11): seek or read failed
inline constexpr int kBlockSeek = -3000;    // formats 1 and 8: a row's seek or read failed
// Formats 2, 10 and 11 stored by rows: -1000 minus the stored row number
// whose seek or read failed.
inline constexpr int kRowSeekBase = -1000;
}  // namespace grdrdg

// Converts the window XMIN..XMAX, YMIN..YMAX of grid GRDIN, every IXSTEP-th
// column and IYSTEP-th row from the window's first, into GRDOUT. A name ends
// at its first NUL or, without one, at its last non-blank character; it must
// not be blank or begin with a NUL, and a name without a NUL must have at
// least two characters. On success (IERR = 0) IGR and RGR describe the
// output: RGR(1..4) the window's node extents, RGR(5), RGR(6) times the
// steps, IGR(8), IGR(9) the window's counts, RGR(7) = -1.0E32, RGR(10),
// RGR(11) and RGR(14), RGR(15) the minimum and maximum of the valid values
// (1.0E32 and -1.0E32 when there is none), RGR(12), RGR(13) their mean and
// standard deviation (set only when a value is valid). When RGR(11) <= RGR(10)
// on entry, they become 1.0E32 and -1.0E32 once the output header is written.
// The output is written beside its name and put in place when complete: a
// failure leaves nothing of it (and a file of its name as it was), and a name
// that leads to an input of the run is refused (kWriteFailed). Every read and
// write is checked.
void GRDRDG(std::string_view GRDIN, std::string_view GRDOUT, Igr& IGR, Rgr& RGR, float XMIN, float XMAX,
            int IXSTEP, float YMIN, float YMAX, int IYSTEP, int& IERR);

namespace grdrdg {
// A converted grid in memory: the values GRDRDG would write after its
// header, top row first, in the host's byte order.
struct Values {
    plat::PageBlock block;
    std::size_t size = 0;
    float* data() const { return static_cast<float*>(block.data()); }
    std::span<const float> view() const { return {data(), size}; }
};

// GRDRDG into a file the caller holds open for writing on HANDLE (a work
// grid it made): the file is emptied and the converted grid written through
// that handle, never opened by a name, and left open for the caller
// (kWriteFailed for a handle that is not open). Returns the status.
int convert_to_handle(std::string_view GRDIN, int HANDLE, Igr& IGR, Rgr& RGR, float XMIN, float XMAX, int IXSTEP,
                      float YMIN, float YMAX, int IYSTEP);

// GRDRDG without the output file: the same checks, statuses, values and
// record updates, the values into OUT (emptied on a failure). Rows of 4-byte
// reals that need no change are read straight into place. Returns the status.
int convert_to_memory(std::string_view GRDIN, Igr& IGR, Rgr& RGR, float XMIN, float XMAX, int IXSTEP, float YMIN,
                      float YMAX, int IYSTEP, Values& OUT);
}  // namespace grdrdg
