// DC/IP observation files: source (current-electrode) and receiver
// (potential-electrode) positions with one datum per receiver and, when the
// file name says so, its standard deviation.
//
// Three layouts are recognised from the first meaningful line after the title:
//   A  a count line of three numbers, then blocks: "A B n" and n lines "M N V [SD]"
//   B  blocks "Ax Ay Bx By n" followed by n lines "Mx My Nx Ny V [SD]"
//   C  one datum per line: "A B M N V [SD]"
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/entry.hpp"
#include "platform/textfile.hpp"

namespace obsmerge {

// READLINE: the next line of the file that carries data: lines beginning with
// "!" and lines containing "IPTYPE" are skipped, a remark from the first "!"
// (or, without one, from the first apostrophe) to the end is cut off, and
// lines left blank are skipped. The line is returned whole. At the end of the
// file LINE is empty and IERR 0; a read error gives an empty LINE and IERR -1.
void READLINE(plat::TextReader& FILE, std::string& LINE, int& IERR);

enum class ObsLayout { A, B, C };

struct ObsFileInfo {
    std::string name;       // the name the file was opened by
    bool error_column = false;
    ObsLayout layout = ObsLayout::A;
    // Value count of a receiver line as the detection sets it: 3 or 4
    // (with the error column), negated for layout C.
    int ITYPE = 3;
};

// One datum with its configuration.
struct ObsReading {
    int source = 0;
    float C1 = 0, C1Y = 0, C2 = 0, C2Y = 0;
    float P1 = 0, P1Y = 0, P2 = 0, P2Y = 0;
    float RDATA = 0;
    float SDATA = -99999.0f;
};

// A file whose name (last path component) contains ".obs" or ".OBS" carries
// a standard deviation after each datum.
bool has_error_column(std::string_view name);

// Detection and reading fail with the console line to print (a file that
// cannot be read, a line that cannot be decoded: both detected errors).

// Detect the layout from the first meaningful line and rewind the file.
plat::Failed detect_obs_layout(plat::TextReader& file, const std::string& name, ObsFileInfo& info);

// Read the whole file (from its start), handing each datum to deliver in file
// order. IS3D: some input of the run is in layout B, so a file not in layout
// C is read as layout B. WARNING is set when a layout-B file holds more
// source blocks than are read: the reading stops at the limit as documented,
// and the caller says so. In layout A a data line after the last block the
// count line declares makes the file one that cannot be decoded, as does a
// receiver line whose receiver is the line before's in one source block (a
// line repeated).
plat::Failed read_obs_file(plat::TextReader& file, const ObsFileInfo& info, bool IS3D,
                            const std::function<void(const ObsReading&)>& deliver, std::string& warning);

}  // namespace obsmerge
