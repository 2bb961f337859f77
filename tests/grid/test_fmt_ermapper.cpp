// ER Mapper: the header reader, the data file's name and its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/formats/ermapper.hpp"
#include "test_fmt_common.hpp"

namespace {

using fmttest::Record;
using fmttest::run_reader;

// Builds the text a reader is given: a "DatasetHeader Begin" line, each given line after a tab,
// then "DatasetHeader End", with every line ending in a newline.
std::string header(const std::vector<std::string>& lines) {
    std::string s = "DatasetHeader Begin\n";
    for (const auto& l : lines) s += "\t" + l + "\n";
    s += "DatasetHeader End\n";
    return s;
}

// A grid of 20 columns by 10 rows of 2-unit cells, registered at easting 100 and northing 500.
// Tests copy it and add, drop or replace lines through with and without.
const std::vector<std::string> kBase = {
    "ByteOrder = MSBFirst", "CoordinateType = EN", "CellType = Signed16BitInteger", "NrOfLines = 10",
    "NrOfCellsPerLine = 20", "Xdimension = 2", "Ydimension = 2", "Eastings = 100", "Northings = 500"};

// LINES is taken by value, so kBase and every other caller's vector stay as they were. The added
// lines go after all the given ones.
std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Drops every line that starts with KEY, since rfind from position 0 tests only the prefix.
// "Eastings" removes "Eastings = 100" but leaves a line where the word comes later. A copy is
// returned.
std::vector<std::string> without(std::vector<std::string> lines, const std::string& key) {
    std::erase_if(lines, [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    return lines;
}

// Reads TEXT as ER Mapper header text, passing 1 as run_reader's code, in EDITION (the current one
// unless given). It returns the filled record with its status in IERR.
Record<float> read_ermapper(const std::string& text, GrdEdition edition = GrdEdition::Current) {
    Record<float> rec;
    rec.RGR(rgr::BLANK) = 5.0f;  // a caller's value that must not survive
    run_reader<float>(read_header_ermapper<float>, text, 1, rec, edition);
    return rec;
}

// All of kBase at once: Signed16BitInteger with MSBFirst gives element -3 and value kind 1 in the
// current edition. It also gives one band, and data from byte 0 because there is no HeaderOffset
// line.
TEST(ErMapper, WorkedHeader) {
    const auto rec = read_ermapper(header(kBase));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), -3);
    EXPECT_EQ(rec.IGR(igr::VALUE_KIND), 1);
    EXPECT_EQ(rec.IGR(igr::NCOLS), 20);
    EXPECT_EQ(rec.IGR(igr::NROWS), 10);
    EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), -2);
    EXPECT_EQ(rec.IGR(igr::BANDS), 1);
    EXPECT_EQ(rec.IGR(igr::MARKER), 1);
    EXPECT_EQ(rec.IGR(igr::DATA_START), 0);
    // With no registration cell given, the cell is 0, so the first node sits half a cell in: xmin
    // = 100 + 0.5*2 = 101, xmax = 101 + 19*2 = 139, ymax = 500 - 0.5*2 = 499, ymin = 499 - 9*2 =
    // 481. RGR(5) and RGR(6) hold the spacings.
    EXPECT_EQ(rec.RGR(1), 101.0f);
    EXPECT_EQ(rec.RGR(2), 139.0f);
    EXPECT_EQ(rec.RGR(3), 481.0f);
    EXPECT_EQ(rec.RGR(4), 499.0f);
    EXPECT_EQ(rec.RGR(5), 2.0f);
    EXPECT_EQ(rec.RGR(6), 2.0f);
    EXPECT_EQ(rec.RGR(rgr::BLANK), -1.0e32f);  // no NullCellValue line
}

// The cell moves the first node from the stated point: xmin = Eastings - (cellX - 0.5)*Xdimension
// and ymax = Northings + (cellY - 0.5)*Ydimension. OriginCellX 1.5 gives 100 - 1*2 = 98,
// OriginCellY 2.5 gives 500 + 2*2 = 504, and a missing Y cell of 0 gives 500 - 0.5*2 = 499.
TEST(ErMapper, RegistrationCell) {
    struct Case {
        const char* name;
        std::vector<std::string> more;
        float xmin, ymax;
    };
    const std::vector<Case> cases = {
        {"half_cell_is_corner", {"RegistrationCellX = 0.5", "RegistrationCellY = 0.5"}, 100, 500},
        {"origin_cell_keywords", {"OriginCellX = 1.5", "OriginCellY = 2.5"}, 98, 504},
        {"only_x_given_y_defaults_to_zero", {"RegistrationCellX = 0.5"}, 100, 499},
    };
    for (const auto& c : cases) {
        const auto rec = read_ermapper(header(with(kBase, c.more)));
        ASSERT_EQ(rec.IERR, 0) << c.name;
        EXPECT_EQ(rec.RGR(1), c.xmin) << c.name;
        EXPECT_EQ(rec.RGR(4), c.ymax) << c.name;
    }
}

// A null value of -1e75, or anything below -1e32, comes out as -1e32, while other reals keep their
// full exponent. With 32-bit integer cells the value is divided by 1000, so -99000 gives -99, as
// the row reader does with those cells. Without any NullCellValue line the result is -1e32.
TEST(ErMapper, NullCellValue) {
    struct Case {
        const char* name;
        std::string cell_type;
        std::string line;
        float blank;
    };
    const std::vector<Case> cases = {
        {"e75_is_standard_blank", "IEEE4ByteReal", "NullCellValue = -1.0e+75", -1.0e32f},
        {"plain_value", "IEEE4ByteReal", "NullCellValue = -99999", -99999.0f},
        {"below_minus_1e32_limited", "IEEE4ByteReal", "NullCellValue = -1e40", -1.0e32f},
        {"long_field_keeps_exponent", "IEEE4ByteReal", "NullCellValue = -1.23456789012345e+30", -1.23456789012345e+30f},
        {"int32_cells_divide_by_1000", "Signed32BitInteger", "NullCellValue = -99000", -99.0f},
        {"int32_cells_without_null_keep_minus_1e32", "Signed32BitInteger", "Comment = none", -1.0e32f},
        {"absent_gives_minus_1e32", "IEEE4ByteReal", "Comment = none", -1.0e32f},
    };
    for (const auto& c : cases) {
        // Replaces kBase's cell type with the case's, then appends the case's line. "Comment =
        // none" carries no null value, so the default is read.
        auto lines = without(kBase, "CellType");
        lines.push_back("CellType = " + c.cell_type);
        lines.push_back(c.line);
        const auto rec = read_ermapper(header(lines));
        ASSERT_EQ(rec.IERR, 0) << c.name;
        EXPECT_EQ(rec.RGR(rgr::BLANK), c.blank) << c.name;
    }
}

// Each case replaces both the cell type and the byte order, and the edition decides the codes.
// IEEE4ByteReal with LSBFirst gives element 1 and kind 1 in the current edition, but 0 and 0 in
// the contouring one.
TEST(ErMapper, CellTypes) {
    struct Case {
        const char* name;
        std::string type;
        std::string order;
        GrdEdition edition;
        int element, kind;
    };
    const std::vector<Case> cases = {
        {"ieee4_lsb", "IEEE4ByteReal", "LSBFirst", GrdEdition::Current, 1, 1},
        {"ieee8_lsb", "IEEE8ByteReal", "LSBFirst", GrdEdition::Current, 5, 1},
        {"unsigned8_lsb", "Unsigned8BitInteger", "LSBFirst", GrdEdition::Current, 4, 0},
        {"unsigned16_msb", "Unsigned16BitInteger", "MSBFirst", GrdEdition::Current, -3, 0},
        {"signed32_msb", "Signed32BitInteger", "MSBFirst", GrdEdition::Current, -2, 1},
        // The contouring program's edition: codes one lower, byte order in IGR(7).
        {"isoline_ieee4_lsb", "IEEE4ByteReal", "LSBFirst", GrdEdition::Isoline, 0, 0},
        {"isoline_signed16_msb", "Signed16BitInteger", "MSBFirst", GrdEdition::Isoline, 2, 1},
        {"isoline_ieee8_msb", "IEEE8ByteReal", "MSBFirst", GrdEdition::Isoline, 4, 1},
    };
    for (const auto& c : cases) {
        auto lines = without(without(kBase, "CellType"), "ByteOrder");
        lines.push_back("CellType = " + c.type);
        lines.push_back("ByteOrder = " + c.order);
        // The edition is passed through to the reader, so one header text gives the codes of
        // either edition.
        const auto rec = read_ermapper(header(lines), c.edition);
        ASSERT_EQ(rec.IERR, 0) << c.name;
        EXPECT_EQ(rec.IGR(igr::ELEMENT), c.element) << c.name;
        EXPECT_EQ(rec.IGR(igr::VALUE_KIND), c.kind) << c.name;
    }
}

// Each of the six items is required: leaving out any one makes the reader fail with -2005.
TEST(ErMapper, MissingItemsFail) {
    const std::vector<std::string> required = {"NrOfLines", "NrOfCellsPerLine", "Xdimension", "Ydimension",
                                               "Eastings", "Northings"};
    for (const auto& key : required) {
        const auto rec = read_ermapper(header(without(kBase, key)));
        EXPECT_EQ(rec.IERR, -2005) << key;
    }
    // A count of zero is no grid.
    auto lines = without(kBase, "NrOfLines");
    // All six lines are present here, yet a count of zero still fails with the same status.
    lines.push_back("NrOfLines = 0");
    EXPECT_EQ(read_ermapper(header(lines)).IERR, -2005);
}

TEST(ErMapper, ScanRules) {
    struct Case {
        const char* name;
        std::string text;
        int ierr;
        float xmin;
    };
    // The body lines carry no tab, unlike header()'s output, which shows that indentation is not
    // needed.
    const std::string body = [] {
        std::string s;
        for (const auto& l : kBase) s += l + "\n";
        return s;
    }();
    // An Eastings of 7 would give xmin 7 + 1 = 8, so an xmin of 101 shows that nested blocks and
    // lines after the end were skipped. An upper-case keyword without "=" coming last overrides
    // the earlier Eastings: 300 + 1 = 301. An empty line stops the scan before the required items
    // are read.
    const std::vector<Case> cases = {
        {"region_info_block_ignored",
         "DatasetHeader Begin\n" + body + "RegionInfo Begin\nEastings = 7\nRegionInfo End\nDatasetHeader End\n", 0, 101},
        {"warp_control_block_ignored",
         "DatasetHeader Begin\n" + body + "WarpControl Begin\nEastings = 7\nWarpControl End\nDatasetHeader End\n", 0, 101},
        {"lines_after_end_ignored", "DatasetHeader Begin\n" + body + "DatasetHeader End\nEastings = 7\n", 0, 101},
        {"empty_line_ends_scan",
         "DatasetHeader Begin\nNrOfLines = 10\n\nNrOfCellsPerLine = 20\n" + body + "DatasetHeader End\n", -2005, 0},
        {"keywords_without_equals", "DatasetHeader Begin\n" + body + "EASTINGS 300\nDatasetHeader End\n", 0, 301},
        {"crlf_lines", [&] {
             std::string s = "DatasetHeader Begin\r\n";
             for (const auto& l : kBase) s += l + "\r\n";
             return s + "DatasetHeader End\r\n";
         }(),
         0, 101},
    };
    for (const auto& c : cases) {
        const auto rec = read_ermapper(c.text);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        // Coordinates are checked only for texts that read, since a failed read leaves them
        // unspecified here.
        if (c.ierr == 0) {
            EXPECT_EQ(rec.RGR(1), c.xmin) << c.name;
        }
    }
}

// Latitude and Longitude give the northing and easting in degrees, either as
// degrees:minutes:seconds or as decimals. A leading minus covers the whole angle even at zero
// degrees, so -0:30:00 is -0.5. A two-field angle reads its second field as seconds: 35:20 is 35 +
// 20/3600, just as 10:0:36 is 10 + 36/3600 = 10.01.
TEST(ErMapper, GeographicAngles) {
    struct Case {
        const char* name;
        std::string lat, lon;
        double y, x;  // before the half-cell shift
    };
    const std::vector<Case> cases = {
        {"dms", "-35:30:00", "149:07:30", -35.5, 149.125},
        {"negative_zero_degrees_keeps_sign", "-0:30:00", "-0:15:00", -0.5, -0.25},
        {"minutes_missing_reads_seconds", "35:20", "10:0:36", 35.0 + 20.0 / 3600.0, 10.01},
        {"decimal_degrees", "-12.5", "130.25", -12.5, 130.25},
    };
    for (const auto& c : cases) {
        // The projected coordinates are dropped, so only the angles can place the grid.
        auto lines = without(without(without(kBase, "CoordinateType"), "Eastings"), "Northings");
        lines.push_back("CoordinateType = LL");
        lines.push_back("Latitude = " + c.lat);
        lines.push_back("Longitude = " + c.lon);
        const auto rec = read_ermapper(header(lines));
        ASSERT_EQ(rec.IERR, 0) << c.name;
        // Registration cell 0: the first node is half a cell in from the corner.
        EXPECT_FLOAT_EQ(rec.RGR(1), static_cast<float>(c.x + 1.0)) << c.name;
        EXPECT_FLOAT_EQ(rec.RGR(4), static_cast<float>(c.y - 1.0)) << c.name;
    }
    // Without the LL coordinate type the angle lines are ignored.
    auto lines = without(without(kBase, "Eastings"), "Northings");
    lines.push_back("Latitude = 1:0:0");
    lines.push_back("Longitude = 2:0:0");
    EXPECT_EQ(read_ermapper(header(lines)).IERR, -2005);
}

// Band names go into PIXSTR, one 512-character blank-padded entry per band. The nth BandId block's
// quoted Value, upper-cased, names band n. Bands without a block are named "Band" plus their
// number right-aligned in two places, as "Band  2" and "Band 10".
TEST(ErMapper, BandNamesDatumProjection) {
    auto lines = with(kBase, {"NrOfBands = 3", "BandId Begin", "Value = \"Red\"", "BandId End"});
    auto rec = read_ermapper(header(lines));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::BANDS), 3);
    EXPECT_EQ(rec.PIXSTR(1).substr(0, 4), "RED ");
    EXPECT_EQ(rec.PIXSTR(2).substr(0, 8), "Band  2 ");
    EXPECT_EQ(rec.PIXSTR(3).substr(0, 8), "Band  3 ");
    EXPECT_EQ(rec.PIXSTR(1).size(), 512u);

    lines = with(kBase, {"NrOfBands = 12"});
    rec = read_ermapper(header(lines));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.PIXSTR(9).substr(0, 8), "Band  9 ");
    EXPECT_EQ(rec.PIXSTR(10).substr(0, 8), "Band 10 ");
    EXPECT_EQ(rec.PIXSTR(12).substr(0, 8), "Band 12 ");

    // Datum and Projection together are written to PIXSTR(1) as datum/projection.
    lines = with(kBase, {"Datum = \"WGS84\"", "Projection = \"NUTM50\""});
    rec = read_ermapper(header(lines));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.PIXSTR(1).substr(0, 13), "WGS84/NUTM50 ");

    // A Datum alone leaves the caller's PIXSTR(1) as it was. This record is built here with a name
    // set first, rather than through read_ermapper, so that can be seen.
    lines = with(kBase, {"Datum = \"WGS84\""});
    Record<float> kept;
    kept.PIXSTR.set(1, "caller");
    run_reader<float>(read_header_ermapper<float>, header(lines), 1, kept);
    ASSERT_EQ(kept.IERR, 0);
    EXPECT_EQ(kept.PIXSTR(1).substr(0, 7), "caller ");

    // More bands than the record holds: all count, the first 16 are named.
    lines = with(kBase, {"NrOfBands = 18"});
    // Eighteen blocks named B1 to B18: the count takes all 18, and names are checked only for
    // entries 1 to 16.
    for (int b = 1; b <= 18; ++b) {
        lines.push_back("BandId Begin");
        lines.push_back("Value = \"B" + std::to_string(b) + "\"");
        lines.push_back("BandId End");
    }
    rec = read_ermapper(header(lines));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::BANDS), 18);
    EXPECT_EQ(rec.PIXSTR(1).substr(0, 3), "B1 ");
    EXPECT_EQ(rec.PIXSTR(16).substr(0, 4), "B16 ");
    // With 17 bands and no blocks, the count is not limited to 16, and the 16th name is the
    // default one.
    rec = read_ermapper(header(with(kBase, {"NrOfBands = 17"})));
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::BANDS), 17);
    EXPECT_EQ(rec.PIXSTR(16).substr(0, 8), "Band 16 ");
}

TEST(ErMapper, RawCoordinatesRegisterLikeOthers) {
    // A raw-coordinate header without a cell position gets cell 0, as any other.
    auto lines = without(kBase, "CoordinateType");
    lines.push_back("CoordinateType = RAW");
    const auto rec = read_ermapper(header(lines));
    ASSERT_EQ(rec.IERR, 0);
    // The same 101 and 481 as with CoordinateType EN: the half-cell shift of cell 0 applies here
    // too.
    EXPECT_EQ(rec.RGR(1), 101.0f);
    EXPECT_EQ(rec.RGR(3), 481.0f);
}

TEST(ErMapper, HeaderOffset) {
    const auto rec = read_ermapper(header(with(kBase, {"HeaderOffset = 512"})));
    ASSERT_EQ(rec.IERR, 0);
    // HeaderOffset becomes DATA_START; without it the start is 0.
    EXPECT_EQ(rec.IGR(igr::DATA_START), 512);
}

// A double record keeps 1234567.1 exactly, which single precision cannot. With cell X 0.5 the
// shift (0.5 - 0.5)*0.1 is zero, so xmin is Eastings itself. The default blank is the
// single-precision -1e32 widened to double, not the double literal.
TEST(ErMapper, DoubleRecord) {
    auto lines = without(without(without(kBase, "Eastings"), "Northings"), "Xdimension");
    lines.push_back("Xdimension = 0.1");
    lines.push_back("Eastings = 1234567.1");
    lines.push_back("Northings = 0.3");
    lines.push_back("RegistrationCellX = 0.5");
    Record<double> rec;
    run_reader<double>(read_header_ermapper<double>, header(lines), 1, rec);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.RGR(1), 1234567.1 - (0.5 - 0.5) * 0.1);
    EXPECT_EQ(rec.RGR(5), 0.1);
    EXPECT_EQ(rec.RGR(rgr::BLANK), static_cast<double>(-1.0e32f));
}

TEST(ErMapper, EveryTruncationIsSafe) {
    const std::string text =
        header(with(kBase, {"NrOfBands = 2", "BandId Begin", "Value = \"B1\"", "BandId End", "Datum = \"WGS84\"",
                            "Projection = \"RAW\"", "RegionInfo Begin", "Type = Polygon", "RegionInfo End"}));
    // A cut succeeds once it keeps the first digit of the last required line
    // (cuts of every length short of the whole text are tried).
    const int need = static_cast<int>(text.find("Northings = ") + 13);
    EXPECT_EQ(fmttest::run_truncations<float>(read_header_ermapper<float>, text, 1),
              static_cast<int>(text.size()) - need);
    // The double record must accept exactly the same cuts as the float one.
    EXPECT_EQ(fmttest::run_truncations<double>(read_header_ermapper<double>, text, 1),
              static_cast<int>(text.size()) - need);
}

// The data file is the header's name without ".ers" or ".ERS", otherwise that name plus ".erm",
// and the bare name wins when both exist. Another file such as "g.dat" gives an empty name. A
// header with a mixed-case extension gives its own name.
TEST(ErMapperRows, DataFileBesideTheHeader) {
    struct Case {
        const char* header;
        std::vector<const char*> files;  // besides the header
        const char* want;                // "" when there is none
    };
    const Case cases[] = {
        {"g.ers", {"g"}, "g"},
        {"g.ers", {"g.erm"}, "g.erm"},
        {"g.ers", {"g", "g.erm"}, "g"},
        {"G.ERS", {"G"}, "G"},
        {"g.ers", {"g.dat"}, ""},
        {"g.Ers", {"g"}, "g.Ers"},  // the extension is not removed: the name itself exists
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file(c.header), "header");
        for (const char* f : c.files) testutil::write_file(dir.file(f), "data");
        // An empty want means the result must be empty, not the directory's path.
        const std::string want = *c.want ? dir.file(c.want) : std::string();
        EXPECT_EQ(grdfmt::ermapper_data_file(dir.file(c.header)), want) << c.header;
    }
}

// The bytes of a row, least significant first, or most significant first
// when REVERSE.
template <typename T>
std::vector<std::byte> stored(const std::vector<T>& values, bool reverse) {
    std::vector<std::byte> raw;
    for (T v : values) {
        std::byte b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        // Each value's own bytes are reversed, not the whole row, so the values stay in their
        // order.
        if (reverse) std::reverse(std::begin(b), std::end(b));
        raw.insert(raw.end(), std::begin(b), std::end(b));
    }
    return raw;
}

// ermapper_row turns raw cells into floats by element code and byte order. Each case runs twice,
// once as stored and once with each value's bytes reversed and the reverse flag set, and both runs
// must give the same floats.
TEST(ErMapperRows, EveryCellTypeInBothByteOrders) {
    struct Case {
        const char* what;
        int element, bytes;
        bool reverse;
        std::vector<std::byte> raw;
        std::vector<float> want;
    };
    std::vector<Case> cases;
    for (bool r : {false, true}) {
        cases.push_back({"8-byte reals", 4, 8, r, stored<double>({1.5, -2.25e10, 0.1}, r),
                         {1.5f, -2.25e10f, static_cast<float>(0.1)}});
        cases.push_back({"16-bit integers", 2, 2, r, stored<std::int16_t>({-32767, 0, 300}, r), {-32767, 0, 300}});
        cases.push_back({"32-bit integers in thousandths", 1, 4, r, stored<std::int32_t>({-1500, 2, 7}, r),
                         {-1500 / 1000.0f, 2 / 1000.0f, 7 / 1000.0f}});
        cases.push_back({"4-byte reals", 0, 4, r, stored<float>({3.25f, -1.0e32f, 9}, r), {3.25f, -1.0e32f, 9}});
        // Bytes have no order.
        cases.push_back({"unsigned bytes", 3, 1, r, {std::byte{0}, std::byte{200}, std::byte{255}}, {0, 200, 255}});
    }
    for (Case& c : cases) {
        // ermapper_value_bytes gives the bytes per value for the row reader's element code, which
        // the length check relies on.
        EXPECT_EQ(grdfmt::ermapper_value_bytes(c.element), c.bytes) << c.what;
        // The output is prefilled with 12345, so any cell the reader left unwritten would show.
        std::vector<float> out(c.want.size(), 12345.0f);
        ASSERT_TRUE(grdfmt::ermapper_row(c.raw, c.element, c.reverse, out)) << c.what;
        EXPECT_EQ(out, c.want) << c.what << (c.reverse ? ", most significant byte first" : "");
        // Bytes for one value fewer than asked: refused, nothing touched.
        std::vector<std::byte> shorter = stored<float>({1, 2}, false);
        // For three 8-byte reals: 8*2 + 7 = 23 bytes, one short of the 24 needed. resize cuts the
        // 8 bytes of two floats or pads them with zero bytes.
        shorter.resize(static_cast<std::size_t>(c.bytes) * (c.want.size() - 1) + static_cast<std::size_t>(c.bytes) - 1);
        const std::vector<std::byte> before = shorter;
        std::vector<float> untouched(c.want.size(), 12345.0f);
        // The reverse flag is set so the reversing path is tried as well. before shows the input
        // is not reversed in place, and untouched shows no cell is written before the length is
        // refused.
        EXPECT_FALSE(grdfmt::ermapper_row(shorter, c.element, true, untouched)) << c.what;
        EXPECT_EQ(shorter, before) << c.what;
        EXPECT_EQ(untouched, std::vector<float>(c.want.size(), 12345.0f)) << c.what;
    }
}

}  // namespace
