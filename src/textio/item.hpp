// One value handed to a record layout or a free-format line: an integer, a
// single- or double-precision real, or a text.
#pragma once

#include <string>
#include <string_view>

namespace textio {

struct Item {
    enum class Kind { Int, Real, Double, Text };

    Kind kind = Kind::Int;
    long long i = 0;
    double d = 0.0;  // Real items hold their float value exactly
    std::string s;

    Item(int v) : kind(Kind::Int), i(v) {}
    Item(long v) : kind(Kind::Int), i(v) {}
    Item(long long v) : kind(Kind::Int), i(v) {}
    Item(unsigned v) : kind(Kind::Int), i(v) {}
    Item(unsigned long v) : kind(Kind::Int), i(static_cast<long long>(v)) {}
    Item(unsigned long long v) : kind(Kind::Int), i(static_cast<long long>(v)) {}
    Item(float v) : kind(Kind::Real), d(v) {}
    Item(double v) : kind(Kind::Double), d(v) {}
    Item(const char* v) : kind(Kind::Text), s(v) {}
    Item(std::string v) : kind(Kind::Text), s(std::move(v)) {}
    Item(std::string_view v) : kind(Kind::Text), s(v) {}

    bool is_number() const { return kind != Kind::Text; }
};

}  // namespace textio
