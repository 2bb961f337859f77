// meshexport: conductivity and chargeability models on a two-dimensional
// mesh (with an optional topography) to an XYZ file of the core cells in a
// section window (resistivity, chargeability, conductivity) and three
// minimum-curvature grids of them.
#include "meshexport/lib/run.hpp"

#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/dialogue.hpp"
#include "mesh/mesh.hpp"
#include "mesh/section.hpp"
#include "mesh/window.hpp"
#include "minc/context.hpp"
#include "minc/gridcall.hpp"
#include "minc/pointfile.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace {

// Width of the name fields (a name shown after a missing-file message fills it).
constexpr std::size_t NAME_FIELD = 132;

const char* const HEADER = "/            X             Z   Resistivity Chargeability  Conductivity";
const char* const HEADER_LABEL = "/ Line                  X             Z   Resistivity Chargeability  Conductivity";

using plat::say;
using textio::blank_line;
using textio::free_line;

void banner() {
    say(" This program reads a UBC mesh and con and chg model files and");
    say(" converts them to XYZ and Geosoft grid files for res, chg and con");
    blank_line();
    say(free_line({" Command line usage : "}));
    say(free_line({"   meshexport mesh con chg output {topo -LLineNumber -Pnl,nr,nb}"}));
    blank_line();
}

// Printed for -h and --help: the opening lines, then each argument and
// what is written.
void help() {
    banner();
    say(" mesh     - 2-D mesh file\n"
        " con      - conductivity model on the mesh\n"
        " chg      - chargeability model on the mesh\n"
        " output   - output name: the files written are named after it, up to\n"
        "            its last dot\n"
        " topo     - topography file (optional)\n"
        " -L       - a label written at the start of every XYZ line (-L5)\n"
        " -P       - padding cells left out, left, right and bottom (-P3,3,2);\n"
        "            without it they are found from the mesh's cell widths\n"
        "\n"
        " Written (output hill.xyz gives):\n"
        "   hill.xyz      the core cells: x, elevation, resistivity,\n"
        "                 chargeability, conductivity\n"
        "   hill_res.grd hill_ip.grd hill_con.grd  resistivity, chargeability\n"
        "                 and conductivity sections by minimum curvature\n"
        "   minc.log      gridding log, in the current folder\n"
        "\n"
        " With fewer than four arguments every item is asked for.");
}

struct Run {
    bool dialogue = true;
    std::string mesh_name, con_name, chg_name, output, topo_name, label;
    mesh::Pads pads;
    mesh::Mesh m;
    mesh::Topo topo;
    bool has_topo = false;
    mesh::Window w;
    mesh::Model con, chg;
    mesh::Scan cs, qs;
    MincPointFile points;  // removed when the grids are made, and at every other end of the run
};

void take_arguments(const std::vector<std::string>& args, Run& r) {
    r.dialogue = args.size() < 4;
    if (r.dialogue) return;
    r.mesh_name = args[0];
    r.con_name = args[1];
    r.chg_name = args[2];
    r.output = args[3];
    // An option is known by its first two characters, as meshslice knows
    // them: a topography path that holds "-l" or "-p" ("my-line/hill.topo",
    // "/home/me/my-projects/hill.topo") is a path.
    for (std::size_t k = 4; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a.empty()) continue;
        const std::string head = a.substr(0, 2);
        if (head == "-L" || head == "-l") {
            r.label = a.substr(2);
        } else if (head == "-P" || head == "-p") {
            std::string why;
            if (!mesh::parse_padding(a, r.pads, why)) plat::runtime_error(why);
        } else {
            r.topo_name = a;
        }
    }
}

void read_models(Run& r) {
    r.con = mesh::load_model(r.con_name, r.m, mesh::ModelMessages::meshslice());
    const float threshold = mesh::air_threshold(r.con, r.m, r.has_topo ? &r.topo : nullptr, 1.0E-8f);
    r.chg = mesh::load_model(r.chg_name, r.m, mesh::ModelMessages::meshslice());
    r.cs = mesh::mark_air(r.con, threshold);
    r.qs = mesh::count_above(r.chg, mesh::AIR);
    if (r.cs.NDATA == 0) plat::fail(free_line({" The model does not contain any data"}));
    blank_line();
    say(free_line({" number of data read : ", r.cs.NDATA, r.qs.NDATA}));
}

// The XYZ file and, record for record, the point file: the core cells in
// the window, column by column, each from the top down.
void write_cells(Run& r, const std::string& xyz) {
    plat::TextWriter out;
    if (!out.open(xyz)) plat::fail_output(plat::OutputStep::Create, "xyz file", xyz);

    std::string label = plat::name_trimmed_both(r.label);
    const bool labelled = !label.empty();
    label.resize(10, ' ');
    out.write_line(labelled ? HEADER_LABEL : HEADER);
    const textio::Layout layout(labelled ? "(1X,A,5(1X,E13.6))" : "(5(1X,E13.6))");
    mesh::walk_cells(r.m, r.w, mesh::WalkOrder::Columns, [&](int i, int j, float x, float zc) {
        const float c = r.con(i, j);
        if (!(c > 1.0E-6f)) return;
        const float elev = r.topo.ZTOP - zc;
        const std::array<float, 3> ch = {1.0f / c, r.chg(i, j), c};
        if (labelled)
            textio::write(out, layout.format({label, x, elev, ch[0], ch[1], ch[2]}));
        else
            textio::write(out, layout.format({x, elev, ch[0], ch[1], ch[2]}));
        r.points.write(x, elev, ch);
    });
    if (!r.points.ok()) plat::fail_output(plat::OutputStep::Write, "point file", r.points.name());
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "xyz file", xyz);
}

// The grids of a run, in the order they are made: the run plans and makes
// its grid names from this one list. Grid k comes from channel k + 1 of the
// point file (resistivity, chargeability, conductivity).
struct GridKind {
    const char* message;
    const char* suffix;  // the grid's name is the output stem and this
    int iglog;           // the gridder's value transform
    std::array<float, 2> (*range)(const Run& r);  // the data range said
};

const GridKind GRIDS[] = {
    {" writing output resistivity grid", "_res.grd", 2,
     [](const Run& r) { return std::array<float, 2>{1.0f / r.cs.VMAX, 1.0f / r.cs.VMIN}; }},
    {" writing output chargeability grid", "_ip.grd", 1,
     [](const Run& r) { return std::array<float, 2>{r.qs.VMIN, r.qs.VMAX}; }},
    {" writing output conductivity grid", "_con.grd", 2,
     [](const Run& r) { return std::array<float, 2>{r.cs.VMIN, r.cs.VMAX}; }},
};

// The grids; what they came to.
MincGridTally make_grids(const Run& r, const std::string& stem) {
    blank_line();
    say(free_line({" gridding data"}));
    blank_line();
    textio::say_grid_size(r.w.XMIN, r.w.XMAX, r.w.NCX, r.topo.ZTOP - r.w.ZMAX, r.topo.ZTOP - r.w.ZMIN, r.w.NCZ);

    mesh::SquareFrame f;
    const bool framed = mesh::square_frame(r.w, r.topo.ZTOP, f);
    MincGridTally tally;
    int channel = 0;
    for (const GridKind& g : GRIDS) {
        ++channel;
        const std::array<float, 2> range = g.range(r);
        blank_line();
        say(free_line({g.message}));
        say(free_line({" minimum data value : ", range[0]}));
        say(free_line({" maximum data value : ", range[1]}));
        const std::string name = stem + g.suffix;
        if (!framed) {
            say(minc_size_message(name));
            tally.add_failure();
            continue;
        }
        const MincGridResult made =
            mesh::make_section_grid(MincEdition::meshexport(), name, f, 2.0f * r.m.XCMAX, r.points, channel,
                                    static_cast<int>(std::size(GRIDS)), g.iglog);
        if (!made.complete()) say(made.message);
        tally.add(made);
    }
    return tally;
}

// Every file the run makes: the XYZ file, the grids (under the names the
// gridder writes them) and the gridder's log (always minc.log in the current
// folder for this edition).
std::vector<std::string> output_names(const std::string& stem) {
    std::vector<std::string> names = {stem + ".xyz"}, logs;
    for (const GridKind& g : GRIDS) {
        names.push_back(minc_grid_file(stem + g.suffix));
        minc_add_log_name(logs, MincEdition::meshexport(), stem + g.suffix);
    }
    names.insert(names.end(), logs.begin(), logs.end());
    return names;
}

// The conductivity model is the run's input (plat::name_input) as it
// becomes known, for the last-resort message.
void run(const std::vector<std::string>& args) {
    banner();
    Run r;
    take_arguments(args, r);
    plat::name_input(r.con_name);

    r.mesh_name = mesh::input_file(r.dialogue, r.mesh_name,
                                   {" enter name of mesh file : ", false, "mesh", false, true, NAME_FIELD});
    plat::register_input(r.mesh_name);
    if (plat::Failed f = mesh::read_mesh(r.mesh_name, mesh::MeshSettings::meshexport(), r.m, say))
        plat::end_run(*f);

    r.con_name = mesh::input_file(r.dialogue, r.con_name,
                                  {" enter name of conductivity data file : ", true, "data", false, false, NAME_FIELD});
    plat::name_input(r.con_name);
    r.chg_name = mesh::input_file(r.dialogue, r.chg_name,
                                  {" enter name of IP data file : ", true, "data", false, false, NAME_FIELD});
    plat::register_input(r.con_name);
    plat::register_input(r.chg_name);

    if (r.dialogue) r.output = mesh::output_file(" enter name of output file : ");
    const std::string stem = plat::name_stem_last_dot(plat::name_trimmed_both(r.output));
    const std::string xyz = stem + ".xyz";

    const std::string topo = mesh::input_file(
        r.dialogue, r.topo_name,
        {" enter name of topo mesh file (blank if none): ", false, "topo mesh", true, false, NAME_FIELD});
    if (!topo.empty()) plat::register_input(topo);
    // The output name as typed only gives the stem (it is the XYZ file's
    // name, or no file's), yet it may not name an input, nor be a folder's
    // ("sub/" would hide the outputs in it as ".xyz" and "_res.grd").
    plat::refuse_input_outputs({plat::name_trimmed_both(r.output)});
    plat::refuse_folder_names({plat::name_trimmed_both(r.output)});
    plat::plan_outputs(output_names(stem));
    if (!topo.empty()) {
        if (plat::Failed f = mesh::read_topo(topo, mesh::TopoSettings::meshexport(), r.topo)) plat::end_run(*f);
        r.has_topo = true;
        mesh::say_elevation(r.topo.ZTOP);
    }

    if (plat::Failed f = mesh::choose_window(r.m, r.pads, r.dialogue, mesh::WindowSettings::meshexport(), r.w,
                                             mesh::console()))
        plat::end_run(*f);

    read_models(r);
    if (plat::Failed f = mesh::snap_window(r.w)) plat::end_run(*f);

    if (!r.points.create("tmpdat")) plat::fail(MINC_POINT_FILE_NOT_MADE);
    say(free_line({" writing xyz data"}));
    write_cells(r, xyz);
    const MincGridTally grids = make_grids(r, stem);
    r.points.remove();
    if (const std::string closing = grids.closing_line(); !closing.empty()) plat::fail(closing);
}

}  // namespace

namespace meshexport {

int run(int argc, char** argv) {
    return plat::run_program({"meshexport", help, ::run}, argc, argv);
}

}  // namespace meshexport
