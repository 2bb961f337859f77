// Failed runs leave the user's files as they were: a full disk (a file-size
// limit on the run) or an output that cannot be created ends the run with
// its status, nothing half-written is left, and a file that stood at the
// output's name before keeps its content.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

// A run of a program that fails; "earlier" names the file that stands at
// its first output's name before the run.
struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> files;  // sample files copied into the folder
    std::vector<std::string> args;
    std::string answers;
    std::string earlier;  // "" for none
    std::string limits;   // shell text before the program
    int status;
};

// A full disk: the limit is in blocks of 1024 bytes; SIGXFSZ ignored turns a
// write past it into a failed write.
const std::string FULL_DISK = "trap '' XFSZ; ulimit -f 8;";

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"obsmerge, full disk", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"}, "", "merged.dat", FULL_DISK, 1},
        {"obsmerge, output in a folder that does not exist", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre"}, {"none/merged.dat", "dcobs.obs", "dcmod.pre"}, "", "", "", 1},
        {"obsmerge -M -R, full disk", "obsmerge",
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"receivers.txt", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre", "-M", "500", "-50", "-R"}, "", "",
         "trap '' XFSZ; ulimit -f 0;", 1},
        {"ipdgrids, full disk", "ipdgrids", {"ipd/line1.ipd"}, {"line1"}, "", "line1.out", FULL_DISK, 1},
        {"ipdgrids dialogue, output in a folder that does not exist", "ipdgrids", {"ipd/line1.ipd"}, {},
         "line1.ipd\nnone/l.out\n", "", "", 1},
        {"ipmslice, full disk", "ipmslice", {"ipm/line1.ipm"}, {"line1"}, "", "line1.xyz", FULL_DISK, 1},
    };
    return c;
}

}  // namespace

TEST(OutputFailures, NothingHalfWrittenAndEarlierFilesKept) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.files);
        if (!c.earlier.empty()) testutil::write_file(dir.file(c.earlier), "an earlier file\n");
        const auto before = apptest::folder_contents(dir);
        const apptest::RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args, c.answers, c.limits);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const auto after = apptest::folder_contents(dir);
        std::vector<std::string> names_before, names_after;
        for (const auto& [name, text] : before) names_before.push_back(name);
        for (const auto& [name, text] : after) names_after.push_back(name);
        EXPECT_EQ(names_after, names_before);
        for (const auto& [name, text] : before)
            EXPECT_TRUE(after.count(name) && after.at(name) == text) << name << " changed";
    }
}

TEST(OutputFailures, AnOutputThatCannotBeMadeIsADetectedError) {
    // ipmslice, ipmtrans and obsadjust end like every other program when an
    // output cannot be created or written: status 1, with the message that
    // names it, and the folder as it was.
    struct Failure {
        const char* what;
        const char* program;
        std::vector<std::string> files;
        std::vector<std::string> args;
        std::string answers;
        std::string limits;
        std::string message;  // part of the console output
    };
    // Room for the console output (under 1024 bytes) but not for the output.
    const std::string NO_SPACE = "trap '' XFSZ; ulimit -f 1;";
    const std::vector<std::string> IPM = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};
    const std::vector<std::string> OBS = {"obsadjust/local.obs", "obsadjust/regional_grav.obs"};
    std::vector<Failure> failures = {
        {"ipmslice, full disk", "ipmslice", {"ipm/line1.ipm"}, {"line1"}, "", FULL_DISK,
         "ipmslice: cannot write the XYZ file line1.xyz"},
        {"ipmslice dialogue, output in a folder that does not exist", "ipmslice", {"ipm/line1.ipm"}, {},
         "line1.ipm\nnone/x.xyz\n\n\n\n\n", "", "ipmslice: cannot create the XYZ file none/x.xyz"},
        {"ipmtrans, full disk", "ipmtrans", {"ipm/line1.ipm"}, {"line1.ipm", "out.ipm"}, "", NO_SPACE,
         "ipmtrans: cannot write out.ipm"},
        {"ipmtrans merge, output in a folder that does not exist", "ipmtrans", IPM,
         {"line1.ipm", "line1ip.ipm", "none/out.ipm"}, "", "", "ipmtrans: cannot write none/out.ipm"},
        {"obsadjust, full disk", "obsadjust", OBS, {"local.obs", "-", "regional_grav.obs", "out.obs", "5", "0.01"}, "",
         NO_SPACE, " error writing output file : out.obs"},
        {"obsadjust, output in a folder that does not exist", "obsadjust", OBS,
         {"local.obs", "-", "regional_grav.obs", "none/out.obs", "5", "0.01"}, "", "",
         "obsadjust: cannot create none/out.obs"},
    };
    if (testutil::have_full_device()) {
        failures.push_back({"ipmtrans, output a full device", "ipmtrans", {"ipm/line1.ipm"}, {"line1.ipm", "/dev/full"},
                            "", "", "ipmtrans: cannot write /dev/full"});
        failures.push_back({"obsadjust, output a full device", "obsadjust", OBS,
                            {"local.obs", "-", "regional_grav.obs", "/dev/full", "5", "0.01"}, "", "",
                            " error writing output file : /dev/full"});
    }
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, f.files);
        testutil::write_file(dir.file("out.ipm"), "an earlier file\n");
        testutil::write_file(dir.file("out.obs"), "an earlier file\n");
        const auto before = apptest::folder_contents(dir);
        const apptest::RunResult r = apptest::run(apptest::program_path(f.program), dir, f.args, f.answers, f.limits);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out + r.err, f.message)) << r.out << r.err;
        EXPECT_EQ(apptest::folder_contents(dir), before);
    }
}

// Memory that runs out anywhere in a run, its first allocations (the
// argument list) included, ends it like a detected error: no run escapes
// with an uncaught exception. Each program runs under address-space limits
// from barely enough to load it to enough to start, with long arguments.
// Below some limit not even the exception can be made (the runtime then
// ends the process itself, "without an active exception"): those ends are
// out of any program's reach and pass.
#if !defined(__SANITIZE_ADDRESS__)
TEST(OutputFailures, MemoryRunningOutAtTheStartNeverEscapesTheRun) {
    const std::string arg(100000, 'a');
    for (const char* program : {"obsmerge", "meshslice", "meshexport", "ipmslice", "ipdgrids", "isoline", "obsadjust",
                                "meshtrans", "ipmtrans", "polymask", "dizazo"}) {
        const std::string path = apptest::program_path(program);
        for (rlim_t kb = 5120; kb <= 12288; kb += 256) {
            testutil::TempDir dir;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int in = ::open("/dev/null", O_RDONLY);
                const int out = ::open(dir.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
                    ::chdir(dir.path().c_str()) != 0)
                    ::_exit(120);
                std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>("out.dat")};
                for (int k = 0; k < 8; ++k) argv.push_back(const_cast<char*>(arg.c_str()));
                argv.push_back(nullptr);
                const struct rlimit lim {kb * 1024, kb * 1024};
                ::setrlimit(RLIMIT_AS, &lim);
                ::execv(path.c_str(), argv.data());
                ::_exit(121);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const std::string console = testutil::read_file(dir.file("console"));
            EXPECT_FALSE(apptest::contains(console, "terminate called after throwing"))
                << program << " at " << kb << " KiB: " << console;
            if (WIFSIGNALED(status)) {
                EXPECT_TRUE(apptest::contains(console, "without an active exception"))
                    << program << " at " << kb << " KiB: signal " << WTERMSIG(status) << ": " << console;
            }
        }
    }
}
#endif
