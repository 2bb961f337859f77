#include "platform/scratch.hpp"

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/signals.hpp"
#include "platform/textfile.hpp"

using plat::ScratchStatus;

void SCRNAME(std::string& NAME, int& N, ScratchStatus& IERR, plat::ByteFile* FILE) {
    std::string base = plat::name_trimmed(NAME);
    if (base.empty()) base = "~scratch";
    N = static_cast<int>(base.size());
    IERR = ScratchStatus::Ok;
    for (int k = 0; k <= 256; ++k) {
        char num[16];
        std::snprintf(num, sizeof num, "%04d.tmp", k);
        NAME = base + num;
        // A name the run makes as an output is never a work file's.
        if (plat::is_planned_output(NAME)) continue;
        plat::ByteFile f;
        int err = 0;
        {
            plat::InterruptsHeld held;
            const int fd = plat::create_exclusive_handle(NAME);
            err = errno;
            f = plat::ByteFile(fd);
            if (f.is_open()) plat::track_removable(NAME);
        }
        if (f.is_open()) {
            N += 8;
            if (FILE) *FILE = std::move(f);
            return;
        }
        // Taken by anything at all (a file, a folder, a symbolic link, a
        // dangling one too): try the next number. The answer of the create
        // itself decides: a name looked up again may be gone already, when
        // another run in the folder has just given it up. Any other failure
        // (no such directory, no permission) ends the search.
        if (err != EEXIST) {
            IERR = ScratchStatus::CannotCreate;
            return;
        }
    }
    IERR = ScratchStatus::AllTaken;
}

// ---- scratch slots ---------------------------------------------------------

namespace {

struct Scratch {
    std::string name;
    plat::ByteFile file;
};

std::map<int, Scratch>& scratch_files() {
    static std::map<int, Scratch> m;
    return m;
}

}  // namespace

void SCROPEN(int NMAX, std::span<int> IUNIT, int K, std::string& NAME, ScratchStatus& IERR) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) {
        IERR = ScratchStatus::BadSlot;
        return;
    }
    SCRCLOSE(NMAX, IUNIT, K);
    int n = 0;
    plat::ByteFile f;
    SCRNAME(NAME, n, IERR, &f);
    if (IERR != ScratchStatus::Ok) return;
    int slot = 100;
    while (plat::slot_in_use(slot)) ++slot;
    plat::claim_slot(slot);
    scratch_files()[slot] = Scratch{NAME, std::move(f)};
    IUNIT[static_cast<std::size_t>(K - 1)] = slot;
}
void SCRCLOSE(int NMAX, std::span<int> IUNIT, int K) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) return;
    int& iu = IUNIT[static_cast<std::size_t>(K - 1)];
    if (iu <= 0) return;
    auto& m = scratch_files();
    auto it = m.find(iu);
    if (it != m.end()) {
        it->second.file.close();
        plat::delete_file(it->second.name);
        m.erase(it);
    }
    plat::release_slot(iu);
    iu = 0;
}

void SCRCLOSEALL(int NMAX, std::span<int> IUNIT) {
    for (int k = 1; k <= NMAX; ++k) SCRCLOSE(NMAX, IUNIT, k);
}

int scratch_handle(int IU) {
    auto& m = scratch_files();
    auto it = m.find(IU);
    return it == m.end() ? -1 : it->second.file.fd();
}

// ---- work files of the run -------------------------------------------------

namespace {

// Names held by WorkFile owners.
std::set<std::string>& held_work_files() {
    static std::set<std::string> s;
    return s;
}

}  // namespace

namespace plat {

ScratchStatus WorkFile::reserve(const std::string& base) {
    remove();
    std::string name = base;
    int n = 0;
    ScratchStatus st = ScratchStatus::Ok;
    SCRNAME(name, n, st, &file_);
    if (st != ScratchStatus::Ok) return st;
    name_ = name;
    held_work_files().insert(name_);
    return st;
}

bool WorkFile::reopen() {
    file_ = ByteFile();
    if (name_.empty()) return false;
    int fd;
    do { fd = ::open(name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    file_ = ByteFile(fd);
    return true;
}

void WorkFile::remove() {
    file_.close();
    if (name_.empty()) return;
    if (held_work_files().erase(name_) > 0) delete_file(name_);
    name_.clear();
}

void remove_work_files() {
    for (const std::string& name : held_work_files()) delete_file(name);
    held_work_files().clear();
}

}  // namespace plat
