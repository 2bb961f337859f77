// Elevation tiles (formats 16 and 17): SRTM ".hgt" tiles, whose header is the
// file name, and DTED tiles, whose header is the user header label.
#include <array>
#include <string>
#include <string_view>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "platform/names.hpp"
#include "textio/freeformat.hpp"

namespace {

using namespace grdfmt;

// The south-west corner from a name such as N45W120.hgt: the last path
// component ("/" or "\" before it), cut at its first "."; a hemisphere letter,
// the latitude, "E" or "W" (upper case only) and the longitude.
template <typename Real>
int srtm_corner(std::string_view path, Real& lat, Real& lon) {
    const std::string name = plat::name_base_stem(path);
    if (name.size() < 2) return kErrSrtmName;
    const char hemisphere = name[0];
    const std::string rest = name.substr(1);
    std::size_t at = rest.find('E');
    if (at == std::string::npos) at = rest.find('W');
    if (at == std::string::npos) return kErrSrtmName;
    Real la = 0, lo = 0;
    if (textio::read_free(std::string_view(rest).substr(0, at), {la}) != textio::ReadStatus::Ok) return kErrSrtmName;
    if (textio::read_free(std::string_view(rest).substr(at + 1), {lo}) != textio::ReadStatus::Ok) return kErrSrtmName;
    lat = hemisphere == 'S' ? -la : la;
    lon = rest[at] == 'W' ? -lo : lo;
    return 0;
}

template <typename Real>
int read_srtm(HeaderJob<Real>& job) {
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    const std::int32_t posts = IGR(igr::FORMAT) == 17 ? 3601 : 1201;
    IGR(igr::NCOLS) = IGR(igr::NROWS) = posts;
    IGR(igr::BANDS) = 1;
    IGR(igr::MARKER) = 1;
    IGR(igr::DATA_START) = 0;
    IGR(igr::ELEMENT) = -2;  // 2-byte heights, most significant byte first
    IGR(igr::SCAN_SENSE) = -2;
    IGR(igr::VALUE_KIND) = 1;
    Real lat = 0, lon = 0;
    if (const int status = srtm_corner(job.name, lat, lon); status != 0) return status;
    RGR(rgr::YMIN) = lat;
    RGR(rgr::XMIN) = lon;
    RGR(rgr::BLANK) = -32768;
    return 0;
}

// DDDMMSS digits followed by a hemisphere letter, as degrees.
template <typename Real>
bool dted_angle(std::span<const unsigned char> h, std::size_t at, char negative, Real& value) {
    const std::string_view digits(reinterpret_cast<const char*>(h.data()) + at, 7);
    Real v = 0;
    if (textio::read_free(digits, {v}) != textio::ReadStatus::Ok) return false;
    v = v / static_cast<Real>(10000);
    value = h[at + 7] == static_cast<unsigned char>(negative) ? -v : v;
    return true;
}

bool dted_count(std::span<const unsigned char> h, std::size_t at, std::int32_t& count) {
    const std::string_view digits(reinterpret_cast<const char*>(h.data()) + at, 4);
    int v = 0;
    if (textio::read_free(digits, {v}) != textio::ReadStatus::Ok) return false;
    count = v;
    return true;
}

template <typename Real>
int read_dted(HeaderJob<Real>& job) {
    std::array<unsigned char, 56> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrDtedHeader)) return st;
    Real lon = 0, lat = 0;
    std::int32_t cols = 0, rows = 0;
    if (!dted_angle(h, 4, 'W', lon) || !dted_angle(h, 12, 'S', lat) || !dted_count(h, 47, cols) ||
        !dted_count(h, 51, rows))
        return kErrDtedHeader;
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    RGR(rgr::XMIN) = lon;
    RGR(rgr::YMIN) = lat;
    IGR(igr::NCOLS) = cols;
    IGR(igr::NROWS) = rows;
    IGR(igr::BANDS) = 1;
    IGR(igr::MARKER) = 1;
    IGR(igr::ELEMENT) = -2;  // 2-byte heights, most significant byte first
    IGR(igr::SCAN_SENSE) = -1;
    IGR(igr::VALUE_KIND) = 1;
    IGR(igr::ROW_PREFIX) = 8;
    IGR(igr::ROW_SUFFIX) = 4;
    RGR(rgr::BLANK) = -1;
    return 0;
}

}  // namespace

template <typename Real>
void read_header_elevation(HeaderJob<Real>& job) {
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    const int status = IGR(igr::DATA_START) == 0 ? read_srtm(job) : read_dted(job);
    if (status != 0) {
        job.IERR = status;
        return;
    }
    // One-degree tiles.
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(1);
    RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(1);
    RGR(rgr::DX) = (RGR(rgr::XMAX) - RGR(rgr::XMIN)) / static_cast<Real>(static_cast<std::int64_t>(IGR(igr::NCOLS)) - 1);
    RGR(rgr::DY) = (RGR(rgr::YMAX) - RGR(rgr::YMIN)) / static_cast<Real>(static_cast<std::int64_t>(IGR(igr::NROWS)) - 1);
    RGR(rgr::BASE) = 0;
    RGR(rgr::MULT) = 1;
    job.IERR = 0;
}

template void read_header_elevation<float>(HeaderJob<float>&);
template void read_header_elevation<double>(HeaderJob<double>&);
