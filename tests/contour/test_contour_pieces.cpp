// Crossing positions, slope values, the line writer's chunks and the join
// pass, against closed forms and hand-built pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contour/controot.hpp"
#include "contour/contwrt.hpp"
#include "contour/spool.hpp"

using contour::CntPoint;

namespace {

// Collects the lines written.
struct Lines : contour::LineSink {
    struct Line {
        std::int32_t pieces;
        std::vector<CntPoint> points;
        std::string label;
    };
    std::vector<Line> lines;
    void line(std::int32_t pieces, std::span<const CntPoint> points, std::string_view label) override {
        lines.push_back({pieces, {points.begin(), points.end()}, std::string(label)});
    }
};

const std::string LABEL = "   10.0000";

std::vector<CntPoint> run_of(float x0, int n, float y = 0.0f) {
    std::vector<CntPoint> v;
    for (int i = 0; i < n; ++i) v.push_back({x0 + static_cast<float>(i), y, 100.0f + x0 + static_cast<float>(i)});
    return v;
}

}  // namespace

TEST(ContRoot, ExactCasesAndSameSigns) {
    struct Case {
        float vm1, v0, v1, v2, eps, t;
    } cases[] = {
        {-2.0f, 1e-7f, 3.0f, 4.0f, 1e-6f, 0.0f},   // v0 within EPS: crossing on the first node
        {-2.0f, -1.0f, 5e-7f, 4.0f, 1e-6f, 1.0f},  // v1 within EPS: on the second node
        {-2.0f, 1.0f, 2.0f, 4.0f, 1e-6f, 0.0f},    // no sign change
        {-3.0f, -1.0f, 1.0f, 3.0f, 1e-6f, 0.5f},   // straight line through 0 at the middle
        {-4.0f, -1.0f, 2.0f, 5.0f, 1e-6f, 1.0f / 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contour::CONTROOT(c.vm1, c.v0, c.v1, c.v2, 0.0f, c.eps), c.t, 1e-6f) << c.v0 << " " << c.v1;
}

TEST(ContRoot, QuadraticValuesGiveTheParabolaRoot) {
    // f(x) = x^2 - a at x = -1, 0, 1, 2: the cubic reproduces a parabola, so
    // the crossing is sqrt(a), up to the halving and secant steps.
    for (const double a : {0.05, 0.2, 0.5, 0.8}) {
        auto f = [&](double x) { return static_cast<float>(x * x - a); };
        // Five halvings and a secant step leave at most 1e-3; the straight
        // line between the nodes would give a, far from sqrt(a).
        EXPECT_NEAR(contour::CONTROOT(f(-1), f(0), f(1), f(2), 0.0f, 1e-7f), std::sqrt(a), 1e-3) << a;
    }
}

TEST(ContRoot, ReferenceLevelIsSubtracted) {
    EXPECT_NEAR(contour::CONTROOT(7.0f, 9.0f, 11.0f, 13.0f, 10.0f, 1e-6f), 0.5f, 1e-6f);
}

TEST(CellDev, PlaneGivesItsGradientWhenSpacingsAreEqual) {
    // z = a x + b y on nodes DX apart; grid rows run down (y decreases).
    const float DX = 2.5f, a = 0.3f, b = -0.4f;
    auto z = [&](float col, float row) { return a * col * DX + b * -(row * DX); };
    const int c = 4, r = 7;
    const contour::CellCorners k{z(c, r), z(c + 1, r), z(c, r + 1), z(c + 1, r + 1)};
    const float grad = std::hypot(a, b);
    // Any chord along the contour direction (perpendicular to the gradient
    // in node units) gives the gradient's magnitude.
    const float zu = a * DX, zv = -b * DX;  // per node along F and along G
    const float F0 = 4.2f, G0 = 7.1f;
    const float F1 = F0 + zv * 0.5f, G1 = G0 - zu * 0.5f;
    EXPECT_NEAR(contour::CNTCELLDEV(k, c, r, F0, G0, F1, G1, DX, DX), grad, 1e-5f);
}

TEST(ContWrt, LongLinesGoOutInChunksSharingTheirJunction) {
    struct Case {
        int n;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {960, {960}},
        {961, {860, 102}},
        {1100, {860, 241}},
        {2000, {860, 860, 282}},
    };
    for (const Case& c : cases) {
        Lines out;
        std::vector<CntPoint> pts = run_of(0.0f, c.n);
        contour::CONTWRT(out, pts, 7, LABEL);
        ASSERT_EQ(out.lines.size(), c.sizes.size()) << c.n;
        float expect_x = 0.0f;
        for (std::size_t i = 0; i < out.lines.size(); ++i) {
            const auto& l = out.lines[i];
            EXPECT_EQ(l.points.size(), c.sizes[i]) << c.n;
            EXPECT_EQ(l.points.front().x, expect_x) << "chunk starts on the previous chunk's last point";
            EXPECT_EQ(l.points[0].w, l.points[1].w) << "first point carries its first segment's slope";
            EXPECT_EQ(l.points.back().w, 100.0f + l.points.back().x);
            EXPECT_EQ(l.pieces, 7);
            EXPECT_EQ(l.label, LABEL);
            expect_x = l.points.back().x;
        }
        EXPECT_EQ(expect_x, static_cast<float>(c.n - 1)) << "every point written";
        EXPECT_EQ(pts[0].w, 100.0f) << "the caller's points are left as they were";
    }
}

TEST(ContWrt, ShortClosedLinesAndBlankLabelsWriteNothing) {
    auto ring = [](int n) {
        std::vector<CntPoint> v;
        for (int i = 0; i < n - 1; ++i) v.push_back({std::cos(i * 1.0f), std::sin(i * 1.0f), 1.0f});
        v.push_back(v.front());
        return v;
    };
    struct Case {
        std::vector<CntPoint> pts;
        std::string label;
        std::size_t written;
    } cases[] = {
        {ring(4), LABEL, 0},
        {ring(5), LABEL, 1},
        {{{1.0f, 2.0f, 3.0f}}, LABEL, 0},  // one point counts as closed
        {run_of(0.0f, 2), LABEL, 1},       // open: two points are a line
        {run_of(0.0f, 5), "          ", 0},
    };
    for (Case& c : cases) {
        Lines out;
        contour::CONTWRT(out, c.pts, 1, c.label);
        EXPECT_EQ(out.lines.size(), c.written) << c.pts.size();
    }
}

namespace {

// A piece from (x0, y) to (x1, y) with N points; w = 10 * point number.
std::vector<CntPoint> piece(float x0, float x1, int n, float y) {
    std::vector<CntPoint> v;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n - 1);
        v.push_back({x, y, 10.0f * static_cast<float>(i)});
    }
    return v;
}

}  // namespace

TEST(Join, PiecesSharingAnEndBecomeOneLineFromTheOpenEnd) {
    Lines out;
    contour::PieceSpool spool(out);
    spool.start_level(LABEL);
    const auto a = contour::edge_id(3, 5), b = contour::edge_id(4, 5);
    // Registered out of line order, the middle piece reversed.
    spool.CONTEND(piece(2, 3, 3, 0), b, 0);   // piece 0: ends open
    spool.CONTEND(piece(1, 0, 2, 0), a, 0);   // piece 1: from a to the open start... reversed later
    spool.CONTEND(piece(2, 1, 4, 0), b, a);   // piece 2: b -> a
    spool.CONTJOIN();
    ASSERT_EQ(out.lines.size(), 1u);
    const auto& p = out.lines[0].points;
    // The walk starts at the first open end in the index (piece 0's end),
    // reads piece 0 reversed, then piece 2 forward, then piece 1 forward.
    std::vector<float> xs;
    for (const auto& q : p) xs.push_back(q.x);
    EXPECT_EQ(xs, (std::vector<float>{3.0f, 2.5f, 2.0f, 2.0f - 1.0f / 3, 2.0f - 2.0f / 3, 1.0f, 0.0f}));
    // Reversed piece 0: the slope of the segment ending at each point in
    // line order; the first point takes the second's.
    EXPECT_EQ(p[0].w, 20.0f);
    EXPECT_EQ(p[1].w, 20.0f);
    EXPECT_EQ(p[2].w, 10.0f);
    EXPECT_EQ(p[3].w, 10.0f);  // forward piece 2 keeps its own
    EXPECT_EQ(p[6].w, 10.0f);
    EXPECT_EQ(out.lines[0].pieces, 3);
}

TEST(Join, RingOverSeveralRowsClosesOnItselfAndStartsAtItsSmallestEnd) {
    Lines out;
    contour::PieceSpool spool(out);
    spool.start_level(LABEL);
    const auto top = contour::edge_id(2, 4), bottom = contour::edge_id(3, 4), right = contour::edge_id(3, 6);
    const auto top_r = contour::edge_id(2, 6);
    spool.CONTEND(std::vector<CntPoint>{{4, 2, 0}, {5, 1.5f, 1}, {6, 2, 2}}, top, top_r);
    spool.CONTEND(std::vector<CntPoint>{{6, 2, 0}, {6.5f, 2.5f, 1}, {6, 3, 2}}, top_r, right);
    spool.CONTEND(std::vector<CntPoint>{{6, 3, 0}, {5, 3.5f, 1}, {4, 3, 2}}, right, bottom);
    spool.CONTEND(std::vector<CntPoint>{{4, 3, 0}, {3.5f, 2.5f, 1}, {4, 2, 2}}, bottom, top);
    spool.CONTJOIN();
    ASSERT_EQ(out.lines.size(), 1u);
    const auto& p = out.lines[0].points;
    EXPECT_EQ(p.size(), 9u);  // 3 + 2 + 2 + 2 points, shared ones once
    EXPECT_EQ(p.front().x, p.back().x);
    EXPECT_EQ(p.front().y, p.back().y);
    EXPECT_EQ(p[1].x, 5.0f) << "starts from the smallest identifier, along its piece";
}

TEST(Join, LinesStopNear960PointsAndTheNextLineStartsAtTheJunction) {
    Lines out;
    contour::PieceSpool spool(out);
    spool.start_level(LABEL);
    // 40 pieces of 50 points in a chain from an open end.
    const int n = 40;
    for (int k = 0; k < n; ++k) {
        const auto s = k == 0 ? 0 : contour::edge_id(k, 1);
        const auto e = k == n - 1 ? 0 : contour::edge_id(k + 1, 1);
        spool.CONTEND(piece(49.0f * k, 49.0f * (k + 1), 50, 0), s, e);
    }
    spool.CONTJOIN();
    ASSERT_GE(out.lines.size(), 2u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        const auto& l = out.lines[i].points;
        EXPECT_LE(l.size(), 960u);
        if (i + 1 < out.lines.size()) {
            EXPECT_GT(l.size() + 50, 960u) << "a line ends once another piece would pass 960 points";
        }
        total += l.size();
    }
    // Every line after the first begins at a point the previous lines hold.
    EXPECT_EQ(total, 49u * n + 1 + (out.lines.size() - 1));
}

TEST(Join, FlushesEveryFiftyLinesInWalkOrder) {
    Lines out;
    contour::PieceSpool spool(out);
    spool.start_level(LABEL);
    for (int k = 0; k < 120; ++k) spool.CONTEND(piece(0, 1, 2, static_cast<float>(k)), 0, contour::edge_id(k + 1, 1));
    spool.CONTJOIN();
    ASSERT_EQ(out.lines.size(), 120u);
    for (int k = 0; k < 120; ++k) EXPECT_EQ(out.lines[k].points[0].y, static_cast<float>(k));
}

TEST(Join, AFullEndTableForcesAPassAndSplitsLinesAcrossIt) {
    Lines out;
    contour::PieceSpool spool(out);
    spool.start_level(LABEL);
    // A chain of 2-point pieces longer than the end table holds.
    const int n = 16400;
    for (int k = 0; k < n; ++k) {
        const auto s = k == 0 ? 0 : contour::edge_id(k, 1);
        const auto e = k == n - 1 ? 0 : contour::edge_id(k + 1, 1);
        spool.CONTEND(piece(static_cast<float>(k), static_cast<float>(k + 1), 2, 0), s, e);
    }
    EXPECT_EQ(spool.join_passes(), 1);
    EXPECT_EQ(spool.entries(), 2u * (n - 16383));
    const std::size_t before = out.lines.size();
    EXPECT_GT(before, 0u);
    EXPECT_EQ(out.lines.back().pieces, 16383) << "records carry the pieces spooled so far";
    spool.CONTJOIN();
    EXPECT_EQ(spool.pieces_spooled(), n);
    // The last pieces join again only among themselves.
    std::size_t points = 0;
    for (std::size_t i = before; i < out.lines.size(); ++i) points += out.lines[i].points.size();
    EXPECT_EQ(points, static_cast<std::size_t>(n - 16383 + 1));
}
