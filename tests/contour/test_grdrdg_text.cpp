// Grid conversion of the text grids: ESRI ASCII, GXF plain and compressed,
// CHARGRID; their values, nulls and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grdrdg_fixture.hpp"

namespace {

using namespace grdrdgtest;
using testutil::TempDir;

TEST(Grdrdg, EsriAsciiLastValueWithoutSeparatorAndNulls) {
    TempDir dir;
    const std::string text = "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\nNODATA_value -9999\n"
                             "1 2.5 -9999\n4,5 -9998.95";
    const Result r = convert(dir.path().string(), "e.asc", text);
    ASSERT_EQ(r.header_status, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, (Grid{{1, 2.5f, B}, {4, 5, B}}));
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
    h.igr(4) = 9;  // more header lines than the file holds
    EXPECT_EQ(h.run(dir.file("e.asc"), dir.file("o2.grd")), grdrdg::kEsriHeader);
    EXPECT_NE(plat::file_at(dir.file("o2.grd")), plat::Look::Yes);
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
        Hand h(3, 4, 2);
        h.igr(4) = 0;
        h.igr(5) = c.gtype;
        EXPECT_EQ(h.run(in, dir.file("o.grd")), grdrdg::kFailed) << c.what;
    }
    testutil::write_file(dir.file("n.gxf"), "#POINTS\n4\n");
    Hand h(3, 4, 2);
    h.igr(5) = 0;
    EXPECT_EQ(h.run(dir.file("n.gxf"), dir.file("o3.grd")), grdrdg::kGxfNoGrid);
    EXPECT_NE(plat::file_at(dir.file("o3.grd")), plat::Look::Yes);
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
    Hand h(7, 4, 2);
    h.igr(4) = 1;
    h.igr(5) = 1;
    h.igr(6) = 1;
    h.rgr(9) = 63;
    testutil::write_file(dir.file("c1"), full.substr(0, 30));
    EXPECT_EQ(h.run(dir.file("c1"), dir.file("o1")), grdrdg::kChargridHeader);
    EXPECT_NE(plat::file_at(dir.file("o1")), plat::Look::Yes);
    testutil::write_file(dir.file("c2"), full);  // the second row is missing
    EXPECT_EQ(h.run(dir.file("c2"), dir.file("o2")), grdrdg::kFailed);
    testutil::write_file(dir.file("c3"), chargrid(1, 1, {" 1. ~!;<z:", " 2. ;<=>"}));
    EXPECT_EQ(h.run(dir.file("c3"), dir.file("o3")), grdrdg::kFailed);  // a repeat with nothing before it
}

}  // namespace
