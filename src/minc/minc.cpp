// The gridder's driver: minc_run runs the stages of one gridding run in
// order (stages_setup.cpp, stages_grid.cpp); the public entries MINC, MINC_V2
// and the names the driver gives.
#include "minc/minc.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "minc/geoout.hpp"
#include "minc/minclog.hpp"
#include "minc/stages.hpp"
#include "platform/file.hpp"
#include "platform/entry.hpp"

using namespace minc_stages;

namespace {

// One gridding run. It starts from a freshly constructed context, so that
// nothing an earlier call set (whether it completed or ended at any stage)
// reaches this one: a grid is the same whatever grids the program made
// before it. The context's work files are closed and deleted on every path.
// The gridding log is put in place only at the gridder's own end (finish(),
// whatever its status); a run unwound through the gridder (an end of the
// program, memory that ran out) abandons it, so that no partial log is
// published and an earlier log of its name stays as it was.
class Run {
public:
    Run(MincContext& c, const MincEdition& ed) : C(c) {
        C = MincContext{};
        C.edition = ed;
    }
    ~Run() {
        remove_work_files();
        C.IODEV.ILOGF.abandon();
    }

    void finish() {
        remove_work_files();
        minc_log_close(C);
    }

    MincContext& C;

private:
    void remove_work_files() {
        auto& io = C.IODEV;
        io.IDATA.discard();
        for (plat::WorkFile* wf : {&io.IGRID, &io.IMASK, &io.LURAND, &io.ISUBG, &io.ITEMP}) wf->remove();
    }
};

}  // namespace

float minc_fold_rotation(float GRDROT) {
    float r = std::fmod(GRDROT, 360.0f);
    if (r > 180.0f) r -= 180.0f;
    if (r < -180.0f) r += 180.0f;
    if (r > 90.0f) r -= 90.0f;
    if (r < -90.0f) r += 90.0f;
    if (r > 45.0f) r -= 90.0f;
    if (r < -45.0f) r += 90.0f;
    if (!(std::fabs(r) >= 2.0f)) r = 0.0f;  // also a non-finite angle
    return r;
}

namespace {

// A stage that calls on files: the count of failed file calls as it
// begins is kept, so that the run it ends names a failure of its own.
bool file_stage(bool (*stage)(MincContext&, RunState&), MincContext& C, RunState& s) {
    s.failures_before = plat::last_handle_failure().count;
    return stage(C, s);
}

// The stages in order; a stage that ends the run leaves its status in IERR.
void stages(MincContext& C, RunState& s) {
    settle_limits(C, s);                                        // 1, 2
    if (!file_stage(name_work_files, C, s)) return;             // 3 to 5
    // 6. The context is the fresh one Run constructed.
    open_log(C, s);                                             // 7
    if (!check_arguments(s)) return;
    set_parameters(C, s);                                       // 8
    if (!file_stage(size_working_grid, C, s)) return;           // 9, 10
    size_search_window(C, s);                                   // 11
    partition_grid(C, s);                                       // 14
    if (!file_stage(make_spool_and_mask, C, s)) return;         // 12, 13
    if (!size_blocks(C, s)) return;                             // 15
    if (!file_stage(sort_points, C, s)) return;                 // 16, 17
    if (!file_stage(solve, C, s)) return;                       // 18 to 20
    if (!file_stage(blank_beyond_radius, C, s)) return;         // 21
    file_stage(write_and_rotate, C, s);                         // 22, 23
}

// One gridding run, stage by stage. A run that a failed file call ended
// keeps the line that says which and why, read from the record of failed
// calls once the stages have ended. The state (with the rotation grids)
// goes when the stages end, before the work files.
void run_stages(MincContext& C, RunState&& s) {
    stages(C, s);
    if (s.IERR == minc_status::IO_FAIL) C.IODEV.failed_step = failed_step_line(C, s);
}

// One gridding run: the stages, then the gridder's end, whatever its status.
void minc_run(const MincEdition& ED, int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID,
              const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
              float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
              float& DATMIN, float& DATMAX, float GRDROT, int& IERR, const plat::FinishStep& FINISH = {},
              int DATHANDLE = -1) {
    MincContext& C = minc_context();
    Run run(C, ED);
    run_stages(C, RunState{.ED = ED, .NPTS = NPTS, .DATA = DATA, .GRID = GRID, .OUTFIL = OUTFIL, .XOI = XOI,
                           .YOI = YOI, .DELXI = DELXI, .DELYI = DELYI, .NCI = NCI, .NRI = NRI, .RADIUSI = RADIUSI,
                           .DATFIL = DATFIL, .DATHANDLE = DATHANDLE, .IZCHANI = IZCHANI, .DVALI = DVALI,
                           .MAXCHN = MAXCHN, .IGLOG = IGLOG, .IDIR = IDIR, .DATMIN = DATMIN, .DATMAX = DATMAX,
                           .GRDROT = GRDROT, .IERR = IERR, .FINISH = FINISH, .array_mode = MODE == 1,
                           .nwork = C.nwork()});
    // 24. The work files are closed and deleted, and the log put in place.
    run.finish();
}

}  // namespace

void MINC_V2(int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID, const std::string& OUTFIL,
             float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI, float RADIUSI,
             const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR, float& DATMIN,
             float& DATMAX, float GRDROT, int& IERR) {
    minc_run(MincEdition::current(), MODE, NPTS, DATA, GRID, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI,
             DATFIL, IZCHANI, DVALI, MAXCHN, IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR);
}

void MINC(const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
          float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
          float& DATMIN, float& DATMAX, float GRDROT, int& IERR, const plat::FinishStep& FINISH, int DATHANDLE) {
    minc_run(MincEdition::current(), 0, 0, {}, {}, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI, DATFIL,
             IZCHANI, DVALI, MAXCHN, IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR, FINISH, DATHANDLE);
}

void MINC(const MincEdition& EDITION, const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI,
          int NCI, int NRI, float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN,
          int IGLOG, int IDIR, float& DATMIN, float& DATMAX, float GRDROT, int& IERR,
          const plat::FinishStep& FINISH, int DATHANDLE) {
    minc_run(EDITION, 0, 0, {}, {}, OUTFIL, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI, DATFIL, IZCHANI, DVALI,
             MAXCHN, IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR, FINISH, DATHANDLE);
}

const std::string& minc_failed_step(const MincContext& C) { return C.IODEV.failed_step; }

std::string minc_log_name(const MincEdition& EDITION, const std::string& OUTFIL) {
    if (EDITION.earlier) return "minc.log";
    std::string dir, base;
    output_folder_and_base(geoout_name(OUTFIL), dir, base);
    if (dir.empty()) return "minc.log";
    return dir + (base.empty() ? "minc.log" : base + "_minc.log");
}
