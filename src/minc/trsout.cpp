#include "minc/trsout.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/georot.hpp"
#include "minc/rangescan.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "textio/real2char.hpp"

#include <fcntl.h>

namespace {

constexpr float kBlankAtOrBelow = -1.0E30f;

bool blank(float v) { return !(v > kBlankAtOrBelow); }

// The first n characters of REAL2CHAR's field of width 14 with 4 decimals.
std::string range_field(float v, std::size_t n) {
    std::string field;
    REAL2CHAR(v, 14, 4, field);
    field.resize(14, ' ');
    return field.substr(0, n);
}

// A header of an earlier call that this call's rows can extend: 4-byte
// values, NX columns, and exactly its rows after it.
bool extendable(plat::ByteFile& f, int NX, geosoft::Header& h) {
    const std::int64_t size = f.size();
    if (size < 512 || !geosoft::read_header(f.fd(), h)) return false;
    return h.element_size == 4 && h.line_length == NX && h.line_count >= 0 &&
           size - 512 == static_cast<std::int64_t>(h.line_length) * h.line_count * 4;
}

}  // namespace

std::string trsout_name(const std::string& FILOUT, TrsoutEdition edition) {
    if (edition == TrsoutEdition::Meshexport)
        return plat::name_to_nul_or_blank(std::string_view(FILOUT).substr(0, 256));
    return plat::name_to_nul(FILOUT);
}

void TRSOUT(const std::string& FILOUT, int LGRSFL, int INDFLT, int IMODE, int IHDR, int IDIR, int RESTDET,
            std::span<const float> VIEW, float DX, float DY, float ZNULL, int LUDOUT, int NX, int NY, int NPX, int NPY,
            int IEXTR, int JEXTR, float ZCOEFF, float XCOEFF, float YCOEFF, float& DATMIN, float& DATMAX, int ILOGF,
            int& IERR, TrsoutEdition edition) {
    if (VIEW.size() < 3) {
        IERR = kGeoArrayTooSmall;
        return;
    }
    const bool trend = RESTDET == 1 && INDFLT != 112;
    // The window must lie inside the raw rows.
    if (NX < 0 || NY < 0 || IEXTR < 0 || JEXTR < 0 || NPX < 0 || NPY < 0 ||
        static_cast<std::int64_t>(IEXTR) + NX > NPX || static_cast<std::int64_t>(JEXTR) + NY > NPY ||
        (trend && !(std::isfinite(ZCOEFF) && std::isfinite(XCOEFF) && std::isfinite(YCOEFF)))) {
        IERR = kGeoBadGeometry;
        return;
    }
    const std::string name = trsout_name(FILOUT, edition);
    if (name.empty()) {
        IERR = kGeoCreateFailed;
        return;
    }

    // Create, or open an existing file to append to. A new file is made as
    // an output (beside its name, in place when complete); a file extended
    // in place must not be an input of the run and is never opened through
    // a symbolic link.
    const bool append = IHDR != 0;
    // A look that cannot tell whether a file stands there, or whether it is
    // an input, fails the file: it is neither made anew nor extended.
    const plat::Look there = append ? plat::file_at(name) : plat::Look::No;
    if (there == plat::Look::CannotTell) {
        IERR = kGeoCreateFailed;
        return;
    }
    const bool existed = there == plat::Look::Yes;
    plat::OutputFile made;
    plat::ByteFile kept;
    if (existed) {
        if (plat::is_input(name) == plat::Look::No) {
            int fd;
            do { fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
            if (fd >= 0) kept = plat::ByteFile(fd);
        }
        if (!kept.is_open()) {
            IERR = kGeoCreateFailed;
            return;
        }
    } else if (!made.create(name)) {
        IERR = kGeoCreateFailed;
        return;
    }
    const int out_fd = existed ? kept.fd() : made.fd();
    auto seek = [&](std::int64_t at, plat::Whence w = plat::Whence::Start) {
        return existed ? kept.seek(at, w) : made.seek(at, w);
    };
    auto write = [&](const void* p, std::size_t n) { return existed ? kept.write_all(p, n) : made.write_all(p, n); };
    // Nothing of a file this call made stays after a failure; one it extends
    // keeps its earlier content (and whatever rows of this call reached it).
    auto fail = [&](int status) {
        made.abandon();
        kept.close();
        IERR = status;
    };
    geosoft::Header old;
    const bool extend = existed && extendable(kept, NX, old);
    if (existed && seek(0, plat::Whence::End) < 0) return fail(kGeoWriteFailed);

    DATMIN = ZNULL;
    DATMAX = ZNULL;
    if (!append) {
        geosoft::Header h = geosoft::system_header(NX, NY, IDIR == 1 ? 1 : -2, DX, DY, VIEW[0], VIEW[2], ZNULL, ZNULL);
        h.median = ZNULL;
        h.mean = ZNULL;
        h.variance = ZNULL;
        if (!geosoft::write_header(out_fd, h) || seek(512) != 512) return fail(kGeoWriteFailed);
    }

    // The range of the values written, from the first one; 1.0E7 and -1.0E7
    // when none is.
    RangeScan scan{false, 1.0E7f, -1.0E7f};
    const auto npx = static_cast<std::size_t>(NPX), nx = static_cast<std::size_t>(NX);
    const auto ie = static_cast<std::size_t>(IEXTR);
    std::vector<float> ref(npx), raw(npx), row(nx);
    const bool keep_blanks = IMODE < 0;
    if (keep_blanks && NY > 0 && plat::seek_handle(LGRSFL, 512, plat::Whence::Start) != 512)
        return fail(kGeoReadFailed);
    for (int I = 1; I <= NY; ++I) {
        if (keep_blanks) {
            if (!plat::read_exact(LGRSFL, ref.data() + ie, nx * 4)) return fail(kGeoReadFailed);
            geosoft::floats_from_file(std::span<float>(ref).subspan(ie, nx));
        }
        const std::int64_t at = (static_cast<std::int64_t>(JEXTR) + I - 1) * NPX * 4;
        if (plat::seek_handle(LUDOUT, at, plat::Whence::Start) != at || !plat::read_exact(LUDOUT, raw.data(), npx * 4))
            return fail(kGeoReadFailed);
        geosoft::floats_from_file(raw);
        for (int J = 1; J <= NX; ++J) {
            const std::size_t k = ie + static_cast<std::size_t>(J - 1);
            float v = ref[k];
            if (!(keep_blanks && blank(v))) {
                v = raw[k];
                if (trend) {
                    const float x = static_cast<float>(J - 1) * DX, y = static_cast<float>(I - 1) * DY;
                    v = v + ZCOEFF + XCOEFF * x + YCOEFF * y;
                }
                if (!blank(v)) scan.add(v);
            }
            row[static_cast<std::size_t>(J - 1)] = v;
        }
        geosoft::floats_to_file(row);
        if (!write(row.data(), nx * 4)) return fail(kGeoWriteFailed);
    }
    const float lo = scan.lo, hi = scan.hi;
    DATMIN = lo;
    DATMAX = hi;

    // The range of a new grid; the rows and range of a grid being extended.
    std::array<unsigned char, 8> range{};
    if (!append || extend) {
        float rlo = lo, rhi = hi;
        if (extend) {
            const float olo = old.zmin(), ohi = old.zmax();
            if (olo <= ohi && scan.any) {
                rlo = std::min(olo, lo);
                rhi = std::max(ohi, hi);
            } else if (olo <= ohi) {
                rlo = olo;
                rhi = ohi;
            }
            if (static_cast<std::int64_t>(old.line_count) + NY > 2147483647) return fail(kGeoWriteFailed);
            std::array<unsigned char, 4> rows{};
            geosoft::put_i32(rows, 0, old.line_count + NY);
            if (seek(geosoft::off::NV) != static_cast<std::int64_t>(geosoft::off::NV) ||
                !write(rows.data(), rows.size()))
                return fail(kGeoWriteFailed);
        }
        geosoft::put_f32(range, 0, rlo);
        geosoft::put_f32(range, 4, rhi);
        if (seek(geosoft::off::ZMIN) != static_cast<std::int64_t>(geosoft::off::ZMIN) ||
            !write(range.data(), range.size()))
            return fail(kGeoWriteFailed);
    }
    if (existed ? !kept.close() : !made.commit()) {
        IERR = kGeoWriteFailed;
        return;
    }
    IERR = 0;
    if (!append && ILOGF > 0) {
        const std::string line = "Transformed range : " + range_field(lo, 14) + "   " + range_field(hi, 12) + "\r\n";
        if (!plat::write_all(ILOGF, line.data(), line.size())) IERR = kGeoWriteFailed;
    }
}
