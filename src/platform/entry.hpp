// Every program's one entry. A program is its name, its usage and its body;
// run_program answers the standard options, runs the body on the program's
// arguments in a run of its own (plat::run_guarded: a fresh run scope, every
// end and every exception unwound to it) and returns the status for main to
// return.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A program's usage for -h and --help: its text (lines separated by '\n'),
// or a routine that prints it.
class Usage {
public:
    Usage(const char* text) : text_(text) {}
    Usage(std::string_view text) : text_(text) {}
    Usage(const std::string& text) : text_(text) {}
    Usage(void (*print)()) : print_(print) {}

    // Answer -h, --help and --version (plat::standard_options); the run ends
    // when any is given.
    void answer(int argc, char** argv) const;

private:
    std::string_view text_;
    void (*print_)() = nullptr;
};

struct Program {
    // The name its run-time diagnostics give ("<name>: ...").
    std::string_view name;
    Usage usage;
    // The run, on the arguments after the program's name.
    std::function<void(const std::vector<std::string>& args)> body;
    // The input the body has named so far, for the message when memory runs
    // out (" not enough memory to process : <input>"); asked only then. None:
    // the message names no input.
    std::function<std::string()> input = {};
};

// Run the program on its command line: the standard options answered, then
// the body, under run_guarded. The run's status.
int run_program(const Program& program, int argc, char** argv);

// The same for a program whose body names its input, as it becomes known, in
// its second argument: the out-of-memory message names that input.
using NamingBody = void (*)(const std::vector<std::string>& args, std::string& input);
int run_program(std::string_view name, Usage usage, NamingBody body, int argc, char** argv);

}  // namespace plat
