// ipdgrids' file names. Every rule that cuts a name works on its last path
// component ("/" and "\" both separate directories); the directory is kept.
#pragma once

#include <string>
#include <string_view>

namespace ipdgrids {

// The stem: the name up to the first "." of its last path component
// (trailing blanks removed; blanks inside the name are part of it).
// "a.b.ipd" gives "a", "dir/l1.ipd" gives "dir/l1".
std::string stem(std::string_view name);

// The input name: trailing blanks removed, and ".ipd" appended when the last
// path component holds neither ".ipd" nor ".IPD".
std::string input_name(std::string_view name);

// The IP data file named from the command line: the stem of argument 1
// followed by ".out".
std::string command_line_output(std::string_view arg1);

// The run log: the stem of the input name followed by ".log".
std::string run_log_name(std::string_view input);

}  // namespace ipdgrids
