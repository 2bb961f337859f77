// Edit descriptors of the record layouts, one field at a time.
//
// Output fields are right-justified in their width; a value that does not fit
// fills the field with asterisks. Reals are rounded from their exact binary
// value the way C's printf rounds (ties to even on the exact value), and a
// negative zero keeps its sign.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// Iw: an integer in w characters.
std::string fmt_I(long long v, int w);

// Fw.d: fixed point with d decimals; "12." when d is 0; the zero before the
// point is dropped when the field has no room for it ("-.50" in F4.2).
// k is the scale factor (kP): the value is written multiplied by 10**k.
std::string fmt_F(double v, int w, int d, int k = 0);

// Ew.d: exponent form. With k = 0 the mantissa is 0.dddd (d digits); with
// 0 < k <= d+1 it has k digits before the point and d-k+1 after it (1P gives
// 1.2345E+00); with -d < k < 0, |k| zeros follow the point. The exponent is
// E+ee, or +eee (three digits, no letter) beyond 99 in magnitude.
// ed > 0 asks for Ew.dEe: an exponent of exactly ed digits after "E".
std::string fmt_E(double v, int w, int d, int k = 0, int ed = 0);

// A / Aw: the text as it stands (w < 0), or in w characters: blank padded on
// the left when shorter, its leftmost w characters when longer.
std::string fmt_A(std::string_view s, int w = -1);

// Input of one fixed-column numeric field (Fw.d, Ew.d, Iw read the same way
// for reals): blanks are ignored; a field without a decimal point gets one
// d digits from the right; an exponent may be written E+n, D+n, or just +n;
// an all-blank field reads as 0. k is the scale factor (kP), applied when the
// field has no exponent. False for a field that is not a number.
bool read_F(std::string_view field, int d, double& value, int k = 0);

// Iw input: an optional sign and digits, blanks ignored, blank field = 0.
// False for anything else or a value outside the 32-bit range.
bool read_I(std::string_view field, int& value);

}  // namespace textio
