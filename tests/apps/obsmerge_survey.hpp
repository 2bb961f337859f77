// Fixtures of obsmerge's end-to-end tests: a dipole-dipole survey written in
// each of the input layouts, with closed-form values, and the files a run
// leaves in its folder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace obsmerge_survey {

inline const double PI = std::acos(-1.0);

inline std::vector<double> numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream s(line);
    for (double x; s >> x;) v.push_back(x);
    return v;
}

// Files of the directory whose names end with the given text, sorted.
inline std::vector<std::string> files_ending(const testutil::TempDir& dir, const std::string& tail) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (apptest::ends_with(n, tail)) v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Point files left in the folder (tmpdat0000.tmp, ...).
inline std::vector<std::string> point_files(const testutil::TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("tmpdat", 0) == 0) v.push_back(e.path().filename().string());
    return v;
}

using apptest::sorted;

// A dipole-dipole survey, a = 10: six sources, levels 1 to 4. Observed and
// modelled potentials are apparent resistivities divided by the closed-form
// factor pi a n (n+1) (n+2). No modelled IP value is whole: a whole fifth
// number on the first line would make a one-datum-per-line file look like
// source blocks.
struct Datum {
    int c1, c2, p1, p2, n;
    double ores, mres, sres, oip, mip, sip;
};

inline std::vector<std::vector<Datum>> survey_blocks(bool odd_levels_only = false, int sources = 6,
                                                     int top_level = 4) {
    std::vector<std::vector<Datum>> blocks;
    for (int j = 0; j < sources; ++j) {
        std::vector<Datum> b;
        for (int n = 1; n <= top_level; n += odd_levels_only ? 2 : 1) {
            const double k = PI * 10 * n * (n + 1) * (n + 2);
            const double rho = 100.0 + 7.0 * j - 3.0 * n;
            const double mod = rho * (1.0 + 0.01 * (j - n));
            b.push_back({10 * j, 10 * j + 10, 10 * j + 10 + 10 * n, 10 * j + 20 + 10 * n, n, rho / k, mod / k,
                         0.05 * rho / k, 10.0 + j + 0.5 * n, 9.37 + j + 0.5 * n, 0.5});
        }
        blocks.push_back(b);
    }
    return blocks;
}

inline std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

enum class Which { ObsRes, ModRes, ObsIp, ModIp };

inline std::string write_layout(char layout, Which w, bool odd_levels_only = false, int sources = 6,
                                int top_level = 4) {
    const bool err = w == Which::ObsRes || w == Which::ObsIp;
    auto value = [&](const Datum& d) {
        switch (w) {
        case Which::ObsRes: return num(d.ores) + " " + num(d.sres);
        case Which::ModRes: return num(d.mres);
        case Which::ObsIp: return num(d.oip) + " " + num(d.sip);
        case Which::ModIp: return num(d.mip);
        }
        return std::string();
    };
    (void)err;
    const auto blocks = survey_blocks(odd_levels_only, sources, top_level);
    std::string s = "synthetic dipole-dipole survey\n";
    if (layout == 'A') s += std::to_string(blocks.size()) + " 1 1\n";
    for (const auto& b : blocks) {
        const Datum& f = b.front();
        if (layout == 'A') s += std::to_string(f.c1) + " " + std::to_string(f.c2) + " " + std::to_string(b.size()) + "\n";
        if (layout == 'B')
            s += std::to_string(f.c1) + " 0 " + std::to_string(f.c2) + " 0 " + std::to_string(b.size()) + "\n";
        for (const Datum& d : b) {
            if (layout == 'A') s += std::to_string(d.p1) + " " + std::to_string(d.p2) + " " + value(d) + "\n";
            if (layout == 'B')
                s += std::to_string(d.p1) + " 0 " + std::to_string(d.p2) + " 0 " + value(d) + "\n";
            if (layout == 'C')
                s += std::to_string(d.c1) + " " + std::to_string(d.c2) + " " + std::to_string(d.p1) + " " +
                     std::to_string(d.p2) + " " + value(d) + "\n";
        }
    }
    return s;
}

inline void write_survey(const testutil::TempDir& dir, char layout) {
    testutil::write_file(dir.file("res.obs"), write_layout(layout, Which::ObsRes));
    testutil::write_file(dir.file("res.pre"), write_layout(layout, Which::ModRes));
    testutil::write_file(dir.file("ip.obs"), write_layout(layout, Which::ObsIp));
    testutil::write_file(dir.file("ip.pre"), write_layout(layout, Which::ModIp));
}

inline const std::vector<std::string> FOUR = {"res.obs", "res.pre", "ip.obs", "ip.pre"};

inline std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace obsmerge_survey
