// GXF: the header reader, the pass over the header to the data and the
// compressed rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid/formats/gxf.hpp"
#include "grid/hdrtext.hpp"
#include "test_fmt_common.hpp"

namespace {

using fmttest::OpenText;
using fmttest::Record;
using fmttest::run_reader;

// A header for a 100 by 50 grid with spacing 25 in both directions, origin (1000, 2000), sense 1
// and dummy -1e30, followed by one data line after "#GRID".
const std::string kWorked =
    "#POINTS\n100\n#ROWS\n50\n#PTSEPARATION\n25\n#RWSEPARATION\n25\n#XORIGIN\n1000\n#YORIGIN\n2000\n"
    "#SENSE\n1\n#DUMMY\n-1e30\n#GRID\n1 2 3\n";

// NCOLS and NROWS start at 7, so any header that passes must replace them with its own counts. The
// edition defaults to the current one.
Record<float> read_gxf(const std::string& text, GrdEdition edition = GrdEdition::Current) {
    Record<float> rec;
    rec.IGR(igr::NCOLS) = 7;
    rec.IGR(igr::NROWS) = 7;
    run_reader<float>(read_header_gxf<float>, text, 3, rec, edition);
    return rec;
}

TEST(Gxf, WorkedHeader) {
    const auto rec = read_gxf(kWorked);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::NCOLS), 100);
    EXPECT_EQ(rec.IGR(igr::NROWS), 50);
    EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), 1);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), 0);
    EXPECT_EQ(rec.RGR(1), 1000.0f);
    // xmax is the origin plus (points - 1) times the point spacing: 1000 + 99 * 25 = 3475. ymax is
    // likewise 2000 + 49 * 25 = 3225.
    EXPECT_EQ(rec.RGR(2), 1000.0f + 2475.0f);
    EXPECT_EQ(rec.RGR(3), 2000.0f);
    EXPECT_EQ(rec.RGR(4), 2000.0f + 1225.0f);
    EXPECT_EQ(rec.RGR(rgr::BLANK), -1e30f);
    // With no mean or deviation in the header, both are expected to hold the dummy value.
    EXPECT_EQ(rec.RGR(rgr::MEAN), -1e30f);
    EXPECT_EQ(rec.RGR(rgr::STDDEV), -1e30f);
    // With no #TRANSFORM the record gets the identity scaling: base 0, multiplier 1.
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
    // The smallest header that passes is a 4-point by 3-row grid.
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
        const auto rec = read_gxf(c.text);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        // Failing cases give only an error code, so their zero-filled expected fields are never
        // compared.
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
    // "#GTYPE 3" sets ELEMENT to 3. With 4 points, xmax = 0.1 + 3 * 0.2. "#TRANSFORM 0.1 0.3"
    // gives MULT = 1 / 0.1 and BASE = 0.3, and ZMAX 7 becomes 7 / 10 + 0.3. The expected values
    // are written as the same expressions because EXPECT_EQ compares doubles exactly.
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
    // The current edition reads "#MYGRID" as an ordinary keyword with the value line "name", then
    // reaches "#ROWS 3".
    EXPECT_EQ(read_gxf(text, GrdEdition::Current).IGR(igr::NROWS), 3);
    const auto iso = read_gxf(text, GrdEdition::Isoline);
    EXPECT_EQ(iso.IERR, -2006);  // ended before the row count
}

TEST(Gxf, EveryTruncationIsSafe) {
    const std::string text = "#TITLE\nsample\n#GTYPE\n0\n#TRANSFORM\n2 1\n#ZMIN\n1\n#ZMAX\n9\n" + kWorked;
    // The count is how many cut lengths of the text the reader accepts.
    const int ok = fmttest::run_truncations<float>(read_header_gxf<float>, text, 3);
    // Only cuts after the "#GRID" line end (or inside the values) succeed.
    EXPECT_EQ(ok, static_cast<int>(text.size() - (text.find("#GRID") + 5)));
    // The double-precision run is made only for its checks inside run_truncations. Its count is
    // not compared.
    fmttest::run_truncations<double>(read_header_gxf<double>, text, 3);
}

TEST(GxfRows, GxfirowRepeatsDummiesAndCommentLines) {
    // The "$skip" line yields no values. With width 2, the tokens are `""` (repeat), `%)` (count
    // 4), `&&` (value 1 * 90 + 1 = 91), `!!` (dummy), then `%0` on the next line ('0' - '%' = 11).
    OpenText f("$skip\n\"\"%)&&!!\n%0\nnext");
    std::vector<std::int64_t> row;
    int ierr = 0;
    GXFIROW(f.fd(), 2, 6, row, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(row, (std::vector<std::int64_t>{91, 91, 91, 91, -1, 11}));
    // Asking for 3 values when only 2 tokens remain sets ierr to -1.
    GXFIROW(f.fd(), 2, 3, row, ierr);  // "next" gives two tokens, then the end
    EXPECT_EQ(ierr, -1);
}

// Base-90 digits: "%" is 0, "&" 1, "'" 2, "(" 3; '"' marks a repeat (count
// token, then value token), "!" a dummy.
TEST(GxfRows, GxfirowTable) {
    struct Case {
        const char* what;
        std::string data;
        int w, nval;
        int ierr;
        std::vector<std::int64_t> want;  // when ierr is 0
    };
    // For width 3, "&%%" is 1 * 90 * 90 = 8100. For width 9, "&" followed by eight "%" is 90^8 =
    // 4304672100000000. Widths 0 and 10 both give -1.
    const Case cases[] = {
        {"single digits", "&'(\n", 1, 3, 0, {1, 2, 3}},
        {"row over two lines", "&'\n(\n", 1, 3, 0, {1, 2, 3}},
        {"three-character numbers", "&%%%%&\n", 3, 2, 0, {8100, 1}},
        {"nine-character number", "&%%%%%%%%\n", 9, 1, 0, {4304672100000000}},
        {"dummy", "!&\n", 1, 2, 0, {-1, 1}},
        {"repeat cut at the row's end", "\"(&\n", 1, 2, 0, {1, 1}},
        {"repeat of a dummy", "\"'!\n", 1, 2, 0, {-1, -1}},
        {"repeat count zero adds nothing", "\"%&'\n", 1, 1, 0, {2}},
        {"repeat tokens on the next lines", "\"\n(\n&\n", 1, 3, 0, {1, 1, 1}},
        {"no values wanted", "", 1, 0, 0, {}},
        {"width 0", "&\n", 0, 1, -1, {}},
        {"width 10", "&%%%%%%%%%\n", 10, 1, -1, {}},
        {"negative count", "&\n", 1, -1, -1, {}},
        {"blank line", "&\n   \n'\n", 1, 2, -1, {}},
        {"empty line", "&\n\n'\n", 1, 2, -1, {}},
        {"end of the data", "&'", 1, 3, -1, {}},
        {"repeat without its value", "\"(", 1, 2, -1, {}},
        {"token cut by the line's end", "&'(\n", 2, 2, -1, {}},
    };
    for (const Case& c : cases) {
        OpenText f(c.data);
        // The row starts as {7} and ierr as 5, so a pass shows the row is replaced exactly and
        // that ierr is set on both success and failure.
        std::vector<std::int64_t> row{7};
        int ierr = 5;
        GXFIROW(f.fd(), c.w, c.nval, row, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        if (c.ierr == 0) {
            EXPECT_EQ(row, c.want) << c.what;
        }
    }
}

TEST(GxfRows, CompressedRowsAsRealsAndEachRowOnItsOwnLines) {
    // The first row ends inside its line: the rest of that line is unused.
    OpenText f("&!(\n)*\n'\n");
    std::vector<std::int64_t> codes;
    std::vector<float> row;
    ASSERT_EQ(grdfmt::gxf_compressed_row(f.fd(), 1, 2, codes, row), 0);
    // The dummy "!" comes back as -1.0e32f in the real row. The "(" left on the first line is not
    // read.
    EXPECT_EQ(row, (std::vector<float>{1, -1.0e32f}));
    ASSERT_EQ(grdfmt::gxf_compressed_row(f.fd(), 1, 2, codes, row), 0);
    EXPECT_EQ(row, (std::vector<float>{4, 5}));
    // The third row finds only "'" before the end of the data, so it fails with -1.
    EXPECT_EQ(grdfmt::gxf_compressed_row(f.fd(), 1, 2, codes, row), -1);
}

TEST(GxfRows, SkipHeaderStopsAfterTheFirstLineHoldingGrid) {
    struct Case {
        const char* what;
        std::string data;
        bool found;
        std::string next;  // the line read after the header
    };
    // A run of 254 x's before "GRID" puts the keyword across two of the pieces the line is read
    // in. The test expects that match to be missed.
    const std::string x254(254, 'x');
    const Case cases[] = {
        {"keyword line", "#POINTS\n4\n#GRID\n1 2\n", true, "1 2"},
        {"word within a title", "#TITLE\nGRIDDED\n#GRID\n1 2\n", true, "#GRID"},
        {"empty lines before it", "\n\n#GRID\n3\n", true, "3"},
        {"a line of 300 bytes in pieces", std::string(300, 'x') + "GRID\n5\n", true, "5"},
        {"none", "#POINTS\n4\n", false, ""},
        {"split between two pieces", x254 + "GRID\n6\n", false, ""},
    };
    for (const Case& c : cases) {
        OpenText f(c.data);
        EXPECT_EQ(grdfmt::gxf_skip_header(f.fd()), c.found) << c.what;
        if (!c.found) continue;
        // RDLINE fills the 80-byte buffer and sets nc to the number of characters read. Only that
        // prefix is compared with the expected line.
        std::string line(80, ' ');
        int nc = 0;
        RDLINE(f.fd(), line, nc);
        EXPECT_EQ(line.substr(0, static_cast<std::size_t>(nc)), c.next) << c.what;
    }
}

}  // namespace
