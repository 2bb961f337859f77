// One grid of a program by the minimum-curvature gridder, and the run's
// message for the gridder's status. Every program that grids a point file
// calls MINC through minc_make_grid, so that a status means the same in all
// of them.
//
// The policy for the status MINC returns:
//   0         the grid is made.
//   negative  the grid is not made. Message
//             " grid not made (gridder status N) : <grid>"; the program goes
//             on with its next grid, makes nothing more of this one, and its
//             run ends with status 1. A failed file step
//             (minc_status::IO_FAIL) adds the line that names the file and
//             gives the system's reason (minc_failed_step), when known.
//   positive  (1: a mask row could not be read during the search-radius
//             blanking) the grid is written and kept, but nodes beyond the
//             search radius may not all be blank. Message
//             " grid not blanked beyond the search radius (gridder status N) : <grid>";
//             the program treats the grid like any made grid afterwards (its
//             colour table is made, its mask applied, it is listed), and its
//             run ends with status 1.
// A gridding log that could not be made (a folder at its name, a full disk)
// leaves the grid as the status says and adds the message
// " cannot write gridding log : <log>"; the run ends with status 1.
// The run's closing line says which of these its grids came to
// (MincGridTally).
//
// A grid with a mask (minc_make_masked_grid) is blanked by the grid writer
// before it is put in place. A mask that fails, or that did not run on a grid
// the gridder wrote, leaves the grid not made with the mask's message
// ("<failure> (mask status N) : <grid>", "<failure> (mask not run) : <grid>"),
// and the run ends with status 1.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "platform/output.hpp"

enum class MincGridOutcome {
    Made,        // status 0
    NotBlanked,  // positive status: written and kept, the blanking not finished
    NotMade,     // negative status
    LogNotMade,  // status 0, but the gridding log could not be made
    NotMasked,   // the grid's mask failed or did not run: not made
};

// Whether the finishing step a request carried ran (minc_make_grid).
enum class MincStepOutcome { None, Completed, Failed, NotRun };

struct MincGridResult {
    MincGridOutcome outcome = MincGridOutcome::Made;
    int status = 0;
    std::string grid;     // the grid as the request named it
    std::string message;  // the run's message; "" for a made grid
    std::string step_message;  // its part naming a failed file step and why; "" when none is known
    std::string log_message;  // its part about the gridding log; "" when the log was made
    std::string log_name;     // the gridding log that could not be made; "" when it was made
    std::string mask_message;  // its part about the mask; "" when the mask completed or none was asked
    MincStepOutcome step = MincStepOutcome::None;

    // The grid exists: its table and listing follow.
    bool kept() const { return outcome != MincGridOutcome::NotMade && outcome != MincGridOutcome::NotMasked; }
    // Made in full; otherwise the run ends with status 1.
    bool complete() const { return outcome == MincGridOutcome::Made; }
};

// The message for a gridding log that could not be made.
inline constexpr const char* MINC_LOG_NOT_MADE = " cannot write gridding log : ";

// The policy above: the outcome and message for a gridder status.
MincGridResult minc_grid_result(int status, const std::string& grid);

// What the grids of a run came to, for the line that ends a run whose grids
// did not all come out whole (status 1). Every gridding program adds each
// grid's result in turn, and notes a failure the gridder did not report (a
// grid whose size cannot be represented, a colour table not made); then
// closing_line() gives, by the first that holds:
//   a grid not made, not masked, or another failure:
//       " not every grid was made"
//   a grid kept but not blanked beyond the search radius (the first named):
//       " every grid was made, but not every grid was blanked beyond the search radius : <grid>"
//   a gridding log not made (the first named):
//       " every grid was made, but a gridding log could not be written : <log>"
//   otherwise "": every grid was made whole.
class MincGridTally {
public:
    void add(const MincGridResult& result);
    void add_failure() { failed_ = true; }
    std::string closing_line() const;

private:
    bool failed_ = false;
    std::optional<std::string> not_blanked_;  // the first grid kept unblanked
    std::optional<std::string> log_;          // the first gridding log not made
};

// Node counts the gridder can take: 1 to INT_MAX each. A grid whose counts
// cannot be represented is not made, with the run's message
// minc_size_message (" grid not made, its size cannot be represented : <grid>").
bool minc_counts_fit(long long nc, long long nr);
std::string minc_size_message(const std::string& grid);

// The file minc_make_grid writes a request's grid to. The gridder cuts the
// name it is given (the grid and a NUL) by the writer's rule (geoout_name)
// and hands the cut name to the writer, which applies the rule again: a
// name of at most one character ("x", ".", "") is written as "outfile.grd".
std::string minc_grid_file(const std::string& grid);

// Add the gridding log of a grid to a run's list of names, once: the grids
// of one folder share their log (minc_log_name), and a run plans each name
// it makes once. A log's name that the comparison cannot examine ends the
// run (status 1) with plat::OUTPUT_NOT_EXAMINED and the name, as the
// planning would: nothing is made yet.
void minc_add_log_name(std::vector<std::string>& logs, const MincEdition& edition, const std::string& grid);

// One file-mode gridding of a point file: no rotation, row 1 at the bottom.
struct MincGridRequest {
    std::optional<MincEdition> edition;  // none: plain MINC (the current edition)
    std::string grid;                    // output grid name
    float XO = 0, YO = 0, DX = 0, DY = 0;
    int NC = 0, NR = 0;
    float RADIUS = 0;
    std::string points;  // point file name
    // The point file's handle when its owner holds it open (a MincPointFile):
    // the gridder reads it through that handle, never by name. -1: the
    // gridder opens the file named.
    int points_handle = -1;
    int channel = 1;     // channel gridded, 1..MAXCHN
    float DVAL = 0;      // null value of the point file
    int MAXCHN = 1;      // channels per record
    int IGLOG = 1;       // 1 values as they are, 2 natural logarithm
    // Run by the grid writer on the written grid before it is put in place;
    // the grid is put in place only when it returns true. Whether it ran is
    // in the result's step.
    plat::FinishStep finish{};
};

// The call behind minc_make_grid: MINC's status for the request.
using MincGridder = std::function<int(const MincGridRequest&)>;

// Grid the request through MINC (the edition-taking form when an edition is
// given) and turn its status into the result.
MincGridResult minc_make_grid(const MincGridRequest& request);

// A mask blanking a grid outside a polygon (GRDMSK with IFLAG 1), and the
// words its failure message starts with.
struct MincGridMask {
    int NPOLY = 0;  // 0: no mask
    std::span<const double> POLY;  // the polygon table (CNVPOL)
    std::string failure;  // " grid not blanked outside the clip band" and the like
};

// Grid the request and blank the grid outside the mask's polygon before it
// is put in place, so that the grid's name holds the whole masked grid or
// what it held before. A mask that fails or did not run on a grid the
// gridder kept gives NotMasked, with the mask's message followed by the
// gridding log's when that failed too. Without a polygon: minc_make_grid.
MincGridResult minc_make_masked_grid(MincGridRequest request, const MincGridMask& mask);

// A test replaces the gridder call through its hook (minc/gridcall_hooks.hpp).
