#include "polymask/lib/records.hpp"

#include <algorithm>

#include "platform/blanks.hpp"
#include "textio/textfields.hpp"

namespace polymask {

bool is_comment_record(const std::string& record) {
    if (!record.empty() && (record[0] == '#' || record[0] == '\\')) return true;
    return plat::is_blank(record);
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
    // One pass giving the fields NXTFLD would take off a copy of the record
    // one by one: the rest it leaves always ends at the record's last
    // significant character and starts at the next one after the delimiter,
    // so each field runs from a significant character to the first blank,
    // tab or comma, unless that delimiter is the last significant character.
    const auto significant = [](char c) { return c != ' ' && c != '\0'; };
    const std::size_t n = record.size();
    std::size_t last = n;
    while (last > 0 && !significant(record[last - 1])) --last;
    // record[0, last) ends in the last significant character.
    std::size_t count = 0;
    std::size_t p = 0;
    for (;;) {
        while (p < last && !significant(record[p])) ++p;
        if (p >= last) break;
        std::size_t q = p;
        while (q < last && record[q] != ' ' && record[q] != '\t' && record[q] != ',') ++q;
        // A delimiter at the last significant character does not split.
        const std::size_t end = q + 1 < last ? q : last;
        if (static_cast<int>(count) == max_fields) {
            fields.resize(count);
            return false;
        }
        if (count < fields.size())
            fields[count].assign(record, p, end - p);
        else
            fields.emplace_back(record, p, end - p);
        ++count;
        p = end + 1;
    }
    fields.resize(count);
    return true;
}

std::string join_fields(const std::vector<std::string>& fields, const std::vector<int>& columns) {
    std::string out;
    for (int c : columns) {
        out = plat::trim_right(out, plat::BLANK_NUL);
        out += ' ';
        if (c >= 1 && static_cast<std::size_t>(c) <= fields.size()) out += fields[static_cast<std::size_t>(c) - 1];
    }
    return plat::trim_right(out, plat::BLANK_NUL);
}

}  // namespace polymask
