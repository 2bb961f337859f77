// ipdgrids: turns an IPD data file of a two-dimensional IP inversion into an
// IP data file (observed and modelled values, their percentage differences,
// Z scores and errors per reading), eight pseudosection grids with flat
// colour tables beside the difference and Z-score grids, and a run log.
//
//   ipdgrids infile[.ipd] {-E} {-G}
//     -E  grid at Edwards depths (rows half the column spacing apart)
//     -G  plot points from the electrodes instead of the file's column 1
// Without an argument the names are asked for on the console.
#include "ipdgrids/lib/run.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ipdgrids/lib/names.hpp"
#include "ipdgrids/lib/readings.hpp"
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
#include "survey/ipdatafile.hpp"
#include "survey/ipdfile.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"

namespace {

// Readings needed before anything is gridded: five or fewer are refused.
constexpr long MIN_READINGS = 6;

// The point file: a name of its own per run in the current directory,
// removed at the end of the run.
const std::string POINT_FILE_BASE = "~tmpdat";

struct Settings {
    std::string DATFIL;  // input name
    std::string OUTFIL;  // IP data file name
    ipdgrids::Options opt;
    bool NOPROMPT = false;
};

// Options after the input name, by their first two characters.
void read_options(const std::vector<std::string>& args, Settings& s) {
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string two = args[k].substr(0, 2);
        if (two == "-E" || two == "-e") s.opt.edwards = true;
        if (two == "-G" || two == "-g") s.opt.file_plot_point = false;
    }
}

// Dialogue: the IP data file name.
void ask_output(Settings& s) {
    plat::OutputQuestion q;
    q.prompt = " enter name of output file : ";
    q.before = "";
    q.no_name = [] { plat::fail(" no file name supplied ", plat::Stream::Err); };
    s.OUTFIL = plat::name_trimmed(plat::ask_output_name(q));
}

// The outputs being written while the readings are read; the point file is
// removed when it is not wanted any more, and both are given up at every
// other end of the run (nothing of the IP data file is left then, and a file
// of its name stays as it was).
struct Outputs {
    survey::IpDataFile data{survey::IPDGRIDS_EDITION};
    MincPointFile points;

    // The point file written whole, and the IP data file closed and put in
    // place under its name. Ends the run when a write was lost.
    void close(const std::string& outname) {
        if (!points.ok()) plat::fail_output(plat::OutputStep::Write, "point file", points.name());
        if (!data.close()) plat::fail_output(plat::OutputStep::Write, "output file", outname);
    }
};

// A value the file would hold as "Infinity" or "nan": a reading whose
// difference or Z score overflows single precision ends the run.
void check_finite(std::span<const float> values, const survey::IpdReader& in, long line) {
    for (float v : values) {
        if (std::isfinite(v)) continue;
        plat::fail(" floating-point overflow in the differences or Z scores : " + in.path() + ", line " +
                   std::to_string(line));
    }
}

struct Readings {
    long NDAT = 0;
    survey::FrameExtents ext;
};

// Every reading of the input into a row of the IP data file and a record of
// the point file. A line that cannot be used ends the run, naming the line.
Readings read_data(survey::IpdReader& in, Outputs& out, const Settings& s) {
    Readings rd;
    survey::IpdLine line;
    for (;;) {
        const survey::IpdRead what = in.next_data(line);
        if (what == survey::IpdRead::End) break;
        if (what != survey::IpdRead::Data) {
            const std::string problem = " error reading data file : " + survey::ipd_problem(in.path(), what, line);
            // A number that cannot be decoded is a run-time diagnostic.
            if (what == survey::IpdRead::NotNumber) plat::runtime_error(problem.substr(1));
            plat::fail(problem);
        }
        survey::IpdReading& r = line.reading;
        survey::blank_missing_readings(r);
        if (r(survey::ipdc::P1) == r(survey::ipdc::P2))
            plat::fail(" error reading data file : " + in.path() + ", line " + std::to_string(line.number) +
                       ": the receiver electrodes P1 and P2 coincide");
        ++rd.NDAT;
        const ipdgrids::Derived d = ipdgrids::derive(r, s.opt);
        const auto values = ipdgrids::row_values(r, d);
        check_finite(values, in, line.number);
        const float place[] = {d.PLTPT, d.DEPTH, d.RNLEVEL, d.GDEPTH};
        check_finite(place, in, line.number);
        out.data.write_row(r(survey::ipdc::C1), r(survey::ipdc::C2), r(survey::ipdc::P1), r(survey::ipdc::P2), d.PLTPT,
                           d.DEPTH, d.RNLEVEL, values);
        const auto channels = ipdgrids::point_channels(r, d);
        out.points.write(d.PLTPT, d.GDEPTH, channels);
        rd.ext.add(d.PLTPT, d.GDEPTH, d.DIZAZO);
    }
    return rd;
}

// The eight grids and their colour tables; each grid that could not be made
// is named. What the grids came to.
MincGridTally make_grids(const std::vector<ipdgrids::Grid>& grids, const MincPointFile& points) {
    MincGridTally tally;
    for (const ipdgrids::Grid& g : grids) {
        plat::say("");
        plat::say((g.message + std::string(40, ' ')).substr(0, 40));
        std::string message;
        if (!survey::make_grid(g.job, points, ipdgrids::CHANNELS, message, tally)) plat::say(message);
    }
    return tally;
}

// The opening lines of every run.
void intro() {
    plat::say("");
    plat::say(" This program reads a Zonge TS2DIP data file and outputs");
    plat::say(" Geosoft grid files for resistivity and chargeability");
    plat::say(" and a Geosoft style file for data read from the input file");
}

// Printed for -h and --help: the opening lines and the command-line form.
void usage() {
    intro();
    plat::say(
        "\n"
        " Command line usage : \n"
        "   ipdgrids datfil {-E} {-G}\n"
        "\n"
        " datfil   - IPD data file (.ipd added when the name holds no .ipd)\n"
        " -E       - pseudo-depths by Edwards depth scaling\n"
        " -G       - plot points from the electrode positions\n"
        "\n"
        " Written beside the input, named after it (line1.ipd gives):\n"
        "   line1.out    IP data file of the readings\n"
        "   line1ors.grd line1mrs.grd line1ers.grd line1zrs.grd  resistivity and\n"
        "   line1oip.grd line1mip.grd line1eip.grd line1zip.grd  chargeability:\n"
        "                observed, modelled, % difference and Z score pseudosections\n"
        "   line1ers.hst line1zrs.hst line1eip.hst line1zip.hst  colour tables\n"
        "   line1.log    run log, \"ipdgrids complete\" after a whole run\n"
        "\n"
        " With no arguments the names are asked for.");
}

// The input is named to the run (plat::name_input) once it is known, for
// the last-resort message.
void run(const std::vector<std::string>& args) {
    intro();

    Settings s;
    s.NOPROMPT = !args.empty();
    if (s.NOPROMPT) {
        s.DATFIL = args[0];
        s.OUTFIL = ipdgrids::command_line_output(args[0]);
        read_options(args, s);
    } else {
        s.DATFIL = plat::ask(" enter name of Zonge input data file (*.ipd): ");
        if (plat::is_blank(s.DATFIL)) plat::fail(" no file name supplied ", plat::Stream::Err);
    }
    // "m.out" reads m.out.ipd, and m.out is then the user's file, not the IP
    // data file.
    const std::string typed = plat::name_trimmed(s.DATFIL);
    s.DATFIL = ipdgrids::input_name(s.DATFIL);
    plat::register_typed_input(typed, s.DATFIL);
    plat::name_input(s.DATFIL);
    if (!plat::input_exists(s.DATFIL)) plat::fail(" File does not exist : " + s.DATFIL);

    plat::RunLog log;
    log.set_name(ipdgrids::run_log_name(s.DATFIL));

    survey::IpdReader in;
    if (!in.open(s.DATFIL)) plat::fail(" cannot open data file : " + s.DATFIL);

    if (!s.NOPROMPT) ask_output(s);

    // Every file the run makes, before any is made: none may lead to the
    // input (a link at a grid or table name included) or to another of them,
    // and no work file takes one of their names. The gridding log, which
    // every grid rewrites, is listed once.
    std::vector<std::string> outputs = {s.OUTFIL, log.name()};
    std::vector<survey::GridJob> jobs;
    for (const ipdgrids::Grid& g : ipdgrids::grids(ipdgrids::stem(s.OUTFIL), survey::GridFrame{}, 1.0f, false))
        jobs.push_back(g.job);
    const std::vector<std::string> grids = survey::grid_job_outputs(jobs);
    outputs.insert(outputs.end(), grids.begin(), grids.end());
    plat::plan_outputs(outputs);

    // A run that fails from here on never shows an earlier run's
    // " ipdgrids complete".
    log.drop_earlier();

    Outputs out;
    if (!out.data.open(s.OUTFIL)) plat::fail_output(plat::OutputStep::Create, "output file", s.OUTFIL);
    if (!out.points.create(POINT_FILE_BASE)) plat::fail(MINC_POINT_FILE_NOT_MADE);
    out.data.write_header(ipdgrids::IPDATA_HEADER);

    const Readings rd = read_data(in, out, s);
    in.close();
    // Too few readings end the run before the IP data file is put in place:
    // a file of its name from an earlier run stays as it was (the run's end
    // gives the unfinished outputs up).
    if (rd.NDAT < MIN_READINGS) plat::fail(" no data was read from the file", plat::Stream::Err);
    out.close(s.OUTFIL);

    // The grid cell comes from the smallest dipole, whatever the order of
    // the readings.
    const float dipole = rd.ext.DPMIN;
    const survey::GridFrame f = ipdgrids::frame(rd.ext, dipole);
    textio::blank_line();
    textio::say_grid_size(f.XMIN, f.XMAX, f.NC, f.YMIN, f.YMAX, f.NR);

    const MincGridTally made =
        make_grids(ipdgrids::grids(ipdgrids::stem(s.OUTFIL), f, dipole, s.opt.edwards), out.points);
    out.points.remove();
    if (const std::string closing = made.closing_line(); !closing.empty()) plat::fail(closing);

    // The log says the run is complete: it is made only then.
    if (const plat::FailedStep failed = log.write({textio::free_line({" ipdgrids complete"})}))
        plat::fail_output(*failed, "run log", log.name());
}

}  // namespace

namespace ipdgrids {

int run(int argc, char** argv) {
    return plat::run_program({"ipdgrids", usage, ::run}, argc, argv);
}

}  // namespace ipdgrids
