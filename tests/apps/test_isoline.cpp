// isoline end to end: names from the command line and the dialogue, the
// overwrite question, the level list, every stop, and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "contour/cntfile.hpp"
#include "grid/geosoft.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

const std::string PROGRAM = apptest::program_path("isoline");

std::string banner() {
    const char* box[] = {
        "********************************************", "*                                          *",
        "*                CONTOUR                   *", "*                                          *",
        "*                                          *", "*  a program to generate contour lines     *",
        "*                                          *", "*                                          *",
        "*              June,   1999                *", "*                                          *",
        "*                                          *", "********************************************",
    };
    std::string s = " \n \n";
    for (const char* l : box) s += std::string(17, ' ') + l + "\n";
    return s + " \n \n";
}

// Geosoft grid, bottom row first, of (column - 1) * (row - 1) over 8 x 6 nodes.
void write_grid(const std::string& path) {
    const int nx = 8, ny = 6;
    const geosoft::Header h = geosoft::system_header(nx, ny, 1, 10.0, 10.0, 1000.0, 2000.0, 0.0f, 35.0f);
    const geosoft::HeaderBytes head = geosoft::serialise(h);
    std::string bytes(head.begin(), head.end());
    std::vector<float> v;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) v.push_back(static_cast<float>(i * j));
    geosoft::floats_to_file(v);
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
    testutil::write_file(path, bytes);
}

struct Fixture {
    testutil::TempDir dir;
    Fixture() {
        write_grid(dir.file("g.grd"));
        testutil::write_file(dir.file("lev.txt"), "3\n4.5\n10 ten\n20.0\n");
    }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") const {
        return apptest::run(PROGRAM, dir, args, input);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n[0] != '.') v.push_back(n);
        }
        std::sort(v.begin(), v.end());
        return v;
    }
};

std::vector<std::string> labels(const std::string& path) {
    cntfile::Contents c;
    EXPECT_EQ(cntfile::read(path, c), cntfile::kReadOk);
    std::vector<std::string> v;
    for (const auto& l : c.lines)
        if (v.empty() || v.back() != l.label) v.push_back(l.label);
    return v;
}

const std::vector<std::string> ALL_LEVELS = {"    4.5000", "   10.0000", "   20.0000"};

}  // namespace

TEST(Isoline, CommandLineRunWritesTheContoursAndRemovesItsWorkGrid) {
    Fixture f;
    const RunResult r = f.run({"g.grd", "lev.txt", "out.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
    EXPECT_EQ(f.files(), (std::vector<std::string>{"g.grd", "lev.txt", "out.cnt"}));
    cntfile::Contents c;
    ASSERT_EQ(cntfile::read(f.dir.file("out.cnt"), c), cntfile::kReadOk);
    EXPECT_EQ(c.bounds[0], 1000.0f);
    EXPECT_EQ(c.bounds[1], 1070.0f);
    EXPECT_EQ(c.bounds[2], 2000.0f);
    EXPECT_EQ(c.bounds[3], 2050.0f);
    // The 20 contour of x y / 100 = 20 (map units from the origin).
    for (const auto& l : c.lines) {
        if (l.label != "   20.0000") continue;
        for (std::size_t k = 0; k < l.x.size(); ++k)
            EXPECT_NEAR((l.x[k] - 1000.0f) * (l.y[k] - 2000.0f) / 100.0f, 20.0f, 0.05f);
    }
}

TEST(Isoline, WorkGridNameTakenByAnotherRunIsLeftAlone) {
    Fixture f;
    testutil::write_file(f.dir.file("~contgrd0000.tmp"), "another run's work grid");
    const RunResult r = f.run({"g.grd", "lev.txt", "out.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testutil::read_file(f.dir.file("~contgrd0000.tmp")), "another run's work grid");
    EXPECT_EQ(f.files(), (std::vector<std::string>{"g.grd", "lev.txt", "out.cnt", "~contgrd0000.tmp"}));
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
}

TEST(Isoline, DialogueAsksForAllThreeNamesWithFewerArguments) {
    Fixture f;
    const RunResult r = f.run({"g.grd", "lev.txt"}, "g.grd\nlev.txt\nout.cnt\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + " enter name of grid file :  enter name of the contour list file : " +
                         " enter name of the output contour file : ");
    EXPECT_EQ(labels(f.dir.file("out.cnt")), ALL_LEVELS);
}

TEST(Isoline, DialogueAsksAgainForMissingInputsAndRefusedOverwrites) {
    Fixture f;
    testutil::write_file(f.dir.file("old.cnt"), "x");
    const RunResult r = f.run({}, "none.grd\ng.grd\nnone.txt\nlev.txt\nold.cnt\nN\nold.cnt\n\nold.cnt\nyes\n");
    EXPECT_EQ(r.status, 0);
    const std::string again = " that file does not exist, try again \n";
    const std::string out_q = " enter name of the output contour file : ";
    const std::string over_q = " The specified contour file already exists. Overwrite [N]:";
    EXPECT_EQ(r.out, banner() + " enter name of grid file : " + again + " enter name of grid file : " +
                         " enter name of the contour list file : " + again +
                         " enter name of the contour list file : " + out_q + over_q + out_q + over_q + out_q +
                         over_q);
    EXPECT_EQ(labels(f.dir.file("old.cnt")), ALL_LEVELS);
}

TEST(Isoline, StopsWithTheirMessages) {
    Fixture f;
    // A Geosoft grid cut short in its third stored row: the header is read,
    // the conversion reports that row (-1000 - 3).
    testutil::write_file(f.dir.file("short.grd"), testutil::read_file(f.dir.file("g.grd")).substr(0, 600));
    testutil::write_file(f.dir.file("junk.grd"), "hello\n");
    testutil::write_file(f.dir.file("down.txt"), "2\n10\n5\n");
    std::string name_field = " none.grd";
    name_field.resize(257, ' ');
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out_tail, err;
    } cases[] = {
        {{"none.grd", "lev.txt", "o.cnt"}, "", 1, " the specified grid file does not exist\n" + name_field + "\n", ""},
        {{"g.grd", "none.grd", "o.cnt"}, "", 1, " the specified contour list file does not exist\n" + name_field + "\n", ""},
        {{}, "\n", 1, " enter name of grid file : ", " no file name supplied \n"},
        {{}, "g.grd\nlev.txt\n  \n", 1,
         " enter name of grid file :  enter name of the contour list file :  enter name of the output contour file : ",
         " no file name supplied \n"},
        {{"junk.grd", "lev.txt", "o.cnt"}, "", 1, "  The grid format could not be determined :        -1006\n", ""},
        {{"short.grd", "lev.txt", "o.cnt"}, "", 1, "  The grid could not be converted :        -1003\n", ""},
        {{"g.grd", "down.txt", "o.cnt"}, "", 1, " the contour levels are not in ascending order\n", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = f.run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.out_tail;
        ASSERT_GE(r.out.size(), banner().size());
        const std::string after = r.out.substr(banner().size());
        EXPECT_EQ(after.substr(0, c.out_tail.size()), c.out_tail);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(f.files(), (std::vector<std::string>{"down.txt", "g.grd", "junk.grd", "lev.txt", "short.grd"}))
            << c.out_tail;
    }
}

TEST(Isoline, LevelListsThatCannotBeReadEndWithARunTimeError) {
    Fixture f;
    struct Case {
        std::string list;
    } cases[] = {{"x\n"}, {"2\n1.0\n"}, {"2\n1.0\nabc\n"}, {"1\n1e39\n"}, {"1\nnan\n"}, {"1\ninf\n"}};
    for (const Case& c : cases) {
        testutil::write_file(f.dir.file("bad.txt"), c.list);
        const RunResult r = f.run({"g.grd", "bad.txt", "o.cnt"});
        EXPECT_NE(r.status, 0) << c.list;
        EXPECT_NE(r.status, 1) << "a run-time error, not a detected one: " << c.list;
        EXPECT_NE(r.err.find("bad.txt"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("o.cnt")));
    }
}

TEST(Isoline, EmptyLevelListGivesAnEmptyContourFile) {
    Fixture f;
    testutil::write_file(f.dir.file("none.txt"), "0\n");
    const RunResult r = f.run({"g.grd", "none.txt", "o.cnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::filesystem::file_size(f.dir.file("o.cnt")), 84u);
}

TEST(Isoline, ManyLevelsBeyondFourThousand) {
    Fixture f;
    std::string list = "5000\n";
    for (int i = 0; i < 5000; ++i) list += std::to_string(0.5 + i * 0.005) + "\n";
    testutil::write_file(f.dir.file("many.txt"), list);
    const RunResult r = f.run({"g.grd", "many.txt", "o.cnt"});
    EXPECT_EQ(r.status, 0);
    cntfile::Contents c;
    ASSERT_EQ(cntfile::read(f.dir.file("o.cnt"), c), cntfile::kReadOk);
    EXPECT_EQ(c.lines.back().label, "   25.4950") << "levels past the 4096th are traced";
}
