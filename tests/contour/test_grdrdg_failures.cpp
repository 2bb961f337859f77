// Grid conversion: every failure status before the output is made, file
// names, and headers claiming more values than the file holds.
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

TEST(Grdrdg, FailuresBeforeTheOutputLeaveNone) {
    TempDir dir;
    const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
    testutil::write_file(in, geosoft_file(4, 1, 3, 3, 1, 1, 0, 0, std::vector<float>(9, 1.0f)));
    struct Case {
        const char* what;
        int format, element;
        std::string in, out;
        float xmin, xmax;
        int sx;
        int status;
    };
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
        EXPECT_NE(plat::file_at(out), plat::Look::Yes) << c.what;
        EXPECT_EQ(h.igr(8), 3) << c.what;  // the record is not updated
    }
}

TEST(Grdrdg, NamesEndAtNulOrLastNonBlank) {
    TempDir dir;
    const std::string in = dir.file("in.grd");
    testutil::write_file(in, geosoft_file(4, 1, 3, 3, 1, 1, 0, 0, std::vector<float>(9, 1.0f)));
    testutil::ChangeDir cd(dir.path());
    Hand h(2, 3, 3);
    EXPECT_EQ(h.run(in + "   ", std::string("o\0junk", 6)), 0);
    EXPECT_EQ(plat::file_at("o"), plat::Look::Yes);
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
    c.igr(6) = -1;
    EXPECT_EQ(c.run(in, out), grdrdg::kShortData);
    // Nothing of the output is left.
    EXPECT_NE(plat::file_at(out), plat::Look::Yes);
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
        testutil::write_file(in, std::string(c.bytes, '\0'));
        Hand h(c.format, c.nx, c.ny);
        h.igr(4) = c.start;
        h.igr(5) = c.element;
        h.igr(6) = c.sense;
        EXPECT_EQ(h.run(in, out), c.status) << c.what;
        EXPECT_EQ((plat::file_at(out) == plat::Look::Yes), c.status == 0) << c.what;
    }
    // ER Mapper: the data file beside the header is measured (8-byte reals).
    TempDir dir;
    testutil::write_file(dir.file("e.ers"), "header");
    for (const auto& [bytes, status] : {std::pair{48, 0}, std::pair{47, grdrdg::kShortData}}) {
        testutil::write_file(dir.file("e"), std::string(static_cast<std::size_t>(bytes), '\0'));
        Hand h(1, 3, 2);
        h.igr(4) = 0;
        h.igr(5) = 4;
        EXPECT_EQ(h.run(dir.file("e.ers"), dir.file("o.grd")), status) << bytes;
    }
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
    Hand h(7, 2147483647, 2);
    h.igr(4) = 1;
    h.igr(5) = 1;
    h.igr(6) = 1;
    h.rgr(9) = 63;
    testutil::write_file(dir.file("c"), chargrid(1, 1, {" 1. ;<z:", " 2. ;<=>"}));
    EXPECT_EQ(h.run(dir.file("c"), dir.file("o")), grdrdg::kShortData);
    EXPECT_NE(plat::file_at(dir.file("o")), plat::Look::Yes);
}

}  // namespace
