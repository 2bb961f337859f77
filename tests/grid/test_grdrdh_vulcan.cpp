// DECODE_VULCAN_BINARY: eight bytes in either byte order to a double.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "grid/vulcan.hpp"

namespace {

// Each case pairs eight input bytes and the byte-order flag passed as iord with the expected
// double; a NaN in expect switches the check to std::isnan, because a NaN never compares equal to
// itself.
struct VulcanCase {
    const char* what;
    std::array<unsigned char, 8> bytes;
    int iord;
    double expect;  // NaN: expect a NaN
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Apart from the two explicit orders 1 and -1, the cases with iord 0 and 2 expect the same result
// as -1 from the same bytes, so any order other than 1 is read least significant first.
const VulcanCase kVulcanCases[] = {
    {"1.0 least significant first", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, -1, 1.0},
    {"1.0 most significant first", {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 1, 1.0},
    {"-100.0 most significant first", {0xC0, 0x59, 0, 0, 0, 0, 0, 0}, 1, -100.0},
    {"zero, order 1", {0, 0, 0, 0, 0, 0, 0, 0}, 1, 0.0},
    {"zero, order -1", {0, 0, 0, 0, 0, 0, 0, 0}, -1, 0.0},
    {"order 0 means least significant first", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 0, 1.0},
    {"order 2 means least significant first", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 2, 1.0},
    {"0.1 least significant first", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, -1, 0.1},
    {"smallest subnormal", {1, 0, 0, 0, 0, 0, 0, 0}, -1, 4.9406564584124654e-324},
    {"largest finite", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}, -1, 1.7976931348623157e308},
    {"minus infinity", {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}, -1, -kInf},
    {"not a number", {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, -1, kNaN},
    {"-1.0E32 of single precision widened", {0, 0, 0, 0xC0, 0xB5, 0xB8, 0x93, 0xC6}, -1, -1.0000000331813535e32},
};

// SCOPED_TRACE tags each failure with the case's text; for non-NaN results the value and the sign
// bit are both checked, since EXPECT_EQ alone would accept -0.0 where 0.0 is wanted.
TEST(DecodeVulcanBinary, BytesToDouble) {
    for (const VulcanCase& c : kVulcanCases) {
        SCOPED_TRACE(c.what);
        const double v = DECODE_VULCAN_BINARY(std::span<const unsigned char>(c.bytes), c.iord);
        if (std::isnan(c.expect)) {
            EXPECT_TRUE(std::isnan(v));
        } else {
            EXPECT_EQ(v, c.expect);
            EXPECT_EQ(std::signbit(v), std::signbit(c.expect));
        }
    }
}

TEST(DecodeVulcanBinary, OnlyTheFirstEightBytesCount) {
    // The length 10 is passed explicitly because the embedded '\0' bytes would otherwise end the
    // literal after two bytes; the two trailing bytes must not change the result of 1.0.
    const std::string text("\x3F\xF0\0\0\0\0\0\0\x40\x40", 10);
    EXPECT_EQ(DECODE_VULCAN_BINARY(text, 1), 1.0);
}

TEST(DecodeVulcanBinary, FewerThanEightBytesGiveNaN) {
    // With only two bytes the decoder gives NaN, so callers get a NaN rather than a value built
    // from missing bytes.
    EXPECT_TRUE(std::isnan(DECODE_VULCAN_BINARY(std::string("\x3F\xF0", 2), 1)));
}

}  // namespace
