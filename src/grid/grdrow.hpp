// Row access to binary grid files on a handle the caller opened.
//
//   GRDRDL  reads stored row NLINE of a Geosoft float grid
//   GRDWRL  writes stored row NLINE of a Geosoft float grid
//   DRVRDL  reads the x and y derivative record of row NLINE (shaded relief)
//   BYTRDL  reads up to three bands of row NLINE of a byte image
//           (ESRI BIL/BIP, PCIDSK PIXEL/LINE/BAND/FILE) as values 0..255
//
// Rows are numbered from 1 in stored order; the routines do not look at the
// file's row order. The handle's position moves; the caller closes it.
//
// Status IERR:
//    0  done
//   -1  a seek, read or write failed or transferred fewer bytes than a row
//   -2  NLINE outside 1..IGR(15)
//   -3  the record does not describe a file this routine reads (GRDRDL and
//       GRDWRL: Geosoft grid of uncompressed 4-byte reals stored by rows;
//       BYTRDL: format 4, 5 or 6 of 8-bit samples), or its sizes are unusable
//   -4  a caller's array is shorter than a row
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grdhdr.hpp"
#include "platform/file.hpp"

void GRDRDL(int LGRSFL, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<float> ZARR, int& IERR);
void GRDWRL(int LGRSFL, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<const float> ZARR, int& IERR);
void DRVRDL(int IDUN, const Igr& IGR, const Rgr& RGR, int NLINE, std::span<std::int16_t> LINEX,
            std::span<std::int16_t> LINEY, int& IERR);
void BYTRDL(int IDUN, const Igr& IGR, const Rgr& RGR, int NLINE, int IX, int IY, int IZ,
            std::span<std::int16_t> LINEX, std::span<std::int16_t> LINEY, std::span<std::int16_t> LINEZ,
            int& IERR);

namespace grdrow {

// Byte offset of the first stored value of a Geosoft grid.
inline constexpr std::int64_t kGeosoftHeader = 512;

// True when the record describes a file that the float-grid routines (rows,
// histograms, statistics, masking) can read directly: a Geosoft grid in its
// ordinary layout (data at byte 512) of uncompressed 4-byte reals, stored row
// by row, with at least one column and one row in IGR(8) and IGR(9).
bool geosoft_float_rows(const Igr& IGR);

// A Geosoft float grid file opened by name, or one the caller holds open,
// with a buffer for one stored row of 'ncols' reals: the file access of the
// histogram, statistics and masking routines. Rows are numbered from 1 in
// stored order.
class FloatRows {
public:
    enum class Status { Ok, CannotOpen, ShortFile };
    // Opens the file and checks that it holds the header and every row of
    // ncols x nrows values; the row buffer is sized only after that check.
    Status open(const std::string& name, plat::Access access, std::int64_t ncols, std::int64_t nrows);
    // The same for a file the caller holds open on handle fd (-1: none, which
    // cannot be opened): it is read and written through that handle, whose
    // position moves, and left open for the caller to close.
    Status use(int fd, std::int64_t ncols, std::int64_t nrows);
    // True when the file's own 512-byte header describes uncompressed 4-byte
    // reals (element size 4, value kind 2) stored by rows (scan sense 1 or
    // -2) with ncols values in each of nrows rows; 'sense' receives its scan
    // sense.
    bool header_matches(std::int64_t ncols, std::int64_t nrows, int& sense);
    // Stored row r into row(), or row() back over stored row r; false when
    // the seek or the whole transfer fails.
    bool read(std::int64_t r);
    bool write(std::int64_t r);
    std::vector<float>& row() { return row_; }
    // The open file's handle, for positioned reads of single values.
    int handle() const { return fd_; }
    // False when closing a file opened by name fails (data written may be
    // lost); a file the caller holds stays open.
    bool close() {
        fd_ = -1;
        return file_.close();
    }

private:
    Status measure(std::int64_t ncols, std::int64_t nrows);
    std::int64_t offset(std::int64_t r) const { return kGeosoftHeader + (r - 1) * ncols_ * 4; }
    plat::ByteFile file_;  // a file opened by name; none for one the caller holds
    int fd_ = -1;          // the handle the rows move through
    std::int64_t ncols_ = 0;
    std::vector<float> row_;
};

}  // namespace grdrow
