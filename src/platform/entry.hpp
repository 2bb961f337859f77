// A run's beginning and end, in one place. A program is its name, its usage
// and its body; its main calls run_program, which answers the standard
// options and runs the body in a run of its own: a fresh run scope
// (plat::RunScope) with clean standard streams, every end of the run and
// every exception unwound to it, and the run's status returned for main to
// return. What a run holds while it lasts lives in parts of that scope; see
// docs/development.md, "How a run is built".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------------------
// Ending a run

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
    bool is_runtime_error = false;
    std::vector<std::string> lines;
    std::vector<std::string> after;
};
// What a routine that may fail hands back: its failure, nothing when it
// succeeded, so that "if (const Failed failed = read(...)) end_run(*failed)"
// reads as it runs (as RunLog's FailedStep does).
using Failed = std::optional<Failure>;
Failure error(std::vector<std::string> lines);
Failure runtime(std::string text);
Failure runtime(std::vector<std::string> lines);
// End the run on a failure.
[[noreturn]] void end_run(const Failure& f);

// The diagnostics of an exception that reaches the run's entry: an index
// outside its array (std::out_of_range), and any other (followed by what the
// exception says).
inline constexpr const char* ARRAY_BOUNDS_EXCEEDED = "Program Exception - array bounds exceeded";
inline constexpr const char* INTERNAL_ERROR = "internal error: ";

// ---------------------------------------------------------------------------
// What the run knows of itself

// The input the run is processing, given by the body as it learns it (the
// latest given counts): the message when memory runs out names it,
// " not enough memory to process : <input>". None given: the message names
// no input.
void name_input(std::string_view input);

// The name the run's diagnostics give ("<program>: ..."), for the current
// scope and the runs it opens ("program" when none is given); run_program
// gives the program's.
void set_program_name(std::string_view name);
// That name, as the current scope gives it.
const std::string& program_name();

// ---------------------------------------------------------------------------
// Beginning a run

// A program's usage for -h and --help: its text (lines separated by '\n'),
// kept by the usage, or a routine that prints it.
class Usage {
public:
    Usage(const char* text) : text_(text) {}
    Usage(std::string text) : text_(std::move(text)) {}
    Usage(void (*print)()) : print_(print) {}

    // Answer -h, --help and --version (plat::standard_options); the run ends
    // when any is given.
    void answer(int argc, char** argv) const;

private:
    std::string text_;
    void (*print_)() = nullptr;
};

struct Program {
    // The name its run-time diagnostics give ("<name>: ...").
    std::string name;
    Usage usage;
    // The run, on the arguments after the program's name.
    std::function<void(const std::vector<std::string>& args)> body;
};

// Run the program on its command line: the standard options answered, then
// the body, under run_guarded with the program's name. The run's status.
int run_program(const Program& program, int argc, char** argv);

// The program's arguments after its name.
std::vector<std::string> arguments(int argc, char** argv);

// A run of its own, under every program's entry (and a test's): the body runs
// in a fresh run scope (plat::RunScope: no inputs, no planned names, no
// scratch files; all it holds let go when it ends), with the standard
// streams' error states cleared and the interrupt handlers installed
// (install_signal_cleanup). The run's status, for main to return:
//   - the status of the end that unwound the body (RunEnd), 0 when it
//     returned;
//   - any exception ends the run too, once everything below is unwound
//     (outputs not complete abandoned, work files removed): memory that runs
//     out (std::bad_alloc, std::length_error: a file far larger than memory)
//     like a detected error, " not enough memory to process : <input>" with
//     the input named (name_input), status 1; any other with a run-time
//     diagnostic, status 2 ("<program>: " and ARRAY_BOUNDS_EXCEEDED, or
//     INTERNAL_ERROR and its text);
//   - a run that would end with 0 but whose standard output could not be
//     written (a full disk, a file-size limit) ends with status 1 and
//     "<program>: cannot write to standard output" on standard error; a run
//     that failed keeps its own status and message.
// Nothing thrown while the message is made escapes: a message that cannot be
// made is replaced by a fixed one (without the input), and the status stays.
// PROGRAM names the program in the run's diagnostics; empty, the name the
// enclosing scope gives. The console is flushed at every end.
int run_guarded(const std::function<void()>& body, std::string_view program = {});

}  // namespace plat
