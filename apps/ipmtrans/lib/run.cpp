// ipmtrans: prepares IPM inversion model files for a further processing step.
// Log mode (one model): the resistivity becomes its base-10 logarithm,
// shifted up by a whole number so that none is negative. Merge mode (a
// resistivity and a chargeability model): the chargeability columns of the
// second model go into the lines of the first, and the matching IPD data
// files are merged the same way.
#include "ipmtrans/lib/run.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "survey/ipdfile.hpp"
#include "survey/ipmfile.hpp"
#include "ipmtrans/lib/modeltransform.hpp"
#include "platform/names.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"

namespace {

using plat::name_trimmed;

std::string free_text(const std::string& text) { return (textio::FreeLine() << text).str(); }

// A detected error: the message and, when given, what exactly failed.
plat::Failure refusal(const std::string& message, const std::string& detail = "") {
    std::vector<std::string> lines = {free_text(message)};
    if (!detail.empty()) lines.push_back(free_text(" " + detail));
    return plat::error(std::move(lines));
}

void banner() {
    textio::blank_line();
    textio::blank_line();
    for (const char* line : {"********************************************",
                             "*                                          *",
                             "*               IPMTRANS                   *",
                             "*                                          *",
                             "*  This program reads a Zonge TS2DIP model *",
                             "*     and applies a log transform to the   *",
                             "*     resistivity for the Quorin process   *",
                             "*                                          *",
                             "*             October,   2003              *",
                             "*                                          *",
                             "*                                          *",
                             "********************************************"})
        plat::say(std::string(17, ' ') + line);
    textio::blank_line();
    textio::blank_line();
}

struct Names {
    std::string res, chg, out;  // chg empty in log mode
    bool merge = false;
    bool dialogue = false;
};

std::string with_model_extension(const std::string& name) { return plat::name_with_extension(name, ".ipm"); }

Names read_names(const std::vector<std::string>& args) {
    Names n;
    if (args.size() == 3 || args.size() == 2) {
        n.merge = args.size() == 3;
        n.res = name_trimmed(args[0]);
        if (n.merge) n.chg = name_trimmed(args[1]);
        n.out = name_trimmed(args.back());
        return n;
    }
    n.res = name_trimmed(plat::ask(" enter the name of Zonge input res model file (*.ipm): "));
    if (n.res.empty()) plat::end_run(refusal(" no file name supplied "));
    const std::string second =
        name_trimmed(plat::ask(" enter the name of Zonge output log res file or the input IP model file (*.ipm): "));
    if (second.empty()) plat::end_run(refusal(" no file name supplied "));
    n.dialogue = true;
    // A third name makes the second the IP model: no model named so far, nor
    // the data file beside it, may be the output. A blank answer leaves the
    // second name the log mode's output.
    plat::OutputQuestion q;
    q.prompt = " enter the name of Zonge (optional) output model file (*.ipm): ";
    for (const std::string& model : {n.res, second})
        q.inputs.insert(q.inputs.end(), {model, with_model_extension(model),
                                         ipmtrans::ipd_name_for(with_model_extension(model))});
    const std::string third = name_trimmed(plat::ask_output_name(q));
    if (third.empty()) {
        // The second question also offers the input IP model: an existing
        // file named there may be that model, and the log mode never takes
        // it as its output. A look that cannot tell whether a file stands
        // there ends the run too, before anything is made.
        const plat::Look there = plat::file_at(second);
        if (there == plat::Look::CannotTell) plat::fail(std::string(plat::OUTPUT_NOT_EXAMINED) + second);
        if (there == plat::Look::Yes)
            plat::end_run(refusal(" the log output file already exists and may be the input IP model : " + second));
        n.out = second;
    } else {
        n.merge = true;
        n.chg = second;
        n.out = third;
    }
    return n;
}

// A file whose read fails: the message, then the run-time diagnostic naming
// the file and where the read failed; status 2.
[[noreturn]] void read_failure(const std::string& message, const std::string& diagnostic) {
    plat::end_run(plat::runtime({free_text(message), diagnostic}));
}

void read_model(const std::string& name, survey::IpmLayout& layout, survey::IpmModel& model) {
    bool read_failed = false;
    if (const plat::Failed failed = survey::read_ipm_model(name, layout, model, &read_failed)) {
        if (read_failed) read_failure(" error reading mesh definition file", failed->lines.back());
        if (failed->is_runtime_error) plat::end_run(*failed);
        plat::end_run(refusal(" error reading mesh definition file", failed->lines.back()));
    }
    if (model.rows.empty()) plat::end_run(refusal(" error reading mesh definition file", "no data lines in " + name));
}

// One line of the resistivity data file: a header line to copy, or a reading.
struct DataLine {
    bool header = false;
    std::string text;
    survey::IpdReading reading;
};

struct DataFiles {
    std::vector<DataLine> res;                 // every line of the resistivity data file
    std::vector<survey::IpdReading> chg;       // the readings of the chargeability data file
    std::size_t res_readings = 0;
};

// Read a whole data file; headers kept only when WITH_HEADERS.
void read_data_file(const std::string& name, bool with_headers, std::vector<DataLine>& out) {
    survey::IpdReader in;
    if (!in.open(name)) plat::runtime_error("cannot open the data file " + name);
    survey::IpdLine line;
    for (;;) {
        const survey::IpdRead r = in.next(line);
        if (r == survey::IpdRead::End) return;
        if (r == survey::IpdRead::Header) {
            if (with_headers) out.push_back({true, plat::trim_right(line.text), {}});
            continue;
        }
        if (r == survey::IpdRead::Error) read_failure(" error reading ipd data files", in.read_error());
        if (r != survey::IpdRead::Data) plat::end_run(refusal(" error reading ipd data files", survey::ipd_problem(name, r, line)));
        out.push_back({false, {}, line.reading});
    }
}

DataFiles read_data_files(const std::string& res_name, const std::string& chg_name) {
    DataFiles d;
    read_data_file(res_name, true, d.res);
    std::vector<DataLine> chg;
    read_data_file(chg_name, false, chg);
    for (const DataLine& l : d.res) d.res_readings += l.header ? 0 : 1;
    for (const DataLine& l : chg) d.chg.push_back(l.reading);
    if (d.res_readings != d.chg.size())
        plat::end_run(refusal(" the two data files have different numbers of data lines",
                res_name + ": " + std::to_string(d.res_readings) + ", " + chg_name + ": " +
                    std::to_string(d.chg.size())));
    return d;
}

// An output that cannot be created or written is a detected error (status
// 1), said like a run-time diagnostic.
void write_file(const std::string& name, const std::vector<std::string>& lines) {
    if (!plat::write_text_file(name, lines)) plat::fail_output(plat::OutputStep::Write, "", name, plat::Voice::Diagnostic);
}

// Printed for -h and --help.
constexpr const char* USAGE =
    " This program transforms IPM inversion model files.\n"
    "\n"
    " Command line usage : \n"
    "   ipmtrans resfil outfil            (log mode)\n"
    "   ipmtrans resfil ipfil outfil      (merge mode)\n"
    "\n"
    " resfil   - resistivity model file (.ipm added when the name has none)\n"
    " ipfil    - chargeability model file of the same line\n"
    " outfil   - model file written\n"
    "\n"
    " Log mode: every model resistivity becomes its log10, shifted up by a\n"
    " whole number so that none is negative.\n"
    " Merge mode: the chargeability columns of ipfil go into the lines of\n"
    " resfil; the data files beside them (resfil and ipfil with .ipd) are\n"
    " merged the same way into outfil with .ipd.\n"
    "\n"
    " With other than two or three names on the command line they are asked for.\n";

void run(const std::vector<std::string>& args) {
    banner();

    Names n = read_names(args);
    plat::name_input(n.res);
    if (n.res.empty()) plat::end_run(refusal(" No input ipm data file has been specified"));
    // "m.txt" reads m.txt.ipm, and m.txt is then the user's file.
    plat::register_typed_input(n.res, with_model_extension(n.res));
    n.res = with_model_extension(n.res);
    plat::name_input(n.res);
    if (!plat::input_exists(n.res)) plat::end_run(refusal(" The specified input res ipm file does not exist"));
    if (n.merge) {
        plat::register_typed_input(n.chg, with_model_extension(n.chg));
        n.chg = with_model_extension(n.chg);
        if (!plat::input_exists(n.chg)) plat::end_run(refusal(" The specified input IP ipm file does not exist"));
    }
    std::string res_ipd, chg_ipd, out_ipd;
    if (n.merge) {
        res_ipd = ipmtrans::ipd_name_for(n.res);
        chg_ipd = ipmtrans::ipd_name_for(n.chg);
        out_ipd = ipmtrans::ipd_name_for(n.out);
        // The data files are inputs like the models: missing, they end the
        // run as a missing model does, before anything is made.
        if (!plat::input_exists(res_ipd))
            plat::end_run(refusal(" The input res ipd data file does not exist : " + res_ipd));
        if (!plat::input_exists(chg_ipd))
            plat::end_run(refusal(" The input IP ipd data file does not exist : " + chg_ipd));
    }
    // Writing over an input would destroy it: no output may be any input,
    // model or data file, nor lead to the other output.
    std::vector<std::string> outputs{n.out};
    if (n.merge) {
        for (const std::string& i : {res_ipd, chg_ipd}) plat::register_input(i);
        outputs.push_back(out_ipd);
    }
    plat::plan_outputs(outputs);

    survey::IpmLayout layout = survey::IpmLayout::Undecided;
    survey::IpmModel model;
    read_model(n.res, layout, model);

    DataFiles data;
    if (n.merge) {
        // The chargeability model's own first data line fixes its layout:
        // read in the other model's layout, a 14-value file would shift its
        // columns and a 12-value one would be refused.
        survey::IpmModel chg;
        survey::IpmLayout chg_layout = survey::IpmLayout::Undecided;
        read_model(n.chg, chg_layout, chg);
        if (chg.rows.size() != model.rows.size())
            plat::end_run(refusal(" the two models have different numbers of data lines",
                    n.res + ": " + std::to_string(model.rows.size()) + ", " + n.chg + ": " +
                        std::to_string(chg.rows.size())));
        ipmtrans::merge_chargeability(model.rows, chg.rows);
        // The data files are read before anything is written, so that a
        // refused merge leaves no output behind.
        data = read_data_files(res_ipd, chg_ipd);
    } else {
        std::size_t bad = 0;
        if (!ipmtrans::log_transform(model.rows, bad))
            plat::runtime_error(n.res + ", line " + std::to_string(model.row_lines[bad]) +
                                ": the logarithm of a resistivity that is not above 0 is not defined");
    }

    std::vector<std::string> lines;
    std::size_t kept = 0;
    for (const std::string& h : model.headers) {
        if (kept++ == ipmtrans::IPM_KEPT_HEADERS) break;
        const std::string t = plat::trim_right(h);
        if (!t.empty()) lines.push_back(t);
    }
    for (const survey::IpmRow& r : model.rows) lines.push_back(ipmtrans::ipm_model_line(r));
    write_file(n.out, lines);

    if (n.merge) {
        std::vector<std::string> out;
        std::size_t k = 0;
        for (const DataLine& l : data.res)
            out.push_back(l.header ? l.text : ipmtrans::ipd_merged_line(l.reading, data.chg[k++]));
        write_file(out_ipd, out);
    }
}

}  // namespace

namespace ipmtrans {

int run(int argc, char** argv) { return plat::run_program({"ipmtrans", USAGE, ::run}, argc, argv); }

}  // namespace ipmtrans
