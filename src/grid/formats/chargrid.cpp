// CHARGRID text grid (code 7): the fixed-column header lines that follow the
// "$$GRID$$" tag. The coded data lines are in grid/chargrid_lines.hpp.
#include <cmath>
#include <string>
#include <string_view>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/hdrtext.hpp"

namespace {

constexpr std::size_t kLineLength = 512;

// Columns first..last (counted from 1) of a blank-padded line.
std::string_view columns(const std::string& line, std::size_t first, std::size_t last) {
    return std::string_view(line).substr(first - 1, last - first + 1);
}

}  // namespace

template <typename Real>
void read_header_chargrid(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    std::string line(kLineLength, ' ');
    // The next line; false when none was read or the read failed part way.
    auto next_line = [&] {
        int nc = 0, iost = 0;
        RDLINE(job.fd, line, nc, iost);
        return nc > 0 && iost == 0;
    };
    auto real = [&](std::size_t a, std::size_t b) { return static_cast<Real>(hdrtext::to_double(columns(line, a, b))); };
    auto integer = [&](std::size_t a, std::size_t b) { return hdrtext::to_int(columns(line, a, b)); };

    job.IERR = -2023;
    if (!next_line()) return;
    IGR(igr::NCOLS) = integer(9, 12);
    IGR(igr::NROWS) = integer(13, 16);
    IGR(igr::DATA_START) = integer(29, 32);

    job.IERR = -2024;
    if (!next_line()) return;
    IGR(igr::ELEMENT) = integer(15, 18);
    IGR(igr::SCAN_SENSE) = integer(19, 22);  // count of further header lines, not a scan sense
    RGR(rgr::XMIN) = real(41, 50);
    RGR(rgr::YMAX) = real(51, 60);
    RGR(rgr::XMAX) = real(71, 80);
    RGR(rgr::YMIN) = real(81, 90);

    job.IERR = -2025;
    for (int k = 0; k < IGR(igr::SCAN_SENSE); ++k) {
        if (!next_line()) return;
    }

    job.IERR = -2026;
    if (!next_line()) return;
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
