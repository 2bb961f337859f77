// Gravity and magnetic observation files.
//
// Gravity layout:   line 1 the count N, then N lines of x, y, z, value.
// Magnetic layout:  line 1 three header values, line 2 two header values and
//                   the structure flag (1 when absent), line 3 the count N,
//                   then N lines of x, y, z, value, or, with a structure flag
//                   other than 1, x, y, z, a1, a2, value.
// On the head lines the text from the first "!" on is a comment. Values after
// those an observation line needs (an error) are not read. An observation
// line is read free-format, or failing that in the fixed columns
// (3F10.0,F14.0) or (3F10.0,2F8.0,F14.0).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry.hpp"
#include "platform/textfile.hpp"

namespace obsadjust {

enum class Layout { Gravity, Magnetic };

// The gravity layout is chosen by the regional name (or offset text): its
// last path component contains "DEN", "den", "GRV", "grv", "GRAV" or "grav".
bool gravity_name(std::string_view regional);

struct Head {
    Layout layout = Layout::Gravity;
    std::array<float, 3> h1{};  // magnetic line 1
    std::array<float, 2> h2{};  // magnetic line 2
    int flag = 1;               // structure flag
    int count = 0;              // N
    bool angles() const { return layout == Layout::Magnetic && flag != 1; }
};

struct Observation {
    float x = 0, y = 0, z = 0, a1 = 0, a2 = 0, value = 0;
};


// An observation file open for reading, line by line.
class ObsFile {
public:
    bool open(const std::string& path);
    const std::string& path() const { return in_.path(); }
    // Number of the line last read.
    long line_number() const { return in_.line_number(); }

    // The head of the local file: the gravity layout when gravity is true,
    // otherwise decided by its first line (one field, or three fields that
    // are not all numbers: gravity, the line being the count; three numbers:
    // magnetic). An empty file, a first line that is empty (after its
    // comment) or, in the magnetic test, holds two numbers only is refused
    // (a detected error); a line that cannot be read is a run-time error.
    plat::Failed read_local_head(bool gravity, Head& h);
    // The head of the regional file in the given layout.
    plat::Failed read_regional_head(Layout layout, Head& h);

    // The next observation line. False at the end of the file or on a read
    // error (then read_error() is true).
    bool next_line(std::string& line);
    bool read_error() const { return read_error_; }
    // After a read error: the diagnostic naming the file and the line that
    // could not be read.
    std::string unread_line() const;

    // After the last of COUNT observations: the lines left may be blank or
    // comments (blank before a "!") and nothing else. A data line there is
    // a run-time error naming the file and the line, as is a read that
    // fails.
    plat::Failed nothing_after(long count);

private:
    plat::Failed read_count(Head& h);
    plat::Failed count_from(const std::string& line, Head& h) const;
    // The line a head needs is missing: a read error, an empty file, or a
    // file that ends before what.
    plat::Failure missing_line(const std::string& what) const;
    plat::Failed read_line2(Head& h);
    plat::Failure failure(const std::string& what, bool runtime = true) const;

    plat::TextReader in_;
    bool read_error_ = false;
};

// A regional line marking a missing observation: it holds N or n.
bool marks_missing(std::string_view line);

// Decode an observation line (free-format, then the fixed columns). False
// when neither reads it; *WHY (when given) then receives the free-format
// read's problem (a value that cannot be read, an empty one), or "" for a
// line of too few values.
bool decode_observation(std::string_view line, bool angles, Observation& o, std::string* why = nullptr);

// The lines of the written file: the head with the number of observations
// held, then one line per observation with its error.
std::vector<std::string> head_lines(const Head& h, long written);
std::string observation_line(const Head& h, const Observation& o, float error);

}  // namespace obsadjust
