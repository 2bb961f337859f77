// Empty values in strictly read files, end to end: a comma with nothing
// before it since the last comma (",,", ", ,", a leading ",") is refused as
// a value that cannot be read is, in every program and file read strictly
// (status 2 naming the file and line; status 1 with the IPM and IPD
// messages of ipmslice and ipmtrans), and nothing is made; a value that
// cannot be read is named alike in the mesh files' segment lines and the
// observation files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/mesh_apps.hpp"
#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

using apptest::with_line;

std::string sample_text(const std::string& rel) { return testutil::read_file(apptest::sample(rel)); }

// The tiny mesh's model (5 x 4 cells) with its first row given.
std::string tiny_model(const std::string& first_row) {
    return "5 4\n" + first_row + "\n6 7 8 9 10\n11 12 13 14 15\n16 17 18 19 20\n";
}

const std::string IPM_COMMAS = ",,,,,,,,,,,,,,";

}  // namespace

TEST(EmptyValues, EveryStrictlyReadFileRefusesThemAndMakesNothing) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        int status;
        std::string said;  // on standard output or standard error
        std::vector<std::string> not_made;
    };
    const std::string con = sample_text("mesh/hill.con");
    const std::string ipm = sample_text("ipm/line1.ipm");
    const std::string ipm_ip = sample_text("ipm/line1ip.ipm");
    const std::string ipd = sample_text("ipm/line1.ipd");
    const std::string ipd_ip = sample_text("ipm/line1ip.ipd");
    const Case cases[] = {
        // Mesh, model and topography files (status 2).
        {"meshtrans model row", "meshtrans",
         {{"m.msh", mesh_apps::MESH}, {"m.con", tiny_model("0.1,,0.2 0.3 0.4 0.5")}}, {"m.msh", "m.con", "o.con"}, 2,
         "m.con, line 2: empty value before the comma at column 5", {"o.con"}},
        {"meshtrans mesh segment", "meshtrans",
         {{"m.msh", "5\n0 10 1\n20,,1\n30 1\n35 1\n40 1\n1\n0 20 4\n"}, {"m.con", mesh_apps::MODEL}},
         {"m.msh", "m.con", "o.con"}, 2, "m.msh, line 3: empty value before the comma at column 4", {"o.con"}},
        {"meshslice mesh segment", "meshslice",
         {{"hill.msh", with_line(sample_text("mesh/hill.msh"), 3, "-600,,2")}, {"hill.con", con}},
         {"hill.msh", "hill.con", "h.grd"}, 2, "hill.msh, line 3: empty value before the comma at column 6",
         {"h.grd", "Mesh_h.grd", "h.xyz"}},
        {"meshtrans topography point", "meshtrans",
         {{"m.msh", mesh_apps::MESH}, {"m.con", mesh_apps::MODEL}, {"m.topo", "2 100\n0 , , 100\n50 100\n"}},
         {"m.msh", "m.con", "o.con", "m.topo"}, 2, "m.topo, line 2: empty value before the comma at column 5",
         {"o.con"}},
        {"meshslice model, leading comma", "meshslice",
         {{"hill.msh", sample_text("mesh/hill.msh")}, {"hill.con", with_line(con, 2, "," + apptest::split_lines(con)[1])}},
         {"hill.msh", "hill.con", "h.grd"}, 2, "hill.con, line 2: empty value before the comma at column 1",
         {"h.grd", "Mesh_h.grd", "h.xyz"}},
        {"meshexport chargeability model", "meshexport",
         {{"hill.msh", sample_text("mesh/hill.msh")}, {"hill.con", con},
          {"hill.chg", with_line(sample_text("mesh/hill.chg"), 3, "1,,2")}},
         {"hill.msh", "hill.con", "hill.chg", "out"}, 2, "hill.chg, line 3: empty value before the comma at column 3",
         {"out.xyz", "out_res.grd"}},
        // IPM files (status 1, their own message) and IPD files.
        {"ipmslice line of commas", "ipmslice", {{"line1.ipm", with_line(ipm, 50, IPM_COMMAS)}}, {"line1.ipm"}, 1,
         "line 50 of line1.ipm holds an empty value before the comma at column 1",
         {"line1.xyz", "line1.crd", "line1rs_inv.grd"}},
        {"ipmslice first data line", "ipmslice", {{"line1.ipm", with_line(ipm, 3, "0.0 1000.0,,5000.0")}},
         {"line1.ipm"}, 1, "line 3 of line1.ipm holds an empty value before the comma at column 12",
         {"line1.xyz", "line1rs_inv.grd"}},
        {"ipmtrans model", "ipmtrans", {{"line1.ipm", with_line(ipm, 20, IPM_COMMAS)}}, {"line1.ipm", "log.ipm"}, 1,
         "line 20 of line1.ipm holds an empty value before the comma at column 1", {"log.ipm"}},
        {"ipmtrans data file", "ipmtrans",
         {{"line1.ipm", ipm}, {"line1ip.ipm", ipm_ip}, {"line1.ipd", ipd},
          {"line1ip.ipd", with_line(ipd_ip, 4, "  75.0 -25.0 100.0 150.0 0.0 50.0 149.99 3.00 4.00,,0.50 146.99 3.80")}},
         {"line1.ipm", "line1ip.ipm", "m.ipm"}, 1, "line1ip.ipd, line 4: empty value before the comma at column 52",
         {"m.ipm", "m.ipd"}},
        {"ipdgrids data line", "ipdgrids",
         {{"line1.ipd", with_line(sample_text("ipd/line1.ipd"), 6, " ,37.5 -25.0 50 75 0 25 100 3 5 0.5 103 6")}},
         {"line1"}, 2, "line1.ipd, line 6: empty value before the comma at column 2", {"line1.out", "line1ors.grd"}},
        // obsadjust's observation files (status 2).
        {"obsadjust observation line", "obsadjust",
         {{"local.obs", with_line(sample_text("obsadjust/local.obs"), 3, "1100.0,,2000.0 352.0 2.1724")}},
         {"local.obs", "+", "1", "o.obs", "1", "0"}, 2, "local.obs, line 3: empty value before the comma at column 8",
         {"o.obs"}},
        {"obsadjust magnetic first header line", "obsadjust",
         {{"mag.obs", with_line(sample_text("obsadjust/mag.obs"), 1, "60.0,,10.0,55000.0")}},
         {"mag.obs", "+", "1", "o.obs", "1", "0"}, 2, "mag.obs, line 1: the first line holds an empty value",
         {"o.obs"}},
        {"obsadjust magnetic second header line", "obsadjust",
         {{"mag.obs", sample_text("obsadjust/mag.obs")},
          {"reg.obs", with_line(sample_text("obsadjust/mag.obs"), 2, "60.0,,1")}},
         {"mag.obs", "+", "reg.obs", "o.obs", "1", "0"}, 2, "reg.obs, line 2: the second header line cannot be read",
         {"o.obs"}},
        {"obsadjust gravity count", "obsadjust", {{"local.obs", with_line(sample_text("obsadjust/local.obs"), 1, ",30")}},
         {"local.obs", "-", "reg_grav.obs", "o.obs", "1", "0"}, 2,
         "local.obs, line 1: the number of observations cannot be read", {"o.obs"}},
        // polymask's parameter file and isoline's level list (status 2).
        {"polymask parameters", "polymask",
         {{"p.inp", with_line(sample_text("polymask/inside.inp"), 2, "2,2,,1,2,3")},
          {"points.dat", sample_text("polymask/points.dat")}, {"area.pol", sample_text("polymask/area.pol")}},
         {"p.inp", "o.dat"}, 2, "p.inp, line 2: empty value before the comma at column 5", {"o.dat"}},
        {"isoline level", "isoline",
         {{"a.grd", sample_text("isoline/anomaly.grd")}, {"lev.txt", "2\n5.0\n , 6.5\n"}}, {"a.grd", "lev.txt", "o.cnt"},
         2, "lev.txt, line 3: empty value before the comma at column 2", {"o.cnt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        for (const auto& [name, text] : c.files) testutil::write_file(dir.file(name), text);
        if (std::string(c.program) == "obsadjust")
            testutil::write_file(dir.file("reg_grav.obs"), sample_text("obsadjust/regional_grav.obs"));
        const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out + r.err, c.said)) << r.out << r.err;
        for (const std::string& n : c.not_made) EXPECT_FALSE(std::filesystem::exists(dir.file(n))) << n;
    }
}

// A value that cannot be read in a mesh file's segment line (meshslice reads
// one record a line) or in an observation line is named as in every other
// strictly read file, by the one decoder: the file, the line and the text
// that is not a number, status 2, after the program's own lines.
TEST(EmptyValues, MeshSegmentsAndObservationsNameTheValueThatCannotBeRead) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string last_out;  // the program's last line on standard output
        std::string err;
    };
    const std::string local = sample_text("obsadjust/local.obs");
    const std::string regional = sample_text("obsadjust/regional_grav.obs");
    const Case cases[] = {
        {"meshslice segment", "meshslice",
         {{"hill.msh", with_line(sample_text("mesh/hill.msh"), 3, "-600 2x")}, {"hill.con", sample_text("mesh/hill.con")}},
         {"hill.msh", "hill.con", "h.grd"}, "-600 2x" + std::string(53, ' '),
         "meshslice: hill.msh, line 3: cannot read \"2x\" as an integer\n"},
        {"obsadjust local observation", "obsadjust",
         {{"local.obs", with_line(local, 3, "    1100.0    2000.0     352.0      2x    0.0200")}},
         {"local.obs", "+", "1", "o.obs", "1", "0"}, "  error reading data file on line :            2",
         "obsadjust: local.obs, line 3: cannot read \"2x\" as a real number\n"},
        {"obsadjust regional observation", "obsadjust",
         {{"local.obs", local}, {"reg_grav.obs", with_line(regional, 4, "    1200.0    2000.0     354.0      2x")}},
         {"local.obs", "-", "reg_grav.obs", "o.obs", "1", "0"}, "  error reading data file on line :            3",
         "obsadjust: reg_grav.obs, line 4: cannot read \"2x\" as a real number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        for (const auto& [name, text] : c.files) testutil::write_file(dir.file(name), text);
        const std::vector<std::string> before = apptest::names_in(dir);
        const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        const std::vector<std::string> out = apptest::split_lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.last_out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(apptest::names_in(dir), before);
    }
}
