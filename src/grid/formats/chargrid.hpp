// CHARGRID text grid (code 7): reading its rows. The header lines are read by
// read_header_chargrid (grid/formats/format.hpp); the coding of a value is
// in grid/chargrid_lines.hpp.
#pragma once

#include <span>
#include <string>

namespace grdfmt {

// Steps over the header lines of a CHARGRID file open at its start: the two
// fixed lines, EXTRA further lines (IGR(6) of the contouring edition; none
// when negative) and the line of spacings, read through a 256-byte line
// buffer (a longer line counts as several). False when the data end first,
// a read fails or a line is empty.
bool chargrid_skip_header(int handle, int extra);

// The next row of ROW.size() values: CHGROW's tokens (TOKENS is its buffer,
// kept between rows) decoded, a "z" code to -1.0E32 and any other to
// (HIGH - LOW) * N / LEVELS + LOW in single precision, N the code's number
// (chargrid::code_number). Returns CHGROW's status.
int chargrid_row(int handle, int IGR4, int W, float low, float high, float levels, std::string& tokens,
                 std::span<float> row);

}  // namespace grdfmt

// The next CHARGRID row of NVAL values of W characters (1 to 3) from the open
// handle into BUF (NVAL * W characters, value k at (k - 1) * W). IGR4 is
// IGR(4): 3 for lines of fixed token counts (124, 62 or 41 from the fifth
// character), anything else for lines whose characters 5 to 128 hold tokens
// and "~c" repeats of the previous token (code of c - 31 more copies).
// IERR = 0, or -1 when a line cannot be read or is empty, or a repeat has no
// token before it in the row.
void CHGROW(int handle, int IGR4, int W, int NVAL, std::string& BUF, int& IERR);
