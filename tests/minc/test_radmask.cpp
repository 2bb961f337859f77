// Search-radius masking on small masks worked out by hand: isolated data
// flags cleared, nodes within the window of data marked 2, the statuses for
// unfit buffers and windows, and a mask row that cannot be read (status 1,
// the rows not yet reached left as they were).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "minc/radmask.hpp"
#include "minc/workfiles.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

constexpr int MASK_NC = 15, MASK_NR = 15;

struct Node {
    int row, col;  // 1-based, row 1 at the bottom
};

using Flags = std::vector<std::vector<int>>;  // [row][col], 1-based

Flags empty_flags() { return Flags(MASK_NR + 1, std::vector<int>(MASK_NC + 1, 0)); }

// Writes the mask file: header, then rows 1 .. last_row (a file cut short
// when last_row < MASK_NR).
void write_mask(MincContext& C, plat::ByteFile& m, const Flags& f, int last_row = MASK_NR) {
    C.IORECL.IMLEN = std::max(MASK_NC + 1, 30);
    std::int32_t head[7] = {MASK_NC, MASK_NR, 1, 0, 0, 0, 0};
    ASSERT_TRUE(m.write_all(head, sizeof head));
    std::vector<std::int32_t> row(MASK_NC);
    for (int r = 1; r <= last_row; ++r) {
        for (int c = 1; c <= MASK_NC; ++c) row[static_cast<std::size_t>(c - 1)] = f[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        int st = -9;
        ROWDA(C, m.fd(), MASK_NC, row, 0, r, st);
        ASSERT_EQ(st, 0);
    }
}

Flags read_mask(MincContext& C, plat::ByteFile& m, int last_row = MASK_NR) {
    Flags f = empty_flags();
    std::vector<std::int32_t> row(MASK_NC);
    for (int r = 1; r <= last_row; ++r) {
        int st = -9;
        ROWDA(C, m.fd(), MASK_NC, row, 1, r, st);
        EXPECT_EQ(st, 0) << r;
        for (int c = 1; c <= MASK_NC; ++c) f[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(c - 1)];
    }
    return f;
}

struct Buffers {
    std::vector<std::int32_t> msum, mout, mbuff;
    explicit Buffers(int iwind)
        : msum(MASK_NC), mout(MASK_NC), mbuff(static_cast<std::size_t>(std::max(iwind, 1)) * MASK_NC) {}
};

struct MaskCase {
    const char* name;
    std::vector<Node> data;
    int iwind;
    std::vector<Node> kept;  // data flags left by RADREM
    int mark_rows[2], mark_cols[2];  // box of the nodes RADMSK marks 2 (empty when lo > hi)
};

const MaskCase kMaskCases[] = {
    // IWIND 5: IHW 2.
    {"single_node_is_cleared_and_marks_nothing", {{8, 8}}, 5, {}, {1, 0}, {1, 0}},
    {"two_nodes_ihw_apart_survive_and_mark_their_windows", {{8, 6}, {8, 8}}, 5, {{8, 6}, {8, 8}}, {6, 10}, {4, 10}},
    {"two_nodes_ihw_plus_one_apart_are_both_cleared", {{8, 6}, {8, 9}}, 5, {}, {1, 0}, {1, 0}},
    // IWIND 6 gives the same 5 x 5 window as 5.
    {"even_window_argument_rounds_down", {{8, 6}, {8, 8}}, 6, {{8, 6}, {8, 8}}, {6, 10}, {4, 10}},
    // IWIND 3: the 3 x 3 window.
    {"three_by_three_window", {{8, 7}, {8, 8}}, 3, {{8, 7}, {8, 8}}, {7, 9}, {6, 9}},
};

class RadiusMasking : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RadiusMasking, RemovesIsolatedFlagsThenMarksTheirWindows) {
    const MaskCase& c = GetParam();
    testutil::TempDir dir;
    MincContext C;
    plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
    Flags f = empty_flags();
    for (const Node& n : c.data) f[static_cast<std::size_t>(n.row)][static_cast<std::size_t>(n.col)] = 1;
    write_mask(C, m, f);
    Buffers b(c.iwind);
    int ierr = -9;
    RADREM(C, 1, m.fd(), MASK_NC, c.iwind, b.msum, b.mout, b.mbuff, ierr);
    ASSERT_EQ(ierr, 0);
    Flags want = empty_flags();
    for (const Node& n : c.kept) want[static_cast<std::size_t>(n.row)][static_cast<std::size_t>(n.col)] = 1;
    EXPECT_EQ(read_mask(C, m), want) << "after RADREM";
    ierr = -9;
    RADMSK(C, 1, m.fd(), MASK_NC, c.iwind, b.msum, b.mout, b.mbuff, ierr);
    ASSERT_EQ(ierr, 0);
    for (int r = c.mark_rows[0]; r <= c.mark_rows[1]; ++r)
        for (int col = c.mark_cols[0]; col <= c.mark_cols[1]; ++col) {
            int& w = want[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
            if (w == 0) w = 2;
        }
    EXPECT_EQ(read_mask(C, m), want) << "after RADMSK";
}

INSTANTIATE_TEST_SUITE_P(Radmask, RadiusMasking, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RadiusMasking, MinimumCountIsLimitedToTheWindow) {
    // A 3 x 3 block of data nodes; with NP above 9 (IWINDW squared for IWIND
    // 3) the count is 9, so only a node whose window holds the whole block
    // is marked: the block's centre is a data node, so nothing is marked.
    // With NP 0 the count is 1 and every neighbour of the block is marked.
    struct Row {
        int np;
        int marked;
    } rows[] = {{100, 0}, {9, 0}, {0, 16}, {1, 16}};
    for (const auto& r : rows) {
        testutil::TempDir dir;
        MincContext C;
        plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
        Flags f = empty_flags();
        for (int row = 7; row <= 9; ++row)
            for (int col = 7; col <= 9; ++col) f[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = 1;
        write_mask(C, m, f);
        Buffers b(3);
        int ierr = -9;
        RADMSK(C, r.np, m.fd(), MASK_NC, 3, b.msum, b.mout, b.mbuff, ierr);
        ASSERT_EQ(ierr, 0);
        int marked = 0;
        for (const auto& row : read_mask(C, m))
            for (int v : row) marked += v == 2;
        EXPECT_EQ(marked, r.marked) << "NP " << r.np;
    }
}

TEST(RadiusMasking, UnfitBuffersAndWindowsAreRefused) {
    struct Row {
        const char* what;
        int ncol, iwind, want;
    } rows[] = {
        {"row buffer shorter than a mask row", MASK_NC - 1, 5, -1013},
        {"window argument 2", MASK_NC, 2, -1014},
        {"window argument 1", MASK_NC, 1, -1014},
    };
    for (const auto& r : rows) {
        testutil::TempDir dir;
        MincContext C;
        plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
        Flags f = empty_flags();
        f[8][8] = 1;
        write_mask(C, m, f);
        Buffers b(r.iwind);
        int ierr = 0;
        RADREM(C, 1, m.fd(), r.ncol, r.iwind, b.msum, b.mout, b.mbuff, ierr);
        EXPECT_EQ(ierr, r.want) << r.what;
        EXPECT_EQ(read_mask(C, m), f) << r.what;
    }
}

TEST(RadiusMasking, UnreadableRowEndsWithStatus1AndLeavesLaterRows) {
    // Rows 10 .. 15 are missing from the file. With IWIND 5 the scan holds
    // rows JROW-2 .. JROW+2; after row 7 it reads row 10 to move the window,
    // which fails: rows 3 .. 7 have been processed, rows 8 and 9 are left as
    // they were.
    for (const bool remove : {true, false}) {
        testutil::TempDir dir;
        MincContext C;
        plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
        Flags f = empty_flags();
        f[5][8] = 1;  // isolated, in a processed row
        f[8][4] = 1;  // isolated, in a row not reached
        write_mask(C, m, f, 9);
        Buffers b(5);
        int ierr = -9;
        if (remove)
            RADREM(C, 1, m.fd(), MASK_NC, 5, b.msum, b.mout, b.mbuff, ierr);
        else
            RADMSK(C, 1, m.fd(), MASK_NC, 5, b.msum, b.mout, b.mbuff, ierr);
        EXPECT_EQ(ierr, 1) << remove;
        const Flags got = read_mask(C, m, 9);
        if (remove) {
            EXPECT_EQ(got[5][8], 0);
            EXPECT_EQ(got[8][4], 1);
        } else {
            // Marked around the first node in rows 3 .. 7 only.
            EXPECT_EQ(got[3][6], 2);
            EXPECT_EQ(got[7][10], 2);
            EXPECT_EQ(got[6][4], 2);   // within the second node's window, row 6 processed
            EXPECT_EQ(got[8][5], 0);   // row 8 not reached
            EXPECT_EQ(got[9][8], 0);
        }
    }
}

}  // namespace
