// Process-level services: ending a run, current directory, sleep,
// floating-point trapping, and path splitting.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Stream { Out, Err };

// End the run after a detected error: print the message (with a line end) on
// the given stream and exit with status 1.
[[noreturn]] void fail(std::string_view message, Stream stream = Stream::Out);
// End the run normally (status 0), flushing the console.
[[noreturn]] void finish();
// End with a run-time diagnostic (a file that cannot be read, a number that
// cannot be converted): "<program>: <text>" on standard error, status 2.
[[noreturn]] void runtime_error(std::string_view text);

// The program's arguments after its name (called inside run_guarded's body,
// so that memory running out here ends the run like anywhere else).
std::vector<std::string> arguments(int argc, char** argv);

// Runs a program's body, with the interrupt handlers installed
// (install_signal_cleanup). Memory that runs out anywhere in it
// (std::bad_alloc, std::length_error: a file far larger than memory) ends the
// run like a detected error: 'cleanup' removes the run's work files, outputs
// not complete are abandoned, and " not enough memory to process : <input>"
// names the input ('input' is called only then, since the body may set it).
void run_guarded(const std::function<void()>& body, const std::function<std::string()>& input,
                 const std::function<void()>& cleanup = {});

// Every end above comes through end_run, which abandons the outputs not
// complete, removes the run's work files (plat::WorkFile and every file
// still tracked for removal), forgets the run's inputs and planned outputs,
// flushes the
// console and exits with the status. A harness that runs a program's code inside its own
// process (the fuzz targets) installs a handler that does not return (it
// throws), so that an end of the run does not end the process.
using RunEndHandler = void (*)(int status);
void set_run_end_handler(RunEndHandler handler);
[[noreturn]] void end_run(int status);

// Name used in run-time diagnostics.
void set_program_name(std::string_view name);

std::string current_directory();
// Pause the calling thread; nothing while pauses are switched off (tests
// switch them off; programs keep them).
void sleep_ms(int ms);
void set_sleep_enabled(bool on);

// Trap overflow, division by zero and invalid operations (SIGFPE), or mask them.
void trap_fp_exceptions(bool on);

// Both "/" and "\" separate directories.
bool is_separator(char c);
// Directory part of a path, including its last separator ("" when none).
std::string dir_part(std::string_view path);
// Last path component.
std::string base_part(std::string_view path);

}  // namespace plat
