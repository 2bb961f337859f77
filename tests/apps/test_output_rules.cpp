// The rules every output of the mesh programs, ipmtrans, polymask, dizazo and
// obsadjust follows end to end: dialogues ask before overwriting; a file that
// cannot be read or a number that cannot be decoded ends with status 2 and
// the file and line; the mesh library's failures end alike in all three mesh
// programs; a run log that ipdgrids or ipmslice deletes and writes anew keeps
// what it was; the gridding programs work through the files they hold, under
// any umask. (A write that fails, in every program: test_output_failures.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "apps/mesh_apps.hpp"
#include "apps/program_run.hpp"
#include "built_programs.hpp"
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

TEST(OutputRules, DialoguesRefuseAnInputsNameAndAskAgain) {
    // The output named as an input of the run: the refusal is said and the
    // question asked again (after the program's empty line, where it has
    // one), as for a missing input; the next name is taken and the run ends
    // normally, the input untouched. ipmslice's folder holds only its model.
    const std::string refused = " the output file must differ from the input files : ";
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::string answers;
        std::string question;  // as asked again: the empty line before it, and the prompt
        std::string input;     // the input named as output
        std::string made;      // an output of the name taken next
    } cases[] = {
        {"ipmslice", {"ipm/line1.ipm"}, "line1.ipm\nline1.ipm\nout\n", " \n enter name of output file : ",
         "line1.ipm", "out.xyz"},
        {"ipdgrids", {"ipd/line1.ipd"}, "line1\nline1.ipd\nout.dat\n", "\n enter name of output file : ",
         "line1.ipd", "out.dat"},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, "dcobs.obs\ndcmod.pre\n\ndcmod.pre\nout.dat\n",
         " enter name of output file : ", "dcmod.pre", "out.dat"},
        {"polymask", {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"},
         "inside.inp\ninside.inp\nout.dat\n", " enter name of output file : ", "inside.inp", "out.dat"},
        {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, "anomaly.grd\nlevels.txt\nlevels.txt\nout.cnt\n",
         " enter name of the output contour file : ", "levels.txt", "out.cnt"},
        {"obsadjust", {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
         "local.obs\n-\nregional_grav.obs\nregional_grav.obs\nout.obs\n5\n0.01\n1\n",
         " \n Enter name of output data file : ", "regional_grav.obs", "out.obs"},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, "hill.msh\nhill.con\nhill.con\nout.con\n\n",
         " enter the name of output log con model file: ", "hill.con", "out.con"},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, "hill.msh\nhill.con\nhill.con\nout.grd\n\n\n",
         " \n enter name of output file : ", "hill.con", "out.xyz"},
        // The optional inverted pass's name too.
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, "hill.msh\nhill.con\nout.grd\nhill.msh\ninv.grd\n\n",
         " \n enter name of optional inverted output file : ", "hill.msh", "inv.grd"},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"},
         "hill.msh\nhill.con\nhill.chg\nhill.chg\nout\n\n", " \n enter name of output file : ", "hill.chg",
         "out.xyz"},
        // The second name is the IP model once a third is given.
        {"ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
         "line1.ipm\nline1ip.ipm\nline1ip.ipm\nnew.ipm\n",
         " enter the name of Zonge (optional) output model file (*.ipm): ", "line1ip.ipm", "new.ipm"},
        {"ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
         "line1.ipm\nline1ip.ipm\nline1.ipd\nnew.ipm\n",
         " enter the name of Zonge (optional) output model file (*.ipm): ", "line1.ipd", "new.ipd"},
        {"dizazo", {"dizazo/survey.dmp"}, "survey.dmp\nsurvey.dmp\nout.dat\n0\n0\n100\n500\n2\n",
         " Enter name of output datafile : ", "survey.dmp", "out.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ", " + c.input);
        TempDir dir;
        copy_samples(dir, c.samples);
        const std::string input = testutil::read_file(dir.file(c.input));
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, {}, c.answers);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string prompt = c.question.substr(c.question.find('\n') + 1);
        EXPECT_TRUE(contains(r.out, prompt + refused + c.input + "\n" + c.question)) << r.out;
        EXPECT_FALSE(contains(r.out, "overwrite")) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.input)), input);
        EXPECT_TRUE(fs::exists(dir.file(c.made))) << c.made;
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

TEST(OutputRules, ARunLogKeepsTheModeOwnerAndGroupOfTheLogItReplaces) {
    // ipdgrids and ipmslice delete an earlier run's log once their names
    // are checked and write their own at the end: the new log is made like
    // any replaced output, with the earlier one's permissions, owner and
    // group. Only root makes another user's log; an ordinary user's log of
    // another group is of one of its supplementary groups.
    struct Case {
        const char* program;
        const char* sample;
        std::vector<std::string> args;
        const char* log;
    };
    const Case cases[] = {
        {"ipdgrids", "ipd/line1.ipd", {"line1"}, "line1.log"},
        {"ipmslice", "ipm/line1.ipm", {"line1.ipm"}, "line1.log"},
    };
    const uid_t owner = ::geteuid() == 0 ? 4321 : ::geteuid();
    const std::optional<gid_t> group = testutil::other_group();
    testutil::RowsNotRun not_run;
    if (owner == ::geteuid()) not_run.add("a log of another user", "only root makes one");
    if (!group) not_run.add("a log of another group", "the user is in no second group");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempDir dir;
        copy_samples(dir, {c.sample});
        const std::string log = dir.file(c.log);
        testutil::write_file(log, "earlier\n");
        ASSERT_EQ(::chmod(log.c_str(), 0600), 0);
        ASSERT_EQ(::chown(log.c_str(), owner, group.value_or(::getegid())), 0);
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(testutil::read_file(log), "complete"));
        struct stat st {};
        ASSERT_EQ(::stat(log.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group.value_or(::getegid()));
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

// Every program on its sample, as the demo runs it (the samples copied into
// the run's folder).
struct SampleRun {
    const char* program;
    std::vector<std::string> samples;
    std::vector<std::string> args;
    std::string input;  // answers to the dialogue
};
const SampleRun SAMPLE_RUNS[] = {
    {"dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n2\n"},
    {"ipdgrids", {"ipd/line1.ipd"}, {"line1"}, ""},
    {"ipmslice", {"ipm/line1.ipm"}, {"line1.ipm", "-C120"}, ""},
    {"ipmtrans",
     {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
     {"line1.ipm", "line1ip.ipm", "merged.ipm"},
     ""},
    {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {"anomaly.grd", "levels.txt", "anomaly.cnt"}, ""},
    {"meshexport",
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"},
     ""},
    {"meshslice",
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill_con.grd", "hill.topo", "-Ihill_res.grd"},
     ""},
    {"meshtrans",
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill_log.con", "hill.topo"},
     ""},
    {"obsadjust",
     {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
     {"local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"},
     ""},
    {"obsmerge",
     {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
     {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"},
     ""},
    {"polymask", {"polymask/points.dat", "polymask/area.pol", "polymask/inside.inp"}, {"inside.inp", "inside.dat"}, ""},
};

TEST(OutputRules, EveryProgramOfTheBuildHasASampleRun) {
    std::vector<std::string> tabled;
    for (const SampleRun& c : SAMPLE_RUNS) tabled.push_back(c.program);
    EXPECT_EQ(apptest::sorted(tabled), apptest::sorted(apptest::BUILT_PROGRAMS));
}

bool is_sample(const SampleRun& c, const std::string& name) {
    return std::any_of(c.samples.begin(), c.samples.end(),
                       [&](const std::string& s) { return fs::path(s).filename() == name; });
}

// A umask that takes even the owner's write bit (0222) makes every new file
// read-only, as it does a file the shell's redirection makes, which the
// shell still writes through the descriptor it holds. Every program lives
// with it alike, as an ordinary user: each temporary, work file and gridding
// log is worked on through the handle the run holds (never opened again by
// name, which the permissions would refuse), and a file the run made itself
// is the run's to replace (each grid rewrites its gridding log). The run
// ends as it does under any other umask, with the same outputs and console,
// byte for byte, each output read-only as the umask has it. (The modes and
// the refusals are the kernel's and the program's logic: the ordinary build
// alone runs it.)
TEST(OutputRules, AUmaskThatTakesTheOwnersWriteBitIsLivedWith) {
    if (const std::string why = testutil::ordinary_build_only("a run under umask 0222 checks the files' modes");
        !why.empty())
        GTEST_SKIP() << why;
    for (const SampleRun& c : SAMPLE_RUNS) {
        SCOPED_TRACE(c.program);
        const apptest::AsOrdinaryUser user(apptest::program_path(c.program));
        if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
        TempDir usual, dir(user.parent());
        copy_samples(usual, c.samples);
        const RunResult expected = apptest::run(apptest::program_path(c.program), usual, c.args, c.input);
        ASSERT_EQ(expected.status, 0) << expected.out << expected.err;

        copy_samples(dir, c.samples);
        fs::permissions(dir.path(), fs::perms::all);
        const RunResult r = user.run(dir, c.args, c.input, "umask 0222;");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(apptest::folder_put_by_name(r.out, dir), apptest::folder_put_by_name(expected.out, usual));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(apptest::names_in(dir), apptest::names_in(usual));
        const std::map<std::string, std::string> made = apptest::files_of(dir);
        for (const auto& [name, content] : apptest::files_of(usual)) {
            EXPECT_TRUE(made.count(name) != 0 && made.at(name) == content) << name << " is not the usual run's";
            if (is_sample(c, name)) continue;
            EXPECT_EQ(fs::status(dir.file(name)).permissions() & fs::perms::mask,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
                << name;
        }
    }
}

namespace {

// The text of a name as strace quotes it ("\"" and "\\" escaped).
std::string strace_unquoted(const std::string& quoted) {
    std::string name;
    for (std::size_t k = 0; k < quoted.size(); ++k)
        name += quoted[k] == '\\' && k + 1 < quoted.size() ? quoted[++k] : quoted[k];
    return name;
}

}  // namespace

// Every file a run makes (an output's temporary, a work file, a gridding
// log) is opened once, as it is created, and worked on through that handle
// until it is done: no later opening of the run, for writing or for reading,
// by its name (which may be another's by then) or any other, gives a
// descriptor of a file the run created, and once an output is put in place
// no opening at all gives its final name. (strace -y names the file each
// opening gave; -s 4096 keeps a long name whole, which the patterns need. A
// rename names its files as the run spells them, from the run's folder.)
TEST(OutputRules, NoFileARunMadeIsOpenedAgain) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    // openat(AT_FDCWD</dir>, "name", O_RDWR|O_CREAT|O_EXCL|O_CLOEXEC, 0600) = 5</dir/name>
    static const std::regex opening(R"re(^openat\([^"]*"(?:[^"\\]|\\.)*", ([A-Z_|]+)(?:, 0[0-7]*)?\) = \d+<(.*)>$)re");
    // rename(".~123_0.tmp", "out.grd") = 0, or renameat(AT_FDCWD</dir>, ..., AT_FDCWD</dir>, ...) = 0
    static const std::regex renaming(
        R"re(^rename(?:at2?)?\((?:AT_FDCWD(?:<[^>]*>)?, )?"((?:[^"\\]|\\.)*)", (?:AT_FDCWD(?:<[^>]*>)?, )?"((?:[^"\\]|\\.)*)"(?:, [A-Z_|0-9]+)?\)\s+= 0$)re");
    for (const SampleRun& c : SAMPLE_RUNS) {
        SCOPED_TRACE(c.program);
        TempDir dir, traces;
        copy_samples(dir, c.samples);
        const std::string trace = traces.file("openat.txt");
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.input,
                                         "/usr/bin/strace -qq -y -s 4096 -e trace=openat,rename,renameat,renameat2 -o " +
                                             apptest::shell_quote(trace));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The files as strace -y names them: created, and put in place.
        const auto in_folder = [&](const std::string& quoted) {
            return fs::weakly_canonical(dir.path() / strace_unquoted(quoted)).string();
        };
        std::set<std::string> created, placed;
        std::string again;
        for (const std::string& line : apptest::split_lines(testutil::read_file(trace))) {
            std::smatch m;
            if (std::regex_search(line, m, renaming)) {
                if (created.count(in_folder(m[1])) != 0) placed.insert(in_folder(m[2]));
                continue;
            }
            if (!std::regex_search(line, m, opening)) continue;
            if (placed.count(m[2]) != 0)
                again += line + "\n";
            else if (m[1].str().find("O_CREAT") != std::string::npos)
                created.insert(m[2]);
            else if (created.count(m[2]) != 0)
                again += line + "\n";
        }
        EXPECT_FALSE(created.empty());
        EXPECT_FALSE(placed.empty());
        EXPECT_EQ(again, "");
    }
}
