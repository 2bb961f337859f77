#include "minc/minc.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/geoout.hpp"
#include "minc/georot.hpp"
#include "minc/minclog.hpp"
#include "minc/partition.hpp"
#include "minc/points.hpp"
#include "minc/radclp.hpp"
#include "minc/radmask.hpp"
#include "minc/rejonl.hpp"
#include "minc/tiers.hpp"
#include "minc/workfiles.hpp"
#include "platform/names.hpp"
#include "platform/scratch.hpp"
#include "platform/system.hpp"

namespace {

std::size_t uz(long long v) { return static_cast<std::size_t>(v); }

constexpr int NSAVE = MincContext::NSAVE;

// Takes a numbered work-file name "prefix + base + nnnn.tmp" by exclusive
// create and keeps the open file. When all 257 numbered names are taken, the
// file is made under the unnumbered name "prefix + base" (also exclusively,
// so that no other run shares it) and -1 is returned: the run goes on, and
// the caller lets the -1 take effect where the run's status is next tested.
// minc_status::IO_FAIL when no file could be made at all.
int take_work_file(MincWorkFile& wf, const std::string& prefix, const char* base) {
    std::string name = prefix + base;
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(name, n, ierr, &wf.file);
    if (ierr == plat::ScratchStatus::Ok) {
        wf.name = name;
        return 0;
    }
    if (ierr != plat::ScratchStatus::AllTaken) return minc_status::IO_FAIL;
    const std::string bare = prefix + base;
    wf.file = plat::ByteFile::create_exclusive(bare);
    if (!wf.file.is_open()) return minc_status::IO_FAIL;
    wf.name = bare;
    return -1;
}

// The nodes of a rotated grid file into GRID in the file's row order, with
// the smallest and largest non-blank value (-1.0E32 twice when none).
bool deliver(const std::string& name, int nc, int nr, std::span<float> GRID, float& lo, float& hi) {
    const std::size_t n = uz(static_cast<long long>(nc) * nr);
    plat::ByteFile f = plat::ByteFile::open(name, plat::Access::Read);
    if (!f.is_open() || GRID.size() < n || f.seek(512) != 512 || !f.read_exact(GRID.data(), n * 4)) return false;
    geosoft::floats_from_file(GRID.first(n));
    lo = hi = -1.0E32f;
    bool any = false;
    for (float v : GRID.first(n)) {
        if (!(v > -1.0E32f)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return true;
}

bool write_zero_words(plat::ByteFile& f, long long nwords) {
    std::vector<std::int32_t> zeros(uz(std::min<long long>(nwords, 1 << 16)), 0);
    while (nwords > 0) {
        const long long n = std::min<long long>(nwords, static_cast<long long>(zeros.size()));
        if (!f.write_all(zeros.data(), uz(n) * 4)) return false;
        nwords -= n;
    }
    return true;
}

// One gridding run; the context's work files are closed and deleted by
// finish() on every path.
class Run {
public:
    Run(MincContext& c, const MincEdition& ed) : C(c) { C.edition = ed; }
    ~Run() { finish(); }

    void finish() {
        auto& io = C.IODEV;
        io.IDATA.close();
        for (MincWorkFile* wf : {&io.IGRID, &io.IMASK, &io.LURAND, &io.ISUBG, &io.ITEMP}) {
            if (wf->file.is_open()) wf->file.close();
            if (!wf->name.empty()) plat::delete_file(wf->name);
            wf->name.clear();
        }
        minc_log_close(C);
    }

    MincContext& C;
};

}  // namespace

float minc_fold_rotation(float GRDROT) {
    float r = std::fmod(GRDROT, 360.0f);
    if (r > 180.0f) r -= 180.0f;
    if (r < -180.0f) r += 180.0f;
    if (r > 90.0f) r -= 90.0f;
    if (r < -90.0f) r += 90.0f;
    if (r > 45.0f) r -= 90.0f;
    if (r < -45.0f) r += 90.0f;
    if (!(std::fabs(r) >= 2.0f)) r = 0.0f;  // also a non-finite angle
    return r;
}

namespace {

// Opens the point file for reading under its significant name: 0, -1000
// for a name too short to be one, or IO_FAIL.
int open_point_file(const std::string& DATFIL, plat::ByteFile& file) {
    const std::string datname = plat::name_to_nul(DATFIL);
    if (datname.size() <= 1) return -1000;
    file = plat::ByteFile::open(datname, plat::Access::Read);
    return file.is_open() ? 0 : minc_status::IO_FAIL;
}

// The grids of a rotated run: "~mincrt" takes the unrotated grid, "~mincra"
// (array mode) the rotated one whose nodes are delivered. Both are deleted
// as the run ends, before its work files.
struct RotationGrids {
    MincWorkFile unrotated, rotated;
    RotationGrids() = default;
    RotationGrids(const RotationGrids&) = delete;
    RotationGrids& operator=(const RotationGrids&) = delete;
    ~RotationGrids() {
        for (MincWorkFile* wf : {&unrotated, &rotated}) {
            wf->file.close();
            if (!wf->name.empty()) plat::delete_file(wf->name);
        }
    }
};

// One run's arguments and what its stages hand on to the later ones. Each
// stage below returns false when the run ends there, with IERR set.
struct RunState {
    // The call's arguments.
    const MincEdition& ED;
    int NPTS;
    std::span<const float> DATA;
    std::span<float> GRID;
    const std::string& OUTFIL;
    float XOI, YOI, DELXI, DELYI;
    int NCI, NRI;
    float RADIUSI;
    const std::string& DATFIL;
    int IZCHANI;
    float DVALI;
    int MAXCHN, IGLOG, IDIR;
    float& DATMIN;
    float& DATMAX;
    float GRDROT;
    int& IERR;

    bool array_mode;  // MODE 1: points and grid in memory
    bool earlier;     // the earlier edition
    int nwork;        // words of the work area

    // Named with the work files (steps 3 to 5).
    std::string prefix{};  // folder of the work files and the log
    std::string base{};    // the output's name, without folder and extension
    std::string grdout{};  // the grid written in step 22
    std::string grdfin{};  // with rotation, the grid rotated into in step 23
    bool rotating = false;
    int naming = 0;  // -1 when a work file took its unnumbered name
    RotationGrids rot{};

    int part_status = 0;  // the partition's verdict (step 14)
    int npb3 = 0;         // words of a data-block record (step 15)
    float xo2 = 0.0f;     // node 1 of the padded grid (step 16)
    float yo2 = 0.0f;
    int source = -1;  // the spool the grid is written from (step 21)
    int status = 0;   // the run's status when it completes
};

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
    // 3. Directory prefix: the current directory.
    s.prefix = plat::current_directory();
    if (!s.prefix.empty() && !plat::is_separator(s.prefix.back())) s.prefix += '/';

    // 4, 5. Names.
    if (!s.array_mode) {
        s.grdout = geoout_name(s.OUTFIL);
        std::string dir = plat::dir_part(s.grdout);
        if (!dir.empty()) {
            s.prefix = dir;
            const std::string after = s.grdout.substr(dir.size());
            s.base = after.size() > 4 ? after.substr(0, after.size() - 4) : std::string();
            if (!s.base.empty() && s.base[0] == '~') s.base.clear();
        }
    } else {
        s.prefix.clear();
    }
    if (s.earlier) {
        // The earlier edition keeps its work files and its log in the
        // current directory.
        s.prefix.clear();
        s.base.clear();
    }
    // With rotation the unrotated grid is written to the work grid "~mincrt"
    // and rotated into the final grid: the output in file mode, the work
    // grid "~mincra" in array mode, whose nodes are then delivered.
    s.rotating = C.GPARM.ROTANG != 0.0f;
    if (s.rotating) {
        const std::string dir = s.array_mode ? plat::current_directory() : s.prefix;
        const std::string rprefix =
            s.array_mode && !dir.empty() && !plat::is_separator(dir.back()) ? dir + '/' : dir;
        for (auto [wf, wbase] : {std::pair{&s.rot.unrotated, "~mincrt"}, std::pair{&s.rot.rotated, "~mincra"}}) {
            if (wf == &s.rot.rotated && !s.array_mode) break;
            const int r = take_work_file(*wf, rprefix, wbase);
            if (r == minc_status::IO_FAIL) {
                s.IERR = r;
                return false;
            }
            if (r == -1) s.naming = -1;
            wf->file.close();  // the writers create the grids under these names
        }
        s.grdfin = s.array_mode ? s.rot.rotated.name : s.grdout;
        s.grdout = s.rot.unrotated.name;
    }
    // A run that fails leaves a grid of the output name from an earlier run
    // as it was: the grid writer puts its grid in place only when complete.
    return true;
}

// Step 6: the state an earlier run left in the context is cleared.
void reset_context(MincContext& C) {
    C.IODEV.IDFLAG = 0;
    C.NLPARM.NPMIN = 1;
    C.GPARM.LAP = 10;
    C.GPARM.EPSM = 1.0e-4f;
    std::fill(C.MINCARR.WORK.begin(), C.MINCARR.WORK.end(), 0.0f);
    std::fill(C.MINCARR.IWORK.begin(), C.MINCARR.IWORK.end(), 0);
    std::fill(C.ZB().begin(), C.ZB().end(), 0.0f);
    const int npb3 = 3 * MincContext::MAXBUF_MAX;
    std::fill(C.DATAI.XYZ.begin(), C.DATAI.XYZ.begin() + npb3, 0.0f);
    C.RGNL.MDEL = 0;
    C.QPARM.MAXG = 0;
    C.FMT.NTOT = 0;
    C.FMT.MROW = 0;
}

// Step 7: the log, opened before the arguments are checked so that it
// records what a refused run was asked for.
void open_log(MincContext& C, const RunState& s) {
    const std::string logname =
        s.earlier ? "minc.log" : s.prefix + (s.base.empty() ? "minc.log" : s.base + "_minc.log");
    minc_log_open(C, logname);
    if (!s.earlier) {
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
            if (const int st = open_point_file(s.DATFIL, C.IODEV.IDATA); st != 0) {
                s.IERR = st;
                return false;
            }
            RNGDAT(C, C.IODEV.IDATA.fd(), 0, za, s.MAXCHN, s.IGLOG, xmin, xmax, ymin, ymax, s.IERR);
            C.IODEV.IDATA.close();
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

// Step 14 (decided before the work files are made, so that a run bound to
// fail does not first write a mask of the whole grid). Partition of the
// padded grid into blocks of at most nwork/8 nodes; its verdict is returned
// once the row spool and the mask file are named (steps 12, 13).
void partition_grid(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    int& part_status = s.part_status;
    part_status = 0;
    PRTISH(s.nwork, NSAVE, g.MXC, g.MXR, g.NC, g.NR, g.NSEC, g.NTIER, g.LAP, part_status);
    if (g.NSEC == 0) {
        part_status = -1001;
    } else if (g.NSEC == 1 && g.NTIER == 1) {
        g.LAP = 1;
    } else if (s.NCI <= g.LAP || s.NRI <= g.LAP) {
        g.LAP = 5;
        PRTISH(s.nwork, NSAVE, g.MXC, g.MXR, g.NC, g.NR, g.NSEC, g.NTIER, g.LAP, part_status);
        if (g.NSEC == 0)
            part_status = -1001;
        else if (s.NCI <= 5 || s.NRI <= 5)
            part_status = -999;
    }
    if (part_status == 0 && static_cast<long long>(g.NSEC) * g.NTIER > NSAVE) part_status = -2;
}

// A work file of the run's folder: IO_FAIL, or 0 with a -1 from its naming
// kept for the sort's status test (step 17).
int take_counted(RunState& s, MincWorkFile& wf, const char* wbase) {
    const int r = take_work_file(wf, s.prefix, wbase);
    if (r == -1) s.naming = -1;
    return r == minc_status::IO_FAIL ? r : 0;
}

// Steps 12, 13: the row spool, and with a search window the mask file of
// the grid widened by the window; then the partition's verdict.
bool make_spool_and_mask(MincContext& C, RunState& s) {
    auto& nl = C.NLPARM;
    auto& io = C.IODEV;
    auto& q = C.QPARM;
    // 12. Row spool.
    if ((s.IERR = take_counted(s, io.IGRID, "~mincgr")) != 0) return false;

    // 13. Mask file: header, then zeros for every node.
    if (q.IHWIND > 0) {
        // A mask too wide for its row index is as far beyond any partition
        // as its grid (at most 3,600 blocks of nwork/8 nodes).
        if (nl.NCO + 2LL * q.IHWIND > (1LL << 30) || nl.NRO + 2LL * q.IHWIND > (1LL << 30)) {
            s.IERR = s.part_status != 0 ? s.part_status : minc_status::BAD_ARGS;
            return false;
        }
        q.IWIND = 2 * q.IHWIND + 1;
        q.MXCQ = nl.NCO + 2 * q.IHWIND;
        q.MXRQ = nl.NRO + 2 * q.IHWIND;
        const float xo2 = nl.XO - static_cast<float>(q.IHWIND) * nl.DEL;
        const float yo2 = nl.YO - static_cast<float>(q.IHWIND) * nl.DEL;
        C.IORECL.IMLEN = std::max(q.MXCQ + 1, 30);
        if ((s.IERR = take_counted(s, io.IMASK, "~mincms")) != 0) return false;
        if (s.part_status != 0) {
            minc_log_value(C, " total columns ", static_cast<float>(q.MXCQ), 12, 0);
            minc_log_value(C, " total rows ", static_cast<float>(q.MXRQ), 12, 0);
            s.IERR = s.part_status;
            return false;
        }
        std::int32_t head[7] = {q.MXCQ, q.MXRQ, 1, 0, 0, 0, 0};
        const float fh[4] = {xo2, nl.DEL, yo2, nl.DEL};
        std::memcpy(head + 3, fh, sizeof fh);
        if (!io.IMASK.file.write_all(head, sizeof head) ||
            !write_zero_words(io.IMASK.file, static_cast<long long>(q.MXRQ) * q.MXCQ)) {
            s.IERR = minc_status::IO_FAIL;
            return false;
        }
        minc_log_value(C, " total columns ", static_cast<float>(q.MXCQ), 12, 0);
        minc_log_value(C, " total rows ", static_cast<float>(q.MXRQ), 12, 0);
    }

    if (s.part_status != 0) {
        s.IERR = s.part_status;
        return false;
    }
    return true;
}

// Step 15. Blocks and data-block records: the work area shared by the
// blocks' point buffers, of at most MAXBUF_MAX points each.
bool size_blocks(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    const long long nblk = static_cast<long long>(g.NSEC) * g.NTIER;
    if (nblk > NSAVE) {
        s.IERR = -2;
        return false;
    }
    const int maxbuf = std::min(static_cast<int>(s.nwork / (3 * nblk)), MincContext::MAXBUF_MAX);
    s.npb3 = 3 * maxbuf;
    if (nblk == 1) g.LAP = 1;
    minc_log_value(C, " number tiers ", static_cast<float>(g.NTIER), 12, 0);
    minc_log_value(C, " sections/tier ", static_cast<float>(g.NSEC), 12, 0);
    minc_log_value(C, " columns/block ", static_cast<float>(g.NC), 12, 0);
    minc_log_value(C, " rows/block ", static_cast<float>(g.NR), 12, 0);
    return true;
}

// Steps 16, 17: the data-block file, and the points sorted into it by
// block. The sort's status also carries a -1 from the naming of any work
// file so far.
bool sort_points(MincContext& C, RunState& s) {
    auto& nl = C.NLPARM;
    auto& io = C.IODEV;
    // 16. Data-block file; node 1 of the padded grid.
    s.xo2 = nl.XO - 2.0f * nl.DEL;
    s.yo2 = nl.YO - 2.0f * nl.DEL;
    if ((s.IERR = take_counted(s, io.LURAND, "~mincir")) != 0) return false;
    C.IORECL.IRLEN = s.npb3 + 2;

    // 17. Sort the points into the blocks.
    std::vector<float> za(256);
    float dmin = 0.0f, dmax = 0.0f;
    s.IERR = s.naming;  // the sort leaves it unless no point falls inside (-1002)
    if (s.array_mode) {
        SEQARR(C, s.NPTS, s.DATA, io.LURAND.fd(), nl.DEL, s.xo2, s.yo2, s.npb3, za, s.MAXCHN, s.IGLOG, dmin, dmax,
               s.IERR);
    } else {
        if (const int st = open_point_file(s.DATFIL, io.IDATA); st != 0) {
            s.IERR = st;
            return false;
        }
        SEQDAT(C, io.IDATA.fd(), io.LURAND.fd(), nl.DEL, s.xo2, s.yo2, s.npb3, za, s.MAXCHN, s.IGLOG, dmin, dmax,
               s.IERR);
        io.IDATA.close();
    }
    if (!s.earlier && (s.IERR == 0 || s.IERR == -1 || s.IERR == -1002)) {
        minc_log_value(C, " data minimum ", dmin, 12, 4);
        minc_log_value(C, " data maximum ", dmax, 12, 4);
    }
    return s.IERR >= 0;
}

// Steps 18 to 20: the regional grid over all blocks, then each block solved
// against it, tier by tier, into the row spool.
bool solve(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    auto& io = C.IODEV;
    // 18. Block-solution file, preallocated. A -1 from its naming does not
    // end the run: the regional grid starts from status 0.
    if (take_work_file(io.ISUBG, s.prefix, "~mincsb") == minc_status::IO_FAIL) {
        s.IERR = minc_status::IO_FAIL;
        return false;
    }
    C.IORECL.ISLEN = g.NC * g.NR;
    if (!write_zero_words(io.ISUBG.file,
                          static_cast<long long>(C.IORECL.ISLEN) * g.NSEC * (C.QPARM.IHWIND != 0 ? 2 : 1))) {
        s.IERR = minc_status::IO_FAIL;
        return false;
    }

    // 19. Regional grid.
    REJONL(C, s.xo2, s.yo2, nl.DEL, s.IGLOG, C.XYZ(), s.npb3, s.IERR);
    if (s.IERR < 0) return false;

    // 20. Blocks, tier by tier, into the row spool.
    PCONTL(C, nl.NCO, nl.NRO, g.NC * g.NR, C.WORK(), s.npb3, C.XYZ(), s.IERR);
    if (s.IERR < 0) return false;
    io.ISUBG.file.close();
    io.LURAND.file.close();
    return true;
}

// Step 21. Search-radius blanking: the mask's nodes within the window of a
// data node are kept (RADREM, RADMSK), the outline of what is kept is
// closed (RADCLP), and the row spool is copied through the mask into the
// masked spool, which the grid is then written from.
bool blank_beyond_radius(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    auto& io = C.IODEV;
    auto& q = C.QPARM;
    s.source = io.IGRID.fd();
    s.status = 0;
    const bool blank = s.ED.half_window_round ? q.IHWIND > 0 : q.IHWIND > 1;
    if (!blank) return true;
    const int ncq = q.MXCQ, nrq = q.MXRQ;
    std::vector<std::int32_t> msum(uz(ncq)), mout(uz(ncq)), mbuff(uz(static_cast<long long>(q.IWIND) * ncq));
    RADREM(C, nl.NPMIN, io.IMASK.fd(), ncq, q.IWIND, msum, mout, mbuff, s.IERR);
    if (s.IERR < 0) return false;
    if (s.IERR == 1) s.status = 1;
    RADMSK(C, nl.NPMIN, io.IMASK.fd(), ncq, q.IWIND, msum, mout, mbuff, s.IERR);
    if (s.IERR < 0) return false;
    if (s.IERR == 1) s.status = 1;
    // The outline capacity of the work area, but never less than the
    // mask's outline can need.
    const int maxbuf_out = std::max((s.nwork - 3 * ncq - 2 * nrq) / 2, 2 * (ncq + nrq));
    std::vector<std::int32_t> lrind(uz(2LL * nrq)), udind(uz(2LL * ncq)), mbuf2(uz(2LL * maxbuf_out));
    RADCLP(C, io.IMASK.fd(), ncq, nrq, q.IWIND, maxbuf_out, mout, lrind, udind, mbuf2, nl.XO, nl.YO, nl.DEL,
           s.IERR);
    if (s.IERR < 0) return false;
    // A -1 from the naming of the masked spool is returned after the
    // grid has been written.
    const int r = take_work_file(io.ITEMP, s.prefix, "~minctm");
    if (r == minc_status::IO_FAIL) {
        s.IERR = r;
        return false;
    }
    if (r == -1) s.status = -1;
    if (plat::seek_handle(io.IGRID.fd(), 0, plat::Whence::Start) != 0) {
        s.IERR = minc_status::IO_FAIL;
        return false;
    }
    std::vector<float> z(uz(nl.NCO));
    TEMPLAT(C, q.IHWIND + 1, q.IHWIND + 1, 0, g.DVAL, io.IMASK.fd(), mout, ncq, nrq, io.IGRID.fd(), z, nl.NCO,
            nl.NRO, io.ITEMP.fd(), s.IERR);
    if (s.IERR < 0) return false;
    io.IMASK.file.close();
    s.source = io.ITEMP.fd();
    return true;
}

// Steps 22, 23: the grid written from the spool (to the output file, or
// into GRID in array mode without rotation), then with rotation rotated
// onto the requested grid and, in array mode, delivered into GRID.
bool write_and_rotate(MincContext& C, RunState& s) {
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    // 22. Write the grid.
    float gmin = s.DATMIN, gmax = s.DATMAX;
    int st = 0;
    if (!s.array_mode || s.rotating) {
        GEOOUT(s.source, s.grdout, C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE, nl.YO * g.YSCALE, s.DELXI,
               s.DELYI, s.IGLOG, s.IDIR, g.DVAL, gmin, gmax, st, s.ED.writer);
    } else {
        GEOOUT_ARRAY(s.source, C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE, nl.YO * g.YSCALE, s.DELXI,
                     s.DELYI, s.IGLOG, s.IDIR, g.DVAL, gmin, gmax, s.GRID, st);
    }
    if (st != 0) {
        s.IERR = minc_status::IO_FAIL;
        return false;
    }

    // 23. Rotation of the written grid onto the requested one, about its
    // centre; the header keeps the unrotated grid's range.
    if (s.rotating) {
        std::vector<float> zout(uz(s.NCI));
        GEOROT(s.grdout, s.grdfin, s.DELXI, s.DELYI, nl.XO * g.XSCALE, nl.YO * g.YSCALE, nl.NCO, nl.NRO, s.DELXI,
               s.DELYI, s.XOI, s.YOI, s.NCI, s.NRI, zout, g.ROTANG, g.XORIG, g.YORIG, 0.0f, 0.0f, 1.0f, 1.0f, s.IDIR,
               g.DVAL, gmin, gmax, st, s.ED.rotation);
        if (st != 0) {
            s.IERR = minc_status::IO_FAIL;
            return false;
        }
        if (s.array_mode && !deliver(s.grdfin, s.NCI, s.NRI, s.GRID, gmin, gmax)) {
            s.IERR = minc_status::IO_FAIL;
            return false;
        }
    }
    s.DATMIN = gmin;
    s.DATMAX = gmax;
    s.IERR = s.status;
    return true;
}

// One gridding run, stage by stage; a stage that ends the run leaves its
// status in IERR.
void minc_run(const MincEdition& ED, int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID,
              const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
              float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
              float& DATMIN, float& DATMAX, float GRDROT, int& IERR) {
    MincContext& C = minc_context();
    Run run(C, ED);
    // Declared after the run, so that the rotation grids are deleted before
    // the work files.
    RunState s{.ED = ED, .NPTS = NPTS, .DATA = DATA, .GRID = GRID, .OUTFIL = OUTFIL, .XOI = XOI, .YOI = YOI,
               .DELXI = DELXI, .DELYI = DELYI, .NCI = NCI, .NRI = NRI, .RADIUSI = RADIUSI, .DATFIL = DATFIL,
               .IZCHANI = IZCHANI, .DVALI = DVALI, .MAXCHN = MAXCHN, .IGLOG = IGLOG, .IDIR = IDIR,
               .DATMIN = DATMIN, .DATMAX = DATMAX, .GRDROT = GRDROT, .IERR = IERR, .array_mode = MODE == 1,
               .earlier = ED.earlier, .nwork = C.nwork()};

    settle_limits(C, s);                      // 1, 2
    if (!name_work_files(C, s)) return;       // 3 to 5
    reset_context(C);                         // 6
    open_log(C, s);                           // 7
    if (!check_arguments(s)) return;
    set_parameters(C, s);                     // 8
    if (!size_working_grid(C, s)) return;     // 9, 10
    size_search_window(C, s);                 // 11
    partition_grid(C, s);                     // 14
    if (!make_spool_and_mask(C, s)) return;   // 12, 13
    if (!size_blocks(C, s)) return;           // 15
    if (!sort_points(C, s)) return;           // 16, 17
    if (!solve(C, s)) return;                 // 18 to 20
    if (!blank_beyond_radius(C, s)) return;   // 21
    write_and_rotate(C, s);                   // 22, 23
    // 24. The work files are closed and deleted as the run ends.
}

}  // namespace

void MINC_V2(int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID, const std::string& OUTFIL,
             float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI, float RADIUSI,
             const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR, float& DATMIN,
             float& DATMAX, float GRDROT, int& IERR) {
    minc_run(MincEdition::current(), MODE, NPTS, DATA, GRID, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI,
             DATFIL, IZCHANI, DVALI, MAXCHN, IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR);
}

void MINC(const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
          float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
          float& DATMIN, float& DATMAX, float GRDROT, int& IERR) {
    MINC_V2(0, 0, {}, {}, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI, DATFIL, IZCHANI, DVALI, MAXCHN, IGLOG,
            IDIR, DATMIN, DATMAX, GRDROT, IERR);
}

void MINC(const MincEdition& EDITION, const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI,
          int NCI, int NRI, float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN,
          int IGLOG, int IDIR, float& DATMIN, float& DATMAX, float GRDROT, int& IERR) {
    minc_run(EDITION, 0, 0, {}, {}, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI, DATFIL, IZCHANI, DVALI,
             MAXCHN, IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR);
}

std::string minc_log_name(const MincEdition& EDITION, const std::string& OUTFIL) {
    if (EDITION.earlier) return "minc.log";
    const std::string grdout = geoout_name(OUTFIL);
    const std::string dir = plat::dir_part(grdout);
    if (dir.empty()) return "minc.log";
    const std::string after = grdout.substr(dir.size());
    std::string base = after.size() > 4 ? after.substr(0, after.size() - 4) : std::string();
    if (!base.empty() && base[0] == '~') base.clear();
    return dir + (base.empty() ? "minc.log" : base + "_minc.log");
}
