// A run whose standard output cannot be written (a full device, a console
// appended to a file already past the file-size limit) ends with status 1
// and says so on standard error, in every kind of program: one that makes
// files, a dialogue, one whose console is a report. The files the run made
// stay, complete; a run that failed anyway keeps its own status and message.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

// Where the run's standard output goes.
enum class Console { Full, PastLimit };

// The file-size limit of the runs past it, and the console file already at it.
constexpr rlim_t kLimit = 128 * 1024;
const char* const kLog = "big.log";

struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> samples;  // copied into the run's folder
    std::vector<std::string> args;
    std::string answers;  // standard input
    int written;          // the status with the console written
    int status;           // and with the console lost
    std::string err;      // standard error then (a run-time error's diagnostic: its start)
};

// The program run in DIR with its console sent as CONSOLE says, in a child
// process (SIGXFSZ as a shell leaves it: the program itself ignores it);
// its status (-1 when it did not exit) and standard error.
apptest::RunResult run_with_console(const std::string& program, const testutil::TempDir& dir,
                                    const std::vector<std::string>& args, const std::string& answers,
                                    Console console) {
    testutil::write_file(dir.file(".stdin"), answers);
    if (console == Console::PastLimit) testutil::write_file(dir.file(kLog), std::string(kLimit, 'x'));
    const std::string out = console == Console::Full ? std::string("/dev/full") : dir.file(kLog);
    std::vector<std::string> argv_store = {program};
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : argv_store) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int in = ::open(dir.file(".stdin").c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_APPEND);
        const int e = ::open(dir.file(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(dir.path().c_str()) != 0)
            ::_exit(120);
        std::signal(SIGXFSZ, SIG_DFL);
        if (console == Console::PastLimit) {
            struct rlimit lim {};
            ::getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = kLimit;
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(121);
        }
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    apptest::RunResult r;
    if (pid > 0) r.status = testutil::wait_child(pid);
    r.err = testutil::read_file(dir.file(".stderr"));
    return r;
}

TEST(StandardOutput, ARunWhoseConsoleCannotBeWrittenEndsWithOneAndSaysSo) {
    const std::vector<std::string> survey = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                             "survey/ipmod.pre"};
    const std::vector<Case> cases = {
        {"a program that makes files", "obsmerge", survey,
         {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}, "", 0, 1,
         "obsmerge: cannot write to standard output\n"},
        {"a dialogue", "dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n2\n", 0, 1,
         "dizazo: cannot write to standard output\n"},
        {"a report of what was done", "polymask", {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"},
         {"inside.inp", "inside.dat"}, "", 0, 1, "polymask: cannot write to standard output\n"},
        // A run that fails keeps its own end.
        {"a detected error, its message lost with the console", "obsmerge", survey,
         {"merged.dat", "dcobs.obs", "none.pre"}, "", 1, 1, ""},
        {"a run-time error", "obsadjust", {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
         {"local.obs", "-", "regional_grav.obs", "residual.obs", "x5", "0.01"}, "", 2, 2, "obsadjust: "},
    };
    testutil::RowsNotRun not_run;
    for (Console console : {Console::Full, Console::PastLimit}) {
        if (console == Console::Full && !testutil::have_full_device()) {
            not_run.add("a console on /dev/full", "no /dev/full device; the file-size limit is tried");
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (console == Console::Full ? ", /dev/full" : ", past the limit"));
            // The same run with its console written: the files it makes.
            testutil::TempDir clean, lost;
            apptest::copy_samples(clean, c.samples);
            apptest::copy_samples(lost, c.samples);
            const apptest::RunResult written =
                apptest::run(apptest::program_path(c.program), clean, c.args, c.answers);
            EXPECT_EQ(written.status, c.written) << written.out;

            const apptest::RunResult r =
                run_with_console(apptest::program_path(c.program), lost, c.args, c.answers, console);
            EXPECT_EQ(r.status, c.status);
            if (c.status == 2) {
                EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
                EXPECT_FALSE(apptest::contains(r.err, "standard output")) << r.err;
            } else {
                EXPECT_EQ(r.err, c.err);
            }
            // Every file the run made is there in full, and the console file
            // kept what it held.
            std::map<std::string, std::string> made = apptest::folder_contents(lost);
            if (console == Console::PastLimit) {
                EXPECT_EQ(made[kLog].size(), kLimit);
                made.erase(kLog);
            }
            EXPECT_EQ(made, apptest::folder_contents(clean));
        }
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

}  // namespace
