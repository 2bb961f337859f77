// Block partition: the worked partitions of the padded grid sizes.
#include <gtest/gtest.h>

#include "minc/partition.hpp"

namespace {

struct PartitionCase {
    const char* name;
    int nwrk, nsave, mc, mr, lap;
    int nc, nr, nsec, ntier;
};

class Prtish : public ::testing::TestWithParam<PartitionCase> {};

TEST_P(Prtish, ChoosesWorkedPartition) {
    const auto& c = GetParam();
    int nc = -7, nr = -7, nsec = -7, ntier = -7, merr = 12345;
    PRTISH(c.nwrk, c.nsave, c.mc, c.mr, nc, nr, nsec, ntier, c.lap, merr);
    EXPECT_EQ(nc, c.nc);
    EXPECT_EQ(nr, c.nr);
    EXPECT_EQ(nsec, c.nsec);
    EXPECT_EQ(ntier, c.ntier);
    EXPECT_EQ(merr, 12345) << "status is set only on failure";
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Prtish,
    ::testing::Values(
        // The squarest pass finds 36 blocks of 21 x 21; the fewest-blocks pass takes one block.
        PartitionCase{"OneBlockOf104x54", 384000, 3600, 104, 54, 10, 104, 54, 1, 1},
        // Ratio 5.7 accepted: only the lower bound 0.3 applies.
        PartitionCase{"FiveFlatTiersOf504x404", 384000, 3600, 504, 404, 10, 504, 89, 1, 5},
        PartitionCase{"FourBySixOf1004", 384000, 3600, 1004, 1004, 10, 259, 176, 4, 6},
        PartitionCase{"ManyBlocksOf10004", 384000, 3600, 10004, 10004, 10, 223, 214, 47, 49},
        PartitionCase{"TwoTiersOf104x404", 384000, 3600, 104, 404, 10, 104, 207, 1, 2},
        PartitionCase{"HugeGrid50004", 384000, 3600, 50004, 50004, 10, 221, 217, 238, 242}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrtishFailure, NoCandidateFitsGivesMinus1001AndNoSections) {
    // Edge tables of 30 entries allow blocks of at most 10 nodes on a side:
    // 32 trial counts cannot cut 1004 columns that finely.
    int nc = 77, nr = 88, nsec = 5, ntier = 99, merr = 0;
    PRTISH(384000, 30, 1004, 1004, nc, nr, nsec, ntier, 10, merr);
    EXPECT_EQ(merr, -1001);
    EXPECT_EQ(nsec, 0);
    EXPECT_EQ(nc, 77);
    EXPECT_EQ(nr, 88);
    EXPECT_EQ(ntier, 99);
}

TEST(PrtishCover, BlocksCoverTheGridForManySizes) {
    // n sections of NC columns overlapping by LAP must cover MC columns, and
    // each block must fit the work area.
    for (int mc = 5; mc < 3000; mc += 37)
        for (int mr : {5, 60, 450, 2210}) {
            int nc = 0, nr = 0, nsec = 0, ntier = 0, merr = 0;
            PRTISH(384000, 3600, mc, mr, nc, nr, nsec, ntier, 10, merr);
            ASSERT_EQ(merr, 0) << mc << "x" << mr;
            EXPECT_GE((nc - 10) * (nsec - 1) + nc, mc) << mc << "x" << mr;
            EXPECT_GE((nr - 10) * (ntier - 1) + nr, mr) << mc << "x" << mr;
            EXPECT_LE(nc * nr, 48000);
        }
}

}  // namespace
