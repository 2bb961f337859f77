#include "platform/system.hpp"

#include "platform/console.hpp"
#include "platform/runscope.hpp"
#include "platform/signals.hpp"

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>

namespace plat {

namespace {

// The program's name, a setting of the scope it is given in (the runs that
// scope encloses give it too).
struct ProgramName {
    std::string name;
};

const std::string& program_name() {
    static const std::string unnamed = "program";
    const ProgramName* p = RunScope::current().nearest<ProgramName>();
    return p != nullptr ? p->name : unnamed;
}

}  // namespace

void set_program_name(std::string_view name) { run_part<ProgramName>().name = std::string(name); }

[[noreturn]] void end_run(int status) {
    std::cout.flush();
    std::cerr.flush();
    throw RunEnd(status);
}

[[noreturn]] void fail(std::string_view message, Stream stream) {
    std::cout.flush();
    if (stream == Stream::Err) {
        std::cerr << message << '\n';
        std::cerr.flush();
    } else {
        std::cout << message << '\n';
        std::cout.flush();
    }
    end_run(1);
}

[[noreturn]] void finish() { end_run(0); }

[[noreturn]] void runtime_error(std::string_view text) {
    std::cout.flush();
    std::cerr << program_name() << ": " << text << '\n';
    end_run(2);
}

void say_diagnostic(std::string_view text) {
    std::cout.flush();
    std::cerr << program_name() << ": " << text << '\n';
    std::cerr.flush();
}

std::string output_failure(OutputStep step, std::string_view kind, std::string_view name, Voice voice) {
    std::string_view verb = "cannot create ";
    if (step == OutputStep::Open) verb = "cannot open ";
    if (step == OutputStep::Write) verb = voice == Voice::Console ? "error writing " : "cannot write ";
    std::string text = voice == Voice::Console ? " " : program_name() + ": ";
    text.append(verb);
    if (!kind.empty()) text.append(kind).append(voice == Voice::Console ? " : " : " ");
    text.append(name);
    return text;
}

[[noreturn]] void fail_output(OutputStep step, std::string_view kind, std::string_view name, Voice voice) {
    fail(output_failure(step, kind, name, voice), voice == Voice::Console ? Stream::Out : Stream::Err);
}

Failure error(std::vector<std::string> lines) { return Failure{false, std::move(lines), {}}; }
Failure runtime(std::string text) { return Failure{true, {std::move(text)}, {}}; }
Failure runtime(std::vector<std::string> lines) { return Failure{true, std::move(lines), {}}; }

[[noreturn]] void end_run(const Failure& f) {
    for (std::size_t k = 0; k + 1 < f.lines.size(); ++k) say(f.lines[k]);
    std::cout.flush();
    if (f.runtime)
        std::cerr << program_name() << ": " << (f.lines.empty() ? std::string("run-time error") : f.lines.back()) << '\n';
    else
        std::cout << (f.lines.empty() ? std::string() : f.lines.back()) << '\n';
    std::cout.flush();
    std::cerr.flush();
    for (const std::string& line : f.after) say(line);
    end_run(f.runtime ? 2 : 1);
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
    return args;
}

namespace {

// The status END ends the run with.
template <class End>
int status_of(const End& end) {
    try {
        end();
    } catch (const RunEnd& e) {
        return e.status();
    }
    return 0;
}

// The body run to its end; an exception that is no end of the run is turned
// into one here, once everything below has been unwound.
int run_to_end(const std::function<void()>& body, const std::function<std::string()>& input) {
    try {
        body();
    } catch (const RunEnd& end) {
        return end.status();
    } catch (const std::bad_alloc&) {
        return status_of([&] { fail(" not enough memory to process : " + input()); });
    } catch (const std::length_error&) {
        return status_of([&] { fail(" not enough memory to process : " + input()); });
    } catch (const std::out_of_range&) {
        return status_of([] { runtime_error(ARRAY_BOUNDS_EXCEEDED); });
    } catch (const std::exception& e) {
        return status_of([&] { runtime_error(std::string(INTERNAL_ERROR) + e.what()); });
    } catch (...) {
        return status_of([] { runtime_error(std::string(INTERNAL_ERROR) + "an exception of unknown kind"); });
    }
    return 0;
}

}  // namespace

int run_guarded(const std::function<void()>& body, const std::function<std::string()>& input,
                std::string_view program) {
    install_signal_cleanup();
    RunScope scope;
    if (!program.empty()) set_program_name(program);
    const int status = run_to_end(body, input);
    std::cout.flush();
    std::cerr.flush();
    return status;
}

std::string current_directory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

namespace {
bool sleep_enabled = true;
}

void sleep_ms(int ms) {
    if (sleep_enabled) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void set_sleep_enabled(bool on) { sleep_enabled = on; }

void trap_fp_exceptions(bool on) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (on)
        feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    else
        fedisableexcept(FE_ALL_EXCEPT);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string dir_part(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return std::string(path.substr(0, i));
    return {};
}

std::string base_part(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return std::string(path.substr(i));
    return std::string(path);
}

}  // namespace plat
