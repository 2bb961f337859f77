#include "platform/scratch.hpp"

#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "platform/textfile.hpp"

using plat::ScratchStatus;

void SCRNAME(std::string& NAME, int& N, ScratchStatus& IERR, plat::WorkFile* FILE) {
    std::string base = plat::name_trimmed(NAME);
    if (base.empty()) base = "~scratch";
    N = static_cast<int>(base.size());
    IERR = ScratchStatus::Ok;
    plat::WorkFile reservation;
    plat::WorkFile& file = FILE ? *FILE : reservation;
    for (int k = 0; k <= 256; ++k) {
        char num[16];
        std::snprintf(num, sizeof num, "%04d.tmp", k);
        NAME = base + num;
        // A name the run makes as an output is never a work file's, nor one
        // that cannot be told apart from them.
        if (plat::is_planned_output(NAME) != plat::Look::No) continue;
        if (file.take(NAME)) {
            N += 8;
            if (!FILE) reservation.release();
            return;
        }
        // Taken by anything at all (a file, a folder, a symbolic link, a
        // dangling one too): try the next number. The answer of the create
        // itself decides: a name looked up again may be gone already, when
        // another run in the folder has just given it up. Any other failure
        // (no such directory, no permission) ends the search.
        if (errno != EEXIST) {
            IERR = ScratchStatus::CannotCreate;
            return;
        }
    }
    IERR = ScratchStatus::AllTaken;
}

// ---- scratch slots ---------------------------------------------------------

namespace {

// The open scratch file of each slot number; the run's (its files are
// closed and deleted when its scope ends).
struct ScratchSlots {
    std::map<int, plat::WorkFile> files;
};

std::map<int, plat::WorkFile>& scratch_slots() { return plat::run_part<ScratchSlots>().files; }

}  // namespace

void SCROPEN(int NMAX, std::span<int> IUNIT, int K, std::string& NAME, ScratchStatus& IERR) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) {
        IERR = ScratchStatus::BadSlot;
        return;
    }
    SCRCLOSE(NMAX, IUNIT, K);
    int n = 0;
    plat::WorkFile f;
    SCRNAME(NAME, n, IERR, &f);
    if (IERR != ScratchStatus::Ok) return;
    int slot = 100;
    while (plat::slot_in_use(slot)) ++slot;
    plat::claim_slot(slot);
    scratch_slots()[slot] = std::move(f);
    IUNIT[static_cast<std::size_t>(K - 1)] = slot;
}

void SCRCLOSE(int NMAX, std::span<int> IUNIT, int K) {
    if (K < 1 || K > NMAX || static_cast<std::size_t>(K) > IUNIT.size()) return;
    int& iu = IUNIT[static_cast<std::size_t>(K - 1)];
    if (iu <= 0) return;
    scratch_slots().erase(iu);  // closes and deletes the file
    plat::release_slot(iu);
    iu = 0;
}

void SCRCLOSEALL(int NMAX, std::span<int> IUNIT) {
    for (int k = 1; k <= NMAX; ++k) SCRCLOSE(NMAX, IUNIT, k);
}

int scratch_handle(int IU) {
    auto& m = scratch_slots();
    auto it = m.find(IU);
    return it == m.end() ? -1 : it->second.fd();
}

// ---- work files of the run -------------------------------------------------

namespace plat {

WorkFile& WorkFile::operator=(WorkFile&& o) noexcept {
    if (this != &o) {
        remove();
        file_ = std::move(o.file_);
        name_ = std::move(o.name_);
    }
    return *this;
}

ScratchStatus WorkFile::reserve(const std::string& base) {
    remove();
    std::string name = base;
    int n = 0;
    ScratchStatus st = ScratchStatus::Ok;
    SCRNAME(name, n, st, this);
    return st;
}

bool WorkFile::take(const std::string& name) {
    remove();
    file_ = ByteFile(name_.create(name), name);
    return file_.is_open();
}

bool WorkFile::restart() { return file_.is_open() && restart_handle(file_.fd()); }

void WorkFile::remove() {
    file_.discard();
    name_.remove();
}

void WorkFile::release() {
    file_.discard();
    name_.release();
}

}  // namespace plat
