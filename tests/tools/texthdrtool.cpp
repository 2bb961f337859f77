// texthdrtool: print the grid header record, band texts included, that the
// recognition routines fill for a text-header grid, for the oracle scripts.
//
//   texthdrtool [--double] [--isoline] FILE
//
// Output, one item a line:
//   status N
//   IGR k v        (k = 1..15)
//   RGR k v        (k = 1..22, shortest text that reads back to the same value)
//   PIX k text     (k = 1..16, trailing blanks removed; slots left blank omitted)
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
        auto res = std::to_chars(buf, buf + sizeof buf - 1, rgr(k));
        *res.ptr = '\0';
        std::printf("RGR %d %s\n", k, buf);
    }
    for (int k = 1; k <= Pixstr::kSlots; ++k) {
        std::string s = pix(k);
        const std::size_t end = s.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        s.resize(end + 1);
        for (char& c : s)
            if (c == '\n' || c == '\r' || c == '\0') c = ' ';
        std::printf("PIX %d %s\n", k, s.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool dbl = false, isoline = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--double") == 0) dbl = true;
        else if (std::strcmp(argv[i], "--isoline") == 0) isoline = true;
        else file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: texthdrtool [--double] [--isoline] FILE\n");
        return 2;
    }
    Igr igr;
    Pixstr pix;
    int status = 0;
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
