// Failed runs leave the user's files as they were: a full disk (a file-size
// limit on the run) or an output that cannot be created ends the run with
// status 1 and the message that names it, nothing half-written is left, and
// a file that stood at an output's name before keeps its content.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "apps/kept_files.hpp"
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
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    kept_files::sweep_modes_not_given(0644u, [](const testutil::TempDir& dir, unsigned) {
        return apptest::run(apptest::program_path("isoline"), dir, kept_files::ISOLINE_ARGS, "",
                            "umask 022; timeout 120 /usr/bin/strace -qq -o /dev/null -e trace=fchmod -e "
                            "inject=fchmod:error=EIO:when=1");
    });
}

// An output that replaces what stands at its name (a file, a link, a result
// file -M adds to) is flushed to its disk (fdatasync) before its rename, so
// that a power loss never leaves the name with less than the earlier file
// or the new one; a flush that fails (made to fail by strace) fails the
// output as a failed write does: status 1 and the output's message, what
// stood at the name as it was, nothing of the temporary left. A new output
// is not flushed, so a flush that would fail changes nothing for it; a file
// system that offers no flush (EINVAL) has nothing to wait for.
TEST(OutputFailures, AFlushThatFailsFailsAReplacingOutputAndANewOneHasNone) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<std::string> isoline_files = {"isoline/anomaly.grd", "isoline/levels.txt"};
    const std::vector<std::string> survey_files = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                                   "survey/ipmod.pre"};
    const std::vector<std::string> isoline_args = {"anomaly.grd", "levels.txt", "a.cnt"};
    const std::vector<std::string> maxdiff_args = {"maxdiff.txt", "dcobs.obs", "dcmod.pre", "ipobs.obs",
                                                   "ipmod.pre", "-M", "500", "-50"};
    std::vector<std::string> receivers_args = maxdiff_args;
    receivers_args[0] = "receivers.txt";
    receivers_args.push_back("-R");
    const std::string contour_failed =
        "  The contour file could not be written :           -3 (a record cannot be written) : a.cnt";
    enum class Earlier { None, File, Link, Run };  // Run: the same run's output, made once before
    struct Case {
        const char* what;
        const char* program;
        const std::vector<std::string>& samples;
        const std::vector<std::string>& args;
        const char* output;
        Earlier earlier;
        const char* error;    // the flush's injected failure
        int status;
        std::string message;  // a line of the console output ("": none looked for)
        int flushes;          // the flushes the run asks for
    } cases[] = {
        {"isoline replacing a file", "isoline", isoline_files, isoline_args, "a.cnt", Earlier::File, "EIO", 1,
         contour_failed, 1},
        {"isoline replacing a link", "isoline", isoline_files, isoline_args, "a.cnt", Earlier::Link, "EIO", 1,
         contour_failed, 1},
        {"obsmerge -M adding to its result file", "obsmerge", survey_files, maxdiff_args, "maxdiff.txt",
         Earlier::Run, "EIO", 1, " error writing output file : maxdiff.txt", 1},
        {"obsmerge -M -R replacing its result file", "obsmerge", survey_files, receivers_args, "receivers.txt",
         Earlier::Run, "EIO", 1, " error writing output file : receivers.txt", 1},
        {"isoline, a new output", "isoline", isoline_files, isoline_args, "a.cnt", Earlier::None, "EIO", 0, "", 0},
        {"obsmerge -M, a new result file", "obsmerge", survey_files, maxdiff_args, "maxdiff.txt", Earlier::None,
         "EIO", 0, "", 0},
        {"isoline replacing a file where no flush is offered", "isoline", isoline_files, isoline_args, "a.cnt",
         Earlier::File, "EINVAL", 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir, traces;
        apptest::copy_samples(dir, c.samples);
        const std::string out = dir.file(c.output);
        if (c.earlier == Earlier::File) {
            testutil::write_file(out, "earlier\n");
            ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
        } else if (c.earlier == Earlier::Link) {
            testutil::write_file(dir.file("target.txt"), "target\n");
            ASSERT_EQ(::symlink("target.txt", out.c_str()), 0);
        } else if (c.earlier == Earlier::Run) {
            ASSERT_EQ(apptest::run(apptest::program_path(c.program), dir, c.args).status, 0);
        }
        const auto before = apptest::folder_contents(dir);
        const std::string trace = traces.file("trace");
        const apptest::RunResult r =
            apptest::run(apptest::program_path(c.program), dir, c.args, "",
                         "timeout 120 /usr/bin/strace -qq -o " + apptest::shell_quote(trace) +
                             " -e trace=fdatasync -e inject=fdatasync:error=" + c.error);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (!c.message.empty()) {
            EXPECT_TRUE(apptest::has_line(r, c.message)) << r.out;
        }
        int flushes = 0;
        for (const std::string& l : apptest::split_lines(testutil::read_file(trace)))
            if (l.rfind("fdatasync(", 0) == 0) ++flushes;
        EXPECT_EQ(flushes, c.flushes);
        const auto after = apptest::folder_contents(dir);
        if (c.status != 0) {
            EXPECT_EQ(after, before);
            struct stat st {};
            if (c.earlier == Earlier::File) {
                ASSERT_EQ(::stat(out.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
            }
        } else {
            ASSERT_TRUE(after.count(c.output));
            EXPECT_NE(after.at(c.output), "earlier\n");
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
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::optional<gid_t> other = testutil::other_group();
    std::vector<kept_files::SetIdRow> cases = kept_files::set_id_rows();
    cases.insert(cases.begin() + 1,
                 kept_files::SetIdRow{"the run's owner's file of another group", ::geteuid(),
                                      other.value_or(::getegid()), 06750, 0750,
                                      other ? "" : "the user is in no second group"});
    kept_files::sweep_set_id_rows(cases, [](const testutil::TempDir& dir, const kept_files::SetIdRow&) {
        return apptest::run(apptest::program_path("isoline"), dir, kept_files::ISOLINE_ARGS, "",
                            "timeout 120 /usr/bin/strace -qq -o /dev/null -e trace=fchown -e inject=fchown:error=EPERM");
    });
}

// An output's name whose examination fails but for "no such file" only
// once the run has planned its names (an I/O error, made so by strace on
// every examination of that name from the first the planning does not make
// on; the planning refuses a name any of its looks cannot examine: see
// ALookAtAnOutputNameThatFailsWhileTheNamesAreCheckedRefusesIt) may hold a
// file whose mode the output would lose: the output fails with its
// message, status 1, the earlier file as it was and nothing of the output
// left. A run log's earlier file is then not deleted, and the run says so.
TEST(OutputFailures, AnOutputNameThatCannotBeExaminedFailsTheOutput) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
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
         " cannot examine the earlier file : line1.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string planned = " cannot examine output file : " + c.name;
        // The run in a folder of its own, every examination of the name from
        // the K-th on made to fail (none when K is 0), traced into TRACE.
        struct Run {
            testutil::TempDir dir;
            apptest::RunResult r;
        };
        const auto run = [&](Run& at, std::size_t k, const std::string& trace = "/dev/null") {
            apptest::copy_samples(at.dir, c.samples);
            const std::string out = at.dir.file(c.name);
            if (c.earlier != 0) {
                testutil::write_file(out, "earlier\n");
                ASSERT_EQ(::chmod(out.c_str(), c.earlier), 0);
            }
            at.r = apptest::run(apptest::program_path(c.program), at.dir, c.args, "",
                                "timeout 120 /usr/bin/strace -qq -o " + apptest::shell_quote(trace) + " -P " +
                                    apptest::shell_quote(c.name) + " -e trace=%%stat" +
                                    (k == 0 ? "" : " -e inject=%%stat:error=EIO:when=" + std::to_string(k) + "+"));
        };
        testutil::TempDir traces;
        std::size_t looks = 0;
        {
            Run plain;
            run(plain, 0, traces.file("trace"));
            ASSERT_EQ(plain.r.status, 0) << plain.r.out << plain.r.err;
            looks = apptest::split_lines(testutil::read_file(traces.file("trace"))).size();
        }
        // The first examination the planning does not make: a failure from
        // any earlier one on is the planning's refusal, from it on is not
        // (halved until found).
        std::size_t low = 2, high = looks;  // the planning's second look .. the run's last
        {
            Run second;
            run(second, low);
            ASSERT_TRUE(apptest::has_line(second.r, planned)) << second.r.out;
        }
        while (low + 1 < high) {
            const std::size_t mid = (low + high) / 2;
            Run at;
            run(at, mid);
            (apptest::has_line(at.r, planned) ? low : high) = mid;
        }
        SCOPED_TRACE("failing from look " + std::to_string(high) + " of " + std::to_string(looks));
        Run failed;
        run(failed, high);
        const apptest::RunResult& r = failed.r;
        const std::string out = failed.dir.file(c.name);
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
        for (const std::string& n : apptest::names_in(failed.dir)) EXPECT_NE(n.rfind(".~", 0), 0u) << n;
    }
}

}  // namespace output_mode_failure

namespace names_that_cannot_be_examined {

namespace fs = std::filesystem;

// strace's options for following a run: seccomp-bpf, where strace has it,
// stops the run only at the calls traced.
std::string follow_options() {
    static const std::string options =
        testutil::run_shell("/usr/bin/strace -f --seccomp-bpf -o /dev/null true >/dev/null 2>&1").exit_status() == 0
            ? "-f --seccomp-bpf"
            : "-f";
    return options;
}

// The calls a run is traced at: every call of the stat family, the access
// checks, the readings of links, and the deletions.
const std::string TRACED_CALLS = " -e trace=%%stat,access,faccessat,faccessat2,readlink,unlink,unlinkat";

// One call of a traced run: the system call, its place among the run's
// calls of that system call (strace's "when" for a fault made at it alone),
// and the name it was given first ("" for none).
struct Call {
    std::string call;
    int nth = 0;
    std::string name;
    std::string line;  // the trace's line
};

// The calls of the trace strace wrote of a run of one process, in order.
std::vector<Call> calls_in(const std::string& trace) {
    std::vector<Call> calls;
    std::map<std::string, int> made;
    for (const std::string& line : apptest::split_lines(testutil::read_file(trace))) {
        const std::size_t start = line.find_first_not_of(' ', line.find(' ')), open = line.find('(', start);
        if (start == std::string::npos || open == std::string::npos || apptest::contains(line, " resumed>")) continue;
        Call c;
        c.call = line.substr(start, open - start);
        c.nth = ++made[c.call];
        c.line = line;
        const std::size_t q = line.find('"', open), end = q == std::string::npos ? q : line.find('"', q + 1);
        if (end != std::string::npos) c.name = line.substr(q + 1, end - q - 1);
        calls.push_back(c);
    }
    return calls;
}

bool is_deletion(const Call& c) { return c.call == "unlink" || c.call == "unlinkat"; }

// What a sweep says of its look C, the K-th of N.
std::string look_said(const Call& c, std::size_t k, std::size_t n) {
    return "look " + std::to_string(k + 1) + " of " + std::to_string(n) + ": " + c.call + " " + std::to_string(c.nth);
}

// Whether a call was given the file NAME of the run's folder DIR, by its
// relative name or its absolute one.
bool names_file(const Call& c, const testutil::TempDir& dir, const std::string& name) {
    return c.name == name || c.name == (dir.path() / name).string() ||
           c.name == (fs::canonical(dir.path()) / name).string();
}

struct Program {
    const char* program;
    std::vector<std::string> samples, args;
    std::string answers = "";  // its dialogue's answers
};

using Layout = std::function<void(const testutil::TempDir&)>;

// The program's samples in the run's folder, and what LAY puts there.
void lay_out(const Program& p, const testutil::TempDir& dir, const Layout& lay) {
    apptest::copy_samples(dir, p.samples);
    lay(dir);
}

// The calls PICK takes of the run traced in a folder of its own laid out by
// LAY (given the calls and that folder), a run that ends with STATUS.
std::vector<Call> traced_calls(const Program& p, const Layout& lay,
                               const std::function<std::vector<Call>(const std::vector<Call>&,
                                                                     const testutil::TempDir&)>& pick,
                               int status = 0) {
    testutil::TempDir dir, traces;
    lay_out(p, dir, lay);
    const std::string trace = traces.file("trace");
    const apptest::RunResult r =
        apptest::run(apptest::program_path(p.program), dir, p.args, p.answers,
                     "timeout 120 /usr/bin/strace " + follow_options() + " -qqq -s 4096 -o " +
                         apptest::shell_quote(trace) + TRACED_CALLS);
    EXPECT_EQ(r.status, status) << r.out << r.err;
    return pick(calls_in(trace), dir);
}

// The run in DIR, the call C made to fail with an I/O error.
apptest::RunResult run_failing(const Program& p, const testutil::TempDir& dir, const Call& c) {
    return apptest::run(apptest::program_path(p.program), dir, p.args, p.answers,
                        "timeout 120 /usr/bin/strace " + follow_options() + " -qqq -o /dev/null" + TRACED_CALLS +
                            " -e inject=" + c.call + ":error=EIO:when=" + std::to_string(c.nth));
}

using kept_files::mode_of;

// Each of CALLS made to fail in turn, in a run in a folder of its own laid
// out by LAY, refuses the output MESSAGE names before anything is made.
void expect_each_failure_refused(const Program& p, const Layout& lay, const std::vector<Call>& calls,
                                 const std::string& message) {
    for (const std::size_t k : testutil::sweep_places(calls.size())) {
        SCOPED_TRACE(look_said(calls[k], k, calls.size()));
        testutil::TempDir dir;
        lay_out(p, dir, lay);
        const std::map<std::string, std::string> before = apptest::folder_contents(dir);
        kept_files::expect_refused_before_anything(dir, before, run_failing(p, dir, calls[k]), message);
    }
}

// An earlier run log (mode 0600) whose examination fails (each examination
// of its name a first traced run makes while it stands, made to fail in
// turn by strace) is never deleted for a new log of a wider mode: every
// look at it up to its deletion that fails keeps it and ends the run before
// anything is made, status 1, with one message. The run's checks of its
// names refuse a name they cannot examine (" cannot examine output file",
// whichever of their looks fails); the deletion's own looks at the log
// (whether it is an input, whether the user could write it, what it is)
// say " cannot examine the earlier file".
TEST(OutputFailures, AnEarlierRunLogThatCannotBeExaminedStaysAndNeverComesBackWider) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::string& log = kept_files::EARLIER_LOG;
    const Layout lay = kept_files::lay_earlier_log;
    // The looks at the log while it stands; the last ones, right before its
    // deletion with no look at another name between (the readings of the
    // folders' links, as the log's name is made absolute, aside), are the
    // deletion's own.
    std::size_t own = 0;
    const auto looks = [&](const std::vector<Call>& calls, const testutil::TempDir& dir) {
        std::vector<Call> found;
        own = 0;
        for (const Call& c : calls) {
            if (!names_file(c, dir, log)) {
                if (c.call != "readlink") own = 0;
                continue;
            }
            if (is_deletion(c)) return found;
            found.push_back(c);
            ++own;
        }
        ADD_FAILURE() << "the earlier log was not deleted";
        return std::vector<Call>{};
    };
    const Program programs[] = {
        {"ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}},
        {"ipdgrids", {"ipd/line1.ipd"}, {"line1"}},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.program);
        const std::vector<Call> calls = traced_calls(p, lay, looks);
        ASSERT_GE(calls.size(), 4u);
        ASSERT_GE(own, 3u);  // is it an input, could the user write it, what is it
        for (const std::size_t k : testutil::sweep_places(calls.size())) {
            SCOPED_TRACE(look_said(calls[k], k, calls.size()));
            testutil::TempDir dir;
            lay_out(p, dir, lay);
            const std::vector<std::string> before = apptest::names_in(dir);
            const apptest::RunResult r = run_failing(p, dir, calls[k]);
            kept_files::expect_earlier_log_kept(dir, r, before,
                                                kept_files::earlier_log_message(k >= calls.size() - own));
        }
    }
}

// The first examination of an output's name, when the run plans its names,
// that fails but for "no such file" (made to fail by strace, at the first
// call on the name a first traced run finds) refuses the output before
// anything is made: one message, status 1, nothing made and the earlier
// file at the name with its content and mode.
TEST(OutputFailures, AnOutputNameThatCannotBeExaminedWhenPlannedFailsBeforeAnythingIsMade) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        Program p;
        std::string name;  // the output whose name cannot be examined
    } cases[] = {
        {{"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {"anomaly.grd", "levels.txt", "a.cnt"}}, "a.cnt"},
        {{"ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}}, "line1rs_inv.grd"},
        {{"ipdgrids", {"ipd/line1.ipd"}, {"line1"}}, "line1.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p.program) + ", " + c.name);
        const auto lay = [&](const testutil::TempDir& dir) {
            testutil::write_file(dir.file(c.name), "earlier\n");
            ASSERT_EQ(::chmod(dir.file(c.name).c_str(), 0640), 0);
        };
        const auto first = [&](const std::vector<Call>& calls, const testutil::TempDir& dir) {
            for (const Call& k : calls)
                if (names_file(k, dir, c.name)) return std::vector<Call>{k};
            return std::vector<Call>{};
        };
        const std::vector<Call> call = traced_calls(c.p, lay, first);
        ASSERT_EQ(call.size(), 1u) << "no call on the name";
        ASSERT_FALSE(is_deletion(call[0]));
        testutil::TempDir dir;
        lay_out(c.p, dir, lay);
        const std::vector<std::string> before = apptest::names_in(dir);
        const apptest::RunResult r = run_failing(c.p, dir, call[0]);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string message = " cannot examine output file : " + c.name;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(apptest::lines(r.out).back(), message);
        EXPECT_EQ(r.out.find(message), r.out.rfind(message));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(apptest::names_in(dir), before);
        EXPECT_EQ(testutil::read_file(dir.file(c.name)), "earlier\n");
        EXPECT_EQ(mode_of(dir.file(c.name)), 0640u);
    }
}

// Every look at an output's name while the run checks its names (the
// first, the comparisons with the inputs, the dialogue's among them, and
// with the other names, a gridding log's before the names are planned)
// that fails but for "no such file" refuses the output before anything is
// made. The name is a symbolic link to an input, which the run refuses at
// once; each look at it that a first traced run makes is made to fail in
// turn: one message, status 1, nothing made, the link and the input as
// they were. One row for each kind of output of each program.
TEST(OutputFailures, ALookAtAnOutputNameThatFailsWhileTheNamesAreCheckedRefusesIt) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<std::string> survey = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                             "survey/ipmod.pre"};
    const std::vector<std::string> mesh = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"};
    const Program obsmerge{"obsmerge", survey, {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}},
        ipdgrids{"ipdgrids", {"ipd/line1.ipd"}, {"line1"}}, ipmslice{"ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}},
        meshexport{"meshexport",
                   {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"},
                   {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"}},
        meshslice{"meshslice", mesh, {"hill.msh", "hill.con", "hill_con.grd", "hill.topo", "-Isub/hill_res.grd"}},
        ipmtrans{"ipmtrans",
                 {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
                 {"line1.ipm", "line1ip.ipm", "merged.ipm"}},
        polymask{"polymask", {"polymask/points.dat", "polymask/area.pol", "polymask/inside.inp"},
                 {"inside.inp", "inside.dat"}};
    struct Case {
        const char* what;
        Program p;
        std::string name, input;  // the output's name, a link to that input
    } cases[] = {
        {"obsmerge's data file", obsmerge, "merged.dat", "dcobs.obs"},
        {"obsmerge's grid", obsmerge, "mergedors.grd", "dcmod.pre"},
        {"obsmerge's table", obsmerge, "mergedors.hst", "ipobs.obs"},
        {"obsmerge's gridding log", obsmerge, "minc.log", "ipmod.pre"},
        {"ipdgrids' data file", ipdgrids, "line1.out", "line1.ipd"},
        {"ipdgrids' run log", ipdgrids, "line1.log", "line1.ipd"},
        {"ipdgrids' grid", ipdgrids, "line1ors.grd", "line1.ipd"},
        {"ipdgrids' table", ipdgrids, "line1ers.hst", "line1.ipd"},
        {"ipdgrids' gridding log", ipdgrids, "minc.log", "line1.ipd"},
        {"ipmslice's XYZ file", ipmslice, "line1.xyz", "line1.ipm"},
        {"ipmslice's run log", ipmslice, "line1.log", "line1.ipm"},
        {"ipmslice's grid", ipmslice, "line1rs_inv.grd", "line1.ipm"},
        {"ipmslice's profile grid", ipmslice, "line1Prs_inv.grd", "line1.ipm"},
        {"ipmslice's coordinate file", ipmslice, "line1.crd", "line1.ipm"},
        {"ipmslice's gridding log", ipmslice, "minc.log", "line1.ipm"},
        {"meshexport's XYZ file", meshexport, "hill.xyz", "hill.msh"},
        {"meshexport's grid", meshexport, "hill_res.grd", "hill.con"},
        {"meshexport's gridding log", meshexport, "minc.log", "hill.msh"},
        {"meshslice's XYZ file", meshslice, "hill_con.xyz", "hill.msh"},
        {"meshslice's block grid", meshslice, "Mesh_hill_con.grd", "hill.con"},
        {"meshslice's section grid", meshslice, "sub/hill_res.grd", "../hill.con"},
        {"meshslice's gridding log", meshslice, "minc.log", "hill.topo"},
        {"meshslice's gridding log in another folder", meshslice, "sub/hill_res_minc.log", "../hill.msh"},
        {"isoline's contour file",
         {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {"anomaly.grd", "levels.txt", "anomaly.cnt"}},
         "anomaly.cnt", "anomaly.grd"},
        {"meshtrans' model", {"meshtrans", mesh, {"hill.msh", "hill.con", "hill_log.con", "hill.topo"}},
         "hill_log.con", "hill.con"},
        {"meshtrans' model, named in its dialogue", {"meshtrans", mesh, {}, "hill.msh\nhill.con\nhill_log.con\n"},
         "hill_log.con", "hill.con"},
        {"obsadjust's data file",
         {"obsadjust",
          {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
          {"local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"}},
         "residual.obs", "local.obs"},
        {"ipmtrans' model", ipmtrans, "merged.ipm", "line1ip.ipm"},
        {"ipmtrans' data file", ipmtrans, "merged.ipd", "line1.ipd"},
        {"polymask's output", polymask, "inside.dat", "points.dat"},
        {"polymask's converted polygon", polymask, "pol.cnv", "area.pol"},
        {"dizazo's data file, named in its dialogue",
         {"dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\n"},
         "survey.dat", "survey.dmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lay = [&](const testutil::TempDir& dir) {
            fs::create_directories(fs::path(dir.file(c.name)).parent_path());
            fs::create_symlink(c.input, dir.file(c.name));
        };
        const auto looks = [&](const std::vector<Call>& calls, const testutil::TempDir& dir) {
            std::vector<Call> found;
            for (const Call& k : calls)
                if (names_file(k, dir, c.name)) found.push_back(k);
            return found;
        };
        const std::string refused = " the output file must differ from the input files : " + c.name,
                          message = " cannot examine output file : " + c.name;
        // Without a failure, the link is refused and nothing made.
        {
            testutil::TempDir dir;
            lay_out(c.p, dir, lay);
            const std::map<std::string, std::string> before = apptest::folder_contents(dir);
            const apptest::RunResult r = apptest::run(apptest::program_path(c.p.program), dir, c.p.args, c.p.answers);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_TRUE(apptest::contains(r.out, refused + "\n")) << r.out;
            EXPECT_EQ(apptest::folder_contents(dir), before);
        }
        const std::vector<Call> calls = traced_calls(c.p, lay, looks, 1);
        EXPECT_FALSE(calls.empty()) << "no look at the name";
        expect_each_failure_refused(c.p, lay, calls, message);
    }
}

// A dialogue asks before it overwrites a file at an output's name: a look
// at the name there that fails (each look of a first traced run in turn)
// is never taken for no file, which would replace the file unasked. The
// run ends before anything is made: one message, status 1, the file as it
// was.
TEST(OutputFailures, AFileADialogueCannotExamineIsNeverOverwrittenUnasked) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const Program dizazo{"dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\n"};
    const std::string name = "survey.dat", message = " cannot examine output file : " + name;
    const auto lay = [&](const testutil::TempDir& dir) { testutil::write_file(dir.file(name), "earlier\n"); };
    const auto looks = [&](const std::vector<Call>& calls, const testutil::TempDir& dir) {
        std::vector<Call> found;
        for (const Call& k : calls)
            if (names_file(k, dir, name)) found.push_back(k);
        return found;
    };
    // Without a failure the question is asked; the end of the answers is no
    // yes, and ends the run when the name is asked for again.
    {
        testutil::TempDir dir;
        lay_out(dizazo, dir, lay);
        const apptest::RunResult r = apptest::run(apptest::program_path(dizazo.program), dir, {}, dizazo.answers);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out, " that file exists, overwrite [n] : ")) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(name)), "earlier\n");
    }
    const std::vector<Call> calls = traced_calls(dizazo, lay, looks, 1);
    ASSERT_FALSE(calls.empty()) << "no look at the name";
    expect_each_failure_refused(dizazo, lay, calls, message);
}

// A look that decides what becomes of a file at an output's name (whether
// it is an input, whether a file stands there to be kept, appended to or
// asked about, whether the user could write it, whether it is a folder or
// another output's file) and fails (an I/O error; each look at the name of
// a first traced run up to the rename that replaces the file, made to fail
// alone in turn by strace, the access checks among them) never lets the
// file be replaced, appended to as a new one, or overwritten unasked: the
// run's checks of its names (the dialogue's among them) refuse it before
// anything is made (" cannot examine output file : name" once, status 1,
// nothing in the folder changed), or the output's own start or end fails
// it (status 1, the file with its content and mode, nothing of the output
// left). A comparison with the name made for a work file's name (the look
// right before the work file is made) passes over that work name: the run
// goes on as without the failure, or ends with status 1 and the file kept.
// One row for each program with an existing plain file at an output's name
// and one with a file there the user could not write (run as an ordinary
// user when the tests run as root), obsmerge's -M result file, and
// ipmtrans's dialogue names.
using kept_files::Laid;
using KeptRow = kept_files::KeptRow<Program>;

const std::vector<std::string> SURVEY = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                         "survey/ipmod.pre"};
const std::vector<std::string> MESH = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"};
const std::vector<std::string> IPM = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};

// The rows, each a built program run: every program, each with the output
// whose earlier file the rows keep.
std::vector<KeptRow> kept_rows() {
    return kept_files::kept_rows<Program>(
        {
            {{"dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\ny\n0\n0\n100\n500\n2\n"}, "survey.dat"},
            {{"ipdgrids", {"ipd/line1.ipd"}, {"line1"}}, "line1.out"},
            {{"ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}}, "line1.xyz"},
            {{"ipmtrans", IPM, {"line1.ipm", "line1ip.ipm", "merged.ipm"}}, "merged.ipm"},
            {{"isoline", kept_files::ISOLINE_SAMPLES, kept_files::ISOLINE_ARGS}, "a.cnt"},
            {{"meshexport", MESH, {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"}}, "hill.xyz"},
            {{"meshslice", MESH, {"hill.msh", "hill.con", "hill_con.grd", "hill.topo"}}, "hill_con.xyz"},
            {{"meshtrans", MESH, {"hill.msh", "hill.con", "hill_log.con", "hill.topo"}}, "hill_log.con"},
            {{"obsadjust",
              {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
              {"local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"}},
             "residual.obs"},
            {{"obsmerge", SURVEY, {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}}, "merged.dat"},
            {{"polymask",
              {"polymask/points.dat", "polymask/area.pol", "polymask/inside.inp"},
              {"inside.inp", "inside.dat"}},
             "inside.dat"},
        },
        {"obsmerge", SURVEY, {}}, {"ipmtrans", IPM, {}});
}

class KeptFiles : public ::testing::TestWithParam<KeptRow> {};

TEST_P(KeptFiles, ALookThatFailsNeverLetsTheFileBeReplaced) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const KeptRow& c = GetParam();
    // A file the user could not write: root's, to a run as an ordinary user
    // (a user who is not root: a read-only file of its own).
    std::unique_ptr<apptest::AsOrdinaryUser> user;
    if (c.laid == Laid::Protected) {
        user = std::make_unique<apptest::AsOrdinaryUser>(apptest::program_path(c.p.program));
        if (!user->unusable().empty()) GTEST_SKIP() << user->unusable();
    }
    kept_files::KeptFile<Program> kept(c, c.laid != Laid::Protected ? 0640u : ::geteuid() == 0 ? 0644u : 0444u);
    const auto folder = [&] {
        auto dir = user ? std::make_unique<testutil::TempDir>(user->parent()) : std::make_unique<testutil::TempDir>();
        if (user) fs::permissions(dir->path(), fs::perms::all);
        apptest::copy_samples(*dir, c.p.samples);
        kept.lay(*dir);
        return dir;
    };
    const auto run = [&](const testutil::TempDir& dir, const std::string& strace) {
        const std::string limits = "timeout 120 /usr/bin/strace " + follow_options() + " -qqq " + strace;
        return user ? user->run(dir, c.p.args, c.p.answers, limits)
                    : apptest::run(apptest::program_path(c.p.program), dir, c.p.args, c.p.answers, limits);
    };
    // The first traced run: the looks at the name up to the rename that
    // replaces the file there, or its deletion, each said to be one made for
    // a work file's name or not; what the run leaves.
    std::vector<std::pair<Call, bool>> looks;
    {
        const auto dir = folder();
        testutil::TempDir traces;
        const apptest::RunResult r =
            run(*dir, "-s 4096 -o " + apptest::shell_quote(traces.file("trace")) + TRACED_CALLS +
                          ",rename,renameat,renameat2,open,openat,mkdir,mkdirat");
        kept.expect_unfailed(*dir, r);
        std::size_t since = 0;  // the looks since the last file made
        for (const Call& k : calls_in(traces.file("trace"))) {
            const bool renamed = k.call.rfind("rename", 0) == 0, opened = k.call.rfind("open", 0) == 0;
            const bool onto = renamed && (apptest::contains(k.line, ", \"" + c.looked + "\"") ||
                                          apptest::contains(k.line, "/" + c.looked + "\""));
            if (onto || (is_deletion(k) && names_file(k, *dir, c.looked))) break;
            if (opened && apptest::contains(k.line, "O_CREAT") && !apptest::contains(k.line, "= -1")) {
                // A work file (not an output's temporary ".~..."): the
                // comparisons with its name right before it (each the
                // name's stat, then its lstat by the whole name) were made
                // for it.
                const auto compared = [&](const Call& stat, const Call& lstat) {
                    return apptest::contains(stat.line, "\", {") && !apptest::contains(stat.line, "NOFOLLOW") &&
                           lstat.name.rfind('/', 0) == 0 && apptest::contains(lstat.line, "NOFOLLOW");
                };
                std::size_t n = looks.size();
                if (k.name.rfind(".~", 0) != 0)
                    for (; n >= 2 && n - 2 >= looks.size() - since && compared(looks[n - 2].first, looks[n - 1].first);
                         n -= 2)
                        looks[n - 2].second = looks[n - 1].second = true;
                since = 0;
            }
            if (!renamed && !opened && names_file(k, *dir, c.looked)) {
                looks.push_back({k, false});
                ++since;
            }
        }
    }
    ASSERT_FALSE(looks.empty()) << "no look at the name";
    // The check whether the user could write the file is among them.
    if (c.access) {
        EXPECT_TRUE(std::any_of(looks.begin(), looks.end(),
                                [](const auto& k) { return k.first.call.find("access") != std::string::npos; }));
    }
    for (const std::size_t k : testutil::sweep_places(looks.size())) {
        const auto& [look, for_work_file] = looks[k];
        SCOPED_TRACE(look_said(look, k, looks.size()) + (for_work_file ? ", for a work file's name" : ""));
        const auto dir = folder();
        const std::map<std::string, std::string> before = apptest::folder_contents(*dir);
        const apptest::RunResult r = run(*dir, "-o /dev/null" + TRACED_CALLS + " -e inject=" + look.call +
                                                   ":error=EIO:when=" + std::to_string(look.nth));
        ASSERT_NO_FATAL_FAILURE(kept.expect_kept(*dir, before, r, for_work_file));
    }
    kept.expect_refused();
}

INSTANTIATE_TEST_SUITE_P(OutputFailures, KeptFiles, ::testing::ValuesIn(kept_rows()), kept_files::row_name<Program>);

}  // namespace names_that_cannot_be_examined
