#include "platform/usage.hpp"

#include <iostream>

#include "platform/entry.hpp"
#include "platform/system.hpp"

#ifndef IPS_VERSION
#error "IPS_VERSION is set by the build from the project's version"
#endif

namespace plat {

std::string_view suite_version() { return IPS_VERSION; }

bool is_standard_option(std::string_view arg) { return arg == "-h" || arg == "--help" || arg == "--version"; }

namespace {

enum class Asked { Nothing, Usage, Version };

// Help wins over version when both are given.
Asked asked(int argc, char** argv) {
    Asked a = Asked::Nothing;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return Asked::Usage;
        if (arg == "--version") a = Asked::Version;
    }
    return a;
}

// The text asked for has been printed: a normal end, unless it could not be
// written (standard output on a full disk, a closed pipe).
[[noreturn]] void printed() {
    std::cout.flush();
    if (!std::cout.fail()) finish();
    std::cout.clear();
    fail(" cannot write to standard output", Stream::Err);
}

[[noreturn]] void print_version(int argc, char** argv) {
    const std::string name = argc > 0 && argv[0] != nullptr ? base_part(argv[0]) : std::string("program");
    std::cout << name << ' ' << suite_version() << '\n';
    printed();
}

}  // namespace

void standard_options(int argc, char** argv, std::string_view usage) {
    switch (asked(argc, argv)) {
    case Asked::Nothing: return;
    case Asked::Version: print_version(argc, argv);
    case Asked::Usage:
        std::cout << usage;
        if (!usage.empty() && usage.back() != '\n') std::cout << '\n';
        printed();
    }
}

void standard_options(int argc, char** argv, void (*print_usage)()) {
    switch (asked(argc, argv)) {
    case Asked::Nothing: return;
    case Asked::Version: print_version(argc, argv);
    case Asked::Usage:
        print_usage();
        printed();
    }
}

}  // namespace plat
