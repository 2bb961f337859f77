// Field splitting and output records of polymask's data records.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "polymask/lib/records.hpp"

// A namespace of the file's own, apart from the folder's other files.
namespace polymask_records {

using Fields = std::vector<std::string>;

TEST(Nxtfld, TakesTheFirstField) {
    struct Case { std::string rec, field; int nchar; std::string rest; } cases[] = {
        {"12.5 7", "12.5", 4, "7"},
        {"   12.5   7  ", "12.5", 4, "7"},
        {"12.5,,7", "12.5", 4, ",7"},
        {",7", "", 0, "7"},
        {"1, 2", "1", 1, "2"},
        {"a\tb", "a", 1, "b"},
        {"\tb", "", 0, "b"},
        {"single", "single", 6, ""},
        {"5,", "5,", 2, ""},  // a delimiter at the last character does not split
    };
    for (const Case& c : cases) {
        std::string rec = c.rec, field = "old";
        int nchar = -5;
        polymask::NXTFLD(rec, field, nchar);
        EXPECT_EQ(field, c.field) << c.rec;
        EXPECT_EQ(nchar, c.nchar) << c.rec;
        EXPECT_EQ(rec, c.rest) << c.rec;
    }
    std::string blank = "    ", field = "old";
    int nchar = 9;
    polymask::NXTFLD(blank, field, nchar);
    EXPECT_EQ(field, "");
    EXPECT_EQ(nchar, 9);
}

TEST(SplitFields, Records) {
    struct Case { std::string rec; Fields fields; } cases[] = {
        {"12.5,,7", {"12.5", "", "7"}},
        {"x y z", {"x", "y", "z"}},
        {"  1 , 2 ,3", {"1", "", "2", "", "3"}},  // a blank before a comma ends the field
        {"a\t\tb", {"a", "", "b"}},
        {"   ", {}},
        {std::string("1 \0 2", 5), {"1", "2"}},  // NULs count as blanks
    };
    for (const Case& c : cases) {
        Fields f = {"stale", "stale", "stale", "stale", "stale", "stale"};
        EXPECT_TRUE(polymask::split_fields(c.rec, f)) << c.rec;
        EXPECT_EQ(f, c.fields) << c.rec;
    }
    // Fields longer than 80 characters come whole.
    const std::string longfield(300, 'x');
    Fields f;
    EXPECT_TRUE(polymask::split_fields("1 " + longfield + " 3", f));
    EXPECT_EQ(f, (Fields{"1", longfield, "3"}));
}

TEST(SplitFields, AtMostSixtyFourFields) {
    std::string rec;
    for (int k = 1; k <= 64; ++k) rec += std::to_string(k) + " ";
    Fields f;
    EXPECT_TRUE(polymask::split_fields(rec, f));
    EXPECT_EQ(f.size(), 64u);
    EXPECT_FALSE(polymask::split_fields(rec + "65", f));
    // Only NULs left after the fields end the split too.
    EXPECT_TRUE(polymask::split_fields(std::string("1 2\0\0", 5), f));
}

// The fields of a record taken off one by one with NXTFLD, the way the
// record reader defines them.
bool fields_by_nxtfld(const std::string& record, Fields& fields, int max_fields) {
    fields.clear();
    std::string rest = record, field;
    int nchar = 0;
    while (rest.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos) {
        polymask::NXTFLD(rest, field, nchar);
        if (static_cast<int>(fields.size()) == max_fields) return false;
        fields.push_back(field);
    }
    return true;
}

TEST(SplitFields, SameAsNxtfldOnRandomRecords) {
    std::mt19937 rng(7);
    const char alphabet[] = {' ', ' ', ' ', '\t', ',', '\0', 'a', '1', '.', '-'};
    Fields reused;
    for (int i = 0; i < 20000; ++i) {
        std::string rec(rng() % 24, ' ');
        for (char& c : rec) c = alphabet[rng() % sizeof alphabet];
        const int max_fields = i % 3 == 0 ? 3 : polymask::PM_MAX_FIELDS;
        Fields want;
        const bool ok = fields_by_nxtfld(rec, want, max_fields);
        EXPECT_EQ(polymask::split_fields(rec, reused, max_fields), ok) << '[' << rec << ']';
        EXPECT_EQ(reused, want) << '[' << rec << ']';
    }
}

TEST(JoinFields, ListedFieldsWithOneBlankEach) {
    struct Case { Fields fields; std::vector<int> cols; std::string out; } cases[] = {
        {{"x", "y", "z"}, {3, 1}, " z x"},
        {{"12.5", "", "7"}, {2, 3}, " 7"},   // an empty field's blank disappears before the next
        {{"12.5", "", "7"}, {1, 2}, " 12.5"},
        {{"a", "b"}, {2, 5, 1}, " b a"},     // a field the record lacks is empty
        {{"a"}, {1, 1, 1}, " a a a"},
    };
    for (const Case& c : cases) EXPECT_EQ(polymask::join_fields(c.fields, c.cols), c.out);
}

TEST(Records, Comments) {
    struct Case { std::string rec; bool comment; } cases[] = {
        {"# names", true}, {"\\ comment", true}, {"", true}, {"    ", true}, {" #x", false}, {"1 2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(polymask::is_comment_record(c.rec), c.comment) << c.rec;
}

}  // namespace polymask_records
