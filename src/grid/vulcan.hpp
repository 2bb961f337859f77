// DECODE_VULCAN_BINARY: the eight bytes of an IEEE binary64 number, in either
// byte order, to a double, whatever the byte order of the machine.
#pragma once

#include <span>
#include <string_view>

// BVAL holds the eight bytes (only the first eight are used); IORD = 1 when
// they come most significant first, any other value when least significant
// first. Fewer than eight bytes give a quiet NaN.
double DECODE_VULCAN_BINARY(std::span<const unsigned char> BVAL, const int& IORD);
double DECODE_VULCAN_BINARY(std::string_view BVAL, const int& IORD);
