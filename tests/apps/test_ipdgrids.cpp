// ipdgrids end to end: the built program run in a scratch directory on small
// IPD files written here; its IP data file against closed forms, its grids
// against the closed-form frame and the data, its colour tables, names,
// messages and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "survey/geosoft_reader.hpp"
#include "testutil.hpp"

namespace {

const std::string IPDGRIDS = apptest::program_path("ipdgrids");

apptest::RunResult run_ipdgrids(const testutil::TempDir& dir, const std::vector<std::string>& args,
                        const std::string& input = "") {
    return apptest::run(IPDGRIDS, dir, args, input);
}

using testgrid::Grid;
using testgrid::read_grid;

// One reading: the twelve columns of a data line.
struct Reading {
    double plt, depth, p1, p2, c1, c2, rho, rerr, phz, perr, crho, cphz;
};

const double MISSING = -99999.0;

// Nine readings, dipoles 10 and 20, plot points 100 to 205, depths 10 to 30
// (one written positive), every value on a node of the grids' frame.
const std::vector<Reading> SURVEY = {
    {100, -10, 110, 120, 90, 100, 120.5, 3, 14.2, 0.5, 118, 13.9},
    {130, -15, 140, 150, 110, 120, 95.25, 5, 8.5, 1.0, 101.5, 9.25},
    {160, -20, 170, 180, 140, 150, 300, 2.5, 20, 0.75, 280, 22},
    {205, -30, 200, 220, 170, 190, 55, 4, 11, 0.4, 60, 10.5},            // dipole 20, n = 2
    {150, 25, 155, 165, 125, 135, 0.005, 5, 12, 9999, 0.006, 1},        // IP missing; tiny resistivity
    {120, -15, 125, 135, 95, 105, 80, 9999.005, -3.5, 0.25, 70, -4.0},  // resistivity missing
    {180, -10, 185, 195, 165, 175, 0.005, 1, 5, 0.00005, 0.0051, 5.2},  // errors below 0.0001
    {110, -20, 115, 125, 85, 95, 42, 3, 9, 0.6, 40, 9.3},
    {140, -10, 130, 140, 160, 150, 64, 2, 7, 0.3, 66, 7.6},             // source right of the receiver
};

// Each value written with the nine digits that give back its single-precision
// value exactly.
std::string data_line(const Reading& r) {
    std::ostringstream s;
    s.precision(9);
    for (double v : {r.plt, r.depth, r.p1, r.p2, r.c1, r.c2, r.rho, r.rerr, r.phz, r.perr, r.crho, r.cphz})
        s << "  " << static_cast<float>(v);
    return s.str();
}

std::string ipd_text(const std::vector<Reading>& rs, const std::string& eol = "\n") {
    std::string t = "! synthetic line" + eol + "\"Line 1\"" + eol + "  plt  depth  p1 p2 c1 c2" + eol;
    for (const Reading& r : rs) t += data_line(r) + eol;
    return t;
}

// Expected values of one reading, computed here in double precision.
struct Expected {
    double c1, c2, p1, p2, plt, depth, n;
    double values[10];  // rho obs, model, %diff, Z, phz obs, model, %diff, Z, rho err, phz err
    double gdepth, gdepth_edwards;
};

bool marker(double v) { return std::fabs(v - 9999.0) < 0.01; }

// The closed forms start from the values as the file holds them in single
// precision; the arithmetic after that is double.
Expected expected(const Reading& in, bool geosoft_plot_point) {
    Reading r = in;
    for (double* v : {&r.plt, &r.depth, &r.p1, &r.p2, &r.c1, &r.c2, &r.rho, &r.rerr, &r.phz, &r.perr, &r.crho, &r.cphz})
        *v = static_cast<float>(*v);
    if (marker(r.rerr)) r.rho = r.crho = MISSING, r.rerr = 0;
    if (marker(r.perr)) r.phz = r.cphz = MISSING, r.perr = 0;
    Expected e{};
    e.c1 = r.c1, e.c2 = r.c2, e.p1 = r.p1, e.p2 = r.p2;
    const double a = std::fabs(r.p2 - r.p1);
    if (geosoft_plot_point) {
        e.plt = r.c1 < r.p1 ? (std::max(r.c1, r.c2) + std::min(r.p1, r.p2)) / 2
                            : (std::min(r.c1, r.c2) + std::max(r.p1, r.p2)) / 2;
    } else {
        e.plt = r.plt;
    }
    e.depth = std::fabs(r.depth);
    e.n = e.depth / (a / 2) - 1;
    const double er = r.rerr * r.rho / 100;
    auto pct = [](double o, double m) {
        return std::fabs(o) > 0.01 && std::fabs(o + 99999) > 0.1 ? 100 * (m - o) / o : MISSING;
    };
    auto z = [](double o, double m, double err) { return err > 0.0001 ? (m - o) / err : MISSING; };
    const double v[10] = {r.rho, r.crho, pct(r.rho, r.crho), z(r.rho, r.crho, er),
                          r.phz, r.cphz, pct(r.phz, r.cphz), z(r.phz, r.cphz, r.perr),
                          er,    r.perr};
    std::copy(v, v + 10, e.values);
    e.gdepth = -e.depth;
    e.gdepth_edwards = -(e.n * 0.2619 + 0.167) * a;
    return e;
}

// A value printed with five significant digits matches the closed form
// within half its last digit (and a little for single-precision arithmetic).
bool near_printed(double got, double want) {
    if (want == 0.0) return got == 0.0;
    const double last = std::pow(10.0, std::floor(std::log10(std::fabs(want))) - 4);
    return std::fabs(got - want) <= 0.5 * last + 1e-5 * std::fabs(want);
}

double field(const std::string& line, std::size_t start, std::size_t width) {
    return std::stod(line.substr(start, width));
}

// The rows of an IP data file, checked against the readings.
void check_data_file(const std::string& path, const std::vector<Reading>& rs, bool geosoft_plot_point) {
    const auto lines = apptest::split_lines(testutil::read_file(path));
    ASSERT_EQ(lines.size(), rs.size() + 1);
    EXPECT_EQ(lines[0],
              "        c1        c2        p1        p2     pltpt     depth     n      rho(obs)    rho(model)    "
              "rho(%diff)        rho(Z)      phz(obs)    phz(model)    phz(%diff)        phz(Z)      rho(Err)      "
              "phz(Err)");
    for (std::size_t k = 0; k < rs.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k + 1));
        const std::string& l = lines[k + 1];
        ASSERT_EQ(l.size(), 206u);
        const Expected e = expected(rs[k], geosoft_plot_point);
        const double head[5] = {e.c1, e.c2, e.p1, e.p2, e.plt};
        for (int f = 0; f < 5; ++f) EXPECT_NEAR(field(l, 10 * f, 10), head[f], 0.05) << "field " << f + 1;
        EXPECT_EQ(l.substr(50, 10), std::string(10 - std::to_string(std::lround(e.depth)).size() - 1, ' ') +
                                        std::to_string(std::lround(e.depth)) + ".");
        EXPECT_NEAR(field(l, 60, 6), e.n, 0.005 + 1e-6);
        for (int v = 0; v < 10; ++v) {
            const std::size_t at = 66 + 14 * static_cast<std::size_t>(v);
            EXPECT_EQ(l[at], ' ');
            const double got = field(l, at + 1, 13);
            if (e.values[v] == MISSING) {
                EXPECT_EQ(l.substr(at + 1, 13), " -0.99999E+05") << "value " << v + 1;
            } else if (e.values[v] == 0.0) {
                // A missing reading's zero error (0 times -99999) is written
                // unsigned: "-0.00000E+00" reads back as 0 too.
                EXPECT_EQ(l.substr(at + 1, 13), "  0.00000E+00") << "value " << v + 1;
            } else {
                EXPECT_TRUE(near_printed(got, e.values[v])) << "value " << v + 1 << ": " << got << " vs " << e.values[v];
            }
        }
    }
}

const char* const CODES[8] = {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip"};

using apptest::names_in;

using apptest::sorted;

// Every file a complete run leaves, the input included.
std::vector<std::string> complete_run(const std::string& input, const std::string& stem, const std::string& log) {
    std::vector<std::string> v = {input, stem + ".out", log, "minc.log"};
    for (const char* c : CODES) v.push_back(stem + c + ".grd");
    for (const char* c : {"ers", "zrs", "eip", "zip"}) v.push_back(stem + c + ".hst");
    return sorted(v);
}

std::string flat_table_bytes(float low, float high) {
    std::string b(16394, '\0');
    const std::int16_t one16 = 1;
    const std::int32_t one32 = 1;
    std::memcpy(&b[0], &one16, 2);
    std::memcpy(&b[2], &low, 4);
    std::memcpy(&b[6], &high, 4);
    for (int i = 0; i < 4096; ++i) std::memcpy(&b[10 + 4 * i], &one32, 4);
    return b;
}

// Numbers after the colon of a console line.
std::vector<double> numbers_after(const std::string& out, const std::string& label) {
    for (const std::string& l : apptest::split_lines(out)) {
        const std::size_t at = l.find(label);
        if (at == std::string::npos) continue;
        std::istringstream s(l.substr(at + label.size()));
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        return v;
    }
    return {};
}

}  // namespace

TEST(Ipdgrids, DataFileRowsMatchTheClosedForms) {
    for (bool g : {false, true}) {
        SCOPED_TRACE(g ? "-G" : "plot point from the file");
        testutil::TempDir dir;
        testutil::write_file(dir.file("line1.ipd"), ipd_text(SURVEY));
        std::vector<std::string> args = {"line1"};
        if (g) args.push_back("-g");
        const auto r = run_ipdgrids(dir, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        check_data_file(dir.file("line1.out"), SURVEY, g);
        EXPECT_EQ(names_in(dir), complete_run("line1.ipd", "line1", "line1.log"));
        EXPECT_EQ(testutil::read_file(dir.file("line1.log")), "  ipdgrids complete\n");
    }
}

TEST(Ipdgrids, CrLfLineEndsReadAlike) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("crlf.ipd"), ipd_text(SURVEY, "\r\n"));
    const auto r = run_ipdgrids(dir, {"crlf.ipd"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    check_data_file(dir.file("crlf.out"), SURVEY, false);
}

TEST(Ipdgrids, GridFramesAndDataNodes) {
    struct Case {
        const char* what;
        bool edwards;
        double zmin, zmax;  // closed-form frame in depth: extents widened to whole cells of 1
    };
    // Without -E the gridded depths run from -30 to -10; with -E the deepest
    // point is the dipole-20 reading at -(2 x 0.2619 + 0.167) x 20 = -13.816
    // and the shallowest -(0.2619 + 0.167) x 10 = -4.289.
    const Case cases[] = {{"plain depths", false, -30, -10}, {"Edwards depths", true, -14, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("s.ipd"), ipd_text(SURVEY));
        std::vector<std::string> args = {"s"};
        if (c.edwards) args.push_back("-E");
        const auto r = run_ipdgrids(dir, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;

        // Smallest dipole 10: cells of 1 over x 100..205, radius 10.
        EXPECT_EQ(numbers_after(r.out, " x range to output : "), (std::vector<double>{100, 205}));
        EXPECT_EQ(numbers_after(r.out, " number of x cells : "), (std::vector<double>{106}));
        EXPECT_EQ(numbers_after(r.out, " z range to output : "), (std::vector<double>{c.zmin, c.zmax}));
        EXPECT_EQ(numbers_after(r.out, " number of z cells : "), (std::vector<double>{c.zmax - c.zmin + 1}));

        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(CODES[k]);
            const Grid g = read_grid(dir.file(std::string("s") + CODES[k] + ".grd"));
            const bool diff = k % 4 >= 2;
            const double dx = diff ? 2.5 : 1.0, dy = c.edwards ? dx / 2 : dx;
            EXPECT_EQ(g.x0, 100.0);
            EXPECT_EQ(g.y0, c.zmin);
            EXPECT_EQ(g.dx, dx);
            EXPECT_EQ(g.dy, dy);
            EXPECT_EQ(g.nc, diff ? 43 : 106);
            EXPECT_EQ(g.nr, static_cast<int>(std::lround((c.zmax - c.zmin) / dy)) + 1);
            EXPECT_EQ(g.order, 1);
            ASSERT_EQ(g.z.size(), static_cast<std::size_t>(g.nc) * static_cast<std::size_t>(g.nr));
        }
        EXPECT_EQ(testutil::read_file(dir.file("sers.hst")), flat_table_bytes(-20.0f, 20.0f));
        EXPECT_EQ(testutil::read_file(dir.file("seip.hst")), flat_table_bytes(-20.0f, 20.0f));
        EXPECT_EQ(testutil::read_file(dir.file("szrs.hst")), flat_table_bytes(-4.0f, 4.0f));
        EXPECT_EQ(testutil::read_file(dir.file("szip.hst")), flat_table_bytes(-4.0f, 4.0f));
    }
}

TEST(Ipdgrids, NodesAtReadingsHoldTheirValues) {
    // A dipole-dipole line, a = 10, levels 1 to 4: plot points on multiples
    // of 5, depths 10 to 25, so that every reading lies on a node of every
    // grid (cells of 1 and 2.5). Smooth values with a misfit that changes
    // sign along the line.
    std::vector<Reading> rs;
    for (int c1 = 0; c1 <= 200; c1 += 10)
        for (int n = 1; n <= 4; ++n) {
            const double p1 = c1 + 10 + 10 * n, plt = c1 + 5 * (n + 2), depth = 5 * (n + 1);
            const double rho = 80 + 0.3 * plt + 2 * depth, phz = 4 + 0.05 * plt + 0.2 * depth;
            const double m = 1 + 0.05 * std::sin(plt / 30);
            rs.push_back({plt, -depth, p1, p1 + 10, double(c1), c1 + 10.0, rho, 4, phz, 0.5, rho * m, phz * m});
        }
    testutil::TempDir dir;
    testutil::write_file(dir.file("d.ipd"), ipd_text(rs));
    const auto r = run_ipdgrids(dir, {"d"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    check_data_file(dir.file("d.out"), rs, false);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(CODES[k]);
        const Grid g = read_grid(dir.file(std::string("d") + CODES[k] + ".grd"));
        for (const Reading& rd : rs) {
            const Expected e = expected(rd, false);
            const double want = e.values[k];
            // The resistivities pass through the logarithm.
            EXPECT_NEAR(g.at(e.plt, e.gdepth), want, 2e-5 * std::fabs(want) + 1e-5) << e.plt << ", " << e.gdepth;
        }
    }
}

TEST(Ipdgrids, GridMessagesAndConsole) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("s.ipd"), ipd_text(SURVEY));
    const auto r = run_ipdgrids(dir, {"s"});
    ASSERT_EQ(r.status, 0);
    const auto l = apptest::split_lines(r.out);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], " This program reads a Zonge TS2DIP data file and outputs");
    EXPECT_EQ(l[2], " Geosoft grid files for resistivity and chargeability");
    EXPECT_EQ(l[3], " and a Geosoft style file for data read from the input file");
    for (const char* m : {" gridding observed resistivity          ", " gridding modelled resistivity          ",
                          " gridding %difference for resistivity   ", " gridding Z score for resistivity       ",
                          " gridding observed chargeability        ", " gridding modelled chargeability        ",
                          " gridding %difference for chargeability ", " gridding Z score for chargeability     "}) {
        EXPECT_NE(std::find(l.begin(), l.end(), std::string(m)), l.end()) << m;
    }
    EXPECT_EQ(r.err, "");
}

TEST(Ipdgrids, CommandLineNames) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input, stem, log;
        const char* subdir;
    };
    const Case cases[] = {
        {"no extension", {"line1"}, "line1.ipd", "line1", "line1.log", nullptr},
        {"two full stops", {"a.b.ipd"}, "a.b.ipd", "a", "a.log", nullptr},
        {"upper-case extension", {"L2.IPD"}, "L2.IPD", "L2", "L2.log", nullptr},
        {"dot directory", {"./l1.ipd"}, "l1.ipd", "l1", "l1.log", nullptr},
        {"directory with a full stop", {"d.x/l1"}, "l1.ipd", "l1", "l1.log", "d.x"},
        {"options -edwards and -x", {"line1", "-edwards", "-x"}, "line1.ipd", "line1", "line1.log", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const std::string where = c.subdir ? dir.file(c.subdir) : dir.path().string();
        std::filesystem::create_directories(where);
        testutil::write_file(where + "/" + c.input, ipd_text(SURVEY));
        const auto r = run_ipdgrids(dir, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> want = complete_run(c.input, c.stem, c.log);
        if (c.subdir) {
            // minc.log stays in the current directory; the rest go beside the input.
            want.erase(std::find(want.begin(), want.end(), "minc.log"));
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{c.subdir, "minc.log"}));
            std::vector<std::string> got;
            for (const auto& e : std::filesystem::directory_iterator(where)) got.push_back(e.path().filename().string());
            EXPECT_EQ(sorted(got), want);
        } else {
            EXPECT_EQ(names_in(dir), want);
        }
    }
}

TEST(Ipdgrids, EdwardsOptionOnlyChangesTheGriddedDepths) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("line1.ipd"), ipd_text(SURVEY));
    ASSERT_EQ(run_ipdgrids(dir, {"line1", "-edwards", "-x"}).status, 0);
    // The data file keeps the plain depth and level.
    check_data_file(dir.file("line1.out"), SURVEY, false);
    const Grid g = read_grid(dir.file("line1oip.grd"));
    EXPECT_EQ(g.dy, 0.5);
}

TEST(Ipdgrids, DialogueNames) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("line1.ipd"), ipd_text(SURVEY));
    testutil::write_file(dir.file("line1.log"), "stale\n");
    testutil::write_file(dir.file("res.dat"), "old\n");
    // The input name refused as output, an existing file refused, then a new name.
    const auto r = run_ipdgrids(dir, {}, "line1\nline1.ipd\nres.dat\nn\nres2.dat\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of Zonge input data file (*.ipd): "), std::string::npos);
    EXPECT_NE(r.out.find(" the output file must differ from the input files : line1.ipd"), std::string::npos);
    EXPECT_NE(r.out.find(" that file already exists, overwrite [n] : "), std::string::npos);
    EXPECT_EQ(testutil::read_file(dir.file("res.dat")), "old\n");
    check_data_file(dir.file("res2.dat"), SURVEY, false);
    std::vector<std::string> want = complete_run("line1.ipd", "res2", "line1.log");
    std::replace(want.begin(), want.end(), std::string("res2.out"), std::string("res2.dat"));
    want.push_back("res.dat");
    EXPECT_EQ(names_in(dir), sorted(want));
    EXPECT_EQ(testutil::read_file(dir.file("line1.log")), "  ipdgrids complete\n");

    // Overwrite accepted.
    const auto y = run_ipdgrids(dir, {}, "line1.ipd\nres.dat\ny\n");
    ASSERT_EQ(y.status, 0) << y.out << y.err;
    check_data_file(dir.file("res.dat"), SURVEY, false);
}

TEST(Ipdgrids, StopsWithMessages) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;                 // dialogue answers
        std::string out_has, err;          // a text of standard output; standard error exactly
        std::vector<std::string> outputs;  // files left beside line1.ipd
    };
    const Case cases[] = {
        {"missing input", {"none"}, "", " File does not exist : none.ipd\n", "", {}},
        {"missing input in the dialogue", {}, "none.ipd\n", " File does not exist : none.ipd\n", "", {}},
        {"blank input name", {}, "   \n", "", " no file name supplied \n", {}},
        {"blank output name", {}, "line1\n\n", "", " no file name supplied \n", {}},
        {"no answers at all", {}, "", "", " no file name supplied \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("line1.ipd"), ipd_text(SURVEY));
        testutil::write_file(dir.file("line1.log"), "stale\n");
        const auto r = run_ipdgrids(dir, c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err);
        std::vector<std::string> want = c.outputs;
        want.push_back("line1.ipd");
        // A log of an earlier run stays as it was.
        want.push_back("line1.log");
        EXPECT_EQ(names_in(dir), sorted(want));
        EXPECT_EQ(testutil::read_file(dir.file("line1.log")), "stale\n");
    }
}

TEST(Ipdgrids, UnusableLinesEndTheRunNamingTheLine) {
    struct Case {
        const char* what;
        std::string bad;
        int status;           // 2: a number that cannot be decoded, on standard error
        std::string message;  // the last line of standard output, or standard error
    };
    const Case cases[] = {
        {"a field that is not a number", "100 -10 110 120 90 100 12x 3 14 0.5 118 13", 2,
         "ipdgrids: error reading data file : bad.ipd, line 6: cannot read \"12x\" as a real number"},
        {"a short line in the middle", "100 -10 110 120 90 100 120 3 14 0.5 118", 1,
         " error reading data file : bad.ipd, line 6: fewer than twelve numbers on a data line"},
        {"a blank then !", " ! note", 2, "ipdgrids: error reading data file : bad.ipd, line 6: cannot read \"!\" as a real number"},
        {"a zero dipole", "100 -10 110 110 90 100 120 3 14 0.5 118 13", 1,
         " error reading data file : bad.ipd, line 6: the receiver electrodes P1 and P2 coincide"},
        {"a difference that overflows", "100 -10 110 120 90 100 3.4028235e38 0.5 14 0.5 -3.4028235e38 13", 1,
         " floating-point overflow in the differences or Z scores : bad.ipd, line 6"},
        {"a Z score that overflows", "100 -10 110 120 90 100 120 3 3e38 0.00001 118 1e38", 1,
         " floating-point overflow in the differences or Z scores : bad.ipd, line 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        // Three header lines, two readings, the bad line, then seven more readings.
        std::string text = ipd_text({SURVEY[0], SURVEY[1]}) + c.bad + "\n";
        for (const Reading& r : SURVEY) text += data_line(r) + "\n";
        testutil::write_file(dir.file("bad.ipd"), text);
        testutil::write_file(dir.file("bad.out"), "earlier\n");
        const auto r = run_ipdgrids(dir, {"bad"});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const auto lines = apptest::split_lines(c.status == 2 ? r.err : r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.message);
        // Nothing is made: no grid, no log, no point file; the IP data file
        // of an earlier run stays as it was.
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"bad.ipd", "bad.out"}));
        EXPECT_EQ(testutil::read_file(dir.file("bad.out")), "earlier\n");
    }
}

TEST(Ipdgrids, AFailedRunLeavesNoLogOfAnEarlierRun) {
    // A run log says the run was complete. The log of an earlier run goes
    // once the run has started (its names checked), so a run that fails
    // after that leaves none; a run refused before that changes nothing.
    const std::string earlier = "  ipdgrids complete\n";
    const std::string bad_line = ipd_text({SURVEY[0], SURVEY[1]}) + "100 -10 110 120 90 100 12x 3 14 0.5 118 13\n";
    std::vector<Reading> no_ip = SURVEY;
    for (Reading& r : no_ip) r.perr = 9999;
    struct Case {
        const char* what;
        std::string ipd;  // line1.ipd
        std::vector<std::string> args;
        std::string answers;
        int status;
        bool log_stays;  // refused before the start
    };
    const Case cases[] = {
        {"a number that cannot be decoded", bad_line, {"line1"}, "", 2, false},
        {"five readings", ipd_text({SURVEY.begin(), SURVEY.begin() + 5}), {"line1"}, "", 1, false},
        {"grids that cannot be made", ipd_text(no_ip), {"line1"}, "", 1, false},
        {"an IP data file that cannot be created", ipd_text(SURVEY), {}, "line1\nnone/res.dat\n", 1, false},
        {"an output refused as the run log", ipd_text(SURVEY), {}, "line1\nline1.log\n", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("line1.ipd"), c.ipd);
        testutil::write_file(dir.file("line1.log"), earlier);
        const auto r = run_ipdgrids(dir, c.args, c.answers);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.log_stays)
            EXPECT_EQ(testutil::read_file(dir.file("line1.log")), earlier);
        else
            EXPECT_FALSE(std::filesystem::exists(dir.file("line1.log"))) << r.out << r.err;
    }
}

TEST(Ipdgrids, SixReadingsAreNeeded) {
    // Fewer end the run before the IP data file is put in place: an earlier
    // file of its name stays as it was, and nothing else is made.
    for (std::size_t n : {0u, 3u, 5u, 6u}) {
        SCOPED_TRACE(n);
        testutil::TempDir dir;
        const std::vector<Reading> rs(SURVEY.begin(), SURVEY.begin() + static_cast<std::ptrdiff_t>(n));
        // A blank line in the middle is skipped.
        std::string text = ipd_text({rs.begin(), rs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, 3))}) + "\n   \n";
        for (std::size_t k = 3; k < n; ++k) text += data_line(rs[k]) + "\n";
        testutil::write_file(dir.file("few.ipd"), text);
        testutil::write_file(dir.file("few.out"), "earlier\n");
        const auto r = run_ipdgrids(dir, {"few"});
        if (n < 6) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, " no data was read from the file\n");
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"few.ipd", "few.out"}));
            EXPECT_EQ(testutil::read_file(dir.file("few.out")), "earlier\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            check_data_file(dir.file("few.out"), rs, false);
            EXPECT_EQ(names_in(dir), complete_run("few.ipd", "few", "few.log"));
        }
    }
}

TEST(Ipdgrids, GridsThatCannotBeMadeAreNamed) {
    // Every IP reading missing: the four IP grids have no data.
    std::vector<Reading> rs = SURVEY;
    for (Reading& r : rs) r.perr = 9999;
    testutil::TempDir dir;
    testutil::write_file(dir.file("res.ipd"), ipd_text(rs));
    const auto r = run_ipdgrids(dir, {"res"});
    EXPECT_EQ(r.status, 1);
    for (const char* c : {"oip", "mip", "eip", "zip"})
        EXPECT_NE(r.out.find(std::string(") : res") + c + ".grd"), std::string::npos) << c;
    EXPECT_EQ(apptest::split_lines(r.out).back(), " not every grid was made");
    std::vector<std::string> want = {"res.ipd", "res.out", "minc.log", "resors.grd", "resmrs.grd", "resers.grd",
                                     "reszrs.grd", "resers.hst", "reszrs.hst"};
    EXPECT_EQ(names_in(dir), sorted(want));
}

TEST(Ipdgrids, AnEarlierLogThatCannotBeRemovedEndsTheRunBeforeAnythingIsMade) {
    // The log of an earlier run, which the user may write, in a folder the
    // user may not change: its removal is the run's first failure (status
    // 1) and the log stays as it was. Run as an ordinary user (a superuser
    // may remove anything).
    namespace fs = std::filesystem;
    const std::string earlier = "  ipdgrids complete\n";
    const apptest::AsOrdinaryUser user(IPDGRIDS);
    if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
    testutil::TempDir dir(user.parent());
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string sub = dir.file("line");
    fs::create_directory(sub);
    testutil::write_file(sub + "/line1.ipd", ipd_text(SURVEY));
    testutil::write_file(sub + "/line1.log", earlier);
    fs::permissions(sub + "/line1.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::group_write | fs::perms::others_read |
                                            fs::perms::others_write);
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const apptest::RunResult r = user.run(dir, {"line/line1"});
    fs::permissions(sub, fs::perms::owner_all);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(apptest::lines(r.out).back(), " cannot remove the earlier file : line/line1.log") << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testutil::read_file(sub + "/line1.log"), earlier);
    EXPECT_EQ(testutil::folder_names(sub), (std::vector<std::string>{"line1.ipd", "line1.log"}));
}
