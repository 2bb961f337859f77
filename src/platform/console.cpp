#include "platform/console.hpp"

#include <cstdio>
#include <iostream>

#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"

namespace plat {

namespace {

// Standard input's own buffer, as the process began (a harness may lend
// std::cin another).
std::streambuf* const g_stdin_buffer = std::cin.rdbuf();

bool reads_stdin(const std::istream& in) { return &in == &std::cin && in.rdbuf() == g_stdin_buffer; }

// Whether the answer's read failed, rather than found the end of the input:
// the stream in error, or standard input whose read the C library flagged.
bool read_failed(const std::istream& in) { return in.bad() || (reads_stdin(in) && std::ferror(stdin) != 0); }

}  // namespace

void prompt(std::string_view text) {
    std::cout << text;
    std::cout.flush();
}

bool read_answer(std::string& answer) { return read_answer(answer, std::cin); }

bool read_answer(std::string& answer, std::istream& in) {
    answer.clear();
    // A flag left from before this stream last read (a run of its own in
    // the same process) is not this read's.
    if (reads_stdin(in) && in.good()) std::clearerr(stdin);
    const bool got = static_cast<bool>(std::getline(in, answer));
    // A read that failed after part of the line came is no answer either:
    // the part is never used.
    if (read_failed(in)) fail(CANNOT_READ_STANDARD_INPUT, Stream::Err);
    if (!got) {
        answer.clear();
        return false;
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return true;
}

std::string ask(std::string_view question) { return ask(question, std::cin, std::cout); }

std::string ask(std::string_view question, std::istream& in, std::ostream& out) {
    out << question;
    out.flush();
    std::string answer;
    read_answer(answer, in);
    return answer;
}

bool ask_yes(std::string_view question) {
    const std::string a = ask(question);
    return !a.empty() && (a[0] == 'Y' || a[0] == 'y');
}

std::string ask_input_name(const InputQuestion& q) {
    for (;;) {
        if (q.before) say(*q.before);
        const std::string name = q.trim(ask(q.prompt));
        if (name.empty()) {
            if (q.no_name) q.no_name();
            return name;
        }
        if (input_exists(name)) return name;
        say(q.missing);
    }
}

std::string ask_output_name(const OutputQuestion& q) {
    for (;;) {
        if (q.before) say(*q.before);
        const std::string answer = ask(q.prompt);
        const std::string name = q.trim(answer);
        if (name.empty()) {
            if (q.no_name) q.no_name();
            return answer;
        }
        if (q.accept && !q.accept(name)) continue;
        const std::string file = q.written ? q.written(name) : name;
        // A look at the name that cannot tell (it fails but for finding no
        // file there) ends the run as the planning would: it could hide an
        // input, or a file to be asked about before it is overwritten.
        Look input = is_input(file);
        for (const std::string& other : q.inputs) {
            if (input != Look::No) break;
            input = same_output_target(file, other);
        }
        if (input == Look::CannotTell) fail(OUTPUT_NOT_EXAMINED + file);
        if (input == Look::Yes) {
            say(OUTPUT_IS_INPUT + file);
            continue;
        }
        const Look exists = file_at(name);
        if (exists == Look::CannotTell) fail(OUTPUT_NOT_EXAMINED + name);
        if (exists == Look::No || ask_yes(q.overwrite)) return answer;
    }
}

void say(std::string_view text) {
    std::cout << text << '\n';
    std::cout.flush();
}

}  // namespace plat
