// obsadjust: adds a regional field to, or subtracts it from, a local gravity
// or magnetic observation file, observation by observation, scales the
// result and gives every observation a new error of a percentage of its
// value plus an offset. The regional field is a second observation file at
// the same locations, or one constant (the offset value).
//
//   obsadjust local sign regional dataout %err offset
// Items missing from the command line are asked for on the console.
#include "obsadjust/lib/run.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "obsadjust/lib/gravmag.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "platform/names.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"

namespace {

using obsadjust::Head;
using obsadjust::Observation;

struct Settings {
    std::string local, operation, regional, output;
    bool add = true;
    bool offset_mode = false;
    float offset = 0.0f;
    float percent = 0.0f, error_offset = 0.0f, scale = 1.0f;
};

// A question after a line of one blank.
std::string ask_after_blank_line(const std::string& question) {
    textio::blank_line();
    return plat::ask(question);
}

// A real answered on the console, one number alone: empty lines are skipped.
float ask_real(const std::string& question, bool empty_line_before) {
    if (empty_line_before) textio::blank_line();
    plat::prompt(question);
    std::string answer;
    for (;;) {
        if (!plat::read_answer(answer)) plat::runtime_error("end of input while reading the answer to:" + question);
        if (!plat::is_blank(answer, plat::BLANK_TAB)) break;
    }
    float v = 0.0f;
    if (!textio::read_one_number(answer, v)) plat::runtime_error("the answer \"" + answer + "\" is not a number");
    return v;
}

float argument_real(const std::string& text, const char* what) {
    float v = 0.0f;
    if (!textio::read_one_number(text, v))
        plat::runtime_error(std::string("the ") + what + " argument \"" + text + "\" is not a number");
    return v;
}

[[noreturn]] void no_name() { plat::fail(" No file name supplied", plat::Stream::Err); }

// Names and values in their order, each tested as soon as it is known.
Settings take_settings(const std::vector<std::string>& args) {
    Settings s;
    s.local = plat::name_trimmed(args.size() >= 1 ? args[0]
                                                  : ask_after_blank_line(" Enter name of the local data file : "));
    if (s.local.empty()) no_name();
    if (!plat::input_exists(s.local)) plat::fail(" The specified local data file does not exist");
    plat::register_input(s.local);

    s.operation = plat::name_trimmed(args.size() >= 2 ? args[1]
                                                      : ask_after_blank_line(" Enter operation to perform (+/-) : "));
    if (s.operation != "+" && s.operation != "-") plat::fail(" The specified operation is not supported");
    s.add = s.operation == "+";

    s.regional = plat::name_trimmed(
        args.size() >= 3 ? args[2] : ask_after_blank_line(" Enter name of the regional data file or offset value : "));
    if (s.regional.empty()) no_name();
    if (!plat::input_exists(s.regional)) {
        if (!textio::read_one_number(s.regional, s.offset))
            plat::fail(" The specified regional data file does not exist");
        s.offset_mode = true;
    } else {
        plat::register_input(s.regional);
    }

    if (args.size() >= 4) {
        s.output = plat::name_trimmed(args[3]);
        if (s.output.empty()) no_name();
    } else {
        plat::OutputQuestion q;
        q.prompt = " Enter name of output data file : ";
        q.before = " ";
        q.no_name = no_name;
        q.overwrite = " The specified file already exists, overwrite [n] : ";
        s.output = plat::name_trimmed(plat::ask_output_name(q));
    }
    plat::plan_outputs({s.output});

    if (args.size() >= 6) {
        s.percent = argument_real(args[4], "% error");
        s.error_offset = argument_real(args[5], "error offset");
    } else {
        s.percent = ask_real(" Enter % error : ", true);
        s.error_offset = ask_real(" Enter error offset : ", false);
        s.scale = ask_real(" Enter data scale : ", false);
    }
    return s;
}

std::string skipped_line(long skipped) {
    return (textio::FreeLine() << " Nan skipped in file : " << skipped << " points skipped").str();
}

// An observation line that cannot be decoded or read, or a file that ends
// before it, ends the run without an output file (status 2): the observation
// number (and the lines skipped), then the file and the line, with the
// decoder's problem where it names one.
[[noreturn]] void unreadable(long i, long skipped, const obsadjust::ObsFile& f, bool ended,
                             const std::string& problem = "") {
    textio::say_free({" error reading data file on line : ", i});
    if (skipped > 0) plat::say(skipped_line(skipped));
    if (ended && f.read_error()) plat::runtime_error(f.unread_line());
    if (ended)
        plat::runtime_error(f.path() + ", line " + std::to_string(f.line_number()) + ": the file ends before observation " +
                            std::to_string(i));
    if (!problem.empty()) plat::runtime_error(textio::line_problem(f.path(), f.line_number(), problem));
    plat::runtime_error(f.path() + ", line " + std::to_string(f.line_number()) + ": observation " + std::to_string(i) +
                        " cannot be decoded");
}

// A combined value or error that does not fit single precision ends the run.
void check_finite(float v, const Settings& s, long i, long line) {
    if (!std::isfinite(v))
        plat::runtime_error(s.local + ", line " + std::to_string(line) + ": floating-point overflow combining observation " +
                            std::to_string(i));
}

// The opening lines of every run, also printed for -h and --help.
void usage() {
    for (const char* line : {" This program reads a local and regional observed",
                             " data files and generates an obs data file by adding or",
                             " subtracting the regional value from the local value", " Command line usage is : ",
                             "   obsadjust local sign regional dataout %err offset"})
        plat::say(line);
}

// Printed for -h and --help: the opening lines, then each argument and
// what is written.
void help() {
    usage();
    plat::say(
        "\n"
        " local    - local gravity or magnetic observation file\n"
        " sign     - + to add the regional values, - to subtract them\n"
        " regional - regional observation file of the same stations, or a\n"
        "            constant\n"
        " dataout  - observation file written: the local file's stations, each\n"
        "            value (local sign regional) times the scale, with the\n"
        "            error |value| x %err / 100 + offset\n"
        " %err     - error in percent of the value\n"
        " offset   - error added to it\n"
        "\n"
        " The files are read as gravity files (the count on the first line)\n"
        " when the regional name holds GRAV, GRV or DEN (all upper or all lower\n"
        " case). Otherwise the local file's first line decides for both: three\n"
        " numbers (the field's inclination, declination and strength) make\n"
        " them magnetic files, one value (the count) gravity files.\n"
        " A station whose regional line holds an N or n (NaN) is left\n"
        " out. With fewer than six arguments the missing ones of the first four are\n"
        " asked for, then %err, offset and the data scale (otherwise 1).");
}

void run(const std::vector<std::string>& args) {
    usage();
    textio::blank_line();

    const Settings s = take_settings(args);
    plat::name_input(s.local);

    // The layout of the run.
    const bool gravity = obsadjust::gravity_name(s.regional);
    obsadjust::ObsFile local, regional;
    if (!local.open(s.local)) plat::runtime_error("cannot open " + s.local);
    Head head, rhead;
    if (const plat::Failed failed = local.read_local_head(gravity, head)) plat::end_run(*failed);
    if (!s.offset_mode) {
        if (!regional.open(s.regional)) plat::runtime_error("cannot open " + s.regional);
        if (const plat::Failed failed = regional.read_regional_head(head.layout, rhead)) plat::end_run(*failed);
        if (rhead.count != head.count) plat::fail(textio::free_line({" data files do not have the same number of data"}));
        if (rhead.flag != head.flag) plat::fail(textio::free_line({" data files do not have the same structure"}));
    }

    struct Held {
        Observation o;
        float error;
    };
    std::vector<Held> held;
    // The count is only what the head line says: room grows with the
    // observations actually read, so a wrong count cannot ask for gigabytes.
    held.reserve(static_cast<std::size_t>(std::clamp<long>(head.count, 0, 1L << 16)));
    long skipped = 0;
    std::string line;
    for (long i = 1; i <= head.count; ++i) {
        Observation o;
        if (!local.next_line(line)) unreadable(i, skipped, local, true);
        std::string why;
        if (!obsadjust::decode_observation(line, head.angles(), o, &why)) unreadable(i, skipped, local, false, why);
        const long local_line = local.line_number();
        float other = s.offset;
        if (!s.offset_mode) {
            if (!regional.next_line(line)) unreadable(i, skipped, regional, true);
            if (obsadjust::marks_missing(line)) {
                ++skipped;
                continue;
            }
            Observation r;
            if (!obsadjust::decode_observation(line, head.angles(), r, &why))
                unreadable(i, skipped, regional, false, why);
            if (std::fabs(o.x - r.x) + std::fabs(o.y - r.y) + std::fabs(o.z - r.z) > 1.0f)
                plat::fail((textio::FreeLine() << " data locations do not agree on line : " << i).str());
            other = r.value;
        }
        o.value = (s.add ? o.value + other : o.value - other) * s.scale;
        const float error = std::fabs(o.value * s.percent / 100.0f) + s.error_offset;
        check_finite(o.value, s, i, local_line);
        check_finite(error, s, i, local_line);
        held.push_back({o, error});
    }

    // A data line after the count's last observation, in either file, is
    // one the count leaves out: the file is refused.
    if (const plat::Failed failed = local.nothing_after(head.count)) plat::end_run(*failed);
    if (!s.offset_mode)
        if (const plat::Failed failed = regional.nothing_after(head.count)) plat::end_run(*failed);

    // Every observation is read and tested: now the output.
    plat::TextWriter out;
    // An output that cannot be made is a detected error (status 1).
    if (!out.open(s.output)) plat::fail_output(plat::OutputStep::Create, "", s.output, plat::Voice::Diagnostic);
    for (const std::string& l : obsadjust::head_lines(head, static_cast<long>(held.size()))) out.write_line(l);
    for (const Held& h : held) out.write_line(obsadjust::observation_line(head, h.o, h.error));
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "output file", s.output);
    if (skipped > 0) plat::say(skipped_line(skipped));
}

}  // namespace

namespace obsadjust {

int run(int argc, char** argv) { return plat::run_program({"obsadjust", help, ::run}, argc, argv); }

}  // namespace obsadjust
