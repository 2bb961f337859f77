// Files of the run that must not outlive it: the temporaries of outputs not
// yet complete and the work files. Their names are tracked from the moment
// they are created until they are renamed into place or deleted; every end of
// the run removes those still tracked, and so does an interrupt (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE), which then ends the process by the same signal
// so that the caller sees the usual status.
#pragma once

#include <csignal>
#include <string>

namespace plat {

// Track a file the run has just created. Its absolute name is prepared now,
// so that the signal handler only has to unlink it.
void track_removable(const std::string& name);
// Stop tracking the file (renamed into place, or deleted: delete_file calls
// it). A name not tracked is ignored.
void untrack_removable(const std::string& name);
// Delete every file still tracked (end_run calls it).
void remove_tracked_files();

// Holds the interrupts back for its lifetime (they are delivered when it
// ends), so that a file is never created without being tracked: an
// interrupt between the two would leave it behind.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

// Install the interrupt handlers: the tracked files are removed, the
// signal's default action restored and the signal raised again. A signal
// that was ignored when the program started stays ignored. Installing again
// changes nothing.
void install_signal_cleanup();

}  // namespace plat
