/*
 * Moves single rows between caller-supplied arrays and binary grid files by computing each row's
 * byte offset and doing one positioned transfer. For Geosoft float grids, row r starts at 512 + (r
 * - 1) * ncols * 4. GRDRDL and GRDWRL share one validation, float_row_position, and BYTRDL chooses
 * an interleave layout from the format and element codes before it computes offsets. FloatRows
 * either owns a file it opened by name or borrows a caller's handle; in both cases fd_ carries
 * every transfer, so open() or use() must succeed before read() or write().
 */
#include "grid/grdrow.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/file.hpp"

// Values are copied as raw bytes straight into float, int16 and int32 arrays, so values read as
// stored only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "grid rows are moved between file and memory without byte reversal");

namespace grdrow {

bool geosoft_float_rows(const Igr& IGR) {
    // Scan senses 4, -3, -1 and 2 store columns; 1, -2, 3 and -4 store rows.
    const int sense = IGR(igr::SCAN_SENSE);
    const bool by_rows = sense == 1 || sense == -2 || sense == 3 || sense == -4;
    return IGR(igr::FORMAT) == 2 && IGR(igr::DATA_START) == kGeosoftHeader && IGR(igr::ELEMENT) == 4 &&
           IGR(igr::VALUE_KIND) == 2 && by_rows && IGR(igr::NCOLS) >= 1 && IGR(igr::NROWS) >= 1;
}

FloatRows::Status FloatRows::open(const std::string& name, plat::Access access, std::int64_t ncols,
                                  std::int64_t nrows) {
    // fd_ is taken from the new file before the open is checked, so it always belongs to the
    // current file_.
    file_ = plat::ByteFile::open(name, access);
    fd_ = file_.fd();
    if (!file_.is_open()) return Status::CannotOpen;
    return measure(ncols, nrows);
}

FloatRows::Status FloatRows::use(int fd, std::int64_t ncols, std::int64_t nrows) {
    // Resetting to an empty ByteFile makes close() leave the caller's handle open; any file opened
    // earlier by name is replaced.
    file_ = plat::ByteFile();
    fd_ = fd;
    if (fd < 0) return Status::CannotOpen;
    return measure(ncols, nrows);
}

FloatRows::Status FloatRows::measure(std::int64_t ncols, std::int64_t nrows) {
    // ncols_ is set before the size check so that offset() uses this grid's width.
    ncols_ = ncols;
    const std::int64_t size = plat::handle_size(fd_);
    std::int64_t cells = 0, bytes = 0;
    // The overflow checks stop huge header counts from wrapping into a small product that would
    // pass the size test. Example: 100 x 50 cells need 20000 bytes, so the file must hold at least
    // 20512. A negative size means the handle could not be measured.
    if (ncols < 1 || nrows < 1 || size < 0 || __builtin_mul_overflow(ncols, nrows, &cells) ||
        __builtin_mul_overflow(cells, 4, &bytes) || size - kGeosoftHeader < bytes)
        return Status::ShortFile;
    // The buffer is allocated only after the file is known to hold every row, so a bad header
    // cannot trigger an oversized allocation.
    row_.assign(static_cast<std::size_t>(ncols), 0.0f);
    return Status::Ok;
}

bool FloatRows::header_matches(std::int64_t ncols, std::int64_t nrows, int& sense) {
    // Element size, value kind, values per stored line, stored lines and
    // scan sense: the first five little-endian 32-bit integers.
    std::int32_t h[5] = {};
    // Seeking to byte 0 moves the shared handle, so callers must not rely on its earlier position.
    if (plat::seek_handle(fd_, 0, plat::Whence::Start) != 0 || !plat::read_exact(fd_, h, sizeof h)) return false;
    sense = h[4];
    // Only senses 1 and -2 pass here, fewer than the four row senses geosoft_float_rows accepts.
    return h[0] == 4 && h[1] == 2 && h[2] == ncols && h[3] == nrows && (sense == 1 || sense == -2);
}

bool FloatRows::read(std::int64_t r) {
    // Rows are not range-checked here; the caller keeps r within 1..nrows. Example: r = 3 with 100
    // columns gives 512 + 2 * 400 = 1312.
    const std::int64_t at = offset(r);
    // The seek must land exactly on the offset, and a short transfer counts as failure.
    return plat::seek_handle(fd_, at, plat::Whence::Start) == at &&
           plat::read_exact(fd_, row_.data(), row_.size() * sizeof(float));
}

bool FloatRows::write(std::int64_t r) {
    const std::int64_t at = offset(r);
    return plat::seek_handle(fd_, at, plat::Whence::Start) == at &&
           plat::write_all(fd_, row_.data(), row_.size() * sizeof(float));
}

}  // namespace grdrow

namespace {

// Checks shared by GRDRDL and GRDWRL; on success 'offset' is the row's start.
int float_row_position(const Igr& IGR, int NLINE, std::size_t array_size, std::int64_t& offset) {
    // The record is checked before NLINE and NLINE before the array, so -3 takes precedence over
    // -2, and -2 over -4. Offsets use the stored counts.
    if (!grdrow::geosoft_float_rows(IGR) || IGR(igr::STORED_NCOLS) < 1 || IGR(igr::STORED_NROWS) < 1) return -3;
    if (NLINE < 1 || NLINE > IGR(igr::STORED_NROWS)) return -2;
    const std::int64_t ncols = IGR(igr::STORED_NCOLS);
    if (array_size < static_cast<std::size_t>(ncols)) return -4;
    // Example: NLINE 1 starts at byte 512; NLINE 2 with 100 columns starts at 912.
    offset = grdrow::kGeosoftHeader + (static_cast<std::int64_t>(NLINE) - 1) * ncols * 4;
    return 0;
}

// Byte offset = base + a * b + c * d with every product checked; false on overflow.
bool offset_of(std::int64_t base, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
               std::int64_t& out) {
    std::int64_t ab = 0, cd = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(c, d, &cd)) return false;
    // The sum is built in two checked steps, so overflow in either addition is caught.
    if (__builtin_add_overflow(base, ab, &out) || __builtin_add_overflow(out, cd, &out)) return false;
    return true;
}

bool seek_and_read(int fd, std::int64_t offset, void* buf, std::size_t n) {
    return plat::seek_handle(fd, offset, plat::Whence::Start) == offset && plat::read_exact(fd, buf, n);
}

bool seek_and_write(int fd, std::int64_t offset, const void* buf, std::size_t n) {
    return plat::seek_handle(fd, offset, plat::Whence::Start) == offset && plat::write_all(fd, buf, n);
}

// Bytes of one stored float row.
std::size_t row_bytes(const Igr& IGR) { return static_cast<std::size_t>(IGR(igr::STORED_NCOLS)) * sizeof(float); }

}  // namespace

void GRDRDL(int LGRSFL, const Igr& IGR, const Rgr& /*RGR*/, int NLINE, std::span<float> ZARR, int& IERR) {
    std::int64_t offset = 0;
    IERR = float_row_position(IGR, NLINE, ZARR.size(), offset);
    // Only one stored row is transferred; elements of a longer ZARR beyond it are left untouched.
    if (IERR == 0 && !seek_and_read(LGRSFL, offset, ZARR.data(), row_bytes(IGR))) IERR = -1;
}

void GRDWRL(int LGRSFL, const Igr& IGR, const Rgr& /*RGR*/, int NLINE, std::span<const float> ZARR, int& IERR) {
    std::int64_t offset = 0;
    IERR = float_row_position(IGR, NLINE, ZARR.size(), offset);
    if (IERR == 0 && !seek_and_write(LGRSFL, offset, ZARR.data(), row_bytes(IGR))) IERR = -1;
}

void DRVRDL(int IDUN, const Igr& IGR, const Rgr& /*RGR*/, int NLINE, std::span<std::int16_t> LINEX,
            std::span<std::int16_t> LINEY, int& IERR) {
    IERR = 0;
    const std::int64_t ncols = IGR(igr::STORED_NCOLS);
    if (ncols < 1 || IGR(igr::STORED_NROWS) < 1) { IERR = -3; return; }
    if (NLINE < 1 || NLINE > IGR(igr::STORED_NROWS)) { IERR = -2; return; }
    const auto n = static_cast<std::size_t>(ncols);
    if (LINEX.size() < n || LINEY.size() < n) { IERR = -4; return; }

    // A derivative file may open with a 512-byte header whose first two
    // 32-bit integers are 2 and 0.
    std::int32_t probe[2] = {0, 0};
    // A file shorter than 8 bytes fails here with -1 before any row is read.
    if (!seek_and_read(IDUN, 0, probe, sizeof probe)) { IERR = -1; return; }
    const std::int64_t start = (probe[0] == 2 && probe[1] == 0) ? 512 : 0;

    // One record per row: the x derivatives, then the y derivatives.
    const std::int64_t offset = start + (static_cast<std::int64_t>(NLINE) - 1) * ncols * 4;
    // LINEY is read straight after LINEX without a seek, because the two halves are adjacent.
    if (!seek_and_read(IDUN, offset, LINEX.data(), n * 2) || !plat::read_exact(IDUN, LINEY.data(), n * 2))
        IERR = -1;
}

void BYTRDL(int IDUN, const Igr& IGR, const Rgr& /*RGR*/, int NLINE, int IX, int IY, int IZ,
            std::span<std::int16_t> LINEX, std::span<std::int16_t> LINEY, std::span<std::int16_t> LINEZ,
            int& IERR) {
    IERR = 0;
    const int format = IGR(igr::FORMAT);
    const std::int64_t ncols = IGR(igr::STORED_NCOLS);
    const std::int64_t nrows = IGR(igr::STORED_NROWS);
    const std::int64_t nbands = IGR(igr::BANDS);
    const std::int64_t start = IGR(igr::DATA_START);
    const int element = IGR(igr::ELEMENT);

    // Layouts: line-interleaved (bands of a row one after another),
    // pixel-interleaved (bands of a pixel together), band-sequential
    // (each band stored whole) and single-band.
    enum class Layout { Line, Pixel, Band, Single } layout;
    // Format 5 or 6 with element code 8 are the line- and pixel-interleaved images; for format 4
    // the element code 0..3 selects the layout. Any other pair is rejected.
    if (format == 5 && element == 8) layout = Layout::Line;
    else if (format == 6 && element == 8) layout = Layout::Pixel;
    else if (format == 4 && element == 0) layout = Layout::Pixel;
    else if (format == 4 && element == 1) layout = Layout::Line;
    else if (format == 4 && element == 2) layout = Layout::Band;
    else if (format == 4 && element == 3) layout = Layout::Single;
    else { IERR = -3; return; }
    if (ncols < 1 || nrows < 1 || nbands < 1 || start < 0) { IERR = -3; return; }
    if (NLINE < 1 || NLINE > nrows) { IERR = -2; return; }

    // Stored row length R in bytes.
    std::int64_t row_bytes = ncols;
    if (layout == Layout::Line || layout == Layout::Pixel) {
        if (__builtin_mul_overflow(ncols, nbands, &row_bytes)) { IERR = -3; return; }
        // Format 4 pixel-interleaved rows are padded to a multiple of 512 bytes. Example: 100
        // columns x 3 bands = 300 bytes, stored in 512.
        if (format == 4 && layout == Layout::Pixel) row_bytes = (row_bytes + 511) / 512 * 512;
    }

    const int bands[3] = {IX, IY, IZ};
    std::span<std::int16_t> outs[3] = {LINEX, LINEY, LINEZ};
    const auto n = static_cast<std::size_t>(ncols);
    auto wanted = [&](int k) {
        // A single-band file fills only LINEX, whatever IX, IY and IZ say.
        if (layout == Layout::Single) return k == 0;
        return bands[k] >= 1 && bands[k] <= nbands;
    };
    for (int k = 0; k < 3; ++k)
        if (wanted(k) && outs[k].size() < n) { IERR = -4; return; }

    // A stored row that would reach past the end of the file cannot be read
    // whole; say so before any buffer is sized from the header.
    const std::int64_t line = static_cast<std::int64_t>(NLINE) - 1;
    const std::int64_t file_bytes = plat::handle_size(IDUN);
    if (file_bytes < 0) { IERR = -1; return; }
    const std::int64_t needed = (layout == Layout::Band) ? static_cast<std::int64_t>(n) : row_bytes;
    // Only one row's length is compared with the file size; whether the row's offset fits is left
    // to the read, which then fails with -1.
    if (needed > file_bytes) { IERR = -1; return; }

    // Work buffer for one stored row, kept between calls so that reading a
    // row costs no allocation once the buffer has grown to the row length.
    static thread_local std::vector<unsigned char> row;
    if (row.size() < static_cast<std::size_t>(needed)) row.resize(static_cast<std::size_t>(needed));

    if (layout == Layout::Band) {
        for (int k = 0; k < 3; ++k) {
            if (!wanted(k)) continue;
            std::int64_t offset = 0;
            // In band layout row_bytes equals ncols, so one band holds nrows * ncols bytes.
            const std::int64_t band_bytes = nrows * row_bytes;  // nrows, ncols < 2^31: no overflow
            // Example: 100 x 50, band 2, NLINE 4 gives start + 1 * 5000 + 3 * 100 = start + 5300.
            if (!offset_of(start, bands[k] - 1, band_bytes, line, row_bytes, offset)) { IERR = -3; return; }
            if (!seek_and_read(IDUN, offset, row.data(), n)) { IERR = -1; return; }
            std::copy_n(row.data(), n, outs[k].data());
        }
        return;
    }

    std::int64_t offset = 0;
    if (!offset_of(start, line, row_bytes, 0, 0, offset)) { IERR = -3; return; }
    if (!seek_and_read(IDUN, offset, row.data(), static_cast<std::size_t>(row_bytes))) { IERR = -1; return; }

    if (layout == Layout::Single) {
        std::copy_n(row.data(), n, LINEX.data());
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (!wanted(k)) continue;
        const auto b = static_cast<std::size_t>(bands[k] - 1);
        std::int16_t* out = outs[k].data();
        if (layout == Layout::Line) {
            const unsigned char* src = row.data() + b * n;
            // In the line layout band b occupies bytes b*n..b*n+n-1 of the row; each unsigned byte
            // widens to 0..255.
            for (std::size_t i = 0; i < n; ++i) out[i] = src[i];
        } else {
            const auto stride = static_cast<std::size_t>(nbands);
            // In the pixel layout pixel i's bands sit together. Example: 3 bands, band 2 (b = 1),
            // pixel 5 → byte 5 * 3 + 1 = 16.
            for (std::size_t i = 0; i < n; ++i) out[i] = row[i * stride + b];
        }
    }
}
