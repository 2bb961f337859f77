// Test driver for the oracle scripts: reads commands from standard input, one
// per line with tab-separated fields, and writes one result line for each.
//   dcdoub <text>          -> "<ierr> <value as %a>"
//   dcreal <text>          -> "<ierr> <value as %a>"
//   dcint <text>           -> "<ierr> <value>"
//   F <hexfloat> <w> <d> <k> -> "[<field>]"
//   E <hexfloat> <w> <d> <k> -> "[<field>]"
//   free <hexfloat>        -> "[<free-format real of the float>]"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "textio/fields.hpp"
#include "textio/freeformat.hpp"
#include "textio/textfields.hpp"

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t t = line.find('\t', start);
        f.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
        if (t == std::string::npos) break;
        start = t + 1;
    }
    return f;
}

}  // namespace

int main() {
    std::string line;
    char buf[64];
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = split_tabs(line);
        const std::string& cmd = f[0];
        const std::string arg = f.size() > 1 ? f[1] : std::string();
        if (cmd == "dcdoub") {
            double v = 0;
            int ierr = 0;
            DCDOUB(arg, v, ierr);
            std::snprintf(buf, sizeof buf, "%a", v);
            std::cout << ierr << ' ' << buf << '\n';
        } else if (cmd == "dcreal") {
            float v = 0;
            int ierr = 0;
            DCREAL(arg, v, ierr);
            std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
            std::cout << ierr << ' ' << buf << '\n';
        } else if (cmd == "dcint") {
            int v = 0, ierr = 0;
            DCINT(arg, v, ierr);
            std::cout << ierr << ' ' << v << '\n';
        } else if ((cmd == "F" || cmd == "E") && f.size() == 5) {
            const double v = std::strtod(f[1].c_str(), nullptr);
            const int w = std::atoi(f[2].c_str()), d = std::atoi(f[3].c_str()), k = std::atoi(f[4].c_str());
            std::cout << '[' << (cmd == "F" ? textio::fmt_F(v, w, d, k) : textio::fmt_E(v, w, d, k)) << "]\n";
        } else if (cmd == "free") {
            const float v = static_cast<float>(std::strtod(arg.c_str(), nullptr));
            std::cout << '[' << textio::free_real(v) << "]\n";
        } else {
            std::cout << "?\n";
        }
    }
    return 0;
}
