// IP data file: header variants, row layout of both editions, checked writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/runscope.hpp"
#include "survey/ipdatafile.hpp"
#include "survey/obsderive.hpp"
#include "testutil.hpp"

using survey::DataMode;

TEST(IpDataHeader, VariantsByInputsAndMode) {
    // The column titles that each header variant starts with, except the two-input Both variant,
    // whose lead has a narrower "n" column.
    const std::string lead = "        c1        c2        p1        p2     pltpt     depth     n";
    struct Case {
        int ninp;
        DataMode mode;
        std::string expected;
        std::size_t length;
    };
    // With four inputs there are ten value columns; with two or three, four columns of one kind.
    // Two inputs in Both mode give one rho and one phz column, and a single input gives one
    // column.
    const Case cases[] = {
        {4, DataMode::Res,
         "        c1        c2        p1        p2     pltpt     depth     n       rho(obs)     rho(model)     "
         "rho(%diff)         rho(Z)       phz(obs)     phz(model)     phz(%diff)         phz(Z)       rho(err)       "
         "phz(err)",
         216},
        {3, DataMode::Res, lead + "       rho(obs)     rho(model)     rho(%diff)         rho(Z)", 126},
        {2, DataMode::Res, lead + "       rho(obs)     rho(model)     rho(%diff)         rho(Z)", 126},
        {2, DataMode::IP, lead + "       phz(obs)     phz(model)     phz(%diff)         phz(Z)", 126},
        {2, DataMode::Both, "        c1        c2        p1        p2     pltpt     depth   n           rho           phz",
         92},
        {1, DataMode::Res, lead + "       rho", 76},
        {1, DataMode::IP, lead + "       phz", 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ninp) + " inputs");
        const std::string h = survey::ipdata_header(c.ninp, c.mode);
        EXPECT_EQ(h, c.expected);
        EXPECT_EQ(h.size(), c.length);
    }
}

TEST(IpDataRow, LayoutOfBothEditions) {
    struct Case {
        const char* what;
        survey::IpDataEdition ed;
        float c1, c2, p1, p2, pltpt, depth, n;
        std::vector<float> values;
        std::string expected;
    };
    // In the obsmerge edition n has one decimal in 6 characters and each value takes 15. In the
    // ipdgrids edition n has two decimals and each value takes 14. Depth is printed with no
    // decimals, so 37.5 comes out as "38.". The marker -99999 is printed like any other value.
    const std::vector<Case> cases = {
        {"one value", survey::OBSMERGE_EDITION, 0, 10, 30, 40, 20, 15, 2, {7.5398216f},
         "       0.0      10.0      30.0      40.0      20.0       15.   2.0    0.75398E+01"},
        {"missing value", survey::OBSMERGE_EDITION, 0, 10, 30, 40, 20, 15, 2, {7.5398216f, -99999.0f},
         "       0.0      10.0      30.0      40.0      20.0       15.   2.0    0.75398E+01   -0.99999E+05"},
        {"negative positions and rounding", survey::OBSMERGE_EDITION, -250.25f, -200, -150.04f, -100, -175.07f, 37.5f,
         -1.25f, {0.123456f, -1.5e-7f},
         "    -250.2    -200.0    -150.0    -100.0    -175.1       38.  -1.2    0.12346E+00   -0.15000E-06"},
        {"ipdgrids edition", survey::IPDGRIDS_EDITION, 0, 10, 30, 40, 20, 15, 2.5f, {1.0f, 12345.6f},
         "       0.0      10.0      30.0      40.0      20.0       15.  2.50   0.10000E+01   0.12346E+05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(survey::ipdata_row(c.ed, c.c1, c.c2, c.p1, c.p2, c.pltpt, c.depth, c.n, c.values), c.expected);
    }
}

TEST(IpDataRow, RowLengthsMatchTheHeaders) {
    struct Case {
        std::size_t nvalues;
        survey::IpDataEdition ed;
        std::size_t length;
    };
    // Worked widths: the positions, pltpt, depth and n take 66 characters, so an obsmerge row is
    // 66 + 15 per value (1 gives 81, 4 gives 126, 10 gives 216). An ipdgrids row is 66 + 14 per
    // value (10 gives 206).
    const Case cases[] = {
        {10, survey::OBSMERGE_EDITION, 216}, {4, survey::OBSMERGE_EDITION, 126}, {2, survey::OBSMERGE_EDITION, 96},
        {1, survey::OBSMERGE_EDITION, 81},   {10, survey::IPDGRIDS_EDITION, 206}, {12, survey::OBSMERGE_EDITION, 246},
    };
    for (const Case& c : cases) {
        const std::vector<float> v(c.nvalues, -99999.0f);
        EXPECT_EQ(survey::ipdata_row(c.ed, 1, 2, 3, 4, 5, 6, 7, v).size(), c.length) << c.nvalues << " values";
    }
}

TEST(IpDataFile, WritesHeaderAndRows) {
    testutil::TempDir dir;
    const std::string path = dir.file("out.dat");
    survey::IpDataFile f;
    ASSERT_TRUE(f.open(path));
    f.write_header("head");
    const float v[] = {1.0f};
    f.write_row(0, 10, 30, 40, 20, 15, 2, v);
    // The contents are checked only after close succeeds. The header and each row end with a
    // single newline.
    ASSERT_TRUE(f.close());
    EXPECT_EQ(testutil::read_file(path),
              "head\n       0.0      10.0      30.0      40.0      20.0       15.   2.0    0.10000E+01\n");
}

TEST(IpDataFile, LostWriteIsReported) {
    // A full disk: close() reports the loss, nothing of the file is left and
    // a file of its name stays as it was.
    testutil::TempDir dir;
    const std::string path = dir.file("out.dat");
    testutil::write_file(path, "earlier\n");
    // A 200-byte header plus 2000 rows of 216 characters and their newlines comes to about 434,000
    // bytes, far over the 20000-byte limit. The lambda returns 2 if open fails, 1 if close wrongly
    // succeeds, and 0 when the loss is reported.
    const int st = testutil::with_file_size_limit(20000, [&] {
        survey::IpDataFile f;
        if (!f.open(path)) return 2;
        f.write_header(std::string(200, 'x'));
        const std::vector<float> v(10, 1.0f);
        for (int i = 0; i < 2000; ++i) f.write_row(0, 10, 30, 40, 20, 15, 2, v);
        return f.close() ? 1 : 0;
    });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(testutil::read_file(path), "earlier\n");
    // Only the earlier file is in the folder, so no partly written file is left next to it.
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
}

TEST(IpDataFile, AnInputIsRefusedAndAnAbandonedFileLeavesNothing) {
    testutil::TempDir dir;
    const std::string path = dir.file("in.dat");
    testutil::write_file(path, "input\n");
    {
        plat::RunScope run;
        plat::register_input(path);
        survey::IpDataFile f;
        EXPECT_FALSE(f.open(path));
    }
    EXPECT_EQ(testutil::read_file(path), "input\n");
    survey::IpDataFile g;
    ASSERT_TRUE(g.open(path));
    g.write_header("head");
    // abandon after a written header leaves the existing file unchanged and leaves no other file
    // in the folder.
    g.abandon();
    EXPECT_EQ(testutil::read_file(path), "input\n");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"in.dat"});
}

TEST(IpDataFile, UncreatableFileIsReported) {
    testutil::TempDir dir;
    survey::IpDataFile f;
    // open returns false when the parent directory does not exist.
    EXPECT_FALSE(f.open(dir.file("no/such/dir/out.dat")));
}
