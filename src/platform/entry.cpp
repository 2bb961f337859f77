#include "platform/entry.hpp"

#include <unistd.h>

#include <array>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>

#include "platform/console.hpp"
#include "platform/runscope.hpp"
#include "platform/signals.hpp"
#include "platform/usage.hpp"

namespace plat {

namespace {

// The program's name, a setting of the scope it is given in (the runs that
// scope encloses give it too).
struct ProgramName : RunSetting {
    std::string name;
};

// The input the run is processing (name_input), a part of the run's state.
struct InputNamed {
    std::string name;
};

// The message of a detected error said; its status (1).
int say_failure(std::string_view message, Stream stream) {
    std::cout.flush();
    std::ostream& s = stream == Stream::Err ? std::cerr : std::cout;
    s << message << '\n';
    s.flush();
    return 1;
}

// A run-time diagnostic said ("<program>: " and the text); its status (2).
int say_runtime(std::string_view text) {
    std::cout.flush();
    std::cerr << program_name() << ": " << text << '\n';
    return 2;
}

}  // namespace

const std::string& program_name() {
    static const std::string unnamed = "program";
    const ProgramName* p = run_setting<ProgramName>();
    return p != nullptr ? p->name : unnamed;
}

void set_program_name(std::string_view name) { RunScope::current().own_setting<ProgramName>().name = std::string(name); }

void name_input(std::string_view input) { run_part<InputNamed>().name = std::string(input); }

[[noreturn]] void end_run(int status) {
    std::cout.flush();
    std::cerr.flush();
    throw RunEnd(status);
}

[[noreturn]] void fail(std::string_view message, Stream stream) { end_run(say_failure(message, stream)); }

[[noreturn]] void finish() { end_run(0); }

[[noreturn]] void runtime_error(std::string_view text) { end_run(say_runtime(text)); }

void say_diagnostic(std::string_view text) {
    say_runtime(text);
    std::cerr.flush();
}

Failure error(std::vector<std::string> lines) { return Failure{false, std::move(lines), {}}; }
Failure runtime(std::string text) { return Failure{true, {std::move(text)}, {}}; }
Failure runtime(std::vector<std::string> lines) { return Failure{true, std::move(lines), {}}; }

[[noreturn]] void end_run(const Failure& f) {
    for (std::size_t k = 0; k + 1 < f.lines.size(); ++k) say(f.lines[k]);
    std::cout.flush();
    if (f.is_runtime_error)
        std::cerr << program_name() << ": " << (f.lines.empty() ? std::string("run-time error") : f.lines.back()) << '\n';
    else
        std::cout << (f.lines.empty() ? std::string() : f.lines.back()) << '\n';
    std::cout.flush();
    std::cerr.flush();
    for (const std::string& line : f.after) say(line);
    end_run(f.is_runtime_error ? 2 : 1);
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
    return args;
}

void Usage::answer(int argc, char** argv) const {
    if (print_ != nullptr)
        standard_options(argc, argv, print_);
    else
        standard_options(argc, argv, text_);
}

int run_program(const Program& program, int argc, char** argv) {
    return run_guarded(
        [&] {
            program.usage.answer(argc, argv);
            program.body(arguments(argc, argv));
        },
        program.name);
}

namespace {

// How an exception that reaches the run's entry ends the run: its status,
// the stream its message goes to, the message in pieces (said one after the
// other, then a line end), and the fixed message (its line end included)
// said instead when the message cannot be. The pieces point into the
// exception and the run's scope: they hold while the exception is handled.
struct ExceptionEnd {
    int status;
    Stream stream;
    std::array<std::string_view, 4> text;
    std::string_view fixed;
};

// Memory that runs out: a detected error, naming the input when one is named.
ExceptionEnd out_of_memory() noexcept {
    const InputNamed* input = RunScope::current().part_if_made<InputNamed>();
    return {1, Stream::Out, {" not enough memory to process : ", input != nullptr ? input->name : std::string_view()},
            " not enough memory to process\n"};
}

// Any other: a run-time diagnostic, "<program>: " and the text's pieces.
ExceptionEnd diagnostic(std::string_view text, std::string_view more = {}) noexcept {
    return {2, Stream::Err, {program_name(), ": ", text, more}, "run-time error: its diagnostic could not be made\n"};
}

// How the exception being handled ends the run: the one place that tells
// its kinds apart.
ExceptionEnd exception_end() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    } catch (const std::length_error&) {
        return out_of_memory();
    } catch (const std::out_of_range&) {
        return diagnostic(ARRAY_BOUNDS_EXCEEDED);
    } catch (const std::exception& e) {
        return diagnostic(INTERNAL_ERROR, e.what());
    } catch (...) {
        return diagnostic(INTERNAL_ERROR, "an exception of unknown kind");
    }
}

// The end's message said on its stream, standard output flushed first. When
// saying it throws (memory that runs out again, a stream that throws), the
// fixed message is said instead: on the stream, its exceptions off, or else
// straight to its descriptor.
void say_exception_end(const ExceptionEnd& end) noexcept {
    std::ostream& s = end.stream == Stream::Err ? std::cerr : std::cout;
    try {
        std::cout.flush();
        for (std::string_view piece : end.text)
            if (!piece.empty()) s << piece;
        s << '\n';
        return;
    } catch (...) {
    }
    try {
        s.exceptions(std::ios::goodbit);
        s.clear();
        s.write(end.fixed.data(), static_cast<std::streamsize>(end.fixed.size()));
        s.flush();
        if (s.good()) return;
    } catch (...) {
    }
    [[maybe_unused]] const ssize_t n =
        ::write(end.stream == Stream::Err ? STDERR_FILENO : STDOUT_FILENO, end.fixed.data(), end.fixed.size());
}

// The end of a run that an exception reached: its message said and its
// status; never throws. Called while the exception is being handled.
int end_on_exception() noexcept {
    const ExceptionEnd end = exception_end();
    say_exception_end(end);
    return end.status;
}

// The body run to its end; an exception that is no end of the run is turned
// into one here, once everything below has been unwound.
int run_to_end(const std::function<void()>& body) noexcept {
    try {
        body();
        return 0;
    } catch (const RunEnd& end) {
        return end.status();
    } catch (...) {
        return end_on_exception();
    }
}

// The run's status once the console is flushed: a run that would end with 0
// but whose standard output could not be written ends with 1, said on
// standard error.
int with_console_written(int status) noexcept {
    try {
        std::cout.flush();
        if (status == 0 && !std::cout) {
            std::cerr << program_name() << ": cannot write to standard output\n";
            status = 1;
        }
        std::cerr.flush();
    } catch (...) {
        if (status == 0) status = 1;
    }
    return status;
}

// A run starts with clean standard streams, whatever an earlier run in this
// process left in their error states.
void clear_standard_streams() {
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
}

}  // namespace

int run_guarded(const std::function<void()>& body, std::string_view program) {
    install_signal_cleanup();
    RunScope scope;
    clear_standard_streams();
    const int status = run_to_end([&] {
        if (!program.empty()) set_program_name(program);
        body();
    });
    return with_console_written(status);
}

}  // namespace plat
