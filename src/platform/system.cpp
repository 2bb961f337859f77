/*
 * Process services: the current folder, with "." when it cannot be read, pauses that a file-local
 * flag can switch off, floating-point trap control, and path splitting at either separator.
 */
#include "platform/system.hpp"
#include "platform/system_hooks.hpp"

#include <cfenv>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

namespace plat {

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

// Returns the previous setting, so a test can restore it.
bool set_sleep_enabled_for_testing(bool on) { return std::exchange(sleep_enabled, on); }

void trap_fp_exceptions(bool on) {
    // Flags already raised are cleared first, so the new setting starts clean.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (on)
        feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    else
        fedisableexcept(FE_ALL_EXCEPT);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Example: "a/b\c.txt" splits into "a/b\" and "c.txt"; "file" gives "" and "file".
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
