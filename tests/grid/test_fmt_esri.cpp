// ESRI ASCII grid, float-grid side file and BIL/BIP side file headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_fmt_common.hpp"

namespace {

using fmttest::Record;
using fmttest::run_reader;

// Three rows of four values, matching ncols 4 and nrows 3; after the header they are the first
// line that is no keyword.
const char* const kRows = "1 2 3 4\n5 6 7 8\n9 10 11 12\n";

// Code 9 reads an ASCII grid and 18 a float grid's side file. Failing cases give only name, code,
// text and status, leaving the rest zero. data_start counts the lines before the first row of
// values, blank lines included, and is 0 for a side file.
struct AsciiCase {
    const char* name;
    int code;
    std::string text;
    int ierr;
    int ncols = 0, nrows = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0, dx = 0, blank = 0;
    int data_start = 0;
};

// Corner 100, 200 with cell size 10: xmin = 100 + 5 = 105, xmax = 105 + 3*10 = 135, ymin = 205,
// ymax = 205 + 2*10 = 225. Centre lines give the same numbers whether they come before or after
// the cell size, and a missing NODATA_VALUE gives -9999. An empty line ends an ASCII header with
// -2030, while a side file passes over empty lines.
TEST(EsriAscii, Table) {
    const std::vector<AsciiCase> cases = {
        // First node = centre of the lower-left cell: corner + half a cell.
        {"corner_lines", 9,
         std::string("NCOLS 4\nNROWS 3\nXLLCORNER 100\nYLLCORNER 200\nCELLSIZE 10\nNODATA_VALUE -99\n") + kRows, 0, 4,
         3, 105, 135, 205, 225, 10, -99, 6},
        {"centre_lines_before_cellsize", 9,
         std::string("NCOLS 4\nNROWS 3\nXLLCENTER 105\nYLLCENTER 205\nCELLSIZE 10\nNODATA_VALUE -99\n") + kRows, 0, 4,
         3, 105, 135, 205, 225, 10, -99, 6},
        {"centre_lines_after_cellsize", 9,
         std::string("ncols 4\nnrows 3\ncellsize 10\nxllcenter 105\nyllcenter 205\n") + kRows, 0, 4, 3, 105, 135,
         205, 225, 10, -9999, 5},
        {"corner_lines_after_cellsize", 9,
         std::string("ncols 4\nnrows 3\ncellsize 10\nxllcorner 100\nyllcorner 200\n") + kRows, 0, 4, 3, 105, 135,
         205, 225, 10, -9999, 5},
        {"no_nodata_gives_minus_9999", 9, std::string("ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 2\n") + kRows,
         0, 4, 3, 1, 7, 1, 5, 2, -9999, 5},
        {"tab_separates_like_blank", 9,
         std::string("ncols\t4\nnrows\t3\nxllcorner\t0\nyllcorner\t0\ncellsize\t2\nnodata_value\t-1\n") + kRows, 0, 4,
         3, 1, 7, 1, 5, 2, -1, 6},
        {"blank_line_counted", 9,
         std::string("ncols 4\nnrows 3\n   \nxllcorner 0\nyllcorner 0\ncellsize 2\n") + kRows, 0, 4, 3, 1, 7, 1, 5, 2,
         -9999, 6},
        {"crlf_lines_and_indent", 9,
         std::string("  NCOLS 4\r\n NROWS 3\r\nXLLCORNER 0\r\nYLLCORNER 0\r\nCELLSIZE 2\r\n") + kRows, 0, 4, 3, 1, 7,
         1, 5, 2, -9999, 5},
        {"missing_ncols_fails", 9, std::string("nrows 3\nxllcorner 0\nyllcorner 0\ncellsize 2\n") + kRows, -2030},
        {"missing_cellsize_fails", 9, std::string("ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\n") + kRows, -2030},
        {"zero_count_fails", 9, std::string("ncols 0\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 2\n") + kRows,
         -2030},
        {"empty_line_ends_with_failure", 9, std::string("ncols 4\n\nnrows 3\ncellsize 2\n") + kRows, -2030},
        {"end_of_data_before_values", 9, "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 2\n", -2030},
        // Float grid side file: a header of keyword lines only is complete.
        {"float_side_file_keywords_only", 18,
         "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nnodata_value -5\n", 0, 4, 3, 105, 135, 205, 225,
         10, -5, 0},
        {"float_side_file_byteorder_first", 18,
         "byteorder lsbfirst\nncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nnodata_value -5\n", 0, 4, 3,
         105, 135, 205, 225, 10, -5, 0},
        {"float_side_file_empty_lines_passed_over", 18,
         "ncols 4\nnrows 3\n\nxllcorner 100\nyllcorner 200\ncellsize 10\nbyteorder lsbfirst\n\n", 0, 4, 3, 105, 135,
         205, 225, 10, -9999, 0},
        {"float_side_file_without_cellsize", 18, "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\n", -2030},
        {"float_side_file_empty", 18, "", -2030},
    };
    for (const auto& c : cases) {
        Record<float> rec;
        run_reader<float>(read_header_esri<float>, c.text, c.code, rec);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        // Failed reads are checked by status only.
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.IGR(igr::NCOLS), c.ncols) << c.name;
        EXPECT_EQ(rec.IGR(igr::NROWS), c.nrows) << c.name;
        EXPECT_EQ(rec.RGR(rgr::XMIN), c.xmin) << c.name;
        EXPECT_EQ(rec.RGR(rgr::XMAX), c.xmax) << c.name;
        EXPECT_EQ(rec.RGR(rgr::YMIN), c.ymin) << c.name;
        EXPECT_EQ(rec.RGR(rgr::YMAX), c.ymax) << c.name;
        EXPECT_EQ(rec.RGR(rgr::DX), c.dx) << c.name;
        // The one CELLSIZE value gives both spacings.
        EXPECT_EQ(rec.RGR(rgr::DY), c.dx) << c.name;
        EXPECT_EQ(rec.RGR(rgr::BLANK), c.blank) << c.name;
        EXPECT_EQ(rec.IGR(igr::DATA_START), c.data_start) << c.name;
        EXPECT_EQ(rec.IGR(igr::ELEMENT), 0) << c.name;
        EXPECT_EQ(rec.IGR(igr::BANDS), 1) << c.name;
        // The ASCII grid gives scan sense 1 and value kind 1, the float side file -2 and 0. Both
        // give element 0 and one band.
        EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), c.code == 9 ? 1 : -2) << c.name;
        EXPECT_EQ(rec.IGR(igr::VALUE_KIND), c.code == 9 ? 1 : 0) << c.name;
    }
}

// The half cell is added in double arithmetic: 0.1 + 0.2/2 is written as 0.1 + 0.1 so the exact
// double is compared. At -1.23456789012345e+30 the added 0.1 is far below the value's precision.
TEST(EsriAscii, DoubleRecordKeepsDoublePrecision) {
    Record<double> rec;
    run_reader<double>(read_header_esri<double>,
                       std::string("ncols 4\nnrows 3\nxllcorner 0.1\nyllcorner -1.23456789012345e+30\ncellsize 0.2\n") +
                           kRows,
                       9, rec);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.RGR(rgr::XMIN), 0.1 + 0.1);
    EXPECT_EQ(rec.RGR(rgr::DX), 0.2);
    EXPECT_EQ(rec.RGR(rgr::YMIN), -1.23456789012345e+30 + 0.1);
}

// nbits is checked against ELEMENT and skip against DATA_START. Failing cases carry only name,
// text and status.
struct ImageCase {
    const char* name;
    std::string text;
    int ierr;
    int bands = 0, nbits = 0, skip = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0, dx = 0, dy = 0;
};

TEST(EsriImage, Table) {
    const std::string base = "NROWS 100\nNCOLS 50\nNBANDS 3\nNBITS 8\n";
    // ULXMAP and ULYMAP give the centre of the upper-left cell: 10.5 + 49*1 = 59.5 and 209.5 -
    // 99*1 = 110.5. Without them x starts at 1 and y counts up from 1, so ymax = 1 + 99*2 = 199.
    // CELLSIZE sets both spacings, and lines starting with # or ; are passed over, as are blank
    // ones. An indented "#" line sets nothing, so NBANDS stays 3.
    const std::vector<ImageCase> cases = {
        {"upper_left_centres", base + "ULXMAP 10.5\nULYMAP 209.5\nXDIM 1\nYDIM 1\n", 0, 3, 8, 0, 10.5f, 59.5f, 110.5f,
         209.5f, 1, 1},
        {"cellsize_and_comments", "# a comment\n; another\n\n" + base + "CELLSIZE 2\nULXMAP 0\nULYMAP 198\nSKIPBYTES 16\n",
         0, 3, 8, 16, 0, 98, 0, 198, 2, 2},
        {"no_ulymap_counts_up_from_one", base + "XDIM 1\nYDIM 2\n", 0, 3, 8, 0, 1, 50, 1, 199, 1, 2},
        {"lower_case_and_tabs", "nrows\t100\nncols\t50\nnbands\t1\nnbits\t16\nxdim\t1\nydim\t1\nulxmap\t5\nulymap\t99\n", 0,
         1, 16, 0, 5, 54, 0, 99, 1, 1},
        {"other_keywords_ignored", base + "LAYOUT BIL\nBYTEORDER I\nBANDROWBYTES 50\nXDIM 1\nYDIM 1\n", 0, 3, 8, 0, 1,
         50, 1, 100, 1, 1},
        {"indented_comment_is_a_line", "  # NBANDS 9\n" + base + "XDIM 1\nYDIM 1\n", 0, 3, 8, 0, 1, 50, 1, 100, 1, 1},
        {"no_columns", "NROWS 100\nNBANDS 3\nXDIM 1\nYDIM 1\n", -2019},
        {"zero_cell_size", base + "XDIM 0\nYDIM 1\n", -2020},
        {"no_nbands", "NROWS 100\nNCOLS 50\nXDIM 1\nYDIM 1\n", -2021},
        {"negative_skip", base + "XDIM 1\nYDIM 1\nSKIPBYTES -4\n", -2022},
        {"empty_side_file", "", -2019},
    };
    for (const auto& c : cases) {
        // Codes 5 and 6 must read each side file the same way.
        for (int code : {5, 6}) {
            Record<float> rec;
            run_reader<float>(read_header_esri<float>, c.text, code, rec);
            EXPECT_EQ(rec.IERR, c.ierr) << c.name;
            if (c.ierr != 0) continue;
            EXPECT_EQ(rec.IGR(igr::BANDS), c.bands) << c.name;
            EXPECT_EQ(rec.IGR(igr::ELEMENT), c.nbits) << c.name;
            EXPECT_EQ(rec.IGR(igr::DATA_START), c.skip) << c.name;
            EXPECT_EQ(rec.RGR(rgr::XMIN), c.xmin) << c.name;
            EXPECT_EQ(rec.RGR(rgr::XMAX), c.xmax) << c.name;
            EXPECT_EQ(rec.RGR(rgr::YMIN), c.ymin) << c.name;
            EXPECT_EQ(rec.RGR(rgr::YMAX), c.ymax) << c.name;
            EXPECT_EQ(rec.RGR(rgr::DX), c.dx) << c.name;
            EXPECT_EQ(rec.RGR(rgr::DY), c.dy) << c.name;
            // Image headers give a blank value and a zmin of 0.
            EXPECT_EQ(rec.RGR(rgr::BLANK), 0.0f) << c.name;
            EXPECT_EQ(rec.RGR(rgr::ZMIN), 0.0f) << c.name;
        }
    }
}

TEST(EsriTruncation, EveryLengthIsSafe) {
    // kRows has 27 characters, so cuts that keep the header plus 1 to 26 of them give 26 readable
    // lengths. Adding the 5 partial keyword lengths gives the ASCII count of 31.
    const std::string ascii = std::string("ncols 4\nnrows 3\nxllcorner 1\nyllcorner 2\ncellsize 3\nnodata_value 4\n") + kRows;
    const std::string side = "ncols 4\nnrows 3\nxllcorner 1\nyllcorner 2\ncellsize 3\nnodata_value 4\nbyteorder lsbfirst\n";
    const std::string image = "NROWS 10\nNCOLS 5\nNBANDS 3\nNBITS 8\nULXMAP 1\nULYMAP 9\nXDIM 1\nYDIM 1\n";
    // An ASCII grid cut before its first row of values is accepted only when
    // the cut leaves a line that is no keyword ("n" to "nodat" of the last
    // keyword, 5 lengths), which reads as the first row of values.
    EXPECT_EQ(fmttest::run_truncations<float>(read_header_esri<float>, ascii, 9),
              static_cast<int>(std::string(kRows).size()) - 1 + 5);
    // A side file or image header cut anywhere is read once it keeps the
    // first digit of its last required line (cuts short of the whole text).
    const auto from = [](const std::string& text, const std::string& line) {
        // Counts the cut lengths from the end of LINE's text up to one short of the whole. For the
        // side file, the first cut that reads ends on the digit of "cellsize 3", and its
        // nodata_value and byteorder lines are not needed.
        return static_cast<int>(text.size() - (text.find(line) + line.size()));
    };
    // The side file is tried in double precision with code 18, and the image in single precision
    // with code 5.
    EXPECT_EQ(fmttest::run_truncations<double>(read_header_esri<double>, side, 18), from(side, "cellsize 3"));
    EXPECT_EQ(fmttest::run_truncations<float>(read_header_esri<float>, image, 5), from(image, "YDIM 1"));
}

}  // namespace
