// The gridder's first stages, steps 1 to 11 of minc_run: the limits, the
// work files' names, the log, the arguments, and the sizes of the working
// grid and of the search window.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "minc/geoout.hpp"
#include "minc/minc.hpp"
#include "minc/minclog.hpp"
#include "minc/points.hpp"
#include "minc/stages.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/scratch.hpp"
#include "platform/entry.hpp"
#include "platform/system.hpp"

namespace minc_stages {

int take_work_file(plat::WorkFile& wf, const std::string& prefix, const char* base) {
    const std::string bare = prefix + base;
    switch (wf.reserve(bare)) {
    case plat::ScratchStatus::Ok: return 0;
    case plat::ScratchStatus::AllTaken: break;
    default: return minc_status::IO_FAIL;
    }
    if (plat::is_planned_output(bare) != plat::Look::No || !wf.take(bare)) return minc_status::IO_FAIL;
    return -1;
}

void output_folder_and_base(const std::string& grdout, std::string& dir, std::string& base) {
    dir = plat::dir_part(grdout);
    base.clear();
    if (dir.empty()) return;
    const std::string after = grdout.substr(dir.size());
    if (after.size() > 4 && after[0] != '~') base = after.substr(0, after.size() - 4);
}

int open_point_file(const std::string& DATFIL, int DATHANDLE, plat::ByteFile& file, int& fd) {
    const std::string datname = plat::name_to_nul(DATFIL);
    if (datname.size() <= 1) return -1000;
    // The file its owner holds is read through its handle, never opened
    // again by name; a file that is only named is opened under that name,
    // which its failures are noted with.
    if (DATHANDLE < 0) file = plat::ByteFile::open(datname, plat::Access::Read);
    fd = DATHANDLE >= 0 ? DATHANDLE : file.fd();
    return fd >= 0 ? 0 : minc_status::IO_FAIL;
}

// Steps 1, 2: the iteration limit (an IERR of 32 or more on entry sets it)
// and the rotation angle folded to within 45 degrees (none below 2).
void settle_limits(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    g.NIM = s.IERR >= 32 ? s.IERR : 512;
    s.IERR = 0;
    g.ROTANG = minc_fold_rotation(s.GRDROT);
}

// Steps 3 to 5: the folder and base name the work files and the log take
// (the output's folder, else the current one), and with rotation the two
// rotation grids. A -1 from their naming ends the run at the sort's status
// test (step 17).
bool name_work_files(MincContext& C, RunState& s) {
    // 3. Directory prefix: the current directory. The files are opened by
    // names relative to it (open_prefix empty), so that a run works wherever
    // its relative names work, however long the folder's own path.
    std::string cwd = plat::current_directory();
    if (!cwd.empty() && !plat::is_separator(cwd.back())) cwd += '/';
    s.prefix = cwd;
    s.open_prefix.clear();

    // 4, 5. Names.
    if (!s.array_mode) {
        s.grdout = geoout_name(s.OUTFIL);
        std::string dir;
        output_folder_and_base(s.grdout, dir, s.base);
        if (!dir.empty()) s.prefix = s.open_prefix = dir;
    } else {
        s.prefix.clear();
    }
    if (s.ED.earlier) {
        // The earlier edition keeps its work files and its log in the
        // current directory.
        s.prefix.clear();
        s.open_prefix.clear();
        s.base.clear();
    }
    // With rotation the unrotated grid is written to the work grid "~mincrt"
    // and rotated into the final grid: the output in file mode, the work
    // grid "~mincra" in array mode, whose nodes are then delivered. Both are
    // written and read through the handles their creation opened.
    s.rotating = C.GPARM.ROTANG != 0.0f;
    if (s.rotating) {
        const std::string rprefix = s.array_mode ? std::string() : s.open_prefix;
        for (auto [wf, wbase] : {std::pair{&s.rot.unrotated, "~mincrt"}, std::pair{&s.rot.rotated, "~mincra"}}) {
            if (wf == &s.rot.rotated && !s.array_mode) break;
            const int r = take_work_file(*wf, rprefix, wbase);
            if (r == minc_status::IO_FAIL) {
                s.IERR = r;
                return false;
            }
            if (r == -1) s.naming = -1;
        }
        s.grdfin = s.array_mode ? s.rot.rotated.name() : s.grdout;
        s.grdout = s.rot.unrotated.name();
    }
    // A run that fails leaves a grid of the output name from an earlier run
    // as it was: the grid writer puts its grid in place only when complete.
    return true;
}

// Step 7: the log, opened before the arguments are checked so that it
// records what a refused run was asked for.
void open_log(MincContext& C, const RunState& s) {
    const std::string logname = s.ED.earlier ? "minc.log" : s.base.empty() ? "minc.log" : s.base + "_minc.log";
    minc_log_open(C, s.open_prefix + logname, s.prefix + logname);
    if (!s.ED.earlier) {
        if (!s.prefix.empty()) minc_log_text(C, "Path: " + s.prefix);
        if (s.grdout.find('~') == std::string::npos) minc_log_text(C, "Grid: " + s.grdout);
    }
    minc_log_value(C, " x origin ", s.XOI, 12, 2);
    minc_log_value(C, " y origin ", s.YOI, 14, 2);
    minc_log_value(C, " x cell size ", s.DELXI, 12, 4);
    minc_log_value(C, " y cell size ", s.DELYI, 12, 4);
    minc_log_value(C, " num columns  ", static_cast<float>(s.NCI), 12, 0);
    minc_log_value(C, " num rows ", static_cast<float>(s.NRI), 12, 0);
    minc_log_value(C, " z channel ", static_cast<float>(s.IZCHANI), 12, 0);
    minc_log_value(C, " max chan ", static_cast<float>(s.MAXCHN), 12, 0);
    minc_log_value(C, " search radius ", s.RADIUSI, 12, 3);
    if (C.IODEV.ILOGF.is_open()) {
        const std::string rl = minc_log_rotation_line(s.GRDROT);
        C.IODEV.ILOGF.write_all(rl.data(), rl.size());
    }
    minc_log_value(C, " null data ", s.DVALI, 12, 3);
}

// Arguments the run cannot use: BAD_ARGS.
bool check_arguments(RunState& s) {
    if (!(s.DELXI > 0.0f) || !(s.DELYI > 0.0f) || !std::isfinite(s.DELXI) || !std::isfinite(s.DELYI) ||
        s.NCI < 1 || s.NRI < 1 || s.NCI > (1 << 30) || s.NRI > (1 << 30) || s.MAXCHN < 1 || s.MAXCHN > 256 ||
        s.IZCHANI < 1 || s.IZCHANI > s.MAXCHN || !std::isfinite(s.XOI) || !std::isfinite(s.YOI)) {
        s.IERR = minc_status::BAD_ARGS;
        return false;
    }
    if (s.array_mode &&
        (s.NPTS < 0 || static_cast<long long>(s.NPTS) * (s.MAXCHN + 2) > static_cast<long long>(s.DATA.size()) ||
         static_cast<long long>(s.NCI) * s.NRI > static_cast<long long>(s.GRID.size()))) {
        s.IERR = minc_status::BAD_ARGS;
        return false;
    }
    return true;
}

// Step 8: scales, channel, blank and the search radius in x cells (none
// when the grid is narrower than the radius).
void set_parameters(MincContext& C, const RunState& s) {
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    g.XSCALE = s.DELXI;
    g.YSCALE = s.DELYI;
    nl.DEL = 1.0f;
    C.FMT.IZCHAN = s.IZCHANI;
    g.DVAL = s.DVALI;
    g.SLOPE = 0.1f;
    const bool radius_fits =
        static_cast<float>(s.NCI) * s.DELXI >= s.RADIUSI && static_cast<float>(s.NRI) * s.DELYI >= s.RADIUSI;
    nl.RADIUS = radius_fits ? s.RADIUSI / g.XSCALE : 0.0f;
}

// Steps 9, 10: the working grid in cell units, and the padded grid around
// it.
bool size_working_grid(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    // 9. Working grid: the requested grid, or with rotation the range of the
    // points rotated about the grid's centre, with a margin of a cell.
    if (!s.rotating) {
        g.SROT = 0.0f;
        g.CROT = 1.0f;
        nl.XO = s.XOI / g.XSCALE;
        nl.YO = s.YOI / g.YSCALE;
        g.NC = s.NCI;
        g.NR = s.NRI;
    } else {
        g.XORIG = s.XOI + static_cast<float>(s.NCI) * s.DELXI / 2.0f;
        g.YORIG = s.YOI + static_cast<float>(s.NRI) * s.DELYI / 2.0f;
        const float theta = g.ROTANG * 3.1415925f / 180.0f;
        g.SROT = std::sin(theta);
        g.CROT = std::cos(theta);
        float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        std::vector<float> za(256);
        if (s.array_mode) {
            RNGARR(C, s.NPTS, s.DATA, s.MAXCHN, s.IGLOG, xmin, xmax, ymin, ymax, s.IERR);
        } else {
            int points = -1;
            if (const int st = open_point_file(s.DATFIL, s.DATHANDLE, C.IODEV.IDATA, points); st != 0) {
                s.IERR = st;
                return false;
            }
            RNGDAT(C, points, 0, za, s.MAXCHN, s.IGLOG, xmin, xmax, ymin, ymax, s.IERR);
            C.IODEV.IDATA.discard();
        }
        if (s.IERR != 0) return false;
        if (!(xmin < xmax) || !(ymin < ymax)) {
            s.IERR = -1000;
            return false;
        }
        nl.XO = std::trunc(xmin) - 1.0f;
        nl.YO = std::trunc(ymin) - 1.0f;
        const float nc = std::round(xmax + 1.0f - nl.XO) + 1.0f;
        const float nr = std::round(ymax + 1.0f - nl.YO) + 1.0f;
        if (!(nc <= static_cast<float>(1 << 30)) || !(nr <= static_cast<float>(1 << 30))) {
            s.IERR = minc_status::BAD_ARGS;
            return false;
        }
        g.NC = static_cast<int>(nc);
        g.NR = static_cast<int>(nr);
    }

    // 10.
    g.SLOPE = 1.0f / std::fabs(g.SLOPE);
    if (nl.RADIUS < 0.0f || !std::isfinite(nl.RADIUS)) nl.RADIUS = 0.0f;
    nl.NCO = g.NC;
    nl.NRO = g.NR;
    g.MXC = nl.NCO + 4;
    g.MXR = nl.NRO + 4;
    return true;
}

// Step 11. Search window: IHWIND nodes on each side of a node, from the
// search radius. Its rows (2*IHWIND + 1 of NCO + 2*IHWIND flags) are buffers
// of their own, sized from the grid's width: the window is never narrowed to
// fit the work area, since a narrower window blanks the data nodes whose
// neighbours lie farther apart than it reaches (a long survey line).
//
// One bound that changes no node: from S = 2*max(NCO, NRO) + 4 on, every
// node's window covers the whole grid and every outline reach of RADCLP runs
// to the mask's edge (half of S exceeds the grid's extent), so any wider
// window blanks exactly as one of S does. A window wider than S whose rows
// would also exceed the work area is held at S; this bounds the mask of a
// rotated run whose points cover a small part of a large requested grid.
// Windows that fit the work area stay as they always were.
void size_search_window(MincContext& C, const RunState& s) {
    auto& nl = C.NLPARM;
    auto& q = C.QPARM;
    const float hw = std::fabs(nl.RADIUS / nl.DEL) + (s.ED.half_window_round ? 0.5f : 1.5f);
    q.IHWIND = static_cast<int>(std::min(hw, 1.0e9f));
    const long long sat = 2LL * std::max(nl.NCO, nl.NRO) + 4;
    if (q.IHWIND > sat && (2.0 * q.IHWIND + 3.0) * (2.0 * q.IHWIND + nl.NCO) > s.nwork)
        q.IHWIND = static_cast<int>(sat);
    minc_log_value(C, " half window ", static_cast<float>(q.IHWIND), 12, 0);
}

}  // namespace minc_stages
