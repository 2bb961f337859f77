// GXF header reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_fmt_common.hpp"

namespace {

using fmttest::Record;
using fmttest::run_reader;

const std::string kWorked =
    "#POINTS\n100\n#ROWS\n50\n#PTSEPARATION\n25\n#RWSEPARATION\n25\n#XORIGIN\n1000\n#YORIGIN\n2000\n"
    "#SENSE\n1\n#DUMMY\n-1e30\n#GRID\n1 2 3\n";

Record<float> read(const std::string& text, GrdEdition edition = GrdEdition::Current) {
    Record<float> rec;
    rec.IGR(igr::NCOLS) = 7;
    rec.IGR(igr::NROWS) = 7;
    run_reader<float>(read_header_gxf<float>, text, 3, rec, edition);
    return rec;
}

TEST(Gxf, WorkedHeader) {
    const auto rec = read(kWorked);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::NCOLS), 100);
    EXPECT_EQ(rec.IGR(igr::NROWS), 50);
    EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), 1);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), 0);
    EXPECT_EQ(rec.RGR(1), 1000.0f);
    EXPECT_EQ(rec.RGR(2), 1000.0f + 2475.0f);
    EXPECT_EQ(rec.RGR(3), 2000.0f);
    EXPECT_EQ(rec.RGR(4), 2000.0f + 1225.0f);
    EXPECT_EQ(rec.RGR(rgr::BLANK), -1e30f);
    EXPECT_EQ(rec.RGR(rgr::MEAN), -1e30f);
    EXPECT_EQ(rec.RGR(rgr::STDDEV), -1e30f);
    EXPECT_EQ(rec.RGR(rgr::BASE), 0.0f);
    EXPECT_EQ(rec.RGR(rgr::MULT), 1.0f);
}

TEST(Gxf, Table) {
    struct Case {
        const char* name;
        std::string text;
        int ierr;
        int ncols = 0, nrows = 0;
        float dx = 0, dy = 0, base = 0, mult = 0, zmin = 0, rotation = 0;
    };
    const std::string dims = "#POINTS\n4\n#ROWS\n3\n";
    const std::vector<Case> cases = {
        {"sense_minus_1_exchanges", "#POINTS\n100\n#ROWS\n50\n#PTSEP\n10\n#RWSEP\n20\n#SENSE\n-1\n#GRID\n", 0, 50, 100,
         20, 10, 0, 1, -1e32f, 0},
        {"sense_2_exchanges", "#POINTS\n100\n#ROWS\n50\n#SENSE\n2\n#GRID\n", 0, 50, 100, 1, 1, 0, 1, -1e32f, 0},
        {"sense_minus_2_keeps", "#POINTS\n100\n#ROWS\n50\n#SENSE\n-2\n#GRID\n", 0, 100, 50, 1, 1, 0, 1, -1e32f, 0},
        {"transform_and_zmin", dims + "#TRANSFORM\n0.1 5\n#ZMINIMUM\n2\n#GRID\n", 0, 4, 3, 1, 1, 5, 10, 5.2f, 0},
        {"zmin_without_transform", dims + "#ZMIN\n2\n#GRID\n", 0, 4, 3, 1, 1, 0, 1, 2, 0},
        {"transform_leaves_absent_zmin_unset", dims + "#TRANSFORM\n0.1 5\n#GRID\n", 0, 4, 3, 1, 1, 5, 10, -1e32f, 0},
        {"title_with_keyword_letters_is_no_keyword",
         "#TITLE\nPOINTS ROWS PTSEP TRANSFORM\n" + dims + "#GRID\n", 0, 4, 3, 1, 1, 0, 1, -1e32f, 0},
        {"other_keyword_takes_its_value_line", "#TITLE\n#SENSE\n" + dims + "#GRID\n", 0, 4, 3, 1, 1, 0, 1, -1e32f, 0},
        {"longer_keyword_with_transform_letters", dims + "#MAP_DATUM_TRANSFORM\n\"none\", 0, 0, 0\n#GRID\n", 0, 4, 3, 1,
         1, 0, 1, -1e32f, 0},
        {"value_line_with_leading_blanks", "#POINTS\n   12  \n#ROWS\n\t3\n#ROTATION\n  30.5\n#GRID\n", 0, 12, 3, 1, 1, 0, 1,
         -1e32f, 30.5f},
        {"value_line_of_text_is_zero", dims + "#PTSEPARATION\nabc\n#GRID\n", 0, 4, 3, 0, 1, 0, 1, -1e32f, 0},
        {"lower_case_keywords", "#points\n4\n#rows\n3\n#grid\n", 0, 4, 3, 1, 1, 0, 1, -1e32f, 0},
        {"crlf_lines", "#POINTS\r\n4\r\n#ROWS\r\n3\r\n#GRID\r\n", 0, 4, 3, 1, 1, 0, 1, -1e32f, 0},
        {"ends_before_grid", dims, -2006},
        {"empty_line_before_grid", dims + "\n#GRID\n", -2006},
        {"no_points", "#ROWS\n3\n#GRID\n", -2006},
        {"zero_transform_scale", dims + "#TRANSFORM\n0 5\n#GRID\n", -2006},
        {"points_value_missing", "#ROWS\n3\n#POINTS\n", -2006},
        {"rows_value_missing", "#POINTS\n3\n#ROWS\n", -2006},
        {"ptsep_value_missing", dims + "#PTSEPARATION\n", -2703},
        {"rwsep_value_missing", dims + "#RWSEPARATION\n", -2704},
        {"rotation_value_missing", dims + "#ROTATION\n", -2705},
        {"sense_value_missing", dims + "#SENSE\n", -2706},
        {"gtype_value_missing", dims + "#GTYPE\n", -2707},
        {"xorigin_value_missing", dims + "#XORIGIN\n", -2708},
        {"yorigin_value_missing", dims + "#YORIGIN\n", -2709},
        {"zmin_value_missing", dims + "#ZMINIMUM\n", -2710},
        {"zmax_value_missing", dims + "#ZMAXIMUM\n", -2713},
        {"transform_value_missing", dims + "#TRANSFORM\n", -2006},
        {"dummy_on_last_line", dims + "#DUMMY", -2714},
    };
    for (const auto& c : cases) {
        const auto rec = read(c.text);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.IGR(igr::NCOLS), c.ncols) << c.name;
        EXPECT_EQ(rec.IGR(igr::NROWS), c.nrows) << c.name;
        EXPECT_EQ(rec.RGR(rgr::DX), c.dx) << c.name;
        EXPECT_EQ(rec.RGR(rgr::DY), c.dy) << c.name;
        EXPECT_EQ(rec.RGR(rgr::BASE), c.base) << c.name;
        EXPECT_EQ(rec.RGR(rgr::MULT), c.mult) << c.name;
        EXPECT_EQ(rec.RGR(rgr::ZMIN), c.zmin) << c.name;
        EXPECT_EQ(rec.RGR(rgr::ROTATION), c.rotation) << c.name;
    }
}

TEST(Gxf, CompressionTypeAndDoublePrecision) {
    Record<double> rec;
    run_reader<double>(read_header_gxf<double>,
                       "#GTYPE\n3\n#POINTS\n4\n#ROWS\n3\n#XORIGIN\n0.1\n#PTSEPARATION\n0.2\n#TRANSFORM\n0.1 0.3\n"
                       "#ZMAXIMUM\n7\n#GRID\n",
                       3, rec);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), 3);
    EXPECT_EQ(rec.RGR(1), 0.1);
    EXPECT_EQ(rec.RGR(2), 0.1 + 3 * 0.2);
    EXPECT_EQ(rec.RGR(rgr::MULT), 1.0 / 0.1);
    EXPECT_EQ(rec.RGR(rgr::BASE), 0.3);
    EXPECT_EQ(rec.RGR(rgr::ZMAX), 7.0 / (1.0 / 0.1) + 0.3);
}

TEST(Gxf, EditionsEndTheHeaderDifferently) {
    // The contouring program's edition ends the header at any keyword line
    // that holds GRID; the current edition only at "#GRID".
    const std::string text = "#POINTS\n4\n#MYGRID\nname\n#ROWS\n3\n#GRID\n";
    EXPECT_EQ(read(text, GrdEdition::Current).IGR(igr::NROWS), 3);
    const auto iso = read(text, GrdEdition::Isoline);
    EXPECT_EQ(iso.IERR, -2006);  // ended before the row count
}

TEST(Gxf, EveryTruncationIsSafe) {
    const std::string text = "#TITLE\nsample\n#GTYPE\n0\n#TRANSFORM\n2 1\n#ZMIN\n1\n#ZMAX\n9\n" + kWorked;
    const int ok = fmttest::run_truncations<float>(read_header_gxf<float>, text, 3);
    // Only cuts after the "#GRID" line end (or inside the values) succeed.
    EXPECT_EQ(ok, static_cast<int>(text.size() - (text.find("#GRID") + 5)));
    fmttest::run_truncations<double>(read_header_gxf<double>, text, 3);
}

}  // namespace
