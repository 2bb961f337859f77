// Mesh, topography and model reading, and the air rules of the mesh programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/mesh.hpp"
#include "platform/textfile.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"
#include "textio/freeformat.hpp"

namespace {

using mesh::MeshSettings;

// 11 x segments and 10 depth segments, widths exact in binary; depth
// segment 8 is as thick as the padding width (x segment 3: 10).
const char* const MESH11 =
    "11\n"
    "-100 0 1\n"   // 100
    "40 2\n"       // 20
    "60 2\n"       // 10  (WPAD)
    "68 2\n"       // 4
    "76 4\n"       // 2   x core from here
    "84 2\n"       // 4
    "92 8\n"       // 1
    "100 4\n"      // 2   (meshslice: segment 7 = NSEGX-4 is the last core one)
    "108 1\n"      // 8
    "128 1\n"      // 20
    "228 1\n"      // 100
    "10\n"
    "0 4 2\n"      // 2
    "8 2\n"        // 2
    "16 2\n"       // 4
    "24 16\n"      // 0.5
    "28 4\n"       // 1   meshslice core ends at 10-6 = 4; meshexport at 10-7 = 3
    "36 1\n"       // 8
    "44 1\n"       // 8
    "54 1\n"       // 10  (= WPAD)
    "74 1\n"       // 20
    "114 1\n";     // 40

struct Captured {
    std::vector<std::string> lines;
    mesh::Sink sink() {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

plat::Failed read(const std::string& text, const MeshSettings& s, mesh::Mesh& m, Captured* out = nullptr) {
    testutil::TempDir d;
    testutil::write_file(d.file("m.msh"), text);
    Captured local;
    Captured& c = out ? *out : local;
    plat::Failed f = mesh::read_mesh(d.file("m.msh"), s, m, c.sink());
    // The failure's lines with the scratch folder taken out of the file name.
    const std::string folder = d.file("");
    if (f)
        for (std::string& l : f->lines)
            if (const std::size_t at = l.find(folder); at != std::string::npos) l.erase(at, folder.size());
    return f;
}

TEST(MeshRead, NodesAccumulateCellByCellInSinglePrecision) {
    mesh::Mesh m;
    ASSERT_FALSE(read("1\n0 1 10\n1\n0 0.3 3\n", MeshSettings::meshexport(), m));
    // Each node is the previous one plus 0.1f, not start + k * 0.1.
    float x = 0.0f;
    ASSERT_EQ(m.NXN(), 11);
    for (int k = 1; k <= 11; ++k) {
        EXPECT_EQ(m.xn(k), x) << k;
        x += 1.0f / 10.0f;
    }
    float z = 0.0f;
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(m.zn(k), z);
        z += 0.3f / 3.0f;
    }
}

TEST(MeshRead, CoreRangesFollowEachProgramsLimits) {
    struct Row {
        const char* name;
        MeshSettings s;
        float xcmin, xcmax, zcmin, zcmax;
    } rows[] = {
        {"meshslice: x segments 5..7, z 1..4", MeshSettings::meshslice(), 1.0f, 4.0f, 0.5f, 4.0f},
        {"meshexport: x segments 5..6, z 1..3", MeshSettings::meshexport(), 2.0f, 4.0f, 2.0f, 4.0f},
    };
    for (const Row& r : rows) {
        mesh::Mesh m;
        ASSERT_FALSE(read(MESH11, r.s, m)) << r.name;
        EXPECT_EQ(m.NXN(), 29) << r.name;
        EXPECT_EQ(m.NZN(), 32) << r.name;
        EXPECT_EQ(m.WPAD, 10.0f) << r.name;
        EXPECT_EQ(m.XCMIN, r.xcmin) << r.name;
        EXPECT_EQ(m.XCMAX, r.xcmax) << r.name;
        EXPECT_EQ(m.ZCMIN, r.zcmin) << r.name;
        EXPECT_EQ(m.ZCMAX, r.zcmax) << r.name;
        EXPECT_EQ(m.depth_widths, (std::vector<float>{0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 10.0f, 20.0f, 40.0f}));
    }
    // Segment 1 sets the z range alone when the mesh has few segments; the
    // x range stays 0 below five segments, and WPAD below three.
    mesh::Mesh m;
    ASSERT_FALSE(read("2\n0 10 1\n20 2\n1\n0 6 3\n", MeshSettings::meshslice(), m));
    EXPECT_EQ(m.WPAD, 0.0f);
    EXPECT_EQ(m.XCMIN, 0.0f);
    EXPECT_EQ(m.XCMAX, 0.0f);
    EXPECT_EQ(m.ZCMIN, 2.0f);
    EXPECT_EQ(m.ZCMAX, 2.0f);
    ASSERT_FALSE(read("3\n0 10 1\n20 2\n30 1\n1\n0 6 3\n", MeshSettings::meshslice(), m));
    EXPECT_EQ(m.WPAD, 10.0f);
    EXPECT_EQ(m.XCMAX, 0.0f);
}

TEST(MeshRead, DepthWidthListSkipsWidthsWithinATenth) {
    mesh::Mesh m;
    ASSERT_FALSE(read("1\n0 10 1\n3\n0 10 1\n19.95 1\n39.95 1\n", MeshSettings::meshexport(), m));
    EXPECT_EQ(m.depth_widths, (std::vector<float>{10.0f, 20.0f}));
    // More than 256 distinct widths are all kept.
    std::string text = "1\n0 10 1\n300\n0 1 1\n";
    float z = 1.0f;
    for (int k = 2; k <= 300; ++k) {
        z += static_cast<float>(k);
        text += std::to_string(static_cast<int>(z)) + " 1\n";
    }
    ASSERT_FALSE(read(text, MeshSettings::meshexport(), m));
    EXPECT_EQ(m.depth_widths.size(), 300u);
    EXPECT_EQ(m.depth_widths.back(), 300.0f);
}

TEST(MeshRead, ConsoleLinesOfMeshsliceAndMeshexport) {
    const std::vector<std::string> summary = {
        " ",
        " x mesh range :    -100.00    228.00",
        " x cell range :       1.00      4.00     20.00",
        "  number of x cells :           28",
        " ",
        " z mesh range :       0.00    114.00",
        " z cell range :       0.50      4.00",
        "  number of z cells :           31",
    };
    Captured c;
    mesh::Mesh m;
    ASSERT_FALSE(read(MESH11, MeshSettings::meshslice(), m, &c));
    std::vector<std::string> want = {"          11", "          29", "          10", "          32"};
    want.insert(want.end(), summary.begin(), summary.end());
    EXPECT_EQ(c.lines, want);

    Captured e;
    ASSERT_FALSE(read(MESH11, MeshSettings::meshexport(), m, &e));
    ASSERT_EQ(e.lines.size(), summary.size());
    EXPECT_EQ(e.lines[2], " x cell range :       2.00      4.00     20.00");
    EXPECT_EQ(e.lines[6], " z cell range :       2.00      4.00");

    Captured t;
    ASSERT_FALSE(read(MESH11, MeshSettings::meshtrans(), m, &t));
    EXPECT_TRUE(t.lines.empty());
}

TEST(MeshRead, RecordStylesDifferOnLinesAndBlankLines) {
    mesh::Mesh m;
    // Free-format records may span lines; line records may not.
    const std::string spanning = "1\n0 10\n2\n1\n0 4 2\n";
    EXPECT_FALSE(read(spanning, MeshSettings::meshexport(), m));
    EXPECT_EQ(m.NXN(), 3);
    plat::Failed f = read(spanning, MeshSettings::meshslice(), m);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->is_runtime_error);
    EXPECT_EQ(f->lines, (std::vector<std::string>{"  error reading mesh definition file",
                                                   std::string("0 10") + std::string(56, ' '),
                                                   "m.msh, line 2: mesh record 2 cannot be decoded"}));
    // One blank line before a record is passed over; a second one is the record.
    EXPECT_FALSE(read("1\n\n0 10 2\n1\n0 4 2\n", MeshSettings::meshslice(), m));
    f = read("1\n\n  \n0 10 2\n1\n0 4 2\n", MeshSettings::meshslice(), m);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->lines.at(1), std::string(60, ' '));
    // Line records: extra values on a line are ignored, commas separate.
    EXPECT_FALSE(read("1 x\n0,10,2,9\n1\n0 4 2 junk\n", MeshSettings::meshslice(), m));
    EXPECT_EQ(m.NXN(), 3);
}

TEST(MeshRead, FailuresAndTheirMessages) {
    struct Row {
        const char* name;
        MeshSettings s;
        const char* text;
        bool is_runtime_error;
        std::vector<std::string> lines;
    } rows[] = {
        {"x segment reversed", MeshSettings::meshslice(), "2\n100 50 4\n60 1\n1\n0 4 2\n", false,
         {" x mesh incorrectly defined :     100.00     50.00     4"}},
        {"x segment without cells", MeshSettings::meshexport(), "1\n0 50 0\n1\n0 4 2\n", false,
         {" x mesh incorrectly defined :       0.00     50.00     0"}},
        {"z segment of zero length", MeshSettings::meshtrans(), "1\n0 50 1\n2\n0 4 2\n4 1\n", false,
         {" z mesh incorrectly defined :       4.00      4.00     1"}},
        // A record or a number that cannot be decoded, a file that ends
        // where a record must stand: run-time failures naming the file and
        // the line, alike in every record style.
        {"first segment with two values", MeshSettings::meshslice(), "1\n0 10\n1\n0 4 2\n", true,
         {"  error reading mesh definition file", "0 10" + std::string(56, ' '),
          "m.msh, line 2: mesh record 2 cannot be decoded"}},
        {"free-format mesh cut short", MeshSettings::meshexport(), "2\n0 10 1\n20 1\n1\n0 4\n", true,
         {"m.msh: end of file where mesh record 5 must stand (after line 5)"}},
        {"count not a number", MeshSettings::meshexport(), "x\n", true,
         {"  error reading mesh definition file", "m.msh, line 1: cannot read \"x\" as an integer"}},
        {"count not a number (line records)", MeshSettings::meshslice(), "x\n", true,
         {"  error reading mesh definition file", "x" + std::string(59, ' '),
          "m.msh, line 1: cannot read \"x\" as an integer"}},
        {"segment with an empty value (line records)", MeshSettings::meshslice(), "1\n0,,10 2\n1\n0 4 2\n", true,
         {"  error reading mesh definition file", "0,,10 2" + std::string(53, ' '),
          "m.msh, line 2: empty value before the comma at column 3"}},
        {"segment with a value stuck to a letter (line records)", MeshSettings::meshslice(), "2\n0 10 1\n20 1x\n1\n0 4 2\n",
         true, {"  error reading mesh definition file", "20 1x" + std::string(55, ' '),
                "m.msh, line 3: cannot read \"1x\" as an integer"}},
        {"no x segments", MeshSettings::meshexport(), "0\n1\n0 4 2\n", false,
         {"  error reading mesh definition file"}},
    };
    for (const Row& r : rows) {
        mesh::Mesh m;
        plat::Failed f = read(r.text, r.s, m);
        ASSERT_TRUE(f) << r.name;
        EXPECT_EQ(f->is_runtime_error, r.is_runtime_error) << r.name;
        EXPECT_EQ(f->lines, r.lines) << r.name;
    }
    // A mesh that ends where a record must stand, or an empty one: the
    // same run-time failure naming the file and the line in every style.
    mesh::Mesh m;
    for (const MeshSettings& s : {MeshSettings::meshslice(), MeshSettings::meshexport(), MeshSettings::meshtrans()}) {
        plat::Failed f = read("2\n0 10 1\n", s, m);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->is_runtime_error);
        EXPECT_EQ(f->lines, (std::vector<std::string>{"m.msh: end of file where mesh record 3 must stand (after line 2)"}));
        f = read("", s, m);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->is_runtime_error);
        EXPECT_EQ(f->lines, (std::vector<std::string>{"m.msh: end of file where mesh record 1 must stand (after line 0)"}));
    }
    plat::Failed f;
    // Too many cells to hold: a short file that declares a hundred million
    // nodes on one axis, or a quarter of a billion cells in all, is refused
    // before any node is built.
    for (const char* text : {"1\n0 10 2000000000\n1\n0 4 2\n", "1\n0 10 100000000\n1\n0 4 2\n",
                             "1\n0 10 16000000\n1\n0 4 17\n"}) {
        f = read(text, MeshSettings::meshexport(), m);
        ASSERT_TRUE(f) << text;
        EXPECT_EQ(f->lines.back(), "  Total number of grid cells is too large to run on this PC") << text;
    }
}

// ---- topography ----

mesh::Mesh simple_mesh() {
    mesh::Mesh m;
    EXPECT_FALSE(read("1\n0 40 4\n1\n0 40 2\n", MeshSettings::meshexport(), m));
    return m;
}

plat::Failed topo_from(const std::string& text, const mesh::TopoSettings& s, mesh::Topo& t) {
    testutil::TempDir d;
    testutil::write_file(d.file("t.dat"), text);
    return mesh::read_topo(d.file("t.dat"), s, t);
}

// A read of the mesh file that fails is said as a failed read in every
// record style, where the record would begin and after the blank line a
// record of a line passes over alike, never as a record that cannot be
// decoded nor as the file's end.
TEST(MeshRead, AFailedReadIsSaidAsOneInEveryRecordStyle) {
    struct Row {
        const char* name;
        MeshSettings s;
        const char* text;
        int refill;
        const char* says;
    } rows[] = {
        {"first read, line records", MeshSettings::meshslice(), "1\n0 10 2\n", 1, "m.msh: read error at line 1"},
        {"first read, free-format", MeshSettings::meshexport(), "1\n0 10 2\n", 1, "m.msh: read error at line 1"},
        {"after the blank line a record passes over", MeshSettings::meshslice(), "1\n\n", 2,
         "m.msh: read error after line 2"},
        {"where the next record would begin", MeshSettings::meshslice(), "1\n0 10 2\n", 2,
         "m.msh: read error after line 2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const seams::NthReadFailsForTesting fault(r.refill);
        mesh::Mesh m;
        const plat::Failed f = read(r.text, r.s, m);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->is_runtime_error);
        ASSERT_FALSE(f->lines.empty());
        EXPECT_EQ(f->lines.back(), r.says);
    }
}

TEST(Topography, OnTheNodesAndInterpolated) {
    const mesh::Mesh m = simple_mesh();  // nodes 0 10 20 30 40
    mesh::Topo t;
    ASSERT_FALSE(topo_from("5 100\n0 90\n10 91\n20 95\n30 93\n40 80\n", mesh::TopoSettings::meshslice(), t));
    EXPECT_EQ(t.ZTOP, 100.0f);
    EXPECT_EQ(mesh::topo_at_nodes(t, m), (std::vector<float>{90, 91, 95, 93, 80}));
    // Off the nodes: held beyond the ends, linear between points.
    ASSERT_FALSE(topo_from("3 100\n5 90\n25 94\n35 80\n", mesh::TopoSettings::meshslice(), t));
    EXPECT_EQ(mesh::topo_at_nodes(t, m), (std::vector<float>{90, 91, 93, 87, 80}));
    // Points on the first nodes only: the rest interpolated, never unset.
    ASSERT_FALSE(topo_from("2 100\n0 90\n10 92\n", mesh::TopoSettings::meshslice(), t));
    EXPECT_EQ(mesh::topo_at_nodes(t, m), (std::vector<float>{90, 92, 92, 92, 92}));
    // More points than nodes.
    ASSERT_FALSE(topo_from("9 100\n0 0\n5 5\n10 10\n15 15\n20 20\n25 25\n30 30\n35 35\n40 40\n",
                           mesh::TopoSettings::meshslice(), t));
    EXPECT_EQ(mesh::topo_at_nodes(t, m), (std::vector<float>{0, 10, 20, 30, 40}));
}

TEST(Topography, Refusals) {
    const std::string err = "  error reading topo mesh data file ";
    struct Row {
        const char* name;
        mesh::TopoSettings s;
        const char* text;
        bool ok;
        bool is_runtime_error = false;  // a value that cannot be decoded, a file that ends early
    } rows[] = {
        {"one point (meshslice)", mesh::TopoSettings::meshslice(), "1 100\n0 90\n", false},
        {"one point (meshexport)", mesh::TopoSettings::meshexport(), "1 100\n0 90\n", true},
        {"count zero", mesh::TopoSettings::meshtrans(), "0 100\n", false},
        {"count negative", mesh::TopoSettings::meshtrans(), "-3 100\n", false},
        {"count beyond the lines", mesh::TopoSettings::meshtrans(), "3 100\n0 90\n10 90\n", false, true},
        {"lines beyond the count (meshslice)", mesh::TopoSettings::meshslice(), "2 100\n0 90\n10 90\n20 90\n",
         false, true},
        {"lines beyond the count (meshtrans)", mesh::TopoSettings::meshtrans(), "2 100\n0 90\n10 90\n20 90\n",
         false, true},
        {"blank lines after the points", mesh::TopoSettings::meshslice(), "2 100\n0 90\n10 90\n\n  \n", true},
        {"x not increasing (meshslice)", mesh::TopoSettings::meshslice(), "3 100\n0 90\n10 90\n10 91\n", false},
        {"x not increasing (meshexport)", mesh::TopoSettings::meshexport(), "3 100\n0 90\n10 90\n5 91\n", false},
        {"x equal (meshexport)", mesh::TopoSettings::meshexport(), "2 100\n0 90\n0 91\n", false},
        {"a point that is not a number", mesh::TopoSettings::meshexport(), "2 100\n0 90\n1O 90\n", false, true},
        {"empty file", mesh::TopoSettings::meshexport(), "", false, true},
    };
    for (const Row& r : rows) {
        mesh::Topo t;
        plat::Failed f = topo_from(r.text, r.s, t);
        EXPECT_EQ(!f, r.ok) << r.name;
        if (f) {
            EXPECT_EQ(f->is_runtime_error, r.is_runtime_error) << r.name;
            EXPECT_EQ(f->lines.front(), err) << r.name;
            EXPECT_EQ(f->lines.size(), 2u) << r.name;
            // A run-time failure names the file and the line.
            if (r.is_runtime_error) {
                EXPECT_NE(f->lines.back().find("/t.dat, line "), std::string::npos) << r.name << f->lines.back();
            }
        }
    }
}

// ---- models ----

plat::Failed read_model(const std::string& text, mesh::Model& m) {
    testutil::TempDir d;
    testutil::write_file(d.file("m.con"), text);
    plat::TextReader in(d.file("m.con"));
    if (plat::Failed failed = mesh::read_model_counts(in, m.nx, m.nz)) return failed;
    return mesh::read_model_rows(in, m);
}

TEST(Model, RowPerLineFivePerLineAndCommasReadTheSame) {
    const std::vector<float> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const char* forms[] = {
        "7 2\n1 2 3 4 5 6 7\n8 9 10 11 12 13 14\n",
        "7 2\n1 2 3 4 5\n6 7\n8 9 10 11 12\n13 14\n",
        "7,2\n1,2,3,4,5,6,7\n8, 9, 10 ,11,12,13,14\n",
        // Values after a row's last one on its line are skipped.
        "7 2 extra\n1 2 3 4 5 6 7 99 99\n\n8 9 10 11 12 13 14 99\n",
    };
    for (const char* text : forms) {
        mesh::Model m;
        const plat::Failed failed = read_model(text, m);
        ASSERT_FALSE(failed) << text << failed->lines.back();
        EXPECT_EQ(m.v, want) << text;
        EXPECT_EQ(m(7, 1), 7.0f);
        EXPECT_EQ(m(1, 2), 8.0f);
    }
}

TEST(Model, AFileThatCannotBeReadIsARunTimeErrorNamingTheLine) {
    // The message, then the file and line; a file that ends early says the
    // line it ends after.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"7 2\n1 2 3 4 5 6 7\n8 9 10\n", "(after line 3)"},
        {"", "(after line 0)"},
        {"7 2\n1 2 3 4 5 6 x\n", "m.con, line 2"},
        {"7.5 2\n", "m.con, line 1"},
    };
    for (const Case& c : cases) {
        mesh::Model m;
        const plat::Failed failed = read_model(c.text, m);
        ASSERT_TRUE(failed) << c.text;
        EXPECT_TRUE(failed->is_runtime_error) << c.text;
        ASSERT_EQ(failed->lines.size(), 2u) << c.text;
        EXPECT_EQ(failed->lines[0], textio::free_line({" error reading mesh data file "}));
        EXPECT_NE(failed->lines[1].find(c.says), std::string::npos) << c.text << ": " << failed->lines[1];
    }
}

// ---- the end of a counted file ----

// A mesh, topography or model file in a scratch folder, read as the
// settings say: its failure, the scratch folder taken out of the lines.
struct CountedFile {
    enum Kind { MeshFile, TopoFile, ModelFile } kind;
    MeshSettings mesh = MeshSettings::meshtrans();
    mesh::TopoSettings topo = mesh::TopoSettings::meshtrans();
};

plat::Failed read_counted(const CountedFile& what, const std::string& text) {
    testutil::TempDir d;
    const std::string path = d.file("f.txt");
    testutil::write_file(path, text);
    plat::Failed f;
    switch (what.kind) {
    case CountedFile::MeshFile: {
        mesh::Mesh m;
        f = mesh::read_mesh(path, what.mesh, m, [](const std::string&) {});
        break;
    }
    case CountedFile::TopoFile: {
        mesh::Topo t;
        f = mesh::read_topo(path, what.topo, t);
        break;
    }
    case CountedFile::ModelFile: {
        plat::TextReader in(path);
        mesh::Model m;
        f = mesh::read_model_counts(in, m.nx, m.nz);
        if (!f) f = mesh::read_model_rows(in, m);
        break;
    }
    }
    if (f)
        for (std::string& l : f->lines)
            if (const std::size_t at = l.find(d.file("")); at != std::string::npos) l.erase(at, d.file("").size());
    return f;
}

// A file holding values after the last its counts call for (a line
// repeated or lost above it, a row too many) is a run-time failure naming
// the file and the line of the first value not used, in each program's
// settings; blank lines after the last value, and values after it on its
// own line, are read as before.
TEST(CountedFiles, ValuesAfterTheLastCountedAreRefusedNamingTheLine) {
    const std::string mesh_error = "  error reading mesh definition file";
    const std::string topo_error = "  error reading topo mesh data file ";
    const std::string model_error = "  error reading mesh data file ";
    const CountedFile slice_mesh{CountedFile::MeshFile, MeshSettings::meshslice()};
    const CountedFile export_mesh{CountedFile::MeshFile, MeshSettings::meshexport()};
    const CountedFile trans_mesh{CountedFile::MeshFile, MeshSettings::meshtrans()};
    const CountedFile slice_topo{CountedFile::TopoFile, {}, mesh::TopoSettings::meshslice()};
    const CountedFile export_topo{CountedFile::TopoFile, {}, mesh::TopoSettings::meshexport()};
    const CountedFile trans_topo{CountedFile::TopoFile, {}, mesh::TopoSettings::meshtrans()};
    const CountedFile model{CountedFile::ModelFile};
    struct Row {
        const char* name;
        CountedFile what;
        std::string text;
        std::vector<std::string> lines;  // the failure's; none: read whole
    } rows[] = {
        {"mesh with a depth segment after the last (line records)", slice_mesh, "1\n0 10 2\n1\n0 4 2\n8 2\n",
         {mesh_error, "f.txt, line 5: values after the 1 depth segments counted"}},
        {"mesh with a depth segment after the last (free format)", export_mesh, "1\n0 10 2\n1\n0 4 2\n\n8 2\n",
         {mesh_error, "f.txt, line 6: values after the 1 depth segments counted"}},
        {"mesh with its last line repeated", trans_mesh, "1\n0 10 2\n2\n0 4 2\n8 2\n8 2\n",
         {mesh_error, "f.txt, line 6: values after the 2 depth segments counted"}},
        {"mesh with a word after the last line", slice_mesh, "1\n0 10 2\n1\n0 4 2\n \tend\n",
         {mesh_error, "f.txt, line 5: values after the 1 depth segments counted"}},
        {"mesh with blank lines after the last", slice_mesh, "1\n0 10 2\n1\n0 4 2\n\n  \n\t\n", {}},
        {"mesh with blank lines after the last (free format)", trans_mesh, "1\n0 10 2\n1\n0 4 2 9 9\n \n", {}},
        {"topography with a point after the count's last (meshslice)", slice_topo, "2 100\n0 90\n10 90\n20 90\n",
         {topo_error, "f.txt, line 4: values after the 2 topo points counted"}},
        {"topography with a point after the count's last (meshexport)", export_topo,
         "2 100\n0 90\n10 90\n\n20 90\n", {topo_error, "f.txt, line 5: values after the 2 topo points counted"}},
        {"topography with its last point repeated (meshtrans)", trans_topo, "2 100\n0 90\n10 90\n10 90\n",
         {topo_error, "f.txt, line 4: values after the 2 topo points counted"}},
        {"topography with blank lines after the last point", export_topo, "2 100\n0 90\n10 90 x\n \n\n", {}},
        {"model with a line repeated in its first row", model,
         "7 2\n1 2 3 4 5\n6 7\n6 7\n8 9 10 11 12\n13 14\n",
         {model_error, "f.txt, line 6: values after the 2 rows of 7 counted"}},
        {"model with a row after the last", model, "7 2\n1 2 3 4 5 6 7\n8 9 10 11 12 13 14\n\n1 2 3 4 5 6 7\n",
         {model_error, "f.txt, line 5: values after the 2 rows of 7 counted"}},
        {"model with one value after the last row", model, "2 2\n1 2\n3 4\n5\n",
         {model_error, "f.txt, line 4: values after the 2 rows of 2 counted"}},
        {"model with blank lines after the last row", model, "2 2\n1 2\n3 4 99\n\n \t\n", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const plat::Failed f = read_counted(r.what, r.text);
        if (r.lines.empty()) {
            EXPECT_FALSE(f) << f->lines.back();
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->is_runtime_error);
        EXPECT_EQ(f->lines, r.lines);
    }
}

// A read that fails after the last counted value is a failed read, never
// taken for the file's end.
TEST(CountedFiles, AFailedReadAfterTheLastValueIsSaidAsOne) {
    const seams::NthReadFailsForTesting fault(2);
    const plat::Failed f = read_counted({CountedFile::ModelFile}, "2 2\n1 2\n3 4\n");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->is_runtime_error);
    EXPECT_EQ(f->lines, (std::vector<std::string>{"  error reading mesh data file ", "f.txt: read error after line 3"}));
}

// A 4 x 2 mesh (x nodes 0, 10 .. 40; depth nodes 0, 20, 40) and its model.
struct AirCase {
    mesh::Mesh m = simple_mesh();
    mesh::Model val;
    AirCase(std::vector<float> v) {
        val.nx = 4;
        val.nz = 2;
        val.v = std::move(v);
    }
};

TEST(AirCells, MeshsliceAirValueFromTheFirstColumnAboveTheGround) {
    // Top cells end at elevation 100 - 20 = 80; the ground at the nodes.
    AirCase c({1e-8f, 2e-8f, 0.5f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f});
    EXPECT_EQ(mesh::air_value(c.val, c.m, {85, 79, 70, 90, 90}, 100.0f), 2e-8f);
    EXPECT_EQ(mesh::air_value(c.val, c.m, {85, 85, 85, 85, 70}, 100.0f), mesh::AIR);
    mesh::Scan s = mesh::mark_air(c.val, 2e-8f);
    EXPECT_EQ(s.NDATA, 6);
    EXPECT_EQ(s.VMIN, 0.1f);
    EXPECT_EQ(s.VMAX, 0.5f);
    EXPECT_EQ(c.val(1, 1), mesh::AIR);
    EXPECT_EQ(c.val(2, 1), mesh::AIR);
    // Without topography every value above -1.0E30 counts, negative ones too.
    AirCase n({-1.0f, 0, 1, 2, 3, 4, 5, -1.0E30f});
    s = mesh::mark_air(n.val, mesh::AIR);
    EXPECT_EQ(s.NDATA, 7);
    EXPECT_EQ(s.VMIN, -1.0f);
}

TEST(AirCells, ThresholdRuleStartsWhereTheProgramSays) {
    mesh::Topo t;
    t.NTOPO = 3;
    t.ZTOP = 100.0f;
    t.XT = {0, 18, 40};
    // Column centres 5, 15, 25, 35: points 2, 2, 3, 3 end their segments.
    struct Row {
        const char* name;
        std::vector<float> zt;
        float start, want;
    } rows[] = {
        {"column 1 above ground at point 2", {90, 79, 90}, 1e-8f, 3e-8f},
        {"column 3 above ground at point 3", {90, 85, 70}, 1e-8f, 5e-8f},
        {"no column qualifies (meshexport)", {90, 85, 85}, 1e-8f, 1e-8f},
        {"no column qualifies (meshtrans)", {90, 85, 85}, 0.0f, 0.0f},
        {"ground exactly at the top cell's bottom", {80, 80, 80}, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        AirCase c({3e-8f, 4e-8f, 5e-8f, 6e-8f, 1, 1, 1, 1});
        t.ZT = r.zt;
        EXPECT_EQ(mesh::air_threshold(c.val, c.m, &t, r.start), r.want) << r.name;
    }
    AirCase c({3e-8f, 4e-8f, 5e-8f, 6e-8f, 1, 1, 1, 1});
    EXPECT_EQ(mesh::air_threshold(c.val, c.m, nullptr, 0.0f), 1e-8f);
    // A centre left of the first point uses point 1.
    t.XT = {10, 20, 40};
    t.ZT = {70, 90, 90};
    EXPECT_EQ(mesh::air_threshold(c.val, c.m, &t, 0.0f), 3e-8f);
}

}  // namespace
