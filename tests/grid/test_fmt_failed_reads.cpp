// A read or seek of a grid's header that fails is never taken for a header
// that ends early: with the call made to fail, every header reader gives
// the status of a grid that cannot be read (-1006), whichever of its reads
// fails, while the same header cut short keeps the reader's own status.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "test_fmt_common.hpp"
#include "test_grdrdh_util.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace failed_reads {

// Which calls fail: every one of a kind, or only the nth read (from 1).
plat::IoCall g_kind = plat::IoCall::Read;
int g_nth = 0;  // 0: every call of the kind
int g_reads = 0;

bool failing(plat::IoCall call, int) {
    if (call != g_kind) return false;
    if (g_nth == 0) return true;
    return call == plat::IoCall::Read && ++g_reads == g_nth;
}

// The fault for the scope's lifetime.
struct Failing {
    Failing(plat::IoCall kind, int nth) : seam_((g_kind = kind, g_nth = nth, g_reads = 0, failing)) {}

private:
    seams::IoFaultForTesting seam_;
};

using Reader = void (*)(HeaderJob<float>&);

struct Case {
    const char* what;
    Reader reader;
    int code;
    std::string header;  // a header the reader takes whole
    int cut;             // its length cut to this many bytes: the reader's own status
    int short_status;
};

std::string netcdf_start() { return std::string("CDF\x01", 4) + std::string(60, '\0'); }

const std::string ERMAPPER_HEADER =
    "DatasetHeader Begin\n\tCellType = IEEE4ByteReal\n\tNrOfLines = 2\n\tNrOfCellsPerLine = 3\n"
    "\tXdimension = 1\n\tYdimension = 1\n\tEastings = 0\n\tNorthings = 1\nDatasetHeader End\n";

const Case CASES[] = {
    {"ER Mapper", read_header_ermapper<float>, 1, ERMAPPER_HEADER, 60, -2005},
    {"Geosoft", read_header_geosoft<float>, 2, std::string(512, '\0'), 150, -2040},
    {"format 8", read_header_binary<float>, 8, std::string(512, '\0'), 100, grdfmt::kErrBinaryShort},
    {"format 11", read_header_binary<float>, 11, std::string(240, '\0'), 100, grdfmt::kErrBinaryShort},
    {"format 20", read_header_binary<float>, 20, std::string(80, '\0'), 40, grdfmt::kErrBinaryShort},
    {"format 22", read_header_binary<float>, 22, std::string(76, '\0'), 40, grdfmt::kErrBinaryShort},
    {"Surfer binary", read_header_surfer<float>, 13, "DSBB" + std::string(52, '\0'), 20, grdfmt::kErrSurferShort},
    {"Surfer 7", read_header_surfer<float>, 14, std::string("DSRB\4\0\0\0\1\0\0\0", 12), 6, grdfmt::kErrSurfer7},
    {"ESRI ASCII", read_header_esri<float>, 9, "ncols 3\nnrows 2\ncellsize 1\n1 2 3\n4 5 6\n", 10, -2030},
    {"GXF", read_header_gxf<float>, 3, "#POINTS\n3\n#ROWS\n2\n#GRID\n1 2 3\n", 4, -2006},
    {"CHARGRID", read_header_chargrid<float>, 7, std::string(4, '\n'), 0, -2023},
    {"PCIDSK", read_header_pcidsk<float>, 4, std::string(1024, ' '), 100, -2007},
    {"netCDF", read_header_netcdf<float>, 21, netcdf_start(), 6, -3006},
};

TEST(FailedHeaderReads, AreNoShortHeader) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        fmttest::Record<float> cut;
        fmttest::run_reader<float>(c.reader, c.header.substr(0, static_cast<std::size_t>(c.cut)), c.code, cut);
        EXPECT_EQ(cut.IERR, c.short_status);
        for (const plat::IoCall kind : {plat::IoCall::Read, plat::IoCall::Seek}) {
            fmttest::Record<float> rec;
            {
                Failing on(kind, 0);
                fmttest::run_reader<float>(c.reader, c.header, c.code, rec);
            }
            // The text readers read from where the file stands: no seek.
            if (kind == plat::IoCall::Seek && rec.IERR != grdfmt::kErrShortFile) {
                fmttest::Record<float> whole;
                fmttest::run_reader<float>(c.reader, c.header, c.code, whole);
                EXPECT_EQ(rec.IERR, whole.IERR) << "a failed seek changed the reading";
                continue;
            }
            EXPECT_EQ(rec.IERR, grdfmt::kErrShortFile) << (kind == plat::IoCall::Read ? "read" : "seek");
        }
    }
}

TEST(FailedHeaderReads, GeosoftHeaderAfterItsProbeIsAGridThatCannotBeRead) {
    // Recognition reads the first 120 bytes; the header reader's read, the
    // second, fails. Both editions say -1006, as a failed first read does;
    // the header cut at 150 bytes still ends early (-2040).
    testutil::TempDir dir;
    const std::string whole = dir.file("whole.grd"), cut = dir.file("cut.grd");
    std::string header(512, '\0');
    header[0] = 4;  // 4-byte values
    header[4] = 2;  // reals
    testutil::write_file(whole, header + std::string(16, '\0'));
    testutil::write_file(cut, header.substr(0, 150));
    for (const bool isoline : {false, true}) {
        SCOPED_TRACE(isoline ? "contouring edition" : "current edition");
        auto read = [&](const std::string& name, int failing_read) {
            Igr igr;
            Rgr rgr;
            Pixstr pix;
            int ierr = 0;
            Failing on(plat::IoCall::Read, failing_read);
            if (isoline)
                GRDRDH_ISOLINE(name, igr, rgr, pix, ierr);
            else
                GRDRDH(name, igr, rgr, pix, ierr);
            return ierr;
        };
        EXPECT_EQ(read(whole, 1000), 0);
        EXPECT_EQ(read(whole, 1), grdfmt::kErrShortFile);
        EXPECT_EQ(read(whole, 2), grdfmt::kErrShortFile);
        EXPECT_EQ(read(cut, 1000), -2040);
    }
}

// ---- a later read of the header that fails ----

// Files of every format whose header takes reads, each read whole without a
// fault; RECOGNISED is the code recognition gives.
struct Grid {
    std::string name;        // file name: its extension may decide the format
    std::string bytes;
    std::string side{};      // the ".hdr" side file, when the format has one
    std::uintmax_t size = 0; // a larger size made up of zeros (sparse), when not 0
};

std::string gxf_text() {
    return "#TITLE\na grid whose header is read with one of its reads, the first or a later one, made to fail\n#POINTS\n3\n#ROWS\n2\n"
           "#PTSEP\n10\n#GRID\n1 2 3\n4 5 6\n";
}

// Band names and a skipped block take reads of their own.
std::string ermapper_text() {
    return "DatasetHeader Begin\n\tByteOrder = LSBFirst\n\tCoordinateType = EN\n\tCellType = IEEE4ByteReal\n"
           "\tNrOfLines = 2\n\tNrOfCellsPerLine = 3\n\tXdimension = 10\n\tYdimension = 10\n"
           "\tRegionInfo Begin\n\t\tType = Polygon\n\tRegionInfo End\n"
           "\tEastings = 100\n\tNorthings = 200\n\tNrOfBands = 1\n\tBandId Begin\n\t\tValue = \"gravity\"\n"
           "\tBandId End\nDatasetHeader End\n";
}

std::string surfer_text_body() {
    return "4 3\n0 30\n-10 10\n1.5 2.5\n100.125 200.125 300.125 400.125\n100.250 200.250 300.250 400.250\n"
           "100.500 200.500 300.500 400.500\n";
}

// 4-byte reals, and one value after the header.
std::string geosoft_file() {
    std::string header(512 + 16, '\0');
    header[0] = 4;
    header[4] = 2;
    return header;
}

// Geosoft's big-endian record: two 28-byte record marks around the extents,
// spacings and blank value, most significant byte first.
std::string geosoft_record() {
    rt::Bytes b(128);
    b.i32be(0, 28);
    const float words[7] = {0, 20, 0, 10, 10, 10, -1.0e32f};
    for (int k = 0; k < 7; ++k) b.f32be(4 + 4 * static_cast<std::size_t>(k), words[k]);
    b.i32be(32, 28);
    return b.b;
}

// Two channels (their headers take a read each), a segment pointer table
// and a polynomial georeferencing segment.
std::string pcidsk_file() {
    std::string f(9 * 512 + 3072, ' ');
    auto put = [&](std::size_t at, const std::string& text) { f.replace(at, text.size(), text); };
    put(0, "PCIDSK  ");
    put(336, "               2");  // channel headers from block 2
    put(360, "BAND    ");
    put(376, "       2       4       3");  // channels, pixels, lines
    put(408, "25              25              ");
    put(440, "               6       1");  // segment table: block 6, one block
    put(5 * 512, "L150GEOREF  " + std::string(10, ' ') + "7" + std::string(8, ' ') + "4");  // segment from block 7
    put(8 * 512, "POLY            PIX");
    put(8 * 512 + 212, "1000");
    put(8 * 512 + 212 + 55 * 26, "5000");
    return f;
}

// Fixed columns: counts and data start, then characters per value, one
// further line and the extents, the further line, and the spacings.
std::string chargrid_text() {
    auto columns = [](std::initializer_list<std::pair<std::size_t, const char*>> fields) {
        std::string l;
        for (const auto& [at, text] : fields) {
            const std::string t(text);
            if (l.size() < at - 1 + t.size()) l.resize(at - 1 + t.size(), ' ');
            l.replace(at - 1, t.size(), t);
        }
        return l + "\r\n";
    };
    return columns({{1, "$$GRID$$"}, {9, "   3"}, {13, "   2"}, {29, "   1"}}) +
           columns({{1, "second"}, {15, "   3"}, {19, "   1"}, {41, "0"}, {51, "10"}, {71, "20"}, {81, "0"}}) +
           "further line\r\n" + columns({{1, "10"}, {11, "10"}, {41, "0"}, {51, "1"}}) + "    :::::::::\r\n    :::::::::\r\n";
}

std::string bgd_file() {
    rt::Bytes b(512 + 24);
    b.text(0, "$$BGD");
    const float edges[4] = {0, 30, 0, 20};
    for (int k = 0; k < 4; ++k) b.f32be(88 + 4 * static_cast<std::size_t>(k), edges[k]);
    b.i32be(112, 2);
    b.i32be(116, 3);
    b.f32be(120, 10);
    b.f32be(124, 10);
    return b.b;
}

std::string header10_file() {
    rt::Bytes b(4096 + 24);
    b.f32le(0, 10);  // cell size
    b.f32le(4, 3);   // columns
    b.f32le(8, 2);   // rows
    return b.b;
}

std::string tool_file() {
    rt::Bytes b(240 + 24);
    b.text(0, "TOOL");
    b.f32le(188, 2);
    b.f32le(196, 3);
    b.f32le(220, 10);
    b.f32le(228, 10);
    return b.b;
}

std::string kgrid_file() {
    rt::Bytes b(130 + 12);
    b.text(0, "K");
    b.f32le(2, 2);  // rows
    b.f32le(6, 3);  // columns
    b.f32le(10, 1);
    b.f32le(38, 10);
    b.f32le(42, 10);
    return b.b;
}

std::string header19_file() {
    rt::Bytes b(120 + 24);
    b.f32le(5, 10);
    b.f32le(9, 10);
    b.i16le(13, 2);
    b.i16le(15, 3);
    for (std::size_t at : {41u, 45u, 49u, 53u}) b.f32le(at, 1);
    return b.b;
}

std::string header20_file() {
    rt::Bytes b(592 + 48);
    const double h[8] = {3, 2, 10, 10, 0, 20, 0, 10};
    for (int k = 0; k < 8; ++k) b.f64le(8 * static_cast<std::size_t>(k), h[k]);
    return b.b;
}

std::string header22_file() {
    rt::Bytes b(892 + 24);
    b.i32le(0, 3);
    b.i32le(4, 2);
    const double e[6] = {0, 20, 0, 10, 10, 10};
    const std::size_t at[6] = {12, 20, 28, 36, 60, 68};
    for (int k = 0; k < 6; ++k) b.f64le(at[k], e[k]);
    return b.b;
}

std::string surfer_binary_file() {
    rt::Bytes b(56 + 96);
    b.text(0, "DSBB");
    b.i16le(4, 3);
    b.i16le(6, 2);
    const double e[6] = {0, 20, 0, 10, 0, 1};
    for (int k = 0; k < 6; ++k) b.f64le(8 + 8 * static_cast<std::size_t>(k), e[k]);
    return b.b;
}

// Sections "DSRB", "GRID" and "DATA", each read on its own.
std::string surfer7_file() {
    rt::Bytes b(100 + 48);
    b.text(0, "DSRB");
    b.i32le(4, 4);
    b.i32le(8, 1);
    b.text(12, "GRID");
    b.i32le(16, 72);
    b.i32le(20, 2);  // rows
    b.i32le(24, 3);  // columns
    b.f64le(44, 10);
    b.f64le(52, 10);
    b.text(92, "DATA");
    b.i32le(96, 48);
    return b.b;
}

std::string dted_label() {
    std::string h(80, ' ');
    h.replace(0, 4, "UHL1");
    h.replace(4, 8, "1200000E");
    h.replace(12, 8, "0450000N");
    h.replace(47, 8, "12011201");
    return h;
}

struct LaterRead {
    const char* what;
    Grid grid;
    GrdEdition edition;
    int recognised;
    // The read the row is about, counted from 1 over the whole reading
    // (recognition's first bytes included), which the whole reading must
    // come to. Each read of the whole reading, this one among them, is made
    // to fail in turn and gives STATUS.
    int later_read;
    int status = grdfmt::kErrShortFile;
};

const std::vector<LaterRead>& later_reads() {
    using E = GrdEdition;
    static const std::vector<LaterRead> rows = {
        {"ER Mapper, a keyword line", {"g.ers", ermapper_text()}, E::Current, 1, 4},
        {"ER Mapper, a band name", {"g.ers", ermapper_text()}, E::Current, 1, 16},
        {"ER Mapper, contouring edition", {"g.ers", ermapper_text()}, E::Isoline, 1, 4},
        {"Geosoft", {"g.grd", geosoft_file()}, E::Current, 2, 2},
        {"Geosoft, big-endian record", {"g.grd", geosoft_record()}, E::Current, 2, 2},
        {"GXF, a keyword's value line", {"g.gxf", gxf_text()}, E::Current, 3, 4},
        {"GXF by content, the GRID line", {"g.dat", gxf_text()}, E::Current, 3, 10},
        {"GXF, contouring edition", {"g.gxf", gxf_text()}, E::Isoline, 3, 4},
        {"PCIDSK, a channel header", {"g.pix", pcidsk_file()}, E::Current, 4, 3},
        {"PCIDSK by content, the georeferencing segment", {"g.dat", pcidsk_file()}, E::Current, 4, 6},
        {"ESRI ASCII grid, a keyword line", {"g.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                                      "1 2 3\n4 5 6\n"}, E::Current, 9, 3},
        {"ESRI float grid's side file", {"g.flt", std::string(24, '\0'), "ncols 3\nnrows 2\ncellsize 10\n"
                                                                        "byteorder LSBFIRST\n"}, E::Current, 18, 3},
        // A side file that cannot be read keeps the stage of its opening.
        {"ESRI BIL image's side file", {"g.bil", std::string(6, '\0'), "nrows 2\nncols 3\nnbands 1\nnbits 8\n"
                                                                       "xdim 10\nydim 10\n"}, E::Current, 5, 3,
         grdfmt::kStageSideFile},
        {"CHARGRID, the line of spacings", {"g.dat", chargrid_text()}, E::Current, 7, 5},
        {"format 8", {"g.dat", bgd_file()}, E::Current, 8, 2},
        {"format 10", {"g.dat", header10_file()}, E::Current, 10, 2},
        {"format 11", {"g.dat", tool_file()}, E::Current, 11, 2},
        {"format 12", {"g.dat", kgrid_file()}, E::Current, 12, 2},
        {"format 19", {"g.dat", header19_file()}, E::Current, 19, 2},
        {"format 20", {"g.dat", header20_file()}, E::Current, 20, 2},
        {"format 22", {"g.dat", header22_file()}, E::Current, 22, 2},
        {"Surfer text, the first line", {"g.grd", "DSAA\n" + surfer_text_body()}, E::Current, 13, 2},
        // The second line lies past the reader's first block of text.
        {"Surfer text, a later line", {"g.grd", "DSAA\n" + std::string(70000, ' ') + surfer_text_body()},
         E::Current, 13, 3},
        {"Surfer binary", {"g.grd", surfer_binary_file()}, E::Current, 13, 2},
        {"Surfer 7, the GRID section", {"g.grd", surfer7_file()}, E::Current, 14, 5},
        // The size decides the level by a seek: the label is the only read.
        // (An SRTM tile's header is its name: it reads nothing.)
        {"DTED tile", {"g.dt1", dted_label(), "", 3428 + 1201ull * (8 + 2 * 1201 + 4)}, E::Current, 16, 1},
        // Its last read: the last y coordinate, which tells the row order.
        {"netCDF, the last y coordinate",
         {"g.nc", testutil::read_file(testutil::data_path("grids_text/nc_coards.nc"))}, E::Current, 21, 78},
    };
    return rows;
}

// One reading of GRID's header in the given edition and precision with read
// FAILING (0: none) made to fail; the status, the code recognised and the
// reads made.
struct Reading {
    int status;
    int code;
    int reads;
};

Reading read_grid(const std::string& path, GrdEdition edition, bool in_double, int failing) {
    Failing on(plat::IoCall::Read, failing == 0 ? INT_MAX : failing);
    Igr igr;
    Pixstr pix;
    int ierr = 12345;
    if (in_double) {
        Rgr8 rgr;
        READ_GRID_HEADER(path, igr, rgr, pix, ierr);
    } else {
        Rgr rgr;
        if (edition == GrdEdition::Isoline)
            GRDRDH_ISOLINE(path, igr, rgr, pix, ierr);
        else
            GRDRDH(path, igr, rgr, pix, ierr);
    }
    return {ierr, igr(igr::FORMAT), g_reads};
}

TEST(FailedHeaderReads, AnyLaterReadIsAGridThatCannotBeRead) {
    for (const LaterRead& row : later_reads()) {
        SCOPED_TRACE(row.what);
        testutil::TempDir dir;
        const std::string path = dir.file(row.grid.name);
        testutil::write_file(path, row.grid.bytes);
        if (row.grid.size != 0) std::filesystem::resize_file(path, row.grid.size);
        if (!row.grid.side.empty()) testutil::write_file(grdfmt::side_file_name(path), row.grid.side);
        for (const bool in_double : {false, true}) {
            if (in_double && row.edition == GrdEdition::Isoline) continue;  // the edition reads single precision only
            SCOPED_TRACE(in_double ? "double precision" : "single precision");
            const Reading whole = read_grid(path, row.edition, in_double, 0);
            EXPECT_EQ(whole.status, 0);
            EXPECT_EQ(whole.code, row.recognised);
            EXPECT_GE(whole.reads, row.later_read) << "the reading never comes to the row's read";
            if (whole.status != 0 || whole.code != row.recognised) continue;
            for (int n = 1; n <= whole.reads; ++n)
                EXPECT_EQ(read_grid(path, row.edition, in_double, n).status, row.status) << "read " << n << " fails";
        }
    }
}

}  // namespace failed_reads
