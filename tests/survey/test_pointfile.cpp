// The gridder's point file and the frame of the pseudosection grids.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/file.hpp"
#include "survey/pointfile.hpp"
#include "survey/pseudoframe.hpp"
#include "testutil.hpp"

// Records are x, y and the channel values as raw native floats with no header, so two records of
// two values read back as 8 floats, 32 bytes, in the order written. The unique name is the base
// plus a four-digit counter from 0000 and .tmp.
TEST(PointFile, RecordsOfRawSinglePrecisionValues) {
    testutil::TempDir dir;
    std::string path;
    survey::PointFile p;
    ASSERT_TRUE(p.create_unique(dir.file("tmpdat"), path));
    EXPECT_EQ(path, dir.file("tmpdat0000.tmp"));
    const float a[] = {7.5f, -99999.0f};
    const float b[] = {1.25f, 2.0f};
    p.write(20.0f, -15.0f, a);
    p.write(25.0f, -20.0f, b);
    ASSERT_TRUE(p.close());
    const std::string bytes = testutil::read_file(path);
    ASSERT_EQ(bytes.size(), 8u * sizeof(float));
    std::vector<float> got(8);
    std::memcpy(got.data(), bytes.data(), bytes.size());
    EXPECT_EQ(got, (std::vector<float>{20.0f, -15.0f, 7.5f, -99999.0f, 25.0f, -20.0f, 1.25f, 2.0f}));
}

// A second file from the same base, made while the first is still open, takes the counter 0001. A
// file with no records is empty, and one record of one value is 3 floats, 12 bytes.
TEST(PointFile, UniqueNamesForRunsInOneDirectory) {
    testutil::TempDir dir;
    const std::string base = dir.file("~tmpdat");
    survey::PointFile a, b;
    std::string pa, pb;
    ASSERT_TRUE(a.create_unique(base, pa));
    ASSERT_TRUE(b.create_unique(base, pb));
    EXPECT_EQ(pa, base + "0000.tmp");
    EXPECT_EQ(pb, base + "0001.tmp");
    const float v[] = {3.5f};
    b.write(1.0f, 2.0f, v);
    ASSERT_TRUE(a.close());
    ASSERT_TRUE(b.close());
    EXPECT_EQ(testutil::read_file(pa).size(), 0u);
    EXPECT_EQ(testutil::read_file(pb).size(), 12u);
    survey::PointFile bad;
    std::string pbad = "x";
    // With the directory missing, create_unique fails and empties the name it was given, here "x".
    EXPECT_FALSE(bad.create_unique(dir.file("no/dir/~tmpdat"), pbad));
    EXPECT_EQ(pbad, "");
}

TEST(PointFile, FailuresReported) {
    testutil::TempDir dir;
    survey::PointFile bad;
    EXPECT_FALSE(bad.create(dir.file("no/dir/tmpdat.tmp")));
    // A full disk: a write past the limit is reported, by ok() or close().
    const int lost = testutil::with_file_size_limit(1000, [&] {
        survey::PointFile full;
        std::string path;
        if (!full.create_unique(dir.file("tmpdat"), path)) return 2;
        const float v[] = {1.0f, 2.0f, 3.0f};
        // 200 records of 5 floats are 4000 bytes, well past the 1000-byte limit.
        for (int i = 0; i < 200; ++i) full.write(0, 0, v);
        // The result is 0 only when ok() is false and close() also fails; 2 marks a file that
        // could not be made.
        return full.ok() || full.close() ? 1 : 0;
    });
    EXPECT_EQ(lost, 0);
}

TEST(PointFile, OnlyAReservedWorkFileIsOpenedByName) {
    // create() never makes a file of a fixed name, nor writes through a
    // link or into anything but a plain file; a reserved file is emptied.
    testutil::TempDir dir;
    survey::PointFile p;
    // No file of that name exists, so create refuses it and makes none.
    EXPECT_FALSE(p.create(dir.file("tmpdat.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmpdat.tmp")));
    testutil::write_file(dir.file("mine.txt"), "mine\n");
    std::filesystem::create_symlink("mine.txt", dir.file("link.tmp"));
    // A link is refused and the file it points to keeps its content; a directory is refused too.
    EXPECT_FALSE(p.create(dir.file("link.tmp")));
    EXPECT_EQ(testutil::read_file(dir.file("mine.txt")), "mine\n");
    EXPECT_FALSE(p.create(dir.path().string()));
    testutil::write_file(dir.file("reserved.tmp"), "old content");
    // An existing plain file is truncated: after one record it holds 12 bytes, not the 11 old ones
    // plus 12.
    ASSERT_TRUE(p.create(dir.file("reserved.tmp")));
    const float v[] = {1.0f};
    p.write(2.0f, 3.0f, v);
    ASSERT_TRUE(p.close());
    EXPECT_EQ(testutil::read_file(dir.file("reserved.tmp")).size(), 12u);
}

// Values snap to the multiple of the cell at or below them and at or above them. 12.3 with a cell
// of 2 gives 12 and 14, -12.3 with 1 gives -13 and -12, and -15 or 0 stay as they are.
TEST(GridFrame, WidenToWholeCells) {
    struct Case {
        float v, cell, down, up;
    };
    const Case cases[] = {
        {12.3f, 1.0f, 12.0f, 13.0f}, {87.6f, 1.0f, 87.0f, 88.0f}, {-12.3f, 1.0f, -13.0f, -12.0f},
        {-15.0f, 1.0f, -15.0f, -15.0f}, {12.3f, 2.0f, 12.0f, 14.0f}, {0.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(survey::widen_down(c.v, c.cell), c.down) << c.v << " / " << c.cell;
        EXPECT_FLOAT_EQ(survey::widen_up(c.v, c.cell), c.up) << c.v << " / " << c.cell;
    }
}

// Both ends count: (88 - 12) / 2 + 1 = 39. A hi inside a cell rounds up, so 87.5 still gives 39;
// equal ends give 1 and a zero cell gives 0.
TEST(GridFrame, NodeCounts) {
    struct Case {
        float lo, hi, cell;
        long long n;
    };
    const Case cases[] = {
        {12.0f, 88.0f, 1.0f, 77}, {12.0f, 88.0f, 2.0f, 39}, {12.0f, 87.5f, 2.0f, 39},
        {-13.0f, -12.0f, 1.0f, 2}, {5.0f, 5.0f, 1.0f, 1},   {0.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(survey::node_count(c.lo, c.hi, c.cell), c.n) << c.lo << ".." << c.hi;
}

// A lone negative point sets XMAX and YMAX itself, and the depth extents hold in either arrival
// order.
TEST(GridFrame, ExtentsStartFromTheFirstPoint) {
    // Points beyond 1.0E7 on one side: no extent is left at a start value.
    survey::FrameExtents e;
    EXPECT_TRUE(e.empty());
    e.add(2.0e7f, 3.0e7f, 50.0f);
    e.add(2.5e7f, 3.5e7f, 20.0f);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.XMIN, 2.0e7f);
    EXPECT_EQ(e.XMAX, 2.5e7f);
    EXPECT_EQ(e.YMIN, 3.0e7f);
    EXPECT_EQ(e.YMAX, 3.5e7f);
    EXPECT_EQ(e.DPMIN, 20.0f);
    EXPECT_EQ(e.DPMAX, 50.0f);
    survey::FrameExtents neg;
    neg.add(-3.0e7f, -2.0e7f, 10.0f);
    EXPECT_EQ(neg.XMAX, -3.0e7f);
    EXPECT_EQ(neg.YMAX, -2.0e7f);
}

TEST(GridFrame, FrameOverGivenCellsAndRadius) {
    // Extents 100..205 and -30..-10 with cells of 1 (and 0.5 in depth).
    survey::FrameExtents e;
    e.add(100.0f, -10.0f, 10.0f);
    e.add(205.0f, -30.0f, 10.0f);
    // The given cells are kept: 100..205 at 1 is 106 columns, and -30..-10 at 0.5 is 20 / 0.5 + 1
    // = 41 rows. At 2.5 the same columns give 105 / 2.5 + 1 = 43.
    const survey::GridFrame g = survey::frame_over(e, 1.0f, 0.5f, 10.0f);
    EXPECT_EQ(g.XMIN, 100.0f);
    EXPECT_EQ(g.XMAX, 205.0f);
    EXPECT_EQ(g.NC, 106);
    EXPECT_EQ(g.NR, 41);
    EXPECT_EQ(g.RADIUS, 10.0f);
    EXPECT_EQ(survey::node_count(g.XMIN, g.XMAX, 2.5f), 43);
}

TEST(GridFrame, CellsAndRadiusFromSpacings) {
    survey::FrameExtents e;
    e.add(12.3f, -15.0f, 10.0f);
    e.add(87.6f, -45.0f, 40.0f);
    e.add(50.0f, -30.0f, 20.0f);
    // Spacings of 10 to 40 give cells of 1 and a radius of 60. 12.3..87.6 widens to 12..88 for 77
    // columns, and -45..-15 gives 31 rows.
    const survey::GridFrame g = survey::grid_frame(e, false);
    EXPECT_FLOAT_EQ(g.DELX, 1.0f);
    EXPECT_FLOAT_EQ(g.DELY, 1.0f);
    EXPECT_FLOAT_EQ(g.RADIUS, 60.0f);
    EXPECT_FLOAT_EQ(g.XMIN, 12.0f);
    EXPECT_FLOAT_EQ(g.XMAX, 88.0f);
    EXPECT_EQ(g.NC, 77);
    EXPECT_FLOAT_EQ(g.YMIN, -45.0f);
    EXPECT_FLOAT_EQ(g.YMAX, -15.0f);
    EXPECT_EQ(g.NR, 31);
    // The true flag gives a depth cell of 0.5, so 30 / 0.5 + 1 = 61 rows.
    const survey::GridFrame ge = survey::grid_frame(e, true);
    EXPECT_FLOAT_EQ(ge.DELY, 0.5f);
    EXPECT_EQ(ge.NR, 61);
}
