// PCIDSK image (code 4): image size, interleaving, pixel size and channel
// count from the text file header, the channel headers into PIXSTR, and the
// position from the polynomial georeferencing segment when there is one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/hdrtext.hpp"
#include "platform/file.hpp"

namespace {

constexpr std::int64_t kBlock = 512;
constexpr int kStatusHeader = -2007;   // file header or channel headers unreadable
constexpr int kStatusSegment = -2008;  // no usable georeferencing segment entry
constexpr int kStatusPoly = -2009;     // georeferencing segment not polynomial in pixel units
constexpr std::size_t kEntry = 32;
constexpr std::size_t kPolyHeader = 212;
constexpr std::size_t kCoefField = 26;
constexpr std::size_t kCoefCount = 55;

std::string_view field(const std::array<char, kBlock>& block, std::size_t offset, std::size_t width) {
    return std::string_view(block.data() + offset, width);
}

// A field that holds no number (a wholly blank one included) is 0.
template <typename T>
T number_field(std::string_view text) {
    T v{0};
    return hdrtext::first_field(text, v) ? v : T{0};
}


}  // namespace

template <typename Real>
void read_header_pcidsk(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    job.IERR = kStatusHeader;
    IGR(2) = 1;
    IGR(3) = 1;
    IGR(4) = 0;
    IGR(5) = 2;
    IGR(6) = 1;
    IGR(7) = 1;
    RGR(rgr::BLANK) = Real(0);

    std::array<char, kBlock> head{};
    if (const int st = grdfmt::read_header_at(job.fd, 0, head.data(), head.size(), job.IERR)) {
        job.IERR = st;
        return;
    }

    const std::int32_t image_start = number_field<std::int32_t>(field(head, 304, 16));
    const std::int32_t chan_block = number_field<std::int32_t>(field(head, 336, 16));
    const std::string_view interleave = field(head, 360, 8);
    const std::int32_t channels = number_field<std::int32_t>(field(head, 376, 8));
    const std::int32_t pixels = number_field<std::int32_t>(field(head, 384, 8));
    const std::int32_t lines = number_field<std::int32_t>(field(head, 392, 8));
    // The x pixel size field is 16 characters like its neighbours; one more
    // would take in the first character of the y pixel size.
    const Real xsize = number_field<Real>(field(head, 408, 16));
    const Real ysize = number_field<Real>(field(head, 424, 16));
    const std::int32_t seg_block = number_field<std::int32_t>(field(head, 440, 16));
    const std::int32_t seg_count = number_field<std::int32_t>(field(head, 456, 8));

    if (channels < 0) return;
    IGR(igr::BANDS) = channels;
    IGR(igr::NCOLS) = pixels;
    IGR(igr::NROWS) = lines;
    RGR(rgr::DX) = xsize;
    RGR(rgr::DY) = ysize;
    if (interleave.substr(0, 5) == "PIXEL") IGR(igr::ELEMENT) = 0;
    else if (interleave.substr(0, 4) == "LINE") IGR(igr::ELEMENT) = 1;
    else if (interleave.substr(0, 4) == "BAND") IGR(igr::ELEMENT) = 2;
    else if (interleave.substr(0, 4) == "FILE") IGR(igr::ELEMENT) = 3;

    // The image data begin at the image data start block (counted from 1).
    if (image_start > 0) {
        const std::int64_t start = (static_cast<std::int64_t>(image_start) - 1) * kBlock;
        if (start > INT32_MAX) return;
        IGR(igr::DATA_START) = static_cast<std::int32_t>(start);
    }

    if (chan_block > 0) {
        std::int64_t pos = (static_cast<std::int64_t>(chan_block) - 1) * kBlock;
        // Every channel counts in IGR(2); the record holds the first 16 headers.
        for (int i = 1; i <= std::min(channels, Pixstr::kSlots); ++i, pos += 2 * kBlock) {
            std::array<char, kBlock> ch{};
            if (const int st = grdfmt::read_header_at(job.fd, pos, ch.data(), ch.size(), job.IERR)) {
                job.IERR = st;
                return;
            }
            job.PIXSTR(i) = std::string(ch.data(), ch.size());
        }
    } else {
        job.PIXSTR.set(1, "");
    }

    if (seg_block <= 0) {
        job.IERR = 0;
        return;
    }

    // Walk every entry of the segment pointer table for the first "L150".
    job.IERR = kStatusSegment;
    const std::int64_t entries = static_cast<std::int64_t>(seg_count < 0 ? 0 : seg_count) * kBlock / kEntry;
    std::int64_t first = 0, length = 0;
    bool found = false;
    std::array<char, kBlock> table{};
    for (std::int64_t e = 0; e < entries && !found; ++e) {
        const std::size_t in_block = static_cast<std::size_t>(e % (kBlock / static_cast<std::int64_t>(kEntry)));
        if (in_block == 0) {
            const std::int64_t pos = (static_cast<std::int64_t>(seg_block) - 1 + e / 16) * kBlock;
            if (const int st = grdfmt::read_header_at(job.fd, pos, table.data(), table.size(), job.IERR)) {
                job.IERR = st;
                return;
            }
        }
        const std::string_view entry(table.data() + in_block * kEntry, kEntry);
        if (entry.substr(0, 4) == "L150") {
            first = hdrtext::to_int(entry.substr(12, 11));
            length = hdrtext::to_int(entry.substr(23, 9));
            found = true;
        }
    }
    if (!found || first <= 0 || length <= 0) return;

    job.IERR = kStatusPoly;
    std::array<char, kPolyHeader + 2 * kCoefCount * kCoefField> seg{};
    if (const int st = grdfmt::read_header_at(job.fd, (first + 1) * kBlock, seg.data(), seg.size(), job.IERR)) {
        job.IERR = st;
        return;
    }
    const std::string_view sv(seg.data(), seg.size());
    if (sv.substr(0, 4) != "POLY" || sv.substr(16, 3) != "PIX") return;
    const Real x0 = static_cast<Real>(hdrtext::to_double(sv.substr(kPolyHeader, kCoefField)));
    const Real y0 = static_cast<Real>(hdrtext::to_double(sv.substr(kPolyHeader + kCoefCount * kCoefField, kCoefField)));

    RGR(rgr::XMIN) = x0;
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(IGR(igr::NCOLS) - 1) * RGR(rgr::DX);
    RGR(rgr::YMAX) = y0;
    RGR(rgr::YMIN) = RGR(rgr::YMAX) - static_cast<Real>(IGR(igr::NROWS) - 1) * RGR(rgr::DY);
    for (int s = rgr::ZMIN; s <= rgr::STDDEV; ++s) RGR(s) = RGR(rgr::BLANK);
    job.IERR = 0;
}

template void read_header_pcidsk<float>(HeaderJob<float>&);
template void read_header_pcidsk<double>(HeaderJob<double>&);
