// CHARGRID text grid (code 7): the fixed-column header lines that follow the
// "$$GRID$$" tag, and the rows of coded values that follow them. The coded
// data lines the raster programs write are in grid/chargrid_lines.hpp.
#include "grid/formats/chargrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "grid/chargrid_lines.hpp"
#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "grid/hdrtext.hpp"

namespace {

constexpr std::size_t kLineLength = 512;  // header line buffer
constexpr std::size_t kRowLine = 256;     // data line buffer
constexpr int kRowTokens = 124;           // characters of tokens per data line

// Columns first..last (counted from 1) of a blank-padded line.
std::string_view columns(const std::string& line, std::size_t first, std::size_t last) {
    return std::string_view(line).substr(first - 1, last - first + 1);
}

// The next line (hdrtext::next_line) without its length.
bool read_line(int fd, std::string& line) {
    int nc = 0;
    return hdrtext::next_line(fd, line, nc);
}

// What reading a header line found.
enum class HeaderLine {
    Read,     // a line of at least one character
    Missing,  // the data end, or the line is empty
    Failed,   // a read or seek failed: the file cannot be read
};

HeaderLine header_line(int fd, std::string& line) {
    int nc = 0, iost = 0;
    RDLINE(fd, line, nc, iost);
    if (iost < 0) return HeaderLine::Failed;
    return iost == 0 && nc >= 1 ? HeaderLine::Read : HeaderLine::Missing;
}

}  // namespace

template <typename Real>
void read_header_chargrid(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    std::string line(kLineLength, ' ');
    // The next line; false, with IERR set, when none was read (MISSING, the
    // status of that line) or a read failed (the file cannot be read).
    auto next_line = [&](int missing) {
        switch (header_line(job.fd, line)) {
            case HeaderLine::Read: return true;
            case HeaderLine::Missing: job.IERR = missing; return false;
            case HeaderLine::Failed: break;
        }
        job.IERR = grdfmt::kErrShortFile;
        return false;
    };
    auto real = [&](std::size_t a, std::size_t b) { return static_cast<Real>(hdrtext::to_double(columns(line, a, b))); };
    auto integer = [&](std::size_t a, std::size_t b) { return hdrtext::to_int(columns(line, a, b)); };

    if (!next_line(-2023)) return;
    IGR(igr::NCOLS) = integer(9, 12);
    IGR(igr::NROWS) = integer(13, 16);
    IGR(igr::DATA_START) = integer(29, 32);

    if (!next_line(-2024)) return;
    IGR(igr::ELEMENT) = integer(15, 18);
    IGR(igr::SCAN_SENSE) = integer(19, 22);  // count of further header lines, not a scan sense
    RGR(rgr::XMIN) = real(41, 50);
    RGR(rgr::YMAX) = real(51, 60);
    RGR(rgr::XMAX) = real(71, 80);
    RGR(rgr::YMIN) = real(81, 90);

    for (int k = 0; k < IGR(igr::SCAN_SENSE); ++k) {
        if (!next_line(-2025)) return;
    }

    if (!next_line(-2026)) return;
    RGR(rgr::DX) = real(1, 10);
    RGR(rgr::DY) = real(11, 20);
    RGR(rgr::ROTATION) = real(31, 35);
    RGR(rgr::ZMIN) = real(41, 50);
    RGR(rgr::ZMAX) = real(51, 60);

    // Extents that span exactly the column count in cells are cell edges.
    // The span is counted with the readers' shared tolerance, so that both
    // precisions agree (0 to 0.3 at 0.1 is 3 cells, not 2.9999...).
    std::int32_t nodes = 0;
    if (grdfmt::count_from_extent(RGR(rgr::XMIN), RGR(rgr::XMAX), RGR(rgr::DX), nodes) &&
        nodes - 1 == IGR(igr::NCOLS)) {
        RGR(1) = RGR(1) + RGR(5) / Real(2);
        RGR(2) = RGR(2) - RGR(5) / Real(2);
        RGR(3) = RGR(3) + RGR(6) / Real(2);
        RGR(4) = RGR(4) - RGR(6) / Real(2);
    }
    RGR(rgr::BLANK) = static_cast<Real>(-1.0e31f);  // what "zzz" decodes to
    switch (IGR(igr::ELEMENT)) {
        case 1: RGR(rgr::MULT) = Real(63); break;
        case 2: RGR(rgr::MULT) = Real(4000); break;
        case 3: RGR(rgr::MULT) = Real(250000); break;
        default: job.IERR = -2027; return;
    }
    RGR(rgr::MEAN) = RGR(rgr::BLANK);
    RGR(rgr::STDDEV) = RGR(rgr::BLANK);
    job.IERR = 0;
}

template void read_header_chargrid<float>(HeaderJob<float>&);
template void read_header_chargrid<double>(HeaderJob<double>&);

bool grdfmt::chargrid_skip_header(int handle, int extra) {
    std::string line(kRowLine, ' ');
    const int lines = 2 + std::max(extra, 0) + 1;
    for (int k = 0; k < lines; ++k)
        if (!read_line(handle, line)) return false;
    return true;
}

int grdfmt::chargrid_row(int handle, int IGR4, int W, float low, float high, float levels, std::string& tokens,
                         std::span<float> row) {
    int ierr = 0;
    CHGROW(handle, IGR4, W, static_cast<int>(row.size()), tokens, ierr);
    if (ierr != 0) return ierr;
    const auto w = static_cast<std::size_t>(W);
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string_view t = std::string_view(tokens).substr(c * w, w);
        if (chargrid::is_blank_code(t)) {
            row[c] = geosoft::BLANK;
        } else {
            const float n = static_cast<float>(chargrid::code_number(t));
            row[c] = (high - low) * n / levels + low;
        }
    }
    return 0;
}

void CHGROW(int handle, int IGR4, int W, int NVAL, std::string& BUF, int& IERR) {
    IERR = 0;
    BUF.clear();
    if (W < 1 || W > 3 || NVAL < 0) {
        IERR = -1;
        return;
    }
    const auto w = static_cast<std::size_t>(W);
    const std::size_t want = static_cast<std::size_t>(NVAL) * w;  // the buffer grows as tokens are read
    std::string line(kRowLine, ' ');
    std::string last;  // the previous token of the row
    while (BUF.size() < want) {
        if (!read_line(handle, line)) {
            IERR = -1;
            return;
        }
        if (IGR4 == 3) {
            // Fixed token counts from the fifth character on.
            const std::size_t per_line = static_cast<std::size_t>(kRowTokens / W) * w;
            const std::size_t take = std::min(per_line, want - BUF.size());
            std::string part = line.substr(4, take);
            part.resize(take, ' ');
            BUF += part;
            continue;
        }
        // Characters 5 to 128 up to the last non-blank one.
        int used = 0;
        FTAIL(std::string_view(line).substr(4, kRowTokens), used);
        const std::string_view s = std::string_view(line).substr(4, static_cast<std::size_t>(used));
        std::size_t p = 0;
        while (p < s.size() && BUF.size() < want) {
            if (s[p] == '~' && p + 1 < s.size()) {
                if (last.empty()) {
                    IERR = -1;
                    return;
                }
                const int n = static_cast<unsigned char>(s[p + 1]) - 31;
                for (int r = 0; r < n && BUF.size() < want; ++r) BUF += last;
                p += 2;
            } else {
                std::string token(s.substr(p, w));
                token.resize(w, ' ');
                BUF += token;
                last = std::move(token);
                p += w;
            }
        }
    }
}
