#include "platform/system.hpp"

#include "platform/output.hpp"
#include "platform/scratch.hpp"
#include "platform/signals.hpp"

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>

namespace plat {

namespace {
std::string& program_name() {
    static std::string n = "program";
    return n;
}
}  // namespace

void set_program_name(std::string_view name) { program_name() = std::string(name); }

namespace {
RunEndHandler& run_end_handler() {
    static RunEndHandler h = nullptr;
    return h;
}
}  // namespace

void set_run_end_handler(RunEndHandler handler) { run_end_handler() = handler; }

[[noreturn]] void end_run(int status) {
    // Outputs not completed leave nothing behind, nor do the work files
    // (those of a routine whose objects are not unwound too).
    abandon_pending_outputs();
    remove_work_files();
    remove_tracked_files();
    forget_run_names();
    std::cout.flush();
    std::cerr.flush();
    if (RunEndHandler h = run_end_handler()) h(status);
    std::exit(status);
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

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
    return args;
}

void run_guarded(const std::function<void()>& body, const std::function<std::string()>& input,
                 const std::function<void()>& cleanup) {
    install_signal_cleanup();
    try {
        body();
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (cleanup) cleanup();
    fail(" not enough memory to process : " + input());
}

[[noreturn]] void runtime_error(std::string_view text) {
    std::cout.flush();
    std::cerr << program_name() << ": " << text << '\n';
    end_run(2);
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
