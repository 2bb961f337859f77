// The regional grid: its size, the assignment of every block's points, the
// statuses of damaged chains, and the earlier edition's own-points rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/rejonl.hpp"
#include "platform/file.hpp"
#include "minc/null_value.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace {

using minctest::N;  // null value of these cases

struct Record {
    std::int32_t link;
    std::int32_t count;
    std::vector<float> xyz;  // written as given, padded to NPB3 words
};

struct Layout {
    int nc, nr, nsec, ntier, lap;
    int npb3 = 30;
    MincEdition edition = MincEdition::current();
};

// Writes the records (record r at byte (r-1)*IRLEN*4) and points the context
// at the file. `truncate_to` >= 0 cuts the file to that many bytes.
std::unique_ptr<MincContext> make_ctx(const testutil::TempDir& dir, const Layout& s,
                                      const std::vector<Record>& recs, long truncate_to = -1) {
    auto ctx = std::make_unique<MincContext>();
    ctx->edition = s.edition;
    ctx->GPARM.NC = s.nc;
    ctx->GPARM.NR = s.nr;
    ctx->GPARM.NSEC = s.nsec;
    ctx->GPARM.NTIER = s.ntier;
    ctx->GPARM.LAP = s.lap;
    ctx->GPARM.EPSM = 1.0e-4f;
    ctx->GPARM.DVAL = N;
    ctx->IORECL.IRLEN = s.npb3 + 2;
    ctx->FMT.MAXREC = static_cast<int>(recs.size());
    std::string bytes;
    for (const Record& r : recs) {
        std::vector<float> words(static_cast<std::size_t>(s.npb3), 0.0f);
        std::copy(r.xyz.begin(), r.xyz.end(), words.begin());
        bytes.append(reinterpret_cast<const char*>(&r.link), 4);
        bytes.append(reinterpret_cast<const char*>(&r.count), 4);
        bytes.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    }
    if (truncate_to >= 0) bytes.resize(static_cast<std::size_t>(truncate_to));
    const std::string path = dir.file("blocks.tmp");
    testutil::write_file(path, bytes);
    ctx->IODEV.LURAND.file() = plat::ByteFile::open(path, plat::Access::ReadWrite);
    return ctx;
}

// One record per block, the first block holding the given points.
std::vector<Record> heads(int nblk, std::vector<float> pts) {
    std::vector<Record> recs(static_cast<std::size_t>(nblk), Record{0, 0, {}});
    recs[0].count = static_cast<std::int32_t>(pts.size() / 3);
    recs[0].xyz = std::move(pts);
    return recs;
}

int run(MincContext& ctx, int npb3) {
    int ierr = 77;
    REJONL(ctx, 0.0f, 0.0f, 1.0f, 0, ctx.XYZ(), npb3, ierr);
    return ierr;
}

float rg(MincContext& ctx, int c, int r) {
    return ctx.RG()[static_cast<std::size_t>((r - 1) * ctx.RGNL.MC + (c - 1))];
}

// ------------------------------------------------------------------ size ----

struct SizeCase {
    const char* name;
    Layout s;
    int mdel, mc, mr;
};

const SizeCase kSizes[] = {
    // 200 x 150 in one block: MGU 199, NGU 149
    {"one_block_200x150", {200, 150, 1, 1, 1}, 4, 56, 44},
    // 2,000 x 2,000: (1999/MDEL + 7)^2 first fits 48,000 at MDEL 10
    {"area_2000x2000", {2000, 2000, 1, 1, 1}, 10, 206, 206},
    // the same within the 32,000 nodes of the smaller work area: MDEL 12
    {"area_2000x2000_small_work_area", {2000, 2000, 1, 1, 1, 30, MincEdition::ipdgrids()}, 12, 173, 173},
    // three sections of 209 and two tiers of 180 overlapping by 10:
    // MGU = 199*2 + 208 = 606, NGU = 170 + 179 = 349
    {"tiled_3x2", {209, 180, 3, 2, 10}, 4, 158, 94},
};

class RegionalSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RegionalSize, SpacingAndNodesFromTiledArea) {
    const SizeCase& c = GetParam();
    testutil::TempDir dir;
    auto ctx = make_ctx(dir, c.s, heads(c.s.nsec * c.s.ntier, {1.0f, 1.0f, 5.0f}));
    EXPECT_EQ(run(*ctx, c.s.npb3), 0);
    EXPECT_EQ(ctx->RGNL.MDEL, c.mdel);
    EXPECT_EQ(ctx->RGNL.MC, c.mc);
    EXPECT_EQ(ctx->RGNL.MR, c.mr);
    EXPECT_EQ(ctx->RGNL.IRXO, 1 - 2 * c.mdel);
    EXPECT_EQ(ctx->RGNL.IRYO, 1 - 2 * c.mdel);
    // one point: every regional node takes its value
    for (int r = 1; r <= c.mr; ++r)
        for (int col = 1; col <= c.mc; ++col) ASSERT_FLOAT_EQ(rg(*ctx, col, r), 5.0f) << col << "," << r;
}

INSTANTIATE_TEST_SUITE_P(Rejonl, RegionalSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// Fine node 1 lies on regional node 3: a point there fixes that node.
TEST(Rejonl, PointAtFineNodeOneFixesRegionalNodeThree) {
    testutil::TempDir dir;
    const Layout s{40, 30, 1, 1, 1};
    // second point far away so that the surface is not constant
    auto ctx = make_ctx(dir, s, heads(1, {1.0f, 1.0f, 2.0f, 37.0f, 29.0f, 8.0f}));
    ASSERT_EQ(run(*ctx, s.npb3), 0);
    const int mc = ctx->RGNL.MC;
    EXPECT_EQ(ctx->IQD()[static_cast<std::size_t>(2 * mc + 2)], -1);
    EXPECT_EQ(rg(*ctx, 3, 3), 2.0f);
    // (37 - 1)/4 + 3 = 12, (29 - 1)/4 + 3 = 10
    EXPECT_EQ(ctx->IQD()[static_cast<std::size_t>(9 * mc + 11)], -1);
    EXPECT_EQ(rg(*ctx, 12, 10), 8.0f);
}

// Points spread over a chain of several records and two blocks are all used.
TEST(Rejonl, FollowsChainsOfEveryBlock) {
    testutil::TempDir dir;
    const Layout s{30, 30, 2, 1, 10, 6};  // two points per record
    std::vector<Record> recs = {
        {3, 2, {1.0f, 1.0f, 1.0f, 5.0f, 1.0f, 1.0f}},   // block 1 head -> record 3
        {0, 1, {21.0f, 25.0f, 4.0f}},                     // block 2 head, its points in block units
        {0, 1, {9.0f, 9.0f, 3.0f}},                       // block 1, second record
    };
    auto ctx = make_ctx(dir, s, recs);
    ASSERT_EQ(run(*ctx, s.npb3), 0);
    EXPECT_EQ(rg(*ctx, 3, 3), 1.0f);
    EXPECT_EQ(rg(*ctx, 4, 3), 1.0f);
    EXPECT_EQ(rg(*ctx, 5, 5), 3.0f);   // (9 - 1)/4 + 3
    EXPECT_EQ(rg(*ctx, 8, 9), 4.0f);   // (21 - 1)/4 + 3, (25 - 1)/4 + 3
}

// --------------------------------------------------------------- statuses ---

struct StatusCase {
    const char* name;
    std::vector<Record> recs;
    int maxrec;      // 0: the number of records
    long truncate;   // bytes kept, -1: all
    int ierr;
};

const StatusCase kStatus[] = {
    {"no_point_at_all", {{0, 0, {}}, {0, 0, {}}}, 0, -1, -1010},
    {"count_901", {{0, 901, {}}, {0, 0, {}}}, 0, -1, -1004},
    {"count_negative", {{0, -1, {}}, {0, 0, {}}}, 0, -1, -1004},
    // 11 points claimed by a record of 10 point slots
    {"count_beyond_record", {{0, 11, {}}, {0, 0, {}}}, 0, -1, -1004},
    {"link_beyond_maxrec", {{3, 1, {1, 1, 1}}, {0, 0, {}}}, 0, -1, -1003},
    {"link_negative_ends_chain", {{-4, 1, {1, 1, 1}}, {0, 0, {}}}, 0, -1, 0},
    // record 3 links back to record 1: a loop
    {"chain_loops", {{3, 1, {1, 1, 1}}, {0, 0, {}}, {1, 1, {2, 2, 2}}}, 0, -1, -1003},
    {"head_beyond_maxrec", {{0, 1, {1, 1, 1}}, {0, 0, {}}}, 1, -1, -1003},
    // the second block's head is cut off
    {"file_cut_short", {{0, 1, {1, 1, 1}}, {0, 0, {}}}, 0, 4 * 32 + 6, minc_status::IO_FAIL},
};

class RegionalStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RegionalStatus, DamagedChains) {
    const StatusCase& c = GetParam();
    testutil::TempDir dir;
    const Layout s{30, 30, 2, 1, 10};
    auto ctx = make_ctx(dir, s, c.recs, c.truncate);
    if (c.maxrec > 0) ctx->FMT.MAXREC = c.maxrec;
    EXPECT_EQ(run(*ctx, s.npb3), c.ierr);
}

INSTANTIATE_TEST_SUITE_P(Rejonl, RegionalStatus, ::testing::ValuesIn(kStatus),
                         [](const auto& info) { return std::string(info.param.name); });

// A seek on the data-block file that fails is a failed read, never the end
// of the chain: whichever block's head it was to reach, the status says so.
int rejonl_seeks_to_fault = 0;  // seeks before the one that fails (-1: none fails)

bool rejonl_seek_fault(plat::IoCall call, int) {
    return call == plat::IoCall::Seek && rejonl_seeks_to_fault-- == 0;
}

TEST(Rejonl, FailedSeekIsAFailure) {
    const Layout s{30, 30, 2, 1, 10};
    const std::vector<Record> recs = {{0, 1, {1, 1, 1}}, {0, 1, {25, 25, 2}}};
    for (int n : {0, 1}) {
        testutil::TempDir dir;
        auto ctx = make_ctx(dir, s, recs);
        rejonl_seeks_to_fault = n;
        const int ierr = [&] {
            const seams::IoFaultForTesting seam(rejonl_seek_fault);
            return run(*ctx, s.npb3);
        }();
        EXPECT_LT(rejonl_seeks_to_fault, 0) << "seek " << n << " was not made";
        EXPECT_EQ(ierr, minc_status::IO_FAIL) << "seek " << n;
    }
}

// A record may hold up to 900 points: a full record is read and assigned.
TEST(Rejonl, RecordOf900PointsIsAccepted) {
    std::vector<float> pts;
    for (int k = 0; k < 900; ++k) pts.insert(pts.end(), {1.0f + static_cast<float>(k % 30), 1.0f + static_cast<float>(k / 30), 3.5f});
    testutil::TempDir dir;
    Layout s{30, 30, 1, 1, 1, 2700};
    auto ctx = make_ctx(dir, s, heads(1, pts));
    ASSERT_EQ(run(*ctx, s.npb3), 0);
    // (29 - 1)/4 + 3 = 10: the last point's regional node has data
    EXPECT_EQ(ctx->IQD()[static_cast<std::size_t>(9 * ctx->RGNL.MC + 9)], -1);
    EXPECT_FLOAT_EQ(rg(*ctx, 10, 10), 3.5f);
}

// ---------------------------------------------------------------- edition ---

// Two sections of 30 columns overlapping by 10: x = 25 lies in the first
// block's overlap with the second. The current edition assigns every point of
// every record; the earlier one takes from a block only the points up to its
// stride's end (x <= 20 here) unless it is the last section or tier.
TEST(Rejonl, EarlierEditionTakesOnlyEachBlocksOwnPoints) {
    const std::vector<Record> recs = {
        {0, 2, {5.0f, 5.0f, 1.0f, 25.0f, 5.0f, 9.0f}},
        {0, 1, {29.0f, 29.0f, 1.0f}},  // last section: kept whatever its x
    };
    for (bool earlier : {false, true}) {
        testutil::TempDir dir;
        Layout s{30, 30, 2, 1, 10};
        s.edition = earlier ? MincEdition::obsmerge() : MincEdition::current();
        auto ctx = make_ctx(dir, s, recs);
        ASSERT_EQ(run(*ctx, s.npb3), 0);
        // (25 - 1)/4 + 3 = 9, (5 - 1)/4 + 3 = 4
        const int code = ctx->IQD()[static_cast<std::size_t>(3 * ctx->RGNL.MC + 8)];
        EXPECT_EQ(code, earlier ? 0 : -1) << (earlier ? "earlier" : "current");
        if (!earlier) {
            EXPECT_EQ(rg(*ctx, 9, 4), 9.0f);
        }
        // (29 - 1)/4 + 3 = 10: the last section's point is kept by both
        EXPECT_EQ(rg(*ctx, 10, 10), 1.0f);
        if (earlier) {
            for (int r = 1; r <= ctx->RGNL.MR; ++r)
                for (int col = 1; col <= ctx->RGNL.MC; ++col) ASSERT_FLOAT_EQ(rg(*ctx, col, r), 1.0f);
        }
    }
}

// The earlier edition's limit is inclusive: in a 2 x 2 tiling of 30 x 30
// blocks overlapping by 10, block (1, 1) keeps a point at x = 20 or y = 20
// and drops one a quarter cell beyond. Either point lands near regional node
// (8, 4) ((20 - 1)/4 + 3 = 7.75, (5 - 1)/4 + 3 = 4) or (4, 8), which then has
// data (a quadrant code) or not. Block (2, 2) holds a point elsewhere.
struct OverlapCase {
    const char* name;
    float x, y;
    int c, r;       // regional node nearest to the point
    bool earlier_keeps;
};

const OverlapCase kOverlap[] = {
    {"x_on_limit_kept", 20.0f, 5.0f, 8, 4, true},
    {"x_beyond_limit_dropped", 20.25f, 5.0f, 8, 4, false},
    {"y_on_limit_kept", 5.0f, 20.0f, 4, 8, true},
    {"y_beyond_limit_dropped", 5.0f, 20.25f, 4, 8, false},
};

class EarlierOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(EarlierOverlap, LimitIsInclusive) {
    const OverlapCase& c = GetParam();
    const std::vector<Record> recs = {
        {0, 1, {c.x, c.y, 9.0f}}, {0, 0, {}}, {0, 0, {}}, {0, 1, {45.0f, 45.0f, 1.0f}}};
    for (bool earlier : {false, true}) {
        testutil::TempDir dir;
        Layout s{30, 30, 2, 2, 10};
        s.edition = earlier ? MincEdition::obsmerge() : MincEdition::current();
        auto ctx = make_ctx(dir, s, recs);
        ASSERT_EQ(run(*ctx, s.npb3), 0);
        const int code = ctx->IQD()[static_cast<std::size_t>((c.r - 1) * ctx->RGNL.MC + (c.c - 1))];
        const bool kept = !earlier || c.earlier_keeps;
        if (kept)
            EXPECT_GT(code, 0) << (earlier ? "earlier" : "current");
        else
            EXPECT_EQ(code, 0) << (earlier ? "earlier" : "current");
    }
}

INSTANTIATE_TEST_SUITE_P(Rejonl, EarlierOverlap, ::testing::ValuesIn(kOverlap),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rejonl, EarlierEditionKeepsOverlapPointsOfLastTier) {
    const std::vector<Record> recs = {{0, 1, {5.0f, 27.0f, 6.0f}}};
    testutil::TempDir dir;
    Layout s{30, 30, 1, 1, 10};
    s.edition = MincEdition::meshexport();
    auto ctx = make_ctx(dir, s, recs);
    ASSERT_EQ(run(*ctx, s.npb3), 0);
    // (27 - 1)/4 + 3 = 9.5 -> node 9 (half goes down); dropping it would leave no data
    EXPECT_FLOAT_EQ(rg(*ctx, 4, 9), 6.0f);
}

}  // namespace
