// ESRI headers: the ASCII grid (code 9) and the float grid's side file
// (code 18), which share one keyword layout, and the side file of the
// band-interleaved images BIL and BIP (codes 5 and 6).
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/hdrtext.hpp"

namespace {

constexpr int kLineLength = 512;  // ASCII and float grid header lines
constexpr int kImageLineLength = 256;

// Text after the first blank of a left-justified line, left-justified.
std::string_view value_text(std::string_view line) {
    const std::size_t p = line.find(' ');
    if (p == std::string_view::npos) return {};
    return hdrtext::trim(line.substr(p + 1));
}

// First word of a text.
std::string_view first_word(std::string_view text) {
    return text.substr(0, text.find(' '));
}

template <typename Real>
Real to_real(std::string_view text) {
    return static_cast<Real>(hdrtext::to_double(text));
}

// Codes 9 and 18. The first node is the centre of the lower-left cell, given
// either as that centre or as the cell's corner (plus half a cell), in
// whichever order the header lines come.
template <typename Real>
void read_ascii_or_float(HeaderJob<Real>& job, int code) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    IGR(2) = 1;
    IGR(3) = 1;
    IGR(4) = 0;
    IGR(5) = 2;
    RGR(rgr::BLANK) = Real(-9999);  // the format's default NODATA value
    if (code == 18) {
        IGR(6) = -2;
        IGR(7) = 0;
    } else {
        IGR(6) = 1;
        IGR(7) = 1;
    }

    bool have_ncols = false, have_nrows = false, have_cell = false;
    std::optional<Real> xcentre, ycentre, xcorner, ycorner;
    std::string line(kLineLength, ' ');
    for (;;) {
        int nc = 0, iost = 0;
        RDLINE(job.fd, line, nc, iost);
        if (iost < 0) {
            job.IERR = grdfmt::kErrShortFile;  // a read that fails: the file cannot be read
            return;
        }
        if (nc == 0) {
            // The ASCII grid needs its values after the header. A side file
            // holds the header alone: it ends with its data, and an empty
            // line in it is passed over like a blank one.
            if (code == 18) {
                if (iost == 1) break;
                continue;
            }
            job.IERR = -2030;
            return;
        }
        // A TAB separates keyword and value like a blank.
        std::string text = line;
        const int n = hdrtext::keyword_line(text);
        IGR(4) = IGR(4) + 1;
        const std::string_view t(text.data(), static_cast<std::size_t>(n));
        const std::string_view v = value_text(t);
        if (t.find("NCOLS") != std::string_view::npos) {
            IGR(igr::NCOLS) = hdrtext::to_int(v);
            have_ncols = true;
        } else if (t.find("NROWS") != std::string_view::npos) {
            IGR(igr::NROWS) = hdrtext::to_int(v);
            have_nrows = true;
        } else if (t.find("CELLSIZE") != std::string_view::npos) {
            RGR(rgr::DX) = RGR(rgr::DY) = to_real<Real>(v);
            have_cell = true;
        } else if (t.find("XLLCEN") != std::string_view::npos) {
            xcentre = to_real<Real>(v);
        } else if (t.find("YLLCEN") != std::string_view::npos) {
            ycentre = to_real<Real>(v);
        } else if (t.find("XLLCOR") != std::string_view::npos) {
            xcorner = to_real<Real>(v);
        } else if (t.find("YLLCOR") != std::string_view::npos) {
            ycorner = to_real<Real>(v);
        } else if (t.find("NODATA") != std::string_view::npos) {
            RGR(rgr::BLANK) = to_real<Real>(v);
        } else if (n == 0 || code == 18) {
            continue;  // a blank line, or a side-file line of no interest (BYTEORDER)
        } else {
            break;  // the first row of values
        }
    }
    // Counts and cell size must be usable.
    if (!have_ncols || !have_nrows || !have_cell || IGR(igr::NCOLS) <= 0 || IGR(igr::NROWS) <= 0 ||
        !(RGR(rgr::DX) > Real(0)) || !std::isfinite(RGR(rgr::DX))) {
        job.IERR = -2030;
        return;
    }
    const Real half = RGR(rgr::DX) / Real(2);
    if (xcentre) RGR(rgr::XMIN) = *xcentre;
    else if (xcorner) RGR(rgr::XMIN) = *xcorner + half;
    if (ycentre) RGR(rgr::YMIN) = *ycentre;
    else if (ycorner) RGR(rgr::YMIN) = *ycorner + half;

    IGR(5) = 0;
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(IGR(igr::NCOLS) - 1) * RGR(rgr::DX);
    RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(IGR(igr::NROWS) - 1) * RGR(rgr::DY);
    if (code == 9) IGR(4) = IGR(4) - 1;  // lines before the first row of values
    else IGR(4) = 0;
    job.IERR = 0;
}

// Codes 5 and 6: the side file of a band-interleaved image.
template <typename Real>
void read_image(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    IGR(2) = 0;
    IGR(4) = 0;
    IGR(5) = 8;
    IGR(8) = 0;
    IGR(9) = 0;
    RGR(rgr::XMIN) = Real(1);  // pixel-number position when the header gives no map position
    RGR(rgr::YMIN) = Real(1);
    RGR(rgr::DX) = Real(0);
    RGR(rgr::DY) = Real(0);
    RGR(rgr::BLANK) = Real(0);
    bool have_ulymap = false;

    std::string line(kImageLineLength, ' ');
    for (;;) {
        int nc = 0, iost = 0;
        RDLINE(job.fd, line, nc, iost);
        if (iost < 0) {
            job.IERR = -2000;  // the side file could not be read
            return;
        }
        if (iost == 1) break;  // end of the side file; an empty line is skipped like a blank one
        if (nc == 0) continue;
        if (line[0] == '#' || line[0] == ';') continue;
        std::string text = line;
        const int n = hdrtext::keyword_line(text);
        if (n == 0) continue;
        const std::string_view t(text.data(), static_cast<std::size_t>(n));
        const std::string_view key = first_word(t);
        const std::string_view v = first_word(value_text(t));
        auto is = [&](std::string_view k) { return key.substr(0, k.size()) == k; };
        if (is("NCOLS")) IGR(igr::NCOLS) = hdrtext::to_int(v);
        else if (is("NROWS")) IGR(igr::NROWS) = hdrtext::to_int(v);
        else if (is("NBANDS")) IGR(igr::BANDS) = hdrtext::to_int(v);
        else if (is("NBITS")) IGR(igr::ELEMENT) = hdrtext::to_int(v);
        else if (is("SKIPBYTES")) IGR(igr::DATA_START) = hdrtext::to_int(v);
        else if (is("CELLSIZE")) RGR(rgr::DX) = RGR(rgr::DY) = to_real<Real>(v);
        else if (is("XDIM")) RGR(rgr::DX) = to_real<Real>(v);
        else if (is("YDIM")) RGR(rgr::DY) = to_real<Real>(v);
        else if (is("ULXMAP")) RGR(rgr::XMIN) = to_real<Real>(v);
        else if (is("ULYMAP")) {
            RGR(rgr::YMAX) = to_real<Real>(v);
            have_ulymap = true;
        }
    }
    if (IGR(igr::NCOLS) <= 0 || IGR(igr::NROWS) <= 0) {
        job.IERR = -2019;
        return;
    }
    if (!(RGR(rgr::DX) > Real(0)) || !(RGR(rgr::DY) > Real(0))) {
        job.IERR = -2020;
        return;
    }
    if (IGR(igr::BANDS) <= 0) {
        job.IERR = -2021;
        return;
    }
    if (IGR(igr::DATA_START) < 0) {
        job.IERR = -2022;
        return;
    }
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(IGR(igr::NCOLS) - 1) * RGR(rgr::DX);
    if (have_ulymap) {
        RGR(rgr::YMIN) = RGR(rgr::YMAX) - static_cast<Real>(IGR(igr::NROWS) - 1) * RGR(rgr::DY);
    } else {
        RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(IGR(igr::NROWS) - 1) * RGR(rgr::DY);
    }
    for (int s = rgr::ZMIN; s <= rgr::STDDEV; ++s) RGR(s) = RGR(rgr::BLANK);
    job.IERR = 0;
}

}  // namespace

template <typename Real>
void read_header_esri(HeaderJob<Real>& job) {
    const int code = job.IGR(igr::FORMAT);
    if (code == 5 || code == 6) read_image(job);
    else read_ascii_or_float(job, code);
}

template void read_header_esri<float>(HeaderJob<float>&);
template void read_header_esri<double>(HeaderJob<double>&);
