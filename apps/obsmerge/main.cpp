// obsmerge: merges one to four DC/IP observation files of one survey into a
// table of electrode configurations, derives apparent resistivities,
// differences and Z scores, and writes them as an IP data file together with
// the point file of the pseudosection grids.
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/textfile.hpp"
#include "survey/ipconfig.hpp"
#include "survey/ipdatafile.hpp"
#include "survey/obsderive.hpp"
#include "survey/obsfile.hpp"
#include "survey/obsmerge_args.hpp"
#include "survey/pointfile.hpp"
#include "survey/pseudoframe.hpp"
#include "textio/fields.hpp"
#include "textio/freeformat.hpp"

namespace {

using survey::DataMode;
using survey::ObsMergeSettings;

// Point file of the pseudosection grids, in the current directory.
const std::string POINT_FILE = "tmpdat.tmp";

std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool is_blank(const std::string& s) { return trim_right(s).empty(); }

std::string ask(const std::string& question) {
    plat::prompt(question);
    std::string answer;
    if (!plat::read_answer(answer)) answer.clear();
    return answer;
}

// Dialogue: the help text and the input names (up to four; a blank answer
// ends the questions).
void ask_inputs(ObsMergeSettings& s) {
    for (const std::string& line : survey::obsmerge_help_lines()) plat::say(line);
    s.DATFIL.clear();
    while (s.DATFIL.size() < 4) {
        const std::string name =
            ask(" enter name of input file " + textio::fmt_I(static_cast<long long>(s.DATFIL.size()), 2) + " : ");
        if (is_blank(name)) break;
        s.DATFIL.push_back(name);
    }
    if (s.DATFIL.empty()) plat::fail(" no file name supplied ", plat::Stream::Err);
    s.NINP = static_cast<int>(s.DATFIL.size());
}

// Dialogue: the output name, with the overwrite question for a file that
// exists; a refusal asks for the name again.
void ask_output(ObsMergeSettings& s) {
    plat::say("");
    for (;;) {
        const std::string name = ask(" enter name of output file : ");
        if (is_blank(name)) plat::fail(" no file name supplied ", plat::Stream::Err);
        if (!plat::file_exists(trim_right(name)) || plat::ask_overwrite()) {
            s.OUTFIL = name;
            return;
        }
    }
}

struct Inputs {
    std::vector<plat::TextReader> files;
    std::vector<survey::ObsFileInfo> info;
    bool IS3D = false;
};

void fail_obs(const survey::ObsStatus& st) {
    if (st.io_error) plat::runtime_error(st.message);
    plat::fail(st.message);
}

// Existence test, layout detection and error column of every input.
Inputs open_inputs(const ObsMergeSettings& s) {
    Inputs in;
    for (int k = 0; k < s.NINP; ++k) {
        const std::string name = trim_right(s.DATFIL[static_cast<std::size_t>(k)]);
        if (!plat::file_exists(name)) plat::fail(" File does not exist : " + name);
    }
    in.files.resize(static_cast<std::size_t>(s.NINP));
    in.info.resize(static_cast<std::size_t>(s.NINP));
    for (std::size_t k = 0; k < in.files.size(); ++k) {
        const std::string name = trim_right(s.DATFIL[k]);
        if (!in.files[k].open(name)) plat::fail(" cannot open data file : " + name);
        const survey::ObsStatus st = survey::detect_obs_layout(in.files[k], name, in.info[k]);
        if (!st.ok) fail_obs(st);
        if (in.info[k].layout == survey::ObsLayout::B) in.IS3D = true;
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
        const survey::ObsStatus st =
            survey::read_obs_file(in.files[k], in.info[k], in.IS3D, [&](const survey::ObsReading& r) {
                int pos = 0;
                SAVE_IP(r.C1, r.C1Y, r.C2, r.C2Y, r.P1, r.P1Y, r.P2, r.P2Y, t.NIPDATA, t.IPDATA, r.source,
                        t.IPTXID, pos);
                survey::store_reading(t.IPDATA[static_cast<std::size_t>(pos - 1)], file_no, s.NINP, s.mode,
                                      r.RDATA, r.SDATA);
            });
        if (!st.ok) fail_obs(st);
    }
    for (auto& f : in.files) f.close();
    return t;
}

// The IP data file and the point file, one row and one record per
// configuration; returns the extents of the points.
survey::FrameExtents write_data(const Table& t, const ObsMergeSettings& s, float polesize) {
    const std::string outname = trim_right(s.OUTFIL);
    survey::IpDataFile data(survey::OBSMERGE_EDITION);
    if (!data.open(outname)) plat::fail(" cannot create output file : " + outname);
    data.write_header(survey::ipdata_header(s.NINP, s.mode));

    survey::PointFile points;
    if (!points.create(POINT_FILE)) plat::fail(" cannot create point file : " + POINT_FILE);

    const survey::DeriveOptions opt{s.ISZONGE, s.EDWARDS};
    survey::FrameExtents ext;
    for (const IpRecord& rec : t.IPDATA) {
        plat::say((textio::FreeLine() << " mod res: " << rec(ipf::RES_OBS) << rec(ipf::RES_MOD)
                                      << rec(ipf::RES_ERR))
                      .str());
        const survey::Derived d = survey::derive(rec, polesize, opt);
        const std::vector<float> values = survey::ipdata_values(d, s.NINP, s.mode);
        data.write_row(rec(ipf::C1), rec(ipf::C2), rec(ipf::P1), rec(ipf::P2), d.PLTPT, d.DEPTH, d.NLEVEL, values);
        const std::vector<float> channels = survey::point_values(d, s.NINP, s.mode);
        points.write(d.PLTPT, -d.GDEPTH, channels);
        ext.add(d.PLTPT, -d.GDEPTH, d.DIZAZO);
    }
    if (!points.close()) plat::fail(" error writing point file : " + POINT_FILE);
    if (!data.close()) plat::fail(" error writing output file : " + outname);
    return ext;
}

}  // namespace

int main(int argc, char** argv) {
    plat::set_program_name("obsmerge");
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));

    ObsMergeSettings s;
    const survey::ArgScan scan = survey::scan_obsmerge_args(args, s);
    if (!scan.ok) plat::runtime_error(scan.error);
    if (scan.dialogue) ask_inputs(s);
    // One input has nothing to pair an IP file with: the run would write no
    // values at all.
    if (s.NINP == 1 && s.mode == DataMode::Both) plat::fail(" the -BOTH flag needs two input files");

    Inputs in = open_inputs(s);
    Table t = read_inputs(in, s);
    if (t.NIPDATA < 2) plat::fail(" no data was read from the specified files");

    if (scan.dialogue) ask_output(s);
    if (s.DOMAXDIFF) plat::fail(" the maximum difference mode (-M) is not available in this version");

    const float polesize = survey::dizazo_size(t.IPDATA);
    plat::say(textio::FreeLine().str());
    plat::say((textio::FreeLine() << " dizazo size : " << polesize).str());

    const survey::FrameExtents ext = write_data(t, s, polesize);
    s.OUTFIL = survey::obsmerge_base_name(s.OUTFIL);

    const survey::GridFrame g = survey::grid_frame(ext, s.EDWARDS);
    plat::say(textio::FreeLine().str());
    plat::say((textio::FreeLine() << " x range to output : " << g.XMIN << g.XMAX).str());
    plat::say((textio::FreeLine() << " number of x cells : " << g.NC).str());
    plat::say((textio::FreeLine() << " z range to output : " << g.YMIN << g.YMAX).str());
    plat::say((textio::FreeLine() << " number of z cells : " << g.NR).str());

    // The pseudosection grids and their colour tables are made from the point
    // file here; until then the point file is left for the gridder.
    plat::finish();
}
