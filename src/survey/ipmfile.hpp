// IPM model files: the text file in which a two-dimensional IP inversion
// hands over its model, one line per model cell, grouped by station.
//
// A line is a header line when it is empty or all blanks, when its first
// character is "!", a double quote or a backslash, or when it contains "STN",
// "Stn" or "Station" (case matters). Every other line is a data line of
// numbers read free-format in one of two layouts:
//   14-value  columns 1 to 14;
//   12-value  columns 1 to 4, then 7 to 14 (5 and 6 absent, left at 0).
// The first data line fixes the layout: it is read as 14 values, and as 12
// only when a value among the first 14 is not a number. Every later line must
// fit that layout: in the 14-value layout its first 14 values must be
// numbers; in the 12-value layout its first 12 values must be numbers and the
// line must not hold 14 numbers (a line of another layout would shift every
// column after the fourth).
//
// Columns (1-based): 1 station, 2 easting, 3 northing, 4 elevation (on a
// station's first line its top), 11 inverted resistivity, 12 its error in
// percent, 13 inverted chargeability, 14 its error. The model table adds
// column 15 (work space, 0) and column 16, the base-10 logarithm of column 11
// (IPM_NO_LOG when column 11 is not above 0).
//
// A station is a run of data lines with equal column 1; a line whose column 1
// differs in any way from the current station's opens the next station.
#pragma once

#include "platform/entry.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace survey {

enum class IpmLayout { Undecided, Values14, Values12 };

// Column 16 of a row whose resistivity is not above 0.
inline constexpr float IPM_NO_LOG = -99999.0f;

// One row of the model table: columns 1 to 16, addressed by their number.
class IpmRow {
public:
    static constexpr int kColumns = 16;
    float& operator()(int col) { return v_.at(static_cast<std::size_t>(col - 1)); }
    float operator()(int col) const { return v_.at(static_cast<std::size_t>(col - 1)); }

private:
    std::array<float, kColumns> v_{};
};

struct IpmModel {
    IpmLayout layout = IpmLayout::Undecided;
    std::vector<IpmRow> rows;              // data lines in file order
    std::vector<long> row_lines;           // line number of each row in the file
    std::vector<std::string> headers;      // header lines in file order, as read
};

enum class IpmReadResult {
    Ok,
    ReadError,    // a value is not a number (or is empty)
    ShortLine,    // a data line holds fewer values than its layout needs
    OtherLayout,  // a line of the other layout: in the 14-value layout twelve
                  // numbers and fewer than fourteen values, in the 12-value
                  // layout fourteen numbers
};

bool ipm_is_header(std::string_view line);

// Decode one data line into columns 1 to 14 of ROW in the layout LAYOUT;
// Undecided decides it (and sets it; a line with an empty value decides
// nothing and is a ReadError). Columns the layout does not fill keep
// what they held. Returns Ok, ReadError (a value that is not a number: a line
// that holds its layout's count of values with one of them not a number
// among them), ShortLine or OtherLayout.
// WHY, when given, receives the reason a value could not be read (an empty
// value among them).
IpmReadResult ipm_decode(std::string_view line, IpmLayout& layout, IpmRow& row, std::string* why = nullptr);

// Read a whole model file into MODEL. LAYOUT is the layout in force (a model
// read after another with the layout that one left); Undecided lets the
// file's first data line decide. Column 16 is computed, column 15 is 0.
// A failure's one line says what failed, naming the file and the line. It is
// a run-time error when the file cannot be opened or read (a read that
// fails, never taken for the file's end: *READ_FAILED, when given, is set
// then) or a data line is short; it is a detected error when a value is not
// a number or a line does not fit the layout, which the programs report as
// an error reading the model.
plat::Failed read_ipm_model(const std::string& path, IpmLayout& layout, IpmModel& model, bool* read_failed = nullptr);

// The base-10 logarithm of a resistivity, or IPM_NO_LOG when it is not above 0.
float ipm_log_resistivity(float res);

// ---- stations and the section window (ipmslice) ----

struct IpmStation {
    float stn = 0, east = 0, north = 0, top = 0;
};

struct IpmSurvey {
    std::vector<IpmStation> stations;  // in file order
    float XMIN = 0, XMAX = 0;          // smallest and largest column 1
    float ZMIN = 0, ZMAX = 0;          // smallest and largest column 4
    float top_low = 0, top_high = 0;   // lowest and highest station top
    float spacing = 10000.0f;          // smallest spacing between consecutive stations
    // Smallest and largest of columns 11, 12, 13 and 14 (index 0 to 3), as read.
    std::array<float, 4> vmin{}, vmax{};
    float dizazo() const { return 2.0f * spacing; }
};

// Stations, window, spacing and value ranges of the rows (none: all zero,
// spacing 10000).
IpmSurvey ipm_survey(const std::vector<IpmRow>& rows);

}  // namespace survey
