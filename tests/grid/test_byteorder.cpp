// Byte-order reversal: values, bit patterns (not-a-number included) and the
// array forms.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "grid/byteorder.hpp"

namespace {

// Each 32-bit case goes through both the value-returning REVI4 and the in-place REVBYT, so the two
// forms must agree. For example, 1 is stored as 00 00 00 01, and reversed it becomes 01 00 00 00,
// which is 16777216.
TEST(ByteOrder, IntegerValues) {
    struct C {
        std::int32_t in, out;
    } c4[] = {
        {1, 16777216},
        {16777216, 1},
        {0x12345678, 0x78563412},
        {-1, -1},
        {0x000000ff, static_cast<std::int32_t>(0xff000000u)},
        {static_cast<std::int32_t>(0x80000000u), 0x00000080},
    };
    for (const auto& c : c4) {
        // The streamed input is printed only when the expectation fails, so the failing case is
        // named.
        EXPECT_EQ(REVI4(c.in), c.out) << c.in;
        std::int32_t x = c.in;
        REVBYT(x);
        EXPECT_EQ(x, c.out) << c.in;
    }
    struct C2 {
        std::int16_t in, out;
    } c2[] = {{1, 256}, {256, 1}, {0x1234, 0x3412}, {-1, -1}, {static_cast<std::int16_t>(0x8000), 0x0080}};
    // The 16-bit forms follow the same pattern: 1 becomes 0x0100, which is 256, and -1 keeps every
    // bit set.
    for (const auto& c : c2) {
        EXPECT_EQ(REVI2(c.in), c.out) << c.in;
        std::int16_t x = c.in;
        REVBYT2(x);
        EXPECT_EQ(x, c.out) << c.in;
    }
    // The 64-bit reversal is checked once, in place only: the bytes 01 to 08 come back in the
    // order 08 to 01.
    std::int64_t y = 0x0102030405060708LL;
    REVBYT8(y);
    EXPECT_EQ(y, 0x0807060504030201LL);
}

// Every result is compared through bit_cast on its bit pattern, because a NaN never compares equal
// to itself as a float.
TEST(ByteOrder, RealBitPatterns) {
    // 1.0f is 3F800000; reversed, 0000803F. Signalling NaN 7FA00001 reversed
    // is 0100A07F, and the other way round 7FA00001 comes from 0100A07F.
    struct C {
        std::uint32_t in, out;
    } c4[] = {
        {0x3F800000u, 0x0000803Fu},
        {0x7FA00001u, 0x0100A07Fu},  // signalling NaN
        {0x0100A07Fu, 0x7FA00001u},  // reverses into a signalling NaN
        {0xFFC00000u, 0x0000C0FFu},  // quiet NaN, sign set
        {0x7F800000u, 0x0000807Fu},  // infinity
        {0x00000001u, 0x01000000u},  // smallest denormal
    };
    for (const auto& c : c4) {
        const float x = std::bit_cast<float>(c.in);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(REVR4(x)), c.out) << std::hex << c.in;
        // Reversing twice must restore the exact input bits, including those of the signalling
        // NaN.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(REVR4(REVR4(x))), c.in) << std::hex << c.in;
        float y = x;
        REVBYT(y);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(y), c.out) << std::hex << c.in;
    }
    struct C8 {
        std::uint64_t in, out;
    } c8[] = {
        {0x3FF0000000000000ull, 0x000000000000F03Full},
        {0x7FF4000000000001ull, 0x010000000000F47Full},
        {0x010000000000F47Full, 0x7FF4000000000001ull},
    };
    for (const auto& c : c8) {
        const double x = std::bit_cast<double>(c.in);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(REVR8(x)), c.out) << std::hex << c.in;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(REVR8(REVR8(x))), c.in) << std::hex << c.in;
        double y = x;
        REVBYT8(y);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(y), c.out) << std::hex << c.in;
    }
}

// The expected value holds on a host that stores the least significant byte first, where these raw
// bytes need reversing to read back as 1.5.
TEST(ByteOrder, BigEndianBytesReadBack) {
    // 1.5f stored most significant byte first: 3F C0 00 00.
    const unsigned char be[4] = {0x3F, 0xC0, 0x00, 0x00};
    float f;
    std::memcpy(&f, be, 4);
    EXPECT_EQ(REVR4(f), 1.5f);
    const unsigned char be8[8] = {0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};  // -3.141592653589793
    double d;
    std::memcpy(&d, be8, 8);
    EXPECT_EQ(REVR8(d), -3.141592653589793);
}

// Each case starts from the same three words, with ierr preset to 5 so that an untouched ierr
// shows up. A count of zero or less reverses nothing and reports 0, while a count above the span's
// length reports -1 and leaves the data unchanged.
TEST(ByteOrder, Arrays) {
    struct C {
        const char* name;
        int nx;
        int ierr;
        std::vector<std::uint32_t> out;
    } cases[] = {
        {"zero_count_changes_nothing", 0, 0, {0x11223344u, 0x55667788u, 0x99AABBCCu}},
        {"negative_count_changes_nothing", -3, 0, {0x11223344u, 0x55667788u, 0x99AABBCCu}},
        {"first_two", 2, 0, {0x44332211u, 0x88776655u, 0x99AABBCCu}},
        {"all", 3, 0, {0x44332211u, 0x88776655u, 0xCCBBAA99u}},
        {"count_beyond_array_reported", 4, -1, {0x11223344u, 0x55667788u, 0x99AABBCCu}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> x = {0x11223344u, 0x55667788u, 0x99AABBCCu};
        int ierr = 5;
        CHREVARR(c.nx, std::span<std::uint32_t>(x), ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        EXPECT_EQ(x, c.out) << c.name;
    }

    // On floats, the array form reverses each element's bits the same way REVR4 does, NaN patterns
    // included.
    std::vector<float> f = {std::bit_cast<float>(0x7FA00001u), 1.0f};
    int ierr = 0;
    CHREVARR(2, std::span<float>(f), ierr);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f[0]), 0x0100A07Fu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f[1]), 0x0000803Fu);

    std::vector<std::int16_t> s = {1, 0x1234, 7};
    // The element 7 lies beyond the count of 2 and stays as it is.
    CHREVARR2(2, std::span<std::int16_t>(s), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(s, (std::vector<std::int16_t>{256, 0x3412, 7}));

    std::vector<double> d = {1.0, 2.0};
    // A count of 1 reverses only the first double: 3FF0000000000000 becomes 000000000000F03F.
    CHREVARR8(1, std::span<double>(d), ierr);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d[0]), 0x000000000000F03Full);
    EXPECT_EQ(d[1], 2.0);

    // On a byte span the group size comes from the function. CHREVARR with a count of 2 reverses
    // bytes 0 to 3 and bytes 4 to 7, and leaves bytes 8 and 9.
    std::vector<std::byte> b(10);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::byte(i);
    CHREVARR(2, std::span<std::byte>(b), ierr);
    EXPECT_EQ(ierr, 0);
    const int want[10] = {3, 2, 1, 0, 7, 6, 5, 4, 8, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(std::to_integer<int>(b[static_cast<std::size_t>(i)]), want[i]);
    // Two 8-byte groups need 16 bytes, but only 10 are held, so the call reports -1.
    CHREVARR8(2, std::span<std::byte>(b), ierr);  // needs 16 bytes
    EXPECT_EQ(ierr, -1);
    // Five pairs cover all ten bytes. Starting from 3 2 1 0 7 6 5 4 8 9, swapping each pair gives
    // 2 3 0 1 6 7 4 5 9 8.
    CHREVARR2(5, std::span<std::byte>(b), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(std::to_integer<int>(b[0]), 2);
    EXPECT_EQ(std::to_integer<int>(b[9]), 8);
}

}  // namespace
