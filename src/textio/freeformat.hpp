// Free-format (list-directed) text.
//
// Output: a text item is written as it stands; an integer takes 12 characters,
// right-aligned; a single-precision real takes 15 characters: for magnitudes
// that round to 0.1 up to below 10,000,000 a fixed-point number with 7
// significant digits right-aligned in 11 characters and followed by 4 blanks,
// otherwise 1.dddddddE+ee right-aligned in 15 (zero included). A double takes
// 24 characters by the same rule with 15 significant digits, a fixed part of
// 19 plus 5 blanks, or 1.d(15)E+eee. A line that begins with a text item has
// one blank before it, a text item after a number one blank before it; a line
// with no items is a single blank.
//
// Input: values separated by blanks or commas (a comma may have blanks around
// it, a line may end in one; a tab counts as a blank). An empty value is an
// error, as a value that cannot be read is: a comma with nothing but blanks
// (or line ends) since the last comma or since the read began (",,", ", ,",
// a leading ","), and "r*" without its value. A "/" ends the read, leaving
// the remaining targets unchanged; "r*v" repeats v r times. Reals are written as 1.5, -.5, 5., 1.5E3, 1.5D3, 1.5E+3 or 1.5+3;
// integers as an optional sign and digits. From a file the values may span
// lines, empty lines are skipped, and the rest of the last line read is
// dropped; from one string, running out of text is the end-of-file result.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/item.hpp"

namespace plat { class TextReader; }

namespace textio {

// ---- output ----

std::string free_int(long long v);   // 12 characters
std::string free_real(float v);      // 15 characters
std::string free_double(double v);   // 24 characters

// One free-format line from a list of items, without its line end.
std::string free_line(std::initializer_list<Item> items);
std::string free_line(std::span<const Item> items);

// The same, item by item: FreeLine() << " x range : " << xmin << xmax.
class FreeLine {
public:
    FreeLine& operator<<(const Item& item);
    // The line so far (a single blank when no item was added).
    std::string str() const;

private:
    std::string text_;
    bool any_ = false;
    bool last_was_number_ = false;
};

// ---- input ----

enum class ReadStatus { Ok, Error, Eof };

// Where a value read goes: an int, float or double, or each element of an
// array of them.
class Target {
public:
    enum class Kind { Int, Real, Double };
    Target(int& v) : kind_(Kind::Int), p_(&v), n_(1) {}
    Target(float& v) : kind_(Kind::Real), p_(&v), n_(1) {}
    Target(double& v) : kind_(Kind::Double), p_(&v), n_(1) {}
    Target(std::span<int> v) : kind_(Kind::Int), p_(v.data()), n_(v.size()) {}
    Target(std::span<float> v) : kind_(Kind::Real), p_(v.data()), n_(v.size()) {}
    Target(std::span<double> v) : kind_(Kind::Double), p_(v.data()), n_(v.size()) {}
    Target(std::vector<int>& v) : Target(std::span<int>(v)) {}
    Target(std::vector<float>& v) : Target(std::span<float>(v)) {}
    Target(std::vector<double>& v) : Target(std::span<double>(v)) {}

    Kind kind() const { return kind_; }
    std::size_t count() const { return n_; }
    // Store text already checked as a number of this kind; false when it
    // does not fit (an integer beyond 32 bits, a real beyond the range).
    bool store(std::size_t index, std::string_view number) const;

private:
    Kind kind_;
    void* p_;
    std::size_t n_;
};

// The problem a read names when it fails on an empty value begins with this.
inline constexpr std::string_view EMPTY_VALUE = "empty value";

// Read the targets from one string. On Error, *why (when given) names the
// value that could not be read.
ReadStatus read_free(std::string_view text, std::initializer_list<Target> targets, std::string* why = nullptr);

// Read the targets from a file, starting on its next line. On Error or Eof,
// *why (when given) says what went wrong, with the file name and line number.
ReadStatus read_free(plat::TextReader& in, std::initializer_list<Target> targets,
                     std::string* why = nullptr);

// The diagnostic of a value that cannot be read on line LINE of the file
// PATH, the problem as read_free names it: "<path>, line N: <problem>", as
// read_free from a file gives it. For a file read line by line and each line
// decoded on its own.
std::string line_problem(std::string_view path, long line, std::string_view problem);

// One number that is the whole text, blanks and tabs around it aside: the
// rule of an argument that is to hold one number. The number is written as
// in free-format input, alone (no repeat count, no comma, no second value,
// nothing stuck to it), and is finite in the target's precision. False
// otherwise, the target unchanged.
bool read_one_number(std::string_view text, float& v);
bool read_one_number(std::string_view text, double& v);

// Is the text one number of the given kind, in the free-format input rules?
bool is_free_number(std::string_view text, Target::Kind kind);

}  // namespace textio
