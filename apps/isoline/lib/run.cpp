// isoline: contour lines of a grid, for a list of levels, into a binary
// contour file. The grid is first converted into a single-precision work
// grid, held in memory when it fits in kMemoryGrid bytes and otherwise
// written as a file that is contoured and then deleted; the contour file is
// the same either way.
#include "isoline/lib/run.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "contour/contgrid.hpp"
#include "contour/grdrdg.hpp"
#include "grid/grdhdr.hpp"
#include "grid/grdrdh.hpp"
#include "isoline/lib/messages.hpp"
#include "isoline/lib/run_hooks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/scratch.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"

namespace {

constexpr std::size_t NAME_LENGTH = 256;

// The largest work grid kept in memory rather than in a work file.
constexpr std::int64_t kMemoryGrid = std::int64_t{512} << 20;

// The tests' setting in its place (isoline/lib/run_hooks.hpp); negative: none.
std::int64_t g_memory_grid_for_testing = -1;

std::int64_t memory_grid() { return g_memory_grid_for_testing < 0 ? kMemoryGrid : g_memory_grid_for_testing; }

using plat::name_trimmed_nul;

void banner() {
    static const char* const box[] = {
        "********************************************", "*                                          *",
        "*                CONTOUR                   *", "*                                          *",
        "*                                          *", "*  a program to generate contour lines     *",
        "*                                          *", "*                                          *",
        "*              June,   1999                *", "*                                          *",
        "*                                          *", "********************************************",
    };
    textio::blank_line();
    textio::blank_line();
    for (const char* line : box) plat::say(std::string(17, ' ') + line);
    textio::blank_line();
    textio::blank_line();
}

// An input name: from the command line (a missing file ends the run with
// MISSING and the name), or asked for until it names a file that exists.
std::string input_name(bool command_line, const std::string& given, const std::string& question,
                       const std::string& missing) {
    if (command_line) {
        const std::string name = name_trimmed_nul(given);
        if (!plat::input_exists(name)) {
            // The name as a blank-padded field of 256 characters (a longer
            // name is shown whole).
            std::string field = name_trimmed_nul(given);
            if (field.size() < NAME_LENGTH) field.resize(NAME_LENGTH, ' ');
            plat::say(missing);
            plat::fail(" " + field);
        }
        return name;
    }
    plat::InputQuestion q;
    q.prompt = question;
    q.trim = name_trimmed_nul;
    q.no_name = [] { plat::fail(" no file name supplied ", plat::Stream::Err); };
    return plat::ask_input_name(q);
}

// The output name, in the dialogue asked for until the run may write it.
std::string output_name(bool command_line, const std::string& given) {
    if (command_line) return name_trimmed_nul(given);
    plat::OutputQuestion q;
    q.prompt = " enter name of the output contour file : ";
    q.trim = name_trimmed_nul;
    q.no_name = [] { plat::fail(" no file name supplied ", plat::Stream::Err); };
    q.overwrite = " The specified contour file already exists. Overwrite [N]:";
    return name_trimmed_nul(plat::ask_output_name(q));
}

// The level list: the count, then one level per line (the rest of a line is
// ignored). A level that is not a finite single-precision number is refused
// by the reader. Levels must be in ascending order, because the contouring
// stops at the first level above the grid's range and skips levels far below
// the first: a list in any other order would lose levels.
std::vector<float> read_levels(const std::string& path) {
    plat::TextReader in(path);
    if (!in.is_open()) plat::runtime_error("cannot open contour list file " + path);
    int n = 0;
    std::string why;
    if (textio::read_free(in, {n}, &why) != textio::ReadStatus::Ok) plat::runtime_error(why);
    std::vector<float> levels;
    for (int i = 0; i < n; ++i) {
        float level = 0.0f;
        if (textio::read_free(in, {level}, &why) != textio::ReadStatus::Ok) plat::runtime_error(why);
        if (!levels.empty() && level < levels.back())
            plat::fail(" the contour levels are not in ascending order");
        levels.push_back(level);
    }
    return levels;
}

// The work grid: a name of its own in the current directory, taken by an
// exclusive create so that runs in one directory never share it; written
// and read through the handle that create opened, never opened again by
// name; removed when contoured and by every end of the run.
void reserve_work_grid(plat::WorkFile& work) {
    if (work.reserve("~contgrd") != plat::ScratchStatus::Ok)
        plat::fail(" cannot create the work grid in the current directory");
}

// Printed for -h and --help.
const std::string USAGE =
    " This program contours a grid at a list of levels and writes the\n"
    " contour lines to a binary contour file.\n"
    "\n"
    " Command line usage : \n"
    "   isoline gridfil levfil outfil\n"
    "\n"
    " gridfil  - grid file: ER Mapper, Geosoft, GXF (plain or compressed),\n"
    "            CHARGRID, $$BGD, ESRI ASCII or a headed binary grid,\n"
    "            told apart by its contents\n"
    " levfil   - contour list: the number of levels, then one level a line,\n"
    "            in ascending order\n"
    " outfil   - binary contour file written: the grid's bounds, then a\n"
    "            label and its points (x, y, slope) for every line\n"
    "\n"
    " With fewer than three names on the command line they are asked for.\n"
    " A grid of more than " + std::to_string(kMemoryGrid >> 20) + " MB as single-precision values is converted\n"
    " through a work grid ~contgrd<n>.tmp in the current folder, then removed.\n";

// Memory that runs out anywhere (a grid far larger than memory) ends the run
// like any detected error: the work grid removed, the grid named.
void run(const std::vector<std::string>& args) {
    banner();
    const bool command_line = args.size() >= 3;
    const auto arg = [&](std::size_t i) { return command_line ? args[i - 1] : std::string(); };
    const std::string grid =
        input_name(command_line, arg(1), " enter name of grid file : ", " the specified grid file does not exist");
    plat::name_input(grid);
    // The grid is opened to recognise its format and again to read it.
    plat::require_readable_more_than_once("grid file", grid);
    const std::string list = input_name(command_line, arg(2), " enter name of the contour list file : ",
                                        " the specified contour list file does not exist");
    plat::register_input(grid);
    plat::register_input(list);
    const std::string output = output_name(command_line, arg(3));
    // The grid is recognised first, for the files beside it that the run
    // reads (a side header, an ER Mapper data file): they are inputs too.
    // A failure is reported once the output has passed the input check.
    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    int ierr = 0;
    GRDRDH_ISOLINE(grid, IGR, RGR, PIXSTR, ierr);
    for (const std::string& companion : grid_companion_files(grid, IGR(igr::FORMAT), GrdEdition::Isoline)) {
        plat::register_input(companion);
        // Part of the grid: read and measured like the grid itself.
        plat::require_readable_more_than_once("grid file", companion);
    }
    // The contour file is the run's only output; the work grid, when one is
    // needed, passes over its name.
    plat::plan_outputs({output});
    if (ierr < 0) plat::fail(isoline::format_failure(ierr, grid));

    const std::vector<float> levels = read_levels(list);
    const int nlev = static_cast<int>(levels.size());

    std::int64_t bytes = 0;  // of the work grid; counts of 2^31 - 1 overflow no product
    if (!__builtin_mul_overflow(std::int64_t{4} * IGR(igr::NCOLS), std::int64_t{IGR(igr::NROWS)}, &bytes) &&
        bytes <= memory_grid()) {
        grdrdg::Values values;
        ierr = grdrdg::convert_to_memory(grid, IGR, RGR, RGR(rgr::XMIN), RGR(rgr::XMAX), 1, RGR(rgr::YMIN),
                                         RGR(rgr::YMAX), 1, values);
        if (ierr != 0) plat::fail(isoline::conversion_failure(ierr, IGR, RGR, grid));
        const int status = contgrid::contour_values(values.view(), IGR, RGR, output, nlev, levels);
        if (status != 0) plat::fail(isoline::contour_failure(status, output));
        return;
    }

    plat::WorkFile work;
    reserve_work_grid(work);
    ierr = grdrdg::convert_to_handle(grid, work.fd(), IGR, RGR, RGR(rgr::XMIN), RGR(rgr::XMAX), 1, RGR(rgr::YMIN),
                                     RGR(rgr::YMAX), 1);
    if (ierr != 0) plat::fail(isoline::conversion_failure(ierr, IGR, RGR, grid));

    const int status = CONTGRID(work.fd(), IGR, RGR, output, nlev, levels);
    work.remove();
    if (status != 0) plat::fail(isoline::contour_failure(status, output));
}

}  // namespace

namespace isoline {

int run(int argc, char** argv) { return plat::run_program({"isoline", USAGE, ::run}, argc, argv); }

std::int64_t set_memory_grid_for_testing(std::int64_t bytes) {
    return std::exchange(g_memory_grid_for_testing, bytes);
}

}  // namespace isoline
