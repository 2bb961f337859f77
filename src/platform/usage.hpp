// The options every program answers before anything else: -h and --help
// print the program's usage text, --version the suite's version, and the
// run ends with status 0. Neither option is ever taken as a file name, and
// nothing is read or written.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The suite's version, "major.minor.patch".
std::string_view suite_version();

// True when ARG is -h, --help or --version.
bool is_standard_option(std::string_view arg);

// Called as the first line of main. When any argument is -h or --help, the
// usage is printed on standard output and the run ends (status 0); when any
// is --version, "<program> <version>" is printed and the run ends. Otherwise
// it returns and the program goes on as before. USAGE is the text (lines
// separated by '\n'), or a routine that prints it.
void standard_options(int argc, char** argv, std::string_view usage);
void standard_options(int argc, char** argv, void (*print_usage)());

}  // namespace plat
