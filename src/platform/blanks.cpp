/*
 * Blank tests and trims of text, built on string_view searches: a search that finds no character
 * outside BLANKS returns npos, which means the text is all blanks, so is_blank is true and the
 * trims give an empty string.
 */
#include "platform/blanks.hpp"

namespace plat {

bool is_blank(std::string_view s, std::string_view blanks) {
    return s.find_first_not_of(blanks) == std::string_view::npos;
}

std::size_t significant_length(std::string_view s, std::string_view blanks) {
    const std::size_t last = s.find_last_not_of(blanks);
    // For "ab  " with BLANK, the last non-blank is at 1, so the length is 2.
    return last == std::string_view::npos ? 0 : last + 1;
}

std::string trim_right(std::string_view s, std::string_view blanks) {
    return std::string(s.substr(0, significant_length(s, blanks)));
}

std::string trim_left(std::string_view s, std::string_view blanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

// The right trim copies first; the left trim then copies again.
std::string trim(std::string_view s, std::string_view blanks) { return trim_left(trim_right(s, blanks), blanks); }

}  // namespace plat
