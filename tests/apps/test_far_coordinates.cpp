// The gridding programs on survey coordinates far from the origin, where
// single precision holds them only to a few metres: the bundled samples with
// their positions (electrodes, elevations, the topography's mesh top) moved
// far off. Each run must end by itself (status 0, 1 or 2, no signal, no
// sanitizer report) and leave in its folder no name that the same run on
// the sample as it stands does not leave: no temporary, work grid or point
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace far_coordinates {

using apptest::names_in;
using testutil::TempDir;

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream s(line);
    for (std::string t; s >> t;) w.push_back(t);
    return w;
}

bool numeric(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

std::string moved(const std::string& word, double offset) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f", std::strtod(word.c_str(), nullptr) + offset);
    return b;
}

// Each line's numeric words at the given places moved by offset, the rest
// of the line kept; lines passed over by keep() are copied as they are.
std::string move_columns(const std::string& text, const std::vector<std::size_t>& places, double offset,
                         const std::function<bool(std::size_t, const std::vector<std::string>&)>& keep) {
    std::string out;
    std::size_t n = 0;
    for (const std::string& line : apptest::split_lines(text)) {
        std::vector<std::string> w = words(line);
        if (keep(n++, w) || w.size() <= *std::max_element(places.begin(), places.end())) {
            out += line + "\n";
            continue;
        }
        for (std::size_t p : places)
            if (numeric(w[p])) w[p] = moved(w[p], offset);
        std::string joined;
        for (const std::string& x : w) joined += (joined.empty() ? "" : " ") + x;
        out += joined + "\n";
    }
    return out;
}

// An observation file with its electrode positions (the first two numbers
// of every source and receiver line) moved: the title, a line that does not
// start with a number (IPTYPE=) and the count line stay.
std::string obs_moved(const std::string& text, double offset) {
    bool counted = false;
    return move_columns(text, {0, 1}, offset, [&](std::size_t n, const std::vector<std::string>& w) {
        if (n == 0 || w.empty() || !numeric(w[0])) return true;
        const bool count_line = !counted;
        counted = true;
        return count_line;
    });
}

// An IPD file with its plot point and four electrodes moved.
std::string ipd_moved(const std::string& text, double offset) {
    return move_columns(text, {0, 2, 3, 4, 5}, offset,
                        [](std::size_t n, const std::vector<std::string>&) { return n < 3; });
}

// An IPM model with its elevations moved.
std::string ipm_moved(const std::string& text, double offset) {
    return move_columns(text, {3}, offset,
                        [](std::size_t, const std::vector<std::string>& w) { return w.empty() || !numeric(w[0]); });
}

// A topography whose header gives the mesh top at elevation top.
std::string topo_with_top(const std::string& text, const std::string& top) {
    const std::vector<std::string> lines = apptest::split_lines(text);
    std::string out = words(lines.at(0)).at(0) + " " + top + "\n";
    for (std::size_t k = 1; k < lines.size(); ++k) out += lines[k] + "\n";
    return out;
}

// Under the sanitizers a fault ends the run with status 1 and a report on
// standard error.
bool sanitizer_report(const std::string& err) {
    return apptest::contains(err, "Sanitizer") || apptest::contains(err, "runtime error:");
}

std::string sample_text(const std::string& rel) { return testutil::read_file(apptest::sample(rel)); }

struct Case {
    const char* what;
    const char* program;
    // Writes the run's inputs into the folder, moved far off or (false) as
    // the sample has them.
    std::function<void(const TempDir&, bool)> inputs;
    std::vector<std::string> args;
    bool gridded;  // the far run reaches the gridder (writes minc.log)
};

std::function<void(const TempDir&, bool)> survey(double offset) {
    return [offset](const TempDir& d, bool far) {
        for (const char* f : {"dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}) {
            const std::string text = sample_text(std::string("survey/") + f);
            testutil::write_file(d.file(f), far ? obs_moved(text, offset) : text);
        }
    };
}

std::function<void(const TempDir&, bool)> ipd(double offset) {
    return [offset](const TempDir& d, bool far) {
        const std::string text = sample_text("ipd/line1.ipd");
        testutil::write_file(d.file("line1.ipd"), far ? ipd_moved(text, offset) : text);
    };
}

std::function<void(const TempDir&, bool)> ipm(double offset) {
    return [offset](const TempDir& d, bool far) {
        const std::string text = sample_text("ipm/line1.ipm");
        testutil::write_file(d.file("line1.ipm"), far ? ipm_moved(text, offset) : text);
    };
}

std::function<void(const TempDir&, bool)> topo(const std::string& top) {
    return [top](const TempDir& d, bool far) {
        const std::string text = sample_text("mesh/hill.topo");
        testutil::write_file(d.file("hill.topo"), far ? topo_with_top(text, top) : text);
    };
}

std::vector<Case> cases() {
    const std::vector<std::string> merge = {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"};
    const std::string msh = apptest::sample("mesh/hill.msh"), con = apptest::sample("mesh/hill.con"),
                      chg = apptest::sample("mesh/hill.chg");
    const std::vector<std::string> slice = {msh, con, "hill_con.grd", "hill.topo", "-Ihill_res.grd"};
    const std::vector<std::string> exportx = {msh, con, chg, "hill.xyz", "hill.topo", "-L5"};
    return {
        {"obsmerge, electrodes +1E8", "obsmerge", survey(1.0e8), merge, true},
        {"obsmerge, electrodes -1E8", "obsmerge", survey(-1.0e8), merge, true},
        {"ipdgrids, electrodes +1E8", "ipdgrids", ipd(1.0e8), {"line1"}, true},
        {"ipdgrids, electrodes +1E8, -E -G", "ipdgrids", ipd(1.0e8), {"line1.ipd", "-E", "-G"}, true},
        {"ipmslice, elevations +7E6, -C120", "ipmslice", ipm(7.0e6), {"line1.ipm", "-C120"}, true},
        {"ipmslice, elevations +1E7, -C120", "ipmslice", ipm(1.0e7), {"line1.ipm", "-C120"}, true},
        {"ipmslice, elevations +1E7", "ipmslice", ipm(1.0e7), {"line1.ipm"}, true},
        {"meshslice, mesh top 1E9", "meshslice", topo("1e9"), slice, true},
        {"meshslice, mesh top 1E10", "meshslice", topo("1e10"), slice, false},
        {"meshexport, mesh top 1E9", "meshexport", topo("1e9"), exportx, true},
        {"meshexport, mesh top 1E10", "meshexport", topo("1e10"), exportx, false},
    };
}

TEST(FarCoordinates, EveryGriddingProgramEndsCleanly) {
    for (const Case& c : cases()) {
        TempDir near, far;
        c.inputs(near, false);
        c.inputs(far, true);
        const std::string exe = apptest::program_path(c.program);
        const apptest::RunResult base = apptest::run(exe, near, c.args);
        ASSERT_EQ(base.status, 0) << c.what << " (the sample as it stands)\n" << base.out << base.err;
        const apptest::RunResult r = apptest::run(exe, far, c.args);
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2)
            << c.what << ": status " << r.status << "\n" << r.err;
        EXPECT_FALSE(sanitizer_report(r.err)) << c.what << "\n" << r.err;
        const std::vector<std::string> expected = names_in(near);
        for (const std::string& n : names_in(far))
            EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), n)) << c.what << ": left " << n;
        if (c.gridded) {
            EXPECT_TRUE(std::filesystem::exists(far.file("minc.log"))) << c.what << "\n" << r.out;
        }
    }
}

}  // namespace far_coordinates
