// Fuzz inputs as files: readers that take a file name get the input written
// into a directory of this process's own (made once, removed at exit; a run
// that crashes leaves it, with the input it crashed on, and its name is said
// on standard error when it is made).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace fuzzfiles {

// The directory, removed with everything in it by its destructor, which
// runs at the process's exit while the path is still whole.
class Folder {
public:
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ipsfuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
        std::fprintf(stderr, "fuzz inputs are written in %s (removed at exit, kept by a crash)\n", tmpl.c_str());
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& dir() {
    static const Folder d;
    return d.path();
}

// Writes the bytes to the named file in the directory; returns its path.
inline std::string put(const std::string& name, std::string_view bytes) {
    const std::filesystem::path p = dir() / name;
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) std::abort();
    return p.string();
}

// Makes the directory the current one (once), for targets whose code writes
// work files and logs into the current directory.
inline void enter() {
    static const bool entered = [] {
        std::filesystem::current_path(dir());
        return true;
    }();
    (void)entered;
}

// Removes every file of the directory, so no input sees another's files.
inline void clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

// The input split at the first "@@SIDE@@": a main file and a side file.
inline std::pair<std::string_view, std::string_view> split(std::string_view in) {
    constexpr std::string_view mark = "@@SIDE@@";
    const std::size_t at = in.find(mark);
    if (at == std::string_view::npos) return {in, {}};
    return {in.substr(0, at), in.substr(at + mark.size())};
}

}  // namespace fuzzfiles
