// Topography profiles, model files and the marking of air cells.
#include <new>
#include <span>

#include "mesh/mesh.hpp"
#include "platform/blanks.hpp"
#include "platform/textfile.hpp"
#include "textio/freeformat.hpp"

namespace mesh {

namespace {

const std::string TOPO_READ_ERROR = textio::free_line({" error reading topo mesh data file "});

plat::Failure topo_error(const std::string& detail) { return plat::error({TOPO_READ_ERROR, detail}); }

// A value that cannot be decoded, or a file that ends where one must stand:
// the message, then the file and line on standard error.
plat::Failure topo_unreadable(const plat::TextReader& in, textio::ReadStatus st, const std::string& why,
                        const std::string& what) {
    // Only an end of file gets the file and line here; a decode error already carries them in the
    // decoder's why.
    if (st == textio::ReadStatus::Eof)
        return plat::runtime({TOPO_READ_ERROR, in.path() + ", line " + std::to_string(in.line_number()) +
                                             ": the file ends before " + what});
    return plat::runtime({TOPO_READ_ERROR, why + " (" + what + ")"});
}

}  // namespace

plat::Failed read_topo(const std::string& path, const TopoSettings& s, Topo& t) {
    // The profile is cleared first and NTOPO is set only once every point and the trailing lines
    // have passed, so a failed read leaves NTOPO at 0.
    t = Topo{};
    plat::TextReader in;
    if (!in.open(path)) return topo_error(" cannot open " + path);
    std::string why;
    int n = 0;
    if (const textio::ReadStatus st = textio::read_free(in, {n, t.ZTOP}, &why); st != textio::ReadStatus::Ok)
        return topo_unreadable(in, st, why, "the point count and the top elevation");
    if (n < s.min_points)
        return topo_error(" " + path + ": " + std::to_string(n) + " topo points given, at least " +
                          std::to_string(s.min_points) + " needed");
    for (int k = 1; k <= n; ++k) {
        float x = 0.0f, z = 0.0f;
        if (const textio::ReadStatus st = textio::read_free(in, {x, z}, &why); st != textio::ReadStatus::Ok)
            return topo_unreadable(in, st, why, "point " + std::to_string(k) + " of " + std::to_string(n));
        // Each x is compared with the one stored before it, so x values 0, 10, 10 are refused at
        // the third point, on the line just read.
        if (s.increasing && k > 1 && !(x > t.XT.back()))
            return topo_error(" " + path + ", line " + std::to_string(in.line_number()) +
                              ": topo x values must increase");
        t.XT.push_back(x);
        t.ZT.push_back(z);
    }
    if (plat::Failed r = nothing_after(in, TOPO_READ_ERROR, std::to_string(n) + " topo points")) return r;
    t.NTOPO = n;
    return std::nullopt;
}

std::vector<float> topo_at_nodes(const Topo& t, const Mesh& m) {
    const int nxn = m.NXN();
    const int n = t.NTOPO;
    std::vector<float> topx(static_cast<std::size_t>(nxn), 0.0f);
    if (n < 1) return topx;
    auto xt = [&](int k) { return t.XT[static_cast<std::size_t>(k - 1)]; };
    auto zt = [&](int k) { return t.ZT[static_cast<std::size_t>(k - 1)]; };
    auto out = [&](int i) -> float& { return topx[static_cast<std::size_t>(i - 1)]; };

    // The profile is used as it stands only when it has one point per x node and every x equals
    // its node exactly, as a float comparison.
    bool on_nodes = n == nxn;
    for (int k = 1; on_nodes && k <= n; ++k) on_nodes = xt(k) == m.xn(k);
    if (on_nodes) {
        for (int k = 1; k <= n; ++k) out(k) = zt(k);
        return topx;
    }
    int i = 1;
    // Nodes at or left of the first point take its elevation.
    for (; i <= nxn && m.xn(i) <= xt(1); ++i) out(i) = zt(1);
    int j = 1;
    for (; i <= nxn; ++i) {
        const float x = m.xn(i);
        if (x >= xt(n)) {
            out(i) = zt(n);
            continue;
        }
        while (x > xt(j + 1)) ++j;
        // Linear interpolation: with points (0, 10) and (100, 20), a node at x = 25 gets 10 + 25 *
        // 10 / 100 = 12.5.
        out(i) = zt(j) + (x - xt(j)) * (zt(j + 1) - zt(j)) / (xt(j + 1) - xt(j));
    }
    return topx;
}

namespace {

const std::string MODEL_READ_ERROR = textio::free_line({" error reading mesh data file "});

// A model file's read failure as the run ends on it: the message, then what
// failed (with the line the file ends after, when it ended).
plat::Failure unread(textio::ReadStatus st, const std::string& why, const plat::TextReader& in) {
    std::string where = why;
    if (st == textio::ReadStatus::Eof) where += " (after line " + std::to_string(in.line_number()) + ")";
    return plat::runtime(std::vector<std::string>{MODEL_READ_ERROR, where});
}

}  // namespace

plat::Failed read_model_counts(plat::TextReader& in, int& nx, int& nz) {
    std::string why;
    const textio::ReadStatus st = textio::read_free(in, {nx, nz}, &why);
    if (st != textio::ReadStatus::Ok) return unread(st, why, in);
    return std::nullopt;
}

plat::Failed read_model_rows(plat::TextReader& in, Model& m) {
    const std::string counted = std::to_string(m.nz) + " rows of " + std::to_string(m.nx);
    // Counts below 1 mean no cells, so no row is read; only the lines after the counts are
    // checked.
    if (m.nx < 1 || m.nz < 1) {
        m.v.clear();
        return nothing_after(in, MODEL_READ_ERROR, counted);
    }
    try {
        m.v.assign(static_cast<std::size_t>(m.nx) * static_cast<std::size_t>(m.nz), 0.0f);
    } catch (const std::bad_alloc&) {
        return plat::error({textio::free_line({MESH_TOO_LARGE})});
    }
    for (int j = 1; j <= m.nz; ++j) {
        // Row j starts at index (j - 1) * nx of v, so the span lets one free-format read fill nx
        // values in place; each read starts a new record, so each row begins on a new line.
        std::span<float> row(&m(1, j), static_cast<std::size_t>(m.nx));
        std::string why;
        const textio::ReadStatus st = textio::read_free(in, {row}, &why);
        if (st != textio::ReadStatus::Ok) return unread(st, why, in);
    }
    return nothing_after(in, MODEL_READ_ERROR, counted);
}

float air_value(const Model& model, const Mesh& m, const std::vector<float>& topx, float ztop) {
    // Elevation of the bottom of the top cell: with ztop 100 and zn(2) = 5, it is 95. zn(2) throws
    // std::out_of_range on a mesh of fewer than two depth nodes.
    const float top_cell_bottom = ztop - m.zn(2);
    // A column counts as air when the ground at its left node lies below that bottom; the first
    // such column's top value is returned.
    for (int i = 1; i <= m.NXN() - 1; ++i)
        if (top_cell_bottom > topx[static_cast<std::size_t>(i - 1)]) return model(i, 1);
    return AIR;
}

float air_threshold(const Model& model, const Mesh& m, const Topo* topo, float start) {
    // Without a topography there is no air to find, so only values above 1.0E-8 stay data.
    if (!topo) return 1.0E-8f;
    const int n = topo->NTOPO;
    if (n < 1) return start;
    auto xt = [&](int k) { return topo->XT[static_cast<std::size_t>(k - 1)]; };
    const float top_cell_bottom = topo->ZTOP - m.zn(2);
    for (int i = 1; i <= m.NXN() - 1; ++i) {
        const float xc = (m.xn(i) + m.xn(i + 1)) * 0.5f;
        int p = 1;
        if (xc <= xt(1)) {
            p = 1;
        } else if (xc >= xt(n)) {
            p = n;
        } else {
            p = 2;
            while (xt(p) < xc) ++p;
        }
        if (top_cell_bottom > topo->ZT[static_cast<std::size_t>(p - 1)]) return model(i, 1);
    }
    return start;
}

namespace {

void tally(Scan& s, float v) {
    ++s.NDATA;
    // VMIN and VMAX start at 1.0E6 and -1.0E6, so when no cell is tallied they keep those values.
    if (v < s.VMIN) s.VMIN = v;
    if (v > s.VMAX) s.VMAX = v;
}

}  // namespace

Scan mark_air(Model& model, float threshold) {
    Scan s;
    for (float& v : model.v) {
        // The test is strict, so a cell equal to the threshold becomes AIR; with 1.0E-8, zero and
        // negative values do.
        if (v > threshold)
            tally(s, v);
        else
            v = AIR;
    }
    return s;
}

Scan count_above(const Model& model, float threshold) {
    Scan s;
    for (float v : model.v)
        if (v > threshold) tally(s, v);
    return s;
}

}  // namespace mesh
