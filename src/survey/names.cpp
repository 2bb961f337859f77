/*
 * Name helpers that first drop trailing blanks and then search only from the start of the last
 * path component, as plat::is_separator marks it, so a dot or text in a directory part never
 * counts.
 */
#include "survey/names.hpp"

#include "platform/system.hpp"

namespace survey {

namespace {

// Position where the last path component starts.
std::size_t last_component(std::string_view name) {
    // Scans back from the end and returns the index just past the last separator, or 0 when there
    // is none.
    for (std::size_t i = name.size(); i > 0; --i)
        if (plat::is_separator(name[i - 1])) return i;
    return 0;
}

}  // namespace

std::string name_trimmed(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
}

std::string name_stem(std::string_view name) {
    std::string s = name_trimmed(name);
    const std::size_t dot = s.find('.', last_component(s));
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

bool name_has_dot(std::string_view name) {
    const std::string s = name_trimmed(name);
    return s.find('.', last_component(s)) != std::string::npos;
}

bool name_contains(std::string_view name, std::string_view text) {
    const std::string s = name_trimmed(name);
    return std::string_view(s).substr(last_component(s)).find(text) != std::string_view::npos;
}

}  // namespace survey
