// Configuration table: sorted insertion, the coordinate tolerance, and the
// fields each input file fills.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "survey/ipconfig.hpp"

namespace {

// The source number and the four x positions that every record is keyed on; the y positions are
// passed to save separately.
struct Key {
    int tx;
    float c1, c2, p1, p2;
};

// n, recs and tx are all handed to SAVE_IP by reference, so the count, the records and the
// matching source numbers are updated together. tx[i] is the source number of recs[i].
struct Table {
    int n = 0;
    std::vector<IpRecord> recs;
    std::vector<int> tx;
    // The returned pos is 1-based: the first record of an empty table is at 1. It is the place
    // where the key either matched an existing record or was inserted.
    int save(const Key& k, float c1y = 0, float c2y = 0, float p1y = 0, float p2y = 0) {
        int pos = 0;
        SAVE_IP(k.c1, c1y, k.c2, c2y, k.p1, p1y, k.p2, p2y, n, recs, k.tx, tx, pos);
        return pos;
    }
};

}  // namespace

// Tolerance as the cases show it: a coordinate 0.9 off on either side matches, and so does one
// exactly 1.0 above. One exactly 1.0 below is inserted in front, and one 1.1 off either way is a
// new record.
TEST(SaveIp, InsertionPositionsAndMatches) {
    struct Case {
        const char* what;
        std::vector<Key> before;
        Key key;
        int expected_pos;
        int expected_count;
    };
    const std::vector<Case> cases = {
        {"empty table", {}, {1, 0, 10, 30, 40}, 1, 1},
        {"in key order goes last", {{1, 0, 10, 30, 40}}, {1, 0, 10, 40, 50}, 2, 2},
        {"coordinate 0.9 away matches", {{1, 0, 10, 30, 40}}, {1, 0, 10, 30.9f, 40}, 1, 1},
        {"coordinate 0.9 below matches", {{1, 0, 10, 30, 40}}, {1, 0, 10, 29.1f, 40}, 1, 1},
        {"coordinate 1.1 above is a new record after", {{1, 0, 10, 30, 40}}, {1, 0, 10, 31.1f, 40}, 2, 2},
        {"coordinate 1.1 below is a new record before", {{1, 0, 10, 30, 40}}, {1, 0, 10, 28.9f, 40}, 1, 2},
        {"exactly 1.0 above still matches", {{1, 0, 10, 30, 40}}, {1, 0, 10, 31, 40}, 1, 1},
        {"exactly 1.0 below is before", {{1, 0, 10, 30, 40}}, {1, 0, 10, 29, 40}, 1, 2},
        {"smaller source than every record goes first", {{2, 0, 10, 30, 40}, {3, 0, 10, 30, 40}}, {1, 50, 60, 70, 80}, 1, 3},
        {"same coordinates, other source, own record", {{1, 0, 10, 30, 40}}, {2, 0, 10, 30, 40}, 2, 2},
        {"between two sources", {{1, 0, 10, 30, 40}, {3, 0, 10, 30, 40}}, {2, 0, 10, 30, 40}, 2, 3},
        {"sorted by c1 within a source", {{1, 0, 10, 30, 40}, {1, 20, 30, 50, 60}}, {1, 10, 20, 40, 50}, 2, 3},
        {"matches an earlier record", {{1, 0, 10, 30, 40}, {1, 0, 10, 40, 50}, {1, 0, 10, 50, 60}},
         {1, 0, 10, 40.5f, 50}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        // Each case starts from an empty table and saves the earlier keys in the order listed, so
        // the table is already sorted before the key under test arrives.
        for (const Key& k : c.before) t.save(k);
        EXPECT_EQ(t.save(c.key), c.expected_pos);
        EXPECT_EQ(t.n, c.expected_count);
        // Checks that the record vector has exactly as many entries as the count, with no slots
        // held in reserve.
        ASSERT_EQ(t.recs.size(), static_cast<std::size_t>(t.n));
        // The table stays sorted by source number.
        for (std::size_t i = 1; i < t.tx.size(); ++i) EXPECT_LE(t.tx[i - 1], t.tx[i]);
    }
}

TEST(SaveIp, NewRecordHoldsCoordinatesAndMissingFields) {
    Table t;
    int pos = 0;
    // The eight coordinates are passed as 1..8 so that each field can be checked against its own
    // index. A new record takes them in argument order: c1, its y, c2, its y, p1, its y, p2, its
    // y.
    SAVE_IP(1, 2, 3, 4, 5, 6, 7, 8, t.n, t.recs, 9, t.tx, pos);
    ASSERT_EQ(pos, 1);
    for (int f = 1; f <= 8; ++f) EXPECT_FLOAT_EQ(t.recs[0](f), static_cast<float>(f));
    // Fields 9 to 20 start as -99999, the missing marker, until store_reading fills them.
    for (int f = 9; f <= 20; ++f) EXPECT_FLOAT_EQ(t.recs[0](f), -99999.0f);
    EXPECT_EQ(t.tx[0], 9);
}

// p1y 5 away from the stored 0 makes a second record at position 2. p1y 0.5 away matches the first
// record, so the count stays 2.
TEST(SaveIp, YCoordinatesTakePartInTheKey) {
    Table t;
    t.save({1, 0, 10, 30, 40}, 0, 0, 0, 0);
    EXPECT_EQ(t.save({1, 0, 10, 30, 40}, 0, 0, 5, 0), 2);
    EXPECT_EQ(t.save({1, 0, 10, 30, 40}, 0, 0, 0.5f, 0), 1);
    EXPECT_EQ(t.n, 2);
}

// Keys are 5 apart, well beyond the match tolerance, so each save adds a record. In ascending
// order each one is appended at the end.
TEST(SaveIp, GrowsBeyondFourThousandRecords) {
    Table t;
    for (int i = 0; i < 5000; ++i) t.save({1, 0, 10, 30.0f + 5.0f * i, 40.0f + 5.0f * i});
    EXPECT_EQ(t.n, 5000);
    EXPECT_FLOAT_EQ(t.recs[4999](ipf::P1), 30.0f + 5.0f * 4999);
    // Reverse arrival still ends sorted.
    Table r;
    // In descending order each new key is smaller than all the stored ones, so each save inserts
    // at position 1.
    for (int i = 4999; i >= 0; --i) r.save({1, 0, 10, 30.0f + 5.0f * i, 40.0f + 5.0f * i});
    ASSERT_EQ(r.n, 5000);
    for (int i = 1; i < r.n; ++i) EXPECT_LT(r.recs[i - 1](ipf::P1), r.recs[i](ipf::P1));
}

TEST(StoreReading, FieldsByFilePlaceAndMode) {
    using survey::DataMode;
    struct Case {
        int k, ninp;
        DataMode mode;
        int value_field;
        int error_field;  // 0: the error is not stored
    };
    // Each row is file k of ninp inputs, a mode, the field that takes the value and the field that
    // takes the error. In these rows only files 1 and 3 store an error, and files 2 and 4 never
    // do.
    const Case cases[] = {
        {1, 1, DataMode::Res, 9, 11},  {1, 1, DataMode::IP, 12, 14}, {1, 2, DataMode::IP, 12, 14},
        {1, 2, DataMode::Both, 9, 11}, {1, 3, DataMode::IP, 9, 11},  {1, 4, DataMode::IP, 9, 11},
        {2, 2, DataMode::Res, 10, 0},  {2, 2, DataMode::IP, 13, 0},  {2, 2, DataMode::Both, 12, 0},
        {2, 3, DataMode::IP, 10, 0},   {2, 4, DataMode::Both, 10, 0}, {3, 3, DataMode::Res, 12, 14},
        {3, 4, DataMode::IP, 12, 14},  {4, 4, DataMode::Res, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file " + std::to_string(c.k) + " of " + std::to_string(c.ninp) + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        IpRecord rec;
        // Fields are preset to the marker so that any field store_reading writes by mistake shows
        // up as a changed value.
        for (int f = 9; f <= 20; ++f) rec(f) = -99999.0f;
        survey::store_reading(rec, c.k, c.ninp, c.mode, 1.5f, 0.25f);
        for (int f = 9; f <= 20; ++f) {
            const float expected = f == c.value_field ? 1.5f : (f == c.error_field ? 0.25f : -99999.0f);
            EXPECT_FLOAT_EQ(rec(f), expected) << "field " << f;
        }
    }
}

// -99999.05 still counts as missing but -99998.8 does not, so the cut-off lies between 0.05 and
// 0.2 from the marker.
TEST(Present, DistanceFromTheMissingMarker) {
    EXPECT_FALSE(survey::present(-99999.0f));
    EXPECT_FALSE(survey::present(-99999.05f));
    EXPECT_TRUE(survey::present(-99998.8f));
    EXPECT_TRUE(survey::present(0.0f));
}
