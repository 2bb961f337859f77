// Grid conversion: layouts and directions of the input, windows and steps,
// null values, base and divisor, the text grids' row readers, statistics
// and every failure status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "contour/grdrdg.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;
using Grid = std::vector<std::vector<float>>;  // top row first

// Null marker written into the Geosoft headers built here and expected wherever the output holds a
// null node. The tests compare it bit for bit, so expected grids use B itself rather than some
// other large value.
constexpr float B = -1.0e32f;

// A Geosoft binary grid whose stored lines are given as they lie in the file.
std::string geosoft_file(int element, int sense, int line_length, int lines, double d_along, double d_across,
                         double x0, double y0, const std::vector<float>& stored, double base = 0.0,
                         double mult = 1.0) {
    // The header begins as the helper's default and is then overridden. Element size 4 selects
    // value kind 2 and any other size selects kind 1, so the header matches the bytes the loop
    // below appends.
    geosoft::Header h = geosoft::system_header(line_length, lines, sense, d_along, d_across, x0, y0, B, B);
    h.element_size = element;
    h.value_kind = element == 4 ? 2 : 1;
    h.base = base;
    h.multiplier = mult;
    const auto head = geosoft::serialise(h);
    std::string bytes(head.begin(), head.end());
    // Each value is appended least significant byte first, byte by byte, so the file's bytes do
    // not depend on the byte order of the machine running the test.
    for (float v : stored) {
        if (element == 4) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
        } else {
            // The cast to int16 truncates toward zero. The 16-bit tests pass only whole numbers,
            // including -32767, so nothing is lost.
            const auto i = static_cast<std::int16_t>(v);
            bytes.push_back(static_cast<char>(i & 0xFF));
            bytes.push_back(static_cast<char>((i >> 8) & 0xFF));
        }
    }
    return bytes;
}

// Everything one conversion leaves behind: the header and conversion statuses, the record slots
// after both calls, and the output header and rows parsed back from the file.
struct Result {
    int header_status = 0;
    int status = 0;
    Igr igr;
    Rgr rgr;
    geosoft::Header out;
    Grid rows;  // output rows, top first
    bool have_output = false;
};

// Reads the converted grid back.
void read_output(const std::string& path, Result& r) {
    const std::string bytes = testutil::read_file(path);
    // A file shorter than the 512-byte header, or no file at all, leaves have_output false.
    // Failure tests rely on that to show no output was written.
    if (bytes.size() < 512) return;
    r.have_output = true;
    r.out = geosoft::parse(std::span<const unsigned char, 512>(reinterpret_cast<const unsigned char*>(bytes.data()), 512));
    const std::size_t nx = static_cast<std::size_t>(r.out.line_length);
    // Only whole rows of 4 * nx bytes are taken, and a partial tail is ignored. The nx > 0 guard
    // stops a zero line length from looping forever on the same offset. Raw bytes are copied into
    // floats in host order.
    for (std::size_t at = 512; nx > 0 && at + 4 * nx <= bytes.size(); at += 4 * nx) {
        std::vector<float> row(nx);
        std::memcpy(row.data(), bytes.data() + at, 4 * nx);
        r.rows.push_back(row);
    }
}

// Header read by the contouring edition, then converted with the window
// given (the whole grid when XMIN > XMAX is passed as NAN).
Result convert(const std::string& dir, const std::string& name, const std::string& content, float xmin = NAN,
               float xmax = NAN, int sx = 1, float ymin = NAN, float ymax = NAN, int sy = 1) {
    // The input name comes from the caller, so tests that depend on the extension (.asc, .gxf)
    // reach the matching reader. The output always goes to out.grd in the same folder.
    const std::string in = dir + "/" + name, out = dir + "/out.grd";
    testutil::write_file(in, content);
    Result r;
    Pixstr pix;
    GRDRDH_ISOLINE(in, r.igr, r.rgr, pix, r.header_status);
    // On a header failure the conversion is never run. status stays 0 and have_output stays false.
    if (r.header_status != 0) return r;
    // A NaN XMIN means "whole grid": the window becomes the record's own bounds, RGR(1)..RGR(4),
    // as the header reader filled them.
    if (std::isnan(xmin)) {
        xmin = r.rgr(1);
        xmax = r.rgr(2);
        ymin = r.rgr(3);
        ymax = r.rgr(4);
    }
    GRDRDG(in, out, r.igr, r.rgr, xmin, xmax, sx, ymin, ymax, sy, r.status);
    read_output(out, r);
    return r;
}

// Every node gets a distinct value, 10 * row + column + 0.5, so any misplaced node shows up. For
// example g[2][3] = 23.5.
Grid sample(int nx, int ny) {
    Grid g(static_cast<std::size_t>(ny), std::vector<float>(static_cast<std::size_t>(nx)));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) g[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(j) + static_cast<float>(i) + 0.5f;
    return g;
}

TEST(Grdrdg, WholeGeosoftGridBottomFirstComesOutTopFirstWithStatistics) {
    TempDir dir;
    const Grid g = {{1, 2, 3, 4}, {5, B, 7, 8}, {9, 10, 11, 12}};
    std::vector<float> stored;
    // Rows are appended from j = 2 down to 0, so the bottom row is stored first. This is what scan
    // sense 1 declares.
    for (int j = 2; j >= 0; --j) stored.insert(stored.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    const Result r = convert(dir.path().string(), "a.grd", geosoft_file(4, 1, 4, 3, 2.0, 5.0, 100.0, 200.0, stored));
    ASSERT_EQ(r.header_status, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, g);
    EXPECT_EQ(r.out.line_length, 4);
    EXPECT_EQ(r.out.line_count, 3);
    // The output is written top row first, so its sense is -2 whatever the input's sense. This is
    // why read_output can take rows in file order.
    EXPECT_EQ(r.out.scan_sense, -2);
    EXPECT_EQ(r.out.line_spacing, 2.0);
    EXPECT_EQ(r.out.between_lines, 5.0);
    EXPECT_EQ(r.out.x0, 100.0);
    EXPECT_EQ(r.out.y0, 200.0);  // the bottom row's y
    // Eleven valid values 1..12 without 6: sum 72, sum of squares 614.
    EXPECT_EQ(r.out.valid_count, 11);
    EXPECT_EQ(r.out.zmin(), 1.0f);
    EXPECT_EQ(r.out.zmax(), 12.0f);
    // 72 / 11 ≈ 6.545. The test expects the median field to hold this same float.
    const float mean = 72.0f / 11.0f;
    EXPECT_EQ(r.out.mean, mean);
    EXPECT_EQ(r.out.median, mean);
    // The variance field is compared with a square root computed in float: 614/11 − 6.545² ≈
    // 12.975, whose root is ≈ 3.602.
    EXPECT_EQ(r.out.variance, static_cast<double>(std::sqrt(614.0f / 11.0f - mean * mean)));
    EXPECT_EQ(r.igr(8), 4);
    EXPECT_EQ(r.igr(9), 3);
    // RGR(2) is the right edge: x0 100 plus (4 − 1) columns × spacing 2 gives 106. RGR(4) is
    // likewise 200 + (3 − 1) × 5 = 210.
    EXPECT_EQ(r.rgr(2), 106.0f);
    EXPECT_EQ(r.rgr(4), 210.0f);
    // The conversion records B in RGR(7) as the null value. RGR(10)/(11) and RGR(14)/(15) both end
    // up as the valid minimum and maximum.
    EXPECT_EQ(r.rgr(7), B);
    EXPECT_EQ(r.rgr(10), 1.0f);
    EXPECT_EQ(r.rgr(11), 12.0f);
    EXPECT_EQ(r.rgr(14), 1.0f);
    EXPECT_EQ(r.rgr(15), 12.0f);
    EXPECT_EQ(r.rgr(12), mean);
}

// The stored lines of grid G (top row first) for a Geosoft scan sense.
std::vector<float> stored_for(const Grid& g, int sense) {
    const int ny = static_cast<int>(g.size()), nx = static_cast<int>(g[0].size());
    // Maps a 1-based column and a 1-based row counted from the bottom onto G. Row 1 from the
    // bottom is g[ny − 1], the last row of G.
    auto at = [&](int col, int row_from_bottom) {
        return g[static_cast<std::size_t>(ny - row_from_bottom)][static_cast<std::size_t>(col - 1)];
    };
    std::vector<float> s;
    // Senses 4, −3, −1 and 2 store columns as lines. By |sense|, 2 and 3 run top down, and 3 and 4
    // run right to left. For example, sense 3 writes rows top first with each row reversed.
    const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
    const int a = std::abs(sense);
    const bool top_down = a == 2 || a == 3, reversed = a == 3 || a == 4;
    // Row layouts: k picks the stored line (a grid row) and c runs along it. Reversal and
    // direction are applied through the at() indices, not by reordering afterwards.
    if (!columns) {
        for (int k = 1; k <= ny; ++k)
            for (int c = 1; c <= nx; ++c)
                s.push_back(at(reversed ? nx - c + 1 : c, top_down ? ny - k + 1 : k));
    } else {
        // Each stored line is a column; value k of a line is stored row k.
        for (int c = 1; c <= nx; ++c)
            for (int k = 1; k <= ny; ++k)
                s.push_back(at(reversed ? nx - c + 1 : c, top_down ? ny - k + 1 : k));
    }
    return s;
}

// Whatever the layout, the converted rows must equal G. Layout only changes how the same 5 × 4
// grid is laid out in the file.
TEST(Grdrdg, EveryGeosoftScanSenseGivesTheSameGrid) {
    const Grid g = sample(5, 4);
    for (int sense : {1, -2, 3, -4, -1, 2, 4, -3}) {
        TempDir dir;
        const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
        // For column layouts a stored line is a grid column, so its length is ny (4) and there are
        // nx (5) lines. Row layouts swap the two counts.
        const std::string file = columns ? geosoft_file(4, sense, 4, 5, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))
                                         : geosoft_file(4, sense, 5, 4, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense));
        const Result r = convert(dir.path().string(), "s.grd", file);
        ASSERT_EQ(r.header_status, 0) << sense;
        ASSERT_EQ(r.status, 0) << sense;
        EXPECT_EQ(r.rows, g) << "sense " << sense;
    }
}

TEST(Grdrdg, SixteenBitGridWithNullBaseAndMultiplier) {
    TempDir dir;
    // Stored 100, -32767 (null), 300 / bottom row 10, 20, 30; value = s / 10 + 5.
    const std::vector<float> stored = {10, 20, 30, 100, -32767, 300};
    // Base 5 and multiplier 10 are passed as the helper's last two arguments. The first stored
    // triple is the bottom row, so 300 becomes 300 / 10 + 5 = 35 at the top right, and −32767
    // becomes B.
    const Result r = convert(dir.path().string(), "i.grd", geosoft_file(2, 1, 3, 2, 1, 1, 0, 0, stored, 5.0, 10.0));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, (Grid{{15, B, 35}, {6, 7, 8}}));
}

TEST(Grdrdg, WindowsAndStepsPickNodesFromTheWindowsFirst) {
    const Grid g = sample(7, 6);  // x 0..6, y 0..5, row 5 on top
    std::vector<float> stored;
    for (int j = 5; j >= 0; --j) stored.insert(stored.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    // One input file serves every case. Only the window and steps passed to the conversion differ.
    const std::string file = geosoft_file(4, 1, 7, 6, 1.0, 1.0, 0.0, 0.0, stored);
    struct Case {
        float xmin, xmax;
        int sx;
        float ymin, ymax;
        int sy;
        std::vector<int> cols;         // 0-based columns of the input
        std::vector<int> rows;         // 0-based rows counted from the bottom
        float x0, y0;
    };
    // Case 5 worked through: x from 1 by 3 reaches columns 1 and 4, and 7 lies past the last
    // column 6. y from 1 by 4 gives rows 1 and 5.
    const Case cases[] = {
        {-5, 50, 1, -5, 50, 1, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, 0, 0},
        {2, 5, 1, 1, 3, 1, {2, 3, 4, 5}, {1, 2, 3}, 2, 1},
        {1.5f, 5.5f, 1, 0.2f, 3.7f, 1, {1, 2, 3, 4, 5}, {0, 1, 2, 3}, 1, 0},  // the node at or before each edge
        {0, 6, 2, 0, 5, 2, {0, 2, 4, 6}, {0, 2, 4}, 0, 0},                  // last row lowered onto the step
        {1, 6, 3, 1, 5, 4, {1, 4}, {1, 5}, 1, 1},
        {0, 5.9995f, 1, 0, 4.9995f, 1, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, 0, 0},  // within 0.001 cell of the end
        {0, 5.9985f, 1, 0, 4.9985f, 1, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = convert(dir.path().string(), "w.grd", file, c.xmin, c.xmax, c.sx, c.ymin, c.ymax, c.sy);
        ASSERT_EQ(r.status, 0);
        Grid want;
        for (int row : c.rows) {
            std::vector<float> v;
            for (int col : c.cols) v.push_back(g[static_cast<std::size_t>(5 - row)][static_cast<std::size_t>(col)]);
            // c.rows count from the bottom, so inserting each row at the front builds the
            // top-first order the output is read in.
            want.insert(want.begin(), v);
        }
        EXPECT_EQ(r.rows, want) << c.xmin << " " << c.ymin;
        EXPECT_EQ(r.out.x0, c.x0);
        EXPECT_EQ(r.out.y0, c.y0);
        // The input spacing is 1, so the output spacing along lines equals the x step.
        EXPECT_EQ(r.out.line_spacing, static_cast<double>(c.sx));
        EXPECT_EQ(r.igr(8), static_cast<int>(c.cols.size()));
        EXPECT_EQ(r.rgr(1), c.x0);
        // The updated right edge is x0 + sx × (columns − 1). Case 5 gives 1 + 3 × 1 = 4, not the
        // window's 6.
        EXPECT_EQ(r.rgr(2), c.x0 + static_cast<float>(c.sx) * static_cast<float>(c.cols.size() - 1));
        // RGR(6) is expected to equal the y step, which with unit input spacing is 1 × sy.
        EXPECT_EQ(r.rgr(6), static_cast<float>(c.sy));
    }
}

// A header record built by hand for the error paths.
struct Hand {
    Igr igr;
    Rgr rgr;
    Hand(int format, int nx, int ny) {
        igr(1) = format;
        igr(4) = 512;
        igr(5) = 4;
        igr(6) = 1;
        igr(8) = nx;
        igr(9) = ny;
        rgr(1) = 0;
        rgr(2) = static_cast<float>(nx - 1);
        rgr(3) = 0;
        rgr(4) = static_cast<float>(ny - 1);
        rgr(5) = rgr(6) = 1;
        rgr(7) = B;
        rgr(9) = 1;
    }
    // The y window is fixed at 0..100 with step 1, and only the x window and step vary. Window
    // ends past the grid stay inside the grid, as the first window case above shows.
    int run(const std::string& in, const std::string& out, float xmin = 0, float xmax = 100, int sx = 1) {
        int ierr = 0;
        GRDRDG(in, out, igr, rgr, xmin, xmax, sx, 0, 100, 1, ierr);
        return ierr;
    }
};

TEST(Grdrdg, FailuresBeforeTheOutputLeaveNone) {
    TempDir dir;
    const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
    // The input is a valid 3 × 3 grid, so each failure below comes only from the record or the
    // arguments the case sets.
    testutil::write_file(in, geosoft_file(4, 1, 3, 3, 1, 1, 0, 0, std::vector<float>(9, 1.0f)));
    struct Case {
        const char* what;
        int format, element;
        std::string in, out;
        float xmin, xmax;
        int sx;
        int status;
    };
    // Formats 4 and 5 fail as plainly failed, while the unknown code 12 gets kFormat. Element
    // sizes 1 and 8 under format 2 get kElement.
    const Case cases[] = {
        {"PCIDSK", 4, 4, in, out, 0, 100, 1, grdrdg::kFailed},
        {"ESRI BIL", 5, 4, in, out, 0, 100, 1, grdrdg::kFailed},
        {"window left of the grid", 2, 4, in, out, -10, -1, 1, grdrdg::kFailed},
        {"window edge on the first node", 2, 4, in, out, -10, 0, 1, grdrdg::kFailed},
        {"empty window (last node before the first)", 2, 4, in, out, 1.5f, 0.5f, 1, grdrdg::kFailed},
        {"zero step", 2, 4, in, out, 0, 100, 0, grdrdg::kFailed},
        {"blank input name", 2, 4, "   ", out, 0, 100, 1, grdrdg::kFailed},
        {"input name beginning with NUL", 2, 4, std::string("\0in.grd", 7), out, 0, 100, 1, grdrdg::kFailed},
        {"one-character output name", 2, 4, in, "x", 0, 100, 1, grdrdg::kFailed},
        {"format 12", 12, 4, in, out, 0, 100, 1, grdrdg::kFormat},
        {"Geosoft bytes", 2, 1, in, out, 0, 100, 1, grdrdg::kElement},
        {"Geosoft 8-byte values", 2, 8, in, out, 0, 100, 1, grdrdg::kElement},
        {"missing input", 2, 4, dir.file("none.grd"), out, 0, 100, 1, grdrdg::kFailed},
        {"ER Mapper without its data file", 1, 0, dir.file("none.ers"), out, 0, 100, 1, grdrdg::kFailed},
        {"output in a missing folder", 2, 4, in, dir.file("no/out.grd"), 0, 100, 1, grdrdg::kWriteFailed},
    };
    for (const Case& c : cases) {
        Hand h(c.format, 3, 3);
        h.igr(5) = c.element;
        EXPECT_EQ(h.run(c.in, c.out, c.xmin, c.xmax, c.sx), c.status) << c.what;
        EXPECT_FALSE(plat::file_exists(out)) << c.what;
        // IGR(8) still 3 shows the record is updated only on success. The output check shows
        // failures here leave no file behind.
        EXPECT_EQ(h.igr(8), 3) << c.what;  // the record is not updated
    }
}

TEST(Grdrdg, NamesEndAtNulOrLastNonBlank) {
    TempDir dir;
    const std::string in = dir.file("in.grd");
    testutil::write_file(in, geosoft_file(4, 1, 3, 3, 1, 1, 0, 0, std::vector<float>(9, 1.0f)));
    // The output name "o" is relative, so the working directory is moved into the temporary folder
    // for it to be created and checked there.
    testutil::ChangeDir cd(dir.path());
    Hand h(2, 3, 3);
    // Trailing blanks are dropped from the input name, and the output name is cut at the NUL,
    // leaving "o".
    EXPECT_EQ(h.run(in + "   ", std::string("o\0junk", 6)), 0);
    EXPECT_TRUE(plat::file_exists("o"));
}

TEST(Grdrdg, ShortBinaryFilesAreRefusedBeforeAnyRowIsRead) {
    TempDir dir;
    const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
    // Four rows promised, two and a half stored: refused whether stored by
    // rows or by columns, and no output is made.
    std::string file = geosoft_file(4, 1, 2, 4, 1, 1, 0, 0, {1, 2, 3, 4, 5});
    testutil::write_file(in, file);
    Hand h(2, 2, 4);
    EXPECT_EQ(h.run(in, out), grdrdg::kShortData);
    Hand c(2, 2, 4);
    // The same bytes read under sense −1 (stored columns) are refused too, so the size check does
    // not depend on the layout.
    c.igr(6) = -1;
    EXPECT_EQ(c.run(in, out), grdrdg::kShortData);
    // Nothing of the output is left.
    EXPECT_FALSE(plat::file_exists(out));
    // Only the input is left in the folder, so no partial or temporary output survives the
    // refusal.
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"in.grd"});
}

// The size check against every layout: a file that holds exactly the values
// its header claims is converted, one that falls a value (or a byte) short
// is refused before the output is made, and so is a header of 2^31 - 1
// columns over a few bytes.
TEST(Grdrdg, HeadersClaimingMoreValuesThanTheFileHoldsAreRefused) {
    struct Case {
        const char* what;
        int format, element, sense, start;  // the record by hand: IGR(1), IGR(5), IGR(6), IGR(4)
        int nx, ny;
        std::size_t bytes;  // file size
        int status;
    };
    // 3 × 2 floats need 24 bytes past the data start, and 16-bit values need 12. The start comes
    // from IGR(4), so a 4096- or 240-byte header shifts the limit.
    const Case cases[] = {
        {"Geosoft rows, exact", 2, 4, 1, 512, 3, 2, 512 + 24, 0},
        {"Geosoft rows, a byte short", 2, 4, 1, 512, 3, 2, 512 + 23, grdrdg::kShortData},
        {"Geosoft columns, exact", 2, 4, -1, 512, 3, 2, 512 + 24, 0},
        {"Geosoft columns, a byte short", 2, 4, -1, 512, 3, 2, 512 + 23, grdrdg::kShortData},
        {"Geosoft 16-bit, exact", 2, 2, 1, 512, 3, 2, 512 + 12, 0},
        {"Geosoft 16-bit, a byte short", 2, 2, 1, 512, 3, 2, 512 + 11, grdrdg::kShortData},
        {"$$BGD, a byte short", 8, 4, 1, 512, 3, 2, 512 + 23, grdrdg::kShortData},
        {"4096-byte header, exact", 10, 4, -1, 4096, 3, 2, 4096 + 24, 0},
        {"4096-byte header, a byte short", 10, 4, -1, 4096, 3, 2, 4096 + 23, grdrdg::kShortData},
        {"TOOL, a byte short", 11, 4, -2, 240, 3, 2, 240 + 23, grdrdg::kShortData},
        {"data start past the end", 2, 4, 1, 2048, 3, 2, 1024, grdrdg::kShortData},
        {"negative data start", 2, 4, 1, -512, 3, 2, 512, grdrdg::kShortData},
        {"2^31 - 1 columns", 2, 4, 1, 512, 2147483647, 2, 600, grdrdg::kShortData},
        {"2^31 - 1 columns and rows", 2, 4, 1, 512, 2147483647, 2147483647, 600, grdrdg::kShortData},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
        // The file content is filler; each case varies only the size.
        testutil::write_file(in, std::string(c.bytes, '\0'));
        Hand h(c.format, c.nx, c.ny);
        h.igr(4) = c.start;
        h.igr(5) = c.element;
        h.igr(6) = c.sense;
        EXPECT_EQ(h.run(in, out), c.status) << c.what;
        // An output file exists exactly when the conversion succeeds.
        EXPECT_EQ(plat::file_exists(out), c.status == 0) << c.what;
    }
    // ER Mapper: the data file beside the header is measured (8-byte reals).
    TempDir dir;
    testutil::write_file(dir.file("e.ers"), "header");
    // The data file "e" beside "e.ers" is what gets measured. 3 × 2 × 8 = 48 bytes pass and 47 are
    // refused, even though IGR(5) in the record says 4.
    for (const auto& [bytes, status] : {std::pair{48, 0}, std::pair{47, grdrdg::kShortData}}) {
        testutil::write_file(dir.file("e"), std::string(static_cast<std::size_t>(bytes), '\0'));
        Hand h(1, 3, 2);
        h.igr(4) = 0;
        h.igr(5) = 4;
        EXPECT_EQ(h.run(dir.file("e.ers"), dir.file("o.grd")), status) << bytes;
    }
}

TEST(Grdrdg, RowsWiderThanFiveThousandColumns) {
    TempDir dir;
    const int nx = 6000;
    std::vector<float> stored(2 * nx);
    for (std::size_t k = 0; k < stored.size(); ++k) stored[k] = static_cast<float>(k % 1000);
    // Sense −2 stores rows top first, so the second stored line is the second output row
    // unchanged. 6000 columns exceed 5000.
    const Result r = convert(dir.path().string(), "wide.grd", geosoft_file(4, -2, nx, 2, 1, 1, 0, 0, stored));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1], std::vector<float>(stored.begin() + nx, stored.end()));
}

TEST(Grdrdg, GridWithoutValidNodesKeepsWrittenStatistics) {
    TempDir dir;
    const Result r = convert(dir.path().string(), "b.grd", geosoft_file(4, 1, 3, 2, 1, 1, 0, 0, std::vector<float>(6, B)));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.valid_count, 0);
    // With no valid node the output header carries B as minimum and mean. The record's min/max
    // slots hold the empty-range pair 1.0E32 / −1.0E32.
    EXPECT_EQ(r.out.zmin(), B);
    EXPECT_EQ(r.out.mean, B);
    EXPECT_EQ(r.rgr(10), 1.0e32f);
    EXPECT_EQ(r.rgr(11), -1.0e32f);
}

TEST(Grdrdg, EsriAsciiLastValueWithoutSeparatorAndNulls) {
    TempDir dir;
    // "4,5" is split at the comma into two values. The last value has no newline after it. The
    // test expects −9998.95 to come out null like −9999.
    const std::string text = "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\nNODATA_value -9999\n"
                             "1 2.5 -9999\n4,5 -9998.95";
    const Result r = convert(dir.path().string(), "e.asc", text);
    ASSERT_EQ(r.header_status, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, (Grid{{1, 2.5f, B}, {4, 5, B}}));
    // xllcenter and yllcenter pass straight through as the output origin.
    EXPECT_EQ(r.out.x0, 10.0);
    EXPECT_EQ(r.out.y0, 20.0);
}

TEST(Grdrdg, EsriAsciiEndingEarlyFails) {
    TempDir dir;
    // Trailing blanks make the file long enough for six values, so that the
    // values run out while they are read.
    const std::string text = "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\n1 2 3\n4 5  \n";
    const Result r = convert(dir.path().string(), "e.asc", text);
    ASSERT_EQ(r.header_status, 0);
    EXPECT_EQ(r.status, grdrdg::kFailed);
    // Nothing of the output is left.
    EXPECT_FALSE(r.have_output);
    EXPECT_TRUE(r.rows.empty());
    Hand h(9, 3, 2);
    // For ESRI text IGR(4) is a count of header lines. Nine exceed the file, giving kEsriHeader
    // before any output is made.
    h.igr(4) = 9;  // more header lines than the file holds
    EXPECT_EQ(h.run(dir.file("e.asc"), dir.file("o2.grd")), grdrdg::kEsriHeader);
    EXPECT_FALSE(plat::file_exists(dir.file("o2.grd")));
}

// Minimal GXF: four points by two rows at unit spacing and origin 0. Extra keywords go before
// #GRID.
std::string gxf(const std::string& extra, const std::string& data) {
    return "#POINTS\n4\n#ROWS\n2\n#PTSEPARATION\n1\n#RWSEPARATION\n1\n#XORIGIN\n0\n#YORIGIN\n0\n" + extra +
           "#GRID\n" + data;
}

TEST(Grdrdg, GxfPlainAndCompressed) {
    struct Case {
        const char* what;
        std::string file;
        Grid want;
    };
    // Base-90 digits: "%" is 0, "&" 1, "0" 11; a two-character token is
    // 90 * first + second.
    const Case cases[] = {
        {"plain, bottom row first, dummy", gxf("#DUMMY\n-1\n", "1 2 3 4\n5 -1 7 8\n"), {{5, B, 7, 8}, {1, 2, 3, 4}}},
        {"plain with transform", gxf("#TRANSF\n2 100\n", "1 2 3 4 5 6 7 8"), {{110, 112, 114, 116}, {102, 104, 106, 108}}},
        {"plain, top row first", gxf("#SENSE\n-2\n", "1 2 3 4\n5 6 7 8\n"), {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"plain, columns reversed", gxf("#SENSE\n3\n", "1 2 3 4\n5 6 7 8\n"), {{4, 3, 2, 1}, {8, 7, 6, 5}}},
        {"compressed W=1", gxf("#GTYPE\n1\n", "&'()\n*+,-\n"), {{5, 6, 7, 8}, {1, 2, 3, 4}}},
        {"compressed W=2 with repeat and dummy", gxf("#GTYPE\n2\n", "\"\"%(&%!!%0\n$ a comment line\n%&%'\"\"%'\n%%\n"),
         {{1, 2, 0, 0}, {90, 90, 90, B}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = convert(dir.path().string(), "g.gxf", c.file);
        ASSERT_EQ(r.header_status, 0) << c.what;
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.rows, c.want) << c.what;
    }
}

TEST(Grdrdg, GxfFailures) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string data;
        int gtype;
    };
    const Case cases[] = {
        {"plain values end early", "1 2 3 4 5 6 7   ", 0},  // blanks: long enough for eight values
        {"compressed line blank", "&'()\n   \n", 1},
        {"compressed row ends at the end of the file", "&'()\n*+", 1},
    };
    for (const Case& c : cases) {
        const std::string in = dir.file("g.gxf");
        testutil::write_file(in, gxf("", c.data));
        // Format 3 with IGR(5) as the compression type (0 plain). Each data case runs short of the
        // eight values two rows of four need.
        Hand h(3, 4, 2);
        h.igr(4) = 0;
        h.igr(5) = c.gtype;
        EXPECT_EQ(h.run(in, dir.file("o.grd")), grdrdg::kFailed) << c.what;
    }
    testutil::write_file(dir.file("n.gxf"), "#POINTS\n4\n");
    Hand h(3, 4, 2);
    h.igr(5) = 0;
    // A file with no #GRID keyword gets its own status, kGxfNoGrid, and no output.
    EXPECT_EQ(h.run(dir.file("n.gxf"), dir.file("o3.grd")), grdrdg::kGxfNoGrid);
    EXPECT_FALSE(plat::file_exists(dir.file("o3.grd")));
}

TEST(RowReaders, GxfirowRepeatsDummiesAndCommentLines) {
    TempDir dir;
    const std::string in = dir.file("r.txt");
    // W = 2 here: the "$" line is skipped as a comment. One row takes four copies of one value, a
    // dummy returned as −1, and continues onto the next line.
    testutil::write_file(in, "$skip\n\"\"%)&&!!\n%0\nnext");
    plat::ByteFile f = plat::ByteFile::open(in, plat::Access::Read);
    std::vector<std::int64_t> row;
    int ierr = 0;
    GXFIROW(f.fd(), 2, 6, row, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(row, (std::vector<std::int64_t>{91, 91, 91, 91, -1, 11}));
    GXFIROW(f.fd(), 2, 3, row, ierr);  // "next" gives two tokens, then the end
    EXPECT_EQ(ierr, -1);
}

// at() writes TEXT starting at 1-based column FIRST, padding the line with blanks, so each field
// lands in its fixed column.
std::string chargrid(int nchar, int flag, const std::vector<std::string>& data, const std::string& hi = "73") {
    auto at = [](std::string& line, std::size_t first, const std::string& text) {
        if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
        line.replace(first - 1, text.size(), text);
    };
    // The first line gives 4 columns and 2 rows, plus the line-layout flag at column 29. The
    // second line gives the characters per value. The third gives the value range 10 to HI. Lines
    // end in CRLF.
    std::string l1 = "$$GRID$$", l2, l3;
    at(l1, 9, "   4");
    at(l1, 13, "   2");
    at(l1, 29, "   " + std::to_string(flag));
    at(l2, 15, "   " + std::to_string(nchar));
    at(l2, 19, "   1");
    at(l2, 41, "0");
    at(l2, 51, "1");
    at(l2, 71, "3");
    at(l2, 81, "0");
    at(l3, 1, "1");
    at(l3, 11, "1");
    at(l3, 41, "10");
    at(l3, 51, hi);
    std::string s = l1 + "\r\n" + l2 + "\r\nextra\r\n" + l3 + "\r\n";
    for (const auto& d : data) s += d + "\r\n";
    return s;
}

TEST(Grdrdg, ChargridTokensRepeatsAndBlanks) {
    // One character per value: value = (73 - 10) * N / 63 + 10 = N + 10,
    // N = code - 58 (":" is 0, ";" 1, "<" 2).
    struct Case {
        const char* what;
        int flag;
        std::vector<std::string> lines;
        Grid want;
    };
    // Each data line starts with its row number (" 1. "), and the first row read is the top one.
    // "z" becomes the null.
    const Grid plain = {{11, 12, B, 10}, {11, 12, 13, 14}};
    const Case cases[] = {
        {"one line per row", 1, {" 1. ;<z:", " 2. ;<=>"}, plain},
        // "~!" (code 33) adds two copies of "<"; the row is full before ">".
        {"repeat marker", 1, {" 1. ;<z:", " 2. ;<~!>"}, {{11, 12, B, 10}, {11, 12, 12, 12}}},
        {"row over two lines", 1, {" 1. ;<", " 1. z:", " 2. ;<=>"}, plain},
        {"fixed counts per line", 3, {" 1. ;<z:", " 2. ;<=>"}, plain},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = convert(dir.path().string(), "c.grd", chargrid(1, c.flag, c.lines));
        ASSERT_EQ(r.header_status, 0) << c.what;
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.rows, c.want) << c.what;
    }
}

TEST(Grdrdg, ChargridWithAnEmptyValueRangeGivesItsOneValue) {
    // Range 10 to 10: every token decodes to 10 (the coding range is taken
    // before the header record's empty range is reset to 1.0E32 / -1.0E32,
    // which would turn every node into about 1.0E32).
    TempDir dir;
    const Result r = convert(dir.path().string(), "c.grd", chargrid(1, 1, {" 1. ;<z:", " 2. ;<=>"}, "10"));
    ASSERT_EQ(r.header_status, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, (Grid{{10, 10, B, 10}, {10, 10, 10, 10}}));
    EXPECT_EQ(r.rgr(10), 10.0f);
    EXPECT_EQ(r.rgr(11), 10.0f);
}

TEST(Grdrdg, ChargridEndingInItsHeaderOrRowsFails) {
    TempDir dir;
    const std::string full = chargrid(1, 1, {" 1. ;<z:"});
    // Format 7 with one character per value. RGR(9) = 63 is set by hand as the header reader would
    // leave it.
    Hand h(7, 4, 2);
    h.igr(4) = 1;
    h.igr(5) = 1;
    h.igr(6) = 1;
    h.rgr(9) = 63;
    // 30 bytes cut the file inside its header lines, giving kChargridHeader with no output.
    testutil::write_file(dir.file("c1"), full.substr(0, 30));
    EXPECT_EQ(h.run(dir.file("c1"), dir.file("o1")), grdrdg::kChargridHeader);
    EXPECT_FALSE(plat::file_exists(dir.file("o1")));
    testutil::write_file(dir.file("c2"), full);  // the second row is missing
    EXPECT_EQ(h.run(dir.file("c2"), dir.file("o2")), grdrdg::kFailed);
    testutil::write_file(dir.file("c3"), chargrid(1, 1, {" 1. ~!;<z:", " 2. ;<=>"}));
    EXPECT_EQ(h.run(dir.file("c3"), dir.file("o3")), grdrdg::kFailed);  // a repeat with nothing before it
}

TEST(Grdrdg, TextHeadersClaimingMoreValuesThanTheTextHoldsAreRefused) {
    const std::string esri = "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\n";
    const std::string big_gxf = "#POINTS\n2147483647\n#ROWS\n2\n#GRID\n";
    // A compressed row may stand for many values: a repeat of 728999 (three
    // "~" digits) is converted when the file is large enough for it.
    const std::string repeat = "\"\"\"~~~&&&\n";
    // N comment lines of 80 bytes: 1460 bytes after "#GRID" with eighteen
    // and two rows, 1380 with seventeen (2 x 728999 values need 1424).
    const auto comments = [](int n) {
        std::string s;
        // Each comment line is "$", 78 blanks and a newline: 80 bytes. 18 of them plus two 10-byte
        // repeat lines give 1460 bytes. 2 × 728999 values / 1024 per byte needs 1424.
        for (int k = 0; k < n; ++k) s += "$" + std::string(78, ' ') + "\n";
        return s;
    };
    struct Case {
        const char* what;
        std::string name, file;
        int status;
    };
    const Case cases[] = {
        // Six values need eleven bytes at least: "1 2 3\n4 5 6".
        {"ESRI, values in the fewest bytes", "e.asc", esri + "1 2 3\n4 5 6", 0},
        {"ESRI, a byte fewer", "e.asc", esri + "1 2 3\n4 56", grdrdg::kShortData},
        {"ESRI, 2^31 - 1 columns", "e.asc", "ncols 2147483647\nnrows 2\ncellsize 1\n1 2 3\n", grdrdg::kShortData},
        {"GXF plain, 2^31 - 1 points", "g.gxf", big_gxf + "1 2 3\n", grdrdg::kShortData},
        {"GXF plain, a byte fewer", "g.gxf", gxf("", "1 2 3 45 6 7 8"), grdrdg::kShortData},
        {"GXF compressed, 2^31 - 1 points", "g.gxf", "#GTYPE\n3\n" + big_gxf + repeat + repeat, grdrdg::kShortData},
        {"GXF compressed, more rows than bytes", "g.gxf", gxf("#GTYPE\n1\n", "&"), grdrdg::kShortData},
        {"GXF compressed, within 1024 values a byte", "g.gxf",
         "#GTYPE\n3\n#POINTS\n728999\n#ROWS\n2\n#GRID\n" + comments(18) + repeat + repeat, 0},
        {"GXF compressed, beyond 1024 values a byte", "g.gxf",
         "#GTYPE\n3\n#POINTS\n728999\n#ROWS\n2\n#GRID\n" + comments(17) + repeat + repeat,
         grdrdg::kShortData},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = convert(dir.path().string(), c.name, c.file);
        ASSERT_EQ(r.header_status, 0) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.have_output, c.status == 0) << c.what;
    }
    // CHARGRID: 112 values a byte at most after the header lines.
    TempDir dir;
    // 2147483647 × 2 values at 112 a byte need far more than the few lines written, so the file is
    // refused.
    Hand h(7, 2147483647, 2);
    h.igr(4) = 1;
    h.igr(5) = 1;
    h.igr(6) = 1;
    h.rgr(9) = 63;
    testutil::write_file(dir.file("c"), chargrid(1, 1, {" 1. ;<z:", " 2. ;<=>"}));
    EXPECT_EQ(h.run(dir.file("c"), dir.file("o")), grdrdg::kShortData);
    EXPECT_FALSE(plat::file_exists(dir.file("o")));
}

// The conversion into memory against the one into a file: the same status,
// the same record updates (bit for bit) and the same values, over layouts,
// windows and steps, value codings, text grids and failures.
TEST(Grdrdg, MemoryConversionMatchesTheFile) {
    const Grid g = sample(7, 6);
    std::vector<float> bottom_first;
    for (int j = 5; j >= 0; --j)
        bottom_first.insert(bottom_first.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    struct Case {
        const char* what;
        std::string name, file;
        float xmin = NAN, xmax = NAN;
        int sx = 1;
        float ymin = NAN, ymax = NAN;
        int sy = 1;
    };
    std::vector<Case> cases = {
        {"bottom row first", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first)},
        {"window and steps", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first), 1, 6, 3, 1, 5, 2},
        {"left columns of a top-down grid", "a.grd", geosoft_file(4, -2, 7, 6, 1, 1, 0, 0, stored_for(g, -2)), 0, 3},
        {"16-bit with base and multiplier", "i.grd",
         geosoft_file(2, 1, 3, 2, 1, 1, 0, 0, {10, 20, 30, 100, -32767, 300}, 5.0, 10.0)},
        {"reals with base and multiplier", "r.grd",
         geosoft_file(4, -2, 3, 2, 1, 1, 0, 0, {10, 20, 30, 100, B, 300}, 5.0, 10.0)},
        {"ESRI", "e.asc", "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\nNODATA_value -9999\n"
                          "1 2.5 -9999\n4,5 -9998.95"},
        {"GXF compressed", "g.gxf", gxf("#GTYPE\n2\n", "\"\"%(&%!!%0\n$ a comment line\n%&%'\"\"%'\n%%\n")},
        {"CHARGRID", "c.grd", chargrid(1, 1, {" 1. ;<z:", " 2. ;<~!>"})},
        {"short file", "s.grd", geosoft_file(4, 1, 2, 4, 1, 1, 0, 0, {1, 2, 3, 4, 5})},
        {"window outside", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first), -10, -1},
    };
    // All eight senses over the 7 × 6 grid. Column layouts use lines of 6 values and 7 lines.
    for (int sense : {1, -2, 3, -4, -1, 2, 4, -3}) {
        const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
        cases.push_back({"a scan sense", "s.grd",
                         columns ? geosoft_file(4, sense, 6, 7, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))
                                 : geosoft_file(4, sense, 7, 6, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))});
    }
    for (const Case& c : cases) {
        TempDir dir;
        const Result f = convert(dir.path().string(), c.name, c.file, c.xmin, c.xmax, c.sx, c.ymin, c.ymax, c.sy);
        ASSERT_EQ(f.header_status, 0) << c.what;
        Igr IGR;
        Rgr RGR;
        Pixstr pix;
        int st = 0;
        const std::string in = dir.file(c.name);
        GRDRDH_ISOLINE(in, IGR, RGR, pix, st);
        ASSERT_EQ(st, 0) << c.what;
        const bool whole = std::isnan(c.xmin);
        grdrdg::Values values;
        // For a whole-grid case the window is the freshly read record's bounds, matching what
        // convert() passes to the file conversion.
        st = grdrdg::convert_to_memory(in, IGR, RGR, whole ? RGR(1) : c.xmin, whole ? RGR(2) : c.xmax, c.sx,
                                       whole ? RGR(3) : c.ymin, whole ? RGR(4) : c.ymax, c.sy, values);
        EXPECT_EQ(st, f.status) << c.what;
        for (int k = 1; k <= Igr::kSlots; ++k) EXPECT_EQ(IGR(k), f.igr(k)) << c.what << " IGR " << k;
        for (int k = 1; k <= Rgr::kSlots; ++k) {
            // The floats are compared by their bytes, so a difference between NaN payloads or
            // between 0 and −0 counts as a mismatch.
            const float a = RGR(k), b = f.rgr(k);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what << " RGR " << k;
        }
        if (st != 0) {
            // A failed memory conversion must leave no values behind, matching the file path
            // leaving no output.
            EXPECT_EQ(values.size, 0u) << c.what;
            continue;
        }
        Grid rows;
        const auto nx = static_cast<std::size_t>(IGR(8));
        // Values are one flat array. Splitting it by the updated IGR(8) must give the same
        // top-first rows as the file.
        for (std::size_t at = 0; at < values.size; at += nx)
            rows.emplace_back(values.view().begin() + static_cast<std::ptrdiff_t>(at),
                              values.view().begin() + static_cast<std::ptrdiff_t>(at + nx));
        EXPECT_EQ(rows, f.rows) << c.what;
    }
}

}  // namespace
