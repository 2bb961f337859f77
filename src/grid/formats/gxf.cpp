// GXF text grid (code 3): keyword lines, each followed by its value line, up
// to "#GRID", and the compressed rows that follow them (plain rows are free
// format fields, read by the grid conversion).
#include "grid/formats/gxf.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "grid/hdrtext.hpp"

namespace {

constexpr std::size_t kLineLength = 512;  // header line buffer
constexpr std::size_t kSkipLine = 256;    // line buffer of the conversion's pass over the header
constexpr std::size_t kRowLine = 80;      // compressed row line buffer
constexpr int kStatusHeader = -2006;

// One base-90 number of W characters, 37 subtracted from every code.
std::int64_t base90(std::string_view token) {
    std::int64_t n = 0;
    for (char c : token) n = n * 90 + (static_cast<unsigned char>(c) - 37);
    return n;
}

enum class Key { Points, Rows, PtSep, RwSep, Rot, Sense, GType, XOr, YOr, ZMin, ZMax, Transf, Dummy, Grid, None };

struct KeyEntry {
    std::string_view prefix;  // the keyword's leading letters, after "#"
    Key key;
    int status;               // status while its value line is read
};

constexpr KeyEntry kKeys[] = {
    {"POINTS", Key::Points, kStatusHeader}, {"ROWS", Key::Rows, kStatusHeader},
    {"PTSEP", Key::PtSep, -2703},           {"RWSEP", Key::RwSep, -2704},
    {"ROT", Key::Rot, -2705},               {"SENSE", Key::Sense, -2706},
    {"GTYPE", Key::GType, -2707},           {"XOR", Key::XOr, -2708},
    {"YOR", Key::YOr, -2709},               {"ZMIN", Key::ZMin, -2710},
    {"ZMAX", Key::ZMax, -2713},             {"TRANSF", Key::Transf, kStatusHeader},
    {"DUMMY", Key::Dummy, -2714},
};

// The keyword of a line, which must begin with "#". The keyword is matched on
// its leading letters ("#PTSEPARATION" is PTSEP), so neither a title nor a
// longer keyword such as "#MAP_DATUM_TRANSFORM" is mistaken for one. The
// contouring program's edition ends the header at any keyword line that
// holds "GRID".
const KeyEntry* match_keyword(std::string_view line, bool isoline, bool& is_grid) {
    is_grid = false;
    if (line.empty() || line.front() != '#') return nullptr;
    const std::string_view word = line.substr(1, line.find(' ') == std::string_view::npos ? std::string_view::npos
                                                                                           : line.find(' ') - 1);
    for (const auto& k : kKeys)
        if (word.substr(0, k.prefix.size()) == k.prefix) return &k;
    if (isoline ? line.find("GRID") != std::string_view::npos : word.substr(0, 4) == "GRID") is_grid = true;
    return nullptr;
}

}  // namespace

template <typename Real>
void read_header_gxf(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    const bool isoline = job.edition == GrdEdition::Isoline;
    RGR(rgr::XMIN) = Real(0);
    RGR(rgr::YMIN) = Real(0);
    RGR(rgr::DX) = Real(1);
    RGR(rgr::DY) = Real(1);
    RGR(rgr::BLANK) = static_cast<Real>(geosoft::BLANK);
    RGR(rgr::BASE) = Real(0);
    RGR(rgr::MULT) = Real(1);
    IGR(igr::ELEMENT) = 0;
    IGR(igr::SCAN_SENSE) = 1;
    bool have_points = false, have_rows = false, have_zmin = false, have_zmax = false;

    std::string line(kLineLength, ' ');
    for (;;) {
        job.IERR = kStatusHeader;
        int nc = 0, iost = 0;
        RDLINE(job.fd, line, nc, iost);
        if (iost < 0) job.IERR = grdfmt::kErrShortFile;  // a read that fails: the file cannot be read
        if (nc == 0 || iost < 0) return;  // no "#GRID" before an empty line or the end of the data
        std::string text = line;
        int n = 0;
        FTRIM(text, n);
        FUPPER(text, n);
        bool is_grid = false;
        const KeyEntry* k = match_keyword(std::string_view(text.data(), static_cast<std::size_t>(n)), isoline, is_grid);
        if (is_grid) break;
        if (n == 0 || text[0] != '#') continue;  // a line of no interest

        // Every keyword takes the line after it as its value, one of another
        // name included, so that no value line is read as a keyword.
        if (k != nullptr) job.IERR = k->status;
        std::string value(kLineLength, ' ');
        RDLINE(job.fd, value, nc, iost);
        if (iost < 0) job.IERR = grdfmt::kErrShortFile;
        if (nc == 0 || iost < 0) return;
        if (k == nullptr) continue;
        const std::string_view v = hdrtext::rtrim(std::string_view(value.data(), static_cast<std::size_t>(nc)));
        auto real = [&] { return static_cast<Real>(hdrtext::to_double(v)); };
        switch (k->key) {
            case Key::Points:
                IGR(igr::NCOLS) = hdrtext::to_int(v);
                have_points = true;
                break;
            case Key::Rows:
                IGR(igr::NROWS) = hdrtext::to_int(v);
                have_rows = true;
                break;
            case Key::PtSep: RGR(rgr::DX) = real(); break;
            case Key::RwSep: RGR(rgr::DY) = real(); break;
            case Key::Rot: RGR(rgr::ROTATION) = real(); break;
            case Key::Sense: IGR(igr::SCAN_SENSE) = hdrtext::to_int(v); break;
            case Key::GType: IGR(igr::ELEMENT) = hdrtext::to_int(v); break;
            case Key::XOr: RGR(rgr::XMIN) = real(); break;
            case Key::YOr: RGR(rgr::YMIN) = real(); break;
            case Key::ZMin:
                RGR(rgr::ZMIN) = real();
                have_zmin = true;
                break;
            case Key::ZMax:
                RGR(rgr::ZMAX) = real();
                have_zmax = true;
                break;
            case Key::Transf: {
                const std::string_view t = hdrtext::trim(v);
                const std::size_t sp = t.find(' ');
                const Real scale = static_cast<Real>(hdrtext::to_double(t.substr(0, sp)));
                const Real offset =
                    sp == std::string_view::npos ? Real(0) : static_cast<Real>(hdrtext::to_double(hdrtext::trim(t.substr(sp))));
                if (!(scale != Real(0)) || !std::isfinite(scale)) return;  // no usable transform
                RGR(rgr::MULT) = Real(1) / scale;
                RGR(rgr::BASE) = offset;
                break;
            }
            case Key::Dummy: RGR(rgr::BLANK) = real(); break;
            case Key::Grid:
            case Key::None: break;
        }
    }

    job.IERR = kStatusHeader;
    if (!have_points || !have_rows || IGR(igr::NCOLS) <= 0 || IGR(igr::NROWS) <= 0) return;
    const int sense = IGR(igr::SCAN_SENSE);
    if (sense == -1 || sense == 2) {  // stored column by column
        std::swap(IGR(igr::NCOLS), IGR(igr::NROWS));
        std::swap(RGR(rgr::DX), RGR(rgr::DY));
    }
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(IGR(igr::NCOLS) - 1) * RGR(rgr::DX);
    RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(IGR(igr::NROWS) - 1) * RGR(rgr::DY);
    // The range is given in stored values; only a range the file gave is converted.
    if (have_zmin) RGR(rgr::ZMIN) = RGR(rgr::ZMIN) / RGR(rgr::MULT) + RGR(rgr::BASE);
    if (have_zmax) RGR(rgr::ZMAX) = RGR(rgr::ZMAX) / RGR(rgr::MULT) + RGR(rgr::BASE);
    RGR(rgr::MEAN) = RGR(rgr::BLANK);
    RGR(rgr::STDDEV) = RGR(rgr::BLANK);
    job.IERR = 0;
}

template void read_header_gxf<float>(HeaderJob<float>&);
template void read_header_gxf<double>(HeaderJob<double>&);

bool grdfmt::gxf_skip_header(int handle) {
    std::string line(kSkipLine, ' ');
    for (;;) {
        int nc = 0, iost = 0;
        RDLINE(handle, line, nc, iost);
        if (iost != 0) return false;
        if (std::string_view(line.data(), static_cast<std::size_t>(nc)).find("GRID") != std::string_view::npos)
            return true;
    }
}

int grdfmt::gxf_compressed_row(int handle, int W, int NVAL, std::vector<std::int64_t>& codes,
                               std::vector<float>& row) {
    int ierr = 0;
    GXFIROW(handle, W, NVAL, codes, ierr);
    if (ierr != 0) return ierr;
    row.resize(codes.size());
    for (std::size_t c = 0; c < row.size(); ++c) row[c] = codes[c] < 0 ? geosoft::BLANK : static_cast<float>(codes[c]);
    return 0;
}

void GXFIROW(int handle, int W, int NVAL, std::vector<std::int64_t>& IROW, int& IERR) {
    IERR = 0;
    IROW.clear();
    if (W < 1 || W > 9 || NVAL < 0) {
        IERR = -1;
        return;
    }
    const auto w = static_cast<std::size_t>(W);
    const std::string repeat(w, '"'), dummy(w, '!');
    std::string line(kRowLine, ' ');
    std::string_view s;
    std::size_t p = 0;
    // The next token of the row, reading further lines as needed.
    auto token = [&](std::string_view& t) -> bool {
        while (p + w > s.size()) {
            int nc = 0;
            do {
                if (!hdrtext::next_line(handle, line, nc)) return false;
            } while (line[0] == '$');
            int used = 0;
            FTAIL(std::string_view(line).substr(0, static_cast<std::size_t>(nc)), used);
            if (used == 0) return false;
            s = std::string_view(line).substr(0, static_cast<std::size_t>(used));
            p = 0;
        }
        t = s.substr(p, w);
        p += w;
        return true;
    };
    auto value = [&](std::string_view t) -> std::int64_t { return t == dummy ? -1 : base90(t); };
    const auto n = static_cast<std::size_t>(NVAL);  // the row grows as values are decoded
    while (IROW.size() < n) {
        std::string_view t;
        if (!token(t)) {
            IERR = -1;
            return;
        }
        if (t == repeat) {
            // Each token is decoded before the next is read: reading may
            // replace the line the token lies in.
            std::string_view count_token, value_token;
            if (!token(count_token)) {
                IERR = -1;
                return;
            }
            const std::int64_t count = base90(count_token);
            if (!token(value_token)) {
                IERR = -1;
                return;
            }
            const std::int64_t v = value(value_token);
            const auto room = static_cast<std::int64_t>(n - IROW.size());
            if (count > 0) IROW.resize(IROW.size() + static_cast<std::size_t>(std::min(count, room)), v);
        } else {
            IROW.push_back(value(t));
        }
    }
}
