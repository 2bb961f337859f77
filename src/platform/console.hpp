// Console dialogue: prompts without a line end, whole-line answers, the one
// question-and-answer routine of the programs, and the routines that ask for
// an input's name and for an output's name (with the overwrite question).
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names.hpp"

namespace plat {

// Write a prompt to standard output without a line end and flush it.
void prompt(std::string_view text);
// Read one whole answer line from standard input (line end and a trailing CR
// removed). False at end of input, with ANSWER empty. A last line without a
// line end is an answer. A read that fails (standard input a folder, a
// device in error), before the line's first character or after some of it,
// is no end of input and gives no answer: it ends the run (status 1) with
// CANNOT_READ_STANDARD_INPUT on standard error. So do ask and the routines
// below, which read through it.
inline constexpr const char* CANNOT_READ_STANDARD_INPUT = " cannot read standard input";
bool read_answer(std::string& answer);
bool read_answer(std::string& answer, std::istream& in);
// Write the question without a line end and read its answer, whole: blanks
// are kept, a trailing CR is not; "" at end of input. Asked once: the caller
// decides whether an answer is asked for again.
std::string ask(std::string_view question);
std::string ask(std::string_view question, std::istream& in, std::ostream& out);
// Ask the question; true for an answer whose first character is Y or y. End
// of input counts as no.
bool ask_yes(std::string_view question);

// The overwrite question most programs ask.
inline constexpr const char* OVERWRITE_QUESTION = " that file already exists, overwrite [n] : ";

// How one program asks for the name of an input.
struct InputQuestion {
    std::string prompt;                 // the question, asked as is
    std::optional<std::string> before;  // said (with a line end) before each asking
    // The program's trimming of a typed name; an answer it leaves empty is
    // blank.
    std::string (*trim)(std::string_view) = name_trimmed;
    // Ends the run at a blank answer (or the end of input). Empty: a blank
    // answer means no such input and "" is returned.
    std::function<void()> no_name;
    // Said when no file stands at the name, before it is asked for again.
    std::string missing = " that file does not exist, try again ";
};

// Ask for an input's name until a file stands at it: a blank answer ends the
// run through no_name (or gives "" when there is none); a name where no
// file stands is refused with the missing line and asked for again, and a
// name too long for the system ends the run (input_exists). Returns the
// trimmed name.
std::string ask_input_name(const InputQuestion& q);

// How one program asks for the name of an output.
struct OutputQuestion {
    std::string prompt;                 // the question, asked as is
    std::optional<std::string> before;  // said (with a line end) before each asking
    // The program's trimming of a typed name; an answer it leaves empty is
    // blank.
    std::string (*trim)(std::string_view) = name_trimmed;
    // Ends the run at a blank answer (or the end of input). Empty: a blank
    // answer means no such output and is returned.
    std::function<void()> no_name;
    std::string overwrite = OVERWRITE_QUESTION;  // asked when a file stands at the name
    // The file the run writes under the trimmed name, compared with the
    // inputs (empty: the name itself).
    std::function<std::string(const std::string&)> written;
    // Names that are inputs of the run besides those registered so far.
    std::vector<std::string> inputs;
    // A further check of the trimmed name: false asks again (the check says
    // why).
    std::function<bool(const std::string&)> accept;
};

// Ask for an output's name until the answer is one the run may write: a
// blank answer ends the run through no_name (or is returned when there is
// none); a name whose file is an input of the run is refused, with
// OUTPUT_IS_INPUT and the file's name, and asked for again; where a file
// stands at the name, the overwrite question is asked and anything but a
// yes asks for the name again; a name that these looks cannot examine (a
// stat that fails but for finding no file there, at the name or at an
// input it is compared with: plat::Look::CannotTell) ends the run (status
// 1) with OUTPUT_NOT_EXAMINED and the name, as the planning would. Returns the
// answer as typed (the caller trims it as it trims the name on its command
// line).
std::string ask_output_name(const OutputQuestion& q);

// Write text and a line end to standard output.
void say(std::string_view text);

}  // namespace plat
