// The rules every output of the mesh programs, ipmtrans, polymask, dizazo and
// obsadjust follows end to end: dialogues ask before overwriting; a file that
// cannot be read or a number that cannot be decoded ends with status 2 and
// the file and line; the mesh library's failures end alike in all three mesh
// programs. (A write that fails, in every program: test_output_failures.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/mesh_apps.hpp"
#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace fs = std::filesystem;
using apptest::RunResult;
using testutil::TempDir;

namespace {

using apptest::sample;

using apptest::copy_samples;

using apptest::contains;

}  // namespace

TEST(OutputRules, DialoguesAskBeforeOverwritingAnExistingFile) {
    const std::string question = " that file already exists, overwrite [n] : ";
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::string declined, accepted;  // answers: the existing name refused, then taken
        std::string output, made;        // the existing file, the name taken after the refusal
    } cases[] = {
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, "hill.msh\nhill.con\nold.con\nn\nnew.con\n\n",
         "hill.msh\nhill.con\nold.con\ny\n\n", "old.con", "new.con"},
        {"ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
         "line1.ipm\nline1ip.ipm\nold.ipm\nn\nnew.ipm\n", "line1.ipm\nline1ip.ipm\nold.ipm\ny\n", "old.ipm", "new.ipm"},
        {"polymask", {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"},
         "inside.inp\nold.dat\nn\nnew.dat\n", "inside.inp\nold.dat\ny\n", "old.dat", "new.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempDir dir;
        copy_samples(dir, c.samples);
        testutil::write_file(dir.file(c.output), "mine\n");
        // Declined: the name is asked for again and the file stays.
        RunResult r = apptest::run(apptest::program_path(c.program), dir, {}, c.declined);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, question)) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.output)), "mine\n");
        EXPECT_TRUE(fs::exists(dir.file(c.made))) << c.made;
        // Accepted: the file is replaced.
        r = apptest::run(apptest::program_path(c.program), dir, {}, c.accepted);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(testutil::read_file(dir.file(c.output)), testutil::read_file(dir.file(c.made)));
        // The end of the input at the question is a no.
        testutil::write_file(dir.file(c.output), "mine\n");
        const std::string cut = c.accepted.substr(0, c.accepted.find(c.output) + c.output.size() + 1);
        r = apptest::run(apptest::program_path(c.program), dir, {}, cut);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.output)), "mine\n");
    }
}

TEST(OutputRules, IpmtransLogModeNeverTakesAModelNamedInTheDialogue) {
    // A blank or missing third answer makes the second answer the log
    // output; an existing file named there may be the input IP model, and
    // the run refuses it, every file left as it was.
    for (const char* third : {"\n", ""}) {
        TempDir dir;
        copy_samples(dir, {"ipm/line1.ipm", "ipm/line1ip.ipm"});
        const std::string res = testutil::read_file(dir.file("line1.ipm"));
        const std::string ip = testutil::read_file(dir.file("line1ip.ipm"));
        const RunResult r = apptest::run(apptest::program_path("ipmtrans"), dir, {}, std::string("line1.ipm\nline1ip.ipm\n") + third);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, " the log output file already exists and may be the input IP model : line1ip.ipm\n"))
            << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("line1.ipm")), res);
        EXPECT_EQ(testutil::read_file(dir.file("line1ip.ipm")), ip);
        EXPECT_EQ(apptest::names_in(dir), (std::vector<std::string>{"line1.ipm", "line1ip.ipm"}));
    }
}

TEST(OutputRules, MeshFailuresEndAlikeInTheThreeMeshPrograms) {
    // The same faulty file gives the same status in meshslice, meshexport
    // and meshtrans: a file that ends early or a number that cannot be
    // decoded, status 2 naming the file (and the line); no output.
    const std::string mesh = mesh_apps::MESH, model = mesh_apps::MODEL;
    struct Fault {
        const char* what;
        std::string mesh, model, topo;
        std::string diagnostic;  // part of standard error
    } faults[] = {
        {"empty mesh", "", model, "", "m.msh: end of file where mesh record 1 must stand (after line 0)"},
        {"mesh cut inside a record", "5\n0 10 1\n20 1\n", model, "", "m.msh: end of file where mesh record 4 must stand"},
        {"segment count not a number", "five\n", model, "", "m.msh, line 1: "},
        {"model value not a number", mesh, "5 4\n1 2 3 4 5\n6 7 8 q 10\n", "", "m.con, line 3: "},
        {"model ends early", mesh, "5 4\n1 2 3 4 5\n", "", "m.con: end of file"},
        {"topography value not a number", mesh, model, "2 100\n0 90\n4O 90\n", "t.dat, line 3: "},
    };
    struct Program {
        const char* name;
        std::vector<std::string> args;  // with m.msh, m.con, t.dat
        const char* output;
    } programs[] = {
        {"meshslice", {"m.msh", "m.con", "o.grd", "-P0,0,0"}, "o.xyz"},
        {"meshexport", {"m.msh", "m.con", "m.con", "o", "-P0,0,0"}, "o.xyz"},
        {"meshtrans", {"m.msh", "m.con", "o.con"}, "o.con"},
    };
    for (const Fault& f : faults) {
        for (const Program& p : programs) {
            SCOPED_TRACE(std::string(f.what) + ", " + p.name);
            TempDir dir;
            testutil::write_file(dir.file("m.msh"), f.mesh);
            testutil::write_file(dir.file("m.con"), f.model);
            std::vector<std::string> args = p.args;
            if (!f.topo.empty()) {
                testutil::write_file(dir.file("t.dat"), f.topo);
                args.push_back("t.dat");
            }
            const RunResult r = apptest::run(apptest::program_path(p.name), dir, args);
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_TRUE(contains(r.err, std::string(p.name) + ": ")) << r.err;
            EXPECT_TRUE(contains(r.err, f.diagnostic)) << r.err;
            EXPECT_FALSE(fs::exists(dir.file(p.output)));
        }
    }
}
