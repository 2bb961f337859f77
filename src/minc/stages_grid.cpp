// The gridder's later stages, steps 12 to 23 of minc_run: the partition, the
// spool and mask files, the sort of the points into blocks, the regional grid
// and the blocks, the blanking beyond the search radius, and the grid written
// and rotated.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/geoout.hpp"
#include "minc/georot.hpp"
#include "minc/minclog.hpp"
#include "minc/partition.hpp"
#include "minc/rangescan.hpp"
#include "minc/points.hpp"
#include "minc/radclp.hpp"
#include "minc/radmask.hpp"
#include "minc/rejonl.hpp"
#include "minc/stages.hpp"
#include "minc/tiers.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"

namespace minc_stages {

namespace {

constexpr int NSAVE = MincContext::NSAVE;

// The nodes of the rotated work grid on handle FD into GRID in the file's
// row order, with the smallest and largest non-blank value (-1.0E32 twice
// when none).
bool deliver(int fd, int nc, int nr, std::span<float> GRID, float& lo, float& hi) {
    const std::size_t n = uz(static_cast<long long>(nc) * nr);
    if (fd < 0 || GRID.size() < n || plat::seek_handle(fd, 512, plat::Whence::Start) != 512 ||
        !plat::read_exact(fd, GRID.data(), n * 4))
        return false;
    geosoft::floats_from_file(GRID.first(n));
    RangeScan scan;
    for (float v : GRID.first(n))
        if (v > geosoft::BLANK) scan.add(v);
    lo = scan.lo;
    hi = scan.hi;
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

}  // namespace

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
int take_counted(RunState& s, plat::WorkFile& wf, const char* wbase) {
    const int r = take_work_file(wf, s.open_prefix, wbase);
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
        // A run the partition ends logs the mask's size without writing it.
        if (s.part_status == 0) {
            std::int32_t head[7] = {q.MXCQ, q.MXRQ, 1, 0, 0, 0, 0};
            const float fh[4] = {xo2, nl.DEL, yo2, nl.DEL};
            std::memcpy(head + 3, fh, sizeof fh);
            if (!io.IMASK.file().write_all(head, sizeof head) ||
                !write_zero_words(io.IMASK.file(), static_cast<long long>(q.MXRQ) * q.MXCQ)) {
                s.IERR = minc_status::IO_FAIL;
                return false;
            }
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
        int points = -1;
        if (const int st = open_point_file(s.DATFIL, s.DATHANDLE, io.IDATA, points); st != 0) {
            s.IERR = st;
            return false;
        }
        SEQDAT(C, points, io.LURAND.fd(), nl.DEL, s.xo2, s.yo2, s.npb3, za, s.MAXCHN, s.IGLOG, dmin, dmax,
               s.IERR);
        io.IDATA.discard();
    }
    if (!s.ED.earlier && (s.IERR == 0 || s.IERR == -1 || s.IERR == -1002)) {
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
    if (take_work_file(io.ISUBG, s.open_prefix, "~mincsb") == minc_status::IO_FAIL) {
        s.IERR = minc_status::IO_FAIL;
        return false;
    }
    C.IORECL.ISLEN = g.NC * g.NR;
    if (!write_zero_words(io.ISUBG.file(),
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
    io.ISUBG.file().discard();
    io.LURAND.file().discard();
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
    // A mask row these passes could not read (status 1) is no reason for a
    // later step's failure.
    s.failures_before = plat::last_handle_failure().count;
    // A -1 from the naming of the masked spool is returned after the
    // grid has been written.
    const int r = take_work_file(io.ITEMP, s.open_prefix, "~minctm");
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
    io.IMASK.file().discard();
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
    if (s.rotating) {
        // Into the work grid, through its handle; the finishing step belongs
        // to the rotated grid.
        GEOOUT(s.source, s.rot.unrotated.fd(), C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE,
               nl.YO * g.YSCALE, s.DELXI, s.DELYI, s.IGLOG, s.IDIR, g.DVAL, gmin, gmax, st, s.ED.writer);
    } else if (!s.array_mode) {
        GEOOUT(s.source, s.grdout, C.WORK(), nl.NCO, nl.NRO, C.WORK(), nl.XO * g.XSCALE, nl.YO * g.YSCALE, s.DELXI,
               s.DELYI, s.IGLOG, s.IDIR, g.DVAL, gmin, gmax, st, s.ED.writer, s.FINISH);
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
               g.DVAL, gmin, gmax, st, s.ED.rotation, s.FINISH, s.rot.unrotated.fd(),
               s.array_mode ? s.rot.rotated.fd() : -1);
        if (st != 0) {
            s.IERR = minc_status::IO_FAIL;
            return false;
        }
        if (s.array_mode && !deliver(s.rot.rotated.fd(), s.NCI, s.NRI, s.GRID, gmin, gmax)) {
            s.IERR = minc_status::IO_FAIL;
            return false;
        }
    }
    s.DATMIN = gmin;
    s.DATMAX = gmax;
    s.IERR = s.status;
    return true;
}

namespace {

// What the file of that name is to the run: "work file", "point file" or
// "grid" (the one the writer makes: with rotation the rotated one, whose
// unrotated grid is a work file); null for a file not the run's own.
const char* file_kind(const MincContext& C, const RunState& s, const std::string& name) {
    if (name.empty()) return nullptr;
    auto& io = C.IODEV;
    for (const plat::WorkFile* wf : {&io.IGRID, &io.IMASK, &io.LURAND, &io.ISUBG, &io.ITEMP, &s.rot.unrotated,
                                     &s.rot.rotated})
        if (wf->held() && wf->name() == name) return "work file";
    if (s.array_mode) return nullptr;
    if (name == plat::name_to_nul(s.DATFIL)) return "point file";
    // The writer applies its naming rule to the name it is given.
    if (name == geoout_name(s.rotating ? s.grdfin : s.grdout)) return "grid";
    return nullptr;
}

}  // namespace

std::string failed_step_line(const MincContext& C, const RunState& s) {
    const plat::HandleFailure& f = plat::last_handle_failure();
    if (f.count <= s.failures_before || f.error == 0) return {};
    const char* kind = file_kind(C, s, f.name);
    if (kind == nullptr) return {};
    // A flush that fails is data that did not reach the disk: a write.
    const char* step = f.call == plat::IoCall::Read                                  ? "read"
                       : f.call == plat::IoCall::Seek                                ? "seek in"
                       : f.call == plat::IoCall::Write || f.call == plat::IoCall::Flush ? "write"
                       : f.call == plat::IoCall::Close                               ? "close"
                                                                                     : "put in place";
    return std::string(" cannot ") + step + " the " + kind + " " + f.name + ": " + std::strerror(f.error);
}

}  // namespace minc_stages
