// meshexport end to end: banner, command line, dialogue, messages and exit
// statuses, output names, the XYZ file's layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apps/mesh_apps.hpp"

namespace {

using apptest::RunResult;

const std::string MESHEXPORT = apptest::program_path("meshexport");

RunResult run_meshexport(const testutil::TempDir& d, const std::vector<std::string>& args,
                         const std::string& input = "") {
    return apptest::run(MESHEXPORT, d, args, input);
}

using mesh_apps::lines;
using mesh_apps::missing_in_order;
using mesh_apps::name_line;

const std::vector<std::string> EXPORT_BANNER = {
    " This program reads a UBC mesh and con and chg model files and",
    " converts them to XYZ and Geosoft grid files for res, chg and con",
    " ",
    "  Command line usage : ",
    "    meshexport mesh con chg output {topo -LLineNumber -Pnl,nr,nb}",
    " ",
};

// The mesh's x cell size is 0.5; the chargeabilities are all zero.
struct ExportFolder : mesh_apps::Folder {
    ExportFolder() {
        put("m.con", mesh_apps::MODEL);
        put("m.chg", "5 4\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n");
    }
    std::vector<std::string> xyz(const std::string& n) const { return text_lines(n); }
};

TEST(Meshexport, BannerAndDialogueInItsOrder) {
    ExportFolder f;
    testutil::write_file(f.d.file("taken.xyz"), "x");
    const std::string answers =
        "no.msh\n"       // missing: asked again
        "m.msh\n"
        "m.con\n"
        "m.chg\n"
        "taken.xyz\n"    // exists: overwrite question
        "\n"             // a blank answer refuses
        "new.xyz\n"
        "\n"             // no topography
        "\n\n\n\n";      // window defaults
    // Three arguments: the dialogue, which ignores them.
    const RunResult r = run_meshexport(f.d, {"a", "b", "c"}, answers);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> out = lines(r.out);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(EXPORT_BANNER.size())),
              EXPORT_BANNER);
    const std::vector<std::string> order = {
        " enter name of mesh file :   that file does not exist, try again \n",
        " enter name of mesh file :  \n x mesh range :",
        " \n enter name of conductivity data file : ",
        " \n enter name of IP data file : ",
        " \n enter name of output file : ",
        " that file already exists, overwrite [n] : ",
        " \n enter name of output file : ",
        " enter name of topo mesh file (blank if none): ",
        " \n enter desired x range [     30.00,     40.00] : ",
        " enter desired x cell size [      0.50] : ",
        " \n enter desired z range [      0.00,     20.00] : ",
        " enter desired z cell size [      2.50] : ",
        "  number of data read :           20          20\n",
        "  writing xyz data\n \n  gridding data\n",
    };
    EXPECT_EQ(missing_in_order(r.out, order), "") << r.out;
    EXPECT_EQ(testutil::read_file(f.d.file("taken.xyz")), "x");
    for (const char* n : {"new.xyz", "new_res.grd", "new_ip.grd", "new_con.grd"}) EXPECT_TRUE(f.exists(n)) << n;
}

TEST(Meshexport, CommandLineLabelsAndLayouts) {
    ExportFolder f;
    RunResult r = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "plain"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> x = f.xyz("plain.xyz");
    ASSERT_EQ(x.size(), 9u);  // 2 core columns x 4 rows
    EXPECT_EQ(x[0], "/            X             Z   Resistivity Chargeability  Conductivity");
    // Column by column, each from the top; x, elevation, 1/C, Q, C.
    EXPECT_EQ(x[1], "  0.325000E+02 -0.250000E+01  0.250000E+00  0.000000E+00  0.400000E+01");
    EXPECT_EQ(x[2], "  0.325000E+02 -0.750000E+01  0.111111E+00  0.000000E+00  0.900000E+01");
    EXPECT_EQ(x[5], "  0.375000E+02 -0.250000E+01  0.200000E+00  0.000000E+00  0.500000E+01");
    // Zero chargeabilities are gridded, not taken for missing values.
    EXPECT_TRUE(f.exists("plain_ip.grd"));

    r = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "lab.out", "", "-L27"});
    EXPECT_EQ(r.status, 0);
    x = f.xyz("lab.xyz");
    EXPECT_EQ(x[0], "/ Line                  X             Z   Resistivity Chargeability  Conductivity");
    EXPECT_EQ(x[1], " 27          0.325000E+02 -0.250000E+01  0.250000E+00  0.000000E+00  0.400000E+01");
    // A label longer than 10 characters is cut; -P0,0,0: the whole mesh.
    r = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "long", "-Lpo-Line.dat", "-P0,0,0"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("elevation at top of mesh"), std::string::npos);
    x = f.xyz("long.xyz");
    ASSERT_EQ(x.size(), 21u);
    EXPECT_EQ(x[1].substr(0, 12), " po-Line.da ");
    EXPECT_EQ(x[1].size(), 81u);
    // The node at the centre of cell (1, 1), x 5 and elevation -2.5, holds
    // its values: a conductivity and a resistivity of exactly 1 and a
    // chargeability of 0 are data, not blanks (cells of 0.5 from x 0 and
    // elevation -20: column 10, row 35 of 81 x 41).
    for (const auto& [grid, want] : {std::pair<const char*, float>{"long_con.grd", 1.0f},
                                     {"long_res.grd", 1.0f}, {"long_ip.grd", 0.0f}}) {
        const std::string g = testutil::read_file(f.d.file(grid));
        ASSERT_EQ(g.size(), 512u + 81u * 41u * 4u) << grid;
        float v = -1.0f;
        std::memcpy(&v, g.data() + 512 + (35 * 81 + 10) * 4, 4);
        EXPECT_EQ(v, want) << grid;
    }
}

// An argument after the output name is an option only when it begins with
// -L, -l, -P or -p; any other is the topography, whatever letters its path
// holds. Each row's XYZ file is the one its topography and label give under
// plain names.
TEST(Meshexport, AnOptionIsKnownByItsFirstTwoCharacters) {
    ExportFolder f;
    const std::string topo = "2 10\n0 5\n40 5\n";
    for (const char* dir : {"my-line", "my-place", "geo-lab", "my-projects"}) {
        std::filesystem::create_directory(f.d.file(dir));
        f.put(std::string(dir) + "/hill.topo", topo);
    }
    for (const char* n : {"t.topo", "topo-Line.dat", "topo-P1,1,1"}) f.put(n, topo);
    struct Row {
        std::vector<std::string> extra;  // the arguments after the output name
        std::vector<std::string> plain;  // the same run under plain names
    } rows[] = {
        {{"my-line/hill.topo"}, {"t.topo"}},
        {{"my-place/hill.topo"}, {"t.topo"}},
        {{"geo-lab/hill.topo", "-L5"}, {"t.topo", "-L5"}},
        {{"-L5", "my-projects/hill.topo"}, {"-L5", "t.topo"}},
        {{"topo-Line.dat"}, {"t.topo"}},
        {{"topo-P1,1,1", "-P0,0,0"}, {"t.topo", "-P0,0,0"}},
        {{"-l27", "-p0,0,0", "my-line/hill.topo"}, {"-L27", "-P0,0,0", "t.topo"}},
        {{"-P0,0,0", "-l", "my-line/hill.topo"}, {"-P0,0,0", "t.topo"}},
    };
    // Without a topography the top of the mesh is at elevation 0.
    ASSERT_EQ(run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "bare"}).status, 0);
    const std::vector<std::string> bare = f.xyz("bare.xyz");
    for (const Row& r : rows) {
        std::vector<std::string> args = {"m.msh", "m.con", "m.chg", "a.xyz"}, plain = {"m.msh", "m.con", "m.chg", "b.xyz"};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        plain.insert(plain.end(), r.plain.begin(), r.plain.end());
        const std::string what = r.extra.front() + (r.extra.size() > 1 ? " " + r.extra.back() : "");
        const RunResult got = run_meshexport(f.d, args), want = run_meshexport(f.d, plain);
        ASSERT_EQ(want.status, 0) << what << want.out << want.err;
        EXPECT_EQ(got.status, 0) << what << got.out << got.err;
        EXPECT_TRUE(apptest::contains(got.out, " elevation at top of mesh :      10.00\n")) << what << got.out;
        EXPECT_EQ(f.xyz("a.xyz"), f.xyz("b.xyz")) << what;
        EXPECT_NE(f.xyz("a.xyz").back(), bare.back()) << what;
        for (const char* g : {"_res.grd", "_ip.grd", "_con.grd"})
            EXPECT_EQ(testutil::read_file(f.d.file(std::string("a") + g)),
                      testutil::read_file(f.d.file(std::string("b") + g)))
                << what << " " << g;
    }
}

// The demo, which names the samples by absolute paths, runs unchanged from a
// checkout whose path holds "-l", "-p" and a blank: the files it makes are
// those of the same run under relative names.
TEST(Meshexport, DemoRunsFromAPathHoldingOptionLetters) {
    namespace fs = std::filesystem;
    const std::vector<std::string> samples = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"};
    testutil::TempDir base, plain;
    const fs::path root = base.path() / "geo-lab my-projects";
    const fs::path work = root / "out -l -p";
    fs::create_directories(root / "samples" / "mesh");
    fs::create_directories(work);
    for (const std::string& s : samples) fs::copy_file(apptest::sample(s), root / "samples" / s);
    const std::string script = std::string(IPS_TEST_DATA) + "/../../scripts/demo/meshexport.sh";
    const std::string cmd = "cd " + apptest::shell_quote(work.string()) + " && bash " + apptest::shell_quote(script) +
                            " " + apptest::shell_quote(MESHEXPORT) + " " + apptest::shell_quote(root.string()) +
                            " > demo.txt 2>&1";
    ASSERT_EQ(testutil::run_shell(cmd).exit_status(), 0) << testutil::read_file((work / "demo.txt").string());

    apptest::copy_samples(plain, samples);
    const RunResult r =
        run_meshexport(plain, {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(apptest::contains(r.out, "elevation at top of mesh")) << r.out;
    for (const char* n : {"hill.xyz", "hill_res.grd", "hill_ip.grd", "hill_con.grd"})
        EXPECT_EQ(testutil::read_file((work / n).string()), testutil::read_file(plain.file(n))) << n;
    EXPECT_EQ(testutil::read_file((work / "meshexport.txt").string()), r.out);
}

TEST(Meshexport, NodesAmongTheDataHoldValues) {
    ExportFolder f;
    // The whole mesh: cell centres at x 5, 15, 25, 32.5, 37.5 and elevations
    // -2.5 to -17.5, on nodes of the 0.5 grid. The search radius is twice the
    // largest core cell width, 2 x 5: every gap between the data is within it
    // and bridged, so each node within the span of the XYZ points holds a
    // value in all three grids (the blanks lie outside it).
    const RunResult r = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "span", "-P0,0,0"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> x = f.xyz("span.xyz");
    ASSERT_EQ(x.size(), 21u);
    double x1 = 1e30, x2 = -1e30, y1 = 1e30, y2 = -1e30;
    for (std::size_t k = 1; k < x.size(); ++k) {
        const double px = std::stod(x[k].substr(0, 14)), py = std::stod(x[k].substr(14, 14));
        x1 = std::min(x1, px), x2 = std::max(x2, px), y1 = std::min(y1, py), y2 = std::max(y2, py);
    }
    ASSERT_LT(x1, x2);
    ASSERT_LT(y1, y2);
    for (const char* grid : {"span_res.grd", "span_ip.grd", "span_con.grd"}) {
        SCOPED_TRACE(grid);
        const std::string g = testutil::read_file(f.d.file(grid));
        ASSERT_GE(g.size(), 512u);
        std::int32_t nc = 0, nr = 0;
        double dx = 0, dy = 0, x0 = 0, y0 = 0;
        std::memcpy(&nc, g.data() + 8, 4);
        std::memcpy(&nr, g.data() + 12, 4);
        std::memcpy(&dx, g.data() + 20, 8);
        std::memcpy(&dy, g.data() + 28, 8);
        std::memcpy(&x0, g.data() + 36, 8);
        std::memcpy(&y0, g.data() + 44, 8);
        ASSERT_EQ(g.size(), 512u + 4u * static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr));
        int inside = 0, blank = 0;
        for (int row = 0; row < nr; ++row) {
            for (int col = 0; col < nc; ++col) {
                const double gx = x0 + col * dx, gy = y0 + row * dy;
                if (gx < x1 - 1e-3 || gx > x2 + 1e-3 || gy < y1 - 1e-3 || gy > y2 + 1e-3) continue;
                ++inside;
                float v = 0.0f;
                std::memcpy(&v, g.data() + 512 + (static_cast<std::size_t>(row) * nc + col) * 4, 4);
                if (v == -1.0E32f) ++blank;
            }
        }
        EXPECT_EQ(inside, 66 * 31);
        EXPECT_EQ(blank, 0);
    }
}

TEST(Meshexport, OutputNames) {
    ExportFolder f;
    std::filesystem::create_directory(f.d.file("run.2"));
    struct Row {
        const char* output;
        std::vector<std::string> made;
    } rows[] = {
        {"line5.xyz", {"line5.xyz", "line5_res.grd", "line5_ip.grd", "line5_con.grd"}},
        {"run.2/result", {"run.2/result.xyz", "run.2/result_res.grd", "run.2/result_con.grd"}},
    };
    for (const Row& r : rows) {
        const RunResult res = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", r.output});
        EXPECT_EQ(res.status, 0) << r.output << res.out;
        for (const std::string& n : r.made) EXPECT_TRUE(f.exists(n)) << n;
    }
    EXPECT_TRUE(f.no_point_file());
}

TEST(Meshexport, MessagesAndExitStatuses) {
    ExportFolder f;
    testutil::write_file(f.d.file("wx.con"), "4 4\n1 2 3 4\n");
    testutil::write_file(f.d.file("wz.chg"), "5 3\n1 2 3 4 5\n");
    testutil::write_file(f.d.file("air.con"), "5 4\n5*1e-8\n5*1e-8\n5*1e-8\n5*1e-8\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string tail;
    } rows[] = {
        // The name line shows the name's field of 132 characters.
        {"missing mesh", {"no.msh", "m.con", "m.chg", "o"}, 1,
         "  the specified mesh file does not exist\n" + name_line("no.msh", 132)},
        {"missing chargeabilities", {"m.msh", "m.con", "no.chg", "o"}, 1,
         "  the specified data file does not exist\n" + name_line("no.chg", 132)},
        {"missing topography", {"m.msh", "m.con", "m.chg", "o", "no.topo"}, 1,
         "  the specified topo mesh file does not exist\n" + name_line("no.topo", 132)},
        {"a missing name longer than its field is shown whole", {"m.msh", std::string(140, 'c'), "m.chg", "o"}, 1,
         "  the specified data file does not exist\n " + std::string(140, 'c') + "\n"},
        {"x count", {"m.msh", "wx.con", "m.chg", "o"}, 1, "  the number of x data does not agree with mesh file\n"},
        {"z count", {"m.msh", "m.con", "wz.chg", "o"}, 1, "  the number of z data does not agree with mesh file\n"},
        {"all air", {"m.msh", "air.con", "m.chg", "o"}, 1, "  The model does not contain any data\n"},
        {"-P leaving no cell", {"m.msh", "m.con", "m.chg", "o", "-P2,3,0"}, 1, "  range selected is invalid\n"},
    };
    for (const Row& r : rows) {
        const RunResult res = run_meshexport(f.d, r.args);
        EXPECT_EQ(res.status, r.status) << r.name << "\n" << res.out << res.err;
        EXPECT_TRUE(mesh_apps::ends_with(res.out, r.tail)) << r.name << "\n" << res.out;
        EXPECT_FALSE(f.exists("o.xyz")) << r.name;
    }
    RunResult res = run_meshexport(f.d, {"m.msh", "", "m.chg", "o"});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, " no file name supplied \n");
    res = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "o", "-P10,10"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("-P10,10"), std::string::npos) << res.err;
}

// A -P count too large for the mesh, the largest integer included, leaves
// no cell: both programs refuse the range, make nothing and end with status
// 1. A negative count asks for the padding found from the cell widths, as
// a run without -P finds it.
TEST(Meshexport, PaddingCountsInBothMeshPrograms) {
    const std::string MESHSLICE = apptest::program_path("meshslice");
    auto run_both = [&](const ExportFolder& f, const std::string& out, const std::vector<std::string>& extra) {
        std::vector<std::string> slice = {"m.msh", "m.con", out + "s.grd"}, exp = {"m.msh", "m.con", "m.chg", out};
        slice.insert(slice.end(), extra.begin(), extra.end());
        exp.insert(exp.end(), extra.begin(), extra.end());
        return std::pair{apptest::run(MESHSLICE, f.d, slice), run_meshexport(f.d, exp)};
    };
    for (const char* pads : {"-P2147483647,0,0", "-P0,2147483647,0", "-P0,0,2147483647",
                             "-p2147483647,2147483647,2147483647", "-P2147483646,0,0", "-P999999,0,0",
                             "-P0,0,999999", "-P-1,-1,2147483647"}) {
        ExportFolder f;
        const std::vector<std::string> before = apptest::names_in(f.d);
        const auto [slice, exp] = run_both(f, "o", {pads});
        for (const RunResult* r : {&slice, &exp}) {
            const char* which = r == &slice ? "meshslice " : "meshexport ";
            EXPECT_EQ(r->status, 1) << which << pads << "\n" << r->out << r->err;
            EXPECT_TRUE(mesh_apps::ends_with(r->out, "  range selected is invalid\n")) << which << pads << "\n" << r->out;
            EXPECT_EQ(r->err, "") << which << pads;
        }
        EXPECT_EQ(apptest::names_in(f.d), before) << pads;
    }
    for (const char* pads : {"-P-1,-1,-1", "-P-2147483648,-2147483648,-2147483648"}) {
        ExportFolder f;
        const auto [slice, exp] = run_both(f, "a", {pads});
        const auto [slice_bare, exp_bare] = run_both(f, "b", {});
        EXPECT_EQ(slice.status, 0) << pads << slice.out << slice.err;
        EXPECT_EQ(exp.status, 0) << pads << exp.out << exp.err;
        auto made = [](const std::string& stem) {
            return std::vector<std::string>{stem + "s.xyz", stem + "s.grd",     "Mesh_" + stem + "s.grd",
                                            stem + ".xyz",  stem + "_res.grd", stem + "_ip.grd",
                                            stem + "_con.grd"};
        };
        const std::vector<std::string> a = made("a"), b = made("b");
        for (std::size_t k = 0; k < a.size(); ++k) {
            const std::string got = testutil::read_file(f.d.file(a[k]));
            EXPECT_FALSE(got.empty()) << pads << " " << a[k];
            EXPECT_EQ(got, testutil::read_file(f.d.file(b[k]))) << pads << " " << a[k];
        }
    }
}

// The padding argument holds three counts, each one whole number, and
// nothing more, in both programs. One written with blanks or signs grids as
// its plain form does; any other is refused before anything is made: status
// 2, the message naming the argument on standard error, and the console of
// a refused count that is no integer.
TEST(Meshexport, PaddingArgumentsAcceptedAndRefusedInBothMeshPrograms) {
    const std::string MESHSLICE = apptest::program_path("meshslice");
    const auto run = [&](bool slice, const ExportFolder& f, const std::string& out, const std::string& pads) {
        return slice ? apptest::run(MESHSLICE, f.d, {"m.msh", "m.con", out + "s.grd", pads})
                     : run_meshexport(f.d, {"m.msh", "m.con", "m.chg", out, pads});
    };
    const auto made = [](bool slice, const std::string& stem) {
        return slice ? std::vector<std::string>{stem + "s.xyz", stem + "s.grd", "Mesh_" + stem + "s.grd"}
                     : std::vector<std::string>{stem + ".xyz", stem + "_res.grd", stem + "_ip.grd", stem + "_con.grd"};
    };
    const std::string more = "holds more than three counts";
    const std::string not_integer = "holds a count that is not an integer";
    const std::string range = " (a count lies between -2147483648 and 2147483647)";
    struct Case {
        const char* pads;
        const char* plain;  // accepted: the plain form it grids as
        std::string says;   // refused: why
    } cases[] = {
        {"-P 0, 0 ,1 ", "-P0,0,1", ""},
        {"-P+0,00,+1", "-P0,0,1", ""},
        {"-P0,0,0,1", nullptr, more},
        {"-P0,0,1,2", nullptr, more},
        {"-P0,0,1 2", nullptr, more},
        {"-P0 1,0,1", nullptr, more},
        {"-P0,0,1,", nullptr, more},
        {"-P0,0,1x", nullptr, not_integer},
        {"-P0,0,1/", nullptr, not_integer},
        {"-P0,0,2*1", nullptr, not_integer},
        {"-P2147483648,0,0", nullptr, "holds a count that is too large" + range},
        {"-P0,0,-2147483649", nullptr, "holds a count that is out of range" + range},
    };
    for (bool slice : {true, false}) {
        const std::string program = slice ? "meshslice" : "meshexport";
        ExportFolder refusals;
        const RunResult no_integer = run(slice, refusals, "o", "-P0,0,x");
        for (const Case& c : cases) {
            SCOPED_TRACE(program + " " + c.pads);
            ExportFolder f;
            const std::vector<std::string> before = apptest::names_in(f.d);
            const RunResult r = run(slice, f, "a", c.pads);
            if (c.plain) {
                const RunResult plain = run(slice, f, "b", c.plain);
                EXPECT_EQ(r.status, 0) << r.out << r.err;
                EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
                const std::vector<std::string> a = made(slice, "a"), b = made(slice, "b");
                for (std::size_t k = 0; k < a.size(); ++k) {
                    EXPECT_FALSE(testutil::read_file(f.d.file(a[k])).empty()) << a[k];
                    EXPECT_TRUE(testutil::read_file(f.d.file(a[k])) == testutil::read_file(f.d.file(b[k]))) << a[k];
                }
            } else {
                EXPECT_EQ(r.status, 2) << r.out;
                EXPECT_EQ(r.err, program + ": the padding argument \"" + c.pads + "\" " + c.says + "\n");
                EXPECT_EQ(r.out, no_integer.out);
                EXPECT_EQ(apptest::names_in(f.d), before);
            }
        }
    }
}

TEST(Meshexport, TopographyRefusedAsMeshsliceRefusesIt) {
    // A topography whose x values do not increase: both programs end with
    // the same lines and status, before anything is made; meshexport's
    // earlier outputs stay as they were.
    const std::string MESHSLICE = apptest::program_path("meshslice");
    for (const char* topo : {"3 100\n0 90\n20 91\n10 92\n", "2 100\n0 90\n0 91\n"}) {
        ExportFolder f;
        f.put("bad.topo", topo);
        for (const char* n : {"o.xyz", "o_res.grd", "o_ip.grd", "o_con.grd"}) f.put(n, "earlier\n");
        const auto before = apptest::folder_contents(f.d);
        const RunResult slice = apptest::run(MESHSLICE, f.d, {"m.msh", "m.con", "s.grd", "bad.topo"});
        EXPECT_EQ(apptest::folder_contents(f.d), before) << topo;
        const RunResult exp = run_meshexport(f.d, {"m.msh", "m.con", "m.chg", "o", "bad.topo"});
        EXPECT_EQ(apptest::folder_contents(f.d), before) << topo;
        EXPECT_EQ(slice.status, 1) << topo << slice.out;
        EXPECT_EQ(exp.status, slice.status) << topo << exp.out;
        const std::string refusal = "  error reading topo mesh data file \n bad.topo, line " +
                                    std::to_string(lines(topo).size()) + ": topo x values must increase\n";
        EXPECT_TRUE(mesh_apps::ends_with(slice.out, refusal)) << slice.out;
        EXPECT_TRUE(mesh_apps::ends_with(exp.out, refusal)) << exp.out;
        EXPECT_EQ(exp.err, slice.err);
    }
}

TEST(Meshexport, CellsCountedButNotWrittenAndEmptyWindows) {
    ExportFolder f;
    // 5.0E-7 lies above the air threshold (counted) but not above 1.0E-6
    // (not written).
    testutil::write_file(f.d.file("small.con"), "5 4\n1 2 3 5e-7 5\n6 7 8 9 10\n11 12 13 14 15\n16 17 18 19 20\n");
    RunResult r = run_meshexport(f.d, {"m.msh", "small.con", "m.chg", "s"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  number of data read :           20          20\n"), std::string::npos);
    EXPECT_EQ(f.xyz("s.xyz").size(), 8u);

    // A window wider than the core writes only core cells; the grids span it.
    r = run_meshexport(f.d, {}, "m.msh\nm.con\nm.chg\nwide.xyz\n\n0 40\n\n\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(f.xyz("wide.xyz").size(), 9u);
    const std::string head = testutil::read_file(f.d.file("wide_con.grd")).substr(0, 512);
    ASSERT_EQ(head.size(), 512u);
    double x0 = 1.0;
    std::memcpy(&x0, head.data() + 36, sizeof x0);
    EXPECT_EQ(x0, 0.0);

    // A window beside the core: no cell is written; the three grids are
    // attempted and reported.
    r = run_meshexport(f.d, {}, "m.msh\nm.con\nm.chg\nw.xyz\n\n0 25\n\n\n\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(f.xyz("w.xyz").size(), 1u);
    for (const char* g : {"w_res.grd", "w_ip.grd", "w_con.grd"}) {
        EXPECT_NE(r.out.find(std::string(") : ") + g), std::string::npos) << g << "\n" << r.out;
        EXPECT_FALSE(f.exists(g));
    }
    EXPECT_EQ(lines(r.out).back(), " not every grid was made");
}

}  // namespace

TEST(Meshexport, InputNamesTypedWithLeadingBlanksOpenTheFilesInBothMeshPrograms) {
    // The mesh programs' dialogue trims an input name as the other
    // dialogues do: "   hill.msh" opens hill.msh. Each program is run on
    // the sample with every input name typed plain ("@" dropped) and after
    // three blanks: the same console and the same files.
    struct Case {
        const char* program;
        std::string answers;  // "@" before an input name
    } cases[] = {
        {"meshslice", "@hill.msh\n@hill.con\nout.grd\n\n@hill.topo\n\n\n\n\n"},
        {"meshexport", "@hill.msh\n@hill.con\n@hill.chg\nout.xyz\n@hill.topo\n\n\n\n\n"},
    };
    auto typed = [](std::string answers, const std::string& before) {
        for (std::size_t at = answers.find('@'); at != std::string::npos; at = answers.find('@', at))
            answers.replace(at, 1, before);
        return answers;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        testutil::TempDir plain, blanks;
        for (const testutil::TempDir* d : {&plain, &blanks})
            apptest::copy_samples(*d, {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"});
        const RunResult want = apptest::run(apptest::program_path(c.program), plain, {}, typed(c.answers, ""));
        ASSERT_EQ(want.status, 0) << want.out << want.err;
        const RunResult got = apptest::run(apptest::program_path(c.program), blanks, {}, typed(c.answers, "   "));
        EXPECT_EQ(got.status, 0) << got.out << got.err;
        EXPECT_EQ(got.out, want.out);
        const auto made = apptest::files_of(blanks), expected = apptest::files_of(plain);
        EXPECT_EQ(apptest::names_in(blanks), apptest::names_in(plain));
        for (const auto& [name, content] : expected) {
            const auto it = made.find(name);
            EXPECT_TRUE(it != made.end() && it->second == content) << name << " differs";
        }
    }
}
