#include "platform/signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace {

// The handler reads a fixed table of slots, each an absolute name in a
// buffer of its own or null, with lock-free atomic loads only. The program
// is single-threaded, so a signal interrupts the thread that changes the
// table: a slot is cleared before its buffer is freed, and the handler never
// sees a freed name. The buffers are allocated outside the handler.
constexpr std::size_t kSlots = 4096;
std::atomic<char*> g_slots[kSlots];

// Bookkeeping outside the handler: the name as the run spells it and its slot.
std::vector<std::pair<std::string, std::size_t>>& spelled() {
    static std::vector<std::pair<std::string, std::size_t>> v;
    return v;
}

std::string absolute(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return name;  // no folder to be had: keep the name as it is
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data()) + "/" + name;
}

void release_slot(std::size_t k) {
    char* p = g_slots[k].exchange(nullptr);
    std::free(p);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void on_interrupt(int sig) {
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

}  // namespace

void track_removable(const std::string& name) {
    if (name.empty()) return;
    const std::string abs = absolute(name);
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (g_slots[k].load() != nullptr) continue;
        char* p = static_cast<char*>(std::malloc(abs.size() + 1));
        if (p == nullptr) return;
        std::memcpy(p, abs.c_str(), abs.size() + 1);
        spelled().emplace_back(name, k);
        g_slots[k].store(p);
        return;
    }
    // Every slot taken: the file is still removed by its owner and at a
    // normal end, only not by an interrupt.
    spelled().emplace_back(name, kSlots);
}

void untrack_removable(const std::string& name) {
    auto& v = spelled();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->first != name) continue;
        if (it->second < kSlots) release_slot(it->second);
        v.erase(it);
        return;
    }
}

void remove_tracked_files() {
    for (const auto& [n, k] : spelled()) {
        if (k < kSlots) {
            ::unlink(g_slots[k].load());
            release_slot(k);
        } else {
            ::unlink(n.c_str());
        }
    }
    spelled().clear();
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
}

}  // namespace plat
