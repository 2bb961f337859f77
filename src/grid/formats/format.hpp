// The common shape of the grid header readers.
//
// The recognition routines (GRDRDH, READ_GRID_HEADER) find a file's format
// code, open the grid file or its ".hdr" side file, preset the record and then
// hand a HeaderJob to the reader of that code. Each format's reader lives in a
// file of its own in this folder and is instantiated for the single-precision
// (float) and double-precision (double) record; a format whose rows the grid
// conversion decodes (ER Mapper, GXF, CHARGRID) has that decoding in the same
// file, declared in a header of the format's name. The table of codes,
// extensions and content tests in recognition order is in table.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "grid/grdhdr.hpp"

// Which edition of the recognition and readers runs: the current one, or the
// earlier one that the contouring program carries (formats 1 to 11 only, with
// its own Geosoft, GXF and ER Mapper differences).
enum class GrdEdition { Current, Isoline };

// The bytes at the start of a grid file that the content tests look at; a
// file holding fewer cannot be recognised by its content.
inline constexpr std::size_t kGridProbeBytes = 120;

template <typename Real>
struct HeaderJob {
    std::string name;            // grid file name, NUL and trailing blanks removed
    int fd = -1;                 // open read-only handle: the grid file or its side file; -1 when none
    std::array<unsigned char, kGridProbeBytes> probe{};  // start of the grid file, when it was read
    bool have_probe = false;
    bool surfer_text = false;    // content test found "DSAA" (format 13, text)
    GrdEdition edition = GrdEdition::Current;
    Igr& IGR;
    RgrT<Real>& RGR;
    Pixstr& PIXSTR;
    int& IERR;
};

// Readers. Each sets IERR = 0 when it completes, or its format's negative code.
template <typename Real> void read_header_ermapper(HeaderJob<Real>& job);   // 1
template <typename Real> void read_header_geosoft(HeaderJob<Real>& job);    // 2
template <typename Real> void read_header_gxf(HeaderJob<Real>& job);        // 3
template <typename Real> void read_header_pcidsk(HeaderJob<Real>& job);     // 4
template <typename Real> void read_header_esri(HeaderJob<Real>& job);       // 5, 6, 9, 18
template <typename Real> void read_header_chargrid(HeaderJob<Real>& job);   // 7
template <typename Real> void read_header_binary(HeaderJob<Real>& job);     // 8, 10, 11, 12, 19, 20, 22
template <typename Real> void read_header_surfer(HeaderJob<Real>& job);     // 13, 14
template <typename Real> void read_header_elevation(HeaderJob<Real>& job);  // 16, 17
template <typename Real> void read_header_netcdf(HeaderJob<Real>& job);     // 21

// Content tests that need more than a fixed tag.
bool geosoft_content_test(std::span<const unsigned char, kGridProbeBytes> probe, int& variant, GrdEdition edition);
