// Transforms of an existing Geosoft grid of 4-byte floats: bottom-first row
// order in place (GEOVALID), the window of non-blank nodes (GEOLIMITS),
// trimming to that window (GEOTRIM) and transposition (GEOFLIP).
//
// A node is blank at or below -1.0E32. Input names end before their first NUL
// when it stands at position 2 or later, otherwise at their last non-blank
// character; output names follow the grid writer's rule ("outfile.grd" for a
// blank or one-character name). Outputs are written to a new file beside the
// target and renamed over it only when complete.
#pragma once

#include <string>

// Status codes (IERR). GEOLIMITS and GEOTRIM leave IERR as the caller set it
// on success; GEOVALID and GEOFLIP set it to 0.
constexpr int kGeoNoData = -1;          // no non-blank node (GEOLIMITS, GEOTRIM)
constexpr int kGeoOpenFailed = -2;      // the input cannot be opened
constexpr int kGeoReadFailed = -3;      // header or values cannot be read in full
constexpr int kGeoUnsupported = -4;     // not a grid of 4-byte floats (GEOVALID: also row code
                                        // other than 1 or -2, base not 0 or multiplier not 1)
constexpr int kGeoCreateFailed = -5;    // the output cannot be created
constexpr int kGeoWriteFailed = -6;     // a write, close or the final rename failed

// Rewrite INFILE with its rows stored bottom row first (row code 1). A file
// already in that order is left untouched.
void GEOVALID(const std::string& INFILE, int& IERR);

// Smallest window of columns IXS..IXE and stored rows IYS..IYE (file order,
// from 1) holding every non-blank node. Without one: IERR = -1 and the window
// NC, 1, NR, 1.
void GEOLIMITS(const std::string& INFILE, int& IXS, int& IXE, int& IYS, int& IYE, int& IERR);

// Write OUTFIL cut to the window of GEOLIMITS, rows in the input's order.
// No output is created when the grid has no non-blank node (IERR = -1).
void GEOTRIM(const std::string& INFILE, const std::string& OUTFIL, int& IERR);

// Write OUTFIL with the input's rows as columns: NR columns, NC rows, stored
// top row first; output column c, row r from the bottom is input column r,
// row c from the top.
void GEOFLIP(const std::string& INFILE, const std::string& OUTFIL, int& IERR);
