/*
 * Derives file-name variants: text cut at a NUL or trimmed, the stem before a dot, and a name with
 * an extension added, replaced or prefixed. Searches for dots and extensions look only inside the
 * last component, which starts at the length of dir_part, so a dot in a folder name never counts.
 * Extension matches try the text as given, then its ASCII upper-case form.
 */
#include "platform/names.hpp"

#include "platform/blanks.hpp"
#include "platform/system.hpp"

namespace plat {

namespace {

// Position where the last path component starts.
std::size_t last_component(std::string_view name) { return dir_part(name).size(); }

// Only ASCII a-z change; every other byte passes as it is.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

}  // namespace

std::string name_trimmed(std::string_view name) { return trim_right(name, BLANK); }

std::string name_trimmed_nul(std::string_view name) { return trim_right(name, BLANK_NUL); }

std::string name_trimmed_both(std::string_view name) { return trim(name, BLANK_NUL); }

// With a NUL, the text before it is kept untrimmed, so "ab \0x" gives "ab ". Without one, the
// whole text is trimmed on the right.
std::string name_to_nul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) return std::string(text.substr(0, nul));
    return name_trimmed(text);
}

// A NUL at position 0 does not count, so "\0ab" goes to name_trimmed whole rather than giving an
// empty name.
std::string name_to_nul_after_first(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos && nul >= 1) return std::string(text.substr(0, nul));
    return name_trimmed(text);
}

std::string name_to_nul_trimmed(std::string_view text) { return name_trimmed(text.substr(0, text.find('\0'))); }

// With no NUL, the name ends at the first space: "ab cd" gives "ab".
std::string name_to_nul_or_blank(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) return std::string(text.substr(0, nul));
    return std::string(text.substr(0, text.find(' ')));
}

// Cuts at the first dot of the trimmed last component: "d.v/a.b.c" gives "d.v/a".
std::string name_stem(std::string_view name) {
    std::string s = name_trimmed(name);
    const std::size_t dot = s.find('.', last_component(s));
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

// Cuts at the last dot, and only when it lies in the last component, so "d.v/a" stays whole.
std::string name_stem_last_dot(std::string_view name) {
    const std::size_t base = last_component(name);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot < base ? name : name.substr(0, dot));
}

std::string name_base_stem(std::string_view name) {
    const std::string_view base = name.substr(last_component(name));
    return std::string(base.substr(0, base.find('.')));
}

bool name_has_dot(std::string_view name) {
    const std::string s = name_trimmed(name);
    return s.find('.', last_component(s)) != std::string::npos;
}

bool name_contains(std::string_view name, std::string_view text) {
    const std::string s = name_trimmed(name);
    return std::string_view(s).substr(last_component(s)).find(text) != std::string_view::npos;
}

// The extension counts as present anywhere in the last component, not only at its end; the input
// is then returned untrimmed.
std::string name_with_extension(std::string_view name, std::string_view ext) {
    if (name_contains(name, ext) || name_contains(name, upper(ext))) return std::string(name);
    return std::string(name) + std::string(ext);
}

// Everything from the first match onward is dropped, so "a.dat.bak" with ".dat" gives "a" followed
// by TO.
std::string name_replace_extension(std::string_view name, std::string_view from, std::string_view to) {
    const std::size_t base = last_component(name);
    const std::string_view last = name.substr(base);
    std::size_t at = last.find(from);
    if (at == std::string_view::npos) at = last.find(upper(from));
    if (at == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, base + at)) + std::string(to);
}

std::string name_prefixed(std::string_view name, std::string_view prefix) {
    const std::size_t base = last_component(name);
    return std::string(name.substr(0, base)) + std::string(prefix) + std::string(name.substr(base));
}

}  // namespace plat
