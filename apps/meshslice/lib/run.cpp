// meshslice: a two-dimensional inversion model on its mesh (with an optional
// topography) to a cross-section: an XYZ file of the cell centres, a block
// grid that shows every cell, and a minimum-curvature grid blanked above the
// ground; with -I the same grids of the reciprocal values.
#include "meshslice/lib/run.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "meshslice/lib/blockgrid.hpp"
#include "mesh/dialogue.hpp"
#include "mesh/mesh.hpp"
#include "mesh/section.hpp"
#include "mesh/window.hpp"
#include "minc/context.hpp"
#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "polygon/polygon.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace {

using plat::say;
using textio::blank_line;
using textio::free_line;

void usage() {
    say(" This program reads UBC mesh and model files");
    say(" and converts it to a Geosoft grid file.");
    for (const char* line :
         {"", " Command line usage : ", "   meshslice mshfil modfil outgrid { -Pl,r,t,b -Iinvgrid topofil}", "",
          " mshfil  - UBC mesh file", " modfil  - UBC model file", " outgrd  - output grid file", "",
          " -P l,r,t,b  - number of padding cells on left, right and bottom ",
          "      (integers, comma separated, no blanks)",
          " -I invgrid  - output grid containing the reciprocal of the model data",
          " topofil - optional file containing the UBC topo data for the model", ""}) {
        if (*line)
            say(free_line({line}));
        else
            blank_line();
    }
}

// Printed for -h and --help: the usage above, then what -P takes and what
// is written.
void help() {
    usage();
    plat::say(
        " -P takes three counts, left, right and bottom (-P3,3,2); without it\n"
        " the padding cells are found from the mesh's cell widths.\n"
        "\n"
        " Written (outgrid hill.grd gives):\n"
        "   hill.xyz       cell centres: x, elevation, value (and with -I its\n"
        "                  reciprocal)\n"
        "   Mesh_hill.grd  block grid of the cells\n"
        "   hill.grd       section by minimum curvature, blanked above the\n"
        "                  topography when topofil is given\n"
        "   minc.log       gridding log (sub/hill_minc.log for sub/hill.grd)\n"
        "   and with -I the same two grids of the reciprocal values, named\n"
        "   after invgrid\n"
        "\n"
        " With fewer than three arguments every item is asked for.");
}

struct Names {
    std::string mesh, model, output, topo, inverted;
};

struct Run {
    bool dialogue = true;
    Names n;
    mesh::Pads pads;
    bool conductivity = true;
    mesh::Mesh m;
    mesh::Topo topo;
    bool has_topo = false;
    std::vector<float> topx;
    mesh::Window w;
    mesh::Model val;
    mesh::Scan scan;
    int NPOLY = 0;
    std::vector<double> POLY;
    MincGridTally grids;  // what the section grids came to
    MincPointFile points;  // removed when the grids are made, and at every other end of the run
};

void take_arguments(const std::vector<std::string>& args, Run& r) {
    r.dialogue = args.size() < 3;
    if (r.dialogue) return;
    r.n.mesh = args[0];
    r.n.model = args[1];
    r.n.output = args[2];
    for (std::size_t k = 3; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a.empty()) continue;
        const std::string head = a.substr(0, 2);
        if (head == "-P" || head == "-p") {
            std::string why;
            if (!mesh::parse_padding(a, r.pads, why)) plat::runtime_error(why);
        } else if (head == "-I" || head == "-i") {
            r.n.inverted = a.substr(2);
        } else {
            r.n.topo = a;
        }
    }
}

void ask_output_names(Run& r) {
    r.n.output = mesh::output_file(" enter name of output file : ");
    // The inverted pass is optional (a blank answer: none), and its name
    // must differ from the standard pass's.
    plat::OutputQuestion q = mesh::output_question(" enter name of optional inverted output file : ");
    q.no_name = nullptr;
    const std::string standard = plat::name_trimmed_both(r.n.output);
    q.accept = [&standard](const std::string& name) {
        if (name != standard) return true;
        plat::prompt(" that inverted file name must be differentto the standard output file name ");
        return false;
    };
    r.n.inverted = plat::ask_output_name(q);
}

// The gridded section of a pass (".gxf" rule, no prefix).
std::string section_grid_name(const std::string& pass_name) {
    return plat::name_trimmed_both(plat::name_replace_extension(pass_name, ".gxf", ".grd"));
}

// Every file the run makes: the XYZ file, per grid pass the block grid, the
// gridded section (under the name the gridder writes it: "outfile.grd" for a
// name of one character) and the gridder's log, which follows the grid's
// folder; two passes that log to one file list it once.
std::vector<std::string> output_names(const Run& r, const std::string& xyz) {
    std::vector<std::string> names{xyz};
    std::vector<std::string> logs;
    for (const std::string& pass : {r.n.output, r.n.inverted}) {
        if (pass.empty()) continue;
        const std::string grid = section_grid_name(pass);
        names.push_back(meshslice::block_grid_name(pass));
        names.push_back(minc_grid_file(grid));
        minc_add_log_name(logs, MincEdition::current(), grid + '\0');
    }
    names.insert(names.end(), logs.begin(), logs.end());
    return names;
}

void read_topography(Run& r) {
    if (r.n.topo.empty()) return;
    if (plat::Failed f = mesh::read_topo(r.n.topo, mesh::TopoSettings::meshslice(), r.topo)) plat::end_run(*f);
    r.has_topo = true;
    r.topx = mesh::topo_at_nodes(r.topo, r.m);
    mesh::say_elevation(r.topo.ZTOP);
}

void read_model(Run& r) {
    r.val = mesh::load_model(r.n.model, r.m, mesh::ModelMessages::meshslice());
    const float airval = r.conductivity && r.has_topo ? mesh::air_value(r.val, r.m, r.topx, r.topo.ZTOP) : mesh::AIR;
    r.scan = mesh::mark_air(r.val, airval);
    blank_line();
    if (r.scan.NDATA == 0) plat::fail(free_line({" mesh contains no data"}));
    say(free_line({" number of data read : ", r.scan.NDATA}));
}

void write_xyz(const Run& r, const std::string& name) {
    plat::TextWriter out;
    if (!out.open(name)) plat::fail_output(plat::OutputStep::Create, "xyz file", name);
    const bool inv = !plat::is_blank(r.n.inverted, plat::BLANK_NUL);
    const textio::Layout layout(inv ? "(4(1X,E13.6))" : "(3(1X,E13.6))");
    mesh::walk_cells(r.m, r.w, mesh::WalkOrder::Rows, [&](int i, int j, float xc, float zc) {
        const float v = r.val(i, j);
        const float elev = r.topo.ZTOP - zc;
        if (inv) {
            if (v > 1.0E-6f) textio::write(out, layout.format({xc, elev, v, std::min(1.0f / v, 1.0E6f)}));
        } else if (v >= 0.0f && v > mesh::AIR) {
            textio::write(out, layout.format({xc, elev, v}));
        }
    });
    if (!out.close()) plat::fail_output(plat::OutputStep::Write, "xyz file", name);
}

// The mask polygon: along the ground, down to the section bottom, back
// along the bottom.
void mask_polygon(Run& r) {
    if (!r.has_topo) return;
    std::vector<float> x = r.topo.XT, z = r.topo.ZT;
    const float bottom = r.topo.ZTOP - r.w.ZMAX;
    x.push_back(r.topo.XT.back());
    z.push_back(bottom);
    x.push_back(r.topo.XT.front());
    z.push_back(bottom);
    r.NPOLY = static_cast<int>(x.size());
    r.POLY.assign(polytab_size(r.NPOLY), 0.0);
    CNVPOL(r.NPOLY, r.POLY, x, z, 0.0f);
    if (r.NPOLY == 0) plat::fail(free_line({"The topo could not be converted to a simple closed polygon"}));
}

void write_points(Run& r) {
    if (!r.points.rewrite()) plat::fail_output(plat::OutputStep::Create, "point file", r.points.name());
    mesh::walk_cells(r.m, r.w, mesh::WalkOrder::Rows, [&](int i, int j, float xc, float zc) {
        const float v = r.val(i, j);
        if (v >= 0.0f && v > mesh::AIR) r.points.write(xc, r.topo.ZTOP - zc, std::span<const float>(&v, 1));
    });
    if (!r.points.ok()) plat::fail_output(plat::OutputStep::Write, "point file", r.points.name());
}

// One grid pass under a name: point file, block grid, gridded section and mask.
void grid_pass(Run& r, const std::string& pass_name) {
    write_points(r);

    const std::string block = meshslice::block_grid_name(pass_name);
    say(free_line({" writing output grid"}));
    blank_line();
    textio::say_grid_size(r.w.XMIN, r.w.XMAX, r.w.NCX, r.topo.ZTOP - r.w.ZMAX, r.topo.ZTOP - r.w.ZMIN, r.w.NCZ);
    say(free_line({" minimum data value : ", r.scan.VMIN}));
    say(free_line({" maximum data value : ", r.scan.VMAX}));
    std::string why;
    if (!meshslice::write_block_grid(block, r.m, r.val, r.w, r.topo.ZTOP, r.scan.VMIN, r.scan.VMAX, why))
        plat::fail(why);

    const std::string grid = section_grid_name(pass_name);
    mesh::SquareFrame f;
    if (!mesh::square_frame(r.w, r.topo.ZTOP, f)) {
        say(minc_size_message(grid));
        r.grids.add_failure();
        return;
    }
    // With a topography the grid is masked before it is put in place: its
    // name holds the whole masked grid or what it held.
    const MincGridResult made =
        mesh::make_section_grid(MincEdition::current(), grid, f, 1.5f * r.m.XCMAX, r.points, 1, 1,
                                r.conductivity ? 2 : 1,
                                {.NPOLY = r.NPOLY, .POLY = r.POLY, .failure = " grid not masked above the topography"});
    if (!made.complete()) say(made.message);
    r.grids.add(made);
}

// Reciprocals of the values above 1.0E-6; every other cell becomes air.
void invert_values(Run& r) {
    for (float& v : r.val.v) v = v > 1.0E-6f ? 1.0f / v : mesh::AIR;
    r.scan = mesh::count_above(r.val, mesh::AIR);
}

// The model is the run's input (plat::name_input) as it becomes known, for
// the last-resort message.
void run(const std::vector<std::string>& args) {
    usage();
    Run r;
    take_arguments(args, r);
    plat::name_input(r.n.model);

    r.n.mesh =
        mesh::input_file(r.dialogue, r.n.mesh, {" enter name of mesh file : ", false, "mesh", false, true});
    plat::register_input(r.n.mesh);
    if (plat::Failed f = mesh::read_mesh(r.n.mesh, mesh::MeshSettings::meshslice(), r.m, say)) plat::end_run(*f);

    r.n.model = mesh::input_file(r.dialogue, r.n.model, {" enter name of data file : ", true, "data"});
    plat::name_input(r.n.model);
    plat::register_input(r.n.model);
    if (r.n.model.find(".CHG") != std::string::npos || r.n.model.find(".chg") != std::string::npos) {
        r.conductivity = false;
    } else if (r.n.model.find(".CON") == std::string::npos && r.n.model.find(".con") == std::string::npos &&
               r.dialogue) {
        blank_line();
        const std::string a = plat::ask(" Does data file contain conductivity values: [y]");
        r.conductivity = !(!a.empty() && (a[0] == 'n' || a[0] == 'N'));
    }

    if (r.dialogue) ask_output_names(r);
    r.n.output = plat::name_trimmed_both(r.n.output);
    r.n.inverted = plat::name_trimmed_both(r.n.inverted);
    const std::string xyz = plat::name_stem_last_dot(r.n.output) + ".xyz";

    r.n.topo = mesh::input_file(r.dialogue, r.n.topo,
                                {" enter name of topo mesh file (blank if none): ", false, "topo mesh", true});
    if (!r.n.topo.empty()) plat::register_input(r.n.topo);
    // The pass names give the names of the block grids and the XYZ file:
    // "sub/" or "." would hide them in a folder.
    plat::refuse_folder_names({r.n.output, r.n.inverted});
    plat::plan_outputs(output_names(r, xyz));

    read_topography(r);

    if (plat::Failed f = mesh::choose_window(r.m, r.pads, r.dialogue, mesh::WindowSettings::meshslice(), r.w,
                                             mesh::console()))
        plat::end_run(*f);

    read_model(r);
    if (plat::Failed f = mesh::snap_window(r.w)) plat::end_run(*f);

    say(free_line({" writing xyz data"}));
    write_xyz(r, xyz);
    mask_polygon(r);

    if (!r.points.create("tmpdat")) plat::fail(MINC_POINT_FILE_NOT_MADE);
    grid_pass(r, r.n.output);
    if (!r.n.inverted.empty()) {
        invert_values(r);
        say(free_line({" writing inverted grid"}));
        grid_pass(r, r.n.inverted);
    }
    r.points.remove();
    if (const std::string closing = r.grids.closing_line(); !closing.empty()) plat::fail(closing);
}

}  // namespace

namespace meshslice {

int run(int argc, char** argv) {
    return plat::run_program({"meshslice", help, ::run}, argc, argv);
}

}  // namespace meshslice
