// Draping under a profile and the per-value rotation: surfaces that shift
// the section, the band above the surface, the ends of the profile, refused
// profiles; ROTGRD's fallbacks in their order and its edge rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "minc/georot.hpp"
#include "minc/test_rotation_files.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

using rotfiles::kBlank;

// Input: 6 columns at x = 0, 2, .., 10 and 5 rows at relative height
// -8, -6, .., 0 (top row at the surface), value f = 100 + x + 10 h.
struct Section {
    int nc = 6, nr = 5;
    float xi = 0, yi = -8, dx = 2, dy = 2;
    static float f(float x, float h) { return 100 + x + 10 * h; }
    std::vector<float> values() const {
        std::vector<float> v;
        for (int j = 0; j < nr; ++j)
            for (int i = 0; i < nc; ++i) v.push_back(f(xi + dx * static_cast<float>(i), yi + dy * static_cast<float>(j)));
        return v;
    }
};

int drape(const std::string& in, const std::string& out, const Section& s, float xo, float yo, int nco, int nro,
          std::vector<float> ps, std::vector<float> pt, int n = -1) {
    int ierr = 99;
    GEODRAPE(in, out, s.dx, s.dy, s.xi, s.yi, s.nc, s.nr, s.dx, s.dy, xo, yo, nco, nro, n < 0 ? static_cast<int>(ps.size()) : n,
             ps, pt, 1, -99, 3, 4, ierr);
    return ierr;
}

TEST(Geodrape, FlatProfileAtZeroRepeatsTheInput) {
    TempDir dir;
    Section s;
    rotfiles::write_grid(dir.file("in.grd"), s.nc, s.nr, s.values());
    ASSERT_EQ(drape(dir.file("in.grd"), dir.file("out.grd"), s, s.xi, s.yi, s.nc, s.nr, {-5, 3, 20}, {0, 0, 0}), 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    EXPECT_EQ(g.v, s.values());
    EXPECT_EQ(g.kind, 2);
    EXPECT_EQ(geofiles::f32(g.bytes, 160), 3.0f);
    EXPECT_EQ(geofiles::f32(g.bytes, 164), 4.0f);
}

TEST(Geodrape, ConstantElevationShiftsTheSectionAndTheBandAboveIsExtrapolated) {
    TempDir dir;
    Section s;
    rotfiles::write_grid(dir.file("in.grd"), s.nc, s.nr, s.values());
    // Surface at 50: output rows at elevation 39, 41, .., 53 (relative
    // heights -11 .. 3, between the input's rows).
    ASSERT_EQ(drape(dir.file("in.grd"), dir.file("out.grd"), s, 0, 39, 6, 8, {0, 4, 10}, {50, 50, 50}), 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    for (int j = 0; j < 8; ++j) {
        const float z = 39 + 2 * static_cast<float>(j), h = z - 50;
        for (int i = 0; i < 6; ++i) {
            const float x = 2 * static_cast<float>(i);
            // Values up to the surface, extrapolated less than one row
            // spacing above it, blank from one spacing up; below the bottom
            // row (h -8) likewise.
            if (h <= -10 || h >= 2)
                EXPECT_EQ(g.at(i, j), kBlank) << i << "," << j;
            else
                EXPECT_NEAR(g.at(i, j), Section::f(x, h), 1e-4f) << i << "," << j;
        }
    }
}

TEST(Geodrape, ColumnsBeyondTheProfileTakeItsEndElevations) {
    TempDir dir;
    Section s;
    rotfiles::write_grid(dir.file("in.grd"), s.nc, s.nr, s.values());
    // Profile from x 4 to 6 rising from 10 to 12; columns at 0 .. 10.
    ASSERT_EQ(drape(dir.file("in.grd"), dir.file("out.grd"), s, 0, 4, 6, 1, {4, 6}, {10, 12}), 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    const float surface[6] = {10, 10, 10, 12, 12, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(g.at(i, 0), Section::f(2 * static_cast<float>(i), 4 - surface[i]), 1e-4f) << i;
}

TEST(Geodrape, SixteenBitInputGivesSixteenBitOutput) {
    TempDir dir;
    Section s;
    auto v = s.values();
    v[7] = -32767;
    rotfiles::write_grid(dir.file("in.grd"), s.nc, s.nr, v, 2);
    ASSERT_EQ(drape(dir.file("in.grd"), dir.file("out.grd"), s, s.xi, s.yi, s.nc, s.nr, {0, 10}, {0, 0}), 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    EXPECT_EQ(g.es, 2);
    EXPECT_EQ(g.kind, 1);
    EXPECT_EQ(g.at(1, 1), -32767);
    EXPECT_EQ(g.at(2, 1), v[8]);
}

TEST(Geodrape, RefusedProfilesAndNames) {
    TempDir dir;
    Section s;
    rotfiles::write_grid(dir.file("in.grd"), s.nc, s.nr, s.values());
    const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
    struct Case { const char* what; std::vector<float> ps, pt; int n; std::string out; int want; } cases[] = {
        {"one point", {0}, {0}, -1, out, kGeoBadProfile},
        {"positions that repeat", {0, 2, 2}, {0, 0, 0}, -1, out, kGeoBadProfile},
        {"positions that fall", {0, 4, 2}, {0, 0, 0}, -1, out, kGeoBadProfile},
        {"elevation not a number", {0, 4}, {0, std::nanf("")}, -1, out, kGeoBadProfile},
        {"count beyond the arrays", {0, 4}, {0, 0}, 3, out, kGeoArrayTooSmall},
        {"output is the input", {0, 4}, {0, 0}, -1, in, kGeoSameFile},
    };
    const std::string before = testutil::read_file(in);
    for (const auto& c : cases) {
        EXPECT_EQ(drape(in, c.out, s, 0, 0, 6, 5, c.ps, c.pt, c.n), c.want) << c.what;
        EXPECT_NE(plat::file_at(out), plat::Look::Yes) << c.what;
        EXPECT_EQ(testutil::read_file(in), before) << c.what;
    }
}

// ROTGRD on a 3 x 3 input (cells from the centre at the origin, no
// rotation): output node (x, y) looks up input position (x, y).
float rotgrd_at(const std::vector<float>& v, float x, float y) {
    TempDir dir;
    rotfiles::write_grid(dir.file("in.grd"), 3, 3, v);
    std::vector<float> unused;
    int ierr = 99;
    ROTGRD(dir.file("in.grd"), dir.file("out.grd"), 0, 0, 3, 3, 1, 1, x, y, 1, 1, unused, 0, 0, 0, 1, -99, 0, 0, ierr);
    EXPECT_EQ(ierr, 0);
    return rotfiles::read_grid(dir.file("out.grd")).at(0, 0);
}

TEST(Rotgrd, FallbacksInTheirOrder) {
    const float m = -2.0E30f;  // missing
    // Node (0.25, 0.5): cell corners Z11 (0,0), Z21 (1,0), Z12 (0,1), Z22 (1,1).
    struct Case { const char* what; float z11, z21, z12, z22, want; } cases[] = {
        {"all four", 0, 4, 8, 12, 5},                    // 0.75*(1) + ... bilinear
        {"bottom pair", 0, 4, m, 12, 1},                 // 0.75*0 + 0.25*4
        {"top pair", m, 4, 8, 12, 9},                    // 0.75*8 + 0.25*12
        {"left pair", 0, m, 8, m, 4},                    // 0.5*0 + 0.5*8
        {"right pair", m, 4, m, 12, 8},                  // 0.5*4 + 0.5*12
        {"first present: Z12", m, 4, 8, m, 8},
        {"first present: Z21", m, 4, m, m, 4},
        {"first present: Z22", m, m, m, 12, 12},
        {"none: the anchor", -3.0E30f, m, m, m, -3.0E30f},
    };
    for (const auto& c : cases) {
        const std::vector<float> v = {c.z11, c.z21, 99, c.z12, c.z22, 99, 99, 99, 99};
        EXPECT_EQ(rotgrd_at(v, 0.25f, 0.5f), c.want) << c.what;
    }
}

TEST(Rotgrd, LastColumnAndTopRowTakeTheAnchorOrItsNeighbour) {
    const float m = -2.0E30f;
    // f = i + 10 j with chosen nodes missing.
    std::vector<float> v = {0, 1, 2, 10, 11, 12, 20, 21, 22};
    EXPECT_EQ(rotgrd_at(v, 2.5f, 0.5f), 2);    // last column: the anchor, no interpolation
    EXPECT_EQ(rotgrd_at(v, 0.5f, 2.5f), 20);   // top row
    v[7] = m;                                  // (1, 2) on the top row
    EXPECT_EQ(rotgrd_at(v, 1.5f, 2.25f), 22);  // its right neighbour
    v[5] = m;                                  // (2, 1) in the last column
    EXPECT_EQ(rotgrd_at(v, 2.25f, 1.5f), 22);  // its upper neighbour
    v[8] = m;                                  // the top-right node keeps its own value
    EXPECT_EQ(rotgrd_at(v, 2.5f, 2.5f), m);
    EXPECT_EQ(rotgrd_at(v, 3.0f, 0.5f), kBlank);
    EXPECT_EQ(rotgrd_at(v, -1.0f, 0.5f), kBlank);
}

TEST(Rotgrd, RotatedInputAndItsRefusals) {
    TempDir dir;
    // Input 4 x 3, f = i + 10 j, along axes rotated by 90 degrees about
    // (10, 20), its first node at (-1, 0) cells: output node (x, y) looks up
    // u = -(y - 20) + 1, v = x - 10.
    std::vector<float> v;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<float>(i + 10 * j));
    rotfiles::write_grid(dir.file("in.grd"), 4, 3, v, 4, -2);
    std::vector<float> row(3);
    int ierr = 99;
    ROTGRD(dir.file("in.grd"), dir.file("out.grd"), -1, 0, 4, 3, 1, 1, 10.25f, 19.25f, 3, 3, row, 90, 10, 20, 2, -99,
           5, 6, ierr, GeorotEdition::Ipdgrids);
    ASSERT_EQ(ierr, 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    EXPECT_EQ(g.code, -2);
    EXPECT_EQ(g.kind, 2);
    EXPECT_EQ(geofiles::f64(g.bytes, 36), 10.25);
    EXPECT_EQ(geofiles::f64(g.bytes, 44), 19.25);
    EXPECT_EQ(geofiles::f32(g.bytes, 160), 5.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const float u = 1.75f - static_cast<float>(j), w = static_cast<float>(i) + 0.25f;
            // Inside: the linear field (extrapolated at u -0.25); on the top
            // row the anchor's own value.
            const float want = i == 2 ? static_cast<float>(static_cast<int>(u)) + 20 : u + 10 * w;
            EXPECT_NEAR(g.at(i, j), want, 1e-4f) << i << "," << j;
        }
    // The caller's row holds the last row written (the top row).
    EXPECT_NEAR(row[0], g.at(0, 2), 1e-4f);

    const std::string before = testutil::read_file(dir.file("in.grd"));
    ROTGRD(dir.file("in.grd"), dir.file("in.grd"), -1, 0, 4, 3, 1, 1, 10, 19, 3, 3, row, 90, 10, 20, 2, -99, 5, 6,
           ierr);
    EXPECT_EQ(ierr, kGeoSameFile);
    EXPECT_EQ(testutil::read_file(dir.file("in.grd")), before);
    rotfiles::write_grid(dir.file("i2.grd"), 4, 3, v, 2);
    ROTGRD(dir.file("i2.grd"), dir.file("o.grd"), -1, -2, 4, 3, 1, 1, 10, 19, 3, 3, row, 90, 10, 20, 2, -99, 5, 6, ierr);
    EXPECT_EQ(ierr, kGeoUnsupported);
    ROTGRD(dir.file("in.grd"), dir.file("o.grd"), -1, -2, 4, 3, 0, 1, 10, 19, 3, 3, row, 90, 10, 20, 2, -99, 5, 6, ierr);
    EXPECT_EQ(ierr, kGeoBadGeometry);
    ROTGRD(dir.file("in.grd"), dir.file("o.grd"), -1, -2, 4, 3, 1, 1, 10, 19, 4, 3, row, 90, 10, 20, 2, -99, 5, 6, ierr,
           GeorotEdition::Ipdgrids);
    EXPECT_EQ(ierr, kGeoArrayTooSmall);
    EXPECT_NE(plat::file_at(dir.file("o.grd")), plat::Look::Yes);
}

}  // namespace
