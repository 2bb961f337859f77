// The tests' own waits are bounded: a command or a child still running at its
// limit is killed, with every process the command started, and the test
// fails naming it; one that ends in time gives its status.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace bounded_waits {

// Whether the process PID has ended (gone, or only its entry left for its
// parent to collect).
bool ended(pid_t pid) {
    const std::string stat = testutil::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t at = stat.rfind(") ");
    return at == std::string::npos || stat.compare(at + 2, 1, "Z") == 0 || stat.compare(at + 2, 1, "X") == 0;
}

// Whether PID ends within ten seconds.
bool ends_soon(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(BoundedWaits, ACommandPastItsLimitIsKilledWithWhatItStarted) {
    testutil::TempDir dir;
    const std::string pid_file = dir.file("pid");
    // The shell waits for a process it started in the background.
    const std::string cmd = "sleep 60 & echo $! > " + apptest::shell_quote(pid_file) + "; wait";
    testutil::ChildEnd end;
    EXPECT_NONFATAL_FAILURE(end = testutil::run_shell(cmd, std::chrono::seconds(1)),
                            "s, killed: the command sleep 60 &");
    EXPECT_FALSE(end.ended);
    EXPECT_EQ(end.exit_status(), -1);
    const std::string started = testutil::read_file(pid_file);
    ASSERT_FALSE(started.empty());
    const pid_t sleeper = static_cast<pid_t>(std::stol(started));
    EXPECT_TRUE(ends_soon(sleeper)) << "the command's background process " << sleeper << " outlived it";
    if (!ended(sleeper)) ::kill(sleeper, SIGKILL);
}

TEST(BoundedWaits, AChildPastItsLimitIsKilledAndNamed) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    testutil::ChildEnd end;
    EXPECT_NONFATAL_FAILURE(end = testutil::wait_child_end(pid, std::chrono::seconds(1)),
                            "s, killed: child process " + std::to_string(pid));
    EXPECT_FALSE(end.ended);
    EXPECT_TRUE(ended(pid));
}

TEST(BoundedWaits, AnEndInTimeGivesItsStatus) {
    struct Case {
        const char* cmd;
        int exit_status;  // -1: ended by a signal
        int signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"kill -TERM $$", -1, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        const testutil::ChildEnd end = testutil::run_shell(c.cmd);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.exit_status(), c.exit_status);
        EXPECT_EQ(end.killed_by(), c.signal);
    }
}

}  // namespace bounded_waits
