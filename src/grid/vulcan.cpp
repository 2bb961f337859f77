#include "grid/vulcan.hpp"

#include <bit>
#include <cstdint>
#include <limits>

double DECODE_VULCAN_BINARY(std::span<const unsigned char> BVAL, const int& IORD) {
    if (BVAL.size() < 8) return std::numeric_limits<double>::quiet_NaN();
    // Assemble the 64 bits most significant byte first; sign, exponent and
    // fraction then sit where binary64 puts them, so the bit pattern is the
    // value (zero, subnormals, infinities and NaN included).
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        const unsigned char b = IORD == 1 ? BVAL[static_cast<std::size_t>(k)] : BVAL[static_cast<std::size_t>(7 - k)];
        bits = (bits << 8) | b;
    }
    return std::bit_cast<double>(bits);
}

double DECODE_VULCAN_BINARY(std::string_view BVAL, const int& IORD) {
    return DECODE_VULCAN_BINARY(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(BVAL.data()), BVAL.size()), IORD);
}
