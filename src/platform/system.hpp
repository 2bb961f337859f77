// Process services: the current directory, sleep, floating-point trapping,
// and path splitting. How a run begins and ends is platform/entry.hpp's.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::string current_directory();
// Pause the calling thread; nothing while pauses are switched off (tests
// switch them off, platform/system_hooks.hpp; programs keep them).
void sleep_ms(int ms);

// Trap overflow, division by zero and invalid operations (SIGFPE), or mask them.
void trap_fp_exceptions(bool on);

// Both "/" and "\" separate directories.
bool is_separator(char c);
// Directory part of a path, including its last separator ("" when none).
std::string dir_part(std::string_view path);
// Last path component.
std::string base_part(std::string_view path);

}  // namespace plat
