// What the tests that fail a run's calls on an output's name share, whether
// they make the system's calls fail with strace on the built programs or
// make them fail in this process through the fault on the calls by name
// (calling the programs' run()): the rows of the files kept at an output's
// name and the checks of what each failed run leaves, the isoline output
// whose change of mode or owner fails, and the earlier run log kept. The
// rows' programs are each file's own (a built program's name, or its entry
// too): the row types take them as a parameter.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace kept_files {

// The mode bits of the file at PATH (0: none there).
inline unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Nothing of an output's temporary (".~...") is left in DIR: each one left
// is named.
inline void expect_no_temporary(const testutil::TempDir& dir) {
    for (const std::string& n : apptest::names_in(dir)) EXPECT_NE(n.rfind(".~", 0), 0u) << n;
}

// ---- Files kept at an output's name while a look at it fails --------------

// What stands at the output's name: a plain file, one the user could not
// write, obsmerge's -M result file, a link to a file.
enum class Laid { Plain, Protected, Results, Link };

template <class Program>
struct KeptRow {
    const char* row;
    Program p;
    std::string name;  // the file kept at an output's name
    Laid laid;
    std::string output = "";  // the output the message names ("": the name)
    std::string looked = "";  // the name whose looks are failed ("": the name)
    int status = 0;           // of a run with no failure
    std::string said = "";    // a line of that run ("": none asked for)
    bool access = true;       // the run checks whether the user could write the file
};

template <class Program>
std::ostream& operator<<(std::ostream& os, const KeptRow<Program>& r) {
    return os << r.row;
}

// The earlier results of obsmerge -M: its header and two runs' lines.
inline const std::string EARLIER_RESULTS = "         X         Y           Vmax          IPmax\n"
                                           "     100.0     -50.0     0.1000E-02     0.1000E+01\n"
                                           "     200.0     -50.0     0.2000E-02     0.2000E+01\n";

// The rows: for each of PROGRAMS (each with the output whose earlier file
// the rows keep) an existing plain file at the name and one the user could
// not write; OBSMERGE's -M result file; IPMTRANS's dialogue names; then
// EXTRA. OBSMERGE and IPMTRANS are the programs with their samples, the
// rows give their arguments and answers.
template <class Program>
std::vector<KeptRow<Program>> kept_rows(const std::vector<std::pair<Program, std::string>>& programs,
                                        const Program& obsmerge, const Program& ipmtrans,
                                        const std::vector<KeptRow<Program>>& extra = {}) {
    const auto with = [](Program p, std::vector<std::string> args, std::string answers) {
        p.args = std::move(args);
        p.answers = std::move(answers);
        return p;
    };
    std::vector<KeptRow<Program>> rows;
    for (const auto& [p, name] : programs) {
        rows.push_back({p.program, p, name, Laid::Plain});
        rows.push_back({p.program, p, name, Laid::Protected, "", "", 1, " cannot write output file : " + name});
    }
    rows.push_back(
        {"obsmerge_results",
         with(obsmerge, {"maxdiff.txt", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50"}, ""),
         "maxdiff.txt", Laid::Results});
    // ipmtrans's dialogue: a second name where a file stands is refused (it
    // may be the IP model); an existing output named third is asked about;
    // the models named first and second, compared with a third name that
    // is a link to the IP model, keep it.
    rows.push_back({"ipmtrans_dialogue_second_name", with(ipmtrans, {}, "line1.ipm\nline1ip.ipm\n\n"), "line1ip.ipm",
                    Laid::Plain, "", "", 1,
                    " the log output file already exists and may be the input IP model : line1ip.ipm", false});
    rows.push_back({"ipmtrans_dialogue_third_name", with(ipmtrans, {}, "line1.ipm\nline1ip.ipm\nmerged.ipm\ny\n"),
                    "merged.ipm", Laid::Plain});
    for (const char* model : {"line1.ipm", "line1ip.ipm"})
        rows.push_back({model[5] == 'i' ? "ipmtrans_dialogue_ip_model" : "ipmtrans_dialogue_res_model",
                        with(ipmtrans, {}, "line1.ipm\nline1ip.ipm\nmerged.ipm\n"), "line1ip.ipm", Laid::Plain,
                        "merged.ipm", model, 1, " the output file must differ from the input files : merged.ipm",
                        false});
    rows.insert(rows.end(), extra.begin(), extra.end());
    for (KeptRow<Program>& r : rows) {
        if (r.output.empty()) r.output = r.name;
        if (r.looked.empty()) r.looked = r.name;
    }
    return rows;
}

// A row's test name.
template <class Program>
std::string row_name(const ::testing::TestParamInfo<KeptRow<Program>>& info) {
    std::string name = info.param.row;
    if (info.param.laid == Laid::Protected) name += "_write_protected";
    if (info.param.laid == Laid::Plain && info.param.looked == info.param.name &&
        name.find("dialogue") == std::string::npos)
        name += "_existing";
    return name;
}

// A row's file through a sweep of failed looks: laid in each run's folder
// and checked after each run. A sample at the name (a model) is kept as it
// is, with the mode given.
template <class Program>
class KeptFile {
public:
    KeptFile(const KeptRow<Program>& row, unsigned mode)
        : c_(row), earlier_(row.laid == Laid::Results ? EARLIER_RESULTS : "earlier\n"), mode_(mode) {}

    // The row's file in DIR, which holds the program's samples: a link to a
    // file, the sample at the name or the earlier file, with the mode given;
    // the output's name a link to it where the two differ.
    void lay(const testutil::TempDir& dir) {
        namespace fs = std::filesystem;
        if (c_.laid == Laid::Link) {
            testutil::write_file(dir.file("target.txt"), earlier_);
            fs::create_symlink("target.txt", dir.file(c_.name));
        } else if (fs::exists(dir.file(c_.name))) {
            earlier_ = testutil::read_file(dir.file(c_.name));
        } else {
            testutil::write_file(dir.file(c_.name), earlier_);
        }
        EXPECT_EQ(::chmod(dir.file(c_.name).c_str(), mode_), 0);
        if (c_.output != c_.name) fs::create_symlink(c_.name, dir.file(c_.output));
    }

    // The first run, with no failure, ended in DIR as the row says, the file
    // replaced by a run that succeeds and kept by one that fails; what it
    // leaves is what a run whose failed look was passed over leaves.
    void expect_unfailed(const testutil::TempDir& dir, const apptest::RunResult& r) {
        EXPECT_EQ(r.status, c_.status) << r.out << r.err;
        if (!c_.said.empty()) {
            EXPECT_TRUE(apptest::contains(r.out, c_.said + "\n")) << r.out << r.err;
        }
        const std::string now = testutil::read_file(dir.file(c_.name));
        if (c_.status == 0) {
            EXPECT_NE(now, earlier_);
        } else {
            EXPECT_EQ(now, earlier_);
        }
        unfailed_ = apptest::folder_contents(dir);
    }

    // A run in DIR (BEFORE: the folder before it) whose look at the name
    // failed. A look made to compare the name with a work file's
    // (FOR_WORK_FILE) may be passed over: the run ends as without the
    // failure. Otherwise status 1, the file with its content and mode,
    // nothing of the output's temporary left; and either the run's checks
    // of its names refused it (" cannot examine output file : " naming the
    // output, or in ipmtrans's dialogue the name the look was at, asked for
    // as the log's once the output is refused; once; nothing changed), or
    // the output's own start or end failed it.
    void expect_kept(const testutil::TempDir& dir, const std::map<std::string, std::string>& before,
                     const apptest::RunResult& r, bool for_work_file) {
        if (for_work_file && r.status == 0) {
            EXPECT_EQ(apptest::folder_contents(dir), unfailed_);
            return;
        }
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        ASSERT_TRUE(std::filesystem::exists(dir.file(c_.name))) << r.out << r.err;
        EXPECT_TRUE(testutil::read_file(dir.file(c_.name)) == earlier_) << "the file changed: " << r.out << r.err;
        EXPECT_EQ(mode_of(dir.file(c_.name)), mode_);
        expect_no_temporary(dir);
        const std::vector<std::string> said = apptest::split_lines(r.out);
        ASSERT_FALSE(said.empty());
        const std::string message = " cannot examine output file : ";
        if (apptest::ends_with(said.back(), message + c_.output) ||
            apptest::ends_with(said.back(), message + c_.looked)) {
            ++refused_;
            EXPECT_FALSE(for_work_file);
            EXPECT_EQ(r.out.find(message), r.out.rfind(message));
            EXPECT_EQ(apptest::folder_contents(dir), before);
        } else {
            EXPECT_EQ(c_.status, 0) << "a refused name is refused by the checks of the names: " << r.out;
        }
    }

    // At the sweep's end: the run's checks of its names look first, so at
    // least one failed look was theirs.
    void expect_refused() const { EXPECT_GE(refused_, 1u) << "the run's checks of its names look first"; }

private:
    const KeptRow<Program>& c_;
    std::string earlier_;
    unsigned mode_;
    std::map<std::string, std::string> unfailed_;
    std::size_t refused_ = 0;
};

// ---- isoline's contour output, its mode or owner not given -----------------

inline const std::vector<std::string> ISOLINE_SAMPLES = {"isoline/anomaly.grd", "isoline/levels.txt"};
inline const std::vector<std::string> ISOLINE_ARGS = {"anomaly.grd", "levels.txt", "a.cnt"};

// The modes of a file the contour output replaces; 0: none, a new file.
inline const unsigned EARLIER_MODES[] = {0600u, 0640u, 0u};

// What a sweep says of its row of mode EARLIER.
inline std::string earlier_mode_said(unsigned earlier) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", earlier);
    return earlier == 0 ? std::string("a new file") : "replacing a " + std::string(octal) + " file";
}

// isoline's samples in DIR and, unless EARLIER is 0, a file of that mode at
// the contour output's name, a.cnt.
inline void lay_contour_output(const testutil::TempDir& dir, unsigned earlier) {
    apptest::copy_samples(dir, ISOLINE_SAMPLES);
    if (earlier != 0) {
        testutil::write_file(dir.file("a.cnt"), "earlier\n");
        ASSERT_EQ(::chmod(dir.file("a.cnt").c_str(), earlier), 0);
    }
}

// A run in DIR whose first change of mode failed: replacing a file of mode
// EARLIER, the output's failure (status 1, the contour file's message, the
// earlier file with its content and mode); a new file (EARLIER 0) is made,
// of mode MADE. Nothing of the temporary left either way.
inline void expect_mode_not_given(const testutil::TempDir& dir, unsigned earlier, const apptest::RunResult& r,
                                  unsigned made) {
    const std::string out = dir.file("a.cnt");
    if (earlier != 0) {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::has_line(
            r, "  The contour file could not be written :           -3 (a record cannot be written) : a.cnt"))
            << r.out;
        EXPECT_EQ(mode_of(out), earlier);
        EXPECT_EQ(testutil::read_file(out), "earlier\n");
    } else {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(mode_of(out), made);
        EXPECT_NE(testutil::read_file(out), "");
    }
    expect_no_temporary(dir);
}

// For each of EARLIER_MODES, isoline's RUN (given its folder and that mode)
// with its first change of mode failing, checked as above.
template <class Run>
void sweep_modes_not_given(unsigned made, Run run) {
    for (const unsigned earlier : EARLIER_MODES) {
        SCOPED_TRACE(earlier_mode_said(earlier));
        testutil::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(lay_contour_output(dir, earlier));
        const apptest::RunResult r = run(dir, earlier);
        expect_mode_not_given(dir, earlier, r, made);
    }
}

// A file the contour output replaces, of an owner and group and a mode with
// set-id bits, and the mode the output must have.
struct SetIdRow {
    const char* what;
    unsigned owner, group, earlier;
    unsigned final;
    const char* cannot;  // why the row cannot run here ("" when it can)
};

// The rows a run of any user can make or says it cannot: another user's
// file (root alone makes one), of another group or of the run's; the run's
// own file, whose set-id bits stay.
inline std::vector<SetIdRow> set_id_rows() {
    const unsigned uid = ::geteuid(), gid = ::getegid();
    const char* const not_root = uid == 0 ? "" : "only root makes another user's file";
    return {
        {"another user's file", 4321, 4322, 04750, 0750, not_root},
        {"another user's file of the run's group", 4321, gid, 06755, 0755, not_root},
        {"the run's own file", uid, gid, 06750, 06750, ""},
    };
}

// isoline's samples in DIR and the row's file at the contour output's name,
// a.cnt.
inline void lay_set_id_file(const testutil::TempDir& dir, const SetIdRow& c) {
    apptest::copy_samples(dir, ISOLINE_SAMPLES);
    const std::string out = dir.file("a.cnt");
    testutil::write_file(out, "earlier\n");
    ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.earlier), 0);
}

// A run in DIR whose changes of owner were refused replaced the row's file:
// the output is the run's owner's and group's, of the row's final mode.
inline void expect_set_id_bits(const testutil::TempDir& dir, const SetIdRow& c, const apptest::RunResult& r) {
    const std::string out = dir.file("a.cnt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, ::getegid());
    EXPECT_EQ(st.st_mode & 07777, c.final);
    EXPECT_NE(testutil::read_file(out), "earlier\n");
}

// For each of ROWS that can run here, isoline's RUN (given its folder with
// the row's file, and the row) with its changes of owner refused, checked
// as above; the test is said skipped for the rows that cannot, and why.
template <class Run>
void sweep_set_id_rows(const std::vector<SetIdRow>& rows, Run run) {
    testutil::RowsNotRun not_run;
    for (const SetIdRow& c : rows) {
        SCOPED_TRACE(c.what);
        if (*c.cannot) {
            not_run.add(c.what, c.cannot);
            continue;
        }
        testutil::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(lay_set_id_file(dir, c));
        const apptest::RunResult r = run(dir, c);
        ASSERT_NO_FATAL_FAILURE(expect_set_id_bits(dir, c, r));
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

// ---- An earlier run log -----------------------------------------------------

inline const std::string EARLIER_LOG = "line1.log";

// An earlier run log of mode 0600 in DIR.
inline void lay_earlier_log(const testutil::TempDir& dir) {
    testutil::write_file(dir.file(EARLIER_LOG), "earlier\n");
    ASSERT_EQ(::chmod(dir.file(EARLIER_LOG).c_str(), 0600), 0);
}

// The message of a look at the log that fails: the deletion's own looks
// (OWN: whether it is an input, whether the user could write it, what it
// is) say the earlier file cannot be examined, the run's checks of its
// names the output file.
inline std::string earlier_log_message(bool own) {
    return (own ? " cannot examine the earlier file : " : " cannot examine output file : ") + EARLIER_LOG;
}

// A run in DIR (BEFORE: its names before the run) kept the earlier log:
// status 1, nothing made, the log with its content and mode, MESSAGE the
// last line and said once.
inline void expect_earlier_log_kept(const testutil::TempDir& dir, const apptest::RunResult& r,
                                    const std::vector<std::string>& before, const std::string& message) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(apptest::names_in(dir), before);
    ASSERT_TRUE(std::filesystem::exists(dir.file(EARLIER_LOG))) << r.out << r.err;
    EXPECT_EQ(mode_of(dir.file(EARLIER_LOG)), 0600u);
    EXPECT_EQ(testutil::read_file(dir.file(EARLIER_LOG)), "earlier\n");
    EXPECT_EQ(r.out.empty() ? "" : apptest::lines(r.out).back(), message) << r.out;
    EXPECT_EQ(r.out.find(message), r.out.rfind(message));
}

// ---- A link to an input at an output's name --------------------------------

// A run in DIR (BEFORE: the folder before it) refused the output named in
// MESSAGE before anything was made: status 1, MESSAGE its last line and
// said once, nothing on standard error, nothing changed.
inline void expect_refused_before_anything(const testutil::TempDir& dir,
                                           const std::map<std::string, std::string>& before,
                                           const apptest::RunResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(apptest::ends_with(r.out, message + "\n")) << r.out;
    EXPECT_EQ(r.out.find(message), r.out.rfind(message));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(apptest::folder_contents(dir), before);
}

}  // namespace kept_files
