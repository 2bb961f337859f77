// Fields of polymask's point data records: splitting a record at blanks,
// tabs and commas, and rebuilding an output record from listed fields.
#pragma once

#include <string>
#include <vector>

namespace polymask {

// Most fields a record may hold, and the largest field number.
inline constexpr int PM_MAX_FIELDS = 64;

// NXTFLD: take the first field off REC. REC is left-justified; the field
// ends before the first blank, tab or comma (an empty field when that
// delimiter comes first), and REC loses the field and its delimiter and is
// left-justified again. A delimiter at the record's last significant
// character is not one: the whole record is the field. A blank REC leaves
// FIELD empty and NCHAR unchanged. Fields are taken whole, whatever their
// length.
void NXTFLD(std::string& REC, std::string& FIELD, int& NCHAR);

// Every field of a record, in order. False when the record holds more than
// `max_fields` fields (the list then holds the first ones).
bool split_fields(const std::string& record, std::vector<std::string>& fields, int max_fields = PM_MAX_FIELDS);

// The output record from the fields listed by 1-based number: for each, the
// text so far without its trailing blanks, a blank and the field. Fields the
// record does not have are empty. Trailing blanks are removed.
std::string join_fields(const std::vector<std::string>& fields, const std::vector<int>& columns);

// A comment record: first character "#" or "\", or nothing but blanks.
bool is_comment_record(const std::string& record);

}  // namespace polymask
