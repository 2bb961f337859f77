// Shared pieces of the mesh programs' end-to-end tests: a tiny mesh, a
// scratch folder holding it, and checks on console output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "apps/program_run.hpp"

namespace mesh_apps {

// x cells 10, 10, 10 (the padding width), 5, 5; depth cells 5 x 4: the
// core is x 30..40, the whole depth.
inline const char* const MESH = "5\n0 10 1\n20 1\n30 1\n35 1\n40 1\n1\n0 20 4\n";
// Values 1..20, the top row first.
inline const char* const MODEL = "5 4\n1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n16 17 18 19 20\n";

using apptest::lines;

// A scratch folder with the mesh as m.msh.
struct Folder {
    testutil::TempDir d;
    Folder() { testutil::write_file(d.file("m.msh"), MESH); }
    void put(const std::string& name, const std::string& text) const { testutil::write_file(d.file(name), text); }
    bool exists(const std::string& n) const { return std::filesystem::exists(d.file(n)); }
    std::vector<std::string> text_lines(const std::string& n) const { return lines(testutil::read_file(d.file(n))); }
    // True when no point file of a run is left in the folder.
    bool no_point_file() const {
        for (const auto& e : std::filesystem::directory_iterator(d.path()))
            if (e.path().filename().string().rfind("tmpdat", 0) == 0) return false;
        return true;
    }
};

// "" when every part stands in out, in this order; otherwise the first part
// missing.
inline std::string missing_in_order(const std::string& out, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& s : parts) {
        const std::size_t p = out.find(s, at);
        if (p == std::string::npos) return s;
        at = p + s.size();
    }
    return std::string();
}

using apptest::ends_with;

// A missing file's name as shown after its message: one blank, then the
// name in its field of the program's width.
inline std::string name_line(const std::string& name, std::size_t width) {
    std::string field = name;
    field.resize(width, ' ');
    return " " + field + "\n";
}

}  // namespace mesh_apps
