// hdrtool: print the grid header record that the recognition routines fill
// for a file, for the oracle scripts.
//
//   hdrtool [--double] [--isoline] [--preset CODE] FILE
//
// --double uses READ_GRID_HEADER, --isoline the contouring edition; --preset
// puts a format code in IGR(1) before the call. Output, one item a line:
//   status N
//   IGR k v        (k = 1..15)
//   RGR k v        (k = 1..22, shortest text that reads back to the same
//                  value, widened to double)
//   PIXSTR k text  (only the slots that are not blank; trailing blanks cut,
//                  NUL, CR and LF shown as "?")
// Exit status 0 whatever the recognition status.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "grid/grdrdh.hpp"

namespace {

template <typename Real>
void print_record(int status, const Igr& igr, const RgrT<Real>& rgr, const Pixstr& pix) {
    std::printf("status %d\n", status);
    for (int k = 1; k <= Igr::kSlots; ++k) std::printf("IGR %d %d\n", k, igr(k));
    for (int k = 1; k <= RgrT<Real>::kSlots; ++k) {
        char buf[64];
        // The value widened to double: its shortest text reads back exactly.
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rgr(k)));
        *res.ptr = '\0';
        std::printf("RGR %d %s\n", k, buf);
    }
    for (int k = 1; k <= Pixstr::kSlots; ++k) {
        const std::string& t = pix(k);
        const auto last = t.find_last_not_of(' ');
        if (last == std::string::npos) continue;
        std::string line = t.substr(0, last + 1);
        for (char& ch : line)
            if (ch == '\0' || ch == '\n' || ch == '\r') ch = '?';  // one line per slot
        std::printf("PIXSTR %d %s\n", k, line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool dbl = false, isoline = false;
    int preset = 0;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--double") == 0) dbl = true;
        else if (std::strcmp(argv[i], "--isoline") == 0) isoline = true;
        else if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) preset = std::atoi(argv[++i]);
        else file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: hdrtool [--double] [--isoline] [--preset CODE] FILE\n");
        return 2;
    }
    Igr igr;
    Pixstr pix;
    int status = 0;
    igr(igr::FORMAT) = preset;
    if (dbl) {
        Rgr8 rgr;
        READ_GRID_HEADER(file, igr, rgr, pix, status);
        print_record(status, igr, rgr, pix);
    } else {
        Rgr rgr;
        if (isoline) GRDRDH_ISOLINE(file, igr, rgr, pix, status);
        else GRDRDH(file, igr, rgr, pix, status);
        print_record(status, igr, rgr, pix);
    }
    return 0;
}
