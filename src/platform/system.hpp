// Process-level services: ending a run, current directory, sleep,
// floating-point trapping, and path splitting.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Stream { Out, Err };

// How a run ends: thrown by the ends below and caught by the program's
// entry (run_guarded), which returns the status for main to return. On its
// way every object of the run is unwound: outputs not complete are
// abandoned, work files removed. It is no std::exception, so that nothing
// that catches a library's exceptions stops it.
class RunEnd {
public:
    explicit RunEnd(int status) : status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// End the run after a detected error: print the message (with a line end) on
// the given stream; status 1.
[[noreturn]] void fail(std::string_view message, Stream stream = Stream::Out);
// End the run normally (status 0).
[[noreturn]] void finish();
// End with a run-time diagnostic (a file that cannot be read, a number that
// cannot be converted): "<program>: <text>" on standard error, status 2.
[[noreturn]] void runtime_error(std::string_view text);
// A diagnostic that ends nothing: "<program>: <text>" on standard error
// (the console flushed first).
void say_diagnostic(std::string_view text);
// End the run with the status: the console flushed, RunEnd thrown.
[[noreturn]] void end_run(int status);

// A failure a routine hands back for its caller to end the run on: the
// console lines to print, the last being the message, and whether it is a
// detected error (status 1, every line on standard output) or a run-time
// error (status 2, its last line the diagnostic on standard error). A step
// taken while the failure is reported (a tidy-up) never ends the run in its
// place: what went wrong with it is said after the message, on standard
// output, and the status stays the failure's.
struct Failure {
    bool runtime = false;
    std::vector<std::string> lines;
    std::vector<std::string> after;
};
// Nothing when the routine succeeded.
using Outcome = std::optional<Failure>;
Failure error(std::vector<std::string> lines);
Failure runtime(std::string text);
Failure runtime(std::vector<std::string> lines);
// End the run on a failure.
[[noreturn]] void end_run(const Failure& f);

// The project's own messages for an output that cannot be made or written
// (where no program's documented text fixes another), in one of two voices:
//   Console     " cannot create <kind> : <name>",
//               " cannot open <kind> : <name>" (an existing file to add to) or
//               " error writing <kind> : <name>", for standard output;
//   Diagnostic  "<program>: cannot create <kind> <name>",
//               "<program>: cannot open <kind> <name>" or
//               "<program>: cannot write <kind> <name>", for standard error,
//               as the programs whose failures read like a diagnostic say them.
// <kind> names the file ("output file", "the XYZ file", "run log"); an empty
// kind is left out with its separator.
enum class OutputStep { Create, Open, Write };
enum class Voice { Console, Diagnostic };
std::string output_failure(OutputStep step, std::string_view kind, std::string_view name,
                           Voice voice = Voice::Console);
// End the run (status 1) with output_failure, on the voice's stream.
[[noreturn]] void fail_output(OutputStep step, std::string_view kind, std::string_view name,
                              Voice voice = Voice::Console);

// The program's arguments after its name.
std::vector<std::string> arguments(int argc, char** argv);

// The diagnostics of an exception that reaches the run's entry: an index
// outside its array (std::out_of_range), and any other (followed by what the
// exception says).
inline constexpr const char* ARRAY_BOUNDS_EXCEEDED = "Program Exception - array bounds exceeded";
inline constexpr const char* INTERNAL_ERROR = "internal error: ";

// The guard under every program's entry (plat::run_program): runs the body in
// a run scope of its own (plat::RunScope: the run starts with no inputs, no
// planned names, no scratch files, and all it holds is let go when it ends),
// with the interrupt handlers installed (install_signal_cleanup), and
// returns the run's status for main to return: 0 when the body returns, the
// status of the end that unwound it (RunEnd) otherwise. Any exception ends
// the run too, once everything below the guard is unwound (outputs not
// complete abandoned, work files removed): memory that runs out (std::
// bad_alloc, std::length_error: a file far larger than memory) like a
// detected error, " not enough memory to process : <input>" naming the input
// ('input' is called only then, since the body may set it); any other
// exception with a run-time diagnostic, status 2 ("<program>: " and
// ARRAY_BOUNDS_EXCEEDED, or INTERNAL_ERROR and its text). PROGRAM names the
// program in the run's diagnostics; empty, the name the enclosing scope
// gives. The console is flushed at every end.
int run_guarded(const std::function<void()>& body, const std::function<std::string()>& input,
                std::string_view program = {});

// Name used in run-time diagnostics, for the current scope and the runs it
// encloses ("program" when none is given).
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
