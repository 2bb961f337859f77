// obsmerge: merges one to four DC/IP observation files of one survey into a
// table of electrode configurations, derives apparent resistivities,
// differences and Z scores, writes them as an IP data file and grids them
// into pseudosection grids with colour tables; or, with -M, records the
// largest departures of the model from the observations in a result file.
#include "obsmerge/lib/run.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "obsmerge/lib/args.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/lock.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "survey/ipconfig.hpp"
#include "survey/ipdatafile.hpp"
#include "obsmerge/lib/maxdiff.hpp"
#include "survey/obsderive.hpp"
#include "obsmerge/lib/obsfile.hpp"
#include "survey/pseudoframe.hpp"
#include "survey/pseudogrid.hpp"
#include "textio/fields.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"

namespace {

using survey::DataMode;
using obsmerge::ObsMergeSettings;

using plat::name_trimmed_nul;

// Dialogue: the help text and the input names (up to MAX_INPUTS; a blank
// answer ends the questions).
void ask_inputs(ObsMergeSettings& s) {
    for (const std::string& line : obsmerge::obsmerge_help_lines()) plat::say(line);
    s.DATFIL.clear();
    while (s.DATFIL.size() < static_cast<std::size_t>(obsmerge::MAX_INPUTS)) {
        const std::string name =
            plat::ask(" enter name of input file " + textio::fmt_I(static_cast<long long>(s.DATFIL.size()), 2) + " : ");
        if (plat::is_blank(name, plat::BLANK_NUL)) break;
        s.DATFIL.push_back(name);
    }
    if (s.DATFIL.empty()) plat::fail(" no file name supplied ", plat::Stream::Err);
    s.NINP = static_cast<int>(s.DATFIL.size());
}

// Dialogue: the output name, after one empty line.
void ask_output(ObsMergeSettings& s) {
    plat::say("");
    plat::OutputQuestion q;
    q.prompt = " enter name of output file : ";
    q.trim = name_trimmed_nul;
    q.no_name = [] { plat::fail(" no file name supplied ", plat::Stream::Err); };
    s.OUTFIL = plat::ask_output_name(q);
}

struct Inputs {
    std::vector<plat::TextReader> files;
    std::vector<obsmerge::ObsFileInfo> info;
    bool IS3D = false;
};


// Existence test, layout detection and error column of every input.
Inputs open_inputs(const ObsMergeSettings& s) {
    Inputs in;
    for (int k = 0; k < s.NINP; ++k) {
        const std::string name = name_trimmed_nul(s.DATFIL[static_cast<std::size_t>(k)]);
        if (!plat::input_exists(name)) plat::fail(" File does not exist : " + name);
        // Read twice: once for its layout, then for its data.
        plat::require_readable_more_than_once("data file", name);
        plat::register_input(name);
    }
    in.files.resize(static_cast<std::size_t>(s.NINP));
    in.info.resize(static_cast<std::size_t>(s.NINP));
    for (std::size_t k = 0; k < in.files.size(); ++k) {
        const std::string name = name_trimmed_nul(s.DATFIL[k]);
        if (!in.files[k].open(name)) plat::fail(" cannot open data file : " + name);
        if (const plat::Failed f = obsmerge::detect_obs_layout(in.files[k], name, in.info[k])) plat::end_run(*f);
        if (in.info[k].layout == obsmerge::ObsLayout::B) in.IS3D = true;
    }
    return in;
}

struct Table {
    int NIPDATA = 0;
    std::vector<IpRecord> IPDATA;
    std::vector<int> IPTXID;
};

// Every datum of every input into the configuration table.
Table read_inputs(Inputs& in, const ObsMergeSettings& s) {
    Table t;
    for (std::size_t k = 0; k < in.files.size(); ++k) {
        const int file_no = static_cast<int>(k) + 1;
        std::string warning;
        const plat::Failed f = obsmerge::read_obs_file(
            in.files[k], in.info[k], in.IS3D,
            [&](const obsmerge::ObsReading& r) {
                int pos = 0;
                SAVE_IP(r.C1, r.C1Y, r.C2, r.C2Y, r.P1, r.P1Y, r.P2, r.P2Y, t.NIPDATA, t.IPDATA, r.source,
                        t.IPTXID, pos);
                survey::store_reading(t.IPDATA[static_cast<std::size_t>(pos - 1)], file_no, s.NINP, s.mode,
                                      r.RDATA, r.SDATA);
            },
            warning);
        if (f) plat::end_run(*f);
        if (!warning.empty()) plat::say(warning);
    }
    for (auto& f : in.files) f.close();
    return t;
}

// The IP data file and the point file of the pseudosection grids (a work
// file of a name of its own in the current directory: tmpdat0000.tmp,
// tmpdat0001.tmp, ...), one row and one record per configuration; returns
// the extents of the points.
survey::FrameExtents write_data(const Table& t, const ObsMergeSettings& s, float polesize, MincPointFile& points) {
    const std::string outname = name_trimmed_nul(s.OUTFIL);
    survey::IpDataFile data(survey::OBSMERGE_EDITION);
    if (!data.open(outname)) plat::fail_output(plat::OutputStep::Create, "output file", outname);
    data.write_header(survey::ipdata_header(s.NINP, s.mode));

    if (!points.create("tmpdat")) plat::fail(MINC_POINT_FILE_NOT_MADE);

    const survey::DeriveOptions opt{s.ISZONGE, s.EDWARDS};
    survey::FrameExtents ext;
    for (const IpRecord& rec : t.IPDATA) {
        textio::say_free({" mod res: ", rec(ipf::RES_OBS), rec(ipf::RES_MOD), rec(ipf::RES_ERR)});
        const survey::Derived d = survey::derive(rec, polesize, opt);
        const std::vector<float> values = survey::ipdata_values(d, s.NINP, s.mode);
        data.write_row(rec(ipf::C1), rec(ipf::C2), rec(ipf::P1), rec(ipf::P2), d.PLTPT, d.DEPTH, d.NLEVEL, values);
        const std::vector<float> channels = survey::point_values(d, s.NINP, s.mode);
        points.write(d.PLTPT, -d.GDEPTH, channels);
        ext.add(d.PLTPT, -d.GDEPTH, d.DIZAZO);
    }
    // The IP data file is put in place only when it and the point file were
    // written whole; otherwise nothing of it is left.
    if (!points.ok()) plat::fail_output(plat::OutputStep::Write, "point file", points.name());
    if (!data.close()) plat::fail_output(plat::OutputStep::Write, "output file", outname);
    return ext;
}

// Does the file's last byte end a line? (A line appended to a file whose
// last line has no line end would run on from it.)
bool ends_with_line_end(const std::string& path) {
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    const std::int64_t size = f.is_open() ? f.size() : -1;
    char last = '\n';
    if (size > 0 && (f.seek(size - 1) != size - 1 || !f.read_exact(&last, 1))) return true;
    return last == '\n';
}

// Maximum-difference mode: the result file named by the output name in
// full gains a line (or, per receiver, is rewritten with the maxima so far).
//
// Runs side by side may share the result file: from the look at what stands
// at the name to the rename that puts the new file in place, each holds the
// lock of the file's folder, so that no run reads the file while another is
// replacing it and no line is lost. Only a plain file is an earlier result
// and is read; a device or a pipe at the name (or a link to one) is written
// in place and never read.
void max_difference(Table& t, const ObsMergeSettings& s) {
    const std::string outname = name_trimmed_nul(s.OUTFIL);
    obsmerge::MaxDiffOptions opt;
    opt.XORIGIN = s.XORIGIN;
    opt.YORIGIN = s.YORIGIN;
    opt.DOTXDIFF = s.DOTXDIFF;
    opt.NTXUSE = s.NTXUSE;
    opt.DORXDIFF = s.DORXDIFF;

    plat::FolderLock lock(outname);
    // One look says whether a file stands at the name and whether it is a
    // plain one: a look that cannot tell ends the run before anything is
    // made, rather than take the file for a new one and lose its lines.
    bool plain = false;
    const plat::Look there = plat::file_at(outname, &plain);
    if (there == plat::Look::CannotTell) plat::fail(std::string(plat::OUTPUT_NOT_EXAMINED) + outname);
    const bool existed = there == plat::Look::Yes;
    const bool earlier = existed && plain;
    // A device or a pipe is written in place and never read: nothing to
    // keep apart, and a pipe waiting for its reader must not hold up the
    // runs writing the folder's other result files.
    if (existed && !earlier) lock.release();

    if (s.DORXDIFF) {
        std::vector<obsmerge::ReceiverRow> rows;
        if (earlier) {
            if (const plat::Failed f = obsmerge::read_receiver_file(outname, rows)) plat::end_run(*f);
        }
        int NDMAX = 0;
        const std::vector<obsmerge::ReceiverRow> kept = obsmerge::merge_receiver_rows(t.IPDATA, rows, NDMAX);
        const obsmerge::MaxDiffResult res = obsmerge::scan_max_diff(t.IPDATA, t.IPTXID, opt);
        NDMAX = std::max(NDMAX, res.NDMAX);
        // Written as an output (beside the file, moved over it when
        // complete), so that a failed write leaves the earlier results as
        // they were.
        std::string text;
        for (const std::string& line : obsmerge::receiver_file_lines(t.IPDATA, NDMAX, kept)) text += line + "\n";
        plat::OutputFile out;
        if (!out.create(outname)) plat::fail_output(plat::OutputStep::Create, "output file", outname);
        if (!out.write_all(text.data(), text.size()) || !out.commit())
            plat::fail_output(plat::OutputStep::Write, "output file", outname);
        return;
    }

    // An existing file is appended to as it stands (refused when it is an
    // input); only a new one gets the header.
    const obsmerge::MaxDiffResult res = obsmerge::scan_max_diff(t.IPDATA, t.IPTXID, opt);
    plat::TextWriter out;
    if (!out.open(outname, existed ? plat::TextWriter::Mode::Append : plat::TextWriter::Mode::Truncate))
        plat::fail_output(plat::OutputStep::Open, "output file", outname);
    if (earlier && !ends_with_line_end(outname)) out.write("\n");
    if (!existed) out.write_line(obsmerge::MAXDIFF_HEADER);
    out.write_line(obsmerge::maxdiff_line(s.XORIGIN, s.YORIGIN, res.RESMAXDIFF, res.PHZMAXDIFF));
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "output file", outname);
}

// One grid and colour table per channel of the point file; the point file is
// deleted afterwards. Grids that could not be made are reported by name;
// the run then ends with status 1 after making the others, its closing line
// saying what the grids came to.
MincGridTally make_grids(const survey::GridFrame& g, const survey::FrameExtents& ext, const ObsMergeSettings& s,
                         MincPointFile& points) {
    const std::vector<survey::GridJob> jobs =
        survey::grid_jobs(s.OUTFIL, g, ext, s.EDWARDS, s.NINP, s.mode);
    const int MAXCHN = static_cast<int>(jobs.size());
    MincGridTally tally;
    for (const survey::GridJob& job : jobs) {
        std::string message;
        if (!survey::make_grid(job, points, MAXCHN, message, tally)) plat::say(message);
    }
    points.remove();
    return tally;
}

// Printed for -h and --help: the help text of the dialogue.
void usage() {
    for (const std::string& line : obsmerge::obsmerge_help_lines()) plat::say(line);
}

// Every file the run makes: the result file alone with -M; otherwise the IP
// data file, the grids and colour tables of its base name and the gridding
// log (one file that every grid rewrites, listed once).
std::vector<std::string> output_names(const ObsMergeSettings& s) {
    const std::string outname = name_trimmed_nul(s.OUTFIL);
    std::vector<std::string> names = {outname};
    if (s.DOMAXDIFF) return names;
    const std::string base = obsmerge::obsmerge_base_name(s.OUTFIL);
    const std::vector<std::string> grids = survey::grid_job_outputs(
        survey::grid_jobs(base, survey::GridFrame{}, survey::FrameExtents{}, s.EDWARDS, s.NINP, s.mode));
    names.insert(names.end(), grids.begin(), grids.end());
    return names;
}

// The first input is the run's input (plat::name_input) once the inputs are
// known, for the last-resort message.
void run(const std::vector<std::string>& args) {
    ObsMergeSettings s;
    const obsmerge::ArgScan scan = obsmerge::scan_obsmerge_args(args, s);
    if (!scan.ok) plat::fail(" " + scan.error, plat::Stream::Err);
    if (scan.dialogue) ask_inputs(s);
    if (!s.DATFIL.empty()) plat::name_input(name_trimmed_nul(s.DATFIL.front()));
    // One input has nothing to pair an IP file with: the run would write no
    // values at all.
    if (s.NINP == 1 && s.mode == DataMode::Both) plat::fail(" the -BOTH flag needs two input files");

    Inputs in = open_inputs(s);
    Table t = read_inputs(in, s);
    if (t.NIPDATA < 2) plat::fail(" no data was read from the specified files");

    if (scan.dialogue) ask_output(s);
    // No output may lead to an input or to another output (a work file
    // passes over them all); nothing is made before this is known.
    plat::plan_outputs(output_names(s));

    const float polesize = survey::dizazo_size(t.IPDATA);
    textio::blank_line();
    textio::say_free({" dizazo size : ", polesize});

    if (s.DOMAXDIFF) {
        max_difference(t, s);
        return;
    }

    MincPointFile points;
    const survey::FrameExtents ext = write_data(t, s, polesize, points);
    s.OUTFIL = obsmerge::obsmerge_base_name(s.OUTFIL);

    const survey::GridFrame g = survey::grid_frame(ext, s.EDWARDS);
    textio::blank_line();
    textio::say_grid_size(g.XMIN, g.XMAX, g.NC, g.YMIN, g.YMAX, g.NR);

    if (const std::string closing = make_grids(g, ext, s, points).closing_line(); !closing.empty())
        plat::fail(closing);
}

}  // namespace

namespace obsmerge {

int run(int argc, char** argv) {
    return plat::run_program({"obsmerge", usage, ::run}, argc, argv);
}

}  // namespace obsmerge
