#include "ipdgrids/lib/names.hpp"

#include "survey/names.hpp"

namespace ipdgrids {

std::string stem(std::string_view name) { return survey::name_stem(name); }

std::string input_name(std::string_view name) {
    std::string n = survey::name_trimmed(name);
    if (!survey::name_contains(n, ".ipd") && !survey::name_contains(n, ".IPD")) n += ".ipd";
    return n;
}

std::string command_line_output(std::string_view arg1) { return stem(arg1) + ".out"; }

std::string run_log_name(std::string_view input) { return stem(input) + ".log"; }

}  // namespace ipdgrids
