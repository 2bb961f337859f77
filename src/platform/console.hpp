// Console dialogue: prompts without a line end, whole-line answers, the one
// question-and-answer routine of the programs, and the overwrite question.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace plat {

// Write a prompt to standard output without a line end and flush it.
void prompt(std::string_view text);
// Read one whole answer line from standard input (line end and a trailing CR
// removed). False at end of input, with ANSWER empty. A last line without a
// line end is an answer.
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
// ask_yes(" that file already exists, overwrite [n] : ").
bool ask_overwrite();
// Write text and a line end to standard output.
void say(std::string_view text);

}  // namespace plat
