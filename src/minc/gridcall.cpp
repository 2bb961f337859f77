/*
 * Runs the gridder for one request and turns its status into a result that carries an outcome and
 * a message. The gridder is normally MINC, but a replacement can be installed in the current run
 * scope. minc_make_grid clears the context's log failure and failed step before each call, so what
 * it reports belongs to that call alone. It wraps the request's finish step to record whether the
 * writer ran it. minc_make_masked_grid supplies a polygon mask as that step and relabels the
 * result when the mask did not take effect. MincGridTally collects results into a single closing
 * line.
 */
#include "minc/gridcall.hpp"
#include "minc/gridcall_hooks.hpp"

#include <climits>
#include <utility>

#include "grid/geosoft.hpp"
#include "grid/grdhdr.hpp"
#include "minc/geoout.hpp"
#include "minc/minc.hpp"
#include "minc/minclog.hpp"
#include "platform/entry.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "polygon/grdmsk.hpp"

namespace {

// The edition overload runs when the request names an edition. The data range the gridder reports
// is discarded; only its status is returned.
int call_minc(const MincGridRequest& r) {
    // The gridder takes both names up to their NUL.
    const std::string grid = r.grid + '\0';
    const std::string points = r.points + '\0';
    float datmin = 0.0f, datmax = 0.0f;
    int status = 0;
    if (r.edition)
        MINC(*r.edition, grid, r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, points, r.channel, r.DVAL, r.MAXCHN,
             r.IGLOG, 1, datmin, datmax, 0.0f, status, r.finish, r.points_handle);
    else
        MINC(grid, r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, points, r.channel, r.DVAL, r.MAXCHN, r.IGLOG, 1,
             datmin, datmax, 0.0f, status, r.finish, r.points_handle);
    return status;
}

// The replacement a harness sets for the gridder call.
struct GridderSeam : plat::RunSetting {
    MincGridder call;
};

// The call set in the current scope or the nearest one around it; none: MINC.
const MincGridder* gridder() {
    // A seam whose call is empty counts as no replacement, so MINC runs.
    const GridderSeam* seam = plat::run_setting<GridderSeam>();
    return seam != nullptr && seam->call ? &seam->call : nullptr;
}

}  // namespace

// Status 0 gives Made; a positive status gives NotBlanked; a negative one gives NotMade. For
// example, status 3 gives " grid not blanked beyond the search radius (gridder status 3) : "
// followed by the grid name.
MincGridResult minc_grid_result(int status, const std::string& grid) {
    MincGridResult r;
    r.status = status;
    r.grid = grid;
    if (status == 0) return r;
    if (status > 0) {
        r.outcome = MincGridOutcome::NotBlanked;
        r.message = " grid not blanked beyond the search radius (gridder status " + std::to_string(status) +
                    ") : " + grid;
    } else {
        r.outcome = MincGridOutcome::NotMade;
        r.message = " grid not made (gridder status " + std::to_string(status) + ") : " + grid;
    }
    return r;
}

void MincGridTally::add(const MincGridResult& result) {
    if (!result.kept()) failed_ = true;
    // Only the first grid that was not blanked is named; later ones are ignored.
    if (result.outcome == MincGridOutcome::NotBlanked && !not_blanked_) not_blanked_ = result.grid;
    // A log can fail beside any outcome; it is said when nothing else failed.
    if (!result.log_name.empty() && !log_) log_ = result.log_name;
}

std::string MincGridTally::closing_line() const {
    // Reports the most serious case only: a grid not made, then a grid not blanked, then a log
    // that could not be written.
    if (failed_) return " not every grid was made";
    if (not_blanked_)
        return " every grid was made, but not every grid was blanked beyond the search radius : " + *not_blanked_;
    if (log_) return " every grid was made, but a gridding log could not be written : " + *log_;
    return "";
}

// Each count must be at least 1 and fit in an int; for example, nc = 0 or nr = 2^31 is refused.
bool minc_counts_fit(long long nc, long long nr) { return nc >= 1 && nr >= 1 && nc <= INT_MAX && nr <= INT_MAX; }

std::string minc_grid_file(const std::string& grid) { return geoout_name(geoout_name(grid + '\0')); }

void minc_add_log_name(std::vector<std::string>& logs, const MincEdition& edition, const std::string& grid) {
    // The log name is added only if no listed name leads to the same output target, so two grids
    // that share a log produce one entry.
    const std::string log = minc_log_name(edition, grid);
    // The names are not planned yet: a comparison that cannot examine one
    // refuses it as the planning would, rather than answer by the names.
    for (const std::string& l : logs) {
        std::string unexamined;
        const plat::Look same = plat::same_output_target(l, log, &unexamined);
        if (same == plat::Look::CannotTell) plat::fail(std::string(plat::OUTPUT_NOT_EXAMINED) + unexamined);
        if (same == plat::Look::Yes) return;
    }
    logs.push_back(log);
}

std::string minc_size_message(const std::string& grid) {
    return " grid not made, its size cannot be represented : " + grid;
}

MincGridResult minc_make_grid(const MincGridRequest& request) {
    // Without this reset, a log or step failure left over from an earlier grid would be reported
    // against this one.
    minc_log_forget_failure(minc_context());
    minc_context().IODEV.failed_step.clear();
    // The request's step, noting whether the writer ran it.
    MincStepOutcome step = request.finish ? MincStepOutcome::NotRun : MincStepOutcome::None;
    MincGridRequest call = request;
    if (request.finish)
        call.finish = [&](int grid) {
            const bool ok = request.finish(grid);
            step = ok ? MincStepOutcome::Completed : MincStepOutcome::Failed;
            return ok;
        };
    const MincGridder* replaced = gridder();
    const int status = replaced != nullptr ? (*replaced)(call) : call_minc(call);
    MincGridResult r = minc_grid_result(status, request.grid);
    r.step = step;
    // Only an IO_FAIL status gets the name of the failed step added to its message.
    if (status == minc_status::IO_FAIL) {
        r.step_message = minc_failed_step(minc_context());
        if (!r.step_message.empty()) r.message += "\n" + r.step_message;
    }
    const std::string& log = minc_log_failure(minc_context());
    if (!log.empty()) {
        // A failed log downgrades only a Made outcome. Every other outcome keeps its own, but its
        // message still gains the log line.
        if (r.outcome == MincGridOutcome::Made) r.outcome = MincGridOutcome::LogNotMade;
        r.log_name = log;
        r.log_message = std::string(MINC_LOG_NOT_MADE) + log;
        r.message += (r.message.empty() ? "" : "\n") + r.log_message;
    }
    return r;
}

MincGridResult minc_make_masked_grid(MincGridRequest request, const MincGridMask& mask) {
    // With no polygons the request runs unchanged, including any finish step it already carries.
    if (mask.NPOLY < 1) return minc_make_grid(request);
    // The mask knows the grid as the request lays it out: row 1 at the
    // bottom, the blank as the null value.
    Igr igr;
    Rgr rgr;
    igr(igr::SCAN_SENSE) = 1;
    igr(igr::NCOLS) = request.NC;
    igr(igr::NROWS) = request.NR;
    rgr(rgr::XMIN) = request.XO;
    rgr(rgr::YMIN) = request.YO;
    rgr(rgr::DX) = request.DX;
    rgr(rgr::DY) = request.DY;
    rgr(rgr::BLANK) = geosoft::BLANK;
    int merr = 0;
    // This replaces any finish step already in the request. merr keeps GRDMSK's status so it can
    // be reported after the call.
    request.finish = [&](int grid) {
        GRDMSK(grid, igr, rgr, 1, mask.NPOLY, mask.POLY, 0.0f, merr);
        return merr == 0;
    };
    MincGridResult r = minc_make_grid(request);
    // A grid the gridder did not make had nothing to mask.
    const bool unmasked = r.step == MincStepOutcome::Failed || (r.step == MincStepOutcome::NotRun && r.kept());
    if (!unmasked) return r;
    r.outcome = MincGridOutcome::NotMasked;
    r.mask_message = mask.failure +
                     (r.step == MincStepOutcome::Failed ? " (mask status " + std::to_string(merr) + ")"
                                                         : std::string(" (mask not run)")) +
                     " : " + request.grid;
    // The mask message replaces the gridder's message; any log message is kept after it.
    r.message = r.mask_message + (r.log_message.empty() ? "" : "\n" + r.log_message);
    return r;
}

MincGridder minc_set_gridder_for_testing(plat::RunScope& scope, MincGridder gridder) {
    // Returns the gridder that was set before, so the caller can restore it.
    return std::exchange(scope.own_setting<GridderSeam>().call, std::move(gridder));
}
