// Private to the gridder's driver (minc.cpp, stages_setup.cpp,
// stages_grid.cpp): the state one run hands from stage to stage, and the
// stages minc_run calls in order. Each stage returning bool returns false when
// the run ends there, with IERR set; the step numbers in the comments are
// those of minc_run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "minc/context.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"

namespace minc_stages {

inline std::size_t uz(long long v) { return static_cast<std::size_t>(v); }

// The grids of a rotated run: "~mincrt" takes the unrotated grid, "~mincra"
// (array mode) the rotated one whose nodes are delivered. Their owners
// remove both as the run ends.
struct RotationGrids {
    plat::WorkFile unrotated, rotated;
};

// One run's arguments and what its stages hand on to the later ones. Each
// stage below returns false when the run ends there, with IERR set.
struct RunState {
    // The call's arguments.
    const MincEdition& ED;
    int NPTS;
    std::span<const float> DATA;
    std::span<float> GRID;
    const std::string& OUTFIL;
    float XOI, YOI, DELXI, DELYI;
    int NCI, NRI;
    float RADIUSI;
    const std::string& DATFIL;
    int DATHANDLE;  // the point file held open by the caller; -1: DATFIL is opened
    int IZCHANI;
    float DVALI;
    int MAXCHN, IGLOG, IDIR;
    float& DATMIN;
    float& DATMAX;
    float GRDROT;
    int& IERR;
    const plat::FinishStep& FINISH;  // run on the output grid before it is put in place

    bool array_mode;  // MODE 1: points and grid in memory
    int nwork;        // words of the work area

    // Named with the work files (steps 3 to 5).
    std::string prefix{};       // folder of the work files and the log, as the log shows it
    std::string open_prefix{};  // the same folder as they are opened: empty for the current one
    std::string base{};    // the output's name, without folder and extension
    std::string grdout{};  // the grid written in step 22
    std::string grdfin{};  // with rotation, the grid rotated into in step 23
    bool rotating = false;
    int naming = 0;  // -1 when a work file took its unnumbered name
    RotationGrids rot{};

    int part_status = 0;  // the partition's verdict (step 14)
    int npb3 = 0;         // words of a data-block record (step 15)
    float xo2 = 0.0f;     // node 1 of the padded grid (step 16)
    float yo2 = 0.0f;
    int source = -1;  // the spool the grid is written from (step 21)
    int status = 0;   // the run's status when it completes

    // The count of failed file calls (plat::last_handle_failure) as the
    // stage in progress began, or since a failure that stage went on from:
    // a failure counted before it is no reason for the stage's own.
    std::uint64_t failures_before = 0;
};

// The line for a run that a failed file call ended (minc_status::IO_FAIL):
// " cannot <step> the <file kind> <name>: <the system's reason>", for the
// last call that failed since the stage that ended the run began
// (s.failures_before), the file known by the name its owner noted with the
// failure: a work file of the run, the point file, or the grid the writer
// makes. "" when no call failed since, the system gave no reason (a file
// that ended early), or the file is none of the run's own.
std::string failed_step_line(const MincContext& C, const RunState& s);

// Takes a numbered work-file name "prefix + base + nnnn.tmp" by exclusive
// create and keeps the open file. When all 257 numbered names are taken, the
// file is made under the unnumbered name "prefix + base" (also exclusively,
// so that no other run shares it) and -1 is returned: the run goes on, and
// the caller lets the -1 take effect where the run's status is next tested.
// minc_status::IO_FAIL when no file could be made at all.
int take_work_file(plat::WorkFile& wf, const std::string& prefix, const char* base);

// The folder of an output grid's name and the base its log and work files
// are named after: the name without folder and its four-character
// extension, none for a name starting with "~" (a work grid). Both are
// empty for a name without a folder.
void output_folder_and_base(const std::string& grdout, std::string& dir, std::string& base);

// The point file for reading, its handle into FD: the one the caller holds
// (DATHANDLE, left open), or else DATFIL opened under its significant name
// into FILE. 0, -1000 for a name too short to be one, or IO_FAIL.
int open_point_file(const std::string& DATFIL, int DATHANDLE, plat::ByteFile& file, int& fd);

// Steps 1 to 11 (stages_setup.cpp).
void settle_limits(MincContext& C, RunState& s);             // 1, 2
bool name_work_files(MincContext& C, RunState& s);           // 3 to 5
void open_log(MincContext& C, const RunState& s);            // 7
bool check_arguments(RunState& s);
void set_parameters(MincContext& C, const RunState& s);      // 8
bool size_working_grid(MincContext& C, RunState& s);         // 9, 10
void size_search_window(MincContext& C, const RunState& s);  // 11

// Steps 12 to 23 (stages_grid.cpp).
void partition_grid(MincContext& C, RunState& s);            // 14
bool make_spool_and_mask(MincContext& C, RunState& s);       // 12, 13
bool size_blocks(MincContext& C, RunState& s);               // 15
bool sort_points(MincContext& C, RunState& s);               // 16, 17
bool solve(MincContext& C, RunState& s);                     // 18 to 20
bool blank_beyond_radius(MincContext& C, RunState& s);       // 21
bool write_and_rotate(MincContext& C, RunState& s);          // 22, 23

}  // namespace minc_stages
