// A program's entry run inside this process (its status returned, its
// console kept), and the real gridder call for a request, for tests that replace
// the gridder call with one of their own. Each run starts and ends its own
// scope (plat::RunScope): nothing of an earlier run reaches it.
#pragma once

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "platform/entry.hpp"
#include "testutil.hpp"

namespace apptest {

struct EntryOutcome {
    int status = -1;
    std::string out;
};

// One run of a program's entry in the folder, with INPUT for its standard
// input; its status and console output.
inline EntryOutcome run_entry_in(const std::filesystem::path& folder, int (*entry)(int, char**),
                                 std::vector<std::string> args, const std::string& input = "") {
    testutil::ChangeDir here(folder);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::istringstream in(input);
    std::ostringstream out;
    std::streambuf* cin0 = std::cin.rdbuf(in.rdbuf());
    std::streambuf* cout0 = std::cout.rdbuf(out.rdbuf());
    EntryOutcome o;
    o.status = entry(static_cast<int>(argv.size() - 1), argv.data());
    std::cin.rdbuf(cin0);
    std::cout.rdbuf(cout0);
    o.out = out.str();
    return o;
}

// The real gridder on a request (its finishing step included); its status.
inline int grid_with_minc(const MincGridRequest& r) {
    float dmin = 0, dmax = 0;
    int st = 0;
    if (r.edition)
        MINC(*r.edition, r.grid + '\0', r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, r.points + '\0', r.channel,
             r.DVAL, r.MAXCHN, r.IGLOG, 1, dmin, dmax, 0.0f, st, r.finish);
    else
        MINC(r.grid + '\0', r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, r.points + '\0', r.channel, r.DVAL,
             r.MAXCHN, r.IGLOG, 1, dmin, dmax, 0.0f, st, r.finish);
    return st;
}

// Gridder calls for the outcomes a healthy run cannot give, each the real
// gridder but for the outcome. Grids from the FROM-th of the run on (the
// first is 1) are reported not blanked beyond the search radius (status 1).
inline MincGridder grids_not_blanked_from(int from) {
    auto calls = std::make_shared<int>(0);
    return [=](const MincGridRequest& r) {
        const int st = grid_with_minc(r);
        return ++*calls >= from && st == 0 ? 1 : st;
    };
}

// The first grid of the run is not made: the gridder fails it (status -1)
// before it makes anything. The later grids are made.
inline MincGridder first_grid_not_made() {
    auto calls = std::make_shared<int>(0);
    return [=](const MincGridRequest& r) { return ++*calls == 1 ? -1 : grid_with_minc(r); };
}

// The first grid of the run is made while a folder stands at its gridding
// log's name (as another program could make one once the run has planned
// its names): that log cannot be made, the grid can. The later grids' logs
// are made.
inline MincGridder first_log_not_made() {
    auto calls = std::make_shared<int>(0);
    return [=](const MincGridRequest& r) {
        if (++*calls > 1) return grid_with_minc(r);
        const std::string log = minc_log_name(r.edition ? *r.edition : MincEdition::current(), r.grid + '\0');
        std::filesystem::create_directory(log);
        const int st = grid_with_minc(r);
        std::filesystem::remove(log);
        return st;
    };
}

}  // namespace apptest
