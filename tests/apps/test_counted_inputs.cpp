// Counted inputs end to end: a mesh, model or topography file, an
// observation file of obsadjust or a layout-A observation file of obsmerge
// holding what its counts say is read as before, blank and comment lines
// after its last value included; one whose lines are out of step with its
// counts (a line repeated or lost, a row or block after the last) is
// refused, naming the file and the line, and the run makes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

// The sample's text with its line K (1-based) repeated, as sed 'Kp' does.
std::string counted_repeat(const std::string& rel, std::size_t k) {
    const std::vector<std::string> l = apptest::split_lines(testutil::read_file(apptest::sample(rel)));
    std::string s;
    for (std::size_t i = 0; i < l.size(); ++i) s += l[i] + "\n" + (i + 1 == k ? l[i] + "\n" : "");
    return s;
}

// The sample's text without its line K, as sed 'Kd' does.
std::string counted_drop(const std::string& rel, std::size_t k) {
    const std::vector<std::string> l = apptest::split_lines(testutil::read_file(apptest::sample(rel)));
    std::string s;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (i + 1 != k) s += l[i] + "\n";
    return s;
}

// The sample's text followed by TAIL.
std::string counted_plus(const std::string& rel, const std::string& tail) {
    return testutil::read_file(apptest::sample(rel)) + tail;
}

// The sample's lines FIRST to LAST (1-based).
std::string counted_lines(const std::string& rel, std::size_t first, std::size_t last) {
    const std::vector<std::string> l = apptest::split_lines(testutil::read_file(apptest::sample(rel)));
    std::string s;
    for (std::size_t i = first; i <= last; ++i) s += l.at(i - 1) + "\n";
    return s;
}

const std::vector<std::string> MESH_SAMPLES = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"};
const std::vector<std::string> OBS_SAMPLES = {"obsadjust/local.obs", "obsadjust/regional_grav.obs",
                                              "obsadjust/mag.obs"};
const std::vector<std::string> SURVEY_SAMPLES = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                                 "survey/ipmod.pre"};

}  // namespace

TEST(CountedInputs, OutOfStepWithItsCountsIsRefusedNamingTheLineAndNothingIsMade) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> samples;
        std::string file, text;  // the input made from a sample
        std::vector<std::string> args;
        int status;
        std::string out_line;  // a line of standard output
        std::string err;       // standard error, whole
    };
    const std::string model_error = "  error reading mesh data file ";
    const std::string topo_error = "  error reading topo mesh data file ";
    const std::string mesh_error = "  error reading mesh definition file";
    const std::string con_rows = ", line 268: values after the 38 rows of 112 counted\n";
    const std::string topo_points = "x.topo, line 91: values after the 89 topo points counted\n";
    const std::string extra_topo = counted_plus("mesh/hill.topo", "5000 100.00\n");
    const std::string mesh_rest = "x.msh, line 23: values after the 10 depth segments counted\n";
    const std::string extra_mesh = counted_plus("mesh/hill.msh", "4000 2\n");
    const std::vector<Case> cases = {
        // A model row's line repeated: every later row a line off, the last
        // line left over.
        {"meshtrans, a model line repeated", "meshtrans", MESH_SAMPLES, "dup.con", counted_repeat("mesh/hill.con", 42),
         {"hill.msh", "dup.con", "out.con"}, 2, model_error, "meshtrans: dup.con" + con_rows},
        {"meshtrans, a row after the last", "meshtrans", MESH_SAMPLES, "extra.con",
         counted_plus("mesh/hill.con", counted_lines("mesh/hill.con", 2, 8)), {"hill.msh", "extra.con", "out.con"}, 2,
         model_error, "meshtrans: extra.con" + con_rows},
        {"meshtrans, a model line lost", "meshtrans", MESH_SAMPLES, "del.con", counted_drop("mesh/hill.con", 42),
         {"hill.msh", "del.con", "out.con"}, 2, model_error,
         "meshtrans: del.con: end of file during a free-format read (after line 266)\n"},
        {"meshtrans, a topography point after the last", "meshtrans", MESH_SAMPLES, "x.topo", extra_topo,
         {"hill.msh", "hill.con", "out.con", "x.topo"}, 2, topo_error, "meshtrans: " + topo_points},
        {"meshtrans, a depth segment after the last", "meshtrans", MESH_SAMPLES, "x.msh", extra_mesh,
         {"x.msh", "hill.con", "out.con"}, 2, mesh_error, "meshtrans: " + mesh_rest},
        {"meshslice, a model line repeated", "meshslice", MESH_SAMPLES, "dup.con", counted_repeat("mesh/hill.con", 42),
         {"hill.msh", "dup.con", "a.grd"}, 2, model_error, "meshslice: dup.con" + con_rows},
        {"meshslice, a topography point after the last", "meshslice", MESH_SAMPLES, "x.topo", extra_topo,
         {"hill.msh", "hill.con", "a.grd", "x.topo"}, 2, topo_error, "meshslice: " + topo_points},
        {"meshslice, a depth segment after the last", "meshslice", MESH_SAMPLES, "x.msh", extra_mesh,
         {"x.msh", "hill.con", "a.grd"}, 2, mesh_error, "meshslice: " + mesh_rest},
        {"meshexport, a chargeability line repeated", "meshexport", MESH_SAMPLES, "dup.chg",
         counted_repeat("mesh/hill.chg", 100), {"hill.msh", "hill.con", "dup.chg", "o"}, 2, model_error,
         "meshexport: dup.chg" + con_rows},
        {"meshexport, a topography point after the last", "meshexport", MESH_SAMPLES, "x.topo", extra_topo,
         {"hill.msh", "hill.con", "hill.chg", "o", "x.topo"}, 2, topo_error, "meshexport: " + topo_points},
        {"meshexport, a depth segment after the last", "meshexport", MESH_SAMPLES, "x.msh", extra_mesh,
         {"x.msh", "hill.con", "hill.chg", "o"}, 2, mesh_error, "meshexport: " + mesh_rest},
        // A magnetic station's line repeated: the station written twice and
        // the last left out, but for the refusal.
        {"obsadjust, a station line repeated", "obsadjust", OBS_SAMPLES, "dup.obs",
         counted_repeat("obsadjust/mag.obs", 17), {"dup.obs", "+", "100", "d.obs", "2", "0"}, 2, " ",
         "obsadjust: dup.obs, line 34: values after the 30 observations counted\n"},
        {"obsadjust, a station after the last in the regional file", "obsadjust", OBS_SAMPLES, "x_grav.obs",
         counted_plus("obsadjust/regional_grav.obs", "    3900.0    2000.0     361.0      0.5000\n"),
         {"local.obs", "-", "x_grav.obs", "r.obs", "5", "0.01"}, 2, " ",
         "obsadjust: x_grav.obs, line 32: values after the 30 observations counted\n"},
        {"obsadjust, a station line repeated in the local file", "obsadjust", OBS_SAMPLES, "dup.obs",
         counted_repeat("obsadjust/local.obs", 31), {"dup.obs", "-", "regional_grav.obs", "r.obs", "5", "0.01"}, 2,
         " ", "obsadjust: dup.obs, line 32: values after the 30 observations counted\n"},
        {"obsadjust, a station line lost", "obsadjust", OBS_SAMPLES, "del.obs", counted_drop("obsadjust/local.obs", 5),
         {"del.obs", "+", "100", "r.obs", "5", "0.01"}, 2, "  error reading data file on line :           30",
         "obsadjust: del.obs, line 30: the file ends before observation 30\n"},
        // A receiver line lost: the blocks after it out of step, the file's
        // last line left over.
        {"obsmerge, a receiver line lost", "obsmerge", SURVEY_SAMPLES, "del15.pre", counted_drop("survey/ipmod.pre", 15),
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "del15.pre"}, 1,
         "  error decoding data file del15.pre, line 252: data after the last of its 38 source blocks", ""},
        // A receiver line repeated: the blocks after it out of step, a
        // datum of 4.0000 read as a receiver count, the lines used up.
        {"obsmerge, a receiver line repeated", "obsmerge", SURVEY_SAMPLES, "dup238.pre",
         counted_repeat("survey/ipmod.pre", 238), {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "dup238.pre"}, 1,
         "  error decoding data file dup238.pre, line 239: the receiver of the line before it again, in source "
         "block 34",
         ""},
        {"obsmerge, a block after the last", "obsmerge", SURVEY_SAMPLES, "x.pre",
         counted_plus("survey/ipmod.pre", counted_lines("survey/ipmod.pre", 253, 254)),
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "x.pre"}, 1,
         "  error decoding data file x.pre, line 255: data after the last of its 38 source blocks", ""},
        {"obsmerge -M, a block after the last", "obsmerge", SURVEY_SAMPLES, "x.obs",
         counted_plus("survey/dcobs.obs", counted_lines("survey/dcobs.obs", 252, 253)),
         {"r.txt", "x.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50"}, 1,
         "  error decoding data file x.obs, line 254: data after the last of its 38 source blocks", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        testutil::write_file(dir.file(c.file), c.text);
        const std::vector<std::string> before = apptest::names_in(dir);
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(apptest::has_line(r, c.out_line)) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(apptest::names_in(dir), before);
    }
}

// Blank and comment lines after the last value a file's counts call for
// change nothing: every file the run makes is the one the sample makes.
TEST(CountedInputs, BlankAndCommentLinesAfterTheLastValueChangeNothing) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::pair<std::string, std::string>> tails;  // sample, lines added
        std::vector<std::string> args;
    };
    const std::string blanks = "\n  \n\t\n";
    const std::string comments = "\n! the end\n   ! a note 1 2 3\n";
    const std::vector<Case> cases = {
        {"meshtrans", "meshtrans", MESH_SAMPLES,
         {{"hill.msh", blanks}, {"hill.con", blanks}, {"hill.topo", blanks}},
         {"hill.msh", "hill.con", "out.con", "hill.topo"}},
        {"meshslice", "meshslice", MESH_SAMPLES, {{"hill.msh", blanks}, {"hill.con", blanks}, {"hill.topo", blanks}},
         {"hill.msh", "hill.con", "a.grd", "hill.topo"}},
        {"meshexport", "meshexport", MESH_SAMPLES,
         {{"hill.msh", blanks}, {"hill.con", blanks}, {"hill.chg", blanks}, {"hill.topo", blanks}},
         {"hill.msh", "hill.con", "hill.chg", "o", "hill.topo"}},
        {"obsadjust, gravity", "obsadjust", OBS_SAMPLES,
         {{"local.obs", blanks + comments}, {"regional_grav.obs", comments}},
         {"local.obs", "-", "regional_grav.obs", "r.obs", "5", "0.01"}},
        {"obsadjust, magnetic", "obsadjust", OBS_SAMPLES, {{"mag.obs", comments + blanks}},
         {"mag.obs", "+", "100", "m.obs", "2", "0"}},
        {"obsmerge", "obsmerge", SURVEY_SAMPLES,
         {{"dcobs.obs", blanks}, {"dcmod.pre", comments}, {"ipobs.obs", "IPTYPE=1\n"}, {"ipmod.pre", comments + blanks}},
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir plain, tailed;
        apptest::copy_samples(plain, c.samples);
        apptest::copy_samples(tailed, c.samples);
        for (const auto& [name, tail] : c.tails)
            testutil::write_file(tailed.file(name), testutil::read_file(tailed.file(name)) + tail);
        const RunResult a = apptest::run(apptest::program_path(c.program), plain, c.args);
        const RunResult b = apptest::run(apptest::program_path(c.program), tailed, c.args);
        ASSERT_EQ(a.status, 0) << a.out << a.err;
        EXPECT_EQ(b.status, 0) << b.out << b.err;
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, "");
        // The inputs aside, the folders hold the same files alike.
        std::map<std::string, std::string> made_a = apptest::files_of(plain), made_b = apptest::files_of(tailed);
        for (const auto& [name, tail] : c.tails) {
            made_a.erase(name);
            made_b.erase(name);
        }
        std::vector<std::string> names_a, names_b;
        for (const auto& [name, content] : made_a) names_a.push_back(name);
        for (const auto& [name, content] : made_b) names_b.push_back(name);
        ASSERT_EQ(names_b, names_a);
        for (const auto& [name, content] : made_a) EXPECT_TRUE(made_b[name] == content) << name << " differs";
    }
}
