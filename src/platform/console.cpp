#include "platform/console.hpp"

#include <cstdio>
#include <iostream>

#include "platform/file.hpp"
#include "platform/output.hpp"

namespace plat {

void prompt(std::string_view text) {
    std::cout << text;
    std::cout.flush();
}

bool read_answer(std::string& answer) { return read_answer(answer, std::cin); }

bool read_answer(std::string& answer, std::istream& in) {
    answer.clear();
    if (!std::getline(in, answer)) {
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
        if (file_exists(name)) return name;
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
        bool input = is_input(file);
        for (const std::string& other : q.inputs) input = input || same_output_target(file, other);
        if (input) {
            say(OUTPUT_IS_INPUT + file);
            continue;
        }
        if (!file_exists(name) || ask_yes(q.overwrite)) return answer;
    }
}

void say(std::string_view text) {
    std::cout << text << '\n';
    std::cout.flush();
}

}  // namespace plat
