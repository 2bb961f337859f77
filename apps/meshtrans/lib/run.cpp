// meshtrans: a conductivity model on a two-dimensional mesh (with an optional
// topography) to a model of the same mesh in which every cell that is not
// air holds the reciprocal of the base-10 logarithm of its resistivity,
// shifted so that the smallest resistivity is at least 1.025.
#include "meshtrans/lib/run.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/dialogue.hpp"
#include "mesh/mesh.hpp"
#include "mesh/window.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/fields.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace {

// The smallest resistivity after the shift.
constexpr float MIN_RESISTIVITY = 1.025f;

using plat::say;

// Each line of the box is indented by 17 spaces, with two blank lines before and after it.
void banner() {
    textio::blank_line();
    textio::blank_line();
    for (const char* line : {"********************************************",
                             "*                                          *",
                             "*               MESHTRANS                  *",
                             "*                                          *",
                             "*  This program reads a UBC conductivity   *",
                             "*   model and applies a log transform to   *",
                             "*  the resistivity for the Quorin process  *",
                             "*                                          *",
                             "*             October,   2003              *",
                             "*                                          *",
                             "*                                          *",
                             "********************************************"})
        say(std::string(17, ' ') + line);
    textio::blank_line();
    textio::blank_line();
}

// This never returns: plat::fail ends the run with the text as a detected error.
[[noreturn]] void stop(const std::string& text) { plat::fail(textio::free_line({text})); }

struct Names {
    std::string mesh, model, output, topo;
};

// With exactly three or four arguments the names are taken as given. Any other count, including
// two or five, ignores the arguments and asks for every name.
Names take_names(const std::vector<std::string>& args) {
    Names n;
    if (args.size() == 3 || args.size() == 4) {
        n.mesh = args[0];
        n.model = args[1];
        n.output = args[2];
        if (args.size() == 4) n.topo = args[3];
    } else {
        // A blank answer ends the run for a required name; for the optional topography it means
        // none.
        auto ask = [](const char* q, bool required) {
            const std::string a = plat::name_trimmed_both(plat::ask(q));
            if (required && a.empty()) stop(" no file name supplied ");
            return a;
        };
        n.mesh = ask(" enter the name of the UBC mesh file: ", true);
        n.model = ask(" enter the name of the UBC con model file: ", true);
        // The output may be neither input; both are registered once they
        // are known to exist.
        plat::OutputQuestion q;
        q.inputs = {n.mesh, n.model};
        q.prompt = " enter the name of output log con model file: ";
        q.trim = plat::name_trimmed_both;
        q.no_name = [] { stop(" no file name supplied "); };
        n.output = plat::ask_output_name(q);
        n.topo = ask(" enter the name of (optional) topo file: ", false);
    }
    // Trimming happens after both paths, so names from the command line are trimmed the same way
    // as answers.
    n.mesh = plat::name_trimmed_both(n.mesh);
    n.model = plat::name_trimmed_both(n.model);
    n.output = plat::name_trimmed_both(n.output);
    n.topo = plat::name_trimmed_both(n.topo);
    return n;
}

// The checks run in a fixed order (mesh, then model, then topography) and stop at the first
// failure. Inputs are registered only after all of them are known to exist, and the output is
// planned last.
void check_names(const Names& n) {
    if (n.mesh.empty()) stop(" No mesh file has been specified");
    if (!plat::input_exists(n.mesh)) stop(" The specified mesh file does not exist");
    if (n.model.empty()) stop(" No input model file has been specified");
    if (!plat::input_exists(n.model)) stop(" The specified input model file does not exist");
    if (!n.topo.empty() && !plat::input_exists(n.topo)) stop(" The specified topo file does not exist");
    plat::register_input(n.mesh);
    plat::register_input(n.model);
    if (!n.topo.empty()) plat::register_input(n.topo);
    plat::plan_outputs({n.output});
}

// Every cell above the threshold becomes 1 / log10(1 / M + shift); the
// shift brings the smallest resistivity of those cells up to 1.025, so the
// logarithm's argument is at least 1.025 (a negative conductivity above a
// negative threshold included). A zero conductivity has no finite
// resistivity to shift and is refused.
void transform(mesh::Model& model, float threshold, const std::string& model_name) {
    // The starting value of 1.0E6 leaves the shift at zero when no cell is above the threshold.
    float rmin = 1.0E6f;
    for (int j = 1; j <= model.nz; ++j) {
        for (int i = 1; i <= model.nx; ++i) {
            const float c = model(i, j);
            // Cells not above the threshold are air and are skipped; the second loop leaves them
            // unchanged as well.
            if (!(c > threshold)) continue;
            if (c == 0.0f)
                stop(" conductivity " + textio::fmt_E(c, 12, 4, 1) + " of cell " + std::to_string(i) + ", " +
                     std::to_string(j) + " of " + model_name + " has no resistivity to transform");
            // A negative conductivity gives a negative resistivity here; the shift then lifts that
            // value to 1.025 as well.
            rmin = std::min(rmin, 1.0f / c);
        }
    }
    // Example: ground conductivities 0.5 and 2.0 give resistivities 2 and 0.5. The smallest, 0.5,
    // is below 1.025, so the shift is 0.525. The cell holding 2.0 then becomes 1/log10(1.025),
    // about 93.25, and the cell holding 0.5 becomes 1/log10(2.525), about 2.486.
    const float shift = rmin < MIN_RESISTIVITY ? MIN_RESISTIVITY - rmin : 0.0f;
    for (float& c : model.v) {
        // The logarithm is taken in double and only the result is narrowed to float. The argument
        // is at least 1.025, so the logarithm is positive and the division is finite.
        if (c > threshold) c = static_cast<float>(1.0 / std::log10(1.0 / static_cast<double>(c) + shift));
    }
}

void write_model(const std::string& name, const mesh::Model& model) {
    plat::TextWriter out;
    if (!out.open(name)) stop(plat::output_failure(plat::OutputStep::Create, "the output model file", name));
    // The first line holds the counts, nx then nz; the value rows follow it.
    out.write_line(textio::free_line({model.nx, model.nz}));
    const textio::Layout row_layout("(1P5E13.5)");
    std::vector<textio::Item> items;
    // Values are stored row by row with nx per row, so row j starts at index (j-1)*nx. Each mesh
    // row begins on a new line, five values per line.
    for (int j = 1; j <= model.nz && out.ok(); ++j) {
        items.assign(model.v.begin() + static_cast<long>(j - 1) * model.nx,
                     model.v.begin() + static_cast<long>(j) * model.nx);
        textio::write(out, row_layout.format(items));
    }
    // A failure while writing rows is reported only here, through close.
    if (!out.close()) stop(plat::output_failure(plat::OutputStep::Write, "the output model file", name));
}

void run(const std::vector<std::string>& args) {
    banner();
    const Names n = take_names(args);
    // The model is named as the run's input before the checks, so even a failed check's
    // last-resort message can name it.
    plat::name_input(n.model);
    check_names(n);

    mesh::Mesh m;
    if (plat::Failed f = mesh::read_mesh(n.mesh, mesh::MeshSettings::meshtrans(), m, say)) plat::end_run(*f);
    mesh::Model model = mesh::load_model(n.model, m, mesh::ModelMessages::meshtrans());

    mesh::Topo topo;
    const bool has_topo = !n.topo.empty();
    if (has_topo) {
        if (plat::Failed f = mesh::read_topo(n.topo, mesh::TopoSettings::meshtrans(), topo)) plat::end_run(*f);
    }

    // Passing a null topography lets air_threshold fall back to its default threshold.
    const float threshold = mesh::air_threshold(model, m, has_topo ? &topo : nullptr, 0.0f);
    transform(model, threshold, n.model);
    write_model(n.output, model);
}

// Printed for -h and --help.
constexpr const char* USAGE =
    " This program reads a mesh and a conductivity model on it and writes\n"
    " a model of the reciprocal log10 of the resistivity on the same mesh.\n"
    "\n"
    " Command line usage : \n"
    "   meshtrans mshfil confil outfil {topofil}\n"
    "\n"
    " mshfil   - 2-D mesh file\n"
    " confil   - conductivity model on the mesh\n"
    " outfil   - model file written (counts, then 1P5E13.5 rows): every\n"
    "            ground cell holds 1/log10(1/con + shift); the shift is 0\n"
    "            unless the smallest ground resistivity is below 1.025, and\n"
    "            then lifts it to 1.025; air cells keep their value\n"
    " topofil  - topography file (optional); it sets the air threshold, the\n"
    "            conductivity of the first top-row cell above the ground\n"
    "            (0 when none is; without topofil 1.0E-8): a cell whose\n"
    "            conductivity is not above the threshold is air\n"
    "\n"
    " With other than three or four names on the command line they are asked for.\n";

}  // namespace

namespace meshtrans {

// The usage text is printed for -h and --help; the run's status is returned to main.
int run(int argc, char** argv) { return plat::run_program({"meshtrans", USAGE, ::run}, argc, argv); }

}  // namespace meshtrans
