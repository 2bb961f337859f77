// A run ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE (a reader that
// goes away, as `obsmerge ... | head` does) leaves none of its temporaries or
// work files, keeps what it completed before the signal and leaves a file
// of an earlier run at an output not yet complete as it was; the process
// ends by that very signal, so that its caller sees the usual status. A
// file-size limit (ulimit -f) makes a write fail as a full disk does: the
// run says so, ends with status 1 and leaves none of its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "apps/obsmerge_survey.hpp"
#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace interrupt_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Far beyond what any step takes on a busy machine: reached only when the
// program hangs.
constexpr auto kPatience = std::chrono::seconds(60);

const std::vector<std::string> INPUTS = {"res.obs", "res.pre", "ip.obs", "ip.pre"};
const std::string EARLIER = "output of an earlier run\n";

// A 2,000-station dipole-dipole line, levels 1 to 4, in the four files of a
// four-input run: 8,000 configurations, a second or two of gridding.
void write_long_line(const testutil::TempDir& dir) {
    using obsmerge_survey::Which;
    const std::pair<const char*, Which> files[] = {
        {"res.obs", Which::ObsRes}, {"res.pre", Which::ModRes}, {"ip.obs", Which::ObsIp}, {"ip.pre", Which::ModIp}};
    for (const auto& [name, which] : files)
        testutil::write_file(dir.file(name), obsmerge_survey::write_layout('C', which, false, 2000, 4));
}

// Whether a name is one of the run's temporaries or work files: an output's
// unfinished copy (".~PID_N.tmp"), a point file or a gridder's work file.
bool work_file(const std::string& name) {
    return name.rfind(".~", 0) == 0 || name.rfind("tmpdat", 0) == 0 || name.rfind("~tmpdat", 0) == 0 ||
           name.rfind("~minc", 0) == 0;
}

bool folder_holds(const testutil::TempDir& dir, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(dir.path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

// A program started in the folder on its arguments; standard output goes
// to 'out_fd', standard error to a file of its own outside the folder. Every
// signal has its default action in the program, whatever the test's process
// does with it, and no core file is written. A file_limit of 0 or more is
// the largest file, in bytes, that the program may write.
pid_t start_program(const std::string& name, std::vector<std::string> args, const testutil::TempDir& dir,
                    int out_fd, const std::string& err_file, long file_limit = -1) {
    const std::string program = apptest::program_path(name);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string where = dir.path().string();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe after fork.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || err < 0 || ::chdir(where.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err, 2) < 0)
        ::_exit(127);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ}) ::signal(sig, SIG_DFL);
    const struct rlimit no_core = {0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) ::_exit(127);
    if (file_limit >= 0) {
        const struct rlimit size = {static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// obsmerge started in the folder with the four inputs and out.dat as its
// output.
pid_t start_obsmerge(const testutil::TempDir& dir, int out_fd, const std::string& err_file) {
    std::vector<std::string> args = {"out.dat"};
    args.insert(args.end(), INPUTS.begin(), INPUTS.end());
    return start_program("obsmerge", args, dir, out_fd, err_file);
}

// Waits until the child ends (its wait status), or kills it after kPatience
// and returns -1.
int wait_for(pid_t pid) {
    const testutil::ChildEnd end = testutil::wait_child_end(pid, kPatience);
    return end.ended ? end.status : -1;
}

// Polls until 'ready' holds; false when the child ended first (left for
// wait_for to collect) or kPatience passed.
bool wait_until(pid_t pid, const std::function<bool()>& ready) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        if (ready()) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Bytes waiting in a pipe.
int pipe_bytes(int read_fd) {
    int n = 0;
    return ::ioctl(read_fd, FIONREAD, &n) == 0 ? n : -1;
}

std::string describe(int status) {
    if (status == -1) return "no end within the time allowed";
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "wait status " + std::to_string(status);
}

// Where the run is when the signal comes.
enum class Phase {
    // Writing the IP data file and the point file, half a console pipe of
    // " mod res" lines in (the console pipe is not read, so the run is held
    // there until the signal).
    WritingData,
    // Making the first grid: the gridder's work files made (the last of
    // them, ~mincsb, a moment ago), its working grid being computed.
    Gridding,
    // The moment the gridder's first work file appears, while it makes the
    // others: each is tracked as it is made.
    MakingWorkFiles,
};

struct Interrupt {
    const char* what;
    int sig;  // SIGPIPE: the test closes the read end of the console pipe
    Phase phase;
};

const Interrupt INTERRUPTS[] = {
    {"SIGINT_writing_the_data", SIGINT, Phase::WritingData},
    {"SIGTERM_writing_the_data", SIGTERM, Phase::WritingData},
    {"SIGHUP_writing_the_data", SIGHUP, Phase::WritingData},
    {"SIGPIPE_writing_the_data", SIGPIPE, Phase::WritingData},
    {"SIGINT_gridding", SIGINT, Phase::Gridding},
    {"SIGTERM_gridding", SIGTERM, Phase::Gridding},
    {"SIGHUP_gridding", SIGHUP, Phase::Gridding},
    {"SIGTERM_making_work_files", SIGTERM, Phase::MakingWorkFiles},
    {"SIGINT_making_work_files", SIGINT, Phase::MakingWorkFiles},
    {"SIGQUIT_writing_the_data", SIGQUIT, Phase::WritingData},
    {"SIGQUIT_gridding", SIGQUIT, Phase::Gridding},
    {"SIGQUIT_making_work_files", SIGQUIT, Phase::MakingWorkFiles},
};

void PrintTo(const Interrupt& c, std::ostream* os) { *os << c.what; }

class Interrupted : public ::testing::TestWithParam<Interrupt> {};

TEST_P(Interrupted, NoWorkFileIsLeftAndEarlierFilesStay) {
    const Interrupt& c = GetParam();
    // Every signal the run catches goes through the one handler: under the
    // sanitizers a stage is tried with SIGTERM alone, and a closed pipe.
    if (c.sig != SIGTERM && c.sig != SIGPIPE) {
        if (const std::string why = testutil::ordinary_build_only("which signal ends the run is its logic");
            !why.empty())
            GTEST_SKIP() << why;
    }
    testutil::TempDir dir, logs;
    write_long_line(dir);
    // Files of an earlier run at the data file's name and at the name of
    // the grid made last.
    testutil::write_file(dir.file("out.dat"), EARLIER);
    testutil::write_file(dir.file("outmlogrs.grd"), EARLIER);

    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    const bool held = c.phase == Phase::WritingData;
    const pid_t pid = start_obsmerge(dir, held ? pipe_fds[1] : null_fd, logs.file("stderr"));
    ::close(pipe_fds[1]);
    ::close(null_fd);
    ASSERT_GT(pid, 0);

    const int capacity = ::fcntl(pipe_fds[0], F_GETPIPE_SZ);
    bool reached;
    if (held) {
        reached = wait_until(pid, [&] { return pipe_bytes(pipe_fds[0]) >= capacity / 2; }) &&
                  folder_holds(dir, "tmpdat") && folder_holds(dir, ".~");
    } else if (c.phase == Phase::Gridding) {
        reached = wait_until(pid, [&] { return folder_holds(dir, "~mincsb"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
        reached = wait_until(pid, [&] { return folder_holds(dir, "~minc"); });
    }
    if (reached) {
        if (c.sig == SIGPIPE)
            ::close(pipe_fds[0]);
        else
            ::kill(pid, c.sig);
    }
    const int status = wait_for(pid);
    if (c.sig != SIGPIPE || !reached) ::close(pipe_fds[0]);
    ASSERT_TRUE(reached) << "the run ended (" << describe(status) << ") before the moment of the signal, or "
                         << "its work files were missing then: "
                         << testutil::read_file(logs.file("stderr"));

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig)
        << describe(status) << "; " << testutil::read_file(logs.file("stderr"));

    for (const std::string& name : apptest::names_in(dir)) EXPECT_FALSE(work_file(name)) << name << " is left";
    for (const std::string& input : INPUTS) EXPECT_TRUE(fs::exists(dir.file(input))) << input;
    EXPECT_EQ(testutil::read_file(dir.file("outmlogrs.grd")), EARLIER);
    if (held) {
        // Nothing was complete: the folder is as it was.
        std::vector<std::string> want = INPUTS;
        want.insert(want.end(), {"out.dat", "outmlogrs.grd"});
        EXPECT_EQ(apptest::names_in(dir), apptest::sorted(want));
        EXPECT_EQ(testutil::read_file(dir.file("out.dat")), EARLIER);
    } else {
        // The IP data file was complete before the grids were begun: it
        // stays, whole (a header and a row per configuration), and so do
        // the grids and tables made before the signal.
        EXPECT_EQ(apptest::split_lines(testutil::read_file(dir.file("out.dat"))).size(), 1u + 8000u);
        for (const std::string& name : apptest::names_in(dir)) {
            const bool input = std::find(INPUTS.begin(), INPUTS.end(), name) != INPUTS.end();
            EXPECT_TRUE(input || name == "minc.log" || name.rfind("out", 0) == 0) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ObsmergeLongLine, Interrupted, ::testing::ValuesIn(INTERRUPTS),
                         [](const ::testing::TestParamInfo<Interrupt>& info) { return std::string(info.param.what); });

// ------------------------------------------------------ file-size limit ---

// ipdgrids on its sample with a file-size limit that a write of the run
// reaches: the write fails as on a full disk, whichever file it was to,
// and the run says so and ends with status 1 (it is not killed by
// SIGXFSZ), leaving none of its temporaries or work files.
struct SizeLimit {
    const char* what;
    long bytes;
    const char* message;  // a line of the console output
};

const SizeLimit SIZE_LIMITS[] = {
    {"point_file", 1024, " error writing point file : ~tmpdat0000.tmp"},
    {"output_file", 4096, " error writing output file : line1.out"},
    {"gridder_work_file", 20480, " grid not made (gridder status -1020) : line1ors.grd"},
};

void PrintTo(const SizeLimit& c, std::ostream* os) { *os << c.what; }

class FileSizeLimit : public ::testing::TestWithParam<SizeLimit> {};

TEST_P(FileSizeLimit, IsAFullDisk) {
    const SizeLimit& c = GetParam();
    testutil::TempDir dir, logs;
    apptest::copy_samples(dir, {"ipd/line1.ipd"});
    const std::string out_file = logs.file("stdout");
    const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out_fd, 0);
    const pid_t pid = start_program("ipdgrids", {"line1"}, dir, out_fd, logs.file("stderr"), c.bytes);
    ::close(out_fd);
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid);
    const std::string out = testutil::read_file(out_file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << describe(status) << "\n" << out << testutil::read_file(logs.file("stderr"));
    const std::vector<std::string> lines = apptest::split_lines(out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << out;
    for (const std::string& name : apptest::names_in(dir)) EXPECT_FALSE(work_file(name)) << name << " is left";
    EXPECT_EQ(testutil::read_file(dir.file("line1.ipd")), testutil::read_file(apptest::sample("ipd/line1.ipd")));
}

INSTANTIATE_TEST_SUITE_P(Ipdgrids, FileSizeLimit, ::testing::ValuesIn(SIZE_LIMITS),
                         [](const ::testing::TestParamInfo<SizeLimit>& info) { return std::string(info.param.what); });

}  // namespace interrupt_test
