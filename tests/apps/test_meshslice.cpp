// meshslice end to end: usage text, command line, dialogue, messages and exit
// statuses, output names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/mesh_apps.hpp"

namespace {

using apptest::RunResult;

const std::string MESHSLICE = apptest::program_path("meshslice");

RunResult run_meshslice(const testutil::TempDir& d, const std::vector<std::string>& args,
                        const std::string& input = "") {
    return apptest::run(MESHSLICE, d, args, input);
}

using mesh_apps::lines;
using mesh_apps::missing_in_order;
using mesh_apps::name_line;

const std::vector<std::string> USAGE = {
    " This program reads UBC mesh and model files",
    " and converts it to a Geosoft grid file.",
    " ",
    "  Command line usage : ",
    "    meshslice mshfil modfil outgrid { -Pl,r,t,b -Iinvgrid topofil}",
    " ",
    "  mshfil  - UBC mesh file",
    "  modfil  - UBC model file",
    "  outgrd  - output grid file",
    " ",
    "  -P l,r,t,b  - number of padding cells on left, right and bottom ",
    "       (integers, comma separated, no blanks)",
    "  -I invgrid  - output grid containing the reciprocal of the model data",
    "  topofil - optional file containing the UBC topo data for the model",
    " ",
};

using mesh_apps::MODEL;

struct SliceFolder : mesh_apps::Folder {
    SliceFolder() {
        put("m.con", MODEL);
        put("m.mod", MODEL);
    }
};

TEST(Meshslice, UsageTextOnEveryRunAndBlankNames) {
    SliceFolder f;
    const RunResult r = run_meshslice(f.d, {});
    std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), USAGE.size());
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(USAGE.size())), USAGE);
    EXPECT_EQ(out.back(), " enter name of mesh file : ");
    EXPECT_EQ(r.err, " no file name supplied \n");
    EXPECT_EQ(r.status, 1);

    // Two arguments: the dialogue, which ignores them.
    const RunResult two = run_meshslice(f.d, {"m.msh", "m.con"}, "m.msh\n\n");
    EXPECT_NE(two.out.find(" enter name of data file : "), std::string::npos);
    EXPECT_EQ(two.err, " no file name supplied \n");
    EXPECT_EQ(two.status, 1);
}

TEST(Meshslice, CommandLineRunAndOutputNames) {
    SliceFolder f;
    const RunResult r = run_meshslice(f.d, {"m.msh", "m.con", "section", "-P0,0,0"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A name without an extension gets ".xyz"; no point file is left.
    EXPECT_TRUE(f.exists("section.xyz"));
    EXPECT_TRUE(f.exists("Mesh_section"));
    EXPECT_TRUE(f.exists("section"));
    EXPECT_TRUE(f.no_point_file());
    const std::vector<std::string> out = lines(r.out);
    const std::vector<std::string> tail(out.end() - 8, out.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "  writing output grid",
                        " ",
                        "  x range to output :   0.0000000E+00   40.00000    ",
                        "  number of x cells :            8",
                        "  z range to output :   -20.00000      0.0000000E+00",
                        "  number of z cells :            4",
                        "  minimum data value :    1.000000    ",
                        "  maximum data value :    20.00000    ",
                    }));
    // "Mesh_" goes before the file name, not before its directory.
    std::filesystem::create_directory(f.d.file("sub"));
    const RunResult s = run_meshslice(f.d, {"m.msh", "m.con", "sub/out.grd", "-P0,0,0", "-Isub/inv.grd"});
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    for (const char* n : {"sub/Mesh_out.grd", "sub/out.grd", "sub/out.xyz", "sub/Mesh_inv.grd", "sub/inv.grd"})
        EXPECT_TRUE(f.exists(n)) << n;
    EXPECT_NE(s.out.find("  writing inverted grid"), std::string::npos);

    // With a topography: its line, and the gridded section blanked above it.
    f.put("t.dat", "2 10\n0 5\n40 5\n");
    const RunResult t = run_meshslice(f.d, {"m.msh", "m.con", "top.grd", "-P0,0,0", "t.dat"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
    EXPECT_NE(t.out.find(" \n elevation at top of mesh :      10.00\n"), std::string::npos) << t.out;
    // Square cells of 5 from the section bottom at elevation -10 to its top
    // at 10: 9 columns, 5 rows. The ground lies at 5: the top row (10) is
    // above it and blank, the row at 0 holds values inside the profile.
    const std::string g = testutil::read_file(f.d.file("top.grd"));
    ASSERT_EQ(g.size(), 512u + 9u * 5u * 4u);
    auto node = [&](int col, int row) {
        float v = 0.0f;
        std::memcpy(&v, g.data() + 512 + (static_cast<std::size_t>(row) * 9 + static_cast<std::size_t>(col)) * 4, 4);
        return v;
    };
    for (int c = 0; c < 9; ++c) EXPECT_EQ(node(c, 4), -1.0E32f) << "above the ground, column " << c;
    for (int c = 1; c < 8; ++c) EXPECT_NE(node(c, 2), -1.0E32f) << "below the ground, column " << c;
}

TEST(Meshslice, DialogueInItsOrder) {
    SliceFolder f;
    testutil::write_file(f.d.file("taken.grd"), "x");
    const std::string answers =
        "nosuch.msh\n"   // missing: asked again
        "m.msh\n"
        "m.mod\n"        // no .con/.chg: the conductivity question
        "N\n"            // chargeabilities
        "taken.grd\n"    // exists: overwrite question
        "n\n"            // refused: asked again
        "out.grd\n"
        "out.grd\n"      // inverted name equal to the output name: refused
        "\n"             // no inverted grid
        "\n"             // no topography
        "\n"             // x range: default 30..40
        "5\n"            // x cell size
        "\n"             // z range: default 0..20
        "5\n";           // z cell size
    const RunResult r = run_meshslice(f.d, {}, answers);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string want =
        " enter name of mesh file :   that file does not exist, try again \n"
        " enter name of mesh file :            5\n";
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
    const std::vector<std::string> order = {
        " \n enter name of data file : ",
        " \n Does data file contain conductivity values: [y]",
        " \n enter name of output file : ",
        " that file already exists, overwrite [n] : ",
        " \n enter name of output file : ",
        " \n enter name of optional inverted output file : ",
        " that inverted file name must be differentto the standard output file name  \n"
        " enter name of optional inverted output file : ",
        " enter name of topo mesh file (blank if none): ",
        " \n enter desired x range [     30.00,     40.00] : ",
        " enter desired x cell size [      0.50] : ",
        " \n enter desired z range [      0.00,     20.00] : ",
        " enter desired z cell size [      2.50] : ",
        "  writing xyz data",
    };
    EXPECT_EQ(missing_in_order(r.out, order), "") << r.out;
    EXPECT_EQ(testutil::read_file(f.d.file("taken.grd")), "x");
    EXPECT_TRUE(f.exists("out.grd"));
    EXPECT_TRUE(f.exists("Mesh_out.grd"));
}

TEST(Meshslice, BlockGridCentresOnNodesTakeTheCellBefore) {
    SliceFolder f;
    // x 0..40 in cells of 20 and depth 0..20 in cells of 10: the column
    // centres 10 and 30 and the row centres 5 and 15 all lie on mesh nodes.
    // Each takes the cell on its left (above): mesh columns 1 and 3, depth
    // rows 1 and 3.
    const RunResult r = run_meshslice(f.d, {}, "m.msh\nm.con\no.grd\n\n\n0 40\n20\n\n10\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string g = testutil::read_file(f.d.file("Mesh_o.grd"));
    ASSERT_EQ(g.size(), 512u + 2u * 2u * 4u);
    std::vector<float> v(4);
    std::memcpy(v.data(), g.data() + 512, 16);
    // The bottom row first.
    EXPECT_EQ(v, (std::vector<float>{11.0f, 13.0f, 1.0f, 3.0f}));
}

TEST(Meshslice, MessagesAndExitStatuses) {
    SliceFolder f;
    testutil::write_file(f.d.file("rev.msh"), "2\n100 50 4\n60 1\n1\n0 4 2\n");
    testutil::write_file(f.d.file("short.msh"), "2\n0 10 1\n");
    testutil::write_file(f.d.file("wx.con"), "4 4\n1 2 3 4\n");
    testutil::write_file(f.d.file("wz.con"), "5 3\n1 2 3 4 5\n");
    testutil::write_file(f.d.file("cut.con"), "5 4\n1 2 3 4 5\n6 7 8\n");
    testutil::write_file(f.d.file("air.chg"), "5 4\n5*-1e30\n5*-1e30\n5*-1e30\n5*-1e30\n");
    testutil::write_file(f.d.file("one.dat"), "1 10\n0 10\n");
    // A ground along the section bottom (elevation 10 - 20) leaves a polygon
    // without area.
    testutil::write_file(f.d.file("flat.dat"), "2 10\n0 -10\n40 -10\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string tail;  // the end of standard output
    } rows[] = {
        // The name line shows the name's field of 80 characters.
        {"missing mesh", {"no.msh", "m.con", "o.grd"}, 1,
         "  the specified mesh file does not exist\n" + name_line("no.msh", 80)},
        {"blank mesh argument", {"", "m.con", "o.grd"}, 1,
         "  the specified mesh file does not exist\n" + name_line("", 80)},
        {"missing model", {"m.msh", "no.con", "o.grd"}, 1,
         "  the specified data file does not exist\n" + name_line("no.con", 80)},
        {"missing topography", {"m.msh", "m.con", "o.grd", "no.dat"}, 1,
         "  the specified topo mesh file does not exist\n" + name_line("no.dat", 80)},
        {"-I then a separate name: the name is a topography", {"m.msh", "m.con", "o.grd", "-I", "inv.grd"}, 1,
         "  the specified topo mesh file does not exist\n" + name_line("inv.grd", 80)},
        {"a missing name longer than its field is shown whole", {std::string(90, 'n'), "m.con", "o.grd"}, 1,
         "  the specified mesh file does not exist\n " + std::string(90, 'n') + "\n"},
        {"reversed segment", {"rev.msh", "m.con", "o.grd"}, 1,
         " x mesh incorrectly defined :     100.00     50.00     4\n"},
        {"x count", {"m.msh", "wx.con", "o.grd", "-P0,0,0"}, 1,
         "  the number of x data does not agree with mesh file\n"},
        {"z count", {"m.msh", "wz.con", "o.grd", "-P0,0,0"}, 1,
         "  the number of z data does not agree with mesh file\n"},
        {"no data", {"m.msh", "air.chg", "o.grd", "-P0,0,0"}, 1, " \n  mesh contains no data\n"},
        {"-P leaving no cell", {"m.msh", "m.con", "o.grd", "-P3,2,0"}, 1, "  range selected is invalid\n"},
        {"one topography point", {"m.msh", "m.con", "o.grd", "one.dat"}, 1, "needed\n"},
        {"topography without area", {"m.msh", "m.con", "o.grd", "flat.dat", "-P0,0,0"}, 1,
         " The topo could not be converted to a simple closed polygon\n"},
    };
    for (const Row& r : rows) {
        const RunResult res = run_meshslice(f.d, r.args);
        EXPECT_EQ(res.status, r.status) << r.name << "\n" << res.out << res.err;
        EXPECT_TRUE(mesh_apps::ends_with(res.out, r.tail)) << r.name << "\n" << res.out;
        // Only the polygon is made after the XYZ file.
        EXPECT_EQ(f.exists("o.xyz"), r.tail.find("polygon") != std::string::npos) << r.name;
        EXPECT_FALSE(f.exists("o.grd")) << r.name;
    }
    // A model that ends early: the message, then where (status 2).
    RunResult res = run_meshslice(f.d, {"m.msh", "cut.con", "o.grd", "-P0,0,0"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.out.find("  error reading mesh data file \n"), std::string::npos) << res.out;
    EXPECT_NE(res.err.find("cut.con: end of file during a free-format read (after line 3)"), std::string::npos)
        << res.err;
    // A mesh file that ends where a record must stand, a -P argument that
    // cannot be read: run-time errors naming the file or argument.
    res = run_meshslice(f.d, {"short.msh", "m.con", "o.grd"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("short.msh"), std::string::npos) << res.err;
    res = run_meshslice(f.d, {"m.msh", "m.con", "o.grd", "-P10,10"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("-P10,10"), std::string::npos) << res.err;
}

TEST(Meshslice, FailedGridIsReportedAndAnEarlierGridStays) {
    SliceFolder f;
    testutil::write_file(f.d.file("o.grd"), "an older grid");
    // Chargeabilities that are all negative: the block grid shows them, but
    // the point file holds no point, so the gridder can make no grid.
    testutil::write_file(f.d.file("neg.chg"), "5 4\n5*-0.5\n5*-0.5\n5*-0.5\n5*-0.5\n");
    const RunResult r = run_meshslice(f.d, {"m.msh", "neg.chg", "o.grd", "-P0,0,0"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(" grid not made (gridder status -"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(") : o.grd\n"), std::string::npos) << r.out;
    EXPECT_EQ(lines(r.out).back(), " not every grid was made");
    // The grid not made leaves the user's file of that name as it was.
    EXPECT_EQ(testutil::read_file(f.d.file("o.grd")), "an older grid");
    EXPECT_TRUE(f.exists("Mesh_o.grd"));
    EXPECT_EQ(testutil::read_file(f.d.file("o.xyz")), "");
}

// A topography whose top stands so high above the section (1E10) that the
// rows from the multiple of the cell below the section cannot be counted:
// the section grid is not made, the run says so, ends with the closing line
// and status 1, and a grid of that name from an earlier run stays as it
// was. The block grid and the XYZ file are made.
TEST(Meshslice, ASectionGridWhoseSizeCannotBeRepresentedIsNotMade) {
    testutil::TempDir d;
    apptest::copy_samples(d, {"mesh/hill.msh", "mesh/hill.con"});
    const std::string topo = testutil::read_file(apptest::sample("mesh/hill.topo"));
    testutil::write_file(d.file("high.topo"), "89 1E10" + topo.substr(topo.find('\n')));
    testutil::write_file(d.file("con.grd"), "an older grid");
    const RunResult r = run_meshslice(d, {"hill.msh", "hill.con", "con.grd", "high.topo"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out;
    EXPECT_EQ(std::vector<std::string>(out.end() - 2, out.end()),
              (std::vector<std::string>{" grid not made, its size cannot be represented : con.grd",
                                        " not every grid was made"}));
    EXPECT_EQ(testutil::read_file(d.file("con.grd")), "an older grid");
    EXPECT_EQ(apptest::names_in(d), (std::vector<std::string>{"Mesh_con.grd", "con.grd", "con.xyz", "high.topo",
                                                              "hill.con", "hill.msh"}));
}

TEST(Meshslice, BlockGridTooLargeForMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    SliceFolder f;
    // An x cell size of 1e-7 over the core 30..40: 1e8 block-grid columns,
    // more than the 600 MB of address space the run is given can index.
    const RunResult r =
        apptest::run(MESHSLICE, f.d, {}, "m.msh\nm.con\no.grd\n\n\n\n1e-7\n\n20\n", "ulimit -v 600000;");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(mesh_apps::ends_with(r.out, " not enough memory for a block grid of 100000000 columns : Mesh_o.grd\n"))
        << r.out;
    EXPECT_FALSE(f.exists("Mesh_o.grd"));
    EXPECT_FALSE(f.exists("o.grd"));
    EXPECT_TRUE(f.no_point_file());
#endif
}

TEST(Meshslice, ConductivityFlagFromTheModelName) {
    SliceFolder f;
    testutil::write_file(f.d.file("run.chg.txt"), MODEL);
    // A chargeability name asks nothing; the .con question is asked for .mod.
    const RunResult r = run_meshslice(f.d, {}, "m.msh\nrun.chg.txt\no.grd\n\n\n\n5\n\n5\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("conductivity values"), std::string::npos);
    const RunResult c = run_meshslice(f.d, {"m.msh", "m.mod", "p.grd", "-P0,0,0"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out.find("conductivity values"), std::string::npos);
}

}  // namespace
