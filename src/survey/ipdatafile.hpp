// The IP data file: one header line naming the columns, then one fixed-width
// row per electrode configuration:
//   c1, c2, p1, p2, pltpt (F10.1), depth (F10.0), n (F6.d), values (1X,Ew.5)
// Two editions of the row exist: obsmerge writes n with one decimal and
// values 14 wide, ipdgrids n with two decimals and values 13 wide.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/textfile.hpp"
#include "textio/layout.hpp"

namespace survey {

// Missing or not computable value in the data rows.
inline constexpr float MISSING = -99999.0f;

struct IpDataEdition {
    int level_decimals = 1;  // decimals of the level n (F6.d)
    int value_width = 14;    // width of each exponent-form value (Ew.5)
};

inline constexpr IpDataEdition OBSMERGE_EDITION{1, 14};
inline constexpr IpDataEdition IPDGRIDS_EDITION{2, 13};

// The row layout of an edition, e.g. "(5F10.1,F10.0,F6.1,10(1X,E14.5))"; the
// value group repeats ten times, or as often as there are values beyond ten.
std::string ipdata_row_layout(const IpDataEdition& ed, std::size_t nvalues = 10);

// One row of the file, without its line end.
std::string ipdata_row(const IpDataEdition& ed, float c1, float c2, float p1, float p2,
                       float pltpt, float depth, float level, std::span<const float> values);

// The data file: an output started by open (refused when its name leads to
// an input of the run) and put in place by close; every write is checked,
// close() reports whether anything was lost.
class IpDataFile {
public:
    explicit IpDataFile(IpDataEdition ed = OBSMERGE_EDITION);

    bool open(const std::string& path);
    bool is_open() const { return out_.is_open(); }
    void write_header(std::string_view header);
    void write_row(float c1, float c2, float p1, float p2, float pltpt, float depth, float level,
                   std::span<const float> values);
    bool ok() const { return out_.ok(); }
    // Flush, close and put the file in place under its name; false (and
    // nothing of it left) when any write failed.
    bool close();
    // Give the file up: nothing of it stays, a file of its name stays as it
    // was.
    void abandon() { out_.abandon(); }

private:
    IpDataEdition ed_;
    textio::Layout layout_;
    plat::TextWriter out_;
};

}  // namespace survey
