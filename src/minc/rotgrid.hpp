// What the rotation routines share: the input grid (held in memory or read
// node by node), the output grid written row by row, and the blank-aware
// bilinear kernel, templated on the precision of the geometry.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"

namespace rotgrid {

inline constexpr float kMissing = -1.0E30f;  // a corner at or below is missing

// The open input grid.
struct Input {
    plat::ByteFile file;  // a grid opened by name; none for one the caller holds
    int fd = -1;          // the handle the grid is read through
    std::string name;
    int nbyt = 4, indir = 1, nci = 0, nri = 0;
    bool usearray = false;
    std::vector<float> r4;
    std::vector<std::int16_t> i2;

    // Opens INFILE (read-name rule) and checks it against NCI x NRI. accept16:
    // element size 2 is accepted beside 4. hold: the whole grid is read into
    // memory when it can be obtained. Returns 0 or a status.
    int open(const std::string& INFILE, int NCI, int NRI, bool accept16, bool hold);
    // The same for a grid the caller holds open on HANDLE (INFILE names it):
    // read through that handle, never opened by a name.
    int open(int HANDLE, const std::string& INFILE, int NCI, int NRI, bool accept16, bool hold);
    // Node (is, it), it from the bottom; status in ierr (left alone on success).
    float at(int is, int it, int& ierr);
};

// The output grid: created under the writer's name rule, header first, rows
// placed by IDIR; removed again unless finished.
class Output {
public:
    ~Output();
    // Refuses an output that leads to the input file; creates and writes the
    // header.
    int create(const std::string& OUTFIL, const std::string& input, const geosoft::Header& header);
    // Writes into a file the caller holds open on HANDLE instead (a work
    // grid): emptied, written through that handle and left open.
    int create(int HANDLE, const geosoft::Header& header);
    // Writes row J (1-based from the bottom) of NCO values, converted to 16 bits
    // when the header says so.
    int write_row(int J, std::span<const float> row);
    // Puts the grid in place, after the step when one is given (a step that
    // fails leaves nothing of the output: kGeoWriteFailed). A file the
    // caller holds is only given to the step.
    int finish(const plat::FinishStep& step = {});

private:
    int start(int fd, const geosoft::Header& header);

    plat::OutputFile file_;
    int fd_ = -1;  // the handle written: the output's temporary or the caller's file
    bool held_ = false;
    std::string name_;
    int nco_ = 0, nro_ = 0, nbyt_ = 4, idir_ = 1;
    std::vector<unsigned char> bytes_;
};

// Header of a rotated or draped grid.
geosoft::Header output_header(int nbyt, int NCO, int NRO, int IDIR, double DELXO, double DELYO, double XO,
                              double YO, float DATMIN, float DATMAX);

// A value that no integer conversion may meet.
template <class T>
bool finite(T v) {
    return std::isfinite(v);
}

// True when -1 < u < n, i.e. trunc(u) lies in 0 .. n-1 (false for NaN).
template <class T>
bool inside(T u, int n) {
    return static_cast<double>(u) > -1.0 && static_cast<double>(u) < static_cast<double>(n);
}

// Blank-aware bilinear value at input position (u, v), T the precision of
// the position, fractions, corners and sums. Full: the cell table with its
// inward shift and the one-corner rebuild; otherwise the ipdgrids rule.
template <class T>
float blend(Input& in, T u, T v, bool full, int& ierr) {
    if (!inside(u, in.nci) || !inside(v, in.nri)) return geosoft::BLANK;
    const int is = static_cast<int>(u), it = static_cast<int>(v);
    const T ds = u - static_cast<T>(is), dt = v - static_cast<T>(it);
    const float anchor = in.at(is, it, ierr);
    const T missing = static_cast<T>(kMissing), blank = static_cast<T>(geosoft::BLANK);
    auto bilinear = [](T z11, T z21, T z12, T z22, T f, T g) {
        const T sum1 = (1 - f) * z11 + f * z21;
        const T sum2 = (1 - f) * z12 + f * z22;
        return static_cast<float>((1 - g) * sum1 + g * sum2);
    };
    if (!full) {
        if (is >= in.nci - 1 || it >= in.nri - 1) return anchor;
        const T z11 = anchor, z21 = in.at(is + 1, it, ierr), z12 = in.at(is, it + 1, ierr),
                z22 = in.at(is + 1, it + 1, ierr);
        if (z11 > missing && z21 > missing && z12 > missing && z22 > missing)
            return bilinear(z11, z21, z12, z22, ds, dt);
        return anchor;
    }
    if (anchor <= geosoft::BLANK) return anchor;
    int i0 = is, j0 = it;
    T f = ds, g = dt;
    if (is == in.nci - 1) {
        i0 = is - 1;
        f = ds + 1;
    }
    if (it == in.nri - 1) {
        j0 = it - 1;
        g = dt + 1;
    }
    T z11 = in.at(i0, j0, ierr), z21 = in.at(i0 + 1, j0, ierr);
    T z12 = in.at(i0, j0 + 1, ierr), z22 = in.at(i0 + 1, j0 + 1, ierr);
    auto diff = [&](T a, T b) { return a > missing && b > missing ? b - a : blank; };
    auto formed = [&](T d) { return d > blank; };
    const T dx1 = diff(z11, z21), dx2 = diff(z12, z22), dy1 = diff(z11, z12), dy2 = diff(z21, z22);
    if (formed(dx1) && !formed(dx2)) {
        if (formed(dy1))
            z22 = z21 + dy1;
        else if (formed(dy2))
            z12 = z11 + dy2;
        else
            return geosoft::BLANK;
    } else if (!formed(dx1)) {
        if (!formed(dx2)) return geosoft::BLANK;
        if (formed(dy1))
            z21 = z22 - dy1;
        else if (formed(dy2))
            z11 = z12 - dy2;
        else
            return geosoft::BLANK;
    }
    return bilinear(z11, z21, z12, z22, f, g);
}

}  // namespace rotgrid
