#include "mesh/mesh.hpp"

#include <cmath>
#include <new>

#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace mesh {

namespace {

// The messages, as free-format lines.
const std::string MESH_READ_ERROR = textio::free_line({" error reading mesh definition file"});
const std::string TOO_LARGE = textio::free_line({MESH_TOO_LARGE});

// Largest node count of one axis and cell count of a model: a model of 2^28
// cells already takes a gigabyte, and a few bytes of mesh file must not make
// the program build gigabytes of nodes before it finds that out.
constexpr long long MAX_NODES = 1LL << 24;
constexpr long long MAX_CELLS = 1LL << 28;

std::string fmt(std::string_view layout, std::initializer_list<textio::Item> items) {
    const textio::Records r = textio::format(layout, items);
    return r.lines.empty() ? std::string() : r.lines.front();
}

std::string blank_line() { return textio::FreeLine().str(); }

// Reads the records of one mesh file in the program's style.
class RecordReader {
public:
    RecordReader(plat::TextReader& in, RecordStyle style) : in_(in), style_(style) {}

    // One record decoded into the targets; a Failure when it cannot be read.
    plat::Failed read(std::initializer_list<textio::Target> targets) {
        if (style_ == RecordStyle::FreeFormat) {
            std::string why;
            switch (textio::read_free(in_, targets, &why)) {
            case textio::ReadStatus::Ok: ++records_; return std::nullopt;
            case textio::ReadStatus::Eof: return ended();
            case textio::ReadStatus::Error: return plat::runtime({MESH_READ_ERROR, why});
            }
        }
        switch (in_.read_line(last_)) {
        case plat::LineResult::Ok: break;
        case plat::LineResult::Eof: return ended();
        case plat::LineResult::Error:
            return plat::runtime(in_.read_error());
        }
        ++records_;
        last_ = clip(last_);
        if (plat::is_blank(last_)) {
            // One blank line is passed over; a second one is taken as the record.
            const plat::LineResult next = in_.read_line(last_);
            if (next == plat::LineResult::Error) return plat::runtime(in_.read_error());
            if (next == plat::LineResult::Eof) return failed();
            last_ = clip(last_);
        }
        std::string why;
        switch (textio::read_free(last_, targets, &why)) {
        case textio::ReadStatus::Ok: return std::nullopt;
        case textio::ReadStatus::Error: return failed(why);
        case textio::ReadStatus::Eof: break;
        }
        return failed();
    }

private:
    static std::string clip(const std::string& line) {
        std::string s = line.substr(0, 512);
        for (char& c : s)
            if (c == '\t') c = ' ';
        return s;
    }

    // A record that cannot be decoded: the message and the first 60
    // characters of the line last read, then the file and line with the
    // decoder's problem (a value that cannot be read, an empty one) or, for
    // a record of too few values, the record's number.
    plat::Failure failed(const std::string& problem = "") const {
        std::string head = last_.substr(0, 60);
        head.resize(60, ' ');
        return plat::runtime({MESH_READ_ERROR, head,
                              textio::line_problem(in_.path(), in_.line_number(),
                                                   problem.empty() ? "mesh record " + std::to_string(records_) +
                                                                         " cannot be decoded"
                                                                   : problem)});
    }

    // The file ends where a record must stand.
    plat::Failure ended() const {
        return plat::runtime(in_.path() + ": end of file where mesh record " + std::to_string(records_ + 1) +
                       " must stand (after line " + std::to_string(in_.line_number()) + ")");
    }

    plat::TextReader& in_;
    RecordStyle style_;
    std::string last_;
    int records_ = 0;
};

struct Segment {
    float start = 0.0f, end = 0.0f;
    int n = 0;
};

// The segments of one axis, checked as they are read.
plat::Failed read_axis(RecordReader& rr, const MeshSettings& s, const Sink& say, char axis,
                 std::vector<Segment>& segs, long long& nodes) {
    int nseg = 0;
    if (plat::Failed r = rr.read({nseg})) return r;
    if (s.echo_counts) say((textio::FreeLine() << nseg).str());
    // A mesh without segments has no cells to hold a model.
    if (nseg < 1) return plat::error({MESH_READ_ERROR});
    nodes = 1;
    float prev = 0.0f;
    for (int k = 1; k <= nseg; ++k) {
        Segment g;
        if (k == 1) {
            if (plat::Failed r = rr.read({g.start, g.end, g.n})) return r;
        } else {
            g.start = prev;
            if (plat::Failed r = rr.read({g.end, g.n})) return r;
        }
        if (g.n < 1 || !(g.start < g.end))
            return plat::error({fmt("(A,2F10.2,I6)", {std::string(" ") + axis + " mesh incorrectly defined : ", g.start,
                                                 g.end, g.n})});
        nodes += g.n;
        if (nodes > MAX_NODES) return plat::error({TOO_LARGE});
        prev = g.end;
        segs.push_back(g);
    }
    if (s.echo_counts) say((textio::FreeLine() << static_cast<int>(nodes)).str());
    return std::nullopt;
}

// Nodes of one axis: every node the previous one plus its segment's width.
void fill_nodes(const std::vector<Segment>& segs, std::vector<float>& nodes, std::vector<float>& widths) {
    nodes.push_back(segs.front().start);
    for (const Segment& g : segs) {
        const float w = (g.end - g.start) / static_cast<float>(g.n);
        widths.push_back(w);
        for (int c = 0; c < g.n; ++c) nodes.push_back(nodes.back() + w);
    }
}

// Smallest and largest width over segments first .. last (1-based); the
// first segment sets both. Zero when the first segment does not exist.
void core_range(const std::vector<float>& widths, int first, int last, float& lo, float& hi) {
    lo = hi = 0.0f;
    const int n = static_cast<int>(widths.size());
    if (n < first) return;
    lo = hi = widths[static_cast<std::size_t>(first - 1)];
    for (int k = first + 1; k <= std::min(last, n); ++k) {
        const float w = widths[static_cast<std::size_t>(k - 1)];
        if (w < lo) lo = w;
        if (w > hi) hi = w;
    }
}

// Distinct widths in ascending order; a width within 0.1 of one listed is
// not added.
std::vector<float> distinct_widths(const std::vector<float>& widths) {
    std::vector<float> list;
    for (float w : widths) {
        bool near = false;
        for (float e : list)
            if (std::fabs(w - e) < 0.1f) near = true;
        if (near) continue;
        auto at = list.begin();
        while (at != list.end() && *at <= w) ++at;
        list.insert(at, w);
    }
    return list;
}

}  // namespace

plat::Failed nothing_after(plat::TextReader& in, const std::string& heading, const std::string& counted) {
    std::string line;
    for (;;) {
        switch (in.read_line(line)) {
        case plat::LineResult::Eof: return std::nullopt;
        case plat::LineResult::Error: return plat::runtime({heading, in.read_error()});
        case plat::LineResult::Ok: break;
        }
        if (!plat::is_blank(line, plat::BLANK_TAB))
            return plat::runtime(
                {heading, textio::line_problem(in.path(), in.line_number(), "values after the " + counted + " counted")});
    }
}

plat::Failed read_mesh(const std::string& path, const MeshSettings& s, Mesh& m, const Sink& say) {
    plat::TextReader in;
    if (!in.open(path)) return plat::runtime(path + ": cannot open the mesh file");
    RecordReader rr(in, s.style);
    std::vector<Segment> xs, zs;
    long long nx = 0, nz = 0;
    if (plat::Failed r = read_axis(rr, s, say, 'x', xs, nx)) return r;
    if (plat::Failed r = read_axis(rr, s, say, 'z', zs, nz)) return r;
    if (plat::Failed r = nothing_after(in, MESH_READ_ERROR, std::to_string(zs.size()) + " depth segments")) return r;
    in.close();
    if (nx * nz > MAX_CELLS) return plat::error({TOO_LARGE});

    m = Mesh{};
    std::vector<float> wx, wz;
    try {
        m.XN.reserve(static_cast<std::size_t>(nx));
        m.ZN.reserve(static_cast<std::size_t>(nz));
        fill_nodes(xs, m.XN, wx);
        fill_nodes(zs, m.ZN, wz);
    } catch (const std::bad_alloc&) {
        return plat::error({TOO_LARGE});
    }
    m.WPAD = wx.size() >= 3 ? wx[2] : 0.0f;
    core_range(wx, 5, static_cast<int>(wx.size()) - s.x_core_tail, m.XCMIN, m.XCMAX);
    core_range(wz, 1, static_cast<int>(wz.size()) - s.z_core_tail, m.ZCMIN, m.ZCMAX);
    m.depth_widths = distinct_widths(wz);

    if (s.summary) {
        say(blank_line());
        say(fmt("(A,2F10.2)", {" x mesh range : ", m.XN.front(), m.XN.back()}));
        say(fmt("(A,3F10.2)", {" x cell range : ", m.XCMIN, m.XCMAX, 5.0f * m.XCMAX}));
        say((textio::FreeLine() << " number of x cells : " << m.NXN() - 1).str());
        say(blank_line());
        say(fmt("(A,2F10.2)", {" z mesh range : ", m.ZN.front(), m.ZN.back()}));
        say(fmt("(A,2F10.2)", {" z cell range : ", m.ZCMIN, m.ZCMAX}));
        say((textio::FreeLine() << " number of z cells : " << m.NZN() - 1).str());
    }
    return std::nullopt;
}

}  // namespace mesh
