// Number text for contour labels.
#pragma once

#include <cstdint>
#include <string>

// Writes VALUE's decimal digits left-justified into TEXT, with a leading "-"
// when it is negative and "0" for zero, and blank-fills the rest of TEXT
// (TEXT grows when it is too short for the digits). Returns the number of
// characters written.
int CNVINT(std::int64_t value, std::string& text);

// Writes VALUE as text with D decimals, right-justified in W columns, into
// TEXT; returns the position of the text's last non-blank character.
//
// - D <= 0 and |VALUE| < 1E8: the value rounded to an integer (halves away
//   from zero), sign kept.
// - Fixed form when 10^(W - D - 3) > |VALUE|: the value rounded to D decimals.
// - Otherwise exponent form: the mantissa in [1, 10), found by dividing or
//   multiplying by 10 in single precision, rounded to D decimals, then "E",
//   "+" for a positive exponent and the exponent's digits. A mantissa that
//   rounds up to 10 is carried into the exponent (9.99999E+4 gives
//   1.0000E+5, never 10.0000E+4).
// Rounding multiplies in single precision and takes halves away from zero.
// No "-" is written when every digit is 0. A text longer than W is not cut:
// it starts in column 1 and the result exceeds W. TEXT keeps its length
// when that is at least the result, and grows otherwise (rest blank).
// W above 21 counts as 21 and D above 9 as 9, so that every rounded number
// fits 64 bits; a negative D counts as 0 in the rounding. A value that is not
// finite gives W asterisks.
int CNVREAL(float value, int W, int D, std::string& text);

// The 10-character label of a contour level: CNVREAL with W = 10 and D = 4,
// right-justified in the 10 columns (1000 gives " 1.0000E+3", -2.5 gives
// "   -2.5000"). When the text would need more than 10 characters (levels of
// -1.0E10 and below), decimals are shed until it fits, so that the label
// keeps its sign and its whole exponent ("-1.000E+10").
void FMTNUM32(float level, std::string& label);
