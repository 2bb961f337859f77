// Section window, cell sizes, snapping, the cell walk, the square frame, the
// -P argument and the output name rules of the mesh programs.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "mesh/window.hpp"

namespace {

using mesh::Pads;
using mesh::Window;
using mesh::WindowSettings;

// A mesh from cell widths, one cell per segment.
mesh::Mesh from_widths(float x0, const std::vector<float>& wx, const std::vector<float>& wz, float wpad,
                       float xcmin) {
    // Nodes are running sums of the widths, so n widths give n+1 nodes; the example's x nodes run
    // 0, 100, 120, 130, 135, …, 155, 175, 275, and its depth nodes run 0, 4, 8, 18, 38, 78. Only
    // the first depth width goes into depth_widths, and XCMIN and XCMAX get the same value.
    mesh::Mesh m;
    m.XN = {x0};
    for (float w : wx) m.XN.push_back(m.XN.back() + w);
    m.ZN = {0.0f};
    for (float w : wz) m.ZN.push_back(m.ZN.back() + w);
    m.WPAD = wpad;
    m.XCMIN = m.XCMAX = xcmin;
    m.depth_widths = {wz.front()};
    return m;
}

// The example mesh: x cells 100, 20, 10 (WPAD), 5 x 5, 20, 100; depth cells
// 4, 4, 10 (as thick as WPAD: core), 20, 40.
mesh::Mesh example() {
    return from_widths(0.0f, {100, 20, 10, 5, 5, 5, 5, 5, 20, 100}, {4, 4, 10, 20, 40}, 10.0f, 20.0f);
}

// A console that answers from a list and keeps what it was shown.
struct Script {
    // Answers are taken from the front; once the list runs out, each question gets an empty
    // answer, as if Enter were pressed.
    std::deque<std::string> answers;
    std::string shown;
    mesh::Dialogue dialogue() {
        mesh::Dialogue d;
        // Both lambdas capture this, so the Script must outlive every call made through the
        // returned Dialogue.
        d.say = [this](const std::string& s) { shown += s + "\n"; };
        d.ask = [this](const std::string& q) {
            shown += q;
            std::string a;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            shown += a + "\n";
            return a;
        };
        return d;
    }
};

// A null script means no dialogue: the flag passed on is false, and a local empty Script still
// supplies the Dialogue, living until choose_window returns.
plat::Failed choose(const mesh::Mesh& m, Pads p, Window& w, const WindowSettings& s = WindowSettings::meshslice(),
                    Script* script = nullptr) {
    Script none;
    Script& sc = script ? *script : none;
    return mesh::choose_window(m, p, script != nullptr, s, w, sc.dialogue());
}

TEST(Window, CoreFoundFromTheWidths) {
    Window w;
    ASSERT_FALSE(choose(example(), Pads{}, w));
    // The 10-wide cell counts as x padding; the 10-thick depth cell as core.
    EXPECT_EQ(w.IXL, 4);
    EXPECT_EQ(w.IXR, 9);
    EXPECT_EQ(w.XMIN, 130.0f);
    EXPECT_EQ(w.XMAX, 155.0f);
    EXPECT_EQ(w.IZB, 4);
    EXPECT_EQ(w.ZMIN, 0.0f);
    EXPECT_EQ(w.ZMAX, 18.0f);
    EXPECT_EQ(w.DX, 5.0f);  // 20 / 10 below the floor of 5
    EXPECT_EQ(w.DZ, 5.0f);

    // -P0,0,0: the whole mesh; -P counts of a side given alone are not used.
    ASSERT_FALSE(choose(example(), Pads{0, 0, 0}, w));
    EXPECT_EQ(w.XMIN, 0.0f);
    EXPECT_EQ(w.XMAX, 275.0f);
    EXPECT_EQ(w.ZMAX, 78.0f);
    // Depth count 1 drops one padding cell: six depth nodes minus one gives IZB 5 (ZMAX 38), while
    // the x cells keep the default 4 to 9.
    ASSERT_FALSE(choose(example(), Pads{-1, 2, 1}, w));
    EXPECT_EQ(w.IXL, 4);
    EXPECT_EQ(w.IXR, 9);
    EXPECT_EQ(w.IZB, 5);
}

TEST(Window, CommandLineCellSizes) {
    struct Row {
        const char* name;
        float core;
        WindowSettings s;
        float dx;
    } rows[] = {
        {"meshslice, core 20: floor 5", 20.0f, WindowSettings::meshslice(), 5.0f},
        {"meshslice, core 100", 100.0f, WindowSettings::meshslice(), 10.0f},
        {"meshexport, core 20: no floor", 20.0f, WindowSettings::meshexport(), 2.0f},
    };
    for (const Row& r : rows) {
        mesh::Mesh m = example();
        m.XCMIN = r.core;
        Window w;
        ASSERT_FALSE(choose(m, Pads{}, w, r.s)) << r.name;
        EXPECT_EQ(w.DX, r.dx) << r.name;
        EXPECT_EQ(w.DZ, r.dx) << r.name;
    }
}

TEST(Window, DialogueDefaultsAndAnswers) {
    Script sc;
    // Four empty answers accept every default in brackets; the echoed text shows each question
    // followed by the answer given.
    sc.answers = {"", "", "", ""};
    Window w;
    ASSERT_FALSE(choose(example(), Pads{}, w, WindowSettings::meshslice(), &sc));
    EXPECT_EQ(sc.shown,
              " \n enter desired x range [    130.00,    155.00] : \n"
              " enter desired x cell size [      2.00] : \n"
              " \n enter desired z range [      0.00,     18.00] : \n"
              " enter desired z cell size [      2.00] : \n");
    EXPECT_EQ(w.DX, 2.0f);  // no floor in the dialogue
    EXPECT_EQ(w.DZ, 2.0f);  // half the smallest depth width

    Script typed;
    // The range answers show that a comma or a space separates the two limits, and text after the
    // second limit does not cause a refusal.
    typed.answers = {"100,200 junk", "7.5", "2 30", "3"};
    ASSERT_FALSE(choose(example(), Pads{}, w, WindowSettings::meshexport(), &typed));
    EXPECT_EQ(w.XMIN, 100.0f);
    EXPECT_EQ(w.XMAX, 200.0f);
    EXPECT_EQ(w.DX, 7.5f);
    EXPECT_EQ(w.ZMIN, 2.0f);
    EXPECT_EQ(w.ZMAX, 30.0f);
    EXPECT_EQ(w.DZ, 3.0f);
    // The default window still bounds the cells.
    EXPECT_EQ(w.IXL, 4);
    EXPECT_EQ(w.IXR, 9);
}

TEST(Window, Refusals) {
    const mesh::Mesh ex = example();
    // Every x width equals WPAD here, so no x cell counts as core; deep_padding has an x core (the
    // 5) but depth cells of 40, and few_segments has XCMIN 0, so meshexport, having no floor,
    // derives a cell size of 0.
    const mesh::Mesh all_padding = from_widths(0.0f, {10, 10, 10, 10}, {4, 4}, 10.0f, 10.0f);
    const mesh::Mesh deep_padding = from_widths(0.0f, {20, 20, 10, 5, 20}, {40, 40}, 10.0f, 5.0f);
    const mesh::Mesh few_segments = from_widths(0.0f, {20, 20, 10, 5, 20}, {4, 4}, 10.0f, 0.0f);
    struct Row {
        const char* name;
        const mesh::Mesh* m;
        Pads p;
        std::vector<std::string> answers;  // dialogue when not empty
        WindowSettings s;
        std::string message;
    } rows[] = {
        {"every x cell padding", &all_padding, Pads{}, {}, WindowSettings::meshslice(),
         "  error decoding x limits "},
        {"every depth cell padding", &deep_padding, Pads{}, {}, WindowSettings::meshslice(),
         "  error decoding z limits "},
        {"x range reversed", &ex, Pads{}, {"500 100"}, WindowSettings::meshslice(), "  range selected is invalid"},
        {"x range beside the mesh", &ex, Pads{}, {"300 400"}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"x range of one number", &ex, Pads{}, {"100"}, WindowSettings::meshslice(), "  error decoding limits "},
        {"x cell size not a number", &ex, Pads{}, {"", "x"}, WindowSettings::meshslice(),
         "  error decoding cell size "},
        {"x cell size zero", &ex, Pads{}, {"", "0"}, WindowSettings::meshslice(), "  error decoding cell size "},
        {"z range empty", &ex, Pads{}, {"", "", "5 5"}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"z cell size negative", &ex, Pads{}, {"", "", "", "-1"}, WindowSettings::meshslice(),
         "  error decoding cell size "},
        {"zero default cell size of a mesh without a core range", &few_segments, Pads{}, {},
         WindowSettings::meshexport(), "  error decoding cell size "},
        {"-P leaving no x cell", &ex, Pads{5, 5, 0}, {}, WindowSettings::meshslice(), "  range selected is invalid"},
        {"-P beyond the x nodes", &ex, Pads{20, 0, 0}, {}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"-P leaving no depth cell", &ex, Pads{0, 0, 5}, {}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"-P beyond the depth nodes", &ex, Pads{0, 0, 9}, {}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        // The largest counts are refused as any other count that leaves no
        // cell (the first node is a count past the left padding).
        {"-P largest left count", &ex, Pads{INT_MAX, 0, 0}, {}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"-P largest right count", &ex, Pads{0, INT_MAX, 0}, {}, WindowSettings::meshslice(),
         "  range selected is invalid"},
        {"-P largest depth count", &ex, Pads{0, 0, INT_MAX}, {}, WindowSettings::meshexport(),
         "  range selected is invalid"},
        {"-P largest counts", &ex, Pads{INT_MAX, INT_MAX, INT_MAX}, {}, WindowSettings::meshexport(),
         "  range selected is invalid"},
    };
    for (const Row& r : rows) {
        Window w;
        Script sc;
        sc.answers.assign(r.answers.begin(), r.answers.end());
        // A row with answers runs the dialogue; a row without runs from the command-line pads
        // alone.
        plat::Failed f = choose(*r.m, r.p, w, r.s, r.answers.empty() ? nullptr : &sc);
        ASSERT_TRUE(f) << r.name;
        // Every refusal here is expected to be an ordinary refusal, not a runtime error, and to
        // carry exactly one message line.
        EXPECT_FALSE(f->is_runtime_error) << r.name;
        EXPECT_EQ(f->lines, std::vector<std::string>{r.message}) << r.name;
    }
}

TEST(Window, SnappingToWholeCells) {
    struct Row {
        float lo, hi, cell;
        int n;
        float snapped;
    } rows[] = {
        {0, 105, 10, 11, 110},  // 10.5 rounds away from zero
        {0, 104, 10, 10, 100},
        {0, 1000, 30, 33, 990},
        {-20, -5, 10, 2, 0},
    };
    for (const Row& r : rows) {
        Window w;
        w.XMIN = r.lo;
        w.XMAX = r.hi;
        w.DX = r.cell;
        w.ZMIN = 0;
        w.ZMAX = 10;
        w.DZ = 10;
        ASSERT_FALSE(mesh::snap_window(w));
        EXPECT_EQ(w.NCX, r.n) << r.hi;
        EXPECT_EQ(w.XMAX, r.snapped) << r.hi;
        EXPECT_EQ(w.NCZ, 1);
    }
    // Narrower than half a cell, or too many cells: refused.
    for (float cell : {30.0f, 1.0e-12f}) {
        Window w;
        w.XMIN = 0;
        w.XMAX = 10;
        w.DX = 5;
        w.ZMIN = 0;
        w.ZMAX = 10;
        w.DZ = cell;
        plat::Failed f = mesh::snap_window(w);
        ASSERT_TRUE(f) << cell;
        EXPECT_EQ(f->lines.back(), "  range selected is invalid");
    }
}

TEST(Window, CellWalkSelectsCentresInsideInEitherOrder) {
    // Each cell is 10 wide, so x cells 1 to 4 have centres 5, 15, 25, 35 and depth cells 1 to 3
    // have centres 5, 15, 25.
    mesh::Mesh m = from_widths(0.0f, {10, 10, 10, 10}, {10, 10, 10}, 0.0f, 0.0f);
    Window w;
    w.IXL = 2;
    w.IXR = 5;
    w.IZB = 4;
    // Centres 15, 25, 35 across, 5, 15, 25 down; the window's edges lie on
    // centres 15 and 15 (taken) and excludes x 35 and depth 25.
    w.XMIN = 15;
    w.XMAX = 30;
    w.ZMIN = 0;
    w.ZMAX = 15;
    std::vector<std::pair<int, int>> rows, cols;
    // Rows order steps across x within each depth row before moving down; Columns order steps down
    // each x column first.
    mesh::walk_cells(m, w, mesh::WalkOrder::Rows, [&](int i, int j, float, float) { rows.emplace_back(i, j); });
    mesh::walk_cells(m, w, mesh::WalkOrder::Columns, [&](int i, int j, float, float) { cols.emplace_back(i, j); });
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(cols, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
    // A window wider than the default one adds no cell.
    w.XMIN = -100;
    w.XMAX = 100;
    int n = 0;
    mesh::walk_cells(m, w, mesh::WalkOrder::Rows, [&](int i, int, float, float) {
        EXPECT_GE(i, 2);
        ++n;
    });
    EXPECT_EQ(n, 6);
}

TEST(Window, SquareFrameCoversTheWholeSection) {
    struct Row {
        const char* name;
        float xmin, xmax, zmin, zmax, ztop, d;
        float yo;
        int nc, nr;
    } rows[] = {
        // Bottom at -93: the nearest multiple -90 lies above it, so -100;
        // the rows reach the section top at elevation 7.
        {"bottom -93", 0, 100, 0, 100, 7, 10, -100, 11, 12},
        {"bottom -95: halves away from zero", 0, 100, 0, 100, 5, 10, -100, 11, 12},
        // z1 0, z2 200, d 40, ZTOP 110: origin -120; 7 rows reach 120 >= 110
        // (6 rows would stop at 80).
        {"origin lowered by a cell", 0, 990, 0, 200, 110, 40, -120, 26, 7},
        {"bottom on a multiple", 0, 95, 10, 50, 50, 10, 0, 11, 5},
    };
    for (const Row& r : rows) {
        Window w;
        w.XMIN = r.xmin;
        w.XMAX = r.xmax;
        w.ZMIN = r.zmin;
        w.ZMAX = r.zmax;
        w.DX = r.d;
        mesh::SquareFrame f;
        ASSERT_TRUE(mesh::square_frame(w, r.ztop, f)) << r.name;
        EXPECT_EQ(f.XO, r.xmin) << r.name;
        EXPECT_EQ(f.YO, r.yo) << r.name;
        EXPECT_EQ(f.D, r.d) << r.name;
        EXPECT_EQ(f.NC, r.nc) << r.name;
        EXPECT_EQ(f.NR, r.nr) << r.name;
        // This invariant checks each row's frame: the last row must reach at least as high as the
        // section top measured from ZMIN.
        EXPECT_GE(f.YO + static_cast<float>(f.NR - 1) * f.D, r.ztop - r.zmin) << r.name;
    }
    Window w;
    w.XMIN = 0;
    w.XMAX = 1e30f;
    w.ZMAX = 1;
    // A width of 1e30 in cells of 1e-10 gives a column count no frame can hold, so square_frame
    // returns false.
    w.DX = 1e-10f;
    mesh::SquareFrame f;
    EXPECT_FALSE(mesh::square_frame(w, 0.0f, f));
}

TEST(Padding, Argument) {
    // A refused argument's message names it and says why: a comma missing,
    // a count's text no integer, an integer beyond the range of a count, or
    // more than the three counts (a fourth, or another after a count in its
    // field).
    const char* const not_integer = "holds a count that is not an integer";
    // Both limit messages name the full int range, so a count of 2147483647 or -2147483648 is
    // accepted, as the rows below show.
    const char* const too_large = "holds a count that is too large (a count lies between -2147483648 and 2147483647)";
    const char* const out_of_range =
        "holds a count that is out of range (a count lies between -2147483648 and 2147483647)";
    const char* const three = "needs three counts separated by commas";
    const char* const more = "holds more than three counts";
    struct Row {
        const char* arg;
        bool ok;
        int l, r, b;
        const char* says;
    } rows[] = {
        {"-P2,3,4", true, 2, 3, 4, ""},
        {"-P-1,-1,4", true, -1, -1, 4, ""},
        {"-P 2, 3 ,4", true, 2, 3, 4, ""},
        {"-P\t2\t,+3,4 ", true, 2, 3, 4, ""},
        {"-P2147483647,2147483647,2147483647", true, INT_MAX, INT_MAX, INT_MAX, ""},
        {"-P-2147483648,0,0", true, INT_MIN, 0, 0, ""},
        {"-P0002,3,4", true, 2, 3, 4, ""},
        {"-P10,10", false, 0, 0, 0, three},
        {"-P", false, 0, 0, 0, three},
        {"-Px,1,2", false, 0, 0, 0, not_integer},
        {"-P,1,2", false, 0, 0, 0, not_integer},
        {"-P1,2,", false, 0, 0, 0, not_integer},
        {"-P1, ,2", false, 0, 0, 0, not_integer},
        {"-P1.5,2,3", false, 0, 0, 0, not_integer},
        {"-P1,2,3x", false, 0, 0, 0, not_integer},
        {"-P1,2,2*", false, 0, 0, 0, not_integer},
        {"-P2*3,3,2", false, 0, 0, 0, not_integer},
        {"-P+,2,3", false, 0, 0, 0, not_integer},
        {"-P3,3,2/", false, 0, 0, 0, not_integer},
        {"-P3,3,/", false, 0, 0, 0, not_integer},
        {"-P3,3,2 x", false, 0, 0, 0, not_integer},
        {"-P0,2147483648x,0", false, 0, 0, 0, not_integer},
        {"-P2147483648,0,0", false, 0, 0, 0, too_large},
        {"-P0,0, +99999999999999999999999 ", false, 0, 0, 0, too_large},
        {"-P0,-2147483649,0", false, 0, 0, 0, out_of_range},
        {"-P0,0,-99999999999999999999999", false, 0, 0, 0, out_of_range},
        {"-p2,3,4,5", false, 0, 0, 0, more},
        {"-P3,3,0,2", false, 0, 0, 0, more},
        {"-P3,3,2,", false, 0, 0, 0, more},
        {"-P3,3,2 5", false, 0, 0, 0, more},
        {"-P3 4,3,2", false, 0, 0, 0, more},
        {"-P3,3,2,x", false, 0, 0, 0, more},
        {"-Px,3,2,5", false, 0, 0, 0, not_integer},
    };
    for (const Row& r : rows) {
        Pads p;
        std::string why;
        EXPECT_EQ(mesh::parse_padding(r.arg, p, why), r.ok) << r.arg;
        if (r.ok) {
            EXPECT_EQ(p.L, r.l) << r.arg;
            EXPECT_EQ(p.R, r.r) << r.arg;
            EXPECT_EQ(p.B, r.b) << r.arg;
        } else {
            // A refused argument is expected to leave the left count at -1, the value of a freshly
            // declared Pads.
            EXPECT_EQ(p.L, -1) << r.arg;
            // The message quotes the argument exactly as given, then adds the reason after a
            // space.
            EXPECT_EQ(why, std::string("the padding argument \"") + r.arg + "\" " + r.says) << r.arg;
        }
    }
}

}  // namespace
