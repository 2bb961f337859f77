#include "platform/signals.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/entry.hpp"
#include "platform/namecalls.hpp"
#include "platform/runscope.hpp"

namespace plat {

namespace {

// The handler reads a fixed table of slots, each a name (absolute where it
// fits) in a buffer of its own or null, with lock-free atomic loads only.
// The program is single-threaded, so a signal interrupts the thread that
// changes the table: a slot is cleared before its buffer is freed, and the
// handler never sees a freed name. The buffers are allocated outside the handler.
constexpr std::size_t kSlots = 4096;
std::atomic<char*> g_slots[kSlots];

std::string absolute(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return name;  // no folder to be had: keep the name as it is
        buf.resize(buf.size() * 2);
    }
    std::string abs = std::string(buf.data()) + "/" + name;
    // A name the system would refuse whole (a current folder near the limit)
    // is kept as the run spells it: no program changes its folder.
    if (abs.size() + 1 > PATH_MAX) return name;
    return abs;
}

// A free slot now holding the name, or kSlots when every slot is taken (the
// file is then still removed by its owner, only not by an interrupt).
std::size_t enter(const std::string& name) {
    const std::string abs = absolute(name);
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (g_slots[k].load() != nullptr) continue;
        char* p = static_cast<char*>(std::malloc(abs.size() + 1));
        if (p == nullptr) return kSlots;
        std::memcpy(p, abs.c_str(), abs.size() + 1);
        g_slots[k].store(p);
        return k;
    }
    return kSlots;
}

void leave(std::size_t k) {
    if (k >= kSlots) return;
    char* p = g_slots[k].exchange(nullptr);
    std::free(p);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

extern "C" void on_interrupt(int sig) {
    // The system's own unlink: a handler makes no call but those safe in
    // one (no hook is asked here).
    for (std::atomic<char*>& slot : g_slots)
        if (char* p = slot.load()) ::unlink(p);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Delivered with the default action as soon as the handler returns and
    // the signal is unblocked.
    ::raise(sig);
}

// A file by its device and inode.
using FileIdentity = std::pair<unsigned long long, unsigned long long>;

// A file the run has made and not removed: what it is, and the name it
// stands at (plat::normal_name, the rule the outputs' checks compare names
// by: "./a", "a", the folder's path before "a" and a link to the folder
// before "a" are one), so that a removal or a replacement of that name, by
// any of its spellings, takes it out.
struct MadeFile {
    FileIdentity id;
    std::string name;
};

// The files the run has made and not removed.
struct MadeFiles {
    std::vector<MadeFile> files;
};

std::vector<MadeFile>& made_files() { return run_part<MadeFiles>().files; }

void forget_made(const FileIdentity& id) {
    std::erase_if(made_files(), [&](const MadeFile& f) { return f.id == id; });
}

}  // namespace

bool made_by_run(const struct stat& st) {
    if (st.st_uid != ::geteuid()) return false;
    const FileIdentity id{st.st_dev, st.st_ino};
    const std::vector<MadeFile>& made = made_files();
    return std::any_of(made.begin(), made.end(), [&](const MadeFile& f) { return f.id == id; });
}

void made_file_gone(const std::string& name) {
    const std::string normal = normal_name(name);
    std::erase_if(made_files(), [&](const MadeFile& f) { return f.name == normal; });
}

RunFile::RunFile(RunFile&& o) noexcept
    : name_(std::exchange(o.name_, std::string())),
      slot_(std::exchange(o.slot_, kSlots)),
      dev_(std::exchange(o.dev_, 0)),
      ino_(std::exchange(o.ino_, 0)) {}

RunFile& RunFile::operator=(RunFile&& o) noexcept {
    if (this != &o) {
        remove();
        name_ = std::exchange(o.name_, std::string());
        slot_ = std::exchange(o.slot_, kSlots);
        dev_ = std::exchange(o.dev_, 0);
        ino_ = std::exchange(o.ino_, 0);
    }
    return *this;
}

int RunFile::create(const std::string& name, unsigned mode) {
    remove();
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    InterruptsHeld held;
    const int fd = create_exclusive_handle(name, mode);
    if (fd < 0) return -1;
    const int err = errno;
    name_ = name;
    slot_ = enter(name);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        made_files().push_back({{dev_, ino_}, normal_name(name)});
    }
    errno = err;
    return fd;
}

void RunFile::forget() {
    leave(slot_);
    slot_ = kSlots;
    name_.clear();
}

void RunFile::remove() {
    if (name_.empty()) return;
    const int err = errno;
    std::string left;  // a file that could not be removed
    {
        InterruptsHeld held;
        if (unlink_name(name_) != 0 && errno != ENOENT) {
            left.swap(name_);
        } else {
            // Gone: its inode may be another file's from now on.
            forget_made({dev_, ino_});
        }
        forget();
    }
    // Named, so that the user knows it may be deleted; the run goes on, or
    // ends, as it would have.
    if (!left.empty()) {
        try {
            say_diagnostic("cannot remove the work file " + left);
        } catch (...) {
        }
    }
    errno = err;
}

bool RunFile::rename_to(const std::string& to) {
    if (name_.empty()) return false;
    InterruptsHeld held;
    if (!rename_file(name_, to)) return false;
    // A file of the run's that stood at the name is gone; this one stands
    // there now.
    made_file_gone(to);
    for (MadeFile& f : made_files())
        if (f.id == FileIdentity{dev_, ino_}) f.name = normal_name(to);
    forget();
    return true;
}

void RunFile::release() {
    if (name_.empty()) return;
    InterruptsHeld held;
    forget();
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kSignals) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &old_);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void install_signal_cleanup() {
    for (int sig : kSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if (old.sa_handler == SIG_IGN || old.sa_handler == on_interrupt) continue;
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        // No second interrupt while the files are being removed.
        for (int other : kSignals) sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
    // A write past a file-size limit (ulimit -f) then fails with EFBIG, as
    // on a full disk, instead of killing the run with its files left.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGXFSZ, &ign, nullptr);
}

}  // namespace plat
