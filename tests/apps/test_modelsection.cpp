// ipmslice's model section: options, XYZ rows and their error
// normalisation, the point-file channels, the clip band and the profile
// geometry, against the worked examples of the model section.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "polygon/polygon.hpp"
#include "ipmslice/lib/modelsection.hpp"

using survey::IpmRow;
using survey::IpmStation;
using ipmslice::Profile;
using ipmslice::ProfileMode;

namespace {

// Columns are 1-based: 1 station, 2 easting, 3 northing, 4 elevation, 11 to 14 resistivity, its
// error, chargeability and its error, and 16 holds the log resistivity derived from column 11.
IpmRow cell(float stn, float e, float n, float z, float res = 100, float rerr = 5, float ip = 10, float iperr = 1) {
    IpmRow r;
    r(1) = stn, r(2) = e, r(3) = n, r(4) = z, r(11) = res, r(12) = rerr, r(13) = ip, r(14) = iperr;
    r(16) = survey::ipm_log_resistivity(res);
    return r;
}

// Rows of a straight line: stations with their eastings and northings, two
// cells each.
std::vector<IpmRow> line_rows(const std::vector<std::array<float, 3>>& st) {
    // Each station gets two rows, at elevations 100 and 50, so every position appears twice, as in
    // a model with several cells per station.
    std::vector<IpmRow> rows;
    for (const auto& s : st) {
        rows.push_back(cell(s[0], s[1], s[2], 100));
        rows.push_back(cell(s[0], s[1], s[2], 50));
    }
    return rows;
}

}  // namespace

// Only upper-case letters count: -S radius, -L left, -R right, -Z depth, and -C a depth taken as
// its absolute value that also turns clipping on. A later -Z replaces the depth and clears the
// clip, a later -C sets it again, and a repeated -L keeps the last value.
TEST(SliceOptions, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        float radius, left, right, depth;
        bool clip;
    };
    // Unset fields stay at radius -1, left and right -1e32 and depth 1e32. Spaces around the
    // number are accepted, but any other trailing text, a missing number or one beyond float
    // range, as in -C1e39, is refused.
    const Case cases[] = {
        {{"-S50", "-C100"}, true, 50, -1e32f, -1e32f, 100, true},
        {{"-s50", "-c100", "other"}, true, -1, -1e32f, -1e32f, 1e32f, false},  // lower case ignored
        {{"-C-100"}, true, -1, -1e32f, -1e32f, 100, true},
        {{"-C100", "-Z300"}, true, -1, -1e32f, -1e32f, 300, false},
        {{"-Z300", "-C-40"}, true, -1, -1e32f, -1e32f, 40, true},
        {{"-L200", "-R800", "-L250"}, true, -1, 250, 800, 1e32f, false},
        {{"-S0"}, true, 0, -1e32f, -1e32f, 1e32f, false},
        {{"-S 7.5 "}, true, 7.5f, -1e32f, -1e32f, 1e32f, false},
        {{"-L"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-Rabc"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        // The number is the whole rest of the argument.
        {{"-S 7.5,3"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-S4,5"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-L200 300"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-R800x"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-Z/100"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-C,100"}, false, -1, -1e32f, -1e32f, 1e32f, false},
        {{"-C1e39"}, false, -1, -1e32f, -1e32f, 1e32f, false},
    };
    for (const Case& c : cases) {
        ipmslice::SliceOptions o;
        std::string bad;
        EXPECT_EQ(ipmslice::parse_slice_options(c.args, o, bad), c.ok) << c.args[0];
        if (!c.ok) {
            // Each refused case has one argument, so the argument reported back must be that one.
            EXPECT_EQ(bad, c.args[0]);
            continue;
        }
        EXPECT_EQ(o.radius, c.radius) << c.args[0];
        EXPECT_EQ(o.left, c.left) << c.args[0];
        EXPECT_EQ(o.right, c.right) << c.args[0];
        EXPECT_EQ(o.depth, c.depth) << c.args[0];
        EXPECT_EQ(o.clip, c.clip) << c.args[0];
    }
}

TEST(SliceXyz, HeaderAndRows) {
    EXPECT_EQ(ipmslice::xyz_header(),
              "             Stn           GridE           GridN       Elev        InvRes        LogRes         "
              "InvIP        ResErr         IPErr");
    // The header and each row are both 129 characters wide, so the columns line up.
    EXPECT_EQ(ipmslice::xyz_header().size(), 129u);

    IpmRow r = cell(1234.56f, 1000.0f, 5000.25f, -12.345f, 100, 7.5, 20, 2);
    ipmslice::normalise_errors(r);
    const std::string row = ipmslice::xyz_row(r);
    // Station 1234.56 prints as 1234.6 and northing 5000.25 as 5000.2. LogRes is log10(100) = 2,
    // ResErr 7.5 becomes 0.075, and IPErr is 2 / 20 = 0.1.
    EXPECT_EQ(row,
              "          1234.6          1000.0          5000.2     -12.35  0.100000E+03  0.200000E+01  0.200000E+02"
              "  0.750000E-01  0.100000E+00");
    EXPECT_EQ(row.size(), 129u);

    // A resistivity of 0 has no logarithm, an error of 250 is clamped and a chargeability of 0
    // forces the IP error.
    IpmRow z = cell(0, 0, 0, 0, 0, 250, 0, 3);
    ipmslice::normalise_errors(z);
    // The offset 59 skips the station, easting and northing fields of 16 characters each and the
    // 11-character elevation field.
    EXPECT_EQ(ipmslice::xyz_row(z).substr(59),
              "  0.000000E+00 -0.999990E+05  0.000000E+00  0.100000E+01  0.100000E+01");
}

TEST(SliceXyz, ErrorNormalisation) {
    struct Case {
        float rerr, ip, iperr;
        float rel_rerr, rel_iperr;
    };
    // Relative errors are clamped into 0 to 1: a negative resistivity error gives 0 and iperr / ip
    // = 30 / 20 gives 1. A chargeability at or below zero gives an IP error of 1 whatever its
    // error, as the 0 and -4 cases show.
    const Case cases[] = {
        {250, 20, 30, 1.0f, 1.0f},      // both clamped
        {-3, 0, 5, 0.0f, 1.0f},         // InvIP 0: 1.0 whatever the error
        {7.5f, 20, 2, 0.075f, 0.1f},
        {100, 20, -1, 1.0f, 0.0f},
        {50, -4, 2, 0.5f, 1.0f},        // negative chargeability
    };
    for (const Case& c : cases) {
        IpmRow r = cell(0, 0, 0, 0, 100, c.rerr, c.ip, c.iperr);
        ipmslice::normalise_errors(r);
        EXPECT_FLOAT_EQ(r(12), c.rel_rerr) << c.rerr;
        EXPECT_FLOAT_EQ(r(14), c.rel_iperr) << c.ip << " " << c.iperr;
    }
}

TEST(SliceGrids, ChannelsAndPrintedValues) {
    // A missing logarithm is the gridder's null, never a value.
    const auto ch0 = ipmslice::slice_channels(cell(0, 0, 0, 0, 0, 0.1f, 0, 1));
    EXPECT_EQ(ch0[0], 0.0f);
    EXPECT_EQ(ch0[1], geosoft::BLANK);
    EXPECT_EQ(ch0[2], 0.0f);
    const auto ch = ipmslice::slice_channels(cell(0, 0, 0, 0, 1, 0.1f, 3, 0.5f));
    EXPECT_EQ(ch, (std::array<float, 5>{1.0f, 0.0f, 3.0f, 0.1f, 0.5f}));

    survey::IpmSurvey s;
    // The printed ranges show the mapping: channel 0 reads index 0, channel 2 index 2, channel 3
    // index 1 and channel 4 index 3. The log channel runs from IPM_NO_LOG up to log10 of index 0's
    // maximum, log10(1000) = 3.
    s.vmin = {0, 1, 2, 3};
    s.vmax = {1000, 11, 12, 13};
    EXPECT_EQ(ipmslice::slice_printed_range(s, 0), (std::array<float, 2>{0, 1000}));
    EXPECT_EQ(ipmslice::slice_printed_range(s, 1), (std::array<float, 2>{survey::IPM_NO_LOG, 3.0f}));
    EXPECT_EQ(ipmslice::slice_printed_range(s, 2), (std::array<float, 2>{2, 12}));
    EXPECT_EQ(ipmslice::slice_printed_range(s, 3), (std::array<float, 2>{1, 11}));
    EXPECT_EQ(ipmslice::slice_printed_range(s, 4), (std::array<float, 2>{3, 13}));
}

TEST(ClipBand, CornersBelowTheTops) {
    const std::vector<IpmStation> st{{0, 0, 0, 100}, {50, 0, 0, 110}, {100, 0, 0, 105}};
    ipmslice::ClipBand band;
    ASSERT_TRUE(ipmslice::build_clip_band(st, 40.0f, band));
    // Corners run along the station tops, then back along the bottoms in reverse: 105 - 40 = 65,
    // 110 - 40 = 70, 100 - 40 = 60.
    EXPECT_EQ(band.x, (std::vector<float>{0, 50, 100, 100, 50, 0}));
    EXPECT_EQ(band.z, (std::vector<float>{100, 110, 105, 65, 70, 60}));
    EXPECT_EQ(band.nedge, 6);
    // At x 50 the band spans 70 to 110: 90 is inside, 60 is below it and 111 above it.
    EXPECT_TRUE(INPOLY(50, 90, band.nedge, band.poly, 0.0f));
    EXPECT_FALSE(INPOLY(50, 60, band.nedge, band.poly, 0.0f));
    EXPECT_FALSE(INPOLY(50, 111, band.nedge, band.poly, 0.0f));

    ipmslice::ClipBand two;
    // Two stations give four corners and four edges.
    EXPECT_TRUE(ipmslice::build_clip_band({{0, 0, 0, 10}, {10, 0, 0, 12}}, 5.0f, two));
    EXPECT_EQ(two.nedge, 4);

    // A zero distance leaves corners that coincide: the first build keeps
    // fewer edges than corners, and the rebuild still starts from all of them.
    ipmslice::ClipBand flat;
    ASSERT_TRUE(ipmslice::build_clip_band(st, 0.0f, flat));
    EXPECT_EQ(flat.nedge, 4);
    ASSERT_TRUE(ipmslice::build_clip_band(st, 40.0f, flat));
    ASSERT_TRUE(ipmslice::rebuild_clip_band({1000, 1050, 1100}, flat));
    EXPECT_EQ(flat.nedge, 6);
    EXPECT_EQ(flat.x, (std::vector<float>{1000, 1050, 1100, 1100, 1050, 1000}));
    EXPECT_TRUE(INPOLY(1050, 90, flat.nedge, flat.poly, 0.0f));

    // Corners that leave fewer than three edges: no polygon.
    ipmslice::ClipBand none;
    // At distance 0 the four corners of two stations collapse into two, too few for a polygon, and
    // the edge count is reset to 0.
    EXPECT_FALSE(ipmslice::build_clip_band({{0, 0, 0, 10}, {10, 0, 0, 12}}, 0.0f, none));
    EXPECT_EQ(none.nedge, 0);
    ASSERT_TRUE(ipmslice::build_clip_band({{0, 0, 0, 10}, {10, 0, 0, 10}}, 5.0f, none));
    // Both new positions are 5, so the corners collapse again and the rebuild fails with no edges.
    EXPECT_FALSE(ipmslice::rebuild_clip_band({5, 5}, none));
    EXPECT_EQ(none.nedge, 0);
}

TEST(Profile, Modes) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> st;
        ProfileMode mode;
        const char* prefix;
    };
    // Stations that match the eastings or northings to within half a unit give no profile, as does
    // a line under 1 long. Otherwise the line's direction picks east-west, north-south or oblique.
    const Case cases[] = {
        {"stations equal the eastings", {{1000, 1000, 5000}, {1100, 1100, 5000}, {1200, 1200.5f, 5000}},
         ProfileMode::None, ""},
        {"stations equal the northings", {{5000, 0, 5000}, {5100, 0, 5100}}, ProfileMode::None, ""},
        {"line shorter than 1", {{0, 1000, 5000}, {100, 1000.5f, 5000.5f}}, ProfileMode::None, ""},
        {"east-west", {{0, 1000, 5000}, {100, 1100, 5000}, {200, 1200, 5000}}, ProfileMode::E, "E"},
        {"north-south", {{0, 1000, 5000}, {400, 1000, 5400}, {800, 1000, 5800}}, ProfileMode::N, "N"},
        {"oblique", {{0, 1000, 5000}, {500, 1300, 5400}, {1000, 1600, 5800}}, ProfileMode::P, "P"},
        {"uN 0.04 counts as east-west", {{0, 1000, 5000}, {1000, 1000 + 999.2f, 5000 + 39.97f}}, ProfileMode::E,
         "E"},
    };
    for (const Case& c : cases) {
        std::vector<IpmRow> rows = line_rows(c.st);
        const Profile p = ipmslice::decide_profile(rows);
        EXPECT_EQ(p.mode, c.mode) << c.what;
        EXPECT_EQ(p.prefix, c.prefix) << c.what;
    }
}

TEST(Profile, ObliqueLineGeometryAndFiles) {
    std::vector<IpmRow> rows = line_rows({{0, 1000, 5000}, {500, 1300, 5400}, {1000, 1600, 5800}});
    const Profile p = ipmslice::decide_profile(rows);
    ASSERT_EQ(p.mode, ProfileMode::P);
    EXPECT_EQ(p.xcol, 15);
    // From (1000, 5000) to (1600, 5800) the steps are 600 and 800, so L = 1000, uE = 0.6, uN = 0.8
    // and the azimuth from north is atan(0.6 / 0.8) = 36.87 degrees.
    EXPECT_FLOAT_EQ(p.L, 1000.0f);
    EXPECT_FLOAT_EQ(p.uE, 0.6f);
    EXPECT_FLOAT_EQ(p.uN, 0.8f);
    EXPECT_NEAR(p.azimuth, 36.8699f, 1e-3);
    const float dist[] = {0, 0, 500, 500, 1000, 1000};
    // Distances along the line go into column 15: the middle station gives 0.6 * 300 + 0.8 * 400 =
    // 500.
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_FLOAT_EQ(rows[k](15), dist[k]) << k;

    const std::vector<std::string> crd = ipmslice::crd_lines(p, rows);
    ASSERT_EQ(crd.size(), 3u);
    EXPECT_EQ(crd[0], "      36.9       0.0       1.0");
    EXPECT_EQ(crd[1], "        0.0000        1.0000     1000.0000     1000.0000     1600.0000");
    EXPECT_EQ(crd[2], "        0.0000        1.0000     5000.0000        0.0000     5800.0000");

    const std::vector<std::string> base = ipmslice::baseline_lines(p, rows);
    // One header and one line per distinct station; the duplicate rows at elevation 50 add
    // nothing, and Z comes from the first row, at elevation 100.
    ASSERT_EQ(base.size(), 4u);
    EXPECT_EQ(base[0], "Station,X,Y,Z");
    EXPECT_EQ(base[2], "      500.0000     1300.0000     5400.0000      100.0000");

    const std::vector<IpmStation> st{{0, 1000, 5000, 0}, {500, 1300, 5400, 0}, {1000, 1600, 5800, 0}};
    // The profile coordinate is the along-line distance for an oblique line, the easting for
    // east-west and the northing for north-south.
    EXPECT_EQ(ipmslice::station_profile_x(st, ProfileMode::P), (std::vector<float>{0, 500, 1000}));
    EXPECT_EQ(ipmslice::station_profile_x(st, ProfileMode::E), (std::vector<float>{1000, 1300, 1600}));
    EXPECT_EQ(ipmslice::station_profile_x(st, ProfileMode::N), (std::vector<float>{5000, 5400, 5800}));
}

TEST(Profile, BaselineLinesAtChangesAboveOne) {
    struct Case {
        std::vector<float> x;
        std::size_t lines;
    };
    // A line is written only when x differs from the last written x by more than 1. For 0, 1.5,
    // 2.0, 2.4, both 2.0 and 2.4 are within 1 of 1.5, giving 3 lines; 2.6 is 1.1 away, giving 4.
    const Case cases[] = {
        {{0, 0, 10, 10, 10, 20}, 4},
        {{0, 0.5f, 1.0f}, 2},
        {{0, 1.5f, 2.0f, 2.4f}, 3},  // against the last line written
        {{0, 1.5f, 2.0f, 2.6f}, 4},
    };
    for (const Case& c : cases) {
        std::vector<IpmRow> rows;
        for (float x : c.x) rows.push_back(cell(x, 1000 + x, 5000, 0));
        Profile p;
        // Column 1 is the station, so the x values are the stations themselves.
        p.xcol = 1;
        EXPECT_EQ(ipmslice::baseline_lines(p, rows).size(), c.lines) << c.x.size();
    }
}
