#include "platform/console.hpp"

#include <cstdio>
#include <iostream>

namespace plat {

void prompt(std::string_view text) {
    std::cout << text;
    std::cout.flush();
}

bool read_answer(std::string& answer) {
    answer.clear();
    if (!std::getline(std::cin, answer)) {
        answer.clear();
        return false;
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return true;
}

bool ask_overwrite() {
    prompt(" that file already exists, overwrite [n] : ");
    std::string a;
    if (!read_answer(a)) return false;
    return !a.empty() && (a[0] == 'Y' || a[0] == 'y');
}

void say(std::string_view text) {
    std::cout << text << '\n';
    std::cout.flush();
}

}  // namespace plat
