#include "platform/entry.hpp"

#include "platform/system.hpp"
#include "platform/usage.hpp"

namespace plat {

void Usage::answer(int argc, char** argv) const {
    if (print_ != nullptr)
        standard_options(argc, argv, print_);
    else
        standard_options(argc, argv, text_);
}

int run_program(const Program& program, int argc, char** argv) {
    return run_guarded(
        [&] {
            program.usage.answer(argc, argv);
            program.body(arguments(argc, argv));
        },
        [&] { return program.input ? program.input() : std::string(); }, program.name);
}

int run_program(std::string_view name, Usage usage, NamingBody body, int argc, char** argv) {
    std::string named;
    return run_program({.name = name,
                        .usage = usage,
                        .body = [&](const std::vector<std::string>& args) { body(args, named); },
                        .input = [&] { return named; }},
                       argc, argv);
}

}  // namespace plat
