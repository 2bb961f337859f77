// Scratch files: unique numbered names taken by exclusive create, the owner
// of one such work file of a run, and a table of slots holding open scratch
// files that are deleted when closed.
#pragma once

#include <span>
#include <string>

#include "platform/file.hpp"

namespace plat {

// Outcome of naming or opening a scratch file.
enum class ScratchStatus {
    Ok,            // the name is taken (and the file open where asked)
    AllTaken,      // all 257 numbered names exist or are outputs of the run
    CannotCreate,  // a name cannot be created for another reason
    BadSlot,       // SCROPEN: slot number outside 1..NMAX
};

}  // namespace plat

// SCRNAME: completes NAME (a base name, blank for "~scratch") to
// NAME + four digits + ".tmp", the first of base0000.tmp .. base0256.tmp that
// can be created exclusively (a name held by anything, a dangling symbolic
// link or a folder too, is passed over, and so is a name the run makes as an
// output: plat::plan_outputs); N receives the new length. The name is taken by
// the exclusive create itself, so no other run can take it in between: the
// open file is handed over in FILE when given, otherwise it is closed and left
// empty on disk as the reservation (the caller deletes it). IERR AllTaken
// when all 257 names are taken (NAME holds the last one tried, N the base length);
// CannotCreate when a name cannot be created for another reason (no such
// directory, no permission).
void SCRNAME(std::string& NAME, int& N, plat::ScratchStatus& IERR, plat::ByteFile* FILE = nullptr);

// Scratch slots: IUNIT(1..NMAX) holds the slot number of an open scratch file
// (from 100 up), 0 for a free slot.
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
// removed by remove(), by the owner's destructor, and at every end of the run
// (end_run calls remove_work_files), since a run that ends early does not
// unwind its objects. Only a name still held is removed: once the end of the
// run has removed it, the owner leaves the name alone (another run may have
// taken it since).
class WorkFile {
public:
    WorkFile() = default;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() { remove(); }

    // Take a new name from base (a name held before is removed first); the
    // file made by the exclusive create is left open in file().
    ScratchStatus reserve(const std::string& base);
    // Open the held file again, emptied, for writing (after file() was
    // closed). Nothing is created: a name that is no longer a plain file (a
    // symbolic link, a device put there since) is refused. False when no
    // name is held or the file cannot be opened.
    bool reopen();
    // Close and remove the file; the name is given up.
    void remove();

    const std::string& name() const { return name_; }
    bool held() const { return !name_.empty(); }
    ByteFile& file() { return file_; }

private:
    std::string name_;
    ByteFile file_;
};

// Remove the file of every WorkFile that holds one (end_run calls it).
void remove_work_files();

}  // namespace plat
