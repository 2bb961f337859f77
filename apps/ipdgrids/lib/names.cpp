/*
 * Builds ipdgrids' input, IP data file and run log names, leaving the trimming, stem and extension
 * rules to the platform name routines.
 */
#include "ipdgrids/lib/names.hpp"

#include "platform/names.hpp"

namespace ipdgrids {

std::string stem(std::string_view name) { return plat::name_stem(name); }

std::string input_name(std::string_view name) {
    return plat::name_with_extension(plat::name_trimmed(name), ".ipd");
}

std::string command_line_output(std::string_view arg1) { return stem(arg1) + ".out"; }

std::string run_log_name(std::string_view input) { return stem(input) + ".log"; }

}  // namespace ipdgrids
