// Null fill (PLUGM, GRIDR): the filling of a line's null stretches, the
// windowed means, the lines along rows and columns, the mean of what is left,
// and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/curvmn.hpp"
#include "minc/null_value.hpp"

namespace {

using minctest::N;  // null value of these cases

// ------------------------------------------------------------------ PLUGM ---

struct FillLineCase {
    const char* name;
    int n;
    std::vector<float> in, out;
};

const FillLineCase kLines[] = {
    {"interior_gap_is_a_line", 4, {5, N, N, 8}, {5, 6, 7, 8}},
    {"both_ends_take_the_only_value", 3, {N, 2, N}, {2, 2, 2}},
    {"leading_trailing_and_gap", 7, {N, N, 3, N, N, 9, N}, {3, 3, 3, 5, 7, 9, 9}},
    {"two_gaps", 7, {1, N, 3, 3, N, N, 0}, {1, 2, 3, 3, 2, 1, 0}},
    {"all_null_unchanged", 3, {N, N, N}, {N, N, N}},
    {"no_null_unchanged", 3, {1, 7, -2}, {1, 7, -2}},
    {"single_value", 1, {4}, {4}},
    {"only_first_n_elements", 2, {N, 1, N}, {1, 1, N}},
};

class PlugLine : public ::testing::TestWithParam<FillLineCase> {};

TEST_P(PlugLine, FillsNullStretches) {
    const FillLineCase& c = GetParam();
    std::vector<float> z = c.in;
    PLUGM(c.n, z, N);
    ASSERT_EQ(z.size(), c.out.size());
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_FLOAT_EQ(z[k], c.out[k]) << "element " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Plugm, PlugLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Interior gaps are built by adding the step to the previous value, so the
// rounding of the steps accumulates: the line 0 .. 1 over ten cells ends at
// 0.9000001 (float32 sums worked with NumPy), not at the nearest float to 0.9.
TEST(Plugm, GapIsBuiltByRepeatedAddition) {
    std::vector<float> z(11, N);
    z[0] = 0.0f;
    z[10] = 1.0f;
    PLUGM(11, z, N);
    const float want[11] = {0.0f,
                            0.10000000149011612f,
                            0.20000000298023224f,
                            0.30000001192092896f,
                            0.4000000059604645f,
                            0.5f,
                            0.6000000238418579f,
                            0.7000000476837158f,
                            0.8000000715255737f,
                            0.9000000953674316f,
                            1.0f};
    for (int k = 0; k < 11; ++k) EXPECT_EQ(z[static_cast<std::size_t>(k)], want[k]) << "element " << k + 1;
}

// ------------------------------------------------------------------ GRIDR ---

struct Array {
    int nc, nr;
    std::vector<float> z;
    Array(int c, int r, float v) : nc(c), nr(r), z(static_cast<std::size_t>(c * r), v) {}
    float& operator()(int i, int j) { return z[static_cast<std::size_t>((j - 1) * nc + (i - 1))]; }
};

TEST(Gridr, NoNullReturnsAtOnce) {
    Array a(10, 10, 1.0f);
    a(3, 4) = 2.0f;
    const auto before = a.z;
    std::vector<float> wz(10);
    int ierr = 99;
    GRIDR(10, 10, a.z, wz, N, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(a.z, before);
}

TEST(Gridr, AllNullReturns1010Unchanged) {
    Array a(12, 9, N);
    std::vector<float> wz(9);
    int ierr = 0;
    GRIDR(12, 9, a.z, wz, N, ierr);
    EXPECT_EQ(ierr, -1010);
    for (float v : a.z) ASSERT_EQ(v, N);
}

TEST(Gridr, OnlyValueAtFirstNodeFillsEverything) {
    Array a(12, 13, N);
    a(1, 1) = 3.25f;
    std::vector<float> wz(13);
    int ierr = 1;
    GRIDR(12, 13, a.z, wz, N, ierr);
    EXPECT_EQ(ierr, 0);
    for (float v : a.z) ASSERT_EQ(v, 3.25f);
}

// 9 x 9: one sub-lattice node (5, 5). Its 3 x 3 window holds 2 and 4.
// Then row 5 and every column are filled by straight lines.
TEST(Gridr, ThreeByThreeWindowThenLines) {
    Array a(9, 9, N);
    a(4, 4) = 2.0f;
    a(6, 6) = 4.0f;
    a(2, 2) = 100.0f;
    std::vector<float> wz(9);
    int ierr = 1;
    GRIDR(9, 9, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    struct { int i, j; float v; } expect[] = {
        {5, 5, 3.0f},                       // mean of the 3 x 3 window
        {1, 1, 3.0f}, {9, 9, 3.0f},         // columns with only row 5's value
        {2, 1, 100.0f}, {2, 2, 100.0f},     // column 2: 100 at row 2, 3 at row 5
        {2, 3, 100.0f - 97.0f / 3.0f}, {2, 4, 100.0f - 2 * 97.0f / 3.0f}, {2, 9, 3.0f},
        {4, 1, 2.0f}, {4, 4, 2.0f}, {4, 5, 3.0f}, {4, 9, 3.0f},
        {6, 1, 3.0f}, {6, 5, 3.0f}, {6, 6, 4.0f}, {6, 9, 4.0f},
    };
    for (const auto& e : expect) EXPECT_NEAR(a(e.i, e.j), e.v, 2e-5) << e.i << "," << e.j;
}

// 9 x 9 with data only outside the 3 x 3 window: the 7 x 7 pass assigns it.
TEST(Gridr, SevenBySevenWindowSecondPass) {
    Array a(9, 9, N);
    a(2, 2) = 100.0f;
    a(8, 8) = 10.0f;
    std::vector<float> wz(9);
    int ierr = 1;
    GRIDR(9, 9, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(a(5, 5), 55.0f);
    EXPECT_FLOAT_EQ(a(1, 5), 55.0f);   // row 5 filled from (5,5)
    EXPECT_FLOAT_EQ(a(2, 1), 100.0f);  // column 2 leads with its first value
    EXPECT_FLOAT_EQ(a(8, 9), 10.0f);   // column 8 trails with its last value
}

// 17 x 17 (two passes allowed beyond the first): data only in row 1, beyond
// the 3 x 3 and 7 x 7 windows, so the 9 x 9 pass assigns the sub-lattice in
// storage order, each mean seeing the ones stored before it.
TEST(Gridr, NineByNineWindowPropagatesWithinPass) {
    Array a(17, 17, N);
    a(1, 1) = 8.0f;
    a(17, 1) = 20.0f;
    std::vector<float> wz(17);
    int ierr = 1;
    GRIDR(17, 17, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    const float s99 = (8.0f + 8.0f + 14.0f + 8.0f) / 4.0f;           // 9.5
    const float s139 = (8.0f + 14.0f + s99) / 3.0f;                  // 10.5
    const float s513 = (8.0f + s99) / 2.0f;                          // 8.75
    const float s913 = (8.0f + s99 + s139 + s513) / 4.0f;            // 9.1875
    const float s1313 = (s99 + s139 + s913) / 3.0f;
    struct { int i, j; float v; } expect[] = {
        {5, 5, 8.0f}, {9, 5, 8.0f}, {13, 5, 14.0f}, {5, 9, 8.0f}, {9, 9, s99},
        {13, 9, s139}, {5, 13, s513}, {9, 13, s913}, {13, 13, s1313},
        {11, 5, 11.0f},                  // row 5 between 8 at 9 and 14 at 13
        {1, 11, 8.375f},                 // column 1: 8 at row 9, 8.75 at row 13
        {17, 3, 17.0f},                  // column 17: 20 at row 1, 14 at row 5
        {17, 17, s1313},                 // trailing value of column 17
    };
    for (const auto& e : expect) EXPECT_NEAR(a(e.i, e.j), e.v, 2e-5) << e.i << "," << e.j;
}

// 8 x 20: no window passes (fewer than 9 columns), no data in rows 5, 9, 13,
// 17; columns 2 and 7 fill from their one value, the rest take the mean.
TEST(Gridr, NarrowArrayFillsColumnsThenMean) {
    Array a(8, 20, N);
    a(2, 3) = 4.0f;
    a(7, 18) = 10.0f;
    std::vector<float> wz(20);
    int ierr = 1;
    GRIDR(8, 20, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 8; ++i) {
            const float want = i == 2 ? 4.0f : i == 7 ? 10.0f : 7.0f;
            ASSERT_FLOAT_EQ(a(i, j), want) << i << "," << j;
        }
}

// The row fill takes rows 5, 9, ... up to and including the last row: in a
// 9 x 9 array whose only values lie in row 9 (out of reach of the windows of
// node (5, 5)), row 9 becomes a line and every column copies its value.
TEST(Gridr, LastRowIsFilledAsALine) {
    Array a(9, 9, N);
    a(1, 9) = 1.0f;
    a(9, 9) = 9.0f;
    std::vector<float> wz(9);
    int ierr = 1;
    GRIDR(9, 9, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) ASSERT_FLOAT_EQ(a(i, j), static_cast<float>(i)) << i << "," << j;
}

// The pass limit comes from the longer side: 17 x 9 allows 17/8 = 2 passes
// beyond the first, so a 9 x 9 pass runs after the 3 x 3 and 7 x 7 ones.
// It assigns the sub-lattice in storage order: (5,5) sees only 2 at (1,9),
// (9,5) sees (5,5), (13,5) sees (9,5) and 10 at (17,1), giving 2, 2, 6.
// Row 5 is then a line through them, row 9 takes its one value 2, and every
// column is a line through its values (column 17: 10, 6 and 2 at rows 1, 5
// and 9).
TEST(Gridr, PassLimitFromLongerSide) {
    Array a(17, 9, N);
    a(17, 1) = 10.0f;
    a(1, 9) = 2.0f;
    std::vector<float> wz(9);
    int ierr = 1;
    GRIDR(17, 9, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    struct { int i, j; float v; } expect[] = {
        {5, 5, 2.0f}, {9, 5, 2.0f}, {13, 5, 6.0f}, {11, 5, 4.0f}, {16, 5, 6.0f},
        {1, 1, 2.0f}, {11, 1, 4.0f}, {11, 7, 3.0f}, {11, 9, 2.0f}, {13, 9, 2.0f},
        {17, 2, 9.0f}, {17, 3, 8.0f}, {17, 4, 7.0f}, {17, 7, 4.0f}, {17, 9, 2.0f},
    };
    for (const auto& e : expect) EXPECT_FLOAT_EQ(a(e.i, e.j), e.v) << e.i << "," << e.j;
}

TEST(Gridr, ShortWorkColumnStillFills) {
    Array a(8, 20, N);
    a(3, 11) = 5.0f;
    std::vector<float> wz(4);
    int ierr = 1;
    GRIDR(8, 20, a.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    for (float v : a.z) ASSERT_EQ(v, 5.0f);
}

TEST(Gridr, ArrayShorterThanCountIsRefused) {
    std::vector<float> z(10 * 10 - 1, N);
    std::vector<float> wz(10);
    int ierr = 0;
    GRIDR(10, 10, z, wz, N, ierr);
    EXPECT_EQ(ierr, minc_status::BAD_ARGS);
}

}  // namespace
