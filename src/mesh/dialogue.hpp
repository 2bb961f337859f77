// The console side the mesh programs share: file-name questions, the
// overwrite question, the messages of a missing file, and loading a model
// with its count checks. These end the run on a failure (status 1, or 2 for
// a run-time error).
#pragma once

#include <cstddef>
#include <string>

#include "mesh/mesh.hpp"
#include "platform/console.hpp"

namespace mesh {

// " no file name supplied " on standard error, status 1.
[[noreturn]] void no_file_name();

struct NameQuestion {
    std::string prompt;            // the dialogue's question
    bool empty_line_first = true;  // an empty line before each asking
    std::string what;              // " the specified <what> file does not exist"
    bool blank_allowed = false;    // a blank name means none (else the run ends)
    bool blank_is_missing_on_command_line = false;  // a blank argument: the missing-file message
    std::size_t field = 80;        // width of the name's field, shown blank-padded after that message
};

// An input file name: in the dialogue asked for (again while no such file
// exists); on the command line `given`, and a missing file ends the run with
// the message and the name in its field (a longer name shown whole). Returns the name without surrounding blanks
// ("" for an allowed blank).
std::string input_file(bool dialogue, const std::string& given, const NameQuestion& q);

// The mesh programs' question for an output name: an empty line before
// each asking, names trimmed at both ends, and a blank answer ends the run.
plat::OutputQuestion output_question(const std::string& prompt);

// The dialogue's output name, asked by output_question(prompt) (see
// plat::ask_output_name); returned as typed.
std::string output_file(const std::string& prompt);

// " elevation at top of mesh : " after an empty line.
void say_elevation(float ZTOP);

// The messages of a model file that does not fit the mesh.
struct ModelMessages {
    std::string x_count, z_count;  // counts that differ from the mesh's
    std::string too_few;           // counts below 2 (empty: not tested)

    static ModelMessages meshslice();
    static ModelMessages meshtrans();
};

// Reads a model of the mesh's cell counts; ends the run when it cannot.
Model load_model(const std::string& path, const Mesh& mesh, const ModelMessages& messages);

}  // namespace mesh
