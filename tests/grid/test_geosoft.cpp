// Geosoft grid header: serialiser, parser, format-2 content test and header
// reader, and the record's presets and exit steps.
#include <gtest/gtest.h>

#include "grid/formats/table.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "grid/formats/format.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdhdr_steps.hpp"
#include "testutil.hpp"

namespace {

// Header bytes built independently of the code under test, field by field
// from the published layout: little-endian numbers at fixed offsets.
struct Bytes {
    // Starts as 512 zero bytes, the full header size, so any field not written reads as zero.
    std::vector<unsigned char> b = std::vector<unsigned char>(512, 0);
    // Stores v least significant byte first. Every writer returns *this so fields can be chained,
    // and none checks bounds: at + 4 must lie within b.
    Bytes& u32(std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
        return *this;
    }
    Bytes& i32(std::size_t at, std::int32_t v) { return u32(at, static_cast<std::uint32_t>(v)); }
    // Stores the float's bit pattern as an unsigned word, so no numeric conversion changes it.
    Bytes& f32(std::size_t at, float v) { return u32(at, std::bit_cast<std::uint32_t>(v)); }
    // Writes the low word at `at` and the high word at at + 4, which gives all eight bytes in
    // little-endian order.
    Bytes& f64(std::size_t at, double v) {
        const auto u = std::bit_cast<std::uint64_t>(v);
        u32(at, static_cast<std::uint32_t>(u & 0xFFFFFFFFu));
        return u32(at + 4, static_cast<std::uint32_t>(u >> 32));
    }
    // Fills n bytes with spaces, the padding the writers use in text fields and the tail.
    Bytes& blanks(std::size_t at, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) b[at + k] = ' ';
        return *this;
    }
    std::string str() const { return std::string(b.begin(), b.end()); }
};

// The header that the suite's writers store.
Bytes writer_header(std::int32_t nc, std::int32_t nr, std::int32_t code, double dx, double dy, double x0,
                    double y0, float zmin, float zmax) {
    // Offsets: 0 element size, 4 value kind, 8 and 12 the counts, 16 scan sense, 20–44 spacings
    // and origin, 52 rotation, 60 base, 68 multiplier, 76 and 124 text fields, 140–156 five
    // integers, 160 and 164 the range, 168 and 172 −1.0E32f, 176 a double, 184 one integer, then
    // spaces from 188 to 511.
    Bytes h;
    h.i32(0, 4).i32(4, 2).i32(8, nc).i32(12, nr).i32(16, code);
    h.f64(20, dx).f64(28, dy).f64(36, x0).f64(44, y0).f64(52, 0.0).f64(60, 0.0).f64(68, 1.0);
    h.blanks(76, 48).blanks(124, 16);
    for (std::size_t at = 140; at < 160; at += 4) h.i32(at, 0);
    h.f32(160, zmin).f32(164, zmax).f32(168, -1.0E32f).f32(172, -1.0E32f);
    h.f64(176, -1.0000000331813535E32).i32(184, 0).blanks(188, 324);
    return h;
}

TEST(GeosoftHeader, SerialisedWriterHeaderMatchesFieldTable) {
    // The fields get different values, so a field written at the wrong offset changes at least one
    // byte. The loop then reports every differing byte by its offset.
    const auto h = geosoft::system_header(7, 5, -2, 2.5, 0.125, -100.75, 3.0E6, 0.5f, 7.25f);
    const auto bytes = geosoft::serialise(h);
    const std::string got(bytes.begin(), bytes.end());
    const std::string want = writer_header(7, 5, -2, 2.5, 0.125, -100.75, 3.0E6, 0.5f, 7.25f).str();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "byte " << k;
}

TEST(GeosoftHeader, BlankBitPatternAndWidenedVariance) {
    // A default-constructed Header must still store the blank markers at 168 and 172 and the
    // widened value at 176.
    const auto bytes = geosoft::serialise(geosoft::Header{});
    // -1.0E32 in single precision is F49DC5AE, stored AE C5 9D F4.
    const unsigned char blank[4] = {0xAE, 0xC5, 0x9D, 0xF4};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 168, blank, 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 172, blank, 4));
    double var;
    std::memcpy(&var, bytes.data() + 176, 8);
    EXPECT_EQ(var, -1.0000000331813535E32);
}

TEST(GeosoftHeader, ParseReadsEveryField) {
    Bytes b = writer_header(300, 200, -1, 1.5, 2.5, 10.0, 20.0, 1.0f, 2.0f);
    // Replaces the writer defaults with nonzero values so each parsed field is told apart from its
    // default: 52 rotation, 60 base, 68 multiplier, 140 projection, 156 valid count, 184 reserved.
    b.f64(52, 30.0).f64(60, 100.0).f64(68, 10.0).i32(140, 7).i32(156, 99).i32(184, 3);
    b.b[76] = 'L';
    std::array<unsigned char, 512> raw;
    std::copy(b.b.begin(), b.b.end(), raw.begin());
    // parse takes a 512-byte std::array, so the vector is copied into one first.
    const auto h = geosoft::parse(raw);
    EXPECT_EQ(h.element_size, 4);
    EXPECT_EQ(h.value_kind, 2);
    EXPECT_EQ(h.line_length, 300);
    EXPECT_EQ(h.line_count, 200);
    EXPECT_EQ(h.scan_sense, -1);
    EXPECT_EQ(h.line_spacing, 1.5);
    EXPECT_EQ(h.between_lines, 2.5);
    EXPECT_EQ(h.x0, 10.0);
    EXPECT_EQ(h.y0, 20.0);
    EXPECT_EQ(h.rotation, 30.0);
    EXPECT_EQ(h.base, 100.0);
    EXPECT_EQ(h.multiplier, 10.0);
    EXPECT_EQ(h.label[0], 'L');
    EXPECT_EQ(h.projection, 7);
    EXPECT_EQ(h.valid_count, 99);
    EXPECT_EQ(h.zmin(), 1.0f);
    EXPECT_EQ(h.zmax(), 2.0f);
    EXPECT_EQ(h.reserved, 3);
    // And back to the same bytes.
    const auto again = geosoft::serialise(h);
    // Serialising the parsed header must reproduce all 512 input bytes, including the 'L' in the
    // label.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), b.b.begin()));
}

// ---- content test ----

struct ProbeCase {
    const char* name;
    // word0 and word4 are written at offsets 0 and 4 (element size and value kind) unless
    // big_endian_marks is set.
    std::int32_t word0;
    std::int32_t word4;
    bool big_endian_marks;
    GrdEdition edition;
    bool recognised;
    int variant;
};

class ContentTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ContentTest, Recognition) {
    const ProbeCase& c = GetParam();
    Bytes b;
    if (c.big_endian_marks) {
        // 0x1C is 28, the low byte of the big-endian record length word at offset 0 and again at
        // offset 32, as big_endian_record writes them.
        b.b[3] = 0x1C;
        b.b[35] = 0x1C;
    } else {
        b.i32(0, c.word0).i32(4, c.word4);
    }
    // The content test sees only the first 120 bytes.
    std::array<unsigned char, 120> probe;
    std::copy_n(b.b.begin(), 120, probe.begin());
    // −99 shows whether the content test wrote the variant; it is compared only when the probe is
    // recognised.
    int variant = -99;
    EXPECT_EQ(geosoft_content_test(probe, variant, c.edition), c.recognised);
    if (c.recognised) {
        EXPECT_EQ(variant, c.variant);
    }
}

// In the current edition, size 1 with kind 0, and size 4 with kinds 2 and 3, are accepted, as is
// 1028 (stored 04 04 00 00). Sizes 0 and 8 and kind 4 are rejected. The isoline edition also
// rejects 1028 and kind 3. The big-endian marks give variant 1 and the others variant 0.
INSTANTIATE_TEST_SUITE_P(
    Geosoft, ContentTest,
    ::testing::Values(
        ProbeCase{"float4", 4, 2, false, GrdEdition::Current, true, 0},
        ProbeCase{"byte1_unsigned", 1, 0, false, GrdEdition::Current, true, 0},
        ProbeCase{"kind3_colour", 4, 3, false, GrdEdition::Current, true, 0},
        ProbeCase{"kind4_rejected", 4, 4, false, GrdEdition::Current, false, 0},
        ProbeCase{"compressed_1028_first_byte_4", 1028, 2, false, GrdEdition::Current, true, 0},
        ProbeCase{"eight_byte_rejected", 8, 2, false, GrdEdition::Current, false, 0},
        ProbeCase{"zero_size_rejected", 0, 2, false, GrdEdition::Current, false, 0},
        ProbeCase{"big_endian_record", 0, 0, true, GrdEdition::Current, true, 1},
        ProbeCase{"isoline_compressed_rejected", 1028, 2, false, GrdEdition::Isoline, false, 0},
        ProbeCase{"isoline_kind3_rejected", 4, 3, false, GrdEdition::Isoline, false, 0},
        ProbeCase{"isoline_float4", 4, 2, false, GrdEdition::Isoline, true, 0},
        ProbeCase{"isoline_big_endian_record", 0, 0, true, GrdEdition::Isoline, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- header reader ----

template <typename Real>
struct Reader {
    Igr IGR;
    RgrT<Real> RGR;
    Pixstr PIXSTR;
    // Preset to 12345, so a returned 0 or error code shows that the reader wrote IERR.
    int IERR = 12345;
    // Runs the steps in order: format 2 and the content test's variant in BANDS, the presets for
    // the edition, the reader, then the exit step. A file that cannot be opened gives fd −1, which
    // is passed to the reader and not closed.
    int read(const std::string& path, int variant, GrdEdition edition = GrdEdition::Current) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        IGR(igr::FORMAT) = 2;
        IGR(igr::BANDS) = variant;
        grdhdr_presets(RGR, edition);
        HeaderJob<Real> job{.name = path, .fd = fd, .edition = edition, .IGR = IGR, .RGR = RGR, .PIXSTR = PIXSTR,
                            .IERR = IERR};
        read_header_geosoft(job);
        if (fd >= 0) ::close(fd);
        grdhdr_exit(IGR, RGR, edition);
        return IERR;
    }
};

// Resizes the header bytes to size, padding with zero bytes or cutting them. This lets a test add
// data after the header or make the file shorter than 512 bytes.
std::string write_temp(testutil::TempDir& dir, const std::string& name, const Bytes& b, std::size_t size = 512) {
    std::string content = b.str();
    content.resize(size, '\0');
    testutil::write_file(dir.file(name), content);
    return dir.file(name);
}

TEST(GeosoftReader, WriterGridGivesRecordSlots) {
    testutil::TempDir dir;
    // 512 + 48 bytes: the header plus 4 × 3 four-byte values.
    const auto path = write_temp(dir, "a.grd", writer_header(4, 3, 1, 10.0, 5.0, 100.0, 200.0, 0.5f, 7.25f), 512 + 48);
    Reader<float> r;
    ASSERT_EQ(r.read(path, 0), 0);
    EXPECT_EQ(r.IGR(4), 512);
    EXPECT_EQ(r.IGR(5), 4);
    EXPECT_EQ(r.IGR(6), 1);
    EXPECT_EQ(r.IGR(7), 2);
    EXPECT_EQ(r.IGR(8), 4);
    EXPECT_EQ(r.IGR(9), 3);
    EXPECT_EQ(r.RGR(1), 100.0f);
    // xmax = 100 + (4 − 1) × 10 = 130, and ymax below is 200 + (3 − 1) × 5 = 210.
    EXPECT_EQ(r.RGR(2), 130.0f);
    EXPECT_EQ(r.RGR(3), 200.0f);
    EXPECT_EQ(r.RGR(4), 210.0f);
    EXPECT_EQ(r.RGR(5), 10.0f);
    EXPECT_EQ(r.RGR(6), 5.0f);
    EXPECT_EQ(r.RGR(7), -1.0E32f);
    EXPECT_EQ(r.RGR(8), 0.0f);
    EXPECT_EQ(r.RGR(9), 1.0f);
    EXPECT_EQ(r.RGR(10), 0.5f);
    EXPECT_EQ(r.RGR(11), 7.25f);
    // Slots 12–15 take the blank value at exit. Slots 17–22 copy slots 1–6, and IGR 14 and 15 copy
    // the counts.
    for (int s = 12; s <= 15; ++s) EXPECT_EQ(r.RGR(s), -1.0E32f) << s;
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(r.RGR(16 + s), r.RGR(s)) << s;
    EXPECT_EQ(r.IGR(14), 4);
    EXPECT_EQ(r.IGR(15), 3);
}

TEST(GeosoftReader, DoubleRecordBlankEqualsWidenedPreset) {
    testutil::TempDir dir;
    const auto path = write_temp(dir, "a.grd", writer_header(4, 3, 1, 10.0, 5.0, 0.1, 0.0, -1.0E32f, -1.0E32f));
    Reader<double> r;
    ASSERT_EQ(r.read(path, 0), 0);
    // A range stored as the −1.0E32f blank reads, like the blank, as that float widened to double.
    EXPECT_EQ(r.RGR(7), -1.0000000331813535E32);
    EXPECT_EQ(r.RGR(10), -1.0000000331813535E32);
    EXPECT_EQ(r.RGR(11), -1.0000000331813535E32);
    EXPECT_EQ(r.RGR(1), 0.1);  // the file's double, not rounded to single precision
}

struct RangeCase {
    const char* name;
    std::int32_t es, kind;
    std::uint32_t at160, at164;
    double base, mult;
    int want_ielem, want_kind;
    double want_blank, want_min, want_max;
};

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

// Each case sets element size, kind, the raw 32-bit words at 160 and 164, base and multiplier. It
// then checks the reported element size, kind, blank and range.
TEST_P(RangeTest, BlankAndRangeByKindAndSize) {
    const RangeCase& c = GetParam();
    testutil::TempDir dir;
    Bytes b = writer_header(3, 2, 1, 1.0, 1.0, 0.0, 0.0, 0.0f, 0.0f);
    b.i32(0, c.es).i32(4, c.kind).u32(160, c.at160).u32(164, c.at164).f64(60, c.base).f64(68, c.mult);
    const auto path = write_temp(dir, "r.grd", b);
    Reader<double> r;
    ASSERT_EQ(r.read(path, 0), 0);
    EXPECT_EQ(r.IGR(5), c.want_ielem);
    EXPECT_EQ(r.IGR(7), c.want_kind);
    EXPECT_EQ(r.RGR(7), c.want_blank);
    EXPECT_EQ(r.RGR(10), c.want_min);
    EXPECT_EQ(r.RGR(11), c.want_max);
}

constexpr double kB = -1.0000000331813535E32;
constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr std::uint32_t ibits(std::int32_t i) { return static_cast<std::uint32_t>(i); }

// Scaled ranges are base + stored / multiplier, e.g. 100 + 20 / 10 = 102 and 100 + 50 / 10 = 105.
// A float minimum at or below −1.0E30, or not a number, turns the whole range into the blank, and
// signed integers at their sentinel do the same. Size 2 with kind 2 becomes kind 1, kind 3 is
// reported as 2, and size 1028 as element −4.
INSTANTIATE_TEST_SUITE_P(
    Geosoft, RangeTest,
    ::testing::Values(
        RangeCase{"float_range", 4, 2, bits(0.5f), bits(7.25f), 0, 1, 4, 2, kB, 0.5, 7.25},
        RangeCase{"float_unknown_at_minus_1e32", 4, 2, bits(-1.0E32f), bits(-1.0E32f), 0, 1, 4, 2, kB, kB, kB},
        RangeCase{"float_unknown_below_minus_1e30", 4, 2, bits(-2.0E30f), bits(5.0f), 0, 1, 4, 2, kB, kB, kB},
        RangeCase{"float_unknown_nan_bytes", 4, 2, 0xFFFF8000u, 0, 0, 1, 4, 2, kB, kB, kB},
        RangeCase{"float_scaled_by_base_and_multiplier", 4, 2, bits(20.0f), bits(50.0f), 100, 10, 4, 2, kB, 102,
                  105},
        RangeCase{"int16_base_multiplier", 2, 1, ibits(20), ibits(50), 100, 10, 2, 1, -32767, 102, 105},
        RangeCase{"int16_sentinel_unknown", 2, 1, ibits(-32767), ibits(50), 0, 1, 2, 1, -32767, -32767, -32767},
        RangeCase{"float2_becomes_signed", 2, 2, ibits(1), ibits(9), 0, 1, 2, 1, -32767, 1, 9},
        RangeCase{"kind3_reported_as_float", 4, 3, bits(1.0f), bits(2.0f), 0, 1, 4, 2, kB, 1, 2},
        RangeCase{"compressed_float_minus4", 1028, 2, bits(1.0f), bits(2.0f), 0, 1, -4, 2, kB, 1, 2},
        RangeCase{"uint8_blank_255", 1, 0, ibits(3), ibits(200), 0, 1, 1, 0, 255, 3, 200},
        RangeCase{"uint16_blank_65536", 2, 0, ibits(3), ibits(200), 0, 1, 2, 0, 65536, 3, 200},
        RangeCase{"uint32_blank", 4, 0, ibits(3), ibits(200), 0, 1, 4, 0, 4294967295.0, 3, 200},
        RangeCase{"int32_sentinel", 4, 1, ibits(-2147483647), ibits(1), 0, 1, 4, 1, -2147483647.0,
                  -2147483647.0, -2147483647.0},
        RangeCase{"int8_sentinel", 1, 1, ibits(-127), ibits(1), 0, 1, 1, 1, -127, -127, -127}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeosoftReader, SinglePrecisionRecordRoundsFourByteIntegerBlanks) {
    testutil::TempDir dir;
    Bytes b = writer_header(3, 2, 1, 1.0, 1.0, 0.0, 0.0, 0.0f, 0.0f);
    // Value kind 0, stored with the header's element size 4; the second file below uses kind 1.
    b.i32(4, 0);
    Reader<float> r;
    ASSERT_EQ(r.read(write_temp(dir, "u.grd", b), 0), 0);
    // In a float, the unsigned blank 4294967295 rounds to 4294967296 and the signed −2147483647 to
    // −2147483648, because a float keeps 24 significant bits.
    EXPECT_EQ(r.RGR(7), 4294967296.0f);
    b.i32(4, 1);
    Reader<float> s;
    ASSERT_EQ(s.read(write_temp(dir, "s.grd", b), 0), 0);
    EXPECT_EQ(s.RGR(7), -2147483648.0f);
}

TEST(GeosoftReader, ColumnOrderedSwapsCountsAndSpacings) {
    testutil::TempDir dir;
    const auto path = write_temp(dir, "c.grd", writer_header(300, 200, -1, 1.5, 2.5, 0.0, 0.0, 1.0f, 2.0f));
    Reader<float> r;
    ASSERT_EQ(r.read(path, 0), 0);
    // Scan sense −1 reports the 300 and 200 counts and the 1.5 and 2.5 spacings swapped, and IGR 6
    // keeps −1.
    EXPECT_EQ(r.IGR(8), 200);
    EXPECT_EQ(r.IGR(9), 300);
    EXPECT_EQ(r.RGR(5), 2.5f);
    EXPECT_EQ(r.RGR(6), 1.5f);
    EXPECT_EQ(r.IGR(6), -1);
}

// The big-endian record variant: a 28-byte sequential record (length words
// before and after) of x0, x1, y0, y1, dx, dy and the blank value.
Bytes big_endian_record(const std::array<float, 7>& vals) {
    // Writes each word most significant byte first. The record takes 36 bytes, so the grid data
    // starts after the trailing length word.
    Bytes b;
    auto be = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.b[at + k] = static_cast<unsigned char>(v >> (24 - 8 * k));
    };
    be(0, 28);
    for (int k = 0; k < 7; ++k) be(4 + 4 * static_cast<std::size_t>(k), std::bit_cast<std::uint32_t>(vals[static_cast<std::size_t>(k)]));
    be(32, 28);
    return b;
}

TEST(GeosoftReader, BigEndianRecordVariant) {
    testutil::TempDir dir;
    const Bytes b = big_endian_record({0.0f, 990.0f, 50.0f, 90.0f, 10.0f, 20.0f, -9999.0f});
    // (990 − 0) / 10 + 1 = 100 columns and (90 − 50) / 20 + 1 = 3 rows, so the file holds 100 × 3
    // four-byte values after the 36-byte record.
    const auto path = write_temp(dir, "be.grd", b, 36 + 100 * 3 * 4);
    Reader<float> r;
    ASSERT_EQ(r.read(path, 1), 0);
    EXPECT_EQ(r.IGR(4), 36);
    EXPECT_EQ(r.IGR(5), 4);
    EXPECT_EQ(r.IGR(6), 1);
    EXPECT_EQ(r.IGR(7), 2);
    EXPECT_EQ(r.IGR(8), 100);
    EXPECT_EQ(r.IGR(9), 3);
    EXPECT_EQ(r.RGR(2), 990.0f);
    EXPECT_EQ(r.RGR(7), -9999.0f);
    // Range and statistics take the blank value; the histogram range too at exit.
    for (int s = 10; s <= 15; ++s) EXPECT_EQ(r.RGR(s), -9999.0f) << s;
}

TEST(GeosoftReader, BigEndianRecordCountSurvivesRoundingNoise) {
    // x from 0 to 0.9 at 0.3 is four columns, although (0.9 - 0) / 0.3 + 1 is
    // just below 4 in single precision; an extent that really ends inside a
    // cell (0 to 1.0 at 0.3) still truncates to four.
    struct Case { float xmax; int expect; };
    // 1.2 / 0.3 + 1 = 5 columns, while 1.0 / 0.3 + 1 ≈ 4.33 truncates to 4.
    const Case cases[] = {{0.9f, 4}, {1.0f, 4}, {1.2f, 5}};
    for (const auto& c : cases) {
        testutil::TempDir dir;
        const Bytes b = big_endian_record({0.0f, c.xmax, 0.0f, 1.0f, 0.3f, 1.0f, -9999.0f});
        Reader<float> r;
        ASSERT_EQ(r.read(write_temp(dir, "n.grd", b, 36 + 2 * 5 * 4), 1), 0);
        EXPECT_EQ(r.IGR(8), c.expect) << c.xmax;
        EXPECT_EQ(r.IGR(9), 2);
    }
}

TEST(GeosoftReader, BigEndianRecordWithZeroSpacingIsRefused) {
    testutil::TempDir dir;
    Bytes b;
    // Only the length words and the high bytes of x1 at offset 8 are set, so dx at offset 20 stays
    // zero.
    b.b[3] = 0x1C;
    b.b[35] = 0x1C;
    // x from 0 to 0x3F800000 (1.0) with spacing 0: no node count.
    b.b[8] = 0x3F;
    b.b[9] = 0x80;
    Reader<float> r;
    EXPECT_EQ(r.read(write_temp(dir, "z.grd", b, 36), 1), -2041);
}

TEST(GeosoftReader, ShortHeaderIsReported) {
    testutil::TempDir dir;
    // A current-edition header cut to 150 of its 512 bytes must give −2040. So must a big-endian
    // record cut to 20 of its 36 bytes.
    const auto path = write_temp(dir, "short.grd", writer_header(4, 3, 1, 1, 1, 0, 0, 0.5f, 7.25f), 150);
    Reader<float> r;
    EXPECT_EQ(r.read(path, 0), -2040);
    Reader<float> be;
    EXPECT_EQ(be.read(write_temp(dir, "be.grd", Bytes{}, 20), 1), -2040);
    Reader<float> none;  // a file that could not be opened cannot be read
    EXPECT_EQ(none.read(dir.file("missing.grd"), 0), grdfmt::kErrShortFile);
}

TEST(GeosoftReader, IsolineEditionKeepsSizeAndKindAndReadsSmallIntegerRange) {
    testutil::TempDir dir;
    Bytes b = writer_header(3, 2, 1, 1.0, 1.0, 0.0, 0.0, 0.0f, 0.0f);
    // Element size 2, kind 2 and integer range words 5 and 60 at 160 and 164. In the current
    // edition this size and kind would become kind 1, as float2_becomes_signed shows.
    b.i32(0, 2).i32(4, 2).i32(160, 5).i32(164, 60);
    Reader<float> r;
    ASSERT_EQ(r.read(write_temp(dir, "i.grd", b), 0, GrdEdition::Isoline), 0);
    EXPECT_EQ(r.IGR(5), 2);
    EXPECT_EQ(r.IGR(7), 2);  // not turned into 1
    EXPECT_EQ(r.RGR(7), -32767.0f);
    EXPECT_EQ(r.RGR(10), 5.0f);
    EXPECT_EQ(r.RGR(11), 60.0f);
    // A minimum of −32767 reads back unchanged here, not as a separate unknown marker.
    b.i32(160, -32767);
    Reader<float> u;
    ASSERT_EQ(u.read(write_temp(dir, "j.grd", b), 0, GrdEdition::Isoline), 0);
    EXPECT_EQ(u.RGR(10), -32767.0f);
}

// ---- presets and exit steps ----

TEST(GrdhdrSteps, BlankValueFillsUnsuppliedRange) {
    Igr IGR;
    Rgr RGR;
    IGR(8) = 10;
    IGR(9) = 20;
    for (int s = 10; s <= 13; ++s) IGR(s) = 7;
    // In the current edition the entry step zeroes IGR 10–13.
    grdhdr_entry(IGR);
    for (int s = 10; s <= 13; ++s) EXPECT_EQ(IGR(s), 0);
    grdhdr_presets(RGR);
    EXPECT_EQ(RGR(8), 0.0f);
    EXPECT_EQ(RGR(9), 1.0f);
    RGR(7) = -99999.0f;
    RGR(10) = 3.0f;
    RGR(11) = -1.0E30f;  // at the threshold: replaced
    // After exit slot 10 keeps 3.0 and slots 11–15 hold the blank −99999. IGR 14 and 15 copy the
    // 10 by 20 counts.
    grdhdr_exit(IGR, RGR);
    EXPECT_EQ(RGR(10), 3.0f);
    for (int s = 11; s <= 15; ++s) EXPECT_EQ(RGR(s), -99999.0f) << s;
    EXPECT_EQ(IGR(14), 10);
    EXPECT_EQ(IGR(15), 20);
}

TEST(GrdhdrSteps, ExitCopiesGeometryThatSurvivesNarrowing) {
    Igr IGR;
    Rgr RGR;
    IGR(8) = 30;
    IGR(9) = 40;
    const float geometry[6] = {100.5f, 130.5f, -20.0f, 19.0f, 1.0f, 1.0f};
    for (int s = 1; s <= 6; ++s) RGR(s) = geometry[s - 1];
    RGR(7) = -1.0E32f;
    grdhdr_exit(IGR, RGR);
    // A caller narrows the record to a window afterwards.
    IGR(8) = 5;
    IGR(9) = 6;
    RGR(1) = 110.5f;
    RGR(5) = 2.0f;
    // The copies keep the values from the time of exit, not the narrowed ones.
    EXPECT_EQ(IGR(14), 30);
    EXPECT_EQ(IGR(15), 40);
    for (int s = 17; s <= 22; ++s) EXPECT_EQ(RGR(s), geometry[s - 17]) << s;
}

TEST(GrdhdrSteps, BlankAtMinus1e32OrNanLeavesRange) {
    Igr IGR;
    Rgr8 RGR;
    grdhdr_presets(RGR);
    // The double preset for the range slots is −1.0E32f widened to double.
    EXPECT_EQ(RGR(10), -1.0000000331813535E32);
    RGR(7) = -1.0000000331813535E32;
    // When the blank is the widened −1.0E32, slot 12 keeps the same value. With a NaN blank the
    // single record keeps −1.0E32f.
    grdhdr_exit(IGR, RGR);
    EXPECT_EQ(RGR(12), -1.0000000331813535E32);
    Rgr r2;
    grdhdr_presets(r2);
    r2(7) = std::nanf("");
    grdhdr_exit(IGR, r2);
    EXPECT_EQ(r2(13), -1.0E32f);
}

TEST(GrdhdrSteps, IsolineEditionPresetsToBlankAndClearsAtExit) {
    Igr IGR;
    Rgr RGR;
    for (int s = 10; s <= 13; ++s) IGR(s) = 7;
    grdhdr_entry(IGR, GrdEdition::Isoline);
    // The isoline edition leaves IGR 10–13 untouched at entry.
    EXPECT_EQ(IGR(10), 7);
    RGR(7) = 55.0f;
    grdhdr_presets(RGR, GrdEdition::Isoline);
    // Isoline presets copy the blank in RGR 7 into range slots 10–15.
    for (int s = 10; s <= 15; ++s) EXPECT_EQ(RGR(s), 55.0f) << s;
    RGR(7) = -1.0f;
    RGR(12) = -1.0E31f;
    grdhdr_exit(IGR, RGR, GrdEdition::Isoline);
    EXPECT_EQ(RGR(12), -1.0E31f);  // no replacement step
    // In the isoline edition IGR 10–13 are zeroed at exit instead of at entry.
    for (int s = 10; s <= 13; ++s) EXPECT_EQ(IGR(s), 0);
}

}  // namespace
