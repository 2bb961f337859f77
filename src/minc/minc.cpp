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

std::string minc_significant_name(const std::string& name) {
    const std::size_t nul = name.find('\0');
    if (nul != std::string::npos && nul >= 1) return name.substr(0, nul);
    const std::string s = nul == std::string::npos ? name : std::string();
    const std::size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

namespace {

// Opens the point file for reading under its significant name: 0, -1000
// for a name too short to be one, or IO_FAIL.
int open_point_file(const std::string& DATFIL, plat::ByteFile& file) {
    const std::string datname = minc_significant_name(DATFIL);
    if (datname.size() <= 1) return -1000;
    file = plat::ByteFile::open(datname, plat::Access::Read);
    return file.is_open() ? 0 : minc_status::IO_FAIL;
}

void minc_run(const MincEdition& ED, int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID,
              const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
              float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
              float& DATMIN, float& DATMAX, float GRDROT, int& IERR) {
    MincContext& C = minc_context();
    Run run(C, ED);
    auto& g = C.GPARM;
    auto& nl = C.NLPARM;
    auto& io = C.IODEV;
    auto& q = C.QPARM;
    const bool array_mode = MODE == 1;
    const bool earlier = ED.earlier;
    const int nwork = C.nwork();

    // 1. Iteration limit; 2. rotation angle.
    g.NIM = IERR >= 32 ? IERR : 512;
    IERR = 0;
    g.ROTANG = minc_fold_rotation(GRDROT);

    // 3. Directory prefix: the current directory.
    std::string prefix = plat::current_directory();
    if (!prefix.empty() && !plat::is_separator(prefix.back())) prefix += '/';

    // 4, 5. Names.
    std::string grdout, grdfin, base;
    if (!array_mode) {
        grdout = geoout_name(OUTFIL);
        std::string dir = plat::dir_part(grdout);
        if (!dir.empty()) {
            prefix = dir;
            const std::string after = grdout.substr(dir.size());
            base = after.size() > 4 ? after.substr(0, after.size() - 4) : std::string();
            if (!base.empty() && base[0] == '~') base.clear();
        }
    } else {
        prefix.clear();
    }
    if (earlier) {
        // The earlier edition keeps its work files and its log in the
        // current directory.
        prefix.clear();
        base.clear();
    }
    // With rotation the unrotated grid is written to the work grid "~mincrt"
    // and rotated into the final grid: the output in file mode, the work
    // grid "~mincra" in array mode, whose nodes are then delivered. A -1 from
    // their naming ends the run at the sort's status test (step 17).
    const bool rotating = g.ROTANG != 0.0f;
    int naming = 0;
    struct RotationGrids {
        MincWorkFile unrotated, rotated;
        ~RotationGrids() {
            for (MincWorkFile* wf : {&unrotated, &rotated}) {
                wf->file.close();
                if (!wf->name.empty()) plat::delete_file(wf->name);
            }
        }
    } rot;
    if (rotating) {
        const std::string dir = array_mode ? plat::current_directory() : prefix;
        const std::string rprefix =
            array_mode && !dir.empty() && !plat::is_separator(dir.back()) ? dir + '/' : dir;
        for (auto [wf, wbase] : {std::pair{&rot.unrotated, "~mincrt"}, std::pair{&rot.rotated, "~mincra"}}) {
            if (wf == &rot.rotated && !array_mode) break;
            const int r = take_work_file(*wf, rprefix, wbase);
            if (r == minc_status::IO_FAIL) {
                IERR = r;
                return;
            }
            if (r == -1) naming = -1;
            wf->file.close();  // the writers create the grids under these names
        }
        grdfin = array_mode ? rot.rotated.name : grdout;
        grdout = rot.unrotated.name;
    }
    // A run that fails leaves a grid of the output name from an earlier run
    // as it was: the grid writer puts its grid in place only when complete.

    // 6. Reset.
    io.IDFLAG = 0;
    nl.NPMIN = 1;
    g.LAP = 10;
    g.EPSM = 1.0e-4f;
    std::fill(C.MINCARR.WORK.begin(), C.MINCARR.WORK.end(), 0.0f);
    std::fill(C.MINCARR.IWORK.begin(), C.MINCARR.IWORK.end(), 0);
    std::fill(C.ZB().begin(), C.ZB().end(), 0.0f);
    int npb3 = 3 * MincContext::MAXBUF_MAX;
    std::fill(C.DATAI.XYZ.begin(), C.DATAI.XYZ.begin() + npb3, 0.0f);
    C.RGNL.MDEL = 0;
    q.MAXG = 0;
    C.FMT.NTOT = 0;
    C.FMT.MROW = 0;

    // 7. Log and its opening lines.
    const std::string logname = earlier ? "minc.log" : prefix + (base.empty() ? "minc.log" : base + "_minc.log");
    minc_log_open(C, logname);
    if (!earlier) {
        if (!prefix.empty()) minc_log_text(C, "Path: " + prefix);
        if (grdout.find('~') == std::string::npos) minc_log_text(C, "Grid: " + grdout);
    }
    minc_log_value(C, " x origin ", XOI, 12, 2);
    minc_log_value(C, " y origin ", YOI, 14, 2);
    minc_log_value(C, " x cell size ", DELXI, 12, 4);
    minc_log_value(C, " y cell size ", DELYI, 12, 4);
    minc_log_value(C, " num columns  ", static_cast<float>(NCI), 12, 0);
    minc_log_value(C, " num rows ", static_cast<float>(NRI), 12, 0);
    minc_log_value(C, " z channel ", static_cast<float>(IZCHANI), 12, 0);
    minc_log_value(C, " max chan ", static_cast<float>(MAXCHN), 12, 0);
    minc_log_value(C, " search radius ", RADIUSI, 12, 3);
    if (io.ILOGF.is_open()) {
        const std::string rl = minc_log_rotation_line(GRDROT);
        io.ILOGF.write_all(rl.data(), rl.size());
    }
    minc_log_value(C, " null data ", DVALI, 12, 3);

    // Arguments the run cannot use.
    if (!(DELXI > 0.0f) || !(DELYI > 0.0f) || !std::isfinite(DELXI) || !std::isfinite(DELYI) || NCI < 1 ||
        NRI < 1 || NCI > (1 << 30) || NRI > (1 << 30) || MAXCHN < 1 || MAXCHN > 256 || IZCHANI < 1 || IZCHANI > MAXCHN || !std::isfinite(XOI) ||
        !std::isfinite(YOI)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    if (array_mode && (NPTS < 0 || static_cast<long long>(NPTS) * (MAXCHN + 2) > static_cast<long long>(DATA.size()) ||
                       static_cast<long long>(NCI) * NRI > static_cast<long long>(GRID.size()))) {
        IERR = minc_status::BAD_ARGS;
        return;
    }

    // 8. Parameters.
    g.XSCALE = DELXI;
    g.YSCALE = DELYI;
    nl.DEL = 1.0f;
    C.FMT.IZCHAN = IZCHANI;
    g.DVAL = DVALI;
    g.SLOPE = 0.1f;
    const bool radius_fits = static_cast<float>(NCI) * DELXI >= RADIUSI && static_cast<float>(NRI) * DELYI >= RADIUSI;
    nl.RADIUS = radius_fits ? RADIUSI / g.XSCALE : 0.0f;

    // 9. Working grid: the requested grid, or with rotation the range of the
    // points rotated about the grid's centre, with a margin of a cell.
    if (!rotating) {
        g.SROT = 0.0f;
        g.CROT = 1.0f;
        nl.XO = XOI / g.XSCALE;
        nl.YO = YOI / g.YSCALE;
        g.NC = NCI;
        g.NR = NRI;
    } else {
        g.XORIG = XOI + static_cast<float>(NCI) * DELXI / 2.0f;
        g.YORIG = YOI + static_cast<float>(NRI) * DELYI / 2.0f;
        const float theta = g.ROTANG * 3.1415925f / 180.0f;
        g.SROT = std::sin(theta);
        g.CROT = std::cos(theta);
        float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        std::vector<float> za(256);
        if (array_mode) {
            RNGARR(C, NPTS, DATA, MAXCHN, IGLOG, xmin, xmax, ymin, ymax, IERR);
        } else {
            if (const int st = open_point_file(DATFIL, io.IDATA); st != 0) {
                IERR = st;
                return;
            }
            RNGDAT(C, io.IDATA.fd(), 0, za, MAXCHN, IGLOG, xmin, xmax, ymin, ymax, IERR);
            io.IDATA.close();
        }
        if (IERR != 0) return;
        if (!(xmin < xmax) || !(ymin < ymax)) {
            IERR = -1000;
            return;
        }
        nl.XO = std::trunc(xmin) - 1.0f;
        nl.YO = std::trunc(ymin) - 1.0f;
        const float nc = std::round(xmax + 1.0f - nl.XO) + 1.0f;
        const float nr = std::round(ymax + 1.0f - nl.YO) + 1.0f;
        if (!(nc <= static_cast<float>(1 << 30)) || !(nr <= static_cast<float>(1 << 30))) {
            IERR = minc_status::BAD_ARGS;
            return;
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

    // 11. Search window: IHWIND nodes on each side of a node, from the search
    // radius. Its rows (2*IHWIND + 1 of NCO + 2*IHWIND flags) are buffers of
    // their own, sized from the grid's width: the window is never narrowed to
    // fit the work area, since a narrower window blanks the data nodes whose
    // neighbours lie farther apart than it reaches (a long survey line).
    //
    // One bound that changes no node: from S = 2*max(NCO, NRO) + 4 on, every
    // node's window covers the whole grid and every outline reach of RADCLP
    // runs to the mask's edge (half of S exceeds the grid's extent), so any
    // wider window blanks exactly as one of S does. A window wider than S
    // whose rows would also exceed the work area is held at S; this bounds
    // the mask of a rotated run whose points cover a small part of a large
    // requested grid. Windows that fit the work area stay as they always were.
    const float hw = std::fabs(nl.RADIUS / nl.DEL) + (ED.half_window_round ? 0.5f : 1.5f);
    q.IHWIND = static_cast<int>(std::min(hw, 1.0e9f));
    const long long sat = 2LL * std::max(nl.NCO, nl.NRO) + 4;
    if (q.IHWIND > sat && (2.0 * q.IHWIND + 3.0) * (2.0 * q.IHWIND + nl.NCO) > nwork)
        q.IHWIND = static_cast<int>(sat);
    minc_log_value(C, " half window ", static_cast<float>(q.IHWIND), 12, 0);

    // 14 (decided before the work files are made, so that a run bound to
    // fail does not first write a mask of the whole grid). Partition of the
    // padded grid into blocks of at most nwork/8 nodes.
    int part_status = 0;
    PRTISH(nwork, NSAVE, g.MXC, g.MXR, g.NC, g.NR, g.NSEC, g.NTIER, g.LAP, part_status);
    if (g.NSEC == 0) {
        part_status = -1001;
    } else if (g.NSEC == 1 && g.NTIER == 1) {
        g.LAP = 1;
    } else if (NCI <= g.LAP || NRI <= g.LAP) {
        g.LAP = 5;
        PRTISH(nwork, NSAVE, g.MXC, g.MXR, g.NC, g.NR, g.NSEC, g.NTIER, g.LAP, part_status);
        if (g.NSEC == 0)
            part_status = -1001;
        else if (NCI <= 5 || NRI <= 5)
            part_status = -999;
    }
    if (part_status == 0 && static_cast<long long>(g.NSEC) * g.NTIER > NSAVE) part_status = -2;

    // 12. Row spool. A -1 from the naming of the row spool, the mask or the
    // data-block file ends the run at the sort's status test (step 17).
    auto take = [&](MincWorkFile& wf, const char* wbase) {
        const int r = take_work_file(wf, prefix, wbase);
        if (r == -1) naming = -1;
        return r == minc_status::IO_FAIL ? r : 0;
    };
    if ((IERR = take(io.IGRID, "~mincgr")) != 0) return;

    // 13. Mask file: header, then zeros for every node.
    if (q.IHWIND > 0) {
        // A mask too wide for its row index is as far beyond any partition
        // as its grid (at most 3,600 blocks of nwork/8 nodes).
        if (nl.NCO + 2LL * q.IHWIND > (1LL << 30) || nl.NRO + 2LL * q.IHWIND > (1LL << 30)) {
            IERR = part_status != 0 ? part_status : minc_status::BAD_ARGS;
            return;
        }
        q.IWIND = 2 * q.IHWIND + 1;
        q.MXCQ = nl.NCO + 2 * q.IHWIND;
        q.MXRQ = nl.NRO + 2 * q.IHWIND;
        const float xo2 = nl.XO - static_cast<float>(q.IHWIND) * nl.DEL;
        const float yo2 = nl.YO - static_cast<float>(q.IHWIND) * nl.DEL;
        C.IORECL.IMLEN = std::max(q.MXCQ + 1, 30);
        if ((IERR = take(io.IMASK, "~mincms")) != 0) return;
        if (part_status != 0) {
            minc_log_value(C, " total columns ", static_cast<float>(q.MXCQ), 12, 0);
            minc_log_value(C, " total rows ", static_cast<float>(q.MXRQ), 12, 0);
            IERR = part_status;
            return;
        }
        std::int32_t head[7] = {q.MXCQ, q.MXRQ, 1, 0, 0, 0, 0};
        const float fh[4] = {xo2, nl.DEL, yo2, nl.DEL};
        std::memcpy(head + 3, fh, sizeof fh);
        if (!io.IMASK.file.write_all(head, sizeof head) ||
            !write_zero_words(io.IMASK.file, static_cast<long long>(q.MXRQ) * q.MXCQ)) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        minc_log_value(C, " total columns ", static_cast<float>(q.MXCQ), 12, 0);
        minc_log_value(C, " total rows ", static_cast<float>(q.MXRQ), 12, 0);
    }

    if (part_status != 0) {
        IERR = part_status;
        return;
    }

    // 15. Blocks and data-block records.
    const long long nblk = static_cast<long long>(g.NSEC) * g.NTIER;
    if (nblk > NSAVE) {
        IERR = -2;
        return;
    }
    const int maxbuf = std::min(static_cast<int>(nwork / (3 * nblk)), MincContext::MAXBUF_MAX);
    npb3 = 3 * maxbuf;
    if (nblk == 1) g.LAP = 1;
    minc_log_value(C, " number tiers ", static_cast<float>(g.NTIER), 12, 0);
    minc_log_value(C, " sections/tier ", static_cast<float>(g.NSEC), 12, 0);
    minc_log_value(C, " columns/block ", static_cast<float>(g.NC), 12, 0);
    minc_log_value(C, " rows/block ", static_cast<float>(g.NR), 12, 0);

    // 16. Data-block file; node 1 of the padded grid.
    const float xo2 = nl.XO - 2.0f * nl.DEL;
    const float yo2 = nl.YO - 2.0f * nl.DEL;
    if ((IERR = take(io.LURAND, "~mincir")) != 0) return;
    C.IORECL.IRLEN = npb3 + 2;

    // 17. Sort the points into the blocks.
    std::vector<float> za(256);
    float dmin = 0.0f, dmax = 0.0f;
    IERR = naming;  // the sort leaves it unless no point falls inside (-1002)
    if (array_mode) {
        SEQARR(C, NPTS, DATA, io.LURAND.fd(), nl.DEL, xo2, yo2, npb3, za, MAXCHN, IGLOG, dmin, dmax, IERR);
    } else {
        if (const int st = open_point_file(DATFIL, io.IDATA); st != 0) {
            IERR = st;
            return;
        }
        SEQDAT(C, io.IDATA.fd(), io.LURAND.fd(), nl.DEL, xo2, yo2, npb3, za, MAXCHN, IGLOG, dmin, dmax, IERR);
        io.IDATA.close();
    }
    if (!earlier && (IERR == 0 || IERR == -1 || IERR == -1002)) {
        minc_log_value(C, " data minimum ", dmin, 12, 4);
        minc_log_value(C, " data maximum ", dmax, 12, 4);
    }
    if (IERR < 0) return;

    // 18. Block-solution file, preallocated. A -1 from its naming does not
    // end the run: the regional grid starts from status 0.
    if (take_work_file(io.ISUBG, prefix, "~mincsb") == minc_status::IO_FAIL) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    C.IORECL.ISLEN = g.NC * g.NR;
    if (!write_zero_words(io.ISUBG.file,
                          static_cast<long long>(C.IORECL.ISLEN) * g.NSEC * (q.IHWIND != 0 ? 2 : 1))) {
        IERR = minc_status::IO_FAIL;
        return;
    }

    // 19. Regional grid.
    REJONL(C, xo2, yo2, nl.DEL, IGLOG, C.XYZ(), npb3, IERR);
    if (IERR < 0) return;

    // 20. Blocks, tier by tier, into the row spool.
    PCONTL(C, nl.NCO, nl.NRO, g.NC * g.NR, C.WORK(), npb3, C.XYZ(), IERR);
    if (IERR < 0) return;
    io.ISUBG.file.close();
    io.LURAND.file.close();

    // 21. Search-radius blanking.
    int source = io.IGRID.fd();
    int status = 0;
    const bool blank = ED.half_window_round ? q.IHWIND > 0 : q.IHWIND > 1;
    if (blank) {
        const int ncq = q.MXCQ, nrq = q.MXRQ;
        std::vector<std::int32_t> msum(uz(ncq)), mout(uz(ncq)), mbuff(uz(static_cast<long long>(q.IWIND) * ncq));
        RADREM(C, nl.NPMIN, io.IMASK.fd(), ncq, q.IWIND, msum, mout, mbuff, IERR);
        if (IERR < 0) return;
        if (IERR == 1) status = 1;
        RADMSK(C, nl.NPMIN, io.IMASK.fd(), ncq, q.IWIND, msum, mout, mbuff, IERR);
        if (IERR < 0) return;
        if (IERR == 1) status = 1;
        // The outline capacity of the work area, but never less than the
        // mask's outline can need.
        const int maxbuf_out = std::max((nwork - 3 * ncq - 2 * nrq) / 2, 2 * (ncq + nrq));
        std::vector<std::int32_t> lrind(uz(2LL * nrq)), udind(uz(2LL * ncq)), mbuf2(uz(2LL * maxbuf_out));
        RADCLP(C, io.IMASK.fd(), ncq, nrq, q.IWIND, maxbuf_out, mout, lrind, udind, mbuf2, nl.XO, nl.YO, nl.DEL,
               IERR);
        if (IERR < 0) return;
        // A -1 from the naming of the masked spool is returned after the
        // grid has been written.
        const int r = take_work_file(io.ITEMP, prefix, "~minctm");
        if (r == minc_status::IO_FAIL) {
            IERR = r;
            return;
        }
        if (r == -1) status = -1;
        if (plat::seek_handle(io.IGRID.fd(), 0, plat::Whence::Start) != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        std::vector<float> z(uz(nl.NCO));
        TEMPLAT(C, q.IHWIND + 1, q.IHWIND + 1, 0, g.DVAL, io.IMASK.fd(), mout, ncq, nrq, io.IGRID.fd(), z, nl.NCO,
                nl.NRO, io.ITEMP.fd(), IERR);
        if (IERR < 0) return;
        io.IMASK.file.close();
        source = io.ITEMP.fd();
    }

    // 22. Write the grid.
    float gmin = DATMIN, gmax = DATMAX;
    int st = 0;
    if (!array_mode || rotating) {
        GEOOUT(source, grdout, C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE, nl.YO * g.YSCALE, DELXI, DELYI,
               IGLOG, IDIR, g.DVAL, gmin, gmax, st, ED.writer);
    } else {
        GEOOUT_ARRAY(source, C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE, nl.YO * g.YSCALE, DELXI, DELYI,
                     IGLOG, IDIR, g.DVAL, gmin, gmax, GRID, st);
    }
    if (st != 0) {
        IERR = minc_status::IO_FAIL;
        return;
    }

    // 23. Rotation of the written grid onto the requested one, about its
    // centre; the header keeps the unrotated grid's range.
    if (rotating) {
        std::vector<float> zout(uz(NCI));
        GEOROT(grdout, grdfin, DELXI, DELYI, nl.XO * g.XSCALE, nl.YO * g.YSCALE, nl.NCO, nl.NRO, DELXI, DELYI, XOI,
               YOI, NCI, NRI, zout, g.ROTANG, g.XORIG, g.YORIG, 0.0f, 0.0f, 1.0f, 1.0f, IDIR, g.DVAL, gmin, gmax, st,
               ED.rotation);
        if (st != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        if (array_mode && !deliver(grdfin, NCI, NRI, GRID, gmin, gmax)) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
    DATMIN = gmin;
    DATMAX = gmax;
    IERR = status;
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
