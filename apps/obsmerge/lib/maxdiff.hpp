// obsmerge's maximum-difference mode: the largest departures of modelled
// from observed data of a four-file survey, recorded with a position given
// on the command line so that repeated runs build up a result file.
//
// Without per-receiver results the file holds a header and one line per
// run: x, y, largest resistivity and IP difference. With them (-R) it holds
// one row per receiver dizazo: its electrodes, its midpoint, and for
// resistivity and IP the largest difference seen so far with the position of
// the run that produced it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/entry.hpp"
#include "survey/ipconfig.hpp"

namespace obsmerge {

// Header lines of the two kinds of result file.
extern const std::string MAXDIFF_HEADER;   // 50 characters
extern const std::string RECEIVER_HEADER;  // 150 characters

struct MaxDiffOptions {
    float XORIGIN = 0.0f;
    float YORIGIN = 0.0f;
    bool DOTXDIFF = false;       // only configurations of the listed sources
    std::vector<int> NTXUSE;     // the listed source numbers
    bool DORXDIFF = false;       // keep the maxima per receiver dizazo
};

struct MaxDiffResult {
    float RESMAXDIFF = 0.0f;
    float PHZMAXDIFF = 0.0f;
    int NDMAX = 0;  // highest receiver position reached (with DORXDIFF)
};

// Receiver position of a configuration: the first record (1-based) whose
// potential electrodes (fields 5 to 8) lie within 1.0 of the given ones in
// the sum of the four absolute differences; 0 when none does.
int receiver_position(const std::vector<IpRecord>& table, float P1, float P1Y, float P2, float P2Y);

// The scan over the table. With DORXDIFF fields 15 to 20 of each receiver's
// record are raised in place (they hold earlier maxima or -99999.0); the
// differences are then taken to the five significant digits that the result
// file keeps, so that a run repeated elsewhere with the same data does not
// replace a stored maximum by its own unrounded copy.
MaxDiffResult scan_max_diff(std::vector<IpRecord>& table, const std::vector<int>& IPTXID,
                            const MaxDiffOptions& opt);

// A line of the per-run file: (2F10.1,2(1X,E14.4)).
std::string maxdiff_line(float x, float y, float resmax, float phzmax);
// A row of the per-receiver file: (4F10.1,2F10.0,8(1X,E14.5)).
std::string receiver_row(const IpRecord& rec);

// A row read back from a per-receiver file: its twelve numbers and its text.
struct ReceiverRow {
    std::array<float, 12> v{};
    std::string text;
};

// Read a per-receiver result file: the header line, then rows of twelve
// numbers (blank lines skipped). A file with another first line, or a row
// that is not twelve numbers, is refused (the failure's line is the
// message). An empty file has no rows.
plat::Failed read_receiver_file(const std::string& path, std::vector<ReceiverRow>& rows);

// Put the rows read back into the table by their potential electrodes: a
// row's maxima go to its receiver's record when they exceed what that
// record holds, and NDMAX is raised so that the row is written again. Rows
// of receivers that the table does not hold are returned, to be kept.
std::vector<ReceiverRow> merge_receiver_rows(std::vector<IpRecord>& table, const std::vector<ReceiverRow>& rows,
                                             int& NDMAX);

// The whole per-receiver file: header, rows of records 1 to NDMAX, then the
// kept rows of other receivers as they were read.
std::vector<std::string> receiver_file_lines(const std::vector<IpRecord>& table, int NDMAX,
                                             const std::vector<ReceiverRow>& kept);

}  // namespace obsmerge
