// IPD data files (*.ipd): the data file of a two-dimensional IP inversion,
// one line per reading along a survey line.
//
// Lines are of two kinds, wherever they stand in the file:
//   header line  empty or all blanks, or beginning with "!", a double quote
//                or "\", or containing "plt" or "PLT" anywhere;
//   data line    every other line: twelve numbers, free-format (blanks or
//                commas between them), numbers after the twelfth ignored.
// A line is taken whole; the numbers of one reading never continue on the
// next line.
//
// Columns of a data line:
//    1 plot point     2 plot depth (its sign carries no meaning)
//    3 P1  4 P2       receiver electrodes; the dipole is |P2 - P1|
//    5 C1  6 C2       transmitter electrodes
//    7 observed apparent resistivity   8 its error in percent of column 7
//    9 observed IP value              10 its error in the units of column 9
//   11 modelled resistivity           12 modelled IP value
// 9999 in column 8 (or 10) marks the resistivity (or IP) reading missing.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/textfile.hpp"

namespace survey {

// Column numbers of a data line, counted from 1.
namespace ipdc {
inline constexpr int PLTPT = 1, DEPTH = 2, P1 = 3, P2 = 4, C1 = 5, C2 = 6;
inline constexpr int RES_OBS = 7, RES_ERR = 8, IP_OBS = 9, IP_ERR = 10, RES_MOD = 11, IP_MOD = 12;
inline constexpr int COUNT = 12;
}  // namespace ipdc

// The twelve values of one data line; r(ipdc::RES_OBS) is column 7.
struct IpdReading {
    std::array<float, ipdc::COUNT> value{};
    float& operator()(int column) { return value[static_cast<std::size_t>(column - 1)]; }
    float operator()(int column) const { return value[static_cast<std::size_t>(column - 1)]; }
};

// What reading one line gave.
enum class IpdRead {
    Header,     // a header line (its text is kept for callers that copy it)
    Data,       // a data line of twelve numbers
    End,        // the file has ended
    Short,      // a data line with fewer than twelve numbers
    NotNumber,  // a data line with a field that is not a number
    Error,      // the file could not be read
};

struct IpdLine {
    std::string text;     // the line without its line end (CR LF or LF)
    long number = 0;      // 1-based line number in the file
    IpdReading reading;   // Data: the values as written, missing markers untouched
    std::string problem;  // NotNumber: the field that could not be read
};

// Is the line a header line?
bool is_ipd_header(std::string_view line);

// Classify one line and, for a data line, decode its twelve values: Header,
// Data, Short or NotNumber (with the offending field in *problem).
IpdRead decode_ipd_line(std::string_view line, IpdReading& reading, std::string* problem = nullptr);

// Line by line reading of an IPD file.
class IpdReader {
public:
    bool open(const std::string& path);
    bool is_open() const { return in_.is_open(); }
    void close() { in_.close(); }
    const std::string& path() const { return in_.path(); }

    // The next line of any kind.
    IpdRead next(IpdLine& line);
    // The next line that is not a header line.
    IpdRead next_data(IpdLine& line);
    // After Error: the diagnostic of the read that failed, naming the file
    // and where it came (plat::TextReader::read_error).
    std::string read_error() const { return in_.read_error(); }

private:
    plat::TextReader in_;
};

// A message for a line that ended the reading, naming the file and the line:
// "l1.ipd, line 7: fewer than twelve numbers on a data line". Empty for
// Header, Data and End.
std::string ipd_problem(const std::string& path, IpdRead what, const IpdLine& line);

// The missing marker: a value within 0.01 of 9999.
bool is_ipd_missing_marker(float v);

// A missing resistivity reading (column 8 the marker) gets -99999.0 in
// columns 7 and 11 and 0.0 in column 8; a missing IP reading (column 10)
// likewise in columns 9, 12 and 10.
inline constexpr float IPD_MISSING_VALUE = -99999.0f;
void blank_missing_readings(IpdReading& r);

}  // namespace survey
