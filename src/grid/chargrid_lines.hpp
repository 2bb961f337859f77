// CHARGRID data lines: a row of levels coded as base-64 characters, 41 values
// a line, each line headed by a 4-character row label and ended by CR LF.
//
// A level L is written most significant digit first, each digit d as the
// character of code 58 + d (":" for 0 to "y" for 63); three characters code
// levels 0 to 262,143. A node without data is written "zzz" (or as many "z"
// as the file's characters per value).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chargrid {

inline constexpr int kValuesPerLine = 41;
inline constexpr int kLabelWidth = 4;
inline constexpr std::int32_t kMaxLevel = 262143;
inline constexpr std::int32_t kBlankLevel = -1;  // decoded "zzz"
inline constexpr std::int32_t kBadCode = -2;     // a character outside the code

// The NCHAR-character code (1 to 3) of a level; levels outside the range the
// code holds are limited to it.
std::string encode_level(std::int32_t level, int nchar = 3);

// The number a code of 1 to 3 characters stands for: each character's code
// less 58 one base-64 digit, most significant first. A character outside ":"
// to "y" counts all the same, as a digit below 0 or above 63 (the grid
// conversion reads codes so); decode_level refuses it.
std::int32_t code_number(std::string_view code);

// True for a code made of "z" only: a node without data.
bool is_blank_code(std::string_view code);

// The level of a code of 1 to 3 characters; kBlankLevel for a code made of
// "z" only, kBadCode for any other character outside ":" to "y".
std::int32_t decode_level(std::string_view code);

// The row label: the row number as a fixed-point number of width 4 without
// decimals (" 12."), four asterisks when it does not fit.
std::string row_label(std::int32_t row);

// The level of a value: the whole part of (value limited to [low, high] less
// low) / step, or, in the second pass, of (value limited to [0, 1]) / step.
// A quotient that is not finite or lies outside the code's range is limited
// to 0 .. kMaxLevel.
std::int32_t value_level(float value, float low, float high, float step, bool second_pass);

// The data lines of one row, each "label + codes + CR LF": values equal to
// BLANK are written "zzz", the others as the 3-character code of their level.
std::string format_row(std::int32_t row, std::span<const float> values, float blank, float low, float high,
                       float step, bool second_pass);

// One data line decoded: LABEL the number in its first 4 columns, LEVELS the
// levels of its NCHAR-character codes (kBlankLevel for blanks). A trailing
// CR or LF is ignored. False when the line is shorter than its label, its
// codes do not fill whole NCHAR-character groups, or a code is invalid.
bool decode_line(std::string_view line, int nchar, std::int32_t& label, std::vector<std::int32_t>& levels);

}  // namespace chargrid
