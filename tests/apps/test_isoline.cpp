// isoline end to end: names from the command line and the dialogue, the
// overwrite question, the level list, every stop, and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "contour/cntfile.hpp"
#include "grid/geosoft.hpp"
#include "isoline/lib/run.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

const std::string ISOLINE = apptest::program_path("isoline");

std::string banner() {
    const char* box[] = {
        "********************************************", "*                                          *",
        "*                CONTOUR                   *", "*                                          *",
        "*                                          *", "*  a program to generate contour lines     *",
        "*                                          *", "*                                          *",
        "*              June,   1999                *", "*                                          *",
        "*                                          *", "********************************************",
    };
    std::string s = " \n \n";
    for (const char* l : box) s += std::string(17, ' ') + l + "\n";
    return s + " \n \n";
}

// Geosoft grid, bottom row first, of (column - 1) * (row - 1) over 8 x 6 nodes.
void write_grid(const std::string& path) {
    const int nx = 8, ny = 6;
    const geosoft::Header h = geosoft::system_header(nx, ny, 1, 10.0, 10.0, 1000.0, 2000.0, 0.0f, 35.0f);
    const geosoft::HeaderBytes head = geosoft::serialise(h);
    std::string bytes(head.begin(), head.end());
    std::vector<float> v;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) v.push_back(static_cast<float>(i * j));
    geosoft::floats_to_file(v);
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
    testutil::write_file(path, bytes);
}

struct IsolineFolder {
    testutil::TempDir dir;
    IsolineFolder() {
        write_grid(dir.file("g.grd"));
        testutil::write_file(dir.file("lev.txt"), "3\n4.5\n10 ten\n20.0\n");
    }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") const {
        return apptest::run(ISOLINE, dir, args, input);
    }
    std::vector<std::string> files() const { return apptest::names_in(dir); }
};

std::vector<std::string> labels(const std::string& path) {
    cntfile::Contents c;
    EXPECT_EQ(cntfile::read(path, c), cntfile::kReadOk);
    std::vector<std::string> v;
    for (const auto& l : c.lines)
        if (v.empty() || v.back() != l.label) v.push_back(l.label);
    return v;
}

const std::vector<std::string> ALL_LEVELS = {"    4.5000", "   10.0000", "   20.0000"};

}  // namespace

TEST(Isoline, CommandLineRunWritesTheContoursAndRemovesItsWorkGrid) {
    IsolineFolder f;
    const RunResult r = f.run({"g.grd", "lev.txt", "out.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
    EXPECT_EQ(f.files(), (std::vector<std::string>{"g.grd", "lev.txt", "out.cnt"}));
    cntfile::Contents c;
    ASSERT_EQ(cntfile::read(f.dir.file("out.cnt"), c), cntfile::kReadOk);
    EXPECT_EQ(c.bounds[0], 1000.0f);
    EXPECT_EQ(c.bounds[1], 1070.0f);
    EXPECT_EQ(c.bounds[2], 2000.0f);
    EXPECT_EQ(c.bounds[3], 2050.0f);
    // The 20 contour of x y / 100 = 20 (map units from the origin).
    for (const auto& l : c.lines) {
        if (l.label != "   20.0000") continue;
        for (std::size_t k = 0; k < l.x.size(); ++k)
            EXPECT_NEAR((l.x[k] - 1000.0f) * (l.y[k] - 2000.0f) / 100.0f, 20.0f, 0.05f);
    }
}

TEST(Isoline, WorkGridNameTakenByAnotherRunIsLeftAlone) {
    IsolineFolder f;
    testutil::write_file(f.dir.file("~contgrd0000.tmp"), "another run's work grid");
    const RunResult r = f.run({"g.grd", "lev.txt", "out.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testutil::read_file(f.dir.file("~contgrd0000.tmp")), "another run's work grid");
    EXPECT_EQ(f.files(), (std::vector<std::string>{"g.grd", "lev.txt", "out.cnt", "~contgrd0000.tmp"}));
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
}

// A grid over the memory limit is converted into a work grid and contoured
// through the handle the work grid's creation opened, never by its name: as
// an ordinary user under a umask that leaves no permission (0777: the work
// grid is made with none, as the shell's redirection makes a file it still
// writes through its descriptor), the contour file is made, the one the grid
// in memory gives, and no work grid is left. The runs are isoline's entry in
// this process with the limit lowered to nothing, so that a small grid takes
// the work grid's way (which a run finding every work grid name taken shows).
TEST(Isoline, AWorkGridIsContouredThroughItsHandleUnderAnyUmask) {
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const IsolineFolder usual;
    ASSERT_EQ(usual.run({"g.grd", "lev.txt", "out.cnt"}).status, 0);
    const std::string expected = testutil::read_file(usual.dir.file("out.cnt"));

    const seams::IsolineMemoryGridForTesting no_grid_in_memory(0);
    const testutil::TempDir shared(user.parent);
    std::filesystem::permissions(shared.path(), std::filesystem::perms::all);
    for (const char* f : {"g.grd", "lev.txt"}) std::filesystem::copy_file(usual.dir.file(f), shared.file(f));
    const std::vector<std::string> args = {"isoline", "g.grd", "lev.txt", "held.cnt"};
    {
        std::vector<std::string> taken;
        for (int k = 0; k <= 256; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "~contgrd%04d.tmp", k);
            taken.push_back(shared.file(name));
            testutil::write_file(taken.back(), "");
        }
        const apptest::EntryOutcome r = apptest::run_entry_in(shared.path(), isoline::run, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(apptest::contains(r.out, " cannot create the work grid in the current directory")) << r.out;
        for (const std::string& t : taken) std::filesystem::remove(t);
    }

    const int rc = testutil::as_ordinary_user([&] {
        ::umask(0777);
        const apptest::EntryOutcome r = apptest::run_entry_in(shared.path(), isoline::run, args);
        if (r.status != 0) std::cerr << r.out;
        return r.status;
    });
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    // Made with no permission: its owner gives itself the right to read it.
    ASSERT_EQ(::chmod(shared.file("held.cnt").c_str(), 0400), 0);
    EXPECT_TRUE(testutil::read_file(shared.file("held.cnt")) == expected) << "not the contour file of the grid in memory";
    EXPECT_EQ(apptest::names_in(shared), (std::vector<std::string>{"g.grd", "held.cnt", "lev.txt"}));
}

TEST(Isoline, DialogueAsksForAllThreeNamesWithFewerArguments) {
    IsolineFolder f;
    const RunResult r = f.run({"g.grd", "lev.txt"}, "g.grd\nlev.txt\nout.cnt\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + " enter name of grid file :  enter name of the contour list file : " +
                         " enter name of the output contour file : ");
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
}

TEST(Isoline, DialogueAsksAgainForMissingInputsAndRefusedOverwrites) {
    IsolineFolder f;
    testutil::write_file(f.dir.file("old.cnt"), "x");
    const RunResult r = f.run({}, "none.grd\ng.grd\nnone.txt\nlev.txt\nold.cnt\nN\nold.cnt\n\nold.cnt\nyes\n");
    EXPECT_EQ(r.status, 0);
    const std::string again = " that file does not exist, try again \n";
    const std::string out_q = " enter name of the output contour file : ";
    const std::string over_q = " The specified contour file already exists. Overwrite [N]:";
    EXPECT_EQ(r.out, banner() + " enter name of grid file : " + again + " enter name of grid file : " +
                         " enter name of the contour list file : " + again +
                         " enter name of the contour list file : " + out_q + over_q + out_q + over_q + out_q +
                         over_q);
    EXPECT_EQ(labels(f.dir.file("old.cnt")), ALL_LEVELS);
}

TEST(Isoline, StopsWithTheirMessages) {
    IsolineFolder f;
    // A Geosoft grid cut short in its third stored row: the header is read,
    // the conversion refuses a file shorter than its values (-31).
    testutil::write_file(f.dir.file("short.grd"), testutil::read_file(f.dir.file("g.grd")).substr(0, 600));
    testutil::write_file(f.dir.file("junk.grd"), "hello\n");
    testutil::write_file(f.dir.file("down.txt"), "2\n10\n5\n");
    std::string name_field = " none.grd";
    name_field.resize(257, ' ');
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out_tail, err;
    } cases[] = {
        {{"none.grd", "lev.txt", "o.cnt"}, "", 1, " the specified grid file does not exist\n" + name_field + "\n", ""},
        {{"g.grd", "none.grd", "o.cnt"}, "", 1, " the specified contour list file does not exist\n" + name_field + "\n", ""},
        {{}, "\n", 1, " enter name of grid file : ", " no file name supplied \n"},
        {{}, "g.grd\nlev.txt\n  \n", 1,
         " enter name of grid file :  enter name of the contour list file :  enter name of the output contour file : ",
         " no file name supplied \n"},
        {{"junk.grd", "lev.txt", "o.cnt"}, "", 1,
         "  The grid format could not be determined :        -1006"
         " (the file holds fewer than 120 bytes or cannot be read) : junk.grd\n", ""},
        {{"short.grd", "lev.txt", "o.cnt"}, "", 1,
         "  The grid could not be converted :          -31"
         " (the file is too short for the values its header announces) : short.grd\n", ""},
        {{"g.grd", "down.txt", "o.cnt"}, "", 1, " the contour levels are not in ascending order\n", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = f.run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.out_tail;
        ASSERT_GE(r.out.size(), banner().size());
        const std::string after = r.out.substr(banner().size());
        EXPECT_EQ(after.substr(0, c.out_tail.size()), c.out_tail);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(f.files(), (std::vector<std::string>{"down.txt", "g.grd", "junk.grd", "lev.txt", "short.grd"}))
            << c.out_tail;
    }
}

// Every failure of the grid or the contour file keeps its message and status
// and adds the reason in words and the name of the file; the run ends with
// status 1 and leaves no contour file.
TEST(Isoline, FailuresNameTheFileAndTheReason) {
    IsolineFolder f;
    const std::string grid = testutil::read_file(f.dir.file("g.grd"));
    std::string bytes = grid;  // values of one byte, which the conversion does not read
    bytes[0] = 1;
    // One column: x from 1000 to 1000, no extent to contour.
    const geosoft::HeaderBytes one = geosoft::serialise(geosoft::system_header(1, 6, 1, 10.0, 10.0, 1000.0, 2000.0,
                                                                               0.0f, 5.0f));
    const std::string column = std::string(one.begin(), one.end()) + std::string(24, '\0');
    const geosoft::HeaderBytes huge = geosoft::serialise(geosoft::system_header(8, 6, 1, 1e300, 10.0, 1000.0, 2000.0,
                                                                                0.0f, 35.0f));
    const std::string huge_cell = std::string(huge.begin(), huge.end()) + grid.substr(huge.size());
    const std::string ers_head = "DatasetHeader Begin\nCellType = IEEE4ByteReal\nNrOfLines = 2\n";
    const std::string ers_geometry = "NrOfCellsPerLine = 2\nXdimension = 1\nYdimension = 1\nEastings = 0\n"
                                     "Northings = 0\n";
    const std::string bil_header = "nrows 2\nncols 2\nnbands 1\nnbits 8\nulxmap 0\nulymap 1\nxdim 1\nydim 1\n";
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;  // the grid first
        std::string output;
        // Shell text before the program (see apptest::run).
        std::string limits;
        std::string message;
    } cases[] = {
        // The header cannot be read.
        {{{"zeros.grd", std::string(200, '\0')}}, "o.cnt", "",
         "  The grid format could not be determined :        -1005 (its contents match no grid format) : zeros.grd"},
        {{{"three.grd", "1 2 3" + std::string(130, ' ')}}, "o.cnt", "",
         "  The grid format could not be determined :        -1004"
         " (its text header holds fewer than four numbers) : three.grd"},
        {{{"image.bil", std::string(200, '\0')}}, "o.cnt", "",
         "  The grid format could not be determined :        -2001"
         " (its header file (.hdr) does not exist) : image.bil"},
        {{{"points.gxf", "#POINTS\n"}}, "o.cnt", "",
         "  The grid format could not be determined :        -2006 (its GXF header ends before the GRID line,"
         " or a POINTS, ROWS or TRANSF line has no value) : points.gxf"},
        {{{"cols.asc", "ncols 5\n"}}, "o.cnt", "",
         "  The grid format could not be determined :        -2030 (its header ends before the values, or lacks a"
         " usable column count, row count or cell size) : cols.asc"},
        {{{"half.ers", ers_head + "DatasetHeader End\n"}}, "o.cnt", "",
         "  The grid format could not be determined :        -2005 (its ER Mapper header lacks a count, a cell size"
         " or the origin, or one is not positive) : half.ers"},
        {{{"bgd.dat", "$$BGD" + std::string(130, '\0')}}, "o.cnt", "",
         "  The grid format could not be determined :        -2104 (the file ends inside its header) : bgd.dat"},
        // The grid cannot be converted.
        {{{"image.bil", std::string(200, '\0')}, {"image.hdr", bil_header}}, "o.cnt", "",
         "  The grid could not be converted :           -1 (BIL grids cannot be contoured) : image.bil"},
        {{{"nodata.ers", ers_head + ers_geometry + "DatasetHeader End\n"}}, "o.cnt", "",
         "  The grid could not be converted :           -1 (its ER Mapper data file cannot be opened) : nodata.ers"},
        {{{"sparse.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n1          2          3\n" +
                             std::string(40, ' ') + "\n"}},
         "o.cnt", "",
         "  The grid could not be converted :           -1"
         " (its values end early or a line of them cannot be read) : sparse.asc"},
        {{{"column.grd", column}}, "o.cnt", "",
         "  The grid could not be converted :           -1"
         " (its header gives no extent of two nodes or more each way with a positive spacing) : column.grd"},
        // A cell size beyond single precision: infinite once read.
        {{{"huge.grd", huge_cell}}, "o.cnt", "",
         "  The grid could not be converted :           -1"
         " (its header gives a cell size or an extent that is not a finite number) : huge.grd"},
        {{{"bytes.grd", bytes}}, "o.cnt", "",
         "  The grid could not be converted :          -12"
         " (its values are stored in a type that cannot be converted) : bytes.grd"},
        // The contour file cannot be made, or written: files limited to 2 KiB
        // (four of /bin/sh's 512-byte blocks), the signal ignored so that the
        // write fails.
        {{{"g.grd", grid}}, "none/o.cnt", "",
         "  The contour file could not be written :           -1 (the contour file cannot be created) : none/o.cnt"},
        {{{"anomaly.grd", testutil::read_file(apptest::sample("isoline/anomaly.grd"))}}, "o.cnt",
         "trap '' XFSZ; ulimit -f 4;",
         "  The contour file could not be written :           -3 (a record cannot be written) : o.cnt"},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        for (const auto& [name, content] : c.files) testutil::write_file(dir.file(name), content);
        testutil::write_file(dir.file("lev.txt"), "3\n4.5\n10 ten\n20.0\n");
        const auto before = apptest::names_in(dir);
        const RunResult r = apptest::run(ISOLINE, dir, {c.files[0].first, "lev.txt", c.output}, "", c.limits);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, banner() + c.message + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(apptest::names_in(dir), before) << c.message;
    }
}

TEST(Isoline, LevelListsThatCannotBeReadEndWithARunTimeError) {
    IsolineFolder f;
    struct Case {
        std::string list;
    } cases[] = {{"x\n"}, {"2\n1.0\n"}, {"2\n1.0\nabc\n"}, {"1\n1e39\n"}, {"1\nnan\n"}, {"1\ninf\n"}};
    for (const Case& c : cases) {
        testutil::write_file(f.dir.file("bad.txt"), c.list);
        const RunResult r = f.run({"g.grd", "bad.txt", "o.cnt"});
        EXPECT_NE(r.status, 0) << c.list;
        EXPECT_NE(r.status, 1) << "a run-time error, not a detected one: " << c.list;
        EXPECT_NE(r.err.find("bad.txt"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("o.cnt")));
    }
}

TEST(Isoline, ARepeatedLevelIsInAscendingOrderAndTracedAgain) {
    IsolineFolder f;
    testutil::write_file(f.dir.file("once.txt"), "3\n4.5\n10\n20\n");
    testutil::write_file(f.dir.file("twice.txt"), "4\n4.5\n10\n10\n20\n");
    ASSERT_EQ(f.run({"g.grd", "once.txt", "once.cnt"}).status, 0);
    const RunResult r = f.run({"g.grd", "twice.txt", "twice.cnt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, banner());
    cntfile::Contents once, twice;
    ASSERT_EQ(cntfile::read(f.dir.file("once.cnt"), once), cntfile::kReadOk);
    ASSERT_EQ(cntfile::read(f.dir.file("twice.cnt"), twice), cntfile::kReadOk);
    const auto count = [](const cntfile::Contents& c, const char* label) {
        return std::count_if(c.lines.begin(), c.lines.end(), [&](const auto& l) { return l.label == label; });
    };
    ASSERT_GT(count(once, "   10.0000"), 0);
    EXPECT_EQ(count(twice, "   10.0000"), 2 * count(once, "   10.0000"));
    EXPECT_EQ(count(twice, "    4.5000"), count(once, "    4.5000"));
    EXPECT_EQ(count(twice, "   20.0000"), count(once, "   20.0000"));
}

TEST(Isoline, EmptyLevelListGivesAnEmptyContourFile) {
    IsolineFolder f;
    testutil::write_file(f.dir.file("none.txt"), "0\n");
    const RunResult r = f.run({"g.grd", "none.txt", "o.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::filesystem::file_size(f.dir.file("o.cnt")), 84u);
}

TEST(Isoline, ManyLevelsBeyondFourThousand) {
    IsolineFolder f;
    std::string list = "5000\n";
    for (int i = 0; i < 5000; ++i) list += std::to_string(0.5 + i * 0.005) + "\n";
    testutil::write_file(f.dir.file("many.txt"), list);
    const RunResult r = f.run({"g.grd", "many.txt", "o.cnt"});
    EXPECT_EQ(r.status, 0);
    cntfile::Contents c;
    ASSERT_EQ(cntfile::read(f.dir.file("o.cnt"), c), cntfile::kReadOk);
    EXPECT_EQ(c.lines.back().label, "   25.4950") << "levels past the 4096th are traced";
}

namespace {

// A little- or big-endian 32-bit field at byte AT.
template <typename T>
void put32(std::string& s, std::size_t at, T v, bool big = false) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    if (big) bits = __builtin_bswap32(bits);
    std::memcpy(s.data() + at, &bits, 4);
}

// Grid headers of 2^31 - 1 columns (or the largest single-precision count
// below) over a few bytes of data, in every format whose header counts
// columns; and a compressed GXF grid whose rows stand for more values than
// the run's address space holds.
struct HugeHeader {
    const char* what;
    std::string name;
    std::string file;
    std::string side_name, side;  // a second file beside it (ER Mapper data)
    int status;                   // the conversion's status in the message
    int limit_mb = 2048;          // the run's address space
};

[[maybe_unused]] std::vector<HugeHeader> huge_headers() {
    std::vector<HugeHeader> v;
    v.push_back({"GXF #POINTS", "g.gxf", "#POINTS\n2147483647\n#ROWS\n2\n#GRID\n1 2 3\n", "", "", -31});
    v.push_back({"ESRI ncols", "g.asc", "ncols 2147483647\nnrows 2\ncellsize 1\n1 2 3\n", "", "", -31});
    v.push_back({"ER Mapper NrOfCellsPerLine", "g.ers",
                 "DatasetHeader Begin\nCellType = IEEE4ByteReal\nNrOfLines = 2\nNrOfCellsPerLine = 2147483647\n"
                 "Xdimension = 1\nYdimension = 1\nEastings = 0\nNorthings = 0\nDatasetHeader End\n",
                 "g", std::string(46, '\0'), -31});
    {
        const geosoft::Header h = geosoft::system_header(2147483647, 2, 1, 1.0, 1.0, 0.0, 0.0, 0.0f, 1.0f);
        const geosoft::HeaderBytes head = geosoft::serialise(h);
        v.push_back({"Geosoft grid", "g.grd", std::string(head.begin(), head.end()) + std::string(46, '\0'), "", "",
                     -31});
    }
    {
        std::string b(512 + 46, '\0');
        std::memcpy(b.data(), "$$BGD", 5);
        put32(b, 88, 0.0f, true);
        put32(b, 92, 1.0e9f, true);
        put32(b, 96, 0.0f, true);
        put32(b, 100, 10.0f, true);
        put32(b, 112, std::int32_t{2}, true);
        put32(b, 116, std::int32_t{2147483647}, true);
        put32(b, 120, 1.0f, true);
        put32(b, 124, 1.0f, true);
        v.push_back({"$$BGD grid", "g.dat", b, "", "", -31});
    }
    {
        std::string b(4096 + 46, '\0');
        put32(b, 0, 1.0f);
        put32(b, 4, 2147483520.0f);  // columns
        put32(b, 8, 2.0f);           // rows
        v.push_back({"grid with a 4096-byte header", "g.dat", b, "", "", -31});
    }
    {
        std::string b(240 + 46, '\0');
        std::memcpy(b.data(), "TOOL", 4);
        put32(b, 188, 2.0f);           // rows
        put32(b, 196, 2147483520.0f);  // columns
        put32(b, 220, 1.0f);
        put32(b, 228, 1.0f);
        v.push_back({"TOOL grid", "g.dat", b, "", "", -31});
    }
    {
        // 50 million values a row, in repeats of 728999 ("~~~"), eight to a
        // line; comment lines make the file long enough for the count (one
        // byte for 1024 values). A 512 MB address space is too small for a
        // row (filling the rows of a 2 GB one takes seconds).
        std::string f = "#GTYPE\n3\n#POINTS\n50000000\n#ROWS\n2\n#GRID\n";
        for (int k = 0; k < 1230; ++k) f += "$" + std::string(78, ' ') + "\n";
        for (int row = 0; row < 2; ++row) {
            for (int k = 0; k < 69; ++k) f += (k % 8 == 7) ? "\"\"\"~~~&&&\n" : "\"\"\"~~~&&&";
            f += "\n";
        }
        v.push_back({"compressed GXF rows beyond memory", "g.gxf", f, "", "", -32, 512});
    }
    return v;
}

}  // namespace

// Under a 2 GB address space: a header that claims more values than its
// file holds is refused before any buffer is sized from it, and rows that
// do not fit in memory end the conversion; either way with the status in
// the message, exit status 1 and no work grid or contour file left.
TEST(Isoline, HugeHeadersEndWithAStatusUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    for (const HugeHeader& c : huge_headers()) {
        testutil::TempDir dir;
        testutil::write_file(dir.file(c.name), c.file);
        if (!c.side_name.empty()) testutil::write_file(dir.file(c.side_name), c.side);
        testutil::write_file(dir.file("lev.txt"), "1\n1.0\n");
        const RunResult r = apptest::run(ISOLINE, dir, {c.name, "lev.txt", "o.cnt"}, "",
                                         "ulimit -v " + std::to_string(c.limit_mb * 1024) + ";");
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        const std::string message = " The grid could not be converted : ";
        const std::size_t at = r.out.find(message);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(std::stoi(r.out.substr(at + message.size())), c.status) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        for (const std::string& n : apptest::names_in(dir))
            EXPECT_TRUE(n == c.name || n == c.side_name || n == "lev.txt") << c.what << ": " << n;
    }
#endif
}
