// GXF text grid (code 3): reading its rows. The keyword lines are read by
// read_header_gxf (grid/formats/format.hpp).
#pragma once

#include <cstdint>
#include <vector>

namespace grdfmt {

// Steps over the keyword lines of a GXF file open at its start, up to and
// with the first line that holds "GRID" (read through a 256-byte line buffer:
// a longer line comes in pieces, and a keyword split across two pieces is not
// found). False when the data end or a read fails first.
bool gxf_skip_header(int handle);

// The next compressed row of NVAL values of W characters: GXFIROW's numbers
// (CODES is its buffer, kept between rows) as reals in ROW, a dummy as
// -1.0E32. ROW is sized once the values are decoded. Returns GXFIROW's
// status. A row whose repeats stand for more values than memory holds throws
// std::bad_alloc or std::length_error.
int gxf_compressed_row(int handle, int W, int NVAL, std::vector<std::int64_t>& codes, std::vector<float>& row);

}  // namespace grdfmt

// The next compressed GXF row of NVAL values of W characters (1 to 9) from the
// open handle into IROW (resized to NVAL): base-90 numbers (character code
// minus 37 per digit), -1 for a dummy (W "!"), W '"' followed by a count token
// and a value token for repeats. Lines beginning with "$" are skipped; a row
// that ends inside a line leaves the rest of that line unused. IERR = 0, or -1
// when a line cannot be read or is blank, or W is out of range.
void GXFIROW(int handle, int W, int NVAL, std::vector<std::int64_t>& IROW, int& IERR);
