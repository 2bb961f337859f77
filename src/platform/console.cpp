#include "platform/console.hpp"

#include <cstdio>
#include <iostream>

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

bool ask_overwrite() { return ask_yes(" that file already exists, overwrite [n] : "); }

void say(std::string_view text) {
    std::cout << text << '\n';
    std::cout.flush();
}

}  // namespace plat
