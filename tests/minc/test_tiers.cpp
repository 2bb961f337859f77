// Tier assembly: blocks cut into full-width rows, each node taken from
// exactly one block, whatever the number of passes through the row buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "minc/points.hpp"
#include "minc/tiers.hpp"
#include "minc/workfiles.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

// Output grid 30 x 20 nodes; padded grid 34 x 24; blocks of 20 x 20
// overlapping by 10: 3 sections x 2 tiers.
constexpr int NCO = 30, NRO = 20, BLOCK_NC = 20, BLOCK_NR = 20, LAP = 10, NSEC = 3, NTIER = 2;

float node_code(int pcol, int prow) { return static_cast<float>(1000 * prow + pcol); }

struct Assembly {
    testutil::TempDir dir;
    MincContext C;
    plat::ByteFile sub = plat::ByteFile::create(dir.file("sub"));
    plat::ByteFile spool = plat::ByteFile::create(dir.file("spool"));
    plat::ByteFile mask = plat::ByteFile::create(dir.file("mask"));

    Assembly() {
        C.GPARM.MXC = NCO + 4;
        C.GPARM.MXR = NRO + 4;
        C.GPARM.NC = BLOCK_NC;
        C.GPARM.NR = BLOCK_NR;
        C.GPARM.NSEC = NSEC;
        C.GPARM.NTIER = NTIER;
        C.GPARM.LAP = LAP;
        C.GPARM.DVAL = -99999.0f;
        C.IORECL.ISLEN = BLOCK_NC * BLOCK_NR;
        C.IORECL.IMLEN = 40;
    }

    // Block records of tier j: node values encode their padded position;
    // codes are 0 except where `code` says.
    void store_tier(int j, int (*code)(int sec, int col, int row)) {
        for (int i = 1; i <= NSEC; ++i) {
            std::vector<float> z(BLOCK_NC * BLOCK_NR);
            std::vector<std::int32_t> q(BLOCK_NC * BLOCK_NR);
            for (int r = 1; r <= BLOCK_NR; ++r)
                for (int c = 1; c <= BLOCK_NC; ++c) {
                    z[static_cast<std::size_t>((r - 1) * BLOCK_NC + c - 1)] = node_code((i - 1) * (BLOCK_NC - LAP) + c, (j - 1) * (BLOCK_NR - LAP) + r);
                    q[static_cast<std::size_t>((r - 1) * BLOCK_NC + c - 1)] = code ? code(i, c, r) : 0;
                }
            int st = 0;
            WRBLK(C, sub.fd(), i, BLOCK_NC * BLOCK_NR, std::span<const float>(z), st);
            ASSERT_EQ(st, 0);
            WRBLK(C, sub.fd(), NSEC + i, BLOCK_NC * BLOCK_NR, std::span<const std::int32_t>(q), st);
            ASSERT_EQ(st, 0);
        }
    }
};

class AssembPasses : public ::testing::TestWithParam<int> {};

TEST_P(AssembPasses, SpoolHoldsEveryOutputNodeOnceBottomRowFirst) {
    const int nmax = GetParam();
    Assembly a;
    std::vector<float> z(BLOCK_NC * BLOCK_NR), zw(static_cast<std::size_t>(nmax) * NCO);
    std::vector<std::int32_t> marr(BLOCK_NC * BLOCK_NR), mw(1);
    for (int j = 1; j <= NTIER; ++j) {
        a.store_tier(j, nullptr);
        int ierr = -9;
        ASSEMB(a.C, BLOCK_NC, BLOCK_NR, z, marr, NCO, nmax, zw, mw, 0, j, 0, a.sub.fd(), a.spool.fd(), -1, 0, ierr);
        ASSERT_EQ(ierr, 0);
    }
    EXPECT_EQ(a.C.FMT.NTOT, NRO);
    const std::string bytes = testutil::read_file(a.dir.file("spool"));
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(NCO * NRO * 4));
    std::vector<float> v(NCO * NRO);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    int wrong = 0;
    for (int r = 1; r <= NRO; ++r)
        for (int c = 1; c <= NCO; ++c)
            wrong += v[static_cast<std::size_t>((r - 1) * NCO + c - 1)] != node_code(c + 2, r + 2);
    EXPECT_EQ(wrong, 0);
}

// One pass, and several passes through a buffer of a few rows.
INSTANTIATE_TEST_SUITE_P(RowBuffer, AssembPasses, ::testing::Values(100, 12, 5, 3, 1));

TEST(AssembMask, FlagRowsCarryTheSeamColumnAndTheMargin) {
    Assembly a;
    constexpr int IHW = 2, MXCQ = NCO + 2 * IHW;
    a.C.QPARM.MXCQ = MXCQ;
    std::vector<float> z(BLOCK_NC * BLOCK_NR), zw(1);
    std::vector<std::int32_t> marr(BLOCK_NC * BLOCK_NR), mw(static_cast<std::size_t>(4) * MXCQ);
    // Codes: section 1's column 11 (the next section's column 1) in block row
    // 5; section 3's column 7 in block row 8 with code -1; section 2's column 2
    // in block row 4.
    a.store_tier(1, [](int sec, int col, int row) {
        if (sec == 1 && col == 11 && row == 5) return 3;
        if (sec == 3 && col == 7 && row == 8) return -1;
        if (sec == 2 && col == 2 && row == 4) return 1;
        return 0;
    });
    int ierr = -9;
    a.C.FMT.MROW = IHW;  // margin rows already written
    ASSEMB(a.C, BLOCK_NC, BLOCK_NR, z, marr, MXCQ, 4, zw, mw, 0, 1, IHW, a.sub.fd(), -1, a.mask.fd(), 0, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(a.C.FMT.MROW, IHW + 8);  // tier 1 gives output rows 1..8
    // Mask row = IHW + output row; output row = padded row - 2; mask column =
    // IHW + output column; output column = padded column - 2.
    auto flag = [&](int prow, int pcol) {
        std::vector<std::int32_t> row(MXCQ);
        int st = 0;
        ROWDA(a.C, a.mask.fd(), MXCQ, row, 1, IHW + prow - 2, st);
        EXPECT_EQ(st, 0);
        return row[static_cast<std::size_t>(IHW + pcol - 2 - 1)];
    };
    EXPECT_EQ(flag(5, 11), 1);             // seam column from section 1
    EXPECT_EQ(flag(8, 20 + 7), 1);         // section 3, any non-zero code counts as 1
    EXPECT_EQ(flag(4, 10 + 2), 1);         // section 2
    EXPECT_EQ(flag(5, 10), 0);
    int ones = 0;
    for (int r = 1; r <= 8; ++r) {
        std::vector<std::int32_t> row(MXCQ);
        int st = 0;
        ROWDA(a.C, a.mask.fd(), MXCQ, row, 1, IHW + r, st);
        for (int c = 0; c < MXCQ; ++c) ones += row[static_cast<std::size_t>(c)];
        EXPECT_EQ(row[0] + row[1] + row[MXCQ - 1] + row[MXCQ - 2], 0);
    }
    EXPECT_EQ(ones, 3);
}

TEST(Padrow, WritesEmptyRowsAfterTheCounter) {
    Assembly a;
    std::vector<std::int32_t> m(34, 9);
    int jrow = 0, ierr = -9;
    PADROW(a.C, 2, jrow, a.mask.fd(), 34, m, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(jrow, 2);
    EXPECT_EQ(m, std::vector<std::int32_t>(34, 0));
    EXPECT_EQ(plat::file_size(a.dir.file("mask")), 3 * 40 * 4 - (40 - 35) * 4);
}

}  // namespace

namespace {

TEST(Contin, EdgesOfTheLeftAndLowerNeighboursAreFixedInTwoLines) {
    MincContext C;
    constexpr int nc = 5, nr = 4;
    auto zg = C.ZG();
    auto iqd = C.IQD();
    std::fill(zg.begin(), zg.begin() + nc * nr, 0.0f);
    std::fill(iqd.begin(), iqd.begin() + nc * nr, 2);
    for (int k = 0; k < 3 * nr; ++k) C.ZL()[static_cast<std::size_t>(k)] = 100.0f + static_cast<float>(k);
    for (int k = 0; k < 3 * nc; ++k) C.ZB()[static_cast<std::size_t>(k)] = 200.0f + static_cast<float>(k);
    auto at = [&](int i, int j) { return static_cast<std::size_t>((j - 1) * nc + i - 1); };

    // Section 2 of tier 1: only the left edge, three values per row in order.
    CONTIN(C, 2, 1, nc, nr);
    EXPECT_EQ(zg[at(1, 1)], 100.0f);
    EXPECT_EQ(zg[at(3, 1)], 102.0f);
    EXPECT_EQ(zg[at(1, 4)], 109.0f);
    EXPECT_EQ(zg[at(3, 4)], 111.0f);
    EXPECT_EQ(iqd[at(1, 3)], -1);
    EXPECT_EQ(iqd[at(2, 3)], -1);
    EXPECT_EQ(iqd[at(3, 3)], 2);  // column 3 stays free
    EXPECT_EQ(zg[at(4, 2)], 0.0f);

    // Section 2 of tier 2: the rows are applied second and prevail at the corner.
    CONTIN(C, 2, 2, nc, nr);
    EXPECT_EQ(zg[at(1, 1)], 200.0f);
    EXPECT_EQ(zg[at(5, 2)], 209.0f);
    EXPECT_EQ(zg[at(4, 3)], 213.0f);
    EXPECT_EQ(iqd[at(5, 2)], -1);
    EXPECT_EQ(iqd[at(5, 3)], 2);  // row 3 stays free
    EXPECT_EQ(zg[at(1, 4)], 109.0f);
}

}  // namespace

namespace {

struct ChainCase {
    const char* name;
    std::vector<std::array<int, 2>> records;  // (link, count) of records 1..n
    int maxrec;
    int status;
    int points;  // points delivered before the end
};

class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, FollowsLinksAndRefusesDamagedChains) {
    const auto& c = GetParam();
    testutil::TempDir dir;
    MincContext C;
    C.GPARM.NSEC = 1;
    C.FMT.MAXREC = c.maxrec;
    const int npb3 = 6;
    C.IORECL.IRLEN = npb3 + 2;
    C.IODEV.LURAND.file() = plat::ByteFile::create(dir.file("blocks"));
    for (std::size_t r = 0; r < c.records.size(); ++r) {
        std::vector<float> xyz(npb3, 1.0f);
        int st = 0;
        WRBLK2(C, C.IODEV.LURAND.fd(), static_cast<int>(r + 1), c.records[r][0], c.records[r][1], npb3, xyz, st);
        ASSERT_EQ(st, 0);
    }
    std::vector<float> buf(npb3);
    int ierr = 0, points = 0;
    minc_follow_chain(C, 1, 1, buf, npb3, ierr, [&](int np) { points += np; });
    EXPECT_EQ(ierr, c.status);
    EXPECT_EQ(points, c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Records, Chain,
    ::testing::Values(ChainCase{"HeadOnly", {{0, 2}}, 1, 0, 2},
                      ChainCase{"ThreeRecords", {{2, 2}, {3, 2}, {0, 1}}, 3, 0, 5},
                      ChainCase{"EmptyLastRecord", {{2, 2}, {0, 0}}, 2, 0, 2},
                      ChainCase{"LinkBeyondMaxrec", {{2, 2}, {0, 1}}, 1, -1003, 2},
                      ChainCase{"NegativeLink", {{-4, 2}}, 1, -1003, 2},
                      ChainCase{"LoopingChain", {{2, 1}, {1, 1}}, 2, -1003, 3},
                      ChainCase{"CountAboveCapacity", {{0, 3}}, 1, -1004, 0},
                      ChainCase{"NegativeCount", {{0, -1}}, 1, -1004, 0},
                      ChainCase{"RecordMissingFromTheFile", {{3, 1}}, 3, minc_status::IO_FAIL, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
