// Point input: value transform, range pass, and the sort into block chains
// for a small point set whose blocks and overlap copies are worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "minc/points.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

struct Rec {
    std::int32_t link = 0, count = 0;
    std::vector<float> xyz;
};

Rec read_rec(const std::string& bytes, int irlen, int r) {
    Rec out;
    const std::size_t off = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(irlen) * 4;
    std::memcpy(&out.link, bytes.data() + off, 4);
    std::memcpy(&out.count, bytes.data() + off + 4, 4);
    out.xyz.resize(static_cast<std::size_t>(out.count) * 3);
    if (!out.xyz.empty()) std::memcpy(out.xyz.data(), bytes.data() + off + 8, out.xyz.size() * 4);
    return out;
}

std::string point_file(const TempDir& dir, const std::vector<std::vector<float>>& recs, std::size_t extra_bytes = 0) {
    std::string bytes;
    for (const auto& r : recs) bytes.append(reinterpret_cast<const char*>(r.data()), r.size() * 4);
    if (extra_bytes) {
        std::vector<float> tail = {55.0f, 56.0f, 57.0f};
        bytes.append(reinterpret_cast<const char*>(tail.data()), extra_bytes);
    }
    const std::string name = dir.file("points.dat");
    testutil::write_file(name, bytes);
    return name;
}

// 2 x 2 blocks of 20 x 20 nodes overlapping by 10: stride 10, padded grid of
// 30 x 30 nodes with node 1 at (0, 0), so a point at world x lies at gx = x + 1.
void two_by_two(MincContext& C) {
    C.GPARM.MXC = C.GPARM.MXR = 30;
    C.GPARM.NC = C.GPARM.NR = 20;
    C.GPARM.NSEC = C.GPARM.NTIER = 2;
    C.GPARM.LAP = 10;
    C.GPARM.DVAL = -99999.0f;
    C.GPARM.ROTANG = 0.0f;
    C.GPARM.XSCALE = C.GPARM.YSCALE = 1.0f;
    C.FMT.IZCHAN = 2;
}

TEST(Transform, SignedAndNaturalLogarithms) {
    struct { int iglog; float in; bool usable; float out; } rows[] = {
        {3, 10.0f, true, 3.3025851f},   {3, -10.0f, true, -3.3025851f}, {3, 0.5f, true, 0.5f},
        {3, -1.0f, true, -1.0f},        {2, std::exp(2.0f), true, 2.0f}, {2, 0.0f, false, 0.0f},
        {2, -3.0f, false, -3.0f},       {1, -7.0f, true, -7.0f},         {0, 1.0e20f, true, 1.0e20f},
    };
    for (const auto& r : rows) {
        float z = r.in;
        EXPECT_EQ(minc_transform(r.iglog, z), r.usable) << r.iglog << " " << r.in;
        if (r.usable) {
            EXPECT_NEAR(z, r.out, 1e-6f) << r.iglog << " " << r.in;
        }
    }
}

TEST(Sort, HandWorkedBlocksAndOverlapCopies) {
    TempDir dir;
    MincContext C;
    two_by_two(C);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Records of x, y and two channels; channel 2 is gridded.
    const std::string pts = point_file(dir, {
        {4, 4, 0, 1.0f},        // A: gx 5, gy 5: block 1 only
        {14, 4, 0, 2.0f},       // B: gx 15: block 2, within the overlap: copy left to block 1
        {14, 14, 0, 3.0f},      // C: block 4, copies below (2), below-left (1), left (3)
        {24, 24, 0, 4.0f},      // D: beyond the last section's stride: block 4 only
        {9.5f, 4, 0, 5.0f},     // E: gx 10.5 lies in block 1's stride
        {10.5f, 4, 0, 6.0f},    // G: gx 11.5: block 2, copy left
        {29.5f, 4, 0, 7.0f},    // outside the padded grid (right)
        {-0.5f, 4, 0, 8.0f},    // outside (left)
        {5, 5, 0, -99999.0f},   // null value
        {5, 5, 0, -2.0e30f},    // below -1.0E30
        {nan, 5, 0, 9.0f},      // not finite
        {5, 5, 0, nan},
    });
    plat::ByteFile in = plat::ByteFile::open(pts, plat::Access::Read);
    plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
    const int npb3 = 30;
    C.IORECL.IRLEN = npb3 + 2;
    std::vector<float> za(256);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    SEQDAT(C, in.fd(), blk.fd(), 1.0f, 0.0f, 0.0f, npb3, za, 2, 0, dmin, dmax, ierr);
    EXPECT_EQ(ierr, 0);
    // The range covers every usable value, inside the grid or not.
    EXPECT_EQ(dmin, 1.0f);
    EXPECT_EQ(dmax, 8.0f);
    EXPECT_EQ(C.FMT.MAXREC, 4);
    const std::string bytes = testutil::read_file(dir.file("blocks"));
    const std::vector<float> b1 = {5, 5, 1, 15, 5, 2, 15, 15, 3, 10.5f, 5, 5, 11.5f, 5, 6};
    const std::vector<float> b2 = {15, 5, 2, 15, 15, 3, 11.5f, 5, 6};
    const std::vector<float> b3 = {15, 15, 3};
    const std::vector<float> b4 = {15, 15, 3, 25, 25, 4};
    const std::vector<float>* want[] = {&b1, &b2, &b3, &b4};
    for (int b = 1; b <= 4; ++b) {
        Rec r = read_rec(bytes, npb3 + 2, b);
        EXPECT_EQ(r.link, 0) << "block " << b;
        EXPECT_EQ(r.xyz, *want[b - 1]) << "block " << b;
    }
}

TEST(Sort, FullRecordsChainAndTruncatedLastRecordIsDropped) {
    TempDir dir;
    MincContext C;
    // One block of 30 x 30, overlap 1.
    C.GPARM.MXC = C.GPARM.MXR = 30;
    C.GPARM.NC = C.GPARM.NR = 30;
    C.GPARM.NSEC = C.GPARM.NTIER = 1;
    C.GPARM.LAP = 1;
    C.GPARM.DVAL = -1.0e32f;
    C.FMT.IZCHAN = 1;
    // Five points and a record cut short after x and y: two points fit a
    // record (NPB3 = 6).
    const std::string pts = point_file(dir, {{1, 1, 10}, {2, 2, 20}, {3, 3, 30}, {4, 4, 40}, {5, 5, 50}}, 8);
    plat::ByteFile in = plat::ByteFile::open(pts, plat::Access::Read);
    plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
    C.IORECL.IRLEN = 8;
    std::vector<float> za(256);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    SEQDAT(C, in.fd(), blk.fd(), 1.0f, 0.0f, 0.0f, 6, za, 1, 0, dmin, dmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(dmax, 50.0f) << "the cut record must not be used";
    EXPECT_EQ(C.FMT.MAXREC, 3);
    const std::string bytes = testutil::read_file(dir.file("blocks"));
    Rec r1 = read_rec(bytes, 8, 1), r2 = read_rec(bytes, 8, 2), r3 = read_rec(bytes, 8, 3);
    EXPECT_EQ(r1.link, 2);
    EXPECT_EQ(r1.xyz, (std::vector<float>{2, 2, 10, 3, 3, 20}));
    EXPECT_EQ(r2.link, 3);
    EXPECT_EQ(r2.xyz, (std::vector<float>{4, 4, 30, 5, 5, 40}));
    EXPECT_EQ(r3.link, 0);
    EXPECT_EQ(r3.xyz, (std::vector<float>{6, 6, 50}));
}

TEST(Sort, NoPointInsideGivesMinus1002WithEmptyChains) {
    TempDir dir;
    MincContext C;
    two_by_two(C);
    const std::string pts = point_file(dir, {{100, 100, 0, 1}, {-5, 3, 0, 2}});
    plat::ByteFile in = plat::ByteFile::open(pts, plat::Access::Read);
    plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
    C.IORECL.IRLEN = 32;
    std::vector<float> za(256);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    SEQDAT(C, in.fd(), blk.fd(), 1.0f, 0.0f, 0.0f, 30, za, 2, 0, dmin, dmax, ierr);
    EXPECT_EQ(ierr, -1002);
    EXPECT_EQ(dmin, 1.0f);
    EXPECT_EQ(dmax, 2.0f);
    const std::string bytes = testutil::read_file(dir.file("blocks"));
    for (int b = 1; b <= 4; ++b) {
        Rec r = read_rec(bytes, 32, b);
        EXPECT_EQ(r.link, 0);
        EXPECT_EQ(r.count, 0);
    }
}

TEST(Sort, LogTransformDropsNonPositiveAfterCountingTheRange) {
    MincContext C;
    two_by_two(C);
    TempDir dir;
    plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
    C.IORECL.IRLEN = 32;
    // Array mode: (x, y, ch1, ch2) per point.
    std::vector<float> data = {4, 4, 0, 0.0f, 5, 4, 0, std::exp(1.0f)};
    std::vector<float> za(1);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    SEQARR(C, 2, data, blk.fd(), 1.0f, 0.0f, 0.0f, 30, za, 2, 2, dmin, dmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(dmin, 0.0f);
    const std::string bytes = testutil::read_file(dir.file("blocks"));
    Rec r = read_rec(bytes, 32, 1);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.xyz[0], 6.0f);
    EXPECT_NEAR(r.xyz[2], 1.0f, 1e-6f);
}

TEST(Sort, ChannelOutsideTheRecordIsRefused) {
    MincContext C;
    two_by_two(C);
    C.FMT.IZCHAN = 3;
    std::vector<float> data = {4, 4, 0, 1};
    std::vector<float> za(1);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    SEQARR(C, 1, data, -1, 1.0f, 0.0f, 0.0f, 30, za, 2, 0, dmin, dmax, ierr);
    EXPECT_EQ(ierr, minc_status::BAD_ARGS);
}

TEST(Range, RotatedRangeOfUsablePoints) {
    MincContext C;
    C.GPARM.DVAL = -99999.0f;
    C.GPARM.ROTANG = 90.0f;  // sine 1, cosine 0 (set directly)
    C.GPARM.SROT = 1.0f;
    C.GPARM.CROT = 0.0f;
    C.GPARM.XORIG = 10.0f;
    C.GPARM.YORIG = 20.0f;
    C.GPARM.XSCALE = 2.0f;
    C.GPARM.YSCALE = 4.0f;
    C.FMT.IZCHAN = 1;
    // x' = -(y - 20)/2, y' = (x - 10)/4.
    std::vector<float> data = {
        14, 22, 1,          // x' -1, y' 1
        6, 30, 1,           // x' -5, y' -1
        100, 100, -99999,   // null: ignored
        50, 50, -2.0e31f,   // below -1.0E30: still widens the range
    };
    float xmin, xmax, ymin, ymax;
    int ierr = 5;
    RNGARR(C, 4, data, 1, 0, xmin, xmax, ymin, ymax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(xmin, -15.0f);
    EXPECT_EQ(xmax, -1.0f);
    EXPECT_EQ(ymin, -1.0f);
    EXPECT_EQ(ymax, 10.0f);
}

// A point whose x, y or value is not finite is skipped alike by the range
// pass and by the sort: it widens neither the point range nor the data range
// and is stored in no block.
TEST(NonFinite, RangePassAndSortSkipTheSamePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        float x, y, z;
    } rows[] = {
        {"x NaN", nan, 5, 50.0f},    {"y NaN", 5, nan, 60.0f},   {"value NaN", 5, 5, nan},
        {"x +inf", inf, 5, 70.0f},   {"y -inf", 5, -inf, 80.0f}, {"value +inf", 5, 5, inf},
        {"value -inf", 5, 5, -inf},
    };
    for (const auto& r : rows) {
        MincContext C;
        two_by_two(C);
        // Two usable points around the bad one, whose ranges are known.
        const std::vector<float> data = {4, 6, 0, 1.5f, r.x, r.y, 0, r.z, 12, 3, 0, 2.5f};
        float xmin, xmax, ymin, ymax;
        int ierr = 0;
        RNGARR(C, 3, data, 2, 0, xmin, xmax, ymin, ymax, ierr);
        EXPECT_EQ(ierr, 0) << r.what;
        EXPECT_EQ(xmin, 4.0f) << r.what;
        EXPECT_EQ(xmax, 12.0f) << r.what;
        EXPECT_EQ(ymin, 3.0f) << r.what;
        EXPECT_EQ(ymax, 6.0f) << r.what;

        TempDir dir;
        plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
        const int npb3 = 30;
        C.IORECL.IRLEN = npb3 + 2;
        std::vector<float> za(1);
        float dmin = 0, dmax = 0;
        SEQARR(C, 3, data, blk.fd(), 1.0f, 0.0f, 0.0f, npb3, za, 2, 0, dmin, dmax, ierr);
        EXPECT_EQ(ierr, 0) << r.what;
        EXPECT_EQ(dmin, 1.5f) << r.what;
        EXPECT_EQ(dmax, 2.5f) << r.what;
        const std::string bytes = testutil::read_file(dir.file("blocks"));
        // Padded node 1 at (0, 0): gx = x + 1. Both points lie in block 1,
        // the second also in block 2 (gx 13 within block 2's first columns).
        EXPECT_EQ(read_rec(bytes, npb3 + 2, 1).xyz, (std::vector<float>{5, 7, 1.5f, 13, 4, 2.5f})) << r.what;
        EXPECT_EQ(read_rec(bytes, npb3 + 2, 2).xyz, (std::vector<float>{13, 4, 2.5f})) << r.what;
        EXPECT_TRUE(read_rec(bytes, npb3 + 2, 3).xyz.empty()) << r.what;
        EXPECT_TRUE(read_rec(bytes, npb3 + 2, 4).xyz.empty()) << r.what;
    }
}

TEST(Range, EmptyFileGivesEmptyRange) {
    TempDir dir;
    MincContext C;
    C.FMT.IZCHAN = 1;
    const std::string pts = point_file(dir, {});
    plat::ByteFile in = plat::ByteFile::open(pts, plat::Access::Read);
    std::vector<float> za(256);
    float xmin, xmax, ymin, ymax;
    int ierr = 5;
    RNGDAT(C, in.fd(), -1, za, 1, 0, xmin, xmax, ymin, ymax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(xmin, 1.0e32f);
    EXPECT_EQ(xmax, -1.0e32f);
    EXPECT_GT(ymin, ymax);
}

}  // namespace

namespace {

TEST(Sort, FailedWriteOfTheDataBlockFileIsReported) {
    // A full disk (a file-size limit in a child), and a file open for
    // reading only.
    TempDir dir;
    testutil::write_file(dir.file("ro"), "");
    auto sort_into = [](int fd) {
        MincContext C;
        two_by_two(C);
        C.IORECL.IRLEN = 32;
        std::vector<float> data = {4, 4, 0, 1, 14, 14, 0, 2};
        std::vector<float> za(1);
        float dmin = 0, dmax = 0;
        int ierr = 0;
        SEQARR(C, 2, data, fd, 1.0f, 0.0f, 0.0f, 30, za, 2, 0, dmin, dmax, ierr);
        return ierr;
    };
    const int full = testutil::with_file_size_limit(16, [&] {
        plat::ByteFile f = plat::ByteFile::create(dir.file("blocks"));
        if (!f.is_open()) return 99;
        return sort_into(f.fd()) == minc_status::IO_FAIL ? 0 : 1;
    });
    EXPECT_EQ(full, 0);
    plat::ByteFile ro = plat::ByteFile::open(dir.file("ro"), plat::Access::Read);
    ASSERT_TRUE(ro.is_open());
    EXPECT_EQ(sort_into(ro.fd()), minc_status::IO_FAIL);
}

}  // namespace

namespace {

// Far from the origin single precision is coarse: at 1E8 cells the padded
// grid's bounds and the points fall on multiples of 8. With two_by_two's
// frame at node 1 = (1E8, 1E8) the sort's lower bound (node 1 plus a
// hundredth of a cell) rounds to node 1 itself, and its upper bound (node 30
// less a hundredth) to 1E8 + 32, so points on the padded grid's first node
// (gx 1, just outside the bounds as meant) and at gx 33 (past the last node)
// are taken. Each goes whole into the nearest block, with no overlap copies,
// as a point beyond the last section or tier always has.
TEST(Sort, FarPointsPastTheBoundsGoToTheNearestBlock) {
    const float o = 1.0e8f;
    struct Row {
        const char* what;
        float x, y;
        int block;  // the one block holding the point
        float gx, gy;
    } rows[] = {
        {"first column", o, o + 8, 1, 1, 9},
        {"first row", o + 8, o, 1, 9, 1},
        {"first node", o, o, 1, 1, 1},
        {"first column, past the last row", o, o + 32, 3, 1, 33},
        {"first row, past the last column", o + 32, o, 2, 33, 1},
        {"past the last column", o + 32, o + 8, 2, 33, 9},
        {"past the last node", o + 32, o + 32, 4, 33, 33},
    };
    for (const Row& r : rows) {
        MincContext C;
        two_by_two(C);
        TempDir dir;
        plat::ByteFile blk = plat::ByteFile::create(dir.file("blocks"));
        const int npb3 = 30;
        C.IORECL.IRLEN = npb3 + 2;
        const std::vector<float> data = {r.x, r.y, 0, 7.0f};
        std::vector<float> za(1);
        float dmin = 0, dmax = 0;
        int ierr = 0;
        SEQARR(C, 1, data, blk.fd(), 1.0f, o, o, npb3, za, 2, 0, dmin, dmax, ierr);
        EXPECT_EQ(ierr, 0) << r.what;
        EXPECT_EQ(C.FMT.MAXREC, 4) << r.what;
        const std::string bytes = testutil::read_file(dir.file("blocks"));
        for (int b = 1; b <= 4; ++b) {
            const std::vector<float> want =
                b == r.block ? std::vector<float>{r.gx, r.gy, 7.0f} : std::vector<float>{};
            EXPECT_EQ(read_rec(bytes, npb3 + 2, b).xyz, want) << r.what << ", block " << b;
        }
    }
}

}  // namespace
