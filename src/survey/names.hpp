// Name rules of the programs: stems and extensions work on the last path
// component only ("/" and "\" both separate directories), so a "." inside a
// directory name never ends a stem. Trailing blanks of a name are not part of
// it; blanks inside a name are kept.
#pragma once

#include <string>
#include <string_view>

namespace survey {

// The name without its trailing blanks.
std::string name_trimmed(std::string_view name);

// The name up to its first "." in the last path component (trailing blanks
// removed); the whole name when that component holds no ".".
std::string name_stem(std::string_view name);

// Does the last path component hold a "."?
bool name_has_dot(std::string_view name);

// Does the last path component contain the text?
bool name_contains(std::string_view name, std::string_view text);

}  // namespace survey
