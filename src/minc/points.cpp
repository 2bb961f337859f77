/*
 * Reads gridder input points one at a time through PointSource, from a file of records or from an
 * array, and runs one of two passes over them. Both passes rotate and scale each point with
 * minc_rotate_point first. The range pass only tracks the bounding box of the kept points. The
 * sort pass filters each point, transforms its value and assigns it to one or more blocks,
 * buffering the points per block in the work area. Full buffers go out through WRBLK2 as chained
 * records: records 1..NSEC*NTIER are the chain heads, and later records are handed out in the
 * order the buffers fill.
 */
#include "minc/points.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/file.hpp"

// The shift to (XORIG, YORIG) and the rotation by the stored cosine CROT and sine SROT happen only
// when ROTANG is not 0. In either case each axis is then divided by its own scale.
void minc_rotate_point(const MincContext& C, float x, float y, float& xr, float& yr) {
    const auto& g = C.GPARM;
    if (g.ROTANG != 0.0f) {
        const float dx = x - g.XORIG;
        const float dy = y - g.YORIG;
        const float rx = dx * g.CROT - dy * g.SROT;
        const float ry = dx * g.SROT + dy * g.CROT;
        xr = rx / g.XSCALE;
        yr = ry / g.YSCALE;
    } else {
        xr = x / g.XSCALE;
        yr = y / g.YSCALE;
    }
}

bool minc_transform(int IGLOG, float& z) {
    if (IGLOG == 2) {
        if (z <= 0.0f) return false;
        z = std::log(z);
    } else if (IGLOG == 3) {
        // Example: z = e gives 2 and z = -e gives -2, while any z from -1 to 1 is kept as it is,
        // so the two logarithmic branches meet the unchanged middle at ±1.
        if (z > 1.0f)
            z = std::log(z) + 1.0f;
        else if (z < -1.0f)
            z = -1.0f - std::log(-z);
    }
    return true;
}

namespace {

// Delivers the points (x, y, channel value) of the file or the array in order.
class PointSource {
public:
    // File source: records of 2 + nz reals read in large chunks from byte 0.
    PointSource(int fd, int nz, int ichan) : fd_(fd), nz_(nz), ichan_(ichan) {}
    // Array source.
    PointSource(std::span<const float> data, int npts, int nz, int ichan)
        : fd_(-1), nz_(nz), ichan_(ichan), data_(data), npts_(npts) {}

    // Resets the position so the same source can be run once per pass. For a file this is a seek
    // back to byte 0, and the result is false when that seek fails.
    bool start() {
        idx_ = 0;
        have_ = 0;
        failed_ = false;
        if (fd_ < 0) return true;
        return plat::seek_handle(fd_, 0, plat::Whence::Start) == 0;
    }

    // 1: a point; 0: end of the input; <0: read error. A point whose x, y or
    // channel value is not finite is skipped here, for every pass alike.
    int next(float& x, float& y, float& z) {
        const std::size_t rw = static_cast<std::size_t>(nz_) + 2;
        for (;;) {
            const float* r = nullptr;
            if (fd_ < 0) {
                if (idx_ >= static_cast<std::size_t>(npts_)) return 0;
                r = data_.data() + idx_ * rw;
            } else {
                // When the buffered records are used up a refill is tried. A failed refill ends
                // the input, and it is reported as -1 only when the read itself failed.
                if (idx_ >= have_ && !refill(rw)) return failed_ ? -1 : 0;
                r = buf_.data() + idx_ * rw;
            }
            ++idx_;
            x = r[0];
            y = r[1];
            // Channels count from 1 and sit after x and y, so channel 1 is word 2 of the record.
            z = r[1 + ichan_];
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) return 1;
        }
    }

private:
    // Reads the next chunk of whole records of rw words; false at the end of
    // the file (have_ 0) or on a read error (failed_).
    bool refill(std::size_t rw) {
        constexpr std::size_t chunk_words = 1u << 18;
        // Example: nz 3 gives rw 5 and nrec 52428, a buffer of 262140 words. A record wider than
        // the chunk still gets a buffer of one record.
        const std::size_t nrec = std::max<std::size_t>(1, chunk_words / rw);
        buf_.resize(nrec * rw);
        const std::int64_t got = plat::read_handle(fd_, buf_.data(), buf_.size() * 4);
        idx_ = 0;
        if (got < 0) {
            have_ = 0;
            failed_ = true;
            return false;
        }
        // Whole records only: a record cut short at the end is dropped.
        have_ = static_cast<std::size_t>(got) / (rw * 4);
        return have_ > 0;
    }

    int fd_;
    int nz_;
    int ichan_;
    std::span<const float> data_;
    int npts_ = 0;
    std::vector<float> buf_;
    std::size_t idx_ = 0, have_ = 0;
    bool failed_ = false;
};

// The block (1..n) of a point at t block strides from the padded grid's
// node 0, and the point's place within that block's stride (frac). The
// rounding of far coordinates can let a point on the padded grid's first
// node past the fudged bounds (t + lmt below 1), or one past its last node:
// either goes to the nearest end block, and no number outside 1..n is formed.
void block_of(float t, float lmt, int n, int& ib, float& frac) {
    // Example with NC 10 and LAP 2: the stride is 8 nodes, du = 0.125 and lmt is about 0.874. gx 9
    // gives t 1.125 and s 1.999, so block 1 with frac 1.125. gx 9.5 gives s 2.062, so block 2 with
    // frac 0.1875. The negated tests also send a NaN s to block 1.
    const float s = t + lmt;
    if (!(s >= 1.0f)) {
        ib = 1;
        frac = t;
    } else if (!(s < static_cast<float>(n) + 1.0f)) {
        ib = n;
        frac = 1.0f;
    } else {
        ib = static_cast<int>(s);
        frac = t - static_cast<float>(ib - 1);
    }
}

bool shape_ok(const MincContext& C, int NZ) {
    // IZCHAN must name one of the NZ channels, and NZ is held to 1..256.
    return NZ >= 1 && NZ <= 256 && C.FMT.IZCHAN >= 1 && C.FMT.IZCHAN <= NZ;
}

void range_pass(MincContext& C, PointSource& src, int IGLOG, float& XMIN, float& XMAX, float& YMIN, float& YMAX,
                int& IERR) {
    // The start values are reversed so that the first kept point sets both ends of each range.
    XMIN = YMIN = 1.0e32f;
    XMAX = YMAX = -1.0e32f;
    IERR = 0;
    if (!src.start()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    const float dval = C.GPARM.DVAL;
    float x, y, z;
    int r;
    while ((r = src.next(x, y, z)) > 0) {
        float xr, yr;
        minc_rotate_point(C, x, y, xr, yr);
        // A DVAL value, or under IGLOG 2 a value that cannot be logged, keeps the point out of the
        // range even when its coordinates are usable.
        if (z == dval || (z <= 0.0f && IGLOG == 2)) continue;
        if (!std::isfinite(xr) || !std::isfinite(yr)) continue;
        XMIN = std::min(XMIN, xr);
        XMAX = std::max(XMAX, xr);
        YMIN = std::min(YMIN, yr);
        YMAX = std::max(YMAX, yr);
    }
    // After a read error the outputs still hold the ranges of the points read so far.
    if (r < 0) IERR = minc_status::IO_FAIL;
}

void sort_pass(MincContext& C, PointSource& src, int LURAND, float DEL, float XO, float YO, int NPB3, int IGLOG,
               float& DMIN, float& DMAX, int& IERR) {
    const auto& g = C.GPARM;
    const int nblk = g.NSEC * g.NTIER;
    auto work = C.WORK();
    // The work area must hold one NPB3-word buffer per block, NPB3 must be a whole number of
    // triplets, and both block strides NC - LAP and NR - LAP must be positive.
    if (nblk < 1 || NPB3 < 3 || NPB3 % 3 != 0 || NPB3 > MincContext::NPB3_MAX ||
        static_cast<long long>(nblk) * NPB3 > static_cast<long long>(work.size()) || DEL <= 0.0f ||
        g.NC - g.LAP < 1 || g.NR - g.LAP < 1) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    const float err = 0.01f;
    const float fudg = err * DEL;
    // The accepted window is the padded grid of MXC by MXR nodes, shrunk by 1% of DEL on every
    // side. Example: XO 0, DEL 2 and MXC 11 accept x from 0.02 to 19.98.
    const float xlo = XO + fudg, xhi = XO + static_cast<float>(g.MXC - 1) * DEL - fudg;
    const float ylo = YO + fudg, yhi = YO + static_cast<float>(g.MXR - 1) * DEL - fudg;
    const int cl = g.NC - g.LAP, rl = g.NR - g.LAP;
    const float dux = 1.0f / static_cast<float>(cl), duy = 1.0f / static_cast<float>(rl);
    // A point within LAP - 0.1 nodes of its block's start also lies in the overlap of the block
    // before it. Example with NC 10 and LAP 2: fx = 1.9 * 0.125 = 0.2375.
    const float fx = (static_cast<float>(g.LAP) - 0.1f) * dux;
    const float fy = (static_cast<float>(g.LAP) - 0.1f) * duy;
    const float err2 = 1.0f + err / 2.0f;
    // Block k begins err2 nodes past its first node, (k-1) * stride + 1, so a point lying on that
    // node stays in block k-1. Example: stride 8 makes block 2 begin at gx 9.005.
    const float xlmt = 1.0f - err2 * dux, ylmt = 1.0f - err2 * duy;
    DMIN = 1.0e32f;
    DMAX = -1.0e32f;

    // Per-block bookkeeping: current record and next free word (0-based).
    std::vector<int> cur(static_cast<std::size_t>(nblk)), nfree(static_cast<std::size_t>(nblk), 0);
    // Each block's chain starts at the record with the block's own number, and next hands out the
    // records past nblk.
    for (int b = 0; b < nblk; ++b) cur[static_cast<std::size_t>(b)] = b + 1;
    int next = nblk + 1;
    std::fill(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(nblk) * NPB3, g.DVAL);
    const int maxbuf = NPB3 / 3;
    long long counted = 0;
    int st = 0;

    // Appends one triplet to block m's buffer. When the buffer is full it is written to the
    // block's current record, linked to next, with a count of maxbuf. The block then continues in
    // record next, so each chain runs forward through the file from its head. Returns false on a
    // write failure.
    auto store = [&](int m, float gx, float gy, float z) -> bool {
        const std::size_t mb = static_cast<std::size_t>(m - 1);
        float* buf = work.data() + mb * static_cast<std::size_t>(NPB3);
        int& nf = nfree[mb];
        buf[nf] = gx;
        buf[nf + 1] = gy;
        buf[nf + 2] = z;
        nf += 3;
        if (nf >= NPB3) {
            WRBLK2(C, LURAND, cur[mb], next, maxbuf, NPB3, std::span<const float>(buf, static_cast<std::size_t>(NPB3)),
                   st);
            if (st != 0) return false;
            cur[mb] = next;
            ++next;
            nf = 0;
        }
        return true;
    };

    if (!src.start()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    float x, y, z;
    int r;
    while ((r = src.next(x, y, z)) > 0) {
        float xr, yr;
        minc_rotate_point(C, x, y, xr, yr);
        // DMIN and DMAX take in every usable value, before the window test and before the
        // transform.
        if (z < -1.0e30f || z == g.DVAL) continue;
        DMIN = std::min(DMIN, z);
        DMAX = std::max(DMAX, z);
        // The test is written as a negation so that a NaN coordinate also fails it.
        if (!(yr <= yhi && yr >= ylo && xr >= xlo && xr <= xhi)) continue;
        if (!minc_transform(IGLOG, z)) continue;
        ++counted;
        // Grid coordinates count from 1 at (XO, YO). Example: XO 0, DEL 2 and xr 5 give gx 3.5.
        const float gx = (xr - XO) / DEL + 1.0f;
        const float gy = (yr - YO) / DEL + 1.0f;
        int ibx = 0, iby = 0;
        float bx = 0.0f, by = 0.0f;
        block_of(gx * dux, xlmt, g.NSEC, ibx, bx);
        block_of(gy * duy, ylmt, g.NTIER, iby, by);
        // Blocks are numbered row by row, tier by tier, which matches the record numbers of the
        // chain heads.
        const int ib = (iby - 1) * g.NSEC + ibx;
        bool ok = store(ib, gx, gy, z);
        // A point in the overlap at the bottom of its block is also stored in the block below. One
        // in the left overlap is also stored in the block on the left, and one in both overlaps is
        // also stored below-left. Every copy keeps the same grid coordinates.
        if (ok && iby > 1 && by <= fy) ok = store(ib - g.NSEC, gx, gy, z);
        if (ok && ibx > 1 && iby > 1 && by <= fy && bx <= fx) ok = store(ib - g.NSEC - 1, gx, gy, z);
        if (ok && ibx > 1 && bx <= fx) ok = store(ib - 1, gx, gy, z);
        if (!ok) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
    if (r < 0) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    // MAXREC is the highest record number used. When no buffer ever filled, it equals nblk.
    C.FMT.MAXREC = next - 1;
    // Every block's last record is written with link 0 and its partial count, even a count of 0,
    // so that every chain head is written.
    for (int b = 1; b <= nblk; ++b) {
        const std::size_t mb = static_cast<std::size_t>(b - 1);
        WRBLK2(C, LURAND, cur[mb], 0, nfree[mb] / 3, NPB3,
               std::span<const float>(work.data() + mb * static_cast<std::size_t>(NPB3), static_cast<std::size_t>(NPB3)),
               st);
        if (st != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
    // The -1002 status is set only after all records have been written.
    if (counted == 0) IERR = -1002;
}

}  // namespace

void RNGDAT(MincContext& C, int IDATA, int /*LURAND*/, std::span<float> /*ZA*/, int NZ, int IGLOG, float& XMIN,
            float& XMAX, float& YMIN, float& YMAX, int& IERR) {
    // The outputs are set before the checks, so they hold the empty range even when BAD_ARGS is
    // returned.
    XMIN = YMIN = 1.0e32f;
    XMAX = YMAX = -1.0e32f;
    if (!shape_ok(C, NZ)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    PointSource src(IDATA, NZ, C.FMT.IZCHAN);
    range_pass(C, src, IGLOG, XMIN, XMAX, YMIN, YMAX, IERR);
}

void RNGARR(MincContext& C, int NPTS, std::span<const float> DATA, int NZ, int IGLOG, float& XMIN, float& XMAX,
            float& YMIN, float& YMAX, int& IERR) {
    XMIN = YMIN = 1.0e32f;
    XMAX = YMAX = -1.0e32f;
    // The product is taken in long long so that a large NPTS cannot overflow before it is compared
    // with DATA.
    if (!shape_ok(C, NZ) || NPTS < 0 ||
        static_cast<long long>(NPTS) * (NZ + 2) > static_cast<long long>(DATA.size())) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    PointSource src(DATA, NPTS, NZ, C.FMT.IZCHAN);
    range_pass(C, src, IGLOG, XMIN, XMAX, YMIN, YMAX, IERR);
}

void SEQDAT(MincContext& C, int IDATA, int LURAND, float DEL, float XO, float YO, int NPB3, std::span<float> /*ZA*/,
            int NZ, int IGLOG, float& DMIN, float& DMAX, int& IERR) {
    if (!shape_ok(C, NZ)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    PointSource src(IDATA, NZ, C.FMT.IZCHAN);
    sort_pass(C, src, LURAND, DEL, XO, YO, NPB3, IGLOG, DMIN, DMAX, IERR);
}

void SEQARR(MincContext& C, int NPTS, std::span<const float> DATA, int LURAND, float DEL, float XO, float YO,
            int NPB3, std::span<float> /*ZA*/, int NZ, int IGLOG, float& DMIN, float& DMAX, int& IERR) {
    if (!shape_ok(C, NZ) || NPTS < 0 ||
        static_cast<long long>(NPTS) * (NZ + 2) > static_cast<long long>(DATA.size())) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    PointSource src(DATA, NPTS, NZ, C.FMT.IZCHAN);
    sort_pass(C, src, LURAND, DEL, XO, YO, NPB3, IGLOG, DMIN, DMAX, IERR);
}

void WRBLK2(MincContext& C, int LURAND, int IREC, int NEXT, int NDP, int NXYZ, std::span<const float> XYZ,
            int& IERR) {
    // Rejecting IREC below 1 keeps the byte position from going negative.
    if (IREC < 1 || NXYZ < 0 || static_cast<std::size_t>(NXYZ) > XYZ.size()) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    // The record is built as raw 32-bit words: two int32 header words followed by the float bits
    // of XYZ, copied unchanged.
    std::vector<std::uint32_t> rec(static_cast<std::size_t>(NXYZ) + 2);
    std::int32_t head[2] = {NEXT, NDP};
    std::memcpy(rec.data(), head, sizeof head);
    std::memcpy(rec.data() + 2, XYZ.data(), static_cast<std::size_t>(NXYZ) * 4);
    // Example: IRLEN 302 and IREC 3 give byte 2416. The seek must land exactly on pos, or the
    // write is not tried.
    const std::int64_t pos = (static_cast<std::int64_t>(IREC) - 1) * C.IORECL.IRLEN * 4;
    if (plat::seek_handle(LURAND, pos, plat::Whence::Start) != pos ||
        !plat::write_all(LURAND, rec.data(), rec.size() * 4)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    IERR = 0;
}
