// Console dialogue: prompts without a line end, whole-line answers, and the
// overwrite question.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Write a prompt to standard output without a line end and flush it.
void prompt(std::string_view text);
// Read one whole answer line from standard input (line end and a trailing CR
// removed). False at end of input.
bool read_answer(std::string& answer);
// Ask " that file already exists, overwrite [n] : "; true for an answer
// whose first character is Y or y. End of input counts as no.
bool ask_overwrite();
// Write text and a line end to standard output.
void say(std::string_view text);

}  // namespace plat
