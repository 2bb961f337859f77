#include "contour/grdrdg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <span>

#include "grid/byteorder.hpp"
#include "grid/formats/chargrid.hpp"
#include "grid/formats/ermapper.hpp"
#include "grid/formats/gxf.hpp"
#include "grid/geosoft.hpp"
#include "grid/hdrtext.hpp"
#include "platform/blanks.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"

namespace {

using namespace grdrdg;

constexpr float kNullLimit = -1.0e30f;
constexpr std::size_t kEsriLine = 256;   // ESRI ASCII header line buffer

// A file name (plat::name_to_nul). Empty when the name is unusable: blank,
// or one character long without a NUL after it.
std::string usable_name(std::string_view raw) {
    const std::string name = plat::name_to_nul(raw);
    if (plat::is_blank(name)) return {};
    if (raw.find('\0') == std::string_view::npos && name.size() < 2) return {};
    return name;
}

// One axis of the window: first and last node (1-based, counted from the
// grid's first column or bottom row), count and step.
struct Axis {
    std::int32_t first = 1, last = 1, count = 0, step = 1;
};

// Node index of a window edge: the truncated (edge - origin) / spacing + 1.
// False when it is not finite or falls outside the grid.
bool node_of(float edge, float origin, float spacing, std::int32_t n, std::int32_t& out) {
    const float q = (edge - origin) / spacing + 1.0f;
    if (!std::isfinite(q)) return false;
    const float t = std::trunc(q);
    if (t < 1.0f || t > static_cast<float>(n)) return false;
    out = static_cast<std::int32_t>(t);
    return true;
}

bool make_axis(float lo, float hi, float origin, float end, float spacing, std::int32_t n, int step, Axis& a) {
    a.step = step;
    const float tol = 0.001f * spacing;
    if (lo <= origin + tol) a.first = 1;
    else if (!node_of(lo, origin, spacing, n, a.first)) return false;
    if (hi >= end - tol) a.last = n;
    else if (!node_of(hi, origin, spacing, n, a.last)) return false;
    if (a.last < a.first) return false;
    if (step > 1) a.last -= (a.last - a.first) % step;
    a.count = (a.last - a.first) / step + 1;
    return true;
}

// Running statistics of the values written, in single precision.
struct Stats {
    std::int32_t count = 0;
    float sum = 0.0f, sumsq = 0.0f, min = 1.0e32f, max = -1.0e32f;
    void add(std::span<const float> row) {
        // Accumulated in locals (in the same order), which the compiler may
        // keep in registers: the row could otherwise alias the members.
        std::int32_t n = count;
        float s = sum, s2 = sumsq, lo = min, hi = max;
        for (float v : row) {
            if (!(v > kNullLimit)) continue;
            ++n;
            s += v;
            s2 += v * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        count = n;
        sum = s;
        sumsq = s2;
        min = lo;
        max = hi;
    }
};

// Reads N bytes at OFFSET; false when they cannot all be read.
bool read_at(int fd, std::int64_t offset, void* buf, std::size_t n) {
    if (plat::seek_handle(fd, offset, plat::Whence::Start) != offset) return false;
    return plat::read_exact(fd, buf, n);
}

// Bytes per value of a format's element code.
int value_bytes(int format, int element) {
    if (format == 1) return grdfmt::ermapper_value_bytes(element);
    if (format == 8) return 4;
    return element;  // formats 2, 10, 11: 4 or 2
}

// The host is little-endian (as the grid library assumes for its raw reads);
// "reverse" therefore means data stored most significant byte first.
void decode_geosoft(std::span<std::byte> raw, int element, std::span<float> out) {
    const std::size_t n = out.size();
    if (element == 4) {
        for (std::size_t k = 0; k < n; ++k) std::memcpy(&out[k], raw.data() + 4 * k, 4);
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            std::int16_t v = 0;
            std::memcpy(&v, raw.data() + 2 * k, 2);
            out[k] = static_cast<float>(v);
        }
    }
}

void null_test(std::span<float> row, float null) {
    for (float& v : row)
        if (std::fabs(v - null) < 0.1f) v = geosoft::BLANK;
}

// True when base and divisor leave the values as they are.
bool plain_values(float base, float divisor) { return !(std::fabs(base) > 0.01f || std::fabs(divisor - 1.0f) > 0.01f); }

void base_and_divisor(std::span<float> row, float base, float divisor) {
    if (plain_values(base, divisor)) return;
    for (float& v : row)
        if (v > kNullLimit) v = v / divisor + base;
}

// The conversion of one call, its files and its state.
class Conversion {
public:
    // MEMORY, when given, receives the output values instead of a file;
    // HELD, when given, is the handle of the file written instead of a file
    // made under the output's name.
    Conversion(Igr& igr, Rgr& rgr, Values* memory = nullptr, int held = -1)
        : IGR(igr), RGR(rgr), mem_(memory), held_(held) {}
    int run(std::string_view in_raw, std::string_view out_raw, float xmin, float xmax, int sx, float ymin, float ymax,
            int sy);

private:
    int check_window(float xmin, float xmax, int sx, float ymin, float ymax, int sy);
    int open_input(const std::string& name);
    int skip_text_header();
    int check_data_size();
    int write_header();
    int open_output();
    int read_row(std::int32_t k, std::vector<float>& row);
    int convert_rows();
    int read_rows_in_place();
    int write_row(std::int32_t out_row, std::span<float> values);

    Igr& IGR;
    Rgr& RGR;
    int format_ = 0;
    int element_ = 0;
    std::int32_t nx_ = 0, ny_ = 0;
    Axis cols_, rows_;
    bool reverse_columns_ = false, top_down_ = true, by_rows_ = true;
    std::int64_t row_bytes_ = 0;
    float range_lo_ = 0, range_hi_ = 0;  // CHARGRID coding range
    plat::ByteFile in_;
    plat::OutputFile out_;
    std::string out_name_;
    Values* mem_;
    int held_;     // a file the caller holds, written through its handle; -1: none
    int out_fd_ = -1;  // the handle the output is written through
    Stats stats_;
    std::vector<std::byte> raw_;
    std::string tokens_;
    std::vector<std::int64_t> ints_;
};

int Conversion::check_window(float xmin, float xmax, int sx, float ymin, float ymax, int sy) {
    if (format_ == 4 || format_ == 5 || format_ == 6) return kFailed;
    if (!(ymax > RGR(3) && ymin < RGR(4) && xmin < RGR(2) && xmax > RGR(1))) return kFailed;
    // A header without a usable geometry or steps below 1 give no window.
    if (nx_ < 1 || ny_ < 1 || sx < 1 || sy < 1 || !(RGR(5) > 0.0f) || !(RGR(6) > 0.0f)) return kFailed;
    if (!make_axis(xmin, xmax, RGR(1), RGR(2), RGR(5), nx_, sx, cols_)) return kFailed;
    if (!make_axis(ymin, ymax, RGR(3), RGR(4), RGR(6), ny_, sy, rows_)) return kFailed;
    return 0;
}

int Conversion::open_input(const std::string& name) {
    std::string path = name;
    if (format_ == 1) {
        path = grdfmt::ermapper_data_file(name);
        if (path.empty()) return kFailed;
    }
    in_ = plat::ByteFile::open(path, plat::Access::Read);
    return in_.is_open() ? 0 : kFailed;
}

int Conversion::skip_text_header() {
    if (format_ == 9) {
        std::string line(kEsriLine, ' ');
        int nc = 0;
        for (int k = 0; k < IGR(4); ++k)
            if (!hdrtext::next_line(in_.fd(), line, nc)) return kEsriHeader;
    } else if (format_ == 3) {
        // Data begin on the line after the first one that holds "GRID".
        if (!grdfmt::gxf_skip_header(in_.fd())) return kGxfNoGrid;
    } else if (format_ == 7) {
        if (!grdfmt::chargrid_skip_header(in_.fd(), IGR(6))) return kChargridHeader;
    }
    return 0;
}

// Refuses a header that claims more values than the file can hold, before
// any buffer is sized from it. A binary grid must hold every value it
// announces. A text grid of N bytes after its header holds at most
// (N + 1) / 2 values (each value one character or more, and a separator
// between two); a CHARGRID grid fewer than 112 (N + 1) values (a line of n
// bytes holds at most n / 2 repeat marks of 224 copies each, or 124 fixed
// tokens). A compressed GXF grid needs a byte for each row, and its repeats
// could stand for almost any count: more than 1024 values a byte (a grid
// blank nearly throughout, W = 2, gives some 700) is refused as no grid
// worth converting; within that its rows grow as they are decoded.
int Conversion::check_data_size() {
    const std::int64_t size = in_.size();
    if (size < 0) return kShortData;
    const std::int64_t cells = std::int64_t{nx_} * std::int64_t{ny_};  // both below 2^31
    const auto within = [](std::int64_t count, std::int64_t factor, std::int64_t limit) {
        std::int64_t product = 0;
        return !__builtin_mul_overflow(count, factor, &product) && product <= limit;
    };
    if (format_ == 3 || format_ == 7 || format_ == 9) {
        const std::int64_t here = plat::seek_handle(in_.fd(), 0, plat::Whence::Current);
        if (here < 0 || here > size) return kShortData;
        const std::int64_t rest = size - here;
        if (format_ == 7) return within(cells, 1, 112 * (rest + 1)) ? 0 : kShortData;
        if (format_ == 3 && IGR(5) != 0) return ny_ <= rest && within(cells, 1, 1024 * (rest + 1)) ? 0 : kShortData;
        return within(cells, 2, rest + 1) ? 0 : kShortData;
    }
    const std::int64_t start = IGR(4);
    if (start < 0 || start > size) return kShortData;
    return within(cells, value_bytes(format_, element_), size - start) ? 0 : kShortData;
}

// The output file with its header, or the values in memory (every value is
// written by the conversion before it is read, so none is cleared first).
int Conversion::open_output() {
    if (mem_ != nullptr) {
        const std::size_t n = static_cast<std::size_t>(cols_.count) * static_cast<std::size_t>(rows_.count);
        mem_->block = plat::PageBlock(n * sizeof(float));
        if (mem_->block.data() == nullptr) return kNoMemory;
        mem_->size = n;
        return 0;
    }
    if (held_ >= 0) {
        if (!plat::restart_handle(held_)) return kWriteFailed;
        out_fd_ = held_;
    } else {
        if (!out_.create(out_name_)) return kWriteFailed;
        out_fd_ = out_.fd();
    }
    return write_header();
}

int Conversion::write_header() {
    geosoft::Header h = geosoft::system_header(cols_.count, rows_.count, -2,
                                               static_cast<double>(RGR(5) * static_cast<float>(cols_.step)),
                                               static_cast<double>(RGR(6) * static_cast<float>(rows_.step)),
                                               static_cast<double>(RGR(1) + static_cast<float>(cols_.first - 1) * RGR(5)),
                                               static_cast<double>(RGR(3) + static_cast<float>(rows_.first - 1) * RGR(6)),
                                               geosoft::BLANK, geosoft::BLANK);
    h.valid_count = 0;
    h.median = geosoft::BLANK;
    h.mean = geosoft::BLANK;
    h.variance = static_cast<double>(geosoft::BLANK);
    return geosoft::write_header(out_fd_, h) ? 0 : kWriteFailed;
}

// Reads stored row K (1-based, in stored order) into ROW (nx_ values, in
// stored column order).
int Conversion::read_row(std::int32_t k, std::vector<float>& row) {
    const int fd = in_.fd();
    // A compressed GXF row is sized once its values are decoded: its count
    // is then known to be backed by the file.
    const bool compressed_gxf = format_ == 3 && IGR(5) != 0;
    if (!compressed_gxf) row.resize(static_cast<std::size_t>(nx_));
    const std::int64_t start = IGR(4);
    const float null = RGR(7);
    switch (format_) {
        case 1:
        case 8: {
            const std::size_t vb = static_cast<std::size_t>(value_bytes(format_, element_));
            raw_.resize(vb * static_cast<std::size_t>(nx_));
            if (!read_at(fd, start + (std::int64_t{k} - 1) * row_bytes_, raw_.data(), raw_.size())) return kBlockSeek;
            const bool reverse = IGR(7) == 1;
            if (format_ == 1) {
                if (!grdfmt::ermapper_row(raw_, element_, reverse, row)) return kBlockSeek;
                null_test(row, null);
            } else {
                int ierr = 0;
                if (reverse) CHREVARR(nx_, std::span<std::byte>(raw_), ierr);
                for (std::size_t c = 0; c < row.size(); ++c) std::memcpy(&row[c], raw_.data() + 4 * c, 4);
            }
            return 0;
        }
        case 2:
        case 10:
        case 11: {
            const std::size_t vb = static_cast<std::size_t>(element_);
            raw_.resize(vb * static_cast<std::size_t>(nx_));
            if (by_rows_) {
                if (!read_at(fd, start + (std::int64_t{k} - 1) * row_bytes_, raw_.data(), raw_.size()))
                    return kRowSeekBase - k;
            } else {
                for (std::int32_t c = 0; c < nx_; ++c) {
                    const std::int64_t at = start + (std::int64_t{k} - 1) * element_ + std::int64_t{c} * row_bytes_;
                    if (!read_at(fd, at, raw_.data() + vb * static_cast<std::size_t>(c), vb)) return kValueSeek;
                }
            }
            decode_geosoft(raw_, element_, row);
            if (element_ != 4) null_test(row, null);
            base_and_divisor(row, RGR(8), RGR(9));
            return 0;
        }
        case 9:
        case 3:
            if (format_ == 9 || IGR(5) == 0) {
                for (float& v : row) {
                    int ierr = 0;
                    RDFLD(fd, v, ierr);
                    if (ierr != 0) return ierr;
                }
                null_test(row, null);
            } else if (const int st = grdfmt::gxf_compressed_row(fd, IGR(5), nx_, ints_, row); st != 0) {
                return st;
            }
            base_and_divisor(row, RGR(8), RGR(9));
            return 0;
        case 7:
            return grdfmt::chargrid_row(fd, IGR(4), IGR(5), range_lo_, range_hi_, RGR(9), tokens_, row);
        default: return kFormat;
    }
}

int Conversion::write_row(std::int32_t out_row, std::span<float> values) {
    if (mem_ != nullptr) {
        std::copy(values.begin(), values.end(),
                  mem_->data() + static_cast<std::size_t>(out_row - 1) * static_cast<std::size_t>(cols_.count));
        return 0;
    }
    const std::int64_t at = static_cast<std::int64_t>(geosoft::kHeaderSize) +
                            (std::int64_t{out_row} - 1) * 4 * std::int64_t{cols_.count};
    geosoft::floats_to_file(values);
    if (plat::seek_handle(out_fd_, at, plat::Whence::Start) != at) return kWriteFailed;
    return plat::write_all(out_fd_, values.data(), values.size_bytes()) ? 0 : kWriteFailed;
}

// Rows of 4-byte reals stored row by row, whole, in order and without base
// or divisor, read straight into their place in memory: the values the row
// by row conversion gives, without its copies.
int Conversion::read_rows_in_place() {
    const auto nx = static_cast<std::size_t>(nx_);
    // Every row, top row first: the data are the output whole, one read (on
    // a failure the rows are read one by one to find the row that fails).
    if (top_down_ && rows_.first == 1 && rows_.last == ny_ && rows_.step == 1 &&
        read_at(in_.fd(), IGR(4), mem_->data(), 4 * nx * static_cast<std::size_t>(ny_))) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(ny_); ++k)
            stats_.add(std::span<const float>(mem_->data() + k * nx, nx));
        return 0;
    }
    for (std::int32_t k = 1; k <= ny_; ++k) {
        const std::int32_t j = top_down_ ? ny_ - k + 1 : k;
        if (j < rows_.first || j > rows_.last || (j - rows_.first) % rows_.step != 0) continue;
        float* row = mem_->data() + static_cast<std::size_t>((rows_.last - j) / rows_.step) * nx;
        if (!read_at(in_.fd(), IGR(4) + (std::int64_t{k} - 1) * row_bytes_, row, 4 * nx)) return kRowSeekBase - k;
        stats_.add(std::span<const float>(row, nx));
    }
    return 0;
}

int Conversion::convert_rows() {
    if (mem_ != nullptr && (format_ == 2 || format_ == 10 || format_ == 11) && element_ == 4 && by_rows_ &&
        !reverse_columns_ && cols_.first == 1 && cols_.step == 1 && cols_.count == nx_ && plain_values(RGR(8), RGR(9)))
        return read_rows_in_place();
    const bool text = format_ == 3 || format_ == 7 || format_ == 9;
    std::vector<float> row, window;  // sized by the first row read
    for (std::int32_t k = 1; k <= ny_; ++k) {
        const std::int32_t j = top_down_ ? ny_ - k + 1 : k;  // grid row counted from the bottom
        const bool wanted = j >= rows_.first && j <= rows_.last && (j - rows_.first) % rows_.step == 0;
        if (!wanted && !text) continue;
        if (const int st = read_row(k, row); st != 0) return st;
        if (!wanted) continue;
        if (reverse_columns_) std::reverse(row.begin(), row.end());
        window.resize(static_cast<std::size_t>(cols_.count));
        for (std::int32_t c = 0; c < cols_.count; ++c)
            window[static_cast<std::size_t>(c)] = row[static_cast<std::size_t>(cols_.first - 1 + c * cols_.step)];
        stats_.add(window);
        if (const int st = write_row((rows_.last - j) / rows_.step + 1, window); st != 0) return st;
    }
    return 0;
}

int Conversion::run(std::string_view in_raw, std::string_view out_raw, float xmin, float xmax, int sx, float ymin,
                    float ymax, int sy) {
    format_ = IGR(1);
    element_ = IGR(5);
    nx_ = IGR(8);
    ny_ = IGR(9);
    if (const int st = check_window(xmin, xmax, sx, ymin, ymax, sy); st != 0) return st;

    const std::string in_name = usable_name(in_raw);
    out_name_ = usable_name(out_raw);
    if (in_name.empty() || (mem_ == nullptr && held_ < 0 && out_name_.empty())) return kFailed;
    switch (format_) {
        case 1: case 2: case 3: case 7: case 8: case 9: case 10: case 11: break;
        default: return kFormat;
    }
    // Element codes that the conversion reads; anything else is refused
    // rather than read as 16-bit integers.
    const bool element_ok = (format_ == 2 || format_ == 10 || format_ == 11) ? (element_ == 2 || element_ == 4)
                            : format_ == 3 ? (element_ >= 0 && element_ <= 9)
                            : format_ == 7 ? (element_ >= 1 && element_ <= 3)
                            : format_ == 1 ? (element_ >= 0 && element_ <= 4)
                                           : true;
    if (!element_ok) return kElement;

    const int sense = std::abs(IGR(6));
    const bool sensed = format_ == 2 || format_ == 3 || format_ == 10 || format_ == 11;
    reverse_columns_ = sensed && (sense == 3 || sense == 4);
    top_down_ = !sensed || sense == 2 || sense == 3;
    by_rows_ = IGR(6) == 1 || IGR(6) == -2 || IGR(6) == 3 || IGR(6) == -4;
    const std::int64_t vb = value_bytes(format_, element_);
    row_bytes_ = (format_ == 2 || format_ == 10 || format_ == 11) && !by_rows_ ? vb * ny_ : vb * nx_;

    if (const int st = open_input(in_name); st != 0) return st;
    if (const int st = skip_text_header(); st != 0) return st;
    if (const int st = check_data_size(); st != 0) return st;

    if (const int st = open_output(); st != 0) return st;
    range_lo_ = RGR(10);
    range_hi_ = RGR(11);
    if (RGR(11) <= RGR(10)) {
        RGR(10) = 1.0e32f;
        RGR(11) = -1.0e32f;
    }
    if (const int st = convert_rows(); st != 0) return st;

    float mean = 0.0f, sd = 0.0f;
    if (stats_.count > 0) {
        mean = stats_.sum / static_cast<float>(stats_.count);
        sd = std::fabs(mean) >= 1.0e18f
                 ? 0.0f
                 : std::sqrt(std::max(0.0f, stats_.sumsq / static_cast<float>(stats_.count) - mean * mean));
    }
    if (stats_.count > 0 && mem_ == nullptr) {
        std::array<unsigned char, 28> patch{};
        geosoft::put_i32(patch, 0, stats_.count);
        geosoft::put_f32(patch, 4, stats_.min);
        geosoft::put_f32(patch, 8, stats_.max);
        geosoft::put_f32(patch, 12, mean);
        geosoft::put_f32(patch, 16, mean);
        geosoft::put_f64(patch, 20, static_cast<double>(sd));
        if (plat::seek_handle(out_fd_, geosoft::off::NVPTS, plat::Whence::Start) !=
                static_cast<std::int64_t>(geosoft::off::NVPTS) ||
            !plat::write_all(out_fd_, patch.data(), patch.size()))
            return kWriteFailed;
    }
    if (mem_ == nullptr && held_ < 0 && !out_.commit()) return kWriteFailed;

    const float x0 = RGR(1), y0 = RGR(3), dx = RGR(5), dy = RGR(6);
    RGR(1) = x0 + static_cast<float>(cols_.first - 1) * dx;
    RGR(2) = x0 + static_cast<float>(cols_.last - 1) * dx;
    RGR(3) = y0 + static_cast<float>(rows_.first - 1) * dy;
    RGR(4) = y0 + static_cast<float>(rows_.last - 1) * dy;
    RGR(5) = dx * static_cast<float>(cols_.step);
    RGR(6) = dy * static_cast<float>(rows_.step);
    IGR(8) = cols_.count;
    IGR(9) = rows_.count;
    RGR(7) = geosoft::BLANK;
    RGR(10) = RGR(14) = stats_.min;
    RGR(11) = RGR(15) = stats_.max;
    if (stats_.count > 0) {
        RGR(12) = mean;
        RGR(13) = sd;
    }
    return 0;
}

}  // namespace

void GRDRDG(std::string_view GRDIN, std::string_view GRDOUT, Igr& IGR, Rgr& RGR, float XMIN, float XMAX,
            int IXSTEP, float YMIN, float YMAX, int IYSTEP, int& IERR) {
    // Rows too long for memory (a compressed row can stand for far more
    // values than its bytes) end the conversion with a status.
    try {
        Conversion conv(IGR, RGR);
        IERR = conv.run(GRDIN, GRDOUT, XMIN, XMAX, IXSTEP, YMIN, YMAX, IYSTEP);
    } catch (const std::bad_alloc&) {
        IERR = kNoMemory;
    } catch (const std::length_error&) {
        IERR = kNoMemory;
    }
}

int grdrdg::convert_to_handle(std::string_view GRDIN, int HANDLE, Igr& IGR, Rgr& RGR, float XMIN, float XMAX,
                              int IXSTEP, float YMIN, float YMAX, int IYSTEP) {
    if (HANDLE < 0) return kWriteFailed;
    try {
        Conversion conv(IGR, RGR, nullptr, HANDLE);
        return conv.run(GRDIN, "", XMIN, XMAX, IXSTEP, YMIN, YMAX, IYSTEP);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return kNoMemory;
}

int grdrdg::convert_to_memory(std::string_view GRDIN, Igr& IGR, Rgr& RGR, float XMIN, float XMAX, int IXSTEP,
                              float YMIN, float YMAX, int IYSTEP, Values& OUT) {
    OUT = Values{};
    try {
        Conversion conv(IGR, RGR, &OUT);
        const int st = conv.run(GRDIN, "", XMIN, XMAX, IXSTEP, YMIN, YMAX, IYSTEP);
        if (st != 0) OUT = Values{};
        return st;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    OUT = Values{};
    return kNoMemory;
}
