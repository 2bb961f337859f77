// The recognition frame: name handling, the extension table, the content
// tests and their order, side files, presets and exit steps, and the
// contouring edition's different answers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/formats/table.hpp"
#include "test_grdrdh_util.hpp"

namespace {

using grdfmt::ProbeContext;

// ---- content images, each at least 120 bytes ----

std::string pad(std::string s, std::size_t n = 160) {
    if (s.size() < n) s.resize(n, '\0');
    return s;
}

std::string geosoft_image() {
    rt::Bytes b(512 + 3 * 2 * 4);
    b.i32le(0, 4);     // element size
    b.i32le(4, 2);     // value kind
    b.i32le(8, 3);     // columns
    b.i32le(12, 2);    // rows
    b.i32le(16, 1);    // scan sense
    b.f64le(20, 10);   // spacings
    b.f64le(28, 10);
    b.f64le(68, 1);    // multiplier
    return b.b;
}

std::string geosoft_be_record() {
    rt::Bytes b(200);
    b.i32be(0, 28);
    const float v[7] = {0, 990, 0, 90, 10, 10, -1.0E32f};
    for (int k = 0; k < 7; ++k) b.f32be(4 + 4 * static_cast<std::size_t>(k), v[k]);
    b.i32be(32, 28);
    return b.b;
}

std::string kgrid_image() {
    rt::Bytes b(160);
    b.text(0, "K");
    b.f32le(2, 3);    // rows
    b.f32le(6, 5);    // columns
    b.f32le(10, 1);
    b.f32le(22, 300);
    b.f32le(38, 4);
    b.f32le(42, 2);
    return b.b;
}

std::string fixture(const char* name) { return testutil::read_file(testutil::data_path(std::string("grids_binary/") + name)); }

struct ContentCase {
    const char* what;
    std::string bytes;
    int code;
    int variant;  // IGR(2) for format 2, -1 when not checked
};

TEST(Recognition, ContentTestsEachInItsTurn) {
    const ContentCase cases[] = {
        {"1: \"#\"", pad("#GRID\n"), 3, -1},
        {"2: \"PCIDSK  \"", pad("PCIDSK  "), 4, -1},
        {"3: \"$$GRID$$\"", pad("$$GRID$$"), 7, -1},
        {"4: \"$$BGD\"", fixture("edges_bgd.dat"), 8, -1},
        {"5: \"TOOL\"", fixture("tool.g11"), 11, -1},
        {"6: \"DSAA\"", pad("DSAA\n2 2\n0 1\n0 1\n0 1\n1 2 3 4\n", 160), 13, -1},
        {"7: \"DSBB\"", pad("DSBB"), 13, -1},
        {"8: \"DSRB\"", pad("DSRB"), 14, -1},
        {"9: \"CDF\"", pad("CDF\x01"), 21, -1},
        {"10: \"ncols\"", pad("ncols 3\nnrows 2\n"), 9, -1},
        {"10: \"NCOLS\"", pad("NCOLS 3\nNROWS 2\n"), 9, -1},
        {"11: \"K\", also passing test 15", kgrid_image(), 12, -1},
        {"12: counts and extents, also passing test 13", fixture("counts22.g22"), 22, -1},
        {"13: Geosoft element size and kind, also passing test 15", geosoft_image(), 2, 0},
        {"14: big-endian record marks", geosoft_be_record(), 2, 1},
        {"15: 4096-byte real header", fixture("cell25.g10"), 10, -1},
        {"16: ten doubles", fixture("double20.g20"), 20, -1},
        {"17: real header from byte 5", fixture("tail19.g19"), 19, -1},
    };
    testutil::TempDir dir;
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("probe.dat");
        testutil::write_file(path, c.bytes);
        const auto r = rt::read_single(path);
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
        if (c.variant >= 0) {
            EXPECT_EQ(r.igr(igr::BANDS), c.variant);
        }
        EXPECT_TRUE(rt::exit_copies_hold(r));
    }
}

// The overlaps that make the order matter: each image passes the later test
// too, so only the order picks the earlier format.
TEST(Recognition, OverlappingImagesPassTheLaterTestToo) {
    auto probe_of = [](const std::string& s) {
        std::array<unsigned char, 120> p{};
        std::memcpy(p.data(), s.data(), 120);
        return p;
    };
    {
        auto p = probe_of(kgrid_image());
        ProbeContext c{.probe = p};
        EXPECT_TRUE(grdfmt::content_test_header10(c));
    }
    {
        auto p = probe_of(fixture("counts22.g22"));
        int variant = -1;
        EXPECT_TRUE(geosoft_content_test(p, variant, GrdEdition::Current));
    }
    {
        auto p = probe_of(geosoft_image());
        ProbeContext c{.probe = p};
        EXPECT_TRUE(grdfmt::content_test_header10(c));
    }
}

struct NameCase {
    const char* what;
    std::string grid;     // as passed; "@" stands for the temporary folder
    int status;
};

TEST(Recognition, NamesAndExistence) {
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    testutil::write_file("x", std::string(120, '\0'));
    testutil::write_file("a.gr", fixture("counts22.g22"));
    const NameCase cases[] = {
        {"empty name", "", grdfmt::kErrBlankName},
        {"blank name", "      ", grdfmt::kErrBlankName},
        {"NUL first", std::string("\0a.gr", 5), grdfmt::kErrBlankName},
        {"one character", "x", grdfmt::kErrShortName},
        {"one character and blanks", "x     ", grdfmt::kErrShortName},
        {"one character ended by NUL passes the name step", std::string("x\0", 2), grdfmt::kErrUnknown},
        {"no such file", "nosuch.grd", grdfmt::kErrNoFile},
        {"four characters: content decides", "a.gr", 0},
        {"trailing blanks dropped", "a.gr    ", 0},
        {"NUL ends the name", std::string("a.gr\0junk   ", 12), 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        rt::Record<float> r;
        for (int slot = 10; slot <= 13; ++slot) r.igr(slot) = 9;
        r.rgr(rgr::BASE) = 7;
        GRDRDH(c.grid, r.igr, r.rgr, r.pix, r.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        // IGR(10) to IGR(13) are cleared once the name passes its blank test.
        const int cleared = c.status == grdfmt::kErrBlankName ? 9 : 0;
        for (int slot = 10; slot <= 13; ++slot) EXPECT_EQ(r.igr(slot), cleared) << slot;
        // A failure before the file is opened leaves the presets undone.
        if (c.status != 0) {
            EXPECT_EQ(r.rgr(rgr::BASE), 7.0f);
        } else {
            EXPECT_EQ(r.igr(igr::FORMAT), 22);
        }
    }
}

// A blank-padded character buffer without a NUL is read up to its last
// non-blank character and never beyond its end; a literal ends at its NUL.
TEST(Recognition, FixedCharacterBuffers) {
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    testutil::write_file("a.gr", fixture("counts22.g22"));
    char padded[12];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, "a.gr", 4);
    rt::Record<float> r;
    GRDRDH(padded, r.igr, r.rgr, r.pix, r.status);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.igr(igr::FORMAT), 22);
    rt::Record<double> d;
    READ_GRID_HEADER("a.gr", d.igr, d.rgr, d.pix, d.status);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.igr(igr::FORMAT), 22);
}

struct ShortCase { const char* what; std::string bytes; int preset; int status; int code; };

TEST(Recognition, ShortFilesAndPresetCodes) {
    const ShortCase cases[] = {
        {"empty file", "", 0, grdfmt::kErrShortFile, 0},
        {"100 bytes", std::string(100, 'A'), 0, grdfmt::kErrShortFile, 0},
        {"119 bytes", std::string(119, 'A'), 0, grdfmt::kErrShortFile, 0},
        {"120 zero bytes, no preset", std::string(120, '\0'), 0, grdfmt::kErrUnknown, 0},
        {"120 zero bytes, preset 15 (no reader)", std::string(120, '\0'), 15, 0, 15},
        {"120 zero bytes, preset 10", std::string(120, '\0'), 10, 0, 10},
        {"120 zero bytes, preset 11: header of 240 bytes cut", std::string(120, '\0'), 11, grdfmt::kErrBinaryShort, 11},
        {"a recognised file ignores the preset", fixture("tool.g11"), 8, 0, 11},
    };
    testutil::TempDir dir;
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(dir.file("s.dat"), c.bytes);
        rt::Record<float> r;
        r.igr(igr::FORMAT) = c.preset;
        r.rgr(rgr::BLANK) = -5;
        GRDRDH(dir.file("s.dat"), r.igr, r.rgr, r.pix, r.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.igr(igr::FORMAT), c.preset != 0 && c.code == 0 ? c.preset : c.code);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        if (c.preset == 15) {
            // Presets, then the exit replaces unfilled range slots by the blank value.
            EXPECT_EQ(r.rgr(rgr::BASE), 0.0f);
            EXPECT_EQ(r.rgr(rgr::MULT), 1.0f);
            for (int slot = 10; slot <= 15; ++slot) EXPECT_EQ(r.rgr(slot), -5.0f) << slot;
        }
    }
}

struct ExtCase { const char* name; int code; bool side; };

TEST(Recognition, ExtensionTable) {
    const ExtCase cases[] = {
        {"g.ers", 1, false}, {"g.ERS", 1, false}, {"g.gxf", 3, false}, {"g.GXF", 3, false},
        {"g.pix", 4, false}, {"g.PIX", 4, false}, {"g.bil", 5, true},   {"g.BIL", 5, true},
        {"g.bip", 6, true},  {"g.BIP", 6, true},  {"g.bgd", 8, false},  {"g.BGD", 8, false},
        {"g.ASC", 9, false}, {"g.asc", 9, false}, {"g.arc", 9, false},  {"g.ARC", 9, false},
        {"g.flt", 18, true}, {"g.FLT", 18, true},
        // Mixed case matches nothing: the content (a "TOOL" grid) decides.
        {"g.Bil", 11, false}, {"g.Ers", 11, false}, {"g.Flt", 11, false}, {"g.grd", 11, false},
    };
    for (const ExtCase& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        testutil::write_file(dir.file(c.name), fixture("tool.g11"));
        if (c.side) testutil::write_file(dir.file("g.hdr"), "NROWS 2\nNCOLS 2\n");
        const auto r = rt::read_single(dir.file(c.name));
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);  // the reader's own status is its business
        EXPECT_NE(r.status, grdfmt::kErrNoSideFile);
        EXPECT_TRUE(rt::exit_copies_hold(r));
    }
}

TEST(Recognition, MissingSideFile) {
    const char* names[] = {"tile.bil", "tile.BIP", "tile.flt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        testutil::TempDir dir;
        testutil::write_file(dir.file(name), fixture("tool.g11"));
        const auto r = rt::read_single(dir.file(name));
        EXPECT_EQ(r.status, grdfmt::kErrNoSideFile);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        const auto d = rt::read_double(dir.file(name));
        EXPECT_EQ(d.status, grdfmt::kErrNoSideFile);
    }
}

// A socket in the file system exists (and is no folder) but cannot be opened
// for reading: it stands for a grid file or side file whose open fails.
bool make_socket(const std::string& name) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (name.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

struct StageCase {
    const char* what;
    const char* grid;    // the grid file's name
    bool grid_socket;    // the grid file cannot be opened (else it holds a "TOOL" grid)
    bool side_socket;    // a side file "g.hdr" that cannot be opened
    GrdEdition edition;
    int status;
    int code;
};

// An open that fails leaves the stage code in force as the status: -2000 for
// a side file, -2002 for formats 1, 3, 7 and 9, -2003 for the others. The
// record then gets no presets; the exit copies are made as on every return.
// Before a format is known, a file that cannot be opened is one that cannot
// be read (-1006).
TEST(Recognition, OpenThatFailsLeavesTheStageCode) {
    const StageCase cases[] = {
        {"ER Mapper header", "g.ers", true, false, GrdEdition::Current, grdfmt::kStageTextOpen, 1},
        {"GXF", "g.GXF", true, false, GrdEdition::Current, grdfmt::kStageTextOpen, 3},
        {"ESRI ASCII", "g.arc", true, false, GrdEdition::Current, grdfmt::kStageTextOpen, 9},
        {"PCIDSK", "g.pix", true, false, GrdEdition::Current, grdfmt::kStageBinaryOpen, 4},
        {"$$BGD", "g.bgd", true, false, GrdEdition::Current, grdfmt::kStageBinaryOpen, 8},
        {"BIL side file", "g.bil", false, true, GrdEdition::Current, grdfmt::kStageSideFile, 5},
        {"FLT side file", "g.flt", false, true, GrdEdition::Current, grdfmt::kStageSideFile, 18},
        {"content test", "g.dat", true, false, GrdEdition::Current, grdfmt::kErrShortFile, 0},
        {"SRTM size test", "N45W120.hgt", true, false, GrdEdition::Current, grdfmt::kErrShortFile, 0},
        {"DTED size test", "g.dt1", true, false, GrdEdition::Current, grdfmt::kErrShortFile, 0},
        {"contouring edition, ER Mapper", "g.ERS", true, false, GrdEdition::Isoline, grdfmt::kStageTextOpen, 1},
        {"contouring edition, $$BGD", "g.BGD", true, false, GrdEdition::Isoline, grdfmt::kStageBinaryOpen, 8},
        {"contouring edition, BIP side file", "g.bip", false, true, GrdEdition::Isoline, grdfmt::kStageSideFile, 6},
        {"contouring edition, content test", "g.dat", true, false, GrdEdition::Isoline, grdfmt::kErrShortFile, 0},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::ChangeDir cd(dir.path());
        if (c.grid_socket) {
            ASSERT_TRUE(make_socket(c.grid));
        } else {
            testutil::write_file(c.grid, fixture("tool.g11"));
        }
        if (c.side_socket) {
            ASSERT_TRUE(make_socket("g.hdr"));
        }
        rt::Record<float> r;
        r.rgr(rgr::BASE) = 7;
        r.rgr(rgr::HIST_LO) = 3;
        grdrdh_edition(c.grid, r.igr, r.rgr, r.pix, r.status, c.edition);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
        EXPECT_EQ(r.rgr(rgr::BASE), 7.0f);
        EXPECT_EQ(r.rgr(rgr::HIST_LO), 3.0f);
        EXPECT_TRUE(rt::exit_copies_hold(r));
    }
}

TEST(Recognition, StageCodesByFormat) {
    struct Case { int code; bool side; int stage; };
    const Case cases[] = {
        {1, false, -2002}, {3, false, -2002}, {7, false, -2002}, {9, false, -2002},
        {2, false, -2003}, {4, false, -2003}, {8, false, -2003}, {13, false, -2003}, {14, false, -2003},
        {16, false, -2003}, {21, false, -2003}, {22, false, -2003}, {15, false, -2003},
        {5, true, -2000}, {6, true, -2000}, {18, true, -2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(grdfmt::open_stage(c.code, c.side), c.stage);
    }
}

// Names of any length are taken whole: a long name whose first 256
// characters name another existing file still reads the file named.
TEST(Recognition, LongNamesAreTakenWhole) {
    testutil::TempDir dir;
    std::filesystem::path p = dir.path();
    for (int k = 0; k < 3; ++k) p /= std::string(90, char('a' + k));
    std::filesystem::create_directories(p);
    const std::string full = (p / (std::string(100, 'z') + ".g22")).string();
    ASSERT_GT(full.size(), 300u);
    testutil::write_file(full, fixture("counts22.g22"));
    const std::string cut = full.substr(0, 256);
    ASSERT_EQ(cut.find(".g22"), std::string::npos);
    testutil::write_file(cut, fixture("tool.g11"));
    const auto r = rt::read_single(full);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.igr(igr::FORMAT), 22);
    EXPECT_EQ(rt::read_single(cut).igr(igr::FORMAT), 11);
}

// The double-precision record holds the single-precision constants widened.
TEST(Recognition, DoubleRecordHoldsWidenedConstants) {
    const auto d = rt::read_double(testutil::data_path("grids_binary/counts22.g22"));
    EXPECT_EQ(d.rgr(rgr::BLANK), -1.0000000331813535e32);
    EXPECT_EQ(d.rgr(rgr::HIST_LO), -1.0000000331813535e32);
    const auto t = rt::read_double(testutil::data_path("grids_binary/cell25.g10"));
    EXPECT_EQ(t.rgr(rgr::BLANK), -1.0000000150474662e30);
}

// ---- the contouring edition ----

// The status of another format's reader, not checked here.
constexpr int kAnyStatus = 1;

struct RecognitionCase {
    const char* what;
    std::string grid;      // name in the temporary folder, or a special name
    std::string bytes;     // content written under that name (none when empty)
    int status;
    int code;
};

TEST(Recognition, ContouringEditionAnswers) {
    const RecognitionCase cases[] = {
        {"NUL first", std::string("\0x", 2), "", grdfmt::kErrIsolineNul, 0},
        {"blank name", "     ", "", grdfmt::kErrShortName, 0},
        {"one character", "x", "", grdfmt::kErrShortName, 0},
        {"\".flt\" is no extension here", "t.flt", fixture("tool.g11"), 0, 11},
        {"\".hgt\" is no extension here", "t.hgt", fixture("tool.g11"), 0, 11},
        {"\".bil\" keeps its side file", "t.bil", fixture("tool.g11"), grdfmt::kErrNoSideFile, 5},
        {"Surfer 7 is unknown", "s.grd", pad("DSRB"), grdfmt::kErrUnknown, 0},
        {"\"K\" grid falls to the test of format 10", "k.dat", kgrid_image(), 0, 10},
        {"text header of four rising extents", "e.txt", std::string("  0, 100  0 50\r\n") + std::string(104, ' '),
         kAnyStatus, 4},
        {"text header with three fields", "f.txt", std::string("1 2 3") + std::string(115, ' '),
         grdfmt::kErrIsolineText, 0},
        {"text header with falling x", "g.txt", std::string("100 0 0 50") + std::string(110, ' '),
         grdfmt::kErrUnknown, 0},
        {"all blank header", "h.txt", std::string(120, ' '), grdfmt::kErrUnknown, 0},
        {"Geosoft element size 1028 is no Geosoft grid here", "c.grd", [] {
             std::string s = geosoft_image();
             s[1] = 4;  // element size 1028: a compressed grid
             return s;
         }(), 0, 10},
    };
    for (const RecognitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::ChangeDir cd(dir.path());
        if (!c.bytes.empty()) testutil::write_file(c.grid, c.bytes);
        rt::Record<float> r;
        for (int slot = 10; slot <= 13; ++slot) r.igr(slot) = 9;
        GRDRDH_ISOLINE(c.grid, r.igr, r.rgr, r.pix, r.status);
        if (c.status != kAnyStatus) {
            EXPECT_EQ(r.status, c.status);
        }
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        for (int slot = 10; slot <= 13; ++slot) EXPECT_EQ(r.igr(slot), 0) << slot;  // cleared at exit
    }
}

TEST(Recognition, CompressedGeosoftIsKnownToTheCurrentEditionOnly) {
    testutil::TempDir dir;
    std::string s = geosoft_image();
    s[1] = 4;
    testutil::write_file(dir.file("c.grd"), s);
    EXPECT_EQ(rt::read_single(dir.file("c.grd")).igr(igr::FORMAT), 2);
    EXPECT_EQ(rt::read_isoline(dir.file("c.grd")).igr(igr::FORMAT), 10);  // its next test takes it
}

// The contouring edition presets the range slots to the caller's blank value
// and does no replacement at exit; the current edition presets -1.0E32 and
// replaces what is left at or below -1.0E30 by the file's blank at exit. The
// "TOOL" reader fills RGR(10) to RGR(13) with its blank -9999 in both; an
// entry blank of -1.0E31 shows that the contouring edition replaces nothing.
TEST(Recognition, RangePresetsDifferBetweenEditions) {
    struct Case { float entry_blank; float current_14_15; float isoline_14_15; };
    const Case cases[] = {
        {-5.0f, -9999.0f, -5.0f},
        {-1.0E31f, -9999.0f, -1.0E31f},
    };
    const std::string tool = testutil::data_path("grids_binary/tool.g11");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry_blank);
        rt::Record<float> cur, iso;
        cur.rgr(rgr::BLANK) = iso.rgr(rgr::BLANK) = c.entry_blank;
        GRDRDH(tool, cur.igr, cur.rgr, cur.pix, cur.status);
        GRDRDH_ISOLINE(tool, iso.igr, iso.rgr, iso.pix, iso.status);
        ASSERT_EQ(cur.status, 0);
        ASSERT_EQ(iso.status, 0);
        EXPECT_EQ(cur.rgr(rgr::BLANK), -9999.0f);
        EXPECT_EQ(iso.rgr(rgr::BLANK), -9999.0f);
        EXPECT_EQ(cur.rgr(13), -9999.0f);
        EXPECT_EQ(iso.rgr(13), -9999.0f);
        for (int slot = 14; slot <= 15; ++slot) {
            EXPECT_EQ(cur.rgr(slot), c.current_14_15) << slot;
            EXPECT_EQ(iso.rgr(slot), c.isoline_14_15) << slot;
        }
    }
}

TEST(CountFromExtent, RoundingNoiseNeverLosesANode) {
    struct Case { const char* what; double lo, hi, step; bool ok; int count; };
    const Case cases[] = {
        {"0 to 0.3 at 0.1", 0.0, 0.3, 0.1, true, 4},
        {"0 to 0.35 at 0.1 ends inside a cell", 0.0, 0.35, 0.1, true, 4},
        {"0 to 0.39 at 0.1", 0.0, 0.39, 0.1, true, 4},
        {"0 to 990 at 10", 0.0, 990.0, 10.0, true, 100},
        {"single precision 0 to 0.7 at 0.1", 0.0, double(0.7f), double(0.1f), true, 8},
        {"zero spacing", 0.0, 1.0, 0.0, false, 0},
        {"NaN extent", 0.0, std::nan(""), 1.0, false, 0},
        {"count beyond 32 bits", 0.0, 1.0e12, 1.0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t n = -7;
        EXPECT_EQ(grdfmt::count_from_extent(c.lo, c.hi, c.step, n), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.count);
        }
    }
}

}  // namespace
