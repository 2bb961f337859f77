// Elevation tiles: SRTM ".hgt" tiles (header from the file name) and DTED
// tiles (header from the user header label), formats 16 and 17. Tiles are
// made here at full size as sparse files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "grid/formats/table.hpp"
#include "test_grdrdh_util.hpp"

namespace {

// Writes HEAD first, then extends the file to SIZE; the bytes after HEAD read as zero.
void make_file(const std::string& path, std::uintmax_t size, const std::string& head = "") {
    testutil::write_file(path, head);
    std::filesystem::resize_file(path, size);
}

// Two bytes per post over a square of 1201 posts; the 1201 size leads to code 16 and the 3601 size
// to code 17.
constexpr std::uintmax_t kSrtm1 = 2ull * 1201 * 1201;
constexpr std::uintmax_t kSrtm3 = 2ull * 3601 * 3601;

struct SrtmCase {
    const char* what;
    std::string name;   // relative to the temporary folder; folders are made
    std::uintmax_t size;
    int status;
    int code;
    float lon, lat;     // RGR(1), RGR(3)
};

// A size slightly above the square is still accepted, but the 1200 and 1202 squares are unknown
// with code 0. A bad name keeps code 16 and fails with kErrSrtmName. The name gives the south-west
// corner: N45W120 gives longitude -120 and latitude 45.
const SrtmCase kSrtm[] = {
    {"1201 posts", "N45W120.hgt", kSrtm1, 0, 16, -120, 45},
    {"3601 posts, upper-case extension", "S12E130.HGT", kSrtm3, 0, 17, 130, -12},
    {"size a little above 1201 squared", "N01E002.hgt", kSrtm1 + 3, 0, 16, 2, 1},
    {"size of 1200 squared", "N01E002.hgt", 2ull * 1200 * 1200, grdfmt::kErrUnknown, 0, 0, 0},
    {"size of 1202 squared", "N01E002.hgt", 2ull * 1202 * 1202, grdfmt::kErrUnknown, 0, 0, 0},
    {"folder before the name, slash", "dem/N45W120.hgt", kSrtm1, 0, 16, -120, 45},
    {"folder before the name, backslash", "C:\\dem\\N45W120.hgt", kSrtm1, 0, 16, -120, 45},
    {"folder whose name holds a dot", "dem.v2/N45W120.hgt", kSrtm1, 0, 16, -120, 45},
    {"lower-case letters", "n45w120.hgt", kSrtm1, grdfmt::kErrSrtmName, 16, 0, 0},
    {"no E or W", "N45X120.hgt", kSrtm1, grdfmt::kErrSrtmName, 16, 0, 0},
    {"latitude that is no number", "NxxE120.hgt", kSrtm1, grdfmt::kErrSrtmName, 16, 0, 0},
    {"longitude missing", "N45E.hgt", kSrtm1, grdfmt::kErrSrtmName, 16, 0, 0},
};

TEST(ElevationTiles, SrtmTiles) {
    for (const SrtmCase& c : kSrtm) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const std::filesystem::path path = dir.path() / c.name;
        // Makes the folders named in the case, so a name with folders exists on disk.
        std::filesystem::create_directories(path.parent_path());
        make_file(path.string(), c.size);
        const auto r = rt::read_single(path.string());
        const auto d = rt::read_double(path.string());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        if (c.status != 0) continue;
        // Spacing is one degree over posts - 1 intervals, for example 1 / 1200 for 1201 posts.
        const int posts = c.code == 17 ? 3601 : 1201;
        EXPECT_EQ(r.igr(2), 1);
        EXPECT_EQ(r.igr(3), 1);
        EXPECT_EQ(r.igr(4), 0);
        EXPECT_EQ(r.igr(5), -2);  // 2-byte heights, most significant byte first
        EXPECT_EQ(r.igr(6), -2);
        EXPECT_EQ(r.igr(7), 1);
        EXPECT_EQ(r.igr(8), posts);
        EXPECT_EQ(r.igr(9), posts);
        EXPECT_EQ(r.rgr(1), c.lon);
        EXPECT_EQ(r.rgr(2), c.lon + 1.0f);
        EXPECT_EQ(r.rgr(3), c.lat);
        EXPECT_EQ(r.rgr(4), c.lat + 1.0f);
        EXPECT_EQ(r.rgr(5), 1.0f / float(posts - 1));
        EXPECT_EQ(r.rgr(6), 1.0f / float(posts - 1));
        EXPECT_EQ(r.rgr(7), -32768.0f);
        EXPECT_EQ(d.rgr(5), 1.0 / double(posts - 1));
        EXPECT_EQ(d.rgr(1), double(c.lon));
    }
}

// The user header label: origin longitude DDDMMSS and hemisphere at 4, origin
// latitude at 12, post counts at 47 and 51.
std::string dted_label(const char* lon, char ew, const char* lat, char ns, const char* cols, const char* rows) {
    // An 80-character label, blank-filled; offsets count from 0.
    std::string h(80, ' ');
    h.replace(0, 4, "UHL1");
    h.replace(4, 7, lon);
    h[11] = ew;
    h.replace(12, 7, lat);
    h[19] = ns;
    h.replace(47, 4, cols);
    h.replace(51, 4, rows);
    return h;
}

// 3428 header bytes, then for each column 8 leading bytes, two bytes per row and 4 trailing bytes;
// 1201 × 1201 gives 3428 + 1201 × 2414 = 2902642. The tests expect those 3428, 8 and 4 in IGR(4),
// IGR(10) and IGR(11).
std::uintmax_t dted_size(std::uintmax_t cols, std::uintmax_t rows) { return 3428 + cols * (8 + 2 * rows + 4); }

struct DtedCase {
    const char* what;
    const char* name;
    std::string label;
    std::uintmax_t size;
    int status;
    int code;
    float lon, lat;
    int cols, rows;
};

// The level comes from the file size, not the extension. Hemisphere W or S makes the DDDMMSS
// origin negative. A label of zero bytes keeps code 16 and fails with kErrDtedHeader.
const DtedCase kDted[] = {
    {"level 1, north-east", "tile.dt1", dted_label("1200000", 'E', "0450000", 'N', "1201", "1201"),
     dted_size(1201, 1201), 0, 16, 120, 45, 1201, 1201},
    {"level 1, south-west, upper case", "TILE.DT1", dted_label("0750000", 'W', "0300000", 'S', "0601", "1201"),
     dted_size(601, 1201), 0, 16, -75, -30, 601, 1201},
    {"level 2 by size whatever the extension", "tile.dt1", dted_label("0100000", 'E', "0200000", 'N', "3601", "3601"),
     dted_size(3601, 3601), 0, 17, 10, 20, 3601, 3601},
    {"too small for either level", "tile.dt2", dted_label("0100000", 'E', "0200000", 'N', "0100", "0100"),
     dted_size(100, 100), grdfmt::kErrUnknown, 0, 0, 0, 0, 0},
    {"digit fields that are no numbers", "tile.dt1", std::string(80, '\0'), dted_size(1201, 1201),
     grdfmt::kErrDtedHeader, 16, 0, 0, 0, 0},
};

TEST(ElevationTiles, DtedTiles) {
    for (const DtedCase& c : kDted) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        make_file(dir.file(c.name), c.size, c.label);
        const auto r = rt::read_single(dir.file(c.name));
        const auto d = rt::read_double(dir.file(c.name));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        if (c.status != 0) continue;
        EXPECT_EQ(r.igr(2), 1);
        EXPECT_EQ(r.igr(3), 1);
        EXPECT_EQ(r.igr(4), 3428);
        EXPECT_EQ(r.igr(5), -2);  // 2-byte heights, most significant byte first
        EXPECT_EQ(r.igr(6), -1);
        EXPECT_EQ(r.igr(7), 1);
        EXPECT_EQ(r.igr(8), c.cols);
        EXPECT_EQ(r.igr(9), c.rows);
        EXPECT_EQ(r.igr(10), 8);
        EXPECT_EQ(r.igr(11), 4);
        EXPECT_EQ(r.rgr(1), c.lon);
        EXPECT_EQ(r.rgr(2), c.lon + 1.0f);
        EXPECT_EQ(r.rgr(3), c.lat);
        EXPECT_EQ(r.rgr(4), c.lat + 1.0f);
        // Columns and rows have separate spacings, for example 1 / 600 for 601 columns.
        EXPECT_EQ(r.rgr(5), 1.0f / float(c.cols - 1));
        EXPECT_EQ(r.rgr(6), 1.0f / float(c.rows - 1));
        EXPECT_EQ(r.rgr(7), -1.0f);
        EXPECT_EQ(d.rgr(6), 1.0 / double(c.rows - 1));
    }
}

// The DTED reader on its own over every cut of a user header label.
TEST(ElevationTiles, DtedReaderOverEveryCut) {
    const std::string label = dted_label("1200000", 'E', "0450000", 'N', "1201", "1201");
    testutil::TempDir dir;
    const std::string path = dir.file("cut.dt1");
    // Every length from 0 to the full 80 is tried; lengths below 56 are refused and all longer
    // ones succeed.
    for (std::size_t len = 0; len <= label.size(); ++len) {
        testutil::write_file(path, label.substr(0, len));
        const int s = rt::run_reader<float>(read_header_elevation<float>, path, 16, false, 3428);
        EXPECT_EQ(s, len < 56 ? grdfmt::kErrDtedHeader : 0) << len;
    }
}

// The contouring edition has no elevation-tile extensions: content decides.
TEST(ElevationTiles, ContouringEditionDoesNotKnowThem) {
    testutil::TempDir dir;
    // This is the same full-size SRTM tile that the single-precision read takes as format 16.
    make_file(dir.file("N45W120.hgt"), kSrtm1);
    const auto r = rt::read_isoline(dir.file("N45W120.hgt"));
    EXPECT_EQ(r.status, grdfmt::kErrUnknown);
    EXPECT_EQ(r.igr(igr::FORMAT), 0);
}

}  // namespace
