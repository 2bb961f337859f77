// ipmslice: turns a two-dimensional IP inversion model file (*.ipm) into an
// XYZ file and section grids of resistivity, its logarithm, chargeability
// and the two relative errors, gridded against the station coordinate and,
// when the stations are not a map coordinate, again along the line;
// optionally blanked outside a band that hangs from the station tops down to
// a clip distance. A complete run, and a run stopped by one of its own
// messages, leave a one-line run log named after the input; a clip band that
// cannot be made (along the stations or along the profile), a refused
// output, an output that cannot be written and a run-time error leave none.
#include "ipmslice/lib/run.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/runlog.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "survey/ipmfile.hpp"
#include "ipmslice/lib/modelsection.hpp"
#include "survey/pseudoframe.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"
#include "textio/textfields.hpp"
#include "grid/geosoft.hpp"

namespace {

using plat::name_stem;
using plat::name_trimmed;

using textio::blank_line;
using textio::say_free;

// Write the message as the run log: nothing when it is written, otherwise
// the line that says why not (a log named like an input of the run, a name
// typed for the model included, is not written).
std::optional<std::string> record(const plat::RunLog& log, const std::string& message) {
    const plat::Look input = plat::is_input(log.name());
    if (input == plat::Look::Yes) return std::string(plat::OUTPUT_IS_INPUT) + log.name();
    if (input == plat::Look::CannotTell) return std::string(plat::OUTPUT_NOT_EXAMINED) + log.name();
    if (const plat::FailedStep failed = log.write({(textio::FreeLine() << message).str()}))
        return (textio::FreeLine() << " cannot write the run log " + log.name()).str();
    return std::nullopt;
}

// A detected error: the message, then (when given) what exactly failed;
// the run log records the message (a log not written is said after it);
// status 1.
plat::Failure failure(const plat::RunLog& log, const std::string& message, const std::string& detail = "") {
    std::vector<std::string> lines = {(textio::FreeLine() << message).str()};
    if (!detail.empty()) lines.push_back((textio::FreeLine() << " " + detail).str());
    if (std::optional<std::string> not_logged = record(log, message)) lines.push_back(*not_logged);
    return plat::error(std::move(lines));
}

// A model whose read fails: the message, recorded in the run log as a
// detected error's is, then the run-time diagnostic naming the file and
// where the read failed; status 2. A log not written is said after it.
plat::Failure read_failure(const plat::RunLog& log, const std::string& diagnostic) {
    const std::string message = " error reading mesh definition file";
    plat::Failure f = plat::runtime({(textio::FreeLine() << message).str(), diagnostic});
    if (std::optional<std::string> not_logged = record(log, message)) f.after.push_back(*not_logged);
    return f;
}

void banner() {
    blank_line();
    for (const char* line : {"********************************************",
                             "*                                          *",
                             "*                IPMSLICE                  *",
                             "*                                          *",
                             "*  This program reads a Zonge TS2DIP model *",
                             "*     and outputs Geosoft grid files for   *",
                             "*     resistivity and chargeability and    *",
                             "*      an xyz data file for data read      *",
                             "*                                          *",
                             "*               Feb,   2007                *",
                             "*                                          *",
                             "*                                          *",
                             "********************************************"})
        plat::say(std::string(17, ' ') + line);
    blank_line();
    for (const char* line : {" Usage: IpmSlice infile.ipm [-Ssprd -Lxmin -Rxmax {-Zzmin | -Cdist}]",
                             "   sprd - gridding search radius", "   xmin,xmax - x limits for the grid",
                             "   zmin - deepest z limit for the grid",
                             "   dist - specifies the positive clip distance below the topo"})
        say_free(line);
    blank_line();
}

// A prompt in a record layout with the answer on the same line.
std::string ask_layout(const char* layout, std::initializer_list<textio::Item> items) {
    return plat::ask(textio::joined(textio::format(layout, items)));
}

// Exactly N reals from a non-blank answer.
bool decode(const std::string& answer, std::span<float> v) {
    int n = static_cast<int>(v.size());
    int ierr = 0;
    DCRARR(answer, v, n, ierr);
    if (ierr < 1) return false;
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

struct Run {
    bool command_line = false;
    ipmslice::SliceOptions opt;
    std::string input, output, xyz;
    survey::IpmModel model;
    survey::IpmSurvey survey;
    float XMIN = 0, XMAX = 0, ZMIN = 0, ZMAX = 0;
    float dx = 0, dz = 0;
    bool clip = false;
    ipmslice::ClipBand band;
    MincGridTally grids;  // what the grids of both passes came to
    // The input's stem followed by ".log" once the input is named (".log"
    // before), written anew with the run's last word.
    plat::RunLog log;
};

std::string log_name(const std::string& input) { return name_stem(input) + ".log"; }

// A cell size: the default for a blank answer, else one positive real.
float ask_cell(const plat::RunLog& log, const char* question, float dflt) {
    const std::string a = ask_layout("(A,F10.2,A,$)", {question, dflt, "] : "});
    if (plat::is_blank(a)) return dflt;
    float v[1] = {0.0f};
    if (!decode(a, v) || !(v[0] > 0.0f)) plat::end_run(failure(log, " error decoding cell size "));
    return v[0];
}

void ask_range(const plat::RunLog& log, const char* question, float& lo, float& hi) {
    const std::string a = ask_layout("(A,F10.2,A,F10.2,A,$)", {question, lo, ",", hi, "] : "});
    if (plat::is_blank(a)) return;
    float v[2] = {0.0f, 0.0f};
    if (!decode(a, v)) plat::end_run(failure(log, " error decoding limits "));
    lo = v[0];
    hi = v[1];
}

void read_model(Run& r) {
    survey::IpmLayout layout = survey::IpmLayout::Undecided;
    bool read_failed = false;
    if (const plat::Failed failed = survey::read_ipm_model(r.input, layout, r.model, &read_failed)) {
        if (read_failed) plat::end_run(read_failure(r.log, failed->lines.back()));
        // Any other run-time error writes no log, and leaves no earlier one
        // either.
        if (failed->is_runtime_error) plat::end_run(r.log.drop_earlier_at(*failed));
        plat::end_run(failure(r.log, " error reading mesh definition file", failed->lines.back()));
    }
    if (r.model.rows.empty()) plat::end_run(failure(r.log, " error reading mesh definition file", "no data lines in " + r.input));
    r.survey = survey::ipm_survey(r.model.rows);
}

// A clip band that cannot be made, in either pass, ends the run with this
// message (status 1) and writes no run log.
std::string no_clip_band() {
    return (textio::FreeLine() << "The topo could not be converted to a simple closed polygon").str();
}

void write_xyz(Run& r) {
    plat::TextWriter out;
    if (!out.open(r.xyz)) plat::fail_output(plat::OutputStep::Create, "the XYZ file", r.xyz, plat::Voice::Diagnostic);
    out.write_line(ipmslice::xyz_header());
    for (survey::IpmRow& row : r.model.rows) {
        ipmslice::normalise_errors(row);
        out.write_line(ipmslice::xyz_row(row));
    }
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "the XYZ file", r.xyz, plat::Voice::Diagnostic);
}

// One pass of five grids against the model table's column XCOL.
void grid_pass(Run& r, int xcol, const std::string& prefix) {
    // Removed when the pass ends, and by every end of the run.
    MincPointFile points;
    if (!points.create("~tmpipm")) plat::fail_output(plat::OutputStep::Create, "a point file beside", "~tmpipm", plat::Voice::Diagnostic);
    for (const survey::IpmRow& row : r.model.rows) points.write(row(xcol), row(4), ipmslice::slice_channels(row));
    if (!points.ok()) plat::fail_output(plat::OutputStep::Write, "the point file", points.name(), plat::Voice::Diagnostic);

    const float radius = r.opt.radius >= 0.0f ? r.opt.radius : 2.25f * r.survey.dizazo();
    r.XMIN = survey::widen_down(r.XMIN, r.dx);
    r.XMAX = survey::widen_up(r.XMAX, r.dx);
    const long long nc = survey::node_count(r.XMIN, r.XMAX, r.dx);
    const long long nr = survey::node_count(r.ZMIN, r.ZMAX, r.dz);

    blank_line();
    textio::say_grid_size(r.XMIN, r.XMAX, nc, r.ZMIN, r.ZMAX, nr);

    const std::string stem = name_stem(r.output) + prefix;
    for (std::size_t k = 0; k < ipmslice::SLICE_GRIDS.size(); ++k) {
        const ipmslice::SliceGrid& g = ipmslice::SLICE_GRIDS[k];
        const std::array<float, 2> shown = ipmslice::slice_printed_range(r.survey, static_cast<int>(k));
        blank_line();
        say_free(g.message);
        blank_line();
        say_free({" minimum data value : ", shown[0]});
        say_free({" maximum data value : ", shown[1]});

        const std::string name = stem + g.suffix;
        if (!minc_counts_fit(nc, nr)) {
            say_free(minc_size_message(name));
            r.grids.add_failure();
            continue;
        }
        // With the clip band the grid is blanked outside it before it is put
        // in place: its name holds the whole masked grid or what it held.
        const MincGridMask clip{.NPOLY = r.clip ? r.band.nedge : 0,
                                .POLY = r.band.poly,
                                .failure = " grid not blanked outside the clip band"};
        const MincGridResult made = minc_make_masked_grid({.edition = std::nullopt,
                                                           .grid = name,
                                                           .XO = r.XMIN,
                                                           .YO = r.ZMIN,
                                                           .DX = r.dx,
                                                           .DY = r.dz,
                                                           .NC = static_cast<int>(nc),
                                                           .NR = static_cast<int>(nr),
                                                           .RADIUS = radius,
                                                           .points = points.name(),
                                                           .points_handle = points.handle(),
                                                           .channel = g.channel,
                                                           // The blank as null value: outside every channel.
                                                           .DVAL = geosoft::BLANK,
                                                           .MAXCHN = ipmslice::SLICE_CHANNELS,
                                                           .IGLOG = g.transform},
                                                          clip);
        if (!made.complete()) {
            // A mask's failure and the gridding log's are two lines of their own.
            if (!made.mask_message.empty()) {
                say_free(made.mask_message);
                if (!made.log_message.empty()) say_free(made.log_message);
            } else {
                say_free(made.message);
            }
        }
        r.grids.add(made);
    }
}

void write_lines(const std::string& name, const std::vector<std::string>& lines) {
    if (!plat::write_text_file(name, lines)) plat::fail_output(plat::OutputStep::Write, "", name, plat::Voice::Diagnostic);
}

void profile_pass(Run& r) {
    const ipmslice::Profile p = ipmslice::decide_profile(r.model.rows);
    if (p.mode == ipmslice::ProfileMode::None) return;
    if (r.clip) {
        const std::vector<float> xs = ipmslice::station_profile_x(r.survey.stations, p.mode);
        if (!ipmslice::rebuild_clip_band(xs, r.band))
            plat::end_run(plat::error({no_clip_band(), (textio::FreeLine() << " the clip band along the profile "
                                                                              "has fewer than three edges").str()}));
    }
    const float a = r.model.rows.front()(p.xcol), b = r.model.rows.back()(p.xcol);
    r.XMIN = std::min(a, b);
    r.XMAX = std::max(a, b);
    const std::string stem = name_stem(r.output);
    if (p.mode == ipmslice::ProfileMode::P) write_lines(stem + ".crd", ipmslice::crd_lines(p, r.model.rows));
    write_lines(stem + "_baseline.dat", ipmslice::baseline_lines(p, r.model.rows));
    say_free(" processing profile grids");
    grid_pass(r, p.xcol, p.prefix);
}

// The XYZ file written under an output name: the name itself when it has a
// dot, otherwise the name with ".xyz".
std::string xyz_name(const std::string& output) {
    return plat::name_has_dot(output) ? output : output + ".xyz";
}

// Every file the run makes: the XYZ file, the run log, the five grids of
// each pass, the profile's coordinate and baseline files, and the gridding
// logs (one each, though the grids of one folder share theirs).
std::vector<std::string> output_names(const Run& r) {
    std::vector<std::string> names = {r.xyz, r.log.name()}, logs;
    const std::string stem = name_stem(r.output);
    auto add_grids = [&](const std::string& prefix) {
        for (const ipmslice::SliceGrid& g : ipmslice::SLICE_GRIDS) {
            names.push_back(minc_grid_file(stem + prefix + g.suffix));
            minc_add_log_name(logs, MincEdition::current(), stem + prefix + g.suffix);
        }
    };
    add_grids("");
    std::vector<survey::IpmRow> rows = r.model.rows;  // the profile marks its rows
    const ipmslice::Profile p = ipmslice::decide_profile(rows);
    if (p.mode != ipmslice::ProfileMode::None) {
        add_grids(p.prefix);
        if (p.mode == ipmslice::ProfileMode::P) names.push_back(stem + ".crd");
        names.push_back(stem + "_baseline.dat");
    }
    names.insert(names.end(), logs.begin(), logs.end());
    return names;
}

// The model is the run's input (plat::name_input) once it is known, for the
// last-resort message.
void run(const std::vector<std::string>& args) {
    banner();

    Run r;
    r.log.set_name(log_name(""));
    r.command_line = !args.empty();
    std::string typed;
    if (r.command_line) {
        typed = name_trimmed(args[0]);
        r.output = plat::name_has_dot(typed) ? name_stem(typed) + ".xyz" : typed + ".xyz";
        std::string bad;
        if (!ipmslice::parse_slice_options(std::vector<std::string>(args.begin() + 1, args.end()), r.opt, bad))
            plat::runtime_error("cannot read the number of the option " + bad);
    } else {
        typed = name_trimmed(plat::ask(" enter name of Zonge input model file (*.ipm): "));
        if (typed.empty()) plat::end_run(failure(r.log, " no file name supplied "));
    }
    r.input = plat::name_with_extension(typed, ".ipm");
    plat::register_typed_input(typed, r.input);
    r.log.set_name(log_name(r.input));
    plat::name_input(r.input);
    if (!plat::input_exists(r.input)) plat::end_run(failure(r.log, " The specified data file does not exist"));

    read_model(r);
    const survey::IpmSurvey& s = r.survey;
    r.XMIN = s.XMIN;
    r.XMAX = s.XMAX;
    r.ZMIN = s.ZMIN;
    r.ZMAX = s.ZMAX;
    r.clip = r.opt.clip;

    // Depth window: a clip band needs tops that differ by 1.0 or more.
    if (r.clip && s.top_high - s.top_low < 1.0f) {
        r.clip = false;
        r.ZMIN = r.ZMAX - r.opt.depth;
    } else if (r.opt.depth < r.ZMAX) {
        r.ZMIN = s.top_low - r.opt.depth;
    }

    blank_line();
    textio::say(textio::format("(A,2F10.2)", {" x mesh range : ", r.XMIN, r.XMAX}));
    textio::say(textio::format("(A,2F10.2)", {" z mesh range : ", r.ZMIN, r.ZMAX}));
    textio::say(textio::format("(A,2F10.2)", {" dizazo       : ", s.dizazo()}));

    if (!r.command_line) {
        // The name typed is refused when its XYZ file would be an input:
        // "line1" beside the model line1 writes line1.xyz.
        plat::OutputQuestion q;
        q.prompt = " enter name of output file : ";
        q.before = textio::FreeLine().str();
        q.no_name = [&r] { plat::end_run(failure(r.log, " no file name supplied ")); };
        q.written = xyz_name;
        r.output = name_trimmed(plat::ask_output_name(q));
    }
    r.xyz = xyz_name(r.output);
    // No output may lead to an input (an overwrite answered in the dialogue
    // included) or to another output, and the stem of the grids may not be
    // a folder's ("sub/"); nothing is made before this is known.
    plat::refuse_folder_names({r.output});
    plat::plan_outputs(output_names(r));
    // A run that fails from here on never shows an earlier run's
    // " ipmslice complete".
    r.log.drop_earlier();

    if (!r.command_line) {
        blank_line();
        ask_range(r.log, " enter desired x range [", r.XMIN, r.XMAX);
    }
    if (r.XMIN < r.opt.left && r.opt.left < r.XMAX) r.XMIN = r.opt.left;
    if (r.XMIN < r.opt.right && r.opt.right < r.XMAX) r.XMAX = r.opt.right;
    if (r.XMAX <= r.XMIN) plat::end_run(failure(r.log, " range selected is invalid"));

    const float cell = s.dizazo() / 10.0f;
    if (r.command_line) {
        r.dx = r.dz = cell;
    } else {
        r.dx = ask_cell(r.log, " enter desired x cell size [", cell);
        blank_line();
        ask_range(r.log, " enter desired z range [", r.ZMIN, r.ZMAX);
        if (r.ZMAX <= r.ZMIN) plat::end_run(failure(r.log, " range selected is invalid"));
        r.dz = ask_cell(r.log, " enter desired z cell size [", cell);
    }
    // A depth option above the top (or a flat model) leaves no depth range.
    if (r.ZMAX <= r.ZMIN) plat::end_run(failure(r.log, " range selected is invalid"));
    r.ZMIN = survey::widen_down(r.ZMIN, r.dz);
    r.ZMAX = survey::widen_up(r.ZMAX, r.dz);

    say_free(" writing xyz data");
    write_xyz(r);

    if (r.clip && !ipmslice::build_clip_band(s.stations, r.opt.depth, r.band)) plat::fail(no_clip_band());

    say_free(" writing output grid");
    grid_pass(r, 1, "");
    profile_pass(r);

    if (const std::string closing = r.grids.closing_line(); !closing.empty())
        plat::end_run(failure(r.log, closing));
    if (const plat::FailedStep failed = r.log.write({(textio::FreeLine() << " ipmslice complete").str()}))
        plat::fail_output(plat::OutputStep::Write, "the run log", r.log.name(), plat::Voice::Diagnostic);
}

}  // namespace

namespace ipmslice {

int run(int argc, char** argv) {
    return plat::run_program({"ipmslice", banner, ::run}, argc, argv);
}

}  // namespace ipmslice
