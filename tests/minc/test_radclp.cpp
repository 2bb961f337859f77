// Radial clipping on small masks whose outcome is worked out by hand: the
// kept nodes are those inside both their row's and their column's extent,
// widened by one node.
#include <gtest/gtest.h>

#include <vector>

#include "minc/radclp.hpp"
#include "minc/workfiles.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

constexpr int CLIP_NC = 30, CLIP_NR = 30, IHW = 3, IWIND = 7;

struct Box {
    int r0, r1, c0, c1;  // inclusive, 1-based
    bool has(int r, int c) const { return r >= r0 && r <= r1 && c >= c0 && c <= c1; }
};

// Mask of CLIP_NC x CLIP_NR with every interior node (outside the IHW margin) marked 2
// and the data boxes marked 1; RADCLP runs on it and the flags come back.
std::vector<std::vector<int>> clip(const std::vector<Box>& data, const MincEdition& ed = MincEdition::current()) {
    testutil::TempDir dir;
    MincContext C;
    C.edition = ed;
    C.IORECL.IMLEN = CLIP_NC + 1;
    plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
    std::int32_t head[7] = {CLIP_NC, CLIP_NR, 1, 0, 0, 0, 0};
    EXPECT_TRUE(m.write_all(head, sizeof head));
    std::vector<std::int32_t> row(CLIP_NC);
    int st = 0;
    for (int r = 1; r <= CLIP_NR; ++r) {
        for (int c = 1; c <= CLIP_NC; ++c) {
            int f = (r > IHW && r <= CLIP_NR - IHW && c > IHW && c <= CLIP_NC - IHW) ? 2 : 0;
            for (const auto& b : data)
                if (b.has(r, c)) f = 1;
            row[static_cast<std::size_t>(c - 1)] = f;
        }
        ROWDA(C, m.fd(), CLIP_NC, row, 0, r, st);
    }
    const int maxbuf = 2 * (CLIP_NC + CLIP_NR);
    std::vector<std::int32_t> mout(CLIP_NC), lr(2 * CLIP_NR), ud(2 * CLIP_NC), mb(2 * maxbuf);
    int ierr = -9;
    RADCLP(C, m.fd(), CLIP_NC, CLIP_NR, IWIND, maxbuf, mout, lr, ud, mb, 0.0f, 0.0f, 1.0f, ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<std::vector<int>> out(CLIP_NR + 1, std::vector<int>(CLIP_NC + 1, 0));
    for (int r = 1; r <= CLIP_NR; ++r) {
        ROWDA(C, m.fd(), CLIP_NC, row, 1, r, st);
        for (int c = 1; c <= CLIP_NC; ++c) out[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(c - 1)];
    }
    return out;
}

// Nodes that keep a non-zero flag must be exactly those in the boxes.
void expect_kept(const std::vector<std::vector<int>>& m, const std::vector<Box>& kept, const char* what) {
    int wrong = 0;
    for (int r = 1; r <= CLIP_NR; ++r)
        for (int c = 1; c <= CLIP_NC; ++c) {
            bool want = false;
            for (const auto& b : kept) want = want || b.has(r, c);
            // Interior nodes start non-zero, so "kept" means non-zero after clipping.
            const bool interior = r > IHW && r <= CLIP_NR - IHW && c > IHW && c <= CLIP_NC - IHW;
            if (interior && (m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 0) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(Radclp, NoDataFlagClearsTheWholeGrid) {
    expect_kept(clip({}), {}, "no data");
}

TEST(Radclp, RectangleKeepsOneNodeBeyondItsEdges) {
    expect_kept(clip({{12, 16, 10, 18}}), {{11, 17, 9, 19}}, "rectangle");
    // Even counts of rows and columns: every data node, not only every second
    // one of a run, extends the extents, so the fringe is kept on all sides.
    expect_kept(clip({{12, 17, 10, 19}}), {{11, 18, 9, 20}}, "even rectangle");
}

TEST(Radclp, ClustersFartherApartThanTheHalfWindowAreSeparated) {
    // The columns between the clusters lose their extents, although every
    // node between them was marked.
    expect_kept(clip({{10, 14, 5, 7}, {10, 14, 22, 24}}), {{9, 15, 4, 8}, {9, 15, 21, 25}}, "two clusters");
}

TEST(Radclp, DentNarrowerThanTheHalfWindowIsStraightened) {
    // A rectangle with a notch three columns wide and three rows deep in its
    // bottom edge: the spreading leaves only the middle column short, and the
    // straightening moves its outline point down onto the chord of its
    // neighbours, so the notch's marked nodes are kept.
    expect_kept(clip({{10, 20, 8, 13}, {10, 20, 17, 22}, {13, 20, 14, 16}}), {{9, 21, 7, 23}}, "notch");
}

TEST(Radclp, SingleColumnSpreadsToItsNeighbourColumns) {
    expect_kept(clip({{10, 20, 15, 15}}), {{9, 21, 14, 16}}, "single column");
}

TEST(Radclp, SingleColumnWithoutSpreadingLeavesTheMaskAsMarked) {
    // Without spreading the bottom side has a single point: nothing is clipped.
    const auto m = clip({{10, 20, 15, 15}}, MincEdition::ipdgrids());
    expect_kept(m, {{IHW + 1, CLIP_NR - IHW, IHW + 1, CLIP_NC - IHW}}, "ipdgrids single column");
}

TEST(Radclp, TooSmallOutlineBufferIsRefusedWithoutChange) {
    testutil::TempDir dir;
    MincContext C;
    C.IORECL.IMLEN = CLIP_NC + 1;
    plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
    std::int32_t head[7] = {CLIP_NC, CLIP_NR, 1, 0, 0, 0, 0};
    ASSERT_TRUE(m.write_all(head, sizeof head));
    std::vector<std::int32_t> mout(CLIP_NC), lr(2 * CLIP_NR), ud(2 * CLIP_NC), mb(20);
    int ierr = 0;
    RADCLP(C, m.fd(), CLIP_NC, CLIP_NR, IWIND, 10, mout, lr, ud, mb, 0.0f, 0.0f, 1.0f, ierr);
    EXPECT_EQ(ierr, minc_status::BAD_ARGS);
}

}  // namespace
