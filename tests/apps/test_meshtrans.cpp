// meshtrans end to end: banner, arguments and dialogue, the checks in their
// order, the threshold and shift cases, the model writer's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/mesh_apps.hpp"

namespace {

using apptest::RunResult;
using mesh_apps::lines;

// Resolved once, when the test binary starts; every run below starts this same program.
const std::string MESHTRANS = apptest::program_path("meshtrans");

// With the default empty input, stdin holds no answers, so any run that reaches a prompt reads end
// of input.
RunResult run_meshtrans(const testutil::TempDir& d, const std::vector<std::string>& args,
                        const std::string& input = "") {
    return apptest::run(MESHTRANS, d, args, input);
}

// The whole stdout of a three-argument run, line by line; a change to any space here fails the
// banner check.
const std::vector<std::string> MESHTRANS_BANNER = {
    " ",
    " ",
    "                 ********************************************",
    "                 *                                          *",
    "                 *               MESHTRANS                  *",
    "                 *                                          *",
    "                 *  This program reads a UBC conductivity   *",
    "                 *   model and applies a log transform to   *",
    "                 *  the resistivity for the Quorin process  *",
    "                 *                                          *",
    "                 *             October,   2003              *",
    "                 *                                          *",
    "                 *                                          *",
    "                 ********************************************",
    " ",
    " ",
};

// A model of the tiny mesh (5 x 4 cells).
std::string model(const std::vector<std::string>& rows) {
    // The header "5 4" gives the cell counts of the tiny mesh, and each string becomes one line,
    // so rows may use the repeat form "5*0.1".
    std::string s = "5 4\n";
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

TEST(Meshtrans, BannerArgumentsAndDialogue) {
    mesh_apps::Folder f;
    f.put("m.con", mesh_apps::MODEL);
    // Three arguments: no question, no topography.
    RunResult r = run_meshtrans(f.d, {"m.msh", "m.con", "o.con"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // With all names on the command line nothing is asked, so stdout holds the banner and nothing
    // else.
    EXPECT_EQ(lines(r.out), MESHTRANS_BANNER);
    EXPECT_TRUE(f.exists("o.con"));
    // Two or five arguments: all four names asked for; a blank topography
    // answer means none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"a", "b", "c", "d", "e"}}) {
        // Two and five arguments are both counts that trigger the dialogue, so the names "a" to
        // "e" are never opened; the four stdin lines answer mesh, model, output and a blank
        // topography.
        std::filesystem::remove(f.d.file("d.con"));  // an existing one would be asked about
        r = run_meshtrans(f.d, args, "m.msh\nm.con\nd.con\n\n");
        EXPECT_EQ(r.status, 0) << r.out;
        // The prompts end without a newline and the answers come from stdin unechoed, so all four
        // prompts run together as one string.
        EXPECT_NE(r.out.find(" enter the name of the UBC mesh file:  enter the name of the UBC con model file: "
                             " enter the name of output log con model file:  enter the name of (optional) topo "
                             "file: "),
                  std::string::npos)
            << r.out;
        // The blank topography answer must give the same model as the three-argument run, byte for
        // byte.
        EXPECT_EQ(testutil::read_file(f.d.file("d.con")), testutil::read_file(f.d.file("o.con")));
    }
    // A name longer than 80 characters is taken whole.
    const std::string longname = std::string(96, 'n') + ".con";
    f.put(longname, mesh_apps::MODEL);
    // No arguments at all also starts the dialogue, and the long name is given as the second
    // answer.
    r = run_meshtrans(f.d, {}, "m.msh\n" + longname + "\nlong.con\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(testutil::read_file(f.d.file("long.con")), testutil::read_file(f.d.file("o.con")));

    // Only two answers are given and the second is blank, so the run stops at the model name with
    // status 1.
    r = run_meshtrans(f.d, {}, "m.msh\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(mesh_apps::ends_with(r.out, "file:   no file name supplied \n")) << r.out;
}

TEST(Meshtrans, ChecksInTheirOrderAndRefusals) {
    mesh_apps::Folder f;
    f.put("m.con", mesh_apps::MODEL);
    // Counts of 6 by 5 are one more than the 5 by 4 cells each way, and are refused as disagreeing
    // with the mesh.
    f.put("nodes.con", "6 5\n6*1\n6*1\n6*1\n6*1\n6*1\n");
    f.put("thin.msh", "1\n0 10 1\n1\n0 40 40\n");
    // Counts of 1 by 40 trip the check on counts below 2, before any agreement with the mesh is
    // looked at.
    f.put("thin.con", "1 40\n40*1\n");
    f.put("bad.msh", "1\n0 10\n");
    f.put("words.con", "five four\n");
    f.put("short.con", "5 4\n1 2 3 4 5\n");
    // Topography files whose first number is the point count: 0, negative, more points than lines,
    // x values 0, 20, 10 that fall back, and x 0 given twice.
    f.put("t0.dat", "0 10\n");
    f.put("tneg.dat", "-2 10\n0 10\n");
    f.put("tlong.dat", "3 10\n0 10\n40 10\n");
    f.put("tdown.dat", "3 100\n0 90\n20 91\n10 92\n");
    f.put("tsame.dat", "2 100\n0 90\n0 91\n");
    // One refusal case: the arguments, the text stdout must end with, and an optional stderr text
    // that also selects status 2 instead of 1.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string tail;
        // A file that cannot be read or a number that cannot be decoded:
        // status 2 and a diagnostic naming the file and the line.
        std::string diagnostic = "";
    } rows[] = {
        {"blank mesh name", {"", "m.con", "o.con"}, "  No mesh file has been specified\n"},
        {"missing mesh before a blank model name", {"no.msh", "", "o.con"},
         "  The specified mesh file does not exist\n"},
        {"blank model name", {"m.msh", "", "o.con"}, "  No input model file has been specified\n"},
        {"missing model", {"m.msh", "no.con", "o.con"}, "  The specified input model file does not exist\n"},
        {"missing topography", {"m.msh", "m.con", "o.con", "no.dat"}, "  The specified topo file does not exist\n"},
        {"mesh ends inside a record", {"bad.msh", "m.con", "o.con"}, "",
         "bad.msh: end of file where mesh record 2 must stand (after line 2)"},
        {"counts below 2", {"thin.msh", "thin.con", "o.con"}, "  The model file is not valid\n"},
        {"counts of the nodes", {"m.msh", "nodes.con", "o.con"},
         "  The model file does not agree with the mesh file\n"},
        {"counts not numbers", {"m.msh", "words.con", "o.con"}, "  error reading mesh data file \n",
         "words.con, line 1: cannot read \"five\" as an integer"},
        {"topography count 0", {"m.msh", "m.con", "o.con", "t0.dat"}, "needed\n"},
        {"topography count negative", {"m.msh", "m.con", "o.con", "tneg.dat"}, "needed\n"},
        {"topography count beyond the lines", {"m.msh", "m.con", "o.con", "tlong.dat"},
         "  error reading topo mesh data file \n", "tlong.dat, line 3: the file ends before point 3 of 3"},
        {"model ends early", {"m.msh", "short.con", "o.con"}, "  error reading mesh data file \n", "short.con"},
        // Refused as meshslice and meshexport refuse it.
        {"topography x values that decrease", {"m.msh", "m.con", "o.con", "tdown.dat"},
         "  error reading topo mesh data file \n tdown.dat, line 4: topo x values must increase\n"},
        {"topography x values that repeat", {"m.msh", "m.con", "o.con", "tsame.dat"},
         "  error reading topo mesh data file \n tsame.dat, line 3: topo x values must increase\n"},
    };
    // Each case runs without stdin answers, in a fresh folder where o.con has never been written.
    for (const Row& r : rows) {
        const RunResult res = run_meshtrans(f.d, r.args);
        EXPECT_EQ(res.status, r.diagnostic.empty() ? 1 : 2) << r.name << "\n" << res.out << res.err;
        EXPECT_TRUE(mesh_apps::ends_with(res.out, r.tail)) << r.name << "\n" << res.out;
        if (!r.diagnostic.empty()) {
            // The diagnostic is searched for, not compared, so stderr may hold more text around
            // it.
            EXPECT_NE(res.err.find(r.diagnostic), std::string::npos) << r.name << res.err;
        }
        // A refusal at any of these checks must leave no output model behind.
        EXPECT_FALSE(f.exists("o.con")) << r.name;
    }
    // The count-0 case is checked only by its tail "needed" in the table, so this run also
    // requires the general topography error earlier in stdout.
    const RunResult topo = run_meshtrans(f.d, {"m.msh", "m.con", "o.con", "t0.dat"});
    EXPECT_NE(topo.out.find("  error reading topo mesh data file \n"), std::string::npos) << topo.out;
}

TEST(Meshtrans, ThresholdShiftAndLayout) {
    mesh_apps::Folder f;
    f.put("flat.dat", "2 100\n0 95\n40 95\n");   // top cells end at 95: on the ground, not above
    f.put("low.dat", "2 100\n0 50\n40 50\n");    // the ground below the top cells
    f.put("high.dat", "2 100\n0 150\n40 150\n"); // above the whole mesh
    // One transform case: the model rows, an optional topography file (null means three arguments)
    // and the expected first output row.
    struct Row {
        const char* name;
        std::vector<std::string> rows;
        const char* topo;
        std::string first_row;  // the output's first row of values
    } rows[] = {
        {"largest conductivity 0.5: no shift",
         {"0.5 0.25 0.1 0.1 0.1", "5*0.1", "5*0.1", "5*0.1"}, nullptr,
         "  3.32193E+00  1.66096E+00  1.00000E+00  1.00000E+00  1.00000E+00"},
        {"a conductivity of 10: shift 0.925",
         {"10 0.1 0.1 0.1 0.1", "5*0.1", "5*0.1", "5*0.1"}, nullptr,
         "  9.32501E+01  9.63000E-01  9.63000E-01  9.63000E-01  9.63000E-01"},
        {"smallest resistivity exactly 1.025: no shift",
         {"0.975609756 0.1 0.1 0.1 0.1", "5*0.1", "5*0.1", "5*0.1"}, nullptr,
         "  9.32500E+01  1.00000E+00  1.00000E+00  1.00000E+00  1.00000E+00"},
        {"no cell above the threshold: values kept",
         {"1e-8 -1 0 1e-9 1e-8", "5*1e-8", "5*1e-8", "5*1e-8"}, nullptr,
         "  1.00000E-08 -1.00000E+00  0.00000E+00  1.00000E-09  1.00000E-08"},
        {"air cells of 1e-8 above the ground keep it",
         {"1e-8 1e-8 1e-8 1e-8 1e-8", "5*0.1", "5*0.1", "5*0.1"}, "low.dat",
         "  1.00000E-08  1.00000E-08  1.00000E-08  1.00000E-08  1.00000E-08"},
        {"no column above the ground: threshold 0, 1e-8 transformed",
         {"1e-8 1e-8 1e-8 1e-8 1e-8", "5*0.1", "5*0.1", "5*0.1"}, "flat.dat",
         "  1.25000E-01  1.25000E-01  1.25000E-01  1.25000E-01  1.25000E-01"},
        {"topography above the whole mesh: threshold 0",
         {"1e-8 1e-8 1e-8 1e-8 1e-8", "5*0.1", "5*0.1", "5*0.1"}, "high.dat",
         "  1.25000E-01  1.25000E-01  1.25000E-01  1.25000E-01  1.25000E-01"},
        // Threshold -1 (the first column's top cell lies above the ground):
        // -0.5 is above it, its resistivity -2 is the smallest, the shift
        // 1.025 + 2 = 3.025 brings it to 1.025: 1 / log10(1.025); 0.1 becomes
        // 1 / log10(10 + 3.025).
        {"a negative conductivity above a negative threshold is transformed",
         {"-1 -0.5 0.1 0.1 0.1", "5*0.1", "5*0.1", "5*0.1"}, "low.dat",
         " -1.00000E+00  9.32496E+01  8.97040E-01  8.97040E-01  8.97040E-01"},
    };
    // Every case rewrites in.con, so no case sees the model of the one before.
    for (const Row& r : rows) {
        f.put("in.con", model(r.rows));
        std::vector<std::string> args = {"m.msh", "in.con", "o.con"};
        if (r.topo) args.push_back(r.topo);
        const RunResult res = run_meshtrans(f.d, args);
        EXPECT_EQ(res.status, 0) << r.name << res.out;
        const std::vector<std::string> out = f.text_lines("o.con");
        // The header line plus four rows of five values, one line each.
        ASSERT_EQ(out.size(), 5u) << r.name;
        // The counts come back as two integers, each right-aligned in a 12-wide field.
        EXPECT_EQ(out[0], "           5           4") << r.name;
        // Worked case: conductivity 0.5 is resistivity 2, not below 1.025, so there is no shift,
        // and 1 / log10(2) = 3.32193. With conductivity 10, resistivity 0.1 is shifted by 1.025 -
        // 0.1 = 0.925 to 1.025, so 1 / log10(1.025) = 93.25, and 0.1 becomes 1 / log10(10.925) =
        // 0.963.
        EXPECT_EQ(out[1], r.first_row) << r.name;
    }
    // A conductivity of zero above the threshold has no resistivity to
    // shift: refused, naming the cell, and no output.
    for (const char* zero : {"0", "-0"}) {
        // The first cell at -1 lies above low.dat's ground, which makes -1 the threshold, so the
        // zero in the third column of the first row is above it.
        f.put("zero.con", model({std::string("-1 0.1 ") + zero + " 0.1 0.1", "5*0.1", "5*0.1", "5*0.1"}));
        const RunResult res = run_meshtrans(f.d, {"m.msh", "zero.con", "z.con", "low.dat"});
        EXPECT_EQ(res.status, 1) << zero << res.out;
        // The cell is named by column then row, followed by the model file's name.
        EXPECT_NE(res.out.find(" of cell 3, 1 of zero.con"), std::string::npos) << res.out;
        EXPECT_FALSE(f.exists("z.con")) << zero;
    }

    // Twelve values a row: lines of 5, 5 and 2.
    f.put("wide.msh", "1\n0 12 12\n1\n0 2 2\n");
    // Conductivity 0.25 is resistivity 4 and needs no shift, so every value is 1 / log10(4) =
    // 1.66096.
    f.put("wide.con", "12 2\n12*0.25\n12*0.25\n");
    const RunResult res = run_meshtrans(f.d, {"wide.msh", "wide.con", "w.con"});
    EXPECT_EQ(res.status, 0);
    const std::vector<std::string> out = f.text_lines("w.con");
    // Header plus 2 rows times 3 lines of 5, 5 and 2 values.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[3], "  1.66096E+00  1.66096E+00");
    EXPECT_EQ(out[6], out[3]);
}

}  // namespace
