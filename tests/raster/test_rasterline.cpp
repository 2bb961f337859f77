// Raster scan lines: the interpolator's rules on small grids written here,
// direct sampling and shading at their edges, and the output forms with
// their statuses. Random grids and every form are compared with NumPy and
// SciPy by test_raster_lines.py.
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "grid/chargrid_lines.hpp"
#include "platform/file.hpp"
#include "raster/rasterline.hpp"
#include "sampling/sampling_fixture.hpp"

using testutil::TempDir;

namespace {

constexpr float B = -1.0E32f;
constexpr float Z = -99.0f;  // the output blank of these tests

// A 5 x 5 grid of spacing 1 from (0, 0), stored top row first, with values
// v(i, j) = 1 + i + 10 j + i * j (not a plane, so each formula shows).
struct Grid5 {
    TempDir dir;
    std::string path = dir.file("g.grd");
    sampfix::Frame f{5, 5, 0, 0, 1, 1};
    std::vector<Igr> igr{sampfix::record_igr(f, -2)};
    std::vector<Rgr> rgr{sampfix::record_rgr(f)};
    plat::ByteFile file;
    static float v(int i, int j) { return static_cast<float>(1 + i + 10 * j + i * j); }
    // Nodes (i, j) listed in 'blank' hold no data.
    explicit Grid5(std::vector<std::pair<int, int>> blank = {}) {
        sampfix::write(path, f, sampfix::stored(f, [&](int i, int j) {
            for (auto [bi, bj] : blank)
                if (bi == i && bj == j) return B;
            return v(i, j);
        }, -2), -2);
        file = plat::ByteFile::open(path, plat::Access::Read);
    }
    // Interpolated values at the points x of the line y.
    std::vector<float> line(std::vector<float> xs, float y, int& jcurrent, int& err, int handle = -2) {
        std::vector<float> out(1), rbuff(raster_work_size(igr));
        std::vector<int> ivec(5);
        std::vector<float> all;
        const std::vector<int> h{handle == -2 ? file.fd() : handle};
        for (float x : xs) {
            INTERP_GRID_LINE(1, jcurrent, x, x, 1.0f, 1, y, out, igr, rgr, 1, x, 1.0f, Z, h, {}, out, rbuff, ivec, err);
            all.push_back(out[0]);
            jcurrent = 0;
        }
        return all;
    }
};

TEST(InterpGridLine, RulesAtWorkedPoints) {
    // Node (i, j): x = i, y = j; the line's offset w is positive below the
    // centre row, u right of the centre column.
    auto v = Grid5::v;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> blank;
        float x, y;
        float want;
    } cases[] = {
        {"complete: biquadratic, exact for this surface", {}, 2.3f, 1.6f,
         static_cast<float>(1 + 2.3 + 16 + 2.3 * 1.6)},
        {"on a node", {}, 2.0f, 3.0f, v(2, 3)},
        {"LC blank, left of the centre on its row: means of top and bottom", {{1, 2}}, 1.7f, 2.0f,
         ((1 - 0.3f) * (v(2, 3) + v(2, 1)) + 0.3f * (v(1, 3) + v(1, 1))) / 2},
        {"within 0.01 row of a row: along the row only", {{3, 3}}, 2.4f, 2.005f,
         0.4f * (0.4f - 1) / 2 * v(1, 2) + (1 - 0.16f) * v(2, 2) + 0.4f * 1.4f / 2 * v(3, 2)},
        {"RC blank, right of the centre: means of the outer columns", {{3, 2}}, 2.3f, 2.4f,
         (1 - 0.3f) * ((1 + 0.4f) * v(2, 3) + (1 - 0.4f) * v(2, 1)) / 2 +
             0.3f * ((1 + 0.4f) * v(3, 3) + (1 - 0.4f) * v(3, 1)) / 2},
        {"MB blank: bilinear in the cell above right", {{2, 1}}, 2.3f, 2.4f,
         0.4f * (0.3f * v(3, 3) + 0.7f * v(2, 3)) + 0.6f * (0.3f * v(3, 2) + 0.7f * v(2, 2))},
    };
    for (const Case& c : cases) {
        Grid5 g(c.blank);
        int jc = 0, err = 0;
        const auto got = g.line({c.x}, c.y, jc, err);
        EXPECT_EQ(err, 0) << c.what;
        EXPECT_NEAR(got[0], c.want, 2e-4) << c.what;
    }
}

TEST(InterpGridLine, ThreeNodesOnALineGiveNothingOnATriangleAPlane) {
    // Only three nodes of the neighbourhood of centre (2, 2) hold data.
    auto only = [](std::vector<std::pair<int, int>> keep) {
        std::vector<std::pair<int, int>> blank;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                bool k = false;
                for (auto p : keep) k = k || (p.first == i && p.second == j);
                if (!k) blank.push_back({i, j});
            }
        return blank;
    };
    const std::vector<std::vector<std::pair<int, int>>> lines = {
        {{2, 3}, {2, 2}, {2, 1}}, {{1, 2}, {2, 2}, {3, 2}}, {{3, 3}, {2, 2}, {1, 1}}, {{3, 1}, {2, 2}, {1, 3}}};
    for (const auto& keep : lines) {
        Grid5 g(only(keep));
        int jc = 0, err = 0;
        EXPECT_EQ(g.line({2.2f}, 2.3f, jc, err)[0], Z);
    }
    // MC, MT, RT (top is north: rows 2 and 3) with the point above the
    // diagonal u + w <= 0: the plane through them.
    Grid5 g(only({{2, 2}, {2, 3}, {3, 3}}));
    int jc = 0, err = 0;
    const float u = 0.2f, w = -0.6f;  // x = 2.2, y = 2.6
    const float mc = Grid5::v(2, 2), mt = Grid5::v(2, 3), rt = Grid5::v(3, 3);
    const float want = mc + w * (mc - mt) + u * (rt - mt);
    EXPECT_NEAR(g.line({2.2f}, 2.6f, jc, err)[0], want, 1e-4);
}

TEST(InterpGridLine, RowsKeptBetweenLinesAndReadFailures) {
    Grid5 g;
    int jc = 0, err = 0;
    std::vector<float> out(3), rbuff(raster_work_size(g.igr));
    std::vector<int> ivec(5);
    std::vector<int> h{g.file.fd()};
    INTERP_GRID_LINE(1, jc, 0, 0, 1.0f, 3, 2.1f, out, g.igr, g.rgr, 3, 1.0f, 1.0f, Z, h, {}, out, rbuff, ivec, err);
    EXPECT_EQ(jc, 3);  // nearest row from the top
    EXPECT_EQ(err, 0);
    // The same nearest row: nothing is read, so a closed handle does not matter.
    const std::vector<int> none{-1};
    INTERP_GRID_LINE(1, jc, 0, 0, 1.0f, 3, 1.9f, out, g.igr, g.rgr, 3, 1.0f, 1.0f, Z, none, {}, out, rbuff, ivec, err);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(out[1], 1 + 2 + 19 + 2 * 1.9f, 1e-4);
    // A new row through a bad handle: a read status, and no values from stale rows.
    INTERP_GRID_LINE(1, jc, 0, 0, 1.0f, 3, 3.9f, out, g.igr, g.rgr, 3, 1.0f, 1.0f, Z, none, {}, out, rbuff, ivec, err);
    EXPECT_EQ(err, -1);
    for (float v : out) EXPECT_EQ(v, Z);
    // A line beyond half a row outside: blank without reading.
    err = 0;
    INTERP_GRID_LINE(1, jc, 0, 0, 1.0f, 3, 4.6f, out, g.igr, g.rgr, 3, 1.0f, 1.0f, Z, none, {}, out, rbuff, ivec, err);
    EXPECT_EQ(err, 0);
    for (float v : out) EXPECT_EQ(v, Z);
    // A work area too small for the grid's rows.
    std::vector<float> small(8);
    INTERP_GRID_LINE(1, jc, 0, 0, 1.0f, 3, 1.0f, out, g.igr, g.rgr, 3, 1.0f, 1.0f, Z, h, {}, out, small, ivec, err);
    EXPECT_EQ(err, -4);
}

// Direct sampling and shading through GENERATE_GRID_LINE.
struct Generate {
    Grid5& g;
    std::vector<float> sun_sx;
    std::vector<int> cell = std::vector<int>(5), ivec = std::vector<int>(5), sel{1, 0, 0};
    std::vector<std::int16_t> i2 = std::vector<std::int16_t>(10);
    std::vector<float> rbuff, s = std::vector<float>(5), t = std::vector<float>(5);
    std::vector<float> view{0, 0, -100, 100};
    int jc = 0;
    explicit Generate(Grid5& grid) : g(grid), rbuff(raster_work_size(grid.igr)) {}
    int run(float y, int iloop, int deriv, float inc = 45.0f, float xmin = 0.0f) {
        int err = 0;
        const std::vector<int> h{g.file.fd()}, d{deriv};
        const std::vector<float> off{0.0f};
        GENERATE_GRID_LINE(0, 0, xmin, 4, 1, 5, y, iloop, jc, 1, Z, 90.0f, inc, sun_sx, g.igr, g.rgr, sel, cell, i2,
                           ivec, rbuff, s, t, view, h, d, off, err);
        return err;
    }
};

TEST(GenerateGridLine, DirectSamplingAtTheEdges) {
    Grid5 g({{3, 4}});
    Generate gen(g);
    EXPECT_EQ(gen.run(4.0f, 1, -1), 0);  // the top row's y: the first stored row
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gen.s[static_cast<std::size_t>(i)], i == 3 ? Z : Grid5::v(i, 4)) << i;
    EXPECT_EQ(gen.cell[3], -1);
    EXPECT_EQ(gen.run(1.5f, 1, -1, 45, 1.5f), 0);  // between rows: the row above; columns from 1
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gen.s[static_cast<std::size_t>(i)], Grid5::v(i + 1, 2)) << i;
    EXPECT_EQ(gen.s[4], Z);
    EXPECT_EQ(gen.run(4.5f, 1, -1), 0);  // above the top row
    for (float v : gen.s) EXPECT_EQ(v, Z);
    gen.s.resize(4);
    EXPECT_EQ(gen.run(2.0f, 1, -1), -4);
}

TEST(GenerateGridLine, ShadingGuards) {
    Grid5 g;
    TempDir dir;
    // Derivative records of 5 columns: x codes, then y codes, per row.
    const std::string drv = dir.file("d.drv");
    std::string bytes;
    const std::int16_t dx[5] = {4, 8, 0, 400, 4}, dy[5] = {4, 0, 4, 4, 8};
    for (int r = 0; r < 5; ++r) {
        bytes.append(reinterpret_cast<const char*>(dx), 10);
        bytes.append(reinterpret_cast<const char*>(dy), 10);
    }
    testutil::write_file(drv, bytes);
    plat::ByteFile d = plat::ByteFile::open(drv, plat::Access::Read);
    Generate gen(g);
    // Index 1 (code 4): slope component 1; index 2 (code 8): -1; index 0: 0.
    gen.sun_sx = {0.0f, 1.0f, -1.0f};
    ASSERT_EQ(gen.run(4.0f, 2, d.fd()), 0);
    // Sun from the east (azimuth 90) at 45 degrees: t = (0.7071, 0, 0.7071), cmin = cos(135).
    const float c = std::cos(0.017453292f * 135.0f);
    const float t1 = std::cos(0.017453292f * 45.0f) * std::sin(0.017453292f * 90.0f);
    const float t3 = std::sin(0.017453292f * 45.0f);
    const float diag = std::sqrt(0.5f);
    // Both components of magnitude 1: the diagonal limit, normal in the
    // horizontal plane (its vertical part only single-precision noise).
    EXPECT_NEAR(gen.s[0], (diag * t1 + 0 * t3 - c) / (1 - c), 2e-4);
    EXPECT_NEAR(gen.s[1], (-1 * t1 + 0 * t3 - c) / (1 - c), 1e-6);    // x component -1, y 0
    EXPECT_EQ(gen.s[2], Z);                                           // x code 0: not shaded
    EXPECT_EQ(gen.s[3], Z);                                           // index 100 beyond the table
    EXPECT_NEAR(gen.s[4], std::clamp((diag * t1 - c) / (1 - c), 0.0f, 1.0f), 2e-4);
    // An inclination of 180 degrees leaves no intensity range.
    ASSERT_EQ(gen.run(4.0f, 2, d.fd(), 180.0f), 0);
    EXPECT_EQ(gen.s[0], 0.0f);
}

// WRITE_GRID_LINE on a file; returns what it wrote.
struct Writer {
    TempDir dir;
    std::string path = dir.file("out");
    int ierr = 99, numvalid = -7;
    std::string write(int form, std::vector<float> line, int celtyp = 0, bool unix_grid = false, bool clip = false,
                      float dz = 1.0f, int iloop = 1, float zmin = 0, float zmax = 1000) {
        plat::ByteFile f = plat::ByteFile::create(path);
        WRITE_GRID_LINE(form, f.fd(), 7.5f, 3, iloop, numvalid, static_cast<int>(line.size()), 100.0f, 0.5f, Z, zmin,
                        zmax, dz, line, celtyp, unix_grid, clip, ierr);
        f.close();
        last = line;
        return testutil::read_file(path);
    }
    std::vector<float> last;
};

TEST(WriteGridLine, BinaryFormsAndCounts) {
    Writer w;
    const std::vector<float> line{1.5f, Z, -3.7f, 70000.0f, -70000.0f, 300.9f, B};
    std::string out = w.write(2, line);
    EXPECT_EQ(w.ierr, 0);
    EXPECT_EQ(out, rowfix::bytes_of(line));
    EXPECT_EQ(w.numvalid, 6);
    out = w.write(8, line);
    EXPECT_EQ(out.size(), 4 + 28 + 4u);
    EXPECT_EQ(out.substr(0, 4), std::string("\x1c\0\0\0", 4));
    EXPECT_EQ(out.substr(32, 4), std::string("\x1c\0\0\0", 4));
    w.numvalid = -7;
    out = w.write(1, line);
    EXPECT_EQ(out, rowfix::bytes_of(line));
    EXPECT_EQ(w.numvalid, -7);  // only forms 2 and 8 count
    // 16-bit and byte cells saturate; the blanks become -32768 and 0.
    out = w.write(1, line, 1);
    const std::int16_t want16[7] = {1, -99, -3, 32767, -32768, 300, -32768};
    EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(want16), 14));
    out = w.write(1, line, 2);
    EXPECT_EQ(out, std::string("\x01\x00\x00\xff\x00\xff\x00", 7));
    // Reversed reals: the caller's line is left reversed.
    out = w.write(1, {1.0f}, 0, true);
    EXPECT_EQ(out, std::string("\x3f\x80\x00\x00", 4));
    EXPECT_EQ(rowfix::bytes_of(w.last), out);
    // The switch reverses cell type 0 only: other types write reals as they are.
    out = w.write(1, {1.0f}, 3, true);
    EXPECT_EQ(out, rowfix::bytes_of(std::vector<float>{1.0f}));
    EXPECT_EQ(w.last, std::vector<float>{1.0f});
    out = w.write(5, line);
    EXPECT_EQ(w.ierr, 0);
    EXPECT_EQ(out, "");
    // A read-only handle: the write fails and is reported.
    const int fd = ::open(w.path.c_str(), O_RDONLY);
    std::vector<float> l = line;
    WRITE_GRID_LINE(2, fd, 0, 1, 1, w.numvalid, 7, 0, 1, Z, 0, 1, 1, l, 0, false, false, w.ierr);
    ::close(fd);
    EXPECT_EQ(w.ierr, -1);
    std::vector<float> shorter(3);
    WRITE_GRID_LINE(2, fd, 0, 1, 1, w.numvalid, 7, 0, 1, Z, 0, 1, 1, shorter, 0, false, false, w.ierr);
    EXPECT_EQ(w.ierr, -4);
}

TEST(WriteGridLine, TextForms) {
    Writer w;
    const std::vector<float> line{1.5f, Z, -3.25f, 2.0f, 4.0f, 5.0f, 6.125f};
    std::string out = w.write(3, line);
    EXPECT_EQ(out,
              "      1.500000    -99.000000     -3.250000      2.000000      4.000000\r\n"
              "      5.000000      6.125000\r\n");
    out = w.write(10, {1.5f, Z}, 0, false, true);
    EXPECT_EQ(out, "      100.00        7.50      1.500000\r\n");
    out = w.write(10, {1.5f, Z});
    EXPECT_EQ(out, "      100.00        7.50      1.500000\r\n      100.50        7.50    -99.000000\r\n");
}

TEST(WriteGridLine, CharGridLinesAndStatuses) {
    Writer w;
    std::vector<float> line(100);
    for (int i = 0; i < 100; ++i) line[static_cast<std::size_t>(i)] = static_cast<float>(i * 37 % 1100) - 50.0f;
    line[5] = Z;
    const std::string out = w.write(7, line, 0, false, false, 2.5f);
    ASSERT_EQ(w.ierr, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find("\r\n", at);
        lines.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::int32_t> levels;
    for (std::size_t k = 0; k < 3; ++k) {
        std::int32_t label = 0;
        std::vector<std::int32_t> lv;
        ASSERT_TRUE(chargrid::decode_line(lines[k], 3, label, lv));
        EXPECT_EQ(label, 3);
        EXPECT_EQ(lv.size(), k < 2 ? 41u : 18u);
        levels.insert(levels.end(), lv.begin(), lv.end());
    }
    for (int i = 0; i < 100; ++i) {
        const float v = line[static_cast<std::size_t>(i)];
        const std::int32_t want =
            i == 5 ? chargrid::kBlankLevel : static_cast<std::int32_t>(std::min(std::max(v, 0.0f), 1000.0f) / 2.5f);
        EXPECT_EQ(levels[static_cast<std::size_t>(i)], want) << i;
    }
    // Second pass: values limited to 0..1.
    const std::string shaded = w.write(7, {0.5f, 2.0f, -1.0f}, 0, false, false, 0.0625f, 2);
    EXPECT_EQ(shaded, std::string("  3.") + chargrid::encode_level(8) + chargrid::encode_level(16) +
                          chargrid::encode_level(0) + "\r\n");
    // A step of 0 and a level beyond the code: statuses, nothing written.
    EXPECT_EQ(w.write(7, line, 0, false, false, 0.0f), "");
    EXPECT_EQ(w.ierr, -2);
    EXPECT_EQ(w.write(7, line, 0, false, false, 0.001f), "");
    EXPECT_EQ(w.ierr, -3);
}

}  // namespace

namespace {

// Every neighbourhood code with a centre, at points in each quadrant and on
// the axes, on a plane: a pixel gets a value exactly when one of the rules
// (listed here as their nodes and conditions) applies, and every value is
// the plane's.
TEST(InterpGridLine, EveryNeighbourhoodCodeOnAPlane) {
    enum : std::uint16_t { RT = 1, RC = 2, RB = 4, MT = 8, MC = 16, MB = 32, LT = 64, LC = 128, LB = 256 };
    struct Need { bool (*when)(float u, float w); std::uint16_t nodes, lacks; };
    const Need rules[] = {
        {[](float, float w) { return w == 0; }, LC | MC | RC, 0},
        {[](float u, float w) { return w == 0 && u < 0; }, MC | LC, 0},
        {[](float u, float w) { return w == 0 && u < 0; }, MT | MC | MB | LT | LB, 0},
        {[](float u, float w) { return w == 0 && u > 0; }, MC | RC, 0},
        {[](float u, float w) { return w == 0 && u > 0; }, RT | RB | MT | MC | MB, 0},
        {[](float u, float) { return u == 0; }, MT | MC | MB, 0},
        {[](float u, float w) { return u == 0 && w < 0; }, MT | MC, 0},
        {[](float u, float w) { return u == 0 && w < 0; }, LT | LC | MC | RT | RC, 0},
        {[](float u, float w) { return u == 0 && w > 0; }, MC | MB, 0},
        {[](float u, float w) { return u == 0 && w > 0; }, LC | LB | MC | RC | RB, 0},
        {[](float u, float w) { return u > 0 && w != 0; }, MT | MC | MB | RT | RB, RC},
        {[](float u, float w) { return u > 0 && w < 0; }, MT | RT | MC | RC, 0},
        {[](float u, float w) { return u > 0 && w < 0 && u + w <= 0; }, MC | MT | RT, 0},
        {[](float u, float w) { return u > 0 && w < 0 && u - w <= 1; }, MC | MT | RC, 0},
        {[](float u, float w) { return u > 0 && w < 0 && u + w >= 0; }, MC | RC | RT, 0},
        {[](float u, float w) { return u > 0 && w > 0; }, MC | RC | MB | RB, 0},
        {[](float u, float w) { return u > 0 && w > 0 && u <= w; }, MC | MB | RB, 0},
        {[](float u, float w) { return u > 0 && w > 0 && u + w <= 1; }, MC | RC | MB, 0},
        {[](float u, float w) { return u > 0 && w > 0 && u >= w; }, MC | RC | RB, 0},
        {[](float u, float w) { return u < 0 && w != 0; }, MT | MC | MB | LT | LB, LC},
        {[](float u, float w) { return u < 0 && w < 0; }, LT | MT | LC | MC, 0},
        {[](float u, float w) { return u < 0 && w < 0 && u + w >= -1; }, MC | MT | LC, 0},
        {[](float u, float w) { return u < 0 && w < 0 && u <= w; }, MC | LC | LT, 0},
        {[](float u, float w) { return u < 0 && w < 0 && u >= w; }, MC | MT | LT, 0},
        {[](float u, float w) { return u < 0 && w > 0; }, LC | MC | LB | MB, 0},
        {[](float u, float w) { return u < 0 && w > 0 && u + w >= 0; }, MC | MB | LB, 0},
        {[](float u, float w) { return u < 0 && w > 0 && u - w >= -1; }, MC | MB | LC, 0},
        {[](float u, float w) { return u < 0 && w > 0 && u + w <= 0; }, MC | LC | LB, 0},
    };
    // Node (i, j) of a 3 x 3 grid (y up) and its bit; the centre is (1, 1).
    const std::pair<int, int> at[9] = {{2, 2}, {2, 1}, {2, 0}, {1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}};
    auto plane = [](float x, float y) { return 2.0f + 1.5f * x - 0.75f * y; };
    const float us[] = {-0.4f, -0.15f, 0.0f, 0.3f, 0.45f}, ws[] = {-0.35f, -0.2f, 0.0f, 0.2f, 0.42f};
    TempDir dir;
    const sampfix::Frame f{3, 3, 0, 0, 1, 1};
    const std::vector<Igr> igr{sampfix::record_igr(f, -2)};
    const std::vector<Rgr> rgr{sampfix::record_rgr(f)};
    int with_value = 0;
    for (std::uint16_t code = 0; code < 512; ++code) {
        if (!(code & MC)) continue;
        const std::string path = dir.file("c.grd");
        sampfix::write(path, f, sampfix::stored(f, [&](int i, int j) {
            for (int b = 0; b < 9; ++b)
                if (at[b].first == i && at[b].second == j) return (code >> b) & 1 ? plane(i, j) : B;
            return B;
        }, -2), -2);
        plat::ByteFile file = plat::ByteFile::open(path, plat::Access::Read);
        const std::vector<int> h{file.fd()};
        const bool usable = __builtin_popcount(code) >= 3 && code != 56 && code != 146 && code != 273 && code != 84;
        for (float u : us)
            for (float w : ws) {
                const float x = 1 + u, y = 1 - w;
                int jc = 0, err = 0;
                std::vector<float> out(1), rbuff(raster_work_size(igr));
                std::vector<int> ivec(3);
                INTERP_GRID_LINE(1, jc, x, x, 1.0f, 1, y, out, igr, rgr, 1, x, 1.0f, Z, h, {}, out, rbuff, ivec, err);
                bool some = usable && ((u == 0 && w == 0) || code == 511);
                for (const Need& r : rules)
                    some = some || (usable && r.when(u, w) && (code & r.nodes) == r.nodes && !(code & r.lacks));
                ASSERT_EQ(err, 0);
                if (!some) {
                    EXPECT_EQ(out[0], Z) << "code " << code << " u " << u << " w " << w;
                    continue;
                }
                ++with_value;
                EXPECT_NEAR(out[0], plane(x, y), 2e-5) << "code " << code << " u " << u << " w " << w;
            }
    }
    EXPECT_GT(with_value, 2000);
}

}  // namespace
