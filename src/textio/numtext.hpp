// Number text shared by the field edits and the free-format reader (used
// inside the textio library only).
#pragma once

#include <string>
#include <string_view>

namespace textio {

// printf of one real with a run-time precision ("%.*e", "%.*f"), into a
// string as long as the text needs.
std::string print_real(const char* fmt, int prec, double v);

// Decimal digits of |a| / 10**m rounded to an integer (ties to even on the
// exact binary value), m >= 1.
std::string round_to_power(double a, int m);

// A real in the rules of fixed-field input, blanks already taken out or not:
// [sign] digits [. digits] [exponent], the exponent written E+n, D+n, Q+n
// or +n. Produces a text that strtod/strtof read exactly: "[-]i.fe<exp>".
// implied_d: decimals implied when the text has no point; k: scale factor,
// applied when it has no exponent. False when the text is no such real.
bool real_text(std::string_view s, int implied_d, int k, std::string& out);

// Fixed-column fields: blanks ignored, an empty field is zero.
bool fixed_real_text(std::string_view field, int d, int k, std::string& out);
bool fixed_int_text(std::string_view field, std::string& out);

// [sign] digits into a long long; false for anything else or an overflow.
bool int_from_text(std::string_view s, long long& v);

}  // namespace textio
