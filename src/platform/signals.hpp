// Files of the run that must not outlive it: the temporaries of outputs not
// yet complete and the work files. Each is owned by a RunFile from the moment
// it is created until it is renamed into place or removed, and its owner's
// destructor removes it at every end of the run (an end unwinds to the
// program's entry). An interrupt (SIGINT, SIGTERM, SIGHUP, SIGPIPE,
// SIGQUIT) unwinds nothing: the signal table, which holds every such file,
// lets its handler remove them all before it ends the process by the same
// signal, so that the caller sees the usual status.
#pragma once

#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <string>

namespace plat {

// A file the run has made and removes. Creation and removal both hold the
// interrupts back, so that the signal table always holds exactly the files
// that exist: a file is never made without being in it, and a name leaves it
// together with its file, so that the handler never removes a numbered name
// that a run beside this one may just have taken.
class RunFile {
public:
    RunFile() = default;
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;
    RunFile(RunFile&& o) noexcept;
    RunFile& operator=(RunFile&& o) noexcept;
    // A file still held is removed.
    ~RunFile() { remove(); }

    // Create 'name' exclusively (a name held by anything is refused) with
    // the permissions of MODE as plat::create_exclusive_handle gives them
    // (its owner's alone by default), and hold it (a file held before is
    // removed first). The open handle, readable and writable, or -1 with
    // errno set.
    int create(const std::string& name, unsigned mode = 0600);
    // Remove the file; the name is given up. A file that cannot be removed
    // is named on standard error ("<program>: cannot remove the work file
    // <name>"), and nothing else changes.
    void remove();
    // Put the file in place under 'to'; false (the file still held) when
    // the rename fails.
    [[nodiscard]] bool rename_to(const std::string& to);
    // Give the file up without removing it: it is the caller's from now on.
    void release();

    const std::string& name() const { return name_; }
    bool held() const { return !name_.empty(); }

private:
    void forget();

    std::string name_;
    std::size_t slot_ = static_cast<std::size_t>(-1);  // its place in the signal table (none: past its end)
    unsigned long long dev_ = 0, ino_ = 0;             // the file made, among the run's (made_by_run)
};

// True when the file examined (its stat, a symbolic link followed) is one
// the run made as a RunFile (a temporary, put in place or not, or a work
// file) and has not removed since: removed by its owner, deleted by its name
// (plat::delete_file) or replaced by a file the run put at its name, it is
// no longer the run's, and a file that takes its inode later is never taken
// for it. (A name is compared as plat::normal_name makes it, the outputs'
// checks' rule: "./a.log" is "a.log", the current folder's path before
// "a.log", and a link to the folder before "a.log".) The run wrote it
// through the handle it held, whatever permissions its creation gave it (the umask or the
// folder's default ACL may take even its owner's write permission, as they
// do from a file the shell's redirection makes): those never keep the run
// from replacing its own file later in the run (a log that each grid
// rewrites).
bool made_by_run(const struct stat& st);
// The file the run made at the name, if any, is gone (plat::delete_file
// removed the name): it is no longer the run's.
void made_file_gone(const std::string& name);

// Holds the interrupts back for its lifetime (they are delivered when it
// ends).
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

// Install the interrupt handlers: the files held are removed, the signal's
// default action restored and the signal raised again. A signal that was
// ignored when the program started stays ignored. SIGXFSZ is ignored, so
// that a write past a file-size limit fails (EFBIG) like one to a full disk.
// Installing again changes nothing.
void install_signal_cleanup();

}  // namespace plat
