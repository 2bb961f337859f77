// The grid header record: three arrays that travel together.
//
//   IGR     15 integers (format, layout on disk, counts)
//   RGR     22 reals (geometry, blank value, base and multiplier, range,
//           statistics, rotation, saved geometry); float for GRDRDH and every
//           other routine, double for READ_GRID_HEADER
//   PIXSTR  16 texts of 512 characters (band headers, datum, projection)
//
// Slots are numbered from 1 as in the record's documentation: IGR(8) is the
// column count, RGR(7) the blank value. The call operators take the slot
// number; nothing is shifted silently.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class Igr {
public:
    static constexpr int kSlots = 15;
    std::int32_t& operator()(int slot) { return v_.at(static_cast<std::size_t>(slot - 1)); }
    std::int32_t operator()(int slot) const { return v_.at(static_cast<std::size_t>(slot - 1)); }
    std::array<std::int32_t, kSlots>& raw() { return v_; }
    const std::array<std::int32_t, kSlots>& raw() const { return v_; }

private:
    std::array<std::int32_t, kSlots> v_{};
};

template <typename Real>
class RgrT {
public:
    static constexpr int kSlots = 22;
    using value_type = Real;
    Real& operator()(int slot) { return v_.at(static_cast<std::size_t>(slot - 1)); }
    Real operator()(int slot) const { return v_.at(static_cast<std::size_t>(slot - 1)); }
    std::array<Real, kSlots>& raw() { return v_; }
    const std::array<Real, kSlots>& raw() const { return v_; }

private:
    std::array<Real, kSlots> v_{};
};

using Rgr = RgrT<float>;    // single-precision record (GRDRDH and the rest)
using Rgr8 = RgrT<double>;  // double-precision record (READ_GRID_HEADER)

class Pixstr {
public:
    static constexpr int kSlots = 16;
    static constexpr std::size_t kLength = 512;
    Pixstr() { v_.fill(std::string(kLength, ' ')); }
    std::string& operator()(int slot) { return v_.at(static_cast<std::size_t>(slot - 1)); }
    const std::string& operator()(int slot) const { return v_.at(static_cast<std::size_t>(slot - 1)); }
    // Store text in a slot, blank padded (or cut) to 512 characters.
    void set(int slot, const std::string& text) {
        std::string s = text.substr(0, kLength);
        s.resize(kLength, ' ');
        (*this)(slot) = s;
    }

private:
    std::array<std::string, kSlots> v_;
};

// Names of the IGR slots.
namespace igr {
inline constexpr int FORMAT = 1, BANDS = 2, MARKER = 3, DATA_START = 4, ELEMENT = 5, SCAN_SENSE = 6,
                     VALUE_KIND = 7, NCOLS = 8, NROWS = 9, ROW_PREFIX = 10, ROW_SUFFIX = 11,
                     STORED_NCOLS = 14, STORED_NROWS = 15;
}
// Names of the RGR slots.
namespace rgr {
inline constexpr int XMIN = 1, XMAX = 2, YMIN = 3, YMAX = 4, DX = 5, DY = 6, BLANK = 7, BASE = 8,
                     MULT = 9, ZMIN = 10, ZMAX = 11, MEAN = 12, STDDEV = 13, HIST_LO = 14,
                     HIST_HI = 15, ROTATION = 16, SAVED_GEOMETRY = 17;
}
