#include "minc/geoout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/rangescan.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"

namespace {

constexpr float kE = 2.7182817f;     // e as the gridder's single precision holds it

// Undo the gridder's forward transform: 2 natural logarithm, 3 signed
// logarithm (log(v) + 1 above 1, -(log(-v) + 1) below -1, unchanged between).
// Powers of the single-precision e, rounded to single precision.
float back_transform(float v, int IGLOG) {
    auto epow = [](float x) { return static_cast<float>(std::pow(static_cast<double>(kE), static_cast<double>(x))); };
    if (IGLOG == 2) return epow(v);
    if (IGLOG == 3) {
        if (v > 1.0f) return epow(v - 1.0f);
        if (v < -1.0f) return -epow(-1.0f - v);
    }
    return v;
}

// Where the rows come from, checked before anything is written.
class RowSource {
public:
    RowSource(int igrid, int nc, int nr, std::span<const float> g, GeooutEdition edition)
        : igrid_(igrid), nc_(nc), nr_(nr), g_(g), edition_(edition) {}

    // 0, or the status that stops the call.
    int prepare() {
        if (nc_ < 0 || nr_ < 0) return kGeooutBadSize;
        const auto nodes = static_cast<std::int64_t>(nc_) * nr_;
        if (igrid_ > 0) {
            const std::int64_t size = plat::handle_size(igrid_);
            if (size < 0 || size / 4 < nodes) return kGeooutSpoolFailed;
            if (plat::seek_handle(igrid_, 0, plat::Whence::Start) != 0) return kGeooutSpoolFailed;
        } else if (static_cast<std::int64_t>(g_.size()) < nodes) {
            return kGeooutArrayTooSmall;
        }
        return 0;
    }

    // Source row i (0-based, from the bottom) into row; false when the spool
    // read comes back short.
    bool read(int i, std::span<float> row) {
        const auto nc = static_cast<std::size_t>(nc_);
        const auto nr = static_cast<std::size_t>(nr_);
        const auto ui = static_cast<std::size_t>(i);
        if (igrid_ > 0) {
            return plat::read_exact(igrid_, row.data(), nc * sizeof(float));
        }
        if (igrid_ == 0) {
            std::copy_n(g_.begin() + static_cast<std::ptrdiff_t>(ui * nc), nc, row.begin());
        } else if (igrid_ == -1 && edition_ == GeooutEdition::Current) {
            std::copy_n(g_.begin() + static_cast<std::ptrdiff_t>((nr - 1 - ui) * nc), nc, row.begin());
        } else {
            // Row index first: the rows are the leading dimension.
            for (std::size_t j = 0; j < nc; ++j) row[j] = g_[j * nr + ui];
        }
        return true;
    }

private:
    int igrid_, nc_, nr_;
    std::span<const float> g_;
    GeooutEdition edition_;
};

// Blanking, back-transform and range scan of one row.
void convert_row(std::span<float> row, int IGLOG, float DVAL, RangeScan& scan) {
    for (float& v : row) {
        if (v == DVAL) {
            v = geosoft::BLANK;
            continue;
        }
        v = back_transform(v, IGLOG);
        if (!std::isnan(v)) scan.add(v);  // a value that is not a number takes no part
    }
}

}  // namespace

std::string geoout_name(const std::string& OUTFIL) {
    const std::size_t nul = OUTFIL.find('\0');
    const bool cut_at_nul = nul != std::string::npos && nul >= 1;
    std::string name = plat::name_to_nul_after_first(OUTFIL);
    if (!cut_at_nul && name.size() <= 1) return "outfile.grd";
    return name;
}

namespace {

// The checks made before anything is written: 0 or the status that stops the
// call.
int check_sources(RowSource& source, bool in_zs, std::span<float> ZS, int NC, int NR) {
    if (const int st = source.prepare(); st != 0) return st;
    if (in_zs && NR > 0 && ZS.size() < static_cast<std::size_t>(NC)) return kGeooutArrayTooSmall;
    return 0;
}

// The grid written through handle FD (an output's temporary, or a file the
// caller holds): header, rows and range. 0 or the status; SCAN receives the
// range of the values written.
int write_grid(int fd, RowSource& source, std::span<float> ZS, bool in_zs, int NC, int NR, float XO, float YO,
               float DELX, float DELY, int IGLOG, int IDIR, float DVAL, RangeScan& scan) {
    // Placeholders at 160 and 164 until the range is known.
    const geosoft::Header header =
        geosoft::system_header(NC, NR, IDIR == 1 ? 1 : -2, DELX, DELY, XO, YO, 1.0E30f, -1.0E30f);
    if (!geosoft::write_header(fd, header)) return kGeooutWriteFailed;

    const auto nc = static_cast<std::size_t>(NC);
    std::vector<float> zwork;
    std::vector<float> filerow;
    if (NR > 0) {
        if (!in_zs) zwork.resize(nc);
        filerow.resize(nc);
    }
    const std::span<float> row = in_zs ? ZS.first(NR > 0 ? nc : 0) : std::span<float>(zwork);
    const auto row_bytes = static_cast<std::int64_t>(nc) * 4;
    for (int i = 0; i < NR; ++i) {
        if (!source.read(i, row)) return kGeooutSpoolFailed;
        convert_row(row, IGLOG, DVAL, scan);
        const std::int64_t slot = IDIR == 1 ? i : NR - 1 - i;
        std::copy(row.begin(), row.end(), filerow.begin());
        geosoft::floats_to_file(filerow);
        if (plat::seek_handle(fd, 512 + slot * row_bytes, plat::Whence::Start) != 512 + slot * row_bytes)
            return kGeooutWriteFailed;
        if (!plat::write_all(fd, filerow.data(), nc * sizeof(float))) return kGeooutWriteFailed;
    }

    // The range, or -1.0E32 twice ("range unknown") when no node holds data.
    std::array<unsigned char, 8> range{};
    geosoft::put_f32(range, 0, scan.lo);
    geosoft::put_f32(range, 4, scan.hi);
    if (plat::seek_handle(fd, geosoft::off::ZMIN, plat::Whence::Start) !=
            static_cast<std::int64_t>(geosoft::off::ZMIN) ||
        !plat::write_all(fd, range.data(), range.size()))
        return kGeooutWriteFailed;
    return 0;
}

}  // namespace

void GEOOUT(int IGRID, const std::string& OUTFIL, std::span<float> ZS, int NC, int NR, std::span<const float> G,
            float XO, float YO, float DELX, float DELY, int IGLOG, int IDIR, float DVAL, float& DATMIN,
            float& DATMAX, int& IERR, GeooutEdition edition, const plat::FinishStep& FINISH) {
    DATMIN = geosoft::BLANK;
    DATMAX = geosoft::BLANK;
    const std::string name = geoout_name(OUTFIL);

    RowSource source(IGRID, NC, NR, G, edition);
    const bool in_zs = edition == GeooutEdition::Ipdgrids;
    IERR = check_sources(source, in_zs, ZS, NC, NR);
    if (IERR != 0) return;

    // Made beside its name and put in place when complete: a failure leaves
    // any earlier grid of that name as it was; an input is never the output.
    plat::OutputFile out;
    if (!out.create(name)) {
        IERR = kGeooutCreateFailed;
        return;
    }
    RangeScan scan;
    IERR = write_grid(out.fd(), source, ZS, in_zs, NC, NR, XO, YO, DELX, DELY, IGLOG, IDIR, DVAL, scan);
    if (IERR == 0 && !out.commit(FINISH)) IERR = kGeooutWriteFailed;
    if (IERR != 0) {
        out.abandon();
        return;
    }
    DATMIN = scan.lo;
    DATMAX = scan.hi;
}

void GEOOUT(int IGRID, int HANDLE, std::span<float> ZS, int NC, int NR, std::span<const float> G, float XO,
            float YO, float DELX, float DELY, int IGLOG, int IDIR, float DVAL, float& DATMIN, float& DATMAX,
            int& IERR, GeooutEdition edition) {
    DATMIN = geosoft::BLANK;
    DATMAX = geosoft::BLANK;
    RowSource source(IGRID, NC, NR, G, edition);
    const bool in_zs = edition == GeooutEdition::Ipdgrids;
    IERR = check_sources(source, in_zs, ZS, NC, NR);
    if (IERR != 0) return;
    if (!plat::restart_handle(HANDLE)) {
        IERR = kGeooutCreateFailed;
        return;
    }
    RangeScan scan;
    IERR = write_grid(HANDLE, source, ZS, in_zs, NC, NR, XO, YO, DELX, DELY, IGLOG, IDIR, DVAL, scan);
    if (IERR != 0) return;
    DATMIN = scan.lo;
    DATMAX = scan.hi;
}

void GEOOUT_ARRAY(int IGRID, std::span<float> /*ZS*/, int NC, int NR, std::span<const float> G, float /*XO*/,
                  float /*YO*/, float /*DELX*/, float /*DELY*/, int IGLOG, int IDIR, float DVAL, float& DATMIN,
                  float& DATMAX, std::span<float> GRID, int& IERR) {
    DATMIN = geosoft::BLANK;
    DATMAX = geosoft::BLANK;
    RowSource source(IGRID, NC, NR, G, GeooutEdition::Current);
    IERR = source.prepare();
    if (IERR != 0) return;
    const auto nc = static_cast<std::size_t>(NC);
    if (GRID.size() < nc * static_cast<std::size_t>(NR)) {
        IERR = kGeooutArrayTooSmall;
        return;
    }
    std::vector<float> zwork(NR > 0 ? nc : 0);
    RangeScan scan;
    for (int i = 0; i < NR; ++i) {
        if (!source.read(i, zwork)) {
            IERR = kGeooutSpoolFailed;
            return;
        }
        convert_row(zwork, IGLOG, DVAL, scan);
        const std::size_t column = IDIR == 1 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(NR - 1 - i);
        std::copy(zwork.begin(), zwork.end(), GRID.begin() + static_cast<std::ptrdiff_t>(column * nc));
    }
    DATMIN = scan.lo;
    DATMAX = scan.hi;
    IERR = 0;
}
