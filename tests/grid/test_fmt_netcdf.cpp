// netCDF header reader, on classic files made by ncgen from CDL text
// (tests/data/grids_text/make_netcdf.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_fmt_common.hpp"

namespace {

using fmttest::Record;
using fmttest::run_reader;

// Reads a fixture as raw bytes from the grids_text test data directory.
std::string fixture(const std::string& name) { return testutil::read_file(testutil::data_path("grids_text/" + name)); }

// The big-endian value stored at OFFSET, to check the data start independently.
double stored_value(const std::string& bytes, std::size_t offset, int element) {
    // The sign of element is dropped and only its size in bytes is used. The table uses -4 for
    // float, -8 for double and -2 for 16-bit integers.
    const int n = element < 0 ? -element : element;
    // An offset too close to the end returns -999 instead of reading past the bytes, so a wrong
    // data start fails the comparison.
    if (offset + static_cast<std::size_t>(n) > bytes.size()) return -999.0;
    std::uint64_t u = 0;
    // Bytes are shifted in most significant first, which decodes the big-endian order netCDF
    // stores.
    for (int i = 0; i < n; ++i) u = (u << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    if (n == 4) {
        const std::uint32_t w = static_cast<std::uint32_t>(u);
        float f;
        // memcpy reinterprets the 32 assembled bits as a float without a pointer cast.
        std::memcpy(&f, &w, 4);
        return f;
    }
    if (n == 8) {
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    // Any size other than 4 or 8 is read as a signed 16-bit integer.
    return static_cast<std::int16_t>(u);
}

struct Case {
    const char* file;
    int ierr;
    // Error cases give only file and ierr, and leave every other field zero.
    int ncols = 0, nrows = 0, scan = 0, element = 0, kind = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, dx = 0, dy = 0;
    double blank = 0, base = 0, mult = 0, zmin = 0, zmax = 0;
    double first_value = 0;  // value stored at the data start
};

// Unset values are -1.0e32f widened to double. The double-precision reader must produce this
// widened float, not -1.0e32 itself.
const double kUnset = static_cast<double>(-1.0e32f);
const double kBlank30 = static_cast<double>(-1.0e30f);

// For example, nc_pixel has scan sense -2, 16-bit elements, base 100 and multiplier 2, and its
// first stored value is -32768. The last five files each end with their own error code.
const std::vector<Case> kNetcdfCases = {
    {"nc_coards.nc", 0, 101, 51, 1, -4, 2, 0, 1000, 0, 500, 10, 10, kBlank30, 0, 1, -3, 12, 7.5},
    {"nc_pixel.nc", 0, 100, 50, -2, -2, 1, 5, 995, 5, 495, 10, 10, kBlank30, 100, 2, 1, 2, -32768},
    {"nc_offset_first.nc", 0, 4, 2, 1, -4, 2, 5, 35, 5, 15, 10, 10, kBlank30, 0, 1, kUnset, kUnset, 9.969209968386869e36},
    {"nc_fillnan.nc", 0, 3, 2, 1, -4, 2, 1, 3, 1, 2, 1, 1, kUnset, 0, 1, kUnset, kUnset, std::nan("")},
    {"nc_fill9.nc", 0, 3, 2, 1, -8, 2, 1, 3, 1, 2, 1, 1, -9, 0, 1, kUnset, kUnset, 4},
    {"nc_noz.nc", 0, 3, 2, 1, -4, 2, 1, 3, 1, 2, 1, 1, kBlank30, 0, 1, kUnset, kUnset, 11},
    {"nc_old.nc", 0, 4, 3, -2, -4, 2, 10, 40, -20, 0, 10, 10, -5, 1, 0.5, 0.5, 9.5, 3.25},
    {"nc_3dims.nc", -3002},
    {"nc_nodims.nc", -3001},
    {"nc_cf.nc", -3004},
    {"nc_offset64.nc", -3003},
    {"nc_manyvars.nc", -3005},
};

template <typename Real>
void check(const Case& c) {
    const std::string bytes = fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    Record<Real> rec;
    // Error cases return right after IERR is checked.
    run_reader<Real>(read_header_netcdf<Real>, bytes, 21, rec);
    EXPECT_EQ(rec.IERR, c.ierr) << c.file;
    if (c.ierr != 0) return;
    EXPECT_EQ(rec.IGR(igr::NCOLS), c.ncols) << c.file;
    EXPECT_EQ(rec.IGR(igr::NROWS), c.nrows) << c.file;
    EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), c.scan) << c.file;
    EXPECT_EQ(rec.IGR(igr::ELEMENT), c.element) << c.file;
    EXPECT_EQ(rec.IGR(igr::VALUE_KIND), c.kind) << c.file;
    // Expected values are cast to Real, so the float run compares against the rounded float of
    // each double.
    auto as = [](double v) { return static_cast<Real>(v); };
    EXPECT_EQ(rec.RGR(1), as(c.xmin)) << c.file;
    EXPECT_EQ(rec.RGR(2), as(c.xmax)) << c.file;
    EXPECT_EQ(rec.RGR(3), as(c.ymin)) << c.file;
    EXPECT_EQ(rec.RGR(4), as(c.ymax)) << c.file;
    EXPECT_EQ(rec.RGR(5), as(c.dx)) << c.file;
    EXPECT_EQ(rec.RGR(6), as(c.dy)) << c.file;
    EXPECT_EQ(rec.RGR(rgr::BLANK), as(c.blank)) << c.file;
    EXPECT_EQ(rec.RGR(rgr::BASE), as(c.base)) << c.file;
    EXPECT_EQ(rec.RGR(rgr::MULT), as(c.mult)) << c.file;
    EXPECT_EQ(rec.RGR(rgr::ZMIN), as(c.zmin)) << c.file;
    EXPECT_EQ(rec.RGR(rgr::ZMAX), as(c.zmax)) << c.file;
    // The value at DATA_START is read straight from the file bytes. This checks the offset without
    // relying on the reader.
    const double stored = stored_value(bytes, static_cast<std::size_t>(rec.IGR(igr::DATA_START)), c.element);
    // NaN never equals itself, so a NaN first value is matched with isnan.
    if (std::isnan(c.first_value)) {
        EXPECT_TRUE(std::isnan(stored)) << c.file;
    } else {
        EXPECT_EQ(stored, c.first_value) << c.file;
    }
}

TEST(NetCdf, SinglePrecisionRecord) {
    for (const auto& c : kNetcdfCases) check<float>(c);
}

TEST(NetCdf, DoublePrecisionRecord) {
    for (const auto& c : kNetcdfCases) check<double>(c);
}

// Overwrite the first occurrence of FROM (the big-endian bytes of a value) with TO.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
    // Writes to.size() bytes at the first match. A missing pattern is reported by EXPECT_NE and
    // leaves the bytes unchanged.
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes.replace(at, to.size(), to);
    return bytes;
}

TEST(NetCdf, SinglePrecisionAttributeBytes) {
    const std::string bytes = fixture("nc_float_atts.nc");
    const std::string five("\x40\xA0\x00\x00", 4), thousand("\x44\x7A\x00\x00", 4);
    struct Case {
        const char* name;
        std::string file;
        int ierr;
        float zmin;
    };
    // Setting the zmin bytes to all 0xFF gives the unset value -1.0e32f. A NaN in place of the
    // extent makes the file fail with -3004.
    const std::vector<Case> cases = {
        {"as_written", bytes, 0, 5.0f},
        {"ff_bytes_are_the_standard_blank", patched(bytes, five, std::string(4, '\xFF')), 0, -1.0e32f},
        {"nan_extent_is_no_grid", patched(bytes, thousand, std::string("\x7F\xC0\x00\x00", 4)), -3004, 0},
    };
    for (const auto& c : cases) {
        Record<float> rec;
        run_reader<float>(read_header_netcdf<float>, c.file, 21, rec);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.RGR(rgr::ZMIN), c.zmin) << c.name;
        // ZMAX, xmax and dx are the same in every passing case, since the patches touch only zmin.
        EXPECT_EQ(rec.RGR(rgr::ZMAX), 6.0f) << c.name;
        EXPECT_EQ(rec.RGR(2), 1000.0f) << c.name;
        EXPECT_EQ(rec.RGR(5), 500.0f) << c.name;
        Record<double> rec8;
        run_reader<double>(read_header_netcdf<double>, c.file, 21, rec8);
        // The double reader must give the same zmin, widened from float.
        EXPECT_EQ(rec8.RGR(rgr::ZMIN), static_cast<double>(c.zmin)) << c.name;
    }
}

TEST(NetCdf, NotNetCdfAtAll) {
    Record<float> rec;
    // A "CDF" signature with version byte 2 gives -3003, the same code as nc_offset64.nc. Three
    // bytes give -3006, the code for truncated input. The record is reused between the two runs.
    run_reader<float>(read_header_netcdf<float>, "CDF\002" + std::string(60, '\0'), 21, rec);
    EXPECT_EQ(rec.IERR, -3003);
    run_reader<float>(read_header_netcdf<float>, "CDF", 21, rec);
    EXPECT_EQ(rec.IERR, -3006);
}

TEST(NetCdf, EveryTruncationIsSafe) {
    for (const char* name : {"nc_pixel.nc", "nc_old.nc", "nc_noz.nc", "nc_coards.nc"}) {
        const std::string bytes = fixture(name);
        // The data variable follows everything the reader needs; its start is
        // checked against the stored values in the tables above.
        Record<float> whole;
        run_reader<float>(read_header_netcdf<float>, bytes, 21, whole);
        ASSERT_EQ(whole.IERR, 0) << name;
        const std::size_t start = static_cast<std::size_t>(whole.IGR(igr::DATA_START));
        // Every length through the header and the coordinate data, then a stride:
        // a cut before the data start cannot be read, one after it can.
        for (std::size_t n = 0; n < bytes.size(); n += n < 1200 ? 1 : 97) {
            Record<float> rec;
            run_reader<float>(read_header_netcdf<float>, bytes.substr(0, n), 21, rec);
            // Any length that stops short of DATA_START fails with -3006, and any length from it
            // on passes.
            EXPECT_EQ(rec.IERR, n < start ? -3006 : 0) << name << " cut at " << n;
        }
    }
}

}  // namespace
