/*
 * Splits text records into fields and rebuilds lines from chosen fields. split_fields peels one
 * field at a time off a copy of the record with NXTFLD. join_fields reassembles a line from
 * 1-based column numbers.
 */
#include "polymask/records.hpp"

#include <algorithm>
#include <string_view>

#include "grid/textfields.hpp"

std::string trim_trailing(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool is_comment_record(const std::string& record) {
    if (!record.empty() && (record[0] == '#' || record[0] == '\\')) return true;
    // An empty record, or one made only of blanks, also counts as a comment; NUL is not taken as a
    // blank here.
    return record.find_first_not_of(' ') == std::string::npos;
}

void NXTFLD(std::string& REC, std::string& FIELD, int& NCHAR) {
    FIELD.clear();
    int lt = 0;
    TRIM(REC, lt);
    if (lt == 0) return;
    REC.resize(static_cast<std::size_t>(lt));
    // First delimiter of each kind; only one before the last significant
    // character splits the record.
    std::size_t ie = REC.size();
    for (char d : {' ', '\t', ','}) ie = std::min(ie, REC.find(d));
    // When the first delimiter is the last character, such as a trailing comma, it does not split:
    // the whole remainder, delimiter included, becomes the field.
    if (ie + 1 < REC.size()) {
        FIELD = REC.substr(0, ie);
        NCHAR = static_cast<int>(ie);
        REC.erase(0, ie + 1);
    } else {
        FIELD = REC;
        NCHAR = lt;
        REC.clear();
    }
    TRIM(REC, lt);
    REC.resize(static_cast<std::size_t>(lt));
}

bool split_fields(const std::string& record, std::vector<std::string>& fields, int max_fields) {
    fields.clear();
    std::string rest = record;
    std::string field;
    int nchar = 0;
    // NXTFLD treats NUL as a blank, so a copy of blanks and NULs is empty.
    while (rest.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos) {
        NXTFLD(rest, field, nchar);
        // More fields than max_fields gives false, with fields holding the first max_fields.
        if (static_cast<int>(fields.size()) == max_fields) return false;
        fields.push_back(field);
    }
    return true;
}

std::string join_fields(const std::vector<std::string>& fields, const std::vector<int>& columns) {
    std::string out;
    // A column outside 1..size adds only a blank, which the next trim removes, so columns {1, 9,
    // 2} over {"a", "b"} give " a b".
    for (int c : columns) {
        out = trim_trailing(std::move(out));
        out += ' ';
        if (c >= 1 && static_cast<std::size_t>(c) <= fields.size()) out += fields[static_cast<std::size_t>(c) - 1];
    }
    return trim_trailing(std::move(out));
}
