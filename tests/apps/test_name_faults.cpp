// The failures of the calls by name made in this process by the fault on
// them (platform/file_hooks.hpp), so that their error branches run under
// the sanitizers too, which trace no run: the looks at an output's name
// (a stat, an lstat, an access check, the reading of a link), the
// deletions, a replaced file's permissions and owner, the rename of a
// gridding log; and a console read that fails part way through an answer.
// Each expects what the tests that make the system's call fail with strace
// expect: the same messages, statuses and files left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/entry_run.hpp"
#include "apps/kept_files.hpp"
#include "apps/program_run.hpp"
#include "dizazo/lib/run.hpp"
#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "ipmtrans/lib/run.hpp"
#include "isoline/lib/run.hpp"
#include "meshexport/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "meshtrans/lib/run.hpp"
#include "obsadjust/lib/run.hpp"
#include "obsmerge/lib/run.hpp"
#include "polymask/lib/run.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace name_faults {

namespace fs = std::filesystem;
using kept_files::Laid;
using plat::NameCall;

// The answer the fault gives a call (0: made), while a test's NameFaultOn
// lasts.
using Answer = std::function<int(NameCall, const std::string&)>;
Answer g_answer;

int answer_call(NameCall call, const std::string& name) { return g_answer ? g_answer(call, name) : 0; }

class NameFaultOn {
public:
    explicit NameFaultOn(Answer a) { g_answer = std::move(a); }
    ~NameFaultOn() { g_answer = nullptr; }
    NameFaultOn(const NameFaultOn&) = delete;
    NameFaultOn& operator=(const NameFaultOn&) = delete;

private:
    seams::NameFaultForTesting seam_{answer_call};
};

const char* call_name(NameCall c) {
    switch (c) {
    case NameCall::Stat: return "stat";
    case NameCall::Lstat: return "lstat";
    case NameCall::Access: return "access";
    case NameCall::ReadLink: return "readlink";
    case NameCall::Unlink: return "unlink";
    case NameCall::Chmod: return "chmod";
    case NameCall::Chown: return "chown";
    case NameCall::Rename: return "rename";
    }
    return "?";
}

bool is_look(NameCall c) {
    return c == NameCall::Stat || c == NameCall::Lstat || c == NameCall::Access || c == NameCall::ReadLink;
}

using Entry = int (*)(int, char**);

struct Program {
    const char* program;
    Entry entry;
    std::vector<std::string> samples, args;  // args: without the program's name
    std::string answers = "";                 // its dialogue's answers
};

using Outcome = apptest::RunResult;

// The program's run in DIR with the fault answering its calls by name.
Outcome run_in(const testutil::TempDir& dir, const Program& p, Answer answer) {
    std::vector<std::string> args = {p.program};
    args.insert(args.end(), p.args.begin(), p.args.end());
    std::ostringstream err;
    std::streambuf* const err0 = std::cerr.rdbuf(err.rdbuf());
    apptest::EntryOutcome o;
    {
        const NameFaultOn on(std::move(answer));
        o = apptest::run_entry_in(dir.path(), p.entry, args, p.answers);
    }
    std::cerr.rdbuf(err0);
    return {o.status, o.out, err.str()};
}

// Whether a call was given the file NAME of the run's folder DIR, by its
// relative name or its absolute one.
bool names_file(const std::string& given, const testutil::TempDir& dir, const std::string& name) {
    return given == name || given == (dir.path() / name).string() ||
           given == (fs::canonical(dir.path()) / name).string();
}

// A work file's name as the run makes it: a base, four digits, ".tmp".
bool work_file_name(const std::string& name) {
    static const std::regex work(R"re([0-9]{4}\.tmp$)re");
    return std::regex_search(name, work);
}

// The K-th look's place among the looks of its kind KINDS[K] (the first is
// 1), and what a sweep says of it.
std::size_t nth_of_its_kind(const std::vector<NameCall>& kinds, std::size_t k) {
    return static_cast<std::size_t>(
        std::count(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(k) + 1, kinds[k]));
}

std::string look_said(const std::vector<NameCall>& kinds, std::size_t k) {
    return "look " + std::to_string(k + 1) + " of " + std::to_string(kinds.size()) + ": " + call_name(kinds[k]) +
           " " + std::to_string(nth_of_its_kind(kinds, k));
}

// ---- The looks that decide a file's fate --------------------------------

// A look at an output's name that fails (each look of a first run at the
// name, up to the rename that replaces the file there, made to fail alone
// in turn with an I/O error; the first and the last of each kind under the
// sanitizers) never lets the file be replaced, appended to as a new one or
// overwritten unasked: the run's checks of its names refuse it before
// anything is made (" cannot examine output file : name" once, status 1,
// nothing changed), or the output's own start or end fails it (status 1,
// the file with its content and mode, nothing of the output left). A
// comparison with a work file's name passes over that name: the run ends
// as without the failure. Rows: an existing plain file, one the user could
// not write (its access check answers EACCES), obsmerge's -M result file,
// a link to a file at one of ipmtrans's outputs (compared with its other
// output: the link is read) and ipmtrans's dialogue names. The same as KeptFiles, which makes the
// system's calls fail with strace.
using KeptRow = kept_files::KeptRow<Program>;

const std::vector<std::string> SURVEY = {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs",
                                         "survey/ipmod.pre"};
const std::vector<std::string> IPM = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};
const Program ISOLINE{"isoline", isoline::run, kept_files::ISOLINE_SAMPLES, kept_files::ISOLINE_ARGS};

// The rows, each program run through its run(): those of the strace sweep
// for the programs here, and a link to a file at ipmtrans's output.
std::vector<KeptRow> kept_rows() {
    const Program merge{"ipmtrans", ipmtrans::run, IPM, {"line1.ipm", "line1ip.ipm", "merged.ipm"}};
    return kept_files::kept_rows<Program>(
        {
            {ISOLINE, "a.cnt"},
            {{"dizazo", dizazo::run, {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\ny\n0\n0\n100\n500\n2\n"},
             "survey.dat"},
            {merge, "merged.ipm"},
            {{"meshtrans",
              meshtrans::run,
              {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
              {"hill.msh", "hill.con", "hill_log.con", "hill.topo"}},
             "hill_log.con"},
            {{"obsadjust",
              obsadjust::run,
              {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
              {"local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"}},
             "residual.obs"},
        },
        {"obsmerge", obsmerge::run, SURVEY, {}}, {"ipmtrans", ipmtrans::run, IPM, {}},
        {{"ipmtrans_link", merge, "merged.ipm", Laid::Link}});
}

class KeptFilesInThisProcess : public ::testing::TestWithParam<KeptRow> {};

// A look at the name: the call, the name given, and whether it was made to
// compare the name with a work file's.
struct NameLook {
    NameCall call;
    std::string name;
    bool for_work_file = false;
};

TEST_P(KeptFilesInThisProcess, ALookThatFailsNeverLetsTheFileBeReplaced) {
    const KeptRow& c = GetParam();
    kept_files::KeptFile<Program> kept(c, c.laid == Laid::Protected ? 0444u : 0640u);
    const auto folder = [&] {
        auto dir = std::make_unique<testutil::TempDir>();
        apptest::copy_samples(*dir, c.p.samples);
        kept.lay(*dir);
        return dir;
    };
    // The check whether the user could write the file answers no for a
    // protected file (the tests may run as root, whom no mode stops).
    const auto protect = [&](NameCall call, const std::string& name, const testutil::TempDir& dir) {
        return c.laid == Laid::Protected && call == NameCall::Access && names_file(name, dir, c.name) ? EACCES : 0;
    };

    // The first run: every call by name, the looks at the name among them
    // up to the rename that replaces the file there, or its deletion.
    std::vector<NameLook> looks;
    {
        const auto dir = folder();
        std::vector<NameLook> calls;
        std::vector<std::size_t> at;  // the places of the looks among the calls
        bool ended = false;
        const Outcome r = run_in(*dir, c.p, [&](NameCall call, const std::string& name) {
            calls.push_back({call, name});
            if (!ended && names_file(name, *dir, c.looked)) {
                if (call == NameCall::Rename || call == NameCall::Unlink) ended = true;
                if (is_look(call) && !ended) at.push_back(calls.size() - 1);
            }
            return protect(call, name, *dir);
        });
        kept.expect_unfailed(*dir, r);
        // A comparison with a work file's name: the name's stat, the work
        // name's, then the name's lstat by its whole name (and the reading
        // of the link there).
        for (const std::size_t k : at) {
            NameLook look = calls[k];
            const bool stat_first = look.call == NameCall::Stat && k + 2 < calls.size() &&
                                    calls[k + 1].call == NameCall::Stat && work_file_name(calls[k + 1].name);
            const bool lstat_next = look.call == NameCall::Lstat && k >= 2 && calls[k - 1].call == NameCall::Stat &&
                                    work_file_name(calls[k - 1].name) && calls[k - 2].call == NameCall::Stat &&
                                    names_file(calls[k - 2].name, *dir, c.looked);
            const bool link_read = look.call == NameCall::ReadLink && !looks.empty() && looks.back().for_work_file &&
                                   looks.back().call == NameCall::Lstat && k >= 1 && calls[k - 1].name == look.name;
            look.for_work_file = stat_first || lstat_next || link_read;
            looks.push_back(look);
        }
    }
    ASSERT_FALSE(looks.empty()) << "no look at the name";
    std::vector<NameCall> kinds;
    for (const NameLook& l : looks) kinds.push_back(l.call);
    if (c.laid != Laid::Results && c.looked == c.name && c.status == 0) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), NameCall::Access), kinds.end()) << "no access check";
    }
    if (c.laid == Laid::Link) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), NameCall::ReadLink), kinds.end()) << "the link is not read";
    }
    for (const std::size_t k : testutil::sweep_places(kinds)) {
        const NameLook& look = looks[k];
        const std::size_t nth = nth_of_its_kind(kinds, k);
        SCOPED_TRACE(look_said(kinds, k) + " (" + look.name + ")" +
                     (look.for_work_file ? ", for a work file's name" : ""));
        const auto dir = folder();
        const std::map<std::string, std::string> before = apptest::folder_contents(*dir);
        std::size_t made = 0;
        bool ended = false;
        const Outcome r = run_in(*dir, c.p, [&](NameCall call, const std::string& name) {
            if (!ended && call == look.call && names_file(name, *dir, c.looked) && ++made == nth) {
                ended = true;
                return EIO;
            }
            return protect(call, name, *dir);
        });
        ASSERT_TRUE(ended) << "the look was not made";
        ASSERT_NO_FATAL_FAILURE(kept.expect_kept(*dir, before, r, look.for_work_file));
    }
    kept.expect_refused();
}

INSTANTIATE_TEST_SUITE_P(NameFaults, KeptFilesInThisProcess, ::testing::ValuesIn(kept_rows()),
                         kept_files::row_name<Program>);

// Every look at an output's name while the run checks its names that fails
// but for "no such file" refuses the output before anything is made. The
// name is a symbolic link to an input, which the run refuses at once; each
// look at it is made to fail in turn:
// one message, status 1, nothing made, the link and the input as they
// were. As ALookAtAnOutputNameThatFailsWhileTheNamesAreCheckedRefusesIt.
TEST(NameFaults, ALookAtALinkToAnInputThatFailsRefusesIt) {
    struct Case {
        const char* what;
        Program p;
        std::string name, input;  // the output's name, a link to that input
    } cases[] = {
        {"isoline's contour file", ISOLINE, "a.cnt", "anomaly.grd"},
        {"ipmtrans' model", {"ipmtrans", ipmtrans::run, IPM, {"line1.ipm", "line1ip.ipm", "merged.ipm"}}, "merged.ipm",
         "line1ip.ipm"},
        {"obsmerge's grid",
         {"obsmerge", obsmerge::run, SURVEY, {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}},
         "mergedors.grd", "dcmod.pre"},
        {"dizazo's data file, named in its dialogue",
         {"dizazo", dizazo::run, {"dizazo/survey.dmp"}, {}, "survey.dmp\nsurvey.dat\n"},
         "survey.dat", "survey.dmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto folder = [&] {
            auto dir = std::make_unique<testutil::TempDir>();
            apptest::copy_samples(*dir, c.p.samples);
            fs::create_symlink(c.input, dir->file(c.name));
            return dir;
        };
        const std::string refused = " the output file must differ from the input files : " + c.name,
                          message = " cannot examine output file : " + c.name;
        std::vector<NameCall> kinds;
        {
            const auto dir = folder();
            const std::map<std::string, std::string> before = apptest::folder_contents(*dir);
            const Outcome r = run_in(*dir, c.p, [&](NameCall call, const std::string& name) {
                if (is_look(call) && names_file(name, *dir, c.name)) kinds.push_back(call);
                return 0;
            });
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_TRUE(apptest::contains(r.out, refused + "\n")) << r.out;
            EXPECT_EQ(apptest::folder_contents(*dir), before);
        }
        ASSERT_FALSE(kinds.empty()) << "no look at the name";
        for (const std::size_t k : testutil::sweep_places(kinds)) {
            const std::size_t nth = nth_of_its_kind(kinds, k);
            SCOPED_TRACE(look_said(kinds, k));
            const auto dir = folder();
            const std::map<std::string, std::string> before = apptest::folder_contents(*dir);
            std::size_t made = 0;
            const Outcome r = run_in(*dir, c.p, [&](NameCall call, const std::string& name) {
                return call == kinds[k] && names_file(name, *dir, c.name) && ++made == nth ? EIO : 0;
            });
            kept_files::expect_refused_before_anything(*dir, before, r, message);
        }
    }
}

// ---- A run log ----------------------------------------------------------

// An earlier run log (mode 0600) whose looks fail (each look at it up to
// its deletion in turn) is never deleted: status 1, one message, nothing
// changed; the run's checks of its names say " cannot examine output
// file", the deletion's own looks (whether it is an input, whether the
// user could write it, what it is) " cannot examine the earlier file". A deletion that fails keeps the log too and says
// " cannot remove the earlier file".
TEST(NameFaults, AnEarlierRunLogThatCannotBeExaminedOrRemovedStays) {
    const std::string& log = kept_files::EARLIER_LOG;
    const Program programs[] = {
        {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"line1.ipm"}},
        {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {"line1"}},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.program);
        const auto folder = [&] {
            auto dir = std::make_unique<testutil::TempDir>();
            apptest::copy_samples(*dir, p.samples);
            kept_files::lay_earlier_log(*dir);
            return dir;
        };
        // The deletion fails: the looks at the log up to it; the last ones,
        // with no call at another name between, are the deletion's own.
        std::vector<NameCall> kinds;
        std::size_t own = 0;
        {
            SCOPED_TRACE("the deletion");
            const auto dir = folder();
            const std::vector<std::string> before = apptest::names_in(*dir);
            bool deleted = false;
            const Outcome r = run_in(*dir, p, [&](NameCall call, const std::string& name) {
                if (deleted) return 0;
                if (!names_file(name, *dir, log)) {
                    own = 0;
                    return 0;
                }
                if (call == NameCall::Unlink) {
                    deleted = true;
                    return EACCES;
                }
                if (is_look(call)) {
                    kinds.push_back(call);
                    ++own;
                }
                return 0;
            });
            ASSERT_TRUE(deleted) << "the earlier log was not deleted";
            kept_files::expect_earlier_log_kept(*dir, r, before, " cannot remove the earlier file : " + log);
        }
        ASSERT_GE(kinds.size(), 4u);
        ASSERT_GE(own, 3u);  // is it an input, could the user write it, what is it
        for (const std::size_t k : testutil::sweep_places(kinds)) {
            const std::size_t nth = nth_of_its_kind(kinds, k);
            SCOPED_TRACE(look_said(kinds, k));
            const auto dir = folder();
            const std::vector<std::string> before = apptest::names_in(*dir);
            std::size_t made = 0;
            const Outcome r = run_in(*dir, p, [&](NameCall call, const std::string& name) {
                return call == kinds[k] && names_file(name, *dir, log) && ++made == nth ? EIO : 0;
            });
            kept_files::expect_earlier_log_kept(*dir, r, before,
                                                kept_files::earlier_log_message(k >= kinds.size() - own));
        }
    }
}

// ---- A replaced file's permissions and owner ----------------------------

// A replaced file's permissions that cannot be given (the first fchmod
// made to fail) fail the output: status 1, the contour file's message, the
// earlier file with its content and mode, nothing of the temporary left. A
// new output needs no change of mode: the same failure changes nothing. As
// AModeThatCannotBeGivenFailsAReplacingOutputAndANewOneNeedsNone.
TEST(NameFaults, AModeThatCannotBeGivenFailsAReplacingOutputAndANewOneNeedsNone) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    kept_files::sweep_modes_not_given(0666u & ~static_cast<unsigned>(mask), [](const testutil::TempDir& dir,
                                                                               unsigned earlier) {
        int chmods = 0;
        const Outcome r = run_in(dir, ISOLINE, [&](NameCall call, const std::string&) {
            return call == NameCall::Chmod && ++chmods == 1 ? EIO : 0;
        });
        EXPECT_EQ(chmods, earlier != 0 ? 1 : 0);
        return r;
    });
}

// An output that replaces a file whose owner or group it cannot be given
// (every fchown refused with EPERM) does not take the earlier file's
// set-user-id and set-group-id bits to another owner; a file of the run's
// own owner and group keeps them. As SetIdBitsAreNotGivenToAnotherOwner.
TEST(NameFaults, SetIdBitsAreNotGivenToAnotherOwner) {
    kept_files::sweep_set_id_rows(kept_files::set_id_rows(), [](const testutil::TempDir& dir,
                                                                const kept_files::SetIdRow& c) {
        int chowns = 0;
        const Outcome r = run_in(dir, ISOLINE, [&](NameCall call, const std::string& name) {
            if (call != NameCall::Chown) return 0;
            EXPECT_EQ(name, "a.cnt");
            ++chowns;
            return EPERM;
        });
        EXPECT_EQ(chowns > 0, c.owner != ::geteuid() || c.group != ::getegid());
        return r;
    });
}

// ---- The gridder's files ------------------------------------------------

struct GriddingRun {
    Program p;
    std::string grid;     // the grid gridded first
    bool says_absolute;   // the log's failure names it by absolute path
};

// A gridding log written whole whose rename into place fails is said, the
// run ends with status 1, and the grid it logged stays made; nothing of the
// log is left behind. As AGriddingLogThatCannotBePutInPlaceIsSaid.
TEST(NameFaults, AGriddingLogThatCannotBePutInPlaceIsSaid) {
    const std::vector<GriddingRun> cases = {
        {{"obsmerge", obsmerge::run, {"survey/dcobs.obs", "survey/dcmod.pre"}, {"m.dat", "dcobs.obs", "dcmod.pre"}},
         "mors.grd", false},
        {{"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {"line1"}}, "line1ors.grd", false},
        {{"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"line1"}}, "line1rs_inv.grd", true},
        {{"meshslice", meshslice::run, {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "a.grd"}},
         "a.grd", true},
        {{"meshexport",
          meshexport::run,
          {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"},
          {"hill.msh", "hill.con", "hill.chg", "o"}},
         "o_res.grd", false},
    };
    // Under the sanitizers obsmerge's alone: ipmslice's failed log is
    // IpmsliceSummaryNamesAGriddingLogThatAloneFailed's.
    const std::vector<GriddingRun> runs = testutil::UNDER_SANITIZERS ? std::vector<GriddingRun>{cases.front()} : cases;
    for (const GriddingRun& c : runs) {
        SCOPED_TRACE(c.p.program);
        testutil::TempDir clean, dir;
        // The grid as a run without the failure makes it (under the
        // sanitizers, made at all).
        if (!testutil::UNDER_SANITIZERS) {
            apptest::copy_samples(clean, c.p.samples);
            ASSERT_EQ(run_in(clean, c.p, nullptr).status, 0);
        }
        apptest::copy_samples(dir, c.p.samples);
        std::string failed;
        const Outcome r = run_in(dir, c.p, [&](NameCall call, const std::string& name) {
            if (call != NameCall::Rename || !failed.empty() || !apptest::ends_with(name, "minc.log")) return 0;
            failed = name;
            return EIO;
        });
        ASSERT_FALSE(failed.empty()) << "no gridding log put in place";
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        std::string said = failed;
        if (c.says_absolute && said.rfind('/', 0) != 0) said = fs::canonical(dir.path()).string() + "/" + said;
        EXPECT_TRUE(apptest::contains(r.out, " cannot write gridding log : " + said + "\n")) << r.out;
        ASSERT_TRUE(fs::is_regular_file(dir.file(c.grid)));
        if (!testutil::UNDER_SANITIZERS) {
            EXPECT_TRUE(testutil::read_file(dir.file(c.grid)) == testutil::read_file(clean.file(c.grid)));
        }
        kept_files::expect_no_temporary(dir);
    }
}

// ipmslice's summary says what failed: with only a gridding log that could
// not be put in place, the log is named, on the console and in the run log;
// with the next grid not made too, not every grid was. Both end with status
// 1. As IpmsliceSummaryNamesAGriddingLogThatAloneFailed.
TEST(NameFaults, IpmsliceSummaryNamesAGriddingLogThatAloneFailed) {
    const Program ipmslice{"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"line1"}};
    // Under the sanitizers the log alone: a grid not made is said by the
    // runs whose gridder fails a grid.
    const std::vector<bool> cases = testutil::UNDER_SANITIZERS ? std::vector<bool>{true} : std::vector<bool>{true, false};
    for (const bool grids_made : cases) {
        SCOPED_TRACE(grids_made ? "the log alone" : "the log and the next grid");
        testutil::TempDir dir;
        apptest::copy_samples(dir, ipmslice.samples);
        int failing = 0;  // renames failed so far
        std::string grid;  // the grid whose rename failed
        const Outcome r = run_in(dir, ipmslice, [&](NameCall call, const std::string& name) {
            if (call != NameCall::Rename) return 0;
            if (failing == 0 && apptest::ends_with(name, "minc.log")) return ++failing, EIO;
            if (failing == 1 && !grids_made) {
                grid = name;
                return ++failing, EIO;
            }
            return 0;
        });
        ASSERT_EQ(failing, grids_made ? 1 : 2);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string said = fs::canonical(dir.path()).string() + "/minc.log";
        const std::string summary = grids_made
                                        ? "  every grid was made, but a gridding log could not be written : " + said
                                        : std::string("  not every grid was made");
        EXPECT_EQ(apptest::split_lines(r.out).back(), summary) << r.out;
        EXPECT_TRUE(apptest::contains(r.out, "  cannot write gridding log : " + said + "\n")) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("line1.log")), summary + "\n");
        if (!grids_made) {
            EXPECT_TRUE(apptest::ends_with(grid, ".grd")) << grid;
            EXPECT_FALSE(fs::exists(dir.file(grid)));
        }
        EXPECT_EQ(r.err, "");
    }
}

// A work file whose removal fails (the first removal of a work file) is
// named on standard error; the run goes on as before: the same status and
// console, the file left. As AWorkFileThatCannotBeRemovedIsNamed, and
// isoline's work grid (a small grid made to take the work grid's way),
// alone under the sanitizers.
TEST(NameFaults, AWorkFileThatCannotBeRemovedIsNamed) {
    const std::vector<Program> cases = {
        {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {"line1"}},
        {"obsmerge", obsmerge::run, {"survey/dcobs.obs", "survey/dcmod.pre"}, {"m.dat", "dcobs.obs", "dcmod.pre"}},
        ISOLINE,
    };
    const seams::IsolineMemoryGridForTesting work_grid(0);
    for (const Program& p : testutil::UNDER_SANITIZERS ? std::vector<Program>{cases.back()} : cases) {
        SCOPED_TRACE(p.program);
        testutil::TempDir clean, dir;
        apptest::copy_samples(clean, p.samples);
        const Outcome a = run_in(clean, p, nullptr);
        ASSERT_EQ(a.status, 0) << a.out << a.err;
        apptest::copy_samples(dir, p.samples);
        std::string failed;
        const Outcome b = run_in(dir, p, [&](NameCall call, const std::string& name) {
            const bool removes = call == NameCall::Unlink && work_file_name(name) && ::access(name.c_str(), F_OK) == 0;
            if (!removes || !failed.empty()) return 0;
            failed = name;
            return EACCES;
        });
        ASSERT_FALSE(failed.empty()) << "no work file removed";
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, std::string(p.program) + ": cannot remove the work file " + failed + "\n");
        EXPECT_TRUE(fs::exists(dir.file(failed))) << failed;
    }
}

// ---- A console read that fails part way through an answer ---------------

// Standard input that hands over TEXT, then fails its next read (the stream
// in error: a read the system failed).
class CutInput : public std::streambuf {
public:
    explicit CutInput(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("read failed"); }

private:
    std::string text_;
};

// The read that brings the rest of an answer fails: the run ends as a read
// that fails at once does (" cannot read standard input" on standard error,
// status 1) and makes nothing; the part of the answer that came is never
// taken. As AReadThatFailsWithinAnAnswerIsNoAnswer.
TEST(NameFaults, AConsoleReadThatFailsWithinAnAnswerIsNoAnswer) {
    struct Case {
        const char* what;
        Program p;
        std::string earlier;  // a file at an output's name ("": none)
        std::string input;    // what comes before the read that fails
    };
    const std::vector<Case> cases = {
        {"obsadjust's data scale, 10 cut to 1",
         {"obsadjust", obsadjust::run, {"obsadjust/local.obs"}, {}},
         "",
         "local.obs\n+\n5\nout.obs\n2\n0.1\n1"},
        {"dizazo's receive time, 16 cut to 1",
         {"dizazo", dizazo::run, {"dizazo/survey.dmp"}, {}},
         "",
         "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n1"},
        {"isoline's output name, cut in its trailing blanks",
         {"isoline", isoline::run, {"isoline/anomaly.grd", "isoline/levels.txt"}, {}},
         "",
         "anomaly.grd\nlevels.txt\nout.cnt  "},
        {"ipdgrids' yes to the overwrite question, cut after the y",
         {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {}},
         "taken.out",
         "line1.ipd\ntaken.out\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.p.samples);
        if (!c.earlier.empty()) testutil::write_file(dir.file(c.earlier), "earlier\n");
        const std::vector<std::string> names = apptest::names_in(dir);
        CutInput in(c.input);
        std::ostringstream out, err;
        int status = -1;
        {
            testutil::ChangeDir here(dir.path());
            std::vector<std::string> args = {c.p.program};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::streambuf* const in0 = std::cin.rdbuf(&in);
            std::streambuf* const out0 = std::cout.rdbuf(out.rdbuf());
            std::streambuf* const err0 = std::cerr.rdbuf(err.rdbuf());
            status = c.p.entry(1, argv.data());
            std::cin.rdbuf(in0);
            std::cout.rdbuf(out0);
            std::cerr.rdbuf(err0);
            std::cin.clear();
        }
        EXPECT_EQ(status, 1) << out.str() << err.str();
        EXPECT_EQ(err.str(), " cannot read standard input\n");
        EXPECT_EQ(apptest::names_in(dir), names);
        if (!c.earlier.empty()) {
            EXPECT_EQ(testutil::read_file(dir.file(c.earlier)), "earlier\n");
        }
    }
}

}  // namespace name_faults
