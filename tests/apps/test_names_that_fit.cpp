// Names that fit the file system: a name the run would make that is longer
// than the file system allows is refused before anything is made, and the
// gridder's work files and logs work wherever the run's relative names work,
// in a current folder whose own path is near the system's limit too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "apps/program_run.hpp"
#include "platform/scratch.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

TEST(NamesThatFit, ANameLongerThanTheFileSystemAllowsIsRefusedBeforeAnythingIsMade) {
    // A name typed within the limit from which the run derives one past it
    // (meshslice's "Mesh_" block grid, ipdgrids' grids after the input's
    // stem), a typed name past it, and a whole name longer than the system
    // takes: status 1, the name said, nothing made. A gridding log past it
    // too, compared with the other log before the names are planned, is
    // refused in the planning's order (its block grid first), as too long.
    const std::string grid = std::string(248, 'g') + ".grd";  // 252 bytes, Mesh_ + it 257
    const std::string stem(250, 'p');                          // stem.ipd fits, stem + "ors.grd" does not
    const std::string typed = std::string(256, 'c') + ".con";
    const std::string pass = std::string(247, 'h') + ".grd";  // Mesh_ + it and its "_minc.log" 256
    std::string deep;
    while (deep.size() < PATH_MAX) deep += "./";
    deep += "log.con";
    // Within the limit, but its temporary beside it ("./.~<pid>_0.tmp") is not.
    std::string short_last;
    while (short_last.size() + 2 + 5 < PATH_MAX - 1) short_last += "./";
    short_last += "a.con";
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::string refused;
        std::string answers = "";  // its dialogue's
    };
    const std::string long_last(NAME_MAX + 1, 'x'), deep_stem = deep.substr(0, deep.size() - 7) + "o";
    const Case cases[] = {
        {"a derived block grid name", "meshslice", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", grid, "hill.topo"}, "Mesh_" + grid},
        {"grids named after the input", "ipdgrids", {}, {stem}, stem + "ors.grd"},
        {"a gridding log named after a grid in a folder", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "hill_con.grd", "hill.topo", "-I./" + pass}, "./Mesh_" + pass},
        {"a typed name", "meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", typed}, typed},
        {"a whole name past the system's limit", "meshtrans", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", deep}, deep},
        {"a name whose temporary is past the system's limit", "meshtrans", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", short_last}, short_last},
        // The programs that look at a typed name before they plan it (a
        // dialogue's question, the XYZ file's name compared with the
        // gridding log's) say it as the others do.
        {"meshexport's name with a last part past the limit", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", long_last},
         long_last + ".xyz"},
        {"meshexport's whole name past the system's limit", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", deep_stem},
         deep_stem + ".xyz"},
        {"dizazo's name with a last part past the limit, in its dialogue", "dizazo", {"dizazo/survey.dmp"}, {},
         long_last, "survey.dmp\n" + long_last + "\n"},
        {"dizazo's whole name past the system's limit, in its dialogue", "dizazo", {"dizazo/survey.dmp"}, {},
         deep_stem, "survey.dmp\n" + deep_stem + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        if (std::string(c.program) == "ipdgrids")
            std::filesystem::copy_file(apptest::sample("ipd/line1.ipd"), dir.file(stem + ".ipd"));
        const std::vector<std::string> before = apptest::names_in(dir);
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.answers);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::vector<std::string> said = apptest::split_lines(r.out);
        ASSERT_FALSE(said.empty());
        // A dialogue's prompts stand on the line before the message.
        const std::string message = " the output file name is too long : " + c.refused;
        if (c.answers.empty())
            EXPECT_EQ(said.back(), message) << r.out << r.err;
        else
            EXPECT_TRUE(apptest::ends_with(said.back(), "datafile : " + message)) << said.back().substr(0, 200);
        EXPECT_EQ(apptest::names_in(dir), before);
    }
}

// An input named past what the system takes (an existing file by a whole
// name longer than the system takes in one call, or a name with a part
// longer than its file system allows) is said to be named too long, never
// to be missing, in every program that reads a named input, dizazo's dialogue
// included: status 1, the name said, nothing made (ipmslice's run log
// neither).
TEST(NamesThatFit, AnInputNamedPastTheSystemsLimitIsSaidTooLongNotMissing) {
    std::string deep;
    while (deep.size() < PATH_MAX) deep += "./";
    const std::string long_part = std::string(NAME_MAX + 1, 'm') + ".ipm";
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::string input;    // the dialogue's answers
        std::string refused;  // the input named too long
    };
    const Case cases[] = {
        {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {deep + "anomaly.grd", "levels.txt", "o.cnt"}, "",
         deep + "anomaly.grd"},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", deep + "hill.con", "o.grd"}, "",
         deep + "hill.con"},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"},
         {deep + "hill.msh", "hill.con", "hill.chg", "o"}, "", deep + "hill.msh"},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", deep + "hill.con", "o.con"}, "",
         deep + "hill.con"},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "o.con", deep + "hill.topo"}, "", deep + "hill.topo"},
        {"obsadjust", {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
         {"local.obs", "-", deep + "regional_grav.obs", "o.obs", "1", "0"}, "", deep + "regional_grav.obs"},
        {"ipmslice", {"ipm/line1.ipm"}, {deep + "line1.ipm"}, "", deep + "line1.ipm"},
        {"ipmslice", {}, {long_part}, "", long_part},
        {"ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
         {"line1.ipm", deep + "line1ip.ipm", "o.ipm"}, "", deep + "line1ip.ipm"},
        {"ipdgrids", {"ipd/line1.ipd"}, {deep + "line1.ipd"}, "", deep + "line1.ipd"},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {"o.dat", "dcobs.obs", deep + "dcmod.pre"}, "",
         deep + "dcmod.pre"},
        {"polymask", {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"},
         {deep + "inside.inp", "o.dat"}, "", deep + "inside.inp"},
        {"dizazo", {"dizazo/survey.dmp"}, {}, deep + "survey.dmp\no.dat\n", deep + "survey.dmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ", a name of " + std::to_string(c.refused.size()) + " bytes");
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        const std::vector<std::string> before = apptest::names_in(dir);
        const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.input);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::ends_with(r.out, " the input file name is too long : " + c.refused + "\n"))
            << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 200)) << r.err;
        EXPECT_EQ(apptest::names_in(dir), before);
    }
}

// polymask's data and polygon files, named in its parameter file past what
// the system takes (a whole name too long, a part too long), are said to be
// named too long, never to be missing: status 1, the name, nothing made.
TEST(NamesThatFit, PolymasksFilesNamedPastTheSystemsLimitAreSaidTooLong) {
    std::string deep;
    while (deep.size() < PATH_MAX) deep += "./";
    const std::string long_part = std::string(NAME_MAX + 1, 'p') + ".dat";
    const std::string parameters = testutil::read_file(apptest::sample("polymask/inside.inp"));
    ASSERT_TRUE(apptest::contains(parameters, "points.dat\n") && apptest::contains(parameters, "area.pol\n"));
    struct Case {
        const char* what;
        std::string file, named;  // the file's line in the parameter file, and its name there
    };
    const Case cases[] = {
        {"the data file, a whole name", "points.dat", deep + "points.dat"},
        {"the data file, a part", "points.dat", long_part},
        {"the polygon file, a whole name", "area.pol", deep + "area.pol"},
        {"the polygon file, a part", "area.pol", long_part},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, {"polymask/points.dat", "polymask/area.pol"});
        std::string text = parameters;
        text.replace(text.find(c.file + "\n"), c.file.size(), c.named);
        testutil::write_file(dir.file("inside.inp"), text);
        const std::vector<std::string> before = apptest::names_in(dir);
        const RunResult r = apptest::run(apptest::program_path("polymask"), dir, {"inside.inp", "o.dat"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::ends_with(r.out, " the input file name is too long : " + c.named + "\n"))
            << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 200)) << r.err;
        EXPECT_EQ(apptest::names_in(dir), before);
    }
}

// A chain of folders made one step at a time (a path this long cannot be
// made or removed in one call), inside which the current folder's own path
// is 'length' bytes long. Removed from the deepest folder up.
class DeepFolder {
public:
    DeepFolder(const std::filesystem::path& top, std::size_t length) {
        testutil::ChangeDir at(top);
        std::size_t now = top.string().size();
        while (now < length) {
            const std::size_t part = std::min<std::size_t>(200, length - now - 1);
            const std::string name(part, parts_.size() % 2 ? 'd' : 'e');
            if (::mkdir(name.c_str(), 0700) != 0 || ::chdir(name.c_str()) != 0) break;
            parts_.push_back(name);
            now += part + 1;
        }
        path_ = std::filesystem::current_path();
    }
    ~DeepFolder() {
        testutil::ChangeDir at(path_);
        for (std::size_t k = parts_.size(); k-- > 0;) {
            for (const auto& e : std::filesystem::directory_iterator("."))
                ::unlink(e.path().filename().c_str());
            if (::chdir("..") != 0) return;
            ::rmdir(parts_[k].c_str());
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<std::string> parts_;
};

TEST(NamesThatFit, GriddingWorksInACurrentFolderWhosePathIsNearTheSystemLimit) {
    // A folder whose path is 4,085 bytes long: a work file or log named from
    // the root there ("<folder>/~mincgr0000.tmp") is past the limit, while
    // every name relative to it works.
    testutil::TempDir dir;
    DeepFolder deep(dir.path(), 4085);
    ASSERT_EQ(deep.path().string().size(), 4085u);
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {"meshslice",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "s.grd", "hill.topo", "-Ir.grd"},
         {"Mesh_r.grd", "Mesh_s.grd", "minc.log", "r.grd", "s.grd", "s.xyz"}},
        {"ipmslice",
         {"ipm/line1.ipm"},
         {"line1.ipm", "-C120"},
         {"line1.log", "line1.xyz", "line1ip_err.grd", "line1ip_inv.grd", "line1logres_inv.grd", "line1rs_err.grd",
          "line1rs_inv.grd", "minc.log"}},
    };
    testutil::ChangeDir here(deep.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        for (const auto& e : std::filesystem::directory_iterator(".")) ::unlink(e.path().filename().c_str());
        for (const std::string& s : c.samples)
            std::filesystem::copy_file(apptest::sample(s), std::filesystem::path(s).filename());
        // The shell goes to the folder by its whole path (within the limit)
        // and the streams are named from there.
        std::string cmd = "cd " + apptest::shell_quote(deep.path().string()) + " && " +
                          apptest::shell_quote(apptest::program_path(c.program));
        for (const std::string& a : c.args) cmd += " " + apptest::shell_quote(a);
        cmd += " < /dev/null > .stdout 2> .stderr";
        const int status = testutil::run_shell(cmd).exit_status();
        const std::string out = testutil::read_file(".stdout"), err = testutil::read_file(".stderr");
        EXPECT_EQ(status, 0) << out << err;
        EXPECT_EQ(out.find("not made"), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot write"), std::string::npos) << out;
        const std::vector<std::string> names = testutil::folder_names(".");
        for (const std::string& m : c.made)
            EXPECT_TRUE(std::find(names.begin(), names.end(), m) != names.end()) << m;
        for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    }
}

}  // namespace

TEST(NamesThatFit, AnInterruptInACurrentFolderNearTheSystemLimitRemovesTheRunsFiles) {
    // Named from the root, the run's temporaries there would be past the
    // limit: the interrupt removes them by the names the run gave them.
    testutil::TempDir dir;
    DeepFolder deep(dir.path(), 4085);
    ASSERT_EQ(deep.path().string().size(), 4085u);
    testutil::ChangeDir here(deep.path());
    testutil::write_file("out.dat", "earlier\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        plat::run_guarded(
            [] {
                plat::TextWriter half("out.dat");
                half.write_line("half");
                plat::WorkFile work;
                if (!half.is_open() || work.reserve("tmpdat") != plat::ScratchStatus::Ok) ::_exit(90);
                ::raise(SIGTERM);
            });
        ::_exit(0);
    }
    const testutil::ChildEnd end = testutil::wait_child_end(pid);
    EXPECT_EQ(end.killed_by(), SIGTERM) << end.status;
    EXPECT_EQ(testutil::folder_names("."), (std::vector<std::string>{"out.dat"}));
    EXPECT_EQ(testutil::read_file("out.dat"), "earlier\n");
}

TEST(NamesThatFit, ALastPartOfExactlyTheLimitIsMadeAndOneByteMoreIsRefused) {
    // The limit of the folder's file system (255 bytes on most), met by a
    // typed name, by a name derived from a typed one (meshslice's "Mesh_"
    // grid) and by names derived from the input's stem (ipdgrids' grids):
    // exactly the limit is made, one byte more is refused before anything
    // is made.
    testutil::TempDir probe;
    const long limit = ::pathconf(probe.path().c_str(), _PC_NAME_MAX);
    if (limit <= 16 || limit > 1024) GTEST_SKIP() << "a file system whose names may be " << limit << " bytes long";
    const std::size_t most = static_cast<std::size_t>(limit);
    const std::vector<std::string> mesh = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"};
    for (std::size_t extra : {0u, 1u}) {
        const std::string con = std::string(most + extra - 4, 'c') + ".con";
        const std::string grid = std::string(most + extra - 5 - 4, 'g') + ".grd";
        const std::string stem(most + extra - 7, 'p');
        struct Row {
            const char* what;
            const char* program;
            std::vector<std::string> samples;
            std::vector<std::string> args;
            std::string last;  // the name at the limit, or one byte past it
        } rows[] = {
            {"a typed name", "meshtrans", mesh, {"hill.msh", "hill.con", con}, con},
            {"a derived block grid name", "meshslice", mesh, {"hill.msh", "hill.con", grid, "hill.topo"},
             "Mesh_" + grid},
            {"grids named after the input", "ipdgrids", {}, {stem}, stem + "ors.grd"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (extra ? ", one byte past the limit" : ", at the limit"));
            ASSERT_EQ(r.last.size(), most + extra);
            testutil::TempDir dir;
            apptest::copy_samples(dir, r.samples);
            if (std::string(r.program) == "ipdgrids")
                std::filesystem::copy_file(apptest::sample("ipd/line1.ipd"), dir.file(stem + ".ipd"));
            const std::vector<std::string> before = apptest::names_in(dir);
            const RunResult res = apptest::run(apptest::program_path(r.program), dir, r.args);
            if (extra == 0) {
                EXPECT_EQ(res.status, 0) << res.out << res.err;
                EXPECT_TRUE(std::filesystem::exists(dir.file(r.last)));
            } else {
                EXPECT_EQ(res.status, 1) << res.out << res.err;
                const std::vector<std::string> said = apptest::split_lines(res.out);
                ASSERT_FALSE(said.empty());
                EXPECT_EQ(said.back(), " the output file name is too long : " + r.last);
                EXPECT_EQ(apptest::names_in(dir), before);
            }
        }
    }
}
