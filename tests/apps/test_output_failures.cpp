// Failed runs leave the user's files as they were: a full disk (a file-size
// limit on the run) or an output that cannot be created ends the run with
// status 1 and the message that names it, nothing half-written is left, and
// a file that stood at an output's name before keeps its content.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "apps/program_run.hpp"
#include "built_programs.hpp"
#include "testutil.hpp"

namespace {

// A full disk: the run's files (its console output included) cannot grow
// past the limit, which /bin/sh's ulimit counts in blocks of 512 bytes; with
// SIGXFSZ ignored a write past it fails instead of ending the run.
std::string file_limit(int blocks) { return "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + ";"; }
const std::string FULL_DISK = file_limit(8);  // 4 KiB
const std::string NO_SPACE = file_limit(1);   // 512 bytes: the console output only

// A dump of twenty set-up blocks of eight readings: rows of far more bytes
// than the console lines of the run.
std::string long_dump() {
    const std::string stations = "100N 0E 50E 100E 150E 200E 250E\n", tx = "1200N 0 50 2500\n";
    std::string dump = "IPR-12 dump\nP-L: 1200N\n Dizazo-Dizazo\n* setup\n" + stations + tx;
    for (int block = 0; block < 20; ++block) {
        for (int r = 1; r <= 8; ++r)
            dump += std::to_string((r - 1) % 4 + 1) + ": 125.4 0.5 12.1 1 2 3 4 5\n   1 2 3 4 5 6 | 1.5 0.85\n\n"
                    "   7 8 9 10 11\n";
        dump += "* next\n" + stations + tx;
    }
    return dump;
}

// A gravity observation file of a thousand observations.
std::string long_observations() {
    std::string text = "1000\n";
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " 20 30 " + std::to_string(i % 7) + ".5\n";
    return text;
}

// A run that fails on an output.
struct FailedWrite {
    const char* what;
    const char* program;
    std::vector<std::string> samples;         // sample files copied into the folder
    std::map<std::string, std::string> made;  // files written for the case
    std::vector<std::string> args;
    std::string answers;
    std::vector<std::string> earlier;  // outputs that stand at their names before the run
    std::string limits;                // shell text before the program
    std::string message;               // part of the console output ("": a limit that cuts the console too)
    std::set<std::string> may_stay = {};  // outputs completed before the one that fails
};

std::vector<FailedWrite> failed_writes() {
    // Sample files.
    const std::vector<std::string> survey_files = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                             "survey/ipmod.pre"};
    const std::vector<std::string> mesh_files = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"};
    const std::vector<std::string> ipm_files = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};
    const std::vector<std::string> obs_files = {"obsadjust/local.obs", "obsadjust/regional_grav.obs"};
    const std::vector<std::string> polymask_files = {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"};
    const std::vector<std::string> isoline_files = {"isoline/anomaly.grd", "isoline/levels.txt"};
    std::vector<FailedWrite> c = {
        // -- obsmerge, ipdgrids, ipmslice
        {"obsmerge, full disk", "obsmerge", survey_files, {},
         {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}, "", {"merged.dat"}, FULL_DISK, ""},
        {"obsmerge, output in a folder that does not exist", "obsmerge", survey_files, {},
         {"none/merged.dat", "dcobs.obs", "dcmod.pre"}, "", {}, "", " cannot create output file : none/merged.dat"},
        {"obsmerge -M -R, full disk", "obsmerge", survey_files, {},
         {"receivers.txt", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50", "-R"}, "", {},
         file_limit(0), ""},
        {"ipdgrids, full disk", "ipdgrids", {"ipd/line1.ipd"}, {}, {"line1"}, "", {"line1.out"}, FULL_DISK,
         " error writing output file : line1.out"},
        {"ipdgrids dialogue, output in a folder that does not exist", "ipdgrids", {"ipd/line1.ipd"}, {}, {},
         "line1.ipd\nnone/l.out\n", {}, "", " cannot create output file : none/l.out"},
        {"ipmslice, full disk", "ipmslice", {"ipm/line1.ipm"}, {}, {"line1"}, "", {"line1.xyz"}, FULL_DISK,
         "ipmslice: cannot write the XYZ file line1.xyz"},
        {"ipmslice dialogue, output in a folder that does not exist", "ipmslice", {"ipm/line1.ipm"}, {}, {},
         "line1.ipm\nnone/x.xyz\n\n\n\n\n", {}, "", "ipmslice: cannot create the XYZ file none/x.xyz"},

        // -- meshslice, meshexport, meshtrans
        {"meshslice, full disk", "meshslice", mesh_files, {},
         {"hill.msh", "hill.con", "o.grd", "hill.topo", "-P2,2,2"}, "", {"o.xyz", "o.grd", "Mesh_o.grd"},
         file_limit(32), " error writing xyz file : o.xyz"},
        {"meshexport, full disk", "meshexport", mesh_files, {},
         {"hill.msh", "hill.con", "hill.chg", "o", "hill.topo"}, "", {"o.xyz", "o_res.grd"}, file_limit(128),
         " error writing xyz file : o.xyz"},
        {"meshtrans, full disk", "meshtrans", mesh_files, {}, {"hill.msh", "hill.con", "o.con", "hill.topo"}, "",
         {"o.con"}, file_limit(32), "  error writing the output model file : o.con"},

        // -- ipmtrans, obsadjust
        {"ipmtrans, full disk", "ipmtrans", {"ipm/line1.ipm"}, {}, {"line1.ipm", "out.ipm"}, "", {"out.ipm"}, NO_SPACE,
         "ipmtrans: cannot write out.ipm"},
        {"ipmtrans merge, output in a folder that does not exist", "ipmtrans", ipm_files, {},
         {"line1.ipm", "line1ip.ipm", "none/out.ipm"}, "", {}, "", "ipmtrans: cannot write none/out.ipm"},
        {"obsadjust, full disk", "obsadjust", obs_files, {},
         {"local.obs", "-", "regional_grav.obs", "out.obs", "5", "0.01"}, "", {"out.obs"}, NO_SPACE,
         " error writing output file : out.obs"},
        {"obsadjust, a long file and a full disk", "obsadjust", {}, {{"local.obs", long_observations()}},
         {"local.obs", "+", "1", "o.obs", "1", "0"}, "", {"o.obs"}, file_limit(32),
         " error writing output file : o.obs"},
        {"obsadjust, output in a folder that does not exist", "obsadjust", obs_files, {},
         {"local.obs", "-", "regional_grav.obs", "none/out.obs", "5", "0.01"}, "", {}, "",
         "obsadjust: cannot create none/out.obs"},

        // -- isoline, polymask, dizazo
        {"isoline, full disk", "isoline", isoline_files, {}, {"anomaly.grd", "levels.txt", "o.cnt"}, "", {"o.cnt"},
         file_limit(4), "  The contour file could not be written :           -3 (a record cannot be written) : o.cnt"},
        {"polymask, full disk", "polymask", polymask_files, {}, {"inside.inp", "o.dat"}, "", {"o.dat"},
         file_limit(32), " error writing the output file : o.dat", {"pol.cnv"}},
        {"dizazo, full disk", "dizazo", {}, {{"dump.txt", long_dump()}}, {}, "dump.txt\no.dat\ny\n0\n0\n100\n500\n2\n",
         {"o.dat"}, file_limit(32), " error writing output file : o.dat"},
    };
    if (testutil::have_full_device()) {
        c.push_back({"ipmtrans, output a full device", "ipmtrans", {"ipm/line1.ipm"}, {}, {"line1.ipm", "/dev/full"},
                     "", {}, "", "ipmtrans: cannot write /dev/full"});
        c.push_back({"obsadjust, output a full device", "obsadjust", obs_files, {},
                     {"local.obs", "-", "regional_grav.obs", "/dev/full", "5", "0.01"}, "", {}, "",
                     " error writing output file : /dev/full"});
    }
    return c;
}

}  // namespace

TEST(OutputFailures, AFailedWriteLeavesNoPartOfTheOutputAndEarlierFilesAsTheyWere) {
    for (const FailedWrite& c : failed_writes()) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        for (const auto& [name, text] : c.made) testutil::write_file(dir.file(name), text);
        for (const std::string& e : c.earlier) testutil::write_file(dir.file(e), "earlier " + e + "\n");
        const auto before = apptest::folder_contents(dir);
        const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.answers, c.limits);
        const std::string said = r.out + r.err;
        const std::string tail = said.substr(said.size() > 600 ? said.size() - 600 : 0);  // the runs talk at length
        EXPECT_EQ(r.status, 1) << tail;
        EXPECT_TRUE(apptest::contains(said, c.message)) << tail;
        const auto after = apptest::folder_contents(dir);
        for (const auto& [name, text] : before)
            EXPECT_TRUE(after.count(name) && after.at(name) == text) << name << " changed";
        for (const auto& [name, text] : after)
            EXPECT_TRUE(before.count(name) || c.may_stay.count(name)) << name << " was left";
    }
    if (!testutil::have_full_device())
        GTEST_SKIP() << "not run here: ipmtrans and obsadjust writing to /dev/full (no /dev/full device)";
}

// Memory that runs out anywhere in a run, its first allocations (the
// argument list) included, ends it like a detected error: no run escapes
// with an uncaught exception. Each program runs under address-space limits
// from barely enough to load it to enough to start, with long arguments.
// Below some limit not even the exception can be made (the runtime then
// ends the process itself, "without an active exception"): those ends are
// out of any program's reach and pass.
TEST(OutputFailures, MemoryRunningOutAtTheStartNeverEscapesTheRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    const std::string arg(100000, 'a');
    for (const std::string& program : apptest::BUILT_PROGRAMS) {
        const std::string path = apptest::program_path(program);
        for (rlim_t kb = 5120; kb <= 12288; kb += 256) {
            testutil::TempDir dir;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int in = ::open("/dev/null", O_RDONLY);
                const int out = ::open(dir.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
                    ::chdir(dir.path().c_str()) != 0)
                    ::_exit(120);
                std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>("out.dat")};
                for (int k = 0; k < 8; ++k) argv.push_back(const_cast<char*>(arg.c_str()));
                argv.push_back(nullptr);
                const struct rlimit lim {kb * 1024, kb * 1024};
                ::setrlimit(RLIMIT_AS, &lim);
                ::execv(path.c_str(), argv.data());
                ::_exit(121);
            }
            const testutil::ChildEnd end =
                testutil::wait_child_until(pid, std::chrono::steady_clock::now() + testutil::kChildLimit,
                                           program + " at " + std::to_string(kb) + " KiB");
            ASSERT_TRUE(end.ended);
            const std::string console = testutil::read_file(dir.file("console"));
            EXPECT_FALSE(apptest::contains(console, "terminate called after throwing"))
                << program << " at " << kb << " KiB: " << console;
            if (end.killed_by() != 0) {
                EXPECT_TRUE(apptest::contains(console, "without an active exception"))
                    << program << " at " << kb << " KiB: signal " << end.killed_by() << ": " << console;
            }
        }
    }
#endif
}

namespace output_mode_failure {

namespace fs = std::filesystem;

// An output that replaces a file is given the earlier file's mode before it
// is put in place, and a change of mode that fails (made to fail by
// strace) is the output's failure: status 1 and the output's message, the
// earlier file with its content and mode, nothing of the temporary left. A
// new output needs no change of mode (it is created with its own, as the
// shell's redirection creates a file), so a file system that refuses one
// still takes it.
TEST(OutputFailures, AModeThatCannotBeGivenFailsAReplacingOutputAndANewOneNeedsNone) {
    if (!apptest::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* what;
        unsigned earlier;  // mode of a file at the output's name; 0: none
    } cases[] = {
        {"replacing a 0600 file", 0600},
        {"replacing a 0640 file", 0640},
        {"a new file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, {"isoline/anomaly.grd", "isoline/levels.txt"});
        const std::string out = dir.file("a.cnt");
        if (c.earlier != 0) {
            testutil::write_file(out, "earlier\n");
            ASSERT_EQ(::chmod(out.c_str(), c.earlier), 0);
        }
        const apptest::RunResult r = apptest::run(
            apptest::program_path("isoline"), dir, {"anomaly.grd", "levels.txt", "a.cnt"}, "",
            "umask 022; timeout 120 /usr/bin/strace -qq -o /dev/null -e trace=fchmod -e inject=fchmod:error=EIO:when=1");
        struct stat st {};
        if (c.earlier != 0) {
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_TRUE(apptest::has_line(
                r, "  The contour file could not be written :           -3 (a record cannot be written) : a.cnt"))
                << r.out;
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.earlier);
            EXPECT_EQ(testutil::read_file(out), "earlier\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_NE(testutil::read_file(out), "");
        }
        for (const std::string& n : apptest::names_in(dir)) EXPECT_NE(n.rfind(".~", 0), 0u) << n;
    }
}

// An output that replaces a file whose owner or group it cannot be given (a
// file system that refuses fchown, made so by strace; a user replacing
// another user's file) does not take the earlier file's set-user-id and
// set-group-id bits to its own owner, as chown(2) would clear them; a file
// of the run's own owner and group keeps them. Only root makes another
// user's file; the other group of the run's owner's file is, for an
// ordinary user, one of its supplementary groups.
TEST(OutputFailures, SetIdBitsAreNotGivenToAnotherOwner) {
    if (!apptest::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const unsigned uid = ::geteuid(), gid = ::getegid();
    const std::optional<gid_t> other = testutil::other_group();
    const char* const not_root = uid == 0 ? "" : "only root makes another user's file";
    struct Case {
        const char* what;
        unsigned owner, group, earlier;
        unsigned final;
        const char* cannot;  // why the row cannot run here ("" when it can)
    } cases[] = {
        {"another user's file", 4321, 4322, 04750, 0750, not_root},
        {"the run's owner's file of another group", uid, other.value_or(gid), 06750, 0750,
         other ? "" : "the user is in no second group"},
        {"another user's file of the run's group", 4321, gid, 06755, 0755, not_root},
        {"the run's own file", uid, gid, 06750, 06750, ""},
    };
    testutil::RowsNotRun not_run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.cannot) {
            not_run.add(c.what, c.cannot);
            continue;
        }
        testutil::TempDir dir;
        apptest::copy_samples(dir, {"isoline/anomaly.grd", "isoline/levels.txt"});
        const std::string out = dir.file("a.cnt");
        testutil::write_file(out, "earlier\n");
        ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(out.c_str(), c.earlier), 0);
        const apptest::RunResult r =
            apptest::run(apptest::program_path("isoline"), dir, {"anomaly.grd", "levels.txt", "a.cnt"}, "",
                         "timeout 120 /usr/bin/strace -qq -o /dev/null -e trace=fchown -e inject=fchown:error=EPERM");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(st.st_mode & 07777, c.final);
        EXPECT_NE(testutil::read_file(out), "earlier\n");
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

// An output's name whose examination fails but for "no such file" (an I/O
// error, made so by strace on every examination of that name) may hold a
// file whose mode the output would lose: the output fails with its
// message, status 1, the earlier file as it was and nothing of the output
// left. A run log's earlier file is then not deleted.
TEST(OutputFailures, AnOutputNameThatCannotBeExaminedFailsTheOutput) {
    if (!apptest::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::string name;  // the output whose name cannot be examined
        unsigned earlier;  // mode of a file at that name; 0: none
        std::string message;
    } cases[] = {
        {"isoline, replacing a 0600 file", "isoline", {"isoline/anomaly.grd", "isoline/levels.txt"},
         {"anomaly.grd", "levels.txt", "a.cnt"}, "a.cnt", 0600,
         "  The contour file could not be written :           -1 (the contour file cannot be created) : a.cnt"},
        {"isoline, a new file", "isoline", {"isoline/anomaly.grd", "isoline/levels.txt"},
         {"anomaly.grd", "levels.txt", "a.cnt"}, "a.cnt", 0,
         "  The contour file could not be written :           -1 (the contour file cannot be created) : a.cnt"},
        {"ipmslice, an earlier 0600 run log", "ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}, "line1.log", 0600,
         " cannot remove the earlier file : line1.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        const std::string out = dir.file(c.name);
        if (c.earlier != 0) {
            testutil::write_file(out, "earlier\n");
            ASSERT_EQ(::chmod(out.c_str(), c.earlier), 0);
        }
        const apptest::RunResult r =
            apptest::run(apptest::program_path(c.program), dir, c.args, "",
                         "timeout 120 /usr/bin/strace -qq -o /dev/null -P " + apptest::shell_quote(c.name) +
                             " -e trace=%%stat -e inject=%%stat:error=EIO");
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::has_line(r, c.message)) << r.out;
        if (c.earlier != 0) {
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.earlier);
            EXPECT_EQ(testutil::read_file(out), "earlier\n");
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
        for (const std::string& n : apptest::names_in(dir)) EXPECT_NE(n.rfind(".~", 0), 0u) << n;
    }
}

}  // namespace output_mode_failure
