// Blank tests and trims of plain text. Which characters count as blanks
// differs from one reader to another (a name padded with NULs, a line with a
// tab or a CR left in it); each call names its set, one of those below.
#pragma once

#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view BLANK = " ";
inline constexpr std::string_view BLANK_TAB = " \t";
inline constexpr std::string_view BLANK_NUL{" \0", 2};
// Blanks, tabs, CRs and NULs: what may pad the end of a line read raw.
inline constexpr std::string_view BLANK_TAB_CR_NUL{" \t\r\0", 4};

// True when every character of S is one of BLANKS (also for an empty S).
bool is_blank(std::string_view s, std::string_view blanks = BLANK);

// S without the trailing, the leading, or both, characters of BLANKS.
std::string trim_right(std::string_view s, std::string_view blanks = BLANK);
std::string trim_left(std::string_view s, std::string_view blanks = BLANK);
std::string trim(std::string_view s, std::string_view blanks = BLANK);

// Length of S without its trailing characters of BLANKS.
std::size_t significant_length(std::string_view s, std::string_view blanks = BLANK);

}  // namespace plat
