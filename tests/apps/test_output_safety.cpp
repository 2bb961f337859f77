// No program overwrites, truncates or writes through any of its inputs: an
// output that names an input (by the same name, "./", an absolute path, a
// hard or a symbolic link, or through a name derived from the output) is
// refused with status 1 before anything is made, and every input stays byte
// for byte as it was. A file the run reads because an input points to it (a
// grid's side header or data file) is an input like the others.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <utility>

#include "apps/program_run.hpp"
#include "platform/output.hpp"
#include "testutil.hpp"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

using apptest::sample;

struct ProgramRun {
    const char* what;
    const char* program;
    // Sample files copied into the run's folder ("folder/name" -> "name",
    // or "folder/name=local" to copy under another name).
    std::vector<std::string> files;
    // Arguments and answers; "@" stands for the output name under test.
    std::vector<std::string> args;
    std::string answers;
    // The inputs an output may not name.
    std::vector<std::string> inputs;
    // Answers of a complete run with a new output name, when they differ
    // (a dialogue that asks the overwrite question only for an existing file).
    std::string complete_answers = "";
};

const std::vector<ProgramRun>& programs() {
    static const std::vector<ProgramRun> p = {
        {"obsmerge", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"@", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}, "",
         {"dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}},
        {"obsmerge -M", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"@", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50"}, "",
         {"dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}},
        {"obsmerge with an input named as its gridding log", "obsmerge",
         {"survey/dcobs.obs=minc.log", "survey/dcmod.pre"}, {"merged.dat", "minc.log", "dcmod.pre"}, "", {}},
        {"meshslice", "meshslice", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "@", "hill.topo", "-P2,2,2"}, "", {"hill.msh", "hill.con", "hill.topo"}},
        {"meshslice -I", "meshslice", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "out.grd", "hill.topo", "-P2,2,2", "-I@"}, "",
         {"hill.msh", "hill.con", "hill.topo"}},
        {"meshslice with a model named as its XYZ file", "meshslice", {"mesh/hill.msh", "mesh/hill.con=m.xyz"},
         {"hill.msh", "m.xyz", "m.grd", "-P2,2,2"}, "", {}},
        {"meshexport", "meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "hill.chg", "@", "hill.topo", "-P2,2,2"}, "",
         {"hill.msh", "hill.con", "hill.chg", "hill.topo"}},
        {"meshexport with a model named as its XYZ file", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con=c.xyz", "mesh/hill.chg"}, {"hill.msh", "c.xyz", "hill.chg", "c", "-P2,2,2"},
         "", {}},
        {"meshtrans", "meshtrans", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "@", "hill.topo"}, "", {"hill.msh", "hill.con", "hill.topo"}},
        // A refused name is asked for again: ipmslice's second answer can
        // only be a folder's, which ends the run with nothing made (a blank
        // one would leave the run log).
        {"ipmslice dialogue", "ipmslice", {"ipm/line1.ipm"}, {}, "line1.ipm\n@\nagain/\n", {"line1.ipm"},
         "line1.ipm\n@\n"},
        {"ipmtrans log", "ipmtrans", {"ipm/line1.ipm"}, {"line1.ipm", "@"}, "", {"line1.ipm"}},
        {"ipmtrans merge", "ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
         {"line1.ipm", "line1ip.ipm", "@"}, "", {"line1.ipm", "line1ip.ipm", "line1.ipd", "line1ip.ipd"}},
        {"ipmtrans dialogue ending at the third question", "ipmtrans", {"ipm/line1.ipm", "ipm/line1ip.ipm"}, {},
         "line1.ipm\nline1ip.ipm\n\n", {}},
        {"isoline", "isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {"anomaly.grd", "levels.txt", "@"}, "",
         {"anomaly.grd", "levels.txt"}},
        // An ER Mapper header and its data file, by either of the data file's
        // names (tests/data/isoline/make_companions.py).
        {"isoline ER Mapper grid", "isoline",
         {"../tests/data/isoline/ramp.ers", "../tests/data/isoline/ramp", "isoline/levels.txt"},
         {"ramp.ers", "levels.txt", "@"}, "", {"ramp", "ramp.ers", "levels.txt"}},
        {"isoline ER Mapper grid with an erm data file", "isoline",
         {"../tests/data/isoline/ramp.ers", "../tests/data/isoline/ramp=ramp.erm", "isoline/levels.txt"},
         {"ramp.ers", "levels.txt", "@"}, "", {"ramp.erm"}},
        {"obsadjust", "obsadjust", {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
         {"local.obs", "-", "regional_grav.obs", "@", "5", "0.01"}, "", {"local.obs", "regional_grav.obs"}},
        {"polymask", "polymask",
         {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"}, {"inside.inp", "@"}, "",
         {"inside.inp", "points.dat", "area.pol"}},
        {"polymask with a polygon named as its converted corners", "polymask",
         {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol=pol.cnv"}, {"inside.inp", "out.dat"}, "",
         {}},
        {"ipdgrids dialogue", "ipdgrids", {"ipd/line1.ipd"}, {}, "line1.ipd\n@\n", {"line1.ipd"}},
        {"dizazo dialogue", "dizazo", {"dizazo/survey.dmp"}, {}, "survey.dmp\n@\n", {"survey.dmp"},
         "survey.dmp\n@\n0\n0\n100\n500\n2\n"},
    };
    return p;
}

// Copies a program's sample files into the folder.
void lay_out(const ProgramRun& p, const TempDir& dir) {
    for (const std::string& f : p.files) {
        const std::size_t eq = f.find('=');
        const std::string from = f.substr(0, eq);
        const std::string to = eq == std::string::npos ? fs::path(from).filename().string() : f.substr(eq + 1);
        fs::copy_file(sample(from), dir.file(to));
    }
    // The polygon file a parameter file names must follow a renamed copy.
    if (std::string(p.what).find("converted corners") != std::string::npos) {
        std::string inp = testutil::read_file(dir.file("inside.inp"));
        inp.replace(inp.find("area.pol"), 8, "pol.cnv");
        testutil::write_file(dir.file("inside.inp"), inp);
    }
}

using apptest::folder_contents;

std::string substitute(const std::string& text, const std::string& out) {
    std::string s = text;
    for (std::size_t k = s.find('@'); k != std::string::npos; k = s.find('@', k + out.size())) s.replace(k, 1, out);
    return s;
}

// Runs the program with "@" replaced by 'out' and checks that it refused:
// status 1, the folder exactly as before, and MESSAGE, when given, in its
// console output.
void expect_refused(const ProgramRun& p, const TempDir& dir, const std::string& out,
                    const std::string& message = "") {
    SCOPED_TRACE(std::string(p.what) + ", output " + out);
    const auto before = folder_contents(dir);
    std::vector<std::string> args;
    for (const std::string& a : p.args) args.push_back(substitute(a, out));
    const apptest::RunResult r = apptest::run(apptest::program_path(p.program), dir, args, substitute(p.answers, out));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    if (!message.empty()) {
        EXPECT_TRUE(apptest::contains(r.out + r.err, message)) << r.out << r.err;
    }
    const auto after = folder_contents(dir);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, text] : before) {
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " is gone";
        EXPECT_TRUE(it->second == text) << name << " changed";
    }
    for (const auto& [name, text] : after) EXPECT_TRUE(before.count(name)) << name << " was made";
}

}  // namespace

class OutputSafety : public ::testing::TestWithParam<std::size_t> {
protected:
    const ProgramRun& program() const { return programs()[GetParam()]; }
};

// The programs whose inputs an output may name (the others land on an input
// through a derived or fixed name).
class OutputLinks : public OutputSafety {};

std::vector<std::size_t> with_inputs() {
    std::vector<std::size_t> v;
    for (std::size_t k = 0; k < programs().size(); ++k)
        if (!programs()[k].inputs.empty()) v.push_back(k);
    return v;
}

// The programs whose runs above name an output ("@"), in their arguments or
// their answers (the others make theirs under a derived or fixed name).
class OutputNames : public OutputSafety {};

std::vector<std::size_t> naming_an_output() {
    std::vector<std::size_t> v;
    for (std::size_t k = 0; k < programs().size(); ++k) {
        const ProgramRun& p = programs()[k];
        bool named = p.answers.find('@') != std::string::npos;
        for (const std::string& a : p.args) named = named || a.find('@') != std::string::npos;
        if (named) v.push_back(k);
    }
    return v;
}

std::string case_name(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string n;
    for (char c : std::string(programs()[info.param].what)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

// The output named as each of the run's inputs, by the same name, "./", an
// absolute path, a hard and a symbolic link: refused as an input.
void expect_every_form_refused(const ProgramRun& p) {
    for (const std::string& input : p.inputs) {
        TempDir dir;
        lay_out(p, dir);
        fs::create_hard_link(dir.file(input), dir.file("hard_" + input));
        fs::create_symlink(input, dir.file("soft_" + input));
        for (const std::string& form : {input, "./" + input, dir.file(input), "hard_" + input, "soft_" + input})
            expect_refused(p, dir, form, " the output file must differ from the input files : " + form);
    }
}

TEST_P(OutputSafety, AnOutputNamingAnInputIsRefusedInEveryForm) {
    const ProgramRun& p = program();
    expect_every_form_refused(p);
    if (p.inputs.empty()) {
        // A derived or fixed name lands on an input.
        TempDir dir;
        lay_out(p, dir);
        expect_refused(p, dir, "out");
    }
}

TEST_P(OutputLinks, ALinkAtAnyNameTheRunWritesIsRefused) {
    // Every file a complete run leaves, made beforehand as a symbolic or a
    // hard link to an input: the run refuses and the input stays whole. A
    // sweep over the names, which under the sanitizers visits three of them.
    const ProgramRun& p = program();
    TempDir first;
    lay_out(p, first);
    const auto before = folder_contents(first);
    const std::string out = "made.out";
    std::vector<std::string> args;
    for (const std::string& a : p.args) args.push_back(substitute(a, out));
    const std::string& complete = p.complete_answers.empty() ? p.answers : p.complete_answers;
    const apptest::RunResult r = apptest::run(apptest::program_path(p.program), first, args, substitute(complete, out));
    std::vector<std::string> made;
    for (const auto& [name, text] : folder_contents(first))
        if (!before.count(name)) made.push_back(name);
    ASSERT_FALSE(made.empty()) << r.out << r.err;
    for (const std::size_t k : testutil::sweep_places(made.size())) {
        const std::string& name = made[k];
        for (bool soft : {true, false}) {
            TempDir dir;
            lay_out(p, dir);
            const std::string input = p.inputs.front();
            if (soft)
                fs::create_symlink(input, dir.file(name));
            else
                fs::create_hard_link(dir.file(input), dir.file(name));
            expect_refused(p, dir, out);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, OutputSafety, ::testing::Range<std::size_t>(0, programs().size()), case_name);
INSTANTIATE_TEST_SUITE_P(EveryProgram, OutputLinks, ::testing::ValuesIn(with_inputs()), case_name);
INSTANTIATE_TEST_SUITE_P(EveryProgram, OutputNames, ::testing::ValuesIn(naming_an_output()), case_name);

// An output name that can only be a folder's ("sub/"), or at which a folder
// stands when the run writes the name itself, is refused before anything is
// made (nothing is put in the folder either). meshexport and ipmslice only
// take a stem from the name: "sub" names their sub.xyz and the like.
TEST_P(OutputNames, AFolderIsNoOutput) {
    const ProgramRun& p = program();
    const bool stem_only = std::string(p.program) == "meshexport" || std::string(p.program) == "ipmslice";
    for (const std::string out : {"sub/", "sub", "sub/."}) {
        if (stem_only && out == "sub") continue;
        TempDir dir;
        lay_out(p, dir);
        fs::create_directory(dir.file("sub"));
        expect_refused(p, dir, out, std::string(plat::OUTPUT_IS_FOLDER) + out);
        EXPECT_TRUE(fs::is_empty(dir.file("sub"))) << out;
    }
}

TEST(OutputSafety, AnIsolineGridsSideHeaderIsAnInput) {
    // A BIL or BIP image keeps its header in a ".hdr" side file, which the
    // run reads although the image cannot be contoured.
    for (const auto& [what, image] : {std::pair{"isoline BIL image", "image.bil"}, {"isoline BIP image", "image.bip"}})
        expect_every_form_refused({what, "isoline",
                                   {"../tests/data/isoline/image.bil=" + std::string(image),
                                    "../tests/data/isoline/image.hdr", "isoline/levels.txt"},
                                   {image, "levels.txt", "@"}, "", {"image.hdr"}});
}

TEST(OutputSafety, AUsersFileAtAnOldWorkFileNameIsLeftAlone) {
    // obsmerge's point file takes a numbered name of its own, past any in
    // use; a file or a link at the fixed name it once used, or at a numbered
    // one, is neither written nor removed, and the point file goes at the end.
    TempDir dir;
    apptest::copy_samples(dir, {"survey/dcobs.obs", "survey/dcmod.pre"});
    testutil::write_file(dir.file("mine.txt"), "mine\n");
    testutil::write_file(dir.file("tmpdat.tmp"), "also mine\n");
    testutil::write_file(dir.file("tmpdat0000.tmp"), "mine too\n");
    const apptest::RunResult r =
        apptest::run(apptest::program_path("obsmerge"), dir, {"merged.dat", "dcobs.obs", "dcmod.pre"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(dir.file("tmpdat.tmp")), "also mine\n");
    EXPECT_EQ(testutil::read_file(dir.file("tmpdat0000.tmp")), "mine too\n");
    EXPECT_FALSE(fs::exists(dir.file("tmpdat0001.tmp")));
    EXPECT_TRUE(fs::exists(dir.file("merged.dat")));
    fs::remove(dir.file("tmpdat.tmp"));
    fs::create_symlink("mine.txt", dir.file("tmpdat.tmp"));
    EXPECT_EQ(apptest::run(apptest::program_path("obsmerge"), dir, {"merged2.dat", "dcobs.obs", "dcmod.pre"}).status,
              0);
    EXPECT_EQ(testutil::read_file(dir.file("mine.txt")), "mine\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("tmpdat.tmp")));
}

// ---- One run's own names ------------------------------------------------
//
// Every name a run makes (given and derived outputs, logs, tables) is planned
// before anything is made: two that lead to one file are refused with status
// 1 and the folder as it was; a work file never takes a planned name, so an
// output named like a work file is made and kept.

struct OwnNamesRun {
    const char* what;
    const char* program;
    std::vector<std::string> files;  // as in ProgramRun::files
    std::vector<std::string> args;
    std::string answers;
    // Empty: the run is refused (two of its names lead to one file).
    // Otherwise the run ends with status 0 and these names hold files.
    std::vector<std::string> made = {};
    // Laid out before the run: folders, and symbolic links "name=target"
    // (the target need not exist).
    std::vector<std::string> folders = {};
    std::vector<std::string> links = {};
    // The refusal said, when it is not two names leading to one file.
    std::string refused = "";
};

const std::string COLLIDE = plat::OUTPUTS_COLLIDE;
const std::string FOLDER = plat::OUTPUT_IS_FOLDER;

const std::vector<OwnNamesRun>& own_names_runs() {
    static const std::vector<OwnNamesRun> runs = {
        // -- obsmerge, ipdgrids
        {"obsmerge output named as its gridding log", "obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"},
         {"minc.log", "dcobs.obs", "dcmod.pre"}, ""},
        {"obsmerge output named like its point file", "obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"},
         {"tmpdat0000.tmp", "dcobs.obs", "dcmod.pre"}, "", {"tmpdat0000.tmp", "tmpdat0000ors.grd", "minc.log"}},
        {"obsmerge -M result file named as the gridding log of a normal run", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"minc.log", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50"}, "", {"minc.log"}},
        {"ipdgrids dialogue output named as its run log", "ipdgrids", {"ipd/line1.ipd"}, {}, "line1.ipd\nline1.log\n"},
        {"ipdgrids dialogue output named as its gridding log", "ipdgrids", {"ipd/line1.ipd"}, {},
         "line1.ipd\nminc.log\n"},
        {"ipdgrids input whose run log is the gridding log", "ipdgrids", {"ipd/line1.ipd=minc.ipd"}, {"minc"}, ""},
        {"obsmerge output a dangling link to its gridding log", "obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"},
         {"merged.dat", "dcobs.obs", "dcmod.pre"}, "", {}, {}, {"merged.dat=minc.log"}, COLLIDE + "minc.log"},
        {"obsmerge with a folder at its gridding log", "obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"},
         {"merged.dat", "dcobs.obs", "dcmod.pre"}, "", {}, {"minc.log"}, {}, FOLDER + "minc.log"},
        {"ipdgrids with a folder at its gridding log", "ipdgrids", {"ipd/line1.ipd"}, {"line1"}, "", {},
         {"minc.log"}, {}, FOLDER + "minc.log"},
        {"ipdgrids with a folder at its run log", "ipdgrids", {"ipd/line1.ipd"}, {"line1"}, "", {}, {"line1.log"}, {},
         FOLDER + "line1.log"},
        {"ipdgrids dialogue output named like its point file", "ipdgrids", {"ipd/line1.ipd"}, {},
         "line1.ipd\n~tmpdat0000.tmp\n", {"~tmpdat0000.tmp", "~tmpdat0000ors.grd", "line1.log"}},

        // -- meshslice, meshexport, meshtrans
        {"meshslice output named like its XYZ file", "meshslice", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "out.xyz", "hill.topo"}, ""},
        {"meshslice output named like its point file", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"}, {"hill.msh", "hill.con", "tmpdat0000.tmp", "hill.topo"},
         "", {"tmpdat0000.tmp", "Mesh_tmpdat0000.tmp", "tmpdat0000.xyz", "minc.log"}},
        {"meshslice output named like a gridder work file", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "~mincgr0000.tmp"}, "", {"~mincgr0000.tmp", "Mesh_~mincgr0000.tmp", "minc.log"}},
        {"meshslice inverted grid named like the grid", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "a.grd", "-Ia.grd"}, ""},
        {"meshslice inverted grid named like the block grid", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "a.grd", "-IMesh_a.grd"}, ""},
        {"meshslice inverted block grid named like the grid", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "Mesh_a.grd", "-Ia.grd"}, ""},
        {"meshslice inverted grid named like the grid through the gxf rule", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "a.gxf", "-Ia.grd"}, ""},
        {"meshslice inverted grid named like the XYZ file", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "a.grd", "-Ia.xyz"}, ""},
        {"meshslice output named like its gridding log", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "minc.log"}, ""},
        // The gridder writes a grid named by one character as outfile.grd:
        // two such grids are one file, and a file there is left alone.
        {"meshslice grids named by one character", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo", "mesh/hill.topo=outfile.grd"},
         {"hill.msh", "hill.con", "x", "hill.topo", "-Iy"}, "", {}, {}, {}, COLLIDE + "outfile.grd"},
        {"meshslice grid named by one character", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "x"}, "", {"outfile.grd", "Mesh_x", "x.xyz", "minc.log"}},
        {"meshslice grid named like its block grid through a dangling link", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "a.grd"}, "", {}, {}, {"Mesh_a.grd=a.grd"},
         COLLIDE + "a.grd"},
        // A relative link's target is read from the link's own folder:
        // sub/Mesh_a.grd -> a.grd is sub/a.grd, the grid; sub/x.grd ->
        // later.grd is sub/later.grd, which no output names.
        {"meshslice grid in a subfolder named like its block grid through a dangling relative link", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "sub/a.grd"}, "", {}, {"sub"},
         {"sub/Mesh_a.grd=a.grd"}, COLLIDE + "sub/a.grd"},
        {"meshslice inverted grid at a relative link in a subfolder to the grid's name in the current folder",
         "meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "later.grd", "-Isub/x.grd"}, "",
         {"later.grd", "Mesh_later.grd", "later.xyz", "sub/x.grd", "sub/Mesh_x.grd"}, {"sub"}, {"sub/x.grd=later.grd"}},
        {"meshslice with a folder at its gridding log", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "a.grd"}, "", {}, {"minc.log"}, {}, FOLDER + "minc.log"},
        {"meshslice with a folder at its grid's gridding log", "meshslice", {"mesh/hill.msh", "mesh/hill.con"},
         {"hill.msh", "hill.con", "./a.grd"}, "", {}, {"a_minc.log"}, {}, FOLDER},
        {"meshexport with a folder at its gridding log", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "out"}, "", {},
         {"minc.log"}, {}, FOLDER + "minc.log"},
        // A grid name with a folder logs to <folder>/<base>_minc.log, not to
        // minc.log in the current folder.
        {"meshslice inverted grid named like the first pass gridding log", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "./a.grd", "-Ia_minc.log"}, ""},
        {"meshslice grid in a folder beside an input named minc log", "meshslice",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo=minc.log"},
         {"hill.msh", "hill.con", "./a.grd", "minc.log"}, "", {"a.grd", "Mesh_a.grd", "a.xyz", "a_minc.log"}},
        // The output name as typed is the XYZ file's name, or names nothing
        // the run makes.
        {"meshexport output named like its XYZ file", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "line5.xyz"}, "",
         {"line5.xyz", "line5_res.grd", "line5_ip.grd", "line5_con.grd", "minc.log"}},
        {"meshexport output named like its point file", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "tmpdat0000.tmp"},
         "", {"tmpdat0000.xyz", "tmpdat0000_res.grd", "tmpdat0000_ip.grd", "tmpdat0000_con.grd", "minc.log"}},
        // Each grid is planned: a dangling link at its name to the file made
        // before it makes the two one file.
        {"meshexport resistivity grid named like its XYZ file through a dangling link", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "a"}, "", {}, {},
         {"a_res.grd=a.xyz"}, COLLIDE + "a_res.grd"},
        {"meshexport chargeability grid named like the resistivity grid through a dangling link", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "a"}, "", {}, {},
         {"a_ip.grd=a_res.grd"}, COLLIDE + "a_ip.grd"},
        {"meshexport conductivity grid named like the chargeability grid through a dangling link", "meshexport",
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "a"}, "", {}, {},
         {"a_con.grd=a_ip.grd"}, COLLIDE + "a_con.grd"},

        // -- ipmslice, ipmtrans, obsadjust
        {"ipmslice dialogue output named like its run log", "ipmslice", {"ipm/line1.ipm"}, {}, "line1.ipm\nline1.log\n"},
        {"ipmslice dialogue output named like its gridding log", "ipmslice", {"ipm/line1.ipm"}, {},
         "line1.ipm\nminc.log\n"},
        {"ipmslice dialogue output named like its line coordinate file", "ipmslice", {"ipm/line1.ipm"}, {},
         "line1.ipm\nout.crd\n"},
        {"ipmslice run log named like its gridding log", "ipmslice", {"ipm/line1.ipm=minc.ipm"}, {"minc.ipm"}, ""},
        {"ipmslice with a folder at its gridding log", "ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}, "", {},
         {"minc.log"}, {}, FOLDER + "minc.log"},
        {"ipmslice with a folder at its run log", "ipmslice", {"ipm/line1.ipm"}, {"line1.ipm"}, "", {},
         {"line1.log"}, {}, FOLDER + "line1.log"},
        // A refused run leaves an earlier log at its run log's name too.
        {"ipmslice run log named like its gridding log with an earlier log", "ipmslice",
         {"ipm/line1.ipm=minc.ipm", "ipm/line1.ipm=minc.log"}, {"minc.ipm"}, ""},
        {"ipmslice dialogue output named like its earlier run log", "ipmslice",
         {"ipm/line1.ipm", "ipm/line1.ipm=line1.log"}, {}, "line1.ipm\nline1.log\ny\n"},
        {"ipmslice dialogue output named like its point file", "ipmslice", {"ipm/line1.ipm"}, {},
         "line1.ipm\n~tmpipm0000.tmp\n\n\n\n\n", {"~tmpipm0000.tmp", "line1.log", "~tmpipm0000rs_inv.grd"}},
        {"ipmtrans merge output named like a data file", "ipmtrans",
         {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"}, {"line1.ipm", "line1ip.ipm", "out.ipd"},
         "", {"out.ipd", "out.ipd.ipd"}},

        // -- isoline, polymask, dizazo
        // A grid of 538 MB as single-precision values from a 148 KB file
        // (tests/data/isoline/make_workgrid.py): contoured through a work grid.
        {"isoline output named like its work grid", "isoline",
         {"../tests/data/isoline/workgrid.gxf", "isoline/levels.txt"},
         {"workgrid.gxf", "levels.txt", "~contgrd0000.tmp"}, "", {"~contgrd0000.tmp"}},
        {"polymask output pol.cnv with a geographic polygon", "polymask",
         {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"}, {"inside.inp", "pol.cnv"}, ""},
        {"polymask dialogue output ./pol.cnv with a geographic polygon", "polymask",
         {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"}, {}, "inside.inp\n./pol.cnv\n"},

    };
    return runs;
}

class OwnNames : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OwnNames, NoOutputOfARunReplacesAnotherOrIsTakenByAWorkFile) {
    const OwnNamesRun& c = own_names_runs()[GetParam()];
    SCOPED_TRACE(c.what);
    TempDir dir;
    lay_out(ProgramRun{c.what, c.program, c.files, {}, "", {}}, dir);
    for (const std::string& f : c.folders) fs::create_directory(dir.file(f));
    for (const std::string& l : c.links) {
        const std::size_t eq = l.find('=');
        fs::create_symlink(l.substr(eq + 1), dir.file(l.substr(0, eq)));
    }
    const auto before = folder_contents(dir);
    const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.answers);
    if (c.made.empty()) {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out + r.err, c.refused.empty() ? COLLIDE : c.refused)) << r.out << r.err;
        EXPECT_EQ(folder_contents(dir), before);
        return;
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& name : c.made) {
        EXPECT_TRUE(fs::is_regular_file(dir.file(name))) << name << " is missing";
        EXPECT_GT(fs::file_size(dir.file(name)), 0u) << name << " is empty";
    }
}

std::string own_names_case(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string n;
    for (char c : std::string(own_names_runs()[info.param].what)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, OwnNames, ::testing::Range<std::size_t>(0, own_names_runs().size()),
                         own_names_case);

// Every name typed for an input is an input of the run, whatever the program
// then opens: "m.out" makes ipdgrids read m.out.ipd, and m.out stays the
// user's file (refused as an output, status 1, the folder as it was).
TEST(OutputSafety, ANameTypedForAnInputIsAnInputWhateverIsOpened) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> files;
        std::vector<std::string> args;
        const char* refused;
    } cases[] = {
        {"ipdgrids data file", "ipdgrids", {"ipd/line1.ipd=m.out.ipd", "ipd/line1.ipd=m.out"}, {"m.out"}, "m.out"},
        {"ipdgrids run log", "ipdgrids", {"ipd/line1.ipd=m.log.ipd", "ipd/line1.ipd=m.log"}, {"m.log"}, "m.log"},
        {"ipmtrans model", "ipmtrans", {"ipm/line1.ipm=m.txt.ipm", "ipm/line1.ipm=m.txt"}, {"m.txt", "m.txt"}, "m.txt"},
        {"ipmtrans second model", "ipmtrans",
         {"ipm/line1.ipm", "ipm/line1ip.ipm=m.txt.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd=m.txt.ipd",
          "ipm/line1.ipm=m.txt"},
         {"line1.ipm", "m.txt", "m.txt"}, "m.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        lay_out(ProgramRun{c.what, c.program, c.files, {}, "", {}}, dir);
        const auto before = folder_contents(dir);
        const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // The name refused is the typed one itself, not a name derived from
        // it (the second model's "m.txt" would be refused as "m.txt.ipd").
        EXPECT_TRUE(apptest::has_line(r, std::string(plat::OUTPUT_IS_INPUT) + c.refused)) << r.out << r.err;
        EXPECT_EQ(folder_contents(dir), before);
    }
}
