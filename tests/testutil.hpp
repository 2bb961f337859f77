// Helpers shared by the unit tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/entry.hpp"

namespace testutil {

// The start of the name of a folder a test makes outside the temporary folder
// (in /tmp or /var/tmp, for an ordinary user who cannot reach a private
// TMPDIR): "ips-for-<the temporary folder's inode number>-", so that what a
// run of the tests leaves there can be told from the folders of any other
// run (CI looks for it).
inline std::string outside_prefix() {
    struct stat st {};
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    const unsigned long long ino = ::stat(tmp.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
    return "ips-for-" + std::to_string(ino) + "-";
}

// A fresh directory under the system's temporary folder (or under 'parent',
// named outside_prefix()... when that is not the temporary folder), removed
// at the end.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::error_code ec;
        const bool outside = !std::filesystem::equivalent(parent, std::filesystem::temp_directory_path(), ec);
        const std::string prefix = outside ? outside_prefix() : std::string("ips-");
        std::random_device rd;
        for (int i = 0; i < 100; ++i) {
            auto p = parent / (prefix + std::to_string(::getpid()) + "-" + std::to_string(rd()));
            if (std::filesystem::create_directory(p)) { path_ = p; return; }
        }
        throw std::runtime_error("cannot make a temporary directory");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Changes the current directory for the life of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~ChangeDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

private:
    std::filesystem::path old_;
};

// Sets the process's umask for the life of the object and gives the earlier
// one back however the test ends.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;
    // Sets another for the rest of the object's life.
    void set(mode_t mask) const { ::umask(mask); }

private:
    mode_t old_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

inline std::string data_path(const std::string& rel) { return std::string(IPS_TEST_DATA) + "/" + rel; }

// The device that fails every write with "no space left": only when it is
// the real character device (in some containers /dev/full is a plain file,
// or missing).
inline bool have_full_device() {
    struct stat st {};
    return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

// How long a test lets a child process or a program it runs go on: far
// beyond what any takes on a busy machine and under the sanitizers, reached
// only by one that hangs.
inline constexpr std::chrono::seconds kChildLimit{120};

// How a child process ended.
struct ChildEnd {
    bool ended = false;  // false: not started, not to be waited for, or killed at its deadline
    int status = 0;      // its wait status, when it ended
    bool exited() const { return ended && WIFEXITED(status); }
    // Its exit status, or -1 when it did not exit.
    int exit_status() const { return exited() ? WEXITSTATUS(status) : -1; }
    // The signal that ended it, or 0.
    int killed_by() const { return ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

// Waits for the child PID to end, until DEADLINE at the most: the one place
// the tests wait for a child. One still running then is killed (with every
// process of its process group, when it leads one of its own), and the test
// fails, naming WHAT the child was doing.
inline ChildEnd wait_child_until(pid_t pid, std::chrono::steady_clock::time_point deadline, const std::string& what) {
    ChildEnd end;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const pid_t got = ::waitpid(pid, &end.status, WNOHANG);
        if (got == pid) {
            end.ended = true;
            return end;
        }
        if (got < 0 && errno != EINTR) {
            ADD_FAILURE() << "cannot wait for " << what << ": " << std::strerror(errno);
            return end;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    ADD_FAILURE() << "still running after " << waited.count() << " s, killed: " << what;
    if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // A killed process ends at once; even so, ten seconds at the most.
    const auto reap_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, &end.status, WNOHANG) == 0 && std::chrono::steady_clock::now() < reap_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return end;
}

inline ChildEnd wait_child_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    return wait_child_until(pid, deadline, "child process " + std::to_string(pid));
}

// Waits for the child PID to end, LIMIT at the most (see wait_child_until).
inline ChildEnd wait_child_end(pid_t pid, std::chrono::seconds limit = kChildLimit) {
    return wait_child_until(pid, std::chrono::steady_clock::now() + limit);
}

// Waits for the child PID to end, LIMIT at the most: its exit status, or -1
// when it did not exit normally or had to be killed.
inline int wait_child(pid_t pid, std::chrono::seconds limit = kChildLimit) {
    return wait_child_end(pid, limit).exit_status();
}

// Runs the shell command CMD (/bin/sh -c, as std::system does), LIMIT at
// the most, in a process group of its own: a command still running then is
// killed with everything it started, and the test fails naming it. Standard
// input is the test's, or /dev/null when that is a terminal (a process
// group not in the terminal's foreground would stop on reading it).
inline ChildEnd run_shell(const std::string& cmd, std::chrono::seconds limit = kChildLimit) {
    const char* text = cmd.c_str();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start: " << cmd;
        return {};
    }
    if (pid == 0) {
        // The child: only calls that are safe after fork.
        ::setpgid(0, 0);
        if (::isatty(0)) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null < 0 || ::dup2(null, 0) < 0) ::_exit(127);
        }
        ::execl("/bin/sh", "sh", "-c", text, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // as the child does: whichever comes first
    return wait_child_until(pid, std::chrono::steady_clock::now() + limit, "the command " + cmd);
}

// Runs 'body' in a child process; returns its result (the child's exit
// status: the status of an end of the run that unwound the body), or -1 when
// the child did not exit normally or was still running after kChildLimit.
inline int in_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int rc = 0;
        try {
            rc = body();
        } catch (const plat::RunEnd& end) {
            rc = end.status();
        } catch (...) {
            rc = 101;  // never back into the test program's own run
        }
        ::_exit(rc);
    }
    return wait_child(pid);
}

// Runs 'body' in a child process whose files cannot grow past 'bytes' (a full
// disk, on any machine and for the superuser too): SIGXFSZ is ignored, so a
// write past the limit fails with EFBIG. Returns the child's exit status (the
// body's result), or -1 when it did not exit normally.
inline int with_file_size_limit(rlim_t bytes, const std::function<int()>& body) {
    return in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        return body();
    });
}

// Runs 'body' in a child process as an ordinary user (a superuser gives up
// its rights there: permissions do not bind it); 100 when it cannot.
inline int as_ordinary_user(const std::function<int()>& body) {
    return in_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        return body();
    });
}

// Where a test that runs something as an ordinary user makes the folders
// that user works in: the temporary folder when the user can reach it, else
// the first of /tmp and /var/tmp it can (TMPDIR may lie below a folder only
// its owner may enter, as pam_tmpdir's /tmp/user/<uid> does). A user who is
// not root is that ordinary user: the temporary folder. 'parent' is empty
// when there is none, and 'why_not' says why.
struct UserFolder {
    std::filesystem::path parent;
    std::string why_not;
};

inline const UserFolder& ordinary_user_folder() {
    static const UserFolder found = [] {
        UserFolder f;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path();
        if (::geteuid() != 0) {
            f.parent = tmp;
            return f;
        }
        for (const std::filesystem::path& p : {tmp, std::filesystem::path("/tmp"), std::filesystem::path("/var/tmp")}) {
            const int rc = as_ordinary_user([&] { return ::access(p.c_str(), X_OK) == 0 ? 0 : 1; });
            if (rc == 100) {
                f.why_not = "cannot become an ordinary user";
                return f;
            }
            if (rc == 0) {
                f.parent = p;
                return f;
            }
        }
        f.why_not = "no folder an ordinary user can reach: not " + tmp.string() + ", /tmp or /var/tmp";
        return f;
    }();
    return found;
}

// A group other than the process's own that it may give a file of its own:
// any (4322) for root, else one of its supplementary groups; none when the
// process is an ordinary user in no second group.
inline std::optional<gid_t> other_group() {
    if (::geteuid() == 0) return 4322;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(n > 0 ? n : 0));
    const int got = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int k = 0; k < got; ++k)
        if (groups[static_cast<std::size_t>(k)] != ::getegid()) return groups[static_cast<std::size_t>(k)];
    return std::nullopt;
}

// The rows of a test's table that it cannot run here, each with the reason.
// The test runs its other rows and then reports these with
//   if (!not_run.empty()) GTEST_SKIP() << not_run;
// so that a run that checked less than its table never shows as a pass.
class RowsNotRun {
public:
    void add(const std::string& row, const std::string& why) {
        said_ += (said_.empty() ? "not run here: " : "; ") + row + " (" + why + ")";
    }
    bool empty() const { return said_.empty(); }
    friend std::ostream& operator<<(std::ostream& os, const RowsNotRun& r) { return os << r.said_; }

private:
    std::string said_;
};

// True in a build under AddressSanitizer (CI's sanitizer pass).
inline constexpr bool UNDER_SANITIZERS =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Why a test that checks only what the sanitizers cannot change (the
// program's logic, a file's mode, which signal ends a run) is not run under
// them: "" in an ordinary build, where it runs, else WHAT and the reason.
inline std::string ordinary_build_only(const std::string& what) {
    if (!UNDER_SANITIZERS) return "";
    return what + ", which the sanitizers do not change: it runs in the ordinary build";
}

// The places a sweep visits of the calls it fails in turn (0 to N-1, in
// order), given the kind of each call (KINDS[k] the kind of call k). A sweep
// that fails every call of a run tests the program's logic, which the
// sanitizers do not change: it visits every call in an ordinary build and,
// under the sanitizers, the first, one in the middle and the last, and the
// first and the last call of each kind, so that every branch a failed call
// of a kind reaches runs under them too while the sanitizer pass's time
// does not grow with the length of each sweep.
template <class Kind>
std::vector<std::size_t> sweep_places(const std::vector<Kind>& kinds) {
    const std::size_t n = kinds.size();
    std::vector<std::size_t> places;
    if (!UNDER_SANITIZERS) {
        for (std::size_t k = 0; k < n; ++k) places.push_back(k);
        return places;
    }
    if (n == 0) return places;
    places = {0, n / 2, n - 1};
    for (std::size_t k = 0; k < n; ++k) {
        const bool first = std::find(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(k), kinds[k]) ==
                           kinds.begin() + static_cast<std::ptrdiff_t>(k);
        const bool last = std::find(kinds.begin() + static_cast<std::ptrdiff_t>(k) + 1, kinds.end(), kinds[k]) ==
                          kinds.end();
        if (first || last) places.push_back(k);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The places a sweep visits of N calls of one kind: all of them in an
// ordinary build, the first, one in the middle and the last under the
// sanitizers.
inline std::vector<std::size_t> sweep_places(std::size_t n) { return sweep_places(std::vector<int>(n, 0)); }

// Descriptors the process holds open now.
inline std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The last part of the name of the file the process holds at descriptor fd
// ("" when it holds none there).
inline std::string descriptor_file_name(int fd) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : p.filename().string();
}

// The names in a folder (not "." and ".."), sorted.
inline std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Feeds DATA into the FIFO at PATH from a thread of its own, to whatever
// reader opens it, and never waits without a bound: the FIFO is opened
// without blocking, again and again until a reader has it open, and the
// feed gives up once stop() is called (the reader's run is over: no reader
// will come) or LIMIT has passed. A reader that goes fails the write, no
// more.
class FifoFeed {
public:
    FifoFeed(std::string path, std::string data, std::chrono::milliseconds limit = std::chrono::seconds(60))
        : path_(std::move(path)), data_(std::move(data)), deadline_(std::chrono::steady_clock::now() + limit) {
        thread_ = std::thread([this] { feed(); });
    }
    ~FifoFeed() { stop(); }
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    // Lets the feed go (whatever it has not written is dropped) and waits
    // for its thread.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    bool go_on() const { return !stopping_ && std::chrono::steady_clock::now() < deadline_; }

    void feed() {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        int fd = -1;
        while (go_on()) {
            fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 || (errno != ENXIO && errno != EINTR)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0) return;
        for (std::size_t done = 0; done < data_.size() && go_on();) {
            const ssize_t n = ::write(fd, data_.data() + done, data_.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                break;
            }
        }
        ::close(fd);
    }

    std::string path_, data_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Everything written into the FIFO at PATH, read from a thread of its own.
// The read end is opened at once, without waiting for a writer, so that a
// writer never waits for this reader; finish() gives what was read once a
// writer has come and gone, or what there is after LIMIT when none did.
class FifoReader {
public:
    explicit FifoReader(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(20))
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) return;
        thread_ = std::thread([this, deadline = std::chrono::steady_clock::now() + limit] {
            char buf[4096];
            while (std::chrono::steady_clock::now() < deadline) {
                // Nothing to read until a writer has written or has come and
                // gone.
                fd_set ready;
                FD_ZERO(&ready);
                FD_SET(fd_, &ready);
                timeval wait{0, 20000};
                if (::select(fd_ + 1, &ready, nullptr, nullptr, &wait) <= 0) continue;
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    text_.append(buf, static_cast<std::size_t>(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    break;
            }
        });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    const std::string& finish() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return text_;
    }

private:
    int fd_;
    std::string text_;
    std::thread thread_;
};

}  // namespace testutil
