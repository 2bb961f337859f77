// ipmtrans's pieces: the model line layout, the log transform with its
// whole-number shift, the chargeability merge, the data-file names and the
// merged data line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipmtrans/lib/modeltransform.hpp"

using survey::IpdReading;
using survey::IpmRow;

namespace {

// Values fill the columns from 1 in order, and the rest keep the row's defaults.
IpmRow row_of(std::initializer_list<float> v) {
    IpmRow r;
    int c = 1;
    for (float x : v) r(c++) = x;
    return r;
}

}  // namespace

TEST(ModelTransform, ModelLineLayout) {
    const IpmRow r = row_of({1234.56f, 651234.5f, 7123456.7f, -12.345f, 1.25f, -0.5f, 105.123f, 2.5f, 33.333f, 1.04f,
                             2.5f, 4.25f, 10.001f, 0.875f});
    const std::string line = ipmtrans::ipm_model_line(r);
    EXPECT_EQ(line,
              "    1234.6  651234.5 7123456.5    -12.35  1.2 -0.5    105.12  2.5     33.33  1.0      2.50      4.25"
              "     10.00      0.88");
    EXPECT_EQ(line.size(), 120u);
}

// Column 11 becomes its log10, raised by the smallest whole number that makes the lowest log at
// least 0, so logs of -0.301 and 3.301 are both raised by 1.
TEST(ModelTransform, LogTransformShift) {
    struct Case {
        std::vector<float> res;
        std::vector<const char*> written;  // column 11 as F10.2
    };
    const Case cases[] = {
        {{0.5f, 2000.0f}, {"      0.70", "      4.30"}},  // logs -0.301 and 3.301, shift by 1
        {{10.0f, 1.0f}, {"      1.00", "      0.00"}},    // no shift
        {{0.001f, 0.05f}, {"      0.00", "      1.70"}},  // -3 is whole: shift 3
        {{0.0009f}, {"      0.95"}},                    // -3.046: shift 4
    };
    for (const Case& c : cases) {
        std::vector<IpmRow> rows;
        for (float v : c.res) rows.push_back(row_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, v}));
        std::size_t bad = 99;
        ASSERT_TRUE(ipmtrans::log_transform(rows, bad));
        for (std::size_t k = 0; k < rows.size(); ++k)
            EXPECT_EQ(ipmtrans::ipm_model_line(rows[k]).substr(80, 10), c.written[k]) << c.res[k];
    }
    std::vector<IpmRow> rows{row_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}), row_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                             row_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1})};
    std::size_t bad = 99;
    // The zero in the second row is reported by its index, 1, and the whole transform is refused,
    // so not even the first row is changed.
    EXPECT_FALSE(ipmtrans::log_transform(rows, bad));
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(rows[0](11), 5.0f);  // untouched
}

TEST(ModelTransform, MergeTakesTheFourChargeabilityColumns) {
    std::vector<IpmRow> rows{row_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})};
    const std::vector<IpmRow> chg{row_of({-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14})};
    ipmtrans::merge_chargeability(rows, chg);
    for (int c = 1; c <= 14; ++c) {
        // Only columns 9, 10, 13 and 14 come from the chargeability rows.
        const bool taken = c == 9 || c == 10 || c == 13 || c == 14;
        EXPECT_EQ(rows[0](c), taken ? -c : c) << c;
    }
}

TEST(ModelTransform, DataFileNames) {
    struct Case {
        const char* model;
        const char* data;
    };
    const Case cases[] = {
        {"line1.ipm", "line1.ipd"},     {"line1ip.ipm", "line1ip.ipd"},     {"out.ipm", "out.ipd"},
        {"LINE2.IPM", "LINE2.ipd"},     {"model", "model.ipd"},             {"a.ipm.bak", "a.ipd"},
        {"x.IPM.ipm", "x.IPM.ipd"},     {"dir.ipm/line", "dir.ipm/line.ipd"}, {"my dir/a b.ipm  ", "my dir/a b.ipd"},
    };
    // Trailing spaces are dropped. In the last path part, the text from the last ".ipm" in either
    // case onward becomes ".ipd"; if there is none, ".ipd" is appended.
    for (const Case& c : cases) EXPECT_EQ(ipmtrans::ipd_name_for(c.model), c.data) << c.model;
}

TEST(ModelTransform, MergedDataLine) {
    IpdReading res, chg;
    for (int c = 1; c <= 12; ++c) {
        res(c) = 100.0f + c;
        chg(c) = 200.0f + c + 0.125f;
    }
    // Set apart from the loop's values, so the line shows which reading supplies the error column.
    res(survey::ipdc::RES_ERR) = 9999.0f;
    const std::string line = ipmtrans::ipd_merged_line(res, chg);
    // Columns 7, 8 and 11 come from the resistivity reading and the rest from the chargeability
    // one, with fields of one or two decimals.
    EXPECT_EQ(line,
              "     201.1    202.12     203.1     204.1     205.1     206.1    107.00   9999.00    209.12    210.12"
              "    111.00    212.12");
    EXPECT_EQ(line.size(), 120u);
}
