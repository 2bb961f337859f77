// Scratch files: unique numbered names taken by exclusive create, the owner
// of one such work file of a run, and a table of slots holding open scratch
// files that are deleted when closed.
#pragma once

#include <span>
#include <string>

#include "platform/file.hpp"
#include "platform/signals.hpp"

namespace plat {

// Outcome of naming or opening a scratch file.
enum class ScratchStatus {
    Ok,            // the name is taken (and the file open where asked)
    AllTaken,      // all 257 numbered names exist or are outputs of the run
    CannotCreate,  // a name cannot be created for another reason
    BadSlot,       // SCROPEN: slot number outside 1..NMAX
};

}  // namespace plat

namespace plat { class WorkFile; }

// SCRNAME: completes NAME (a base name, blank for "~scratch") to
// NAME + four digits + ".tmp", the first of base0000.tmp .. base0256.tmp that
// can be created exclusively (a name held by anything, a dangling symbolic
// link or a folder too, is passed over, and so is a name the run makes as an
// output: plat::plan_outputs); N receives the new length. The name is taken by
// the exclusive create itself, so no other run can take it in between. FILE,
// when given, holds the file from then on (open, and removed by its owner);
// otherwise the file is closed and left empty on disk as the reservation, the
// caller's to delete. IERR AllTaken when all 257 names are taken (NAME holds
// the last one tried, N the base length); CannotCreate when a name cannot be
// created for another reason (no such directory, no permission).
void SCRNAME(std::string& NAME, int& N, plat::ScratchStatus& IERR, plat::WorkFile* FILE = nullptr);

// Scratch slots: IUNIT(1..NMAX) holds the slot number of an open scratch file
// (from 100 up), 0 for a free slot. The open files are the run's (kept in its
// scope, plat::RunScope): one left open is closed and deleted when it ends.
// SCROPEN: opens slot K on a new scratch file named by SCRNAME from NAME.
// IERR BadSlot for K outside 1..NMAX, else the status of SCRNAME.
void SCROPEN(int NMAX, std::span<int> IUNIT, int K, std::string& NAME, plat::ScratchStatus& IERR);
// SCRCLOSE: closes and deletes the scratch file of slot K (other K: nothing).
void SCRCLOSE(int NMAX, std::span<int> IUNIT, int K);
// SCRCLOSEALL: SCRCLOSE for K = 1..NMAX.
void SCRCLOSEALL(int NMAX, std::span<int> IUNIT);
// Handle of the scratch file open on slot number IU (from IUNIT), or -1.
int scratch_handle(int IU);

namespace plat {

// A work file of the run under a numbered name of its own (SCRNAME:
// base0000.tmp .. base0256.tmp, taken by exclusive create, so that runs in
// one directory never share it and no file of the user's is written). It is
// removed by remove() and by the owner's destructor (every end of the run
// unwinds), and by an interrupt (its name is a plat::RunFile). The failures
// of calls on its handle are noted with its name (last_handle_failure).
class WorkFile {
public:
    WorkFile() = default;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    WorkFile(WorkFile&&) noexcept = default;
    WorkFile& operator=(WorkFile&& o) noexcept;
    ~WorkFile() { remove(); }

    // Take a new name from base (a name held before is removed first); the
    // file made by the exclusive create is left open in file().
    ScratchStatus reserve(const std::string& base);
    // Take exactly 'name' by exclusive create (a name held before is
    // removed first), the file left open; false (errno set) when it cannot.
    bool take(const std::string& name);
    // Empty the file held open and go back to its start, through its
    // handle: whatever stands at the name meanwhile is never opened. False
    // when no file is open or it cannot be emptied.
    bool restart();
    // Close and remove the file; the name is given up.
    void remove();
    // Close the file and give it up without removing it.
    void release();

    const std::string& name() const { return name_.name(); }
    bool held() const { return name_.held(); }
    ByteFile& file() { return file_; }
    bool is_open() const { return file_.is_open(); }
    int fd() const { return file_.fd(); }

private:
    ByteFile file_;
    RunFile name_;
};

}  // namespace plat
