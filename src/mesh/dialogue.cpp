/*
 * Gets the mesh programs' file names, either by asking in a dialogue or by checking a command-line
 * argument, and loads a model checked against a mesh. plat::ask_input_name repeats a question
 * until the file exists, while an argument is trimmed and tested once and ends the run on failure.
 * load_model compares a model's counts with the mesh's cell counts before reading any rows, so a
 * model that does not fit is refused before its values are stored.
 */
#include "mesh/dialogue.hpp"

#include "mesh/window.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace mesh {

void no_file_name() { plat::fail(" no file name supplied ", plat::Stream::Err); }

std::string input_file(bool dialogue, const std::string& given, const NameQuestion& q) {
    if (dialogue) {
        plat::InputQuestion ask;
        ask.prompt = q.prompt;
        if (q.empty_line_first) ask.before = textio::FreeLine().str();
        ask.trim = plat::name_trimmed_both;
        if (!q.blank_allowed) ask.no_name = no_file_name;
        ask.missing = textio::free_line({" that file does not exist, try again "});
        return plat::ask_input_name(ask);
    }
    const std::string file = plat::name_trimmed_both(given);
    // A blank argument takes this branch only when it is not to be reported as a missing file;
    // otherwise it falls through to the missing-file message below.
    if (file.empty() && !q.blank_is_missing_on_command_line) {
        if (q.blank_allowed) return file;
        no_file_name();
    }
    if (!file.empty() && plat::input_exists(file)) return file;
    textio::say_free(" the specified " + q.what + " file does not exist");
    std::string shown = given;
    // Pads the untrimmed argument to the field width: with field 80, "a.msh" gains 75 blanks,
    // while a 90-character name is shown whole.
    if (shown.size() < q.field) shown.resize(q.field, ' ');
    plat::fail(" " + shown);
}

plat::OutputQuestion output_question(const std::string& prompt) {
    plat::OutputQuestion q;
    q.prompt = prompt;
    q.before = textio::FreeLine().str();
    q.trim = plat::name_trimmed_both;
    q.no_name = no_file_name;
    return q;
}

std::string output_file(const std::string& prompt) { return plat::ask_output_name(output_question(prompt)); }

void say_elevation(float ZTOP) {
    textio::blank_line();
    textio::say(textio::format("(A,F10.2)", {" elevation at top of mesh : ", ZTOP}));
}

ModelMessages ModelMessages::meshslice() {
    return {textio::free_line({" the number of x data does not agree with mesh file"}),
            textio::free_line({" the number of z data does not agree with mesh file"}), std::string()};
}

ModelMessages ModelMessages::meshtrans() {
    const std::string disagree = textio::free_line({" The model file does not agree with the mesh file"});
    return {disagree, disagree, textio::free_line({" The model file is not valid"})};
}

Model load_model(const std::string& path, const Mesh& m, const ModelMessages& msg) {
    plat::TextReader in;
    if (!in.open(path)) plat::runtime_error(path + ": cannot open the model file");
    Model model;
    if (const plat::Failed failed = read_model_counts(in, model.nx, model.nz)) plat::end_run(*failed);
    // Tested only when the messages carry a too_few text, as meshtrans's do; meshslice's leave it
    // empty.
    if (!msg.too_few.empty() && (model.nx < 2 || model.nz < 2)) plat::fail(msg.too_few);
    // The model holds one value per cell, so a mesh of 11 x nodes needs nx = 10.
    if (model.nx != m.NXN() - 1) plat::fail(msg.x_count);
    if (model.nz != m.NZN() - 1) plat::fail(msg.z_count);
    if (const plat::Failed failed = read_model_rows(in, model)) plat::end_run(*failed);
    return model;
}

}  // namespace mesh
