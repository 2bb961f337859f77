#include "survey/colourtable.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "grid/grdhdr.hpp"
#include "grid/grdhst.hpp"
#include "grid/grdrdh.hpp"
#include "platform/output.hpp"

namespace survey {

namespace {

// Per cent of the counted nodes clipped at each end of the histogram range.
constexpr float HCLIP = 1.0f;

void put_u16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xffu));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>((v >> (8 * k)) & 0xffu));
}

}  // namespace

void equalise_histogram(std::span<const std::int32_t> CELL, std::span<std::int32_t> TABLE) {
    const std::size_t n = HST_ENTRIES;
    // Running count of bins 2 to 4095 (the two end bins hold the clipped
    // tails and take no part). 64-bit: a count never wraps.
    std::vector<std::int64_t> running(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) running[i] = running[i - 1] + std::max<std::int32_t>(CELL[i], 0);
    running[n - 1] = running[n - 2];
    const std::int64_t total = running[n - 1];

    TABLE[0] = 0;
    if (total <= 0) {
        // Nothing to equalise: the straight line.
        for (std::size_t i = 1; i < n; ++i) TABLE[i] = static_cast<std::int32_t>(i + 1);
        return;
    }
    // The 0.0001 keeps a quotient that is a whole number from falling just
    // below it; in double precision the last entry is exactly 4096.
    for (std::size_t i = 1; i < n; ++i) {
        const double q = static_cast<double>(running[i]) * 4095.0 / static_cast<double>(total) + 1.0 + 0.0001;
        TABLE[i] = static_cast<std::int32_t>(q);
    }
}

namespace {

// The equalised table of a grid named or held open (GRID: a name or a
// handle, as the header and histogram routines take it).
template <typename Grid>
int equalised(const Grid& grid, ColourTable& table, int& IERR) {
    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    IERR = 0;
    GRDRDH(grid, IGR, RGR, PIXSTR, IERR);
    if (IERR != 0) return HST_HEADER_FAILED;

    std::vector<std::int32_t> CELL(HST_ENTRIES, 0);
    GRDHST(grid, IGR, RGR, HCLIP, CELL, IERR);
    if (IERR != 0) return HST_HISTOGRAM_FAILED;

    table.low = RGR(rgr::HIST_LO);
    table.high = RGR(rgr::HIST_HI);
    if (!std::isfinite(table.low) || !std::isfinite(table.high)) {
        IERR = -1;
        return HST_HISTOGRAM_FAILED;
    }
    table.entries.assign(HST_ENTRIES, 0);
    equalise_histogram(CELL, table.entries);
    return HST_OK;
}

}  // namespace

int equalised_table(const std::string& grid, ColourTable& table, int& IERR) {
    return equalised(std::string_view(grid), table, IERR);
}

int equalised_table(int handle, ColourTable& table, int& IERR) { return equalised(handle, table, IERR); }

ColourTable flat_table(float low, float high) {
    ColourTable t;
    t.low = low;
    t.high = high;
    t.entries.assign(HST_ENTRIES, 1);
    return t;
}

std::vector<unsigned char> hst_bytes(const ColourTable& table) {
    std::vector<unsigned char> b;
    b.reserve(HST_FILE_BYTES);
    put_u16(b, 1);
    put_u32(b, std::bit_cast<std::uint32_t>(table.low));
    put_u32(b, std::bit_cast<std::uint32_t>(table.high));
    for (std::size_t i = 0; i < HST_ENTRIES; ++i) {
        const std::int32_t e = i < table.entries.size() ? table.entries[i] : 0;
        put_u32(b, static_cast<std::uint32_t>(e));
    }
    return b;
}

int write_hst(const std::string& path, const ColourTable& table) {
    const std::vector<unsigned char> bytes = hst_bytes(table);
    // Written beside its name and put in place when complete: a failure
    // leaves nothing of it and a table of its name as it was.
    plat::OutputFile f;
    if (!f.create(path)) return HST_WRITE_FAILED;
    if (!f.write_all(bytes.data(), bytes.size()) || !f.commit()) return HST_WRITE_FAILED;
    return HST_OK;
}

}  // namespace survey
