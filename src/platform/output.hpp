// Outputs a user sees, made so that the user's files are safe.
//
// A run registers the files it reads (its inputs). Every output is then made
// through OutputFile, which
//   - refuses a name that leads to an input, compared as files (device and
//     inode after following links) and as names (absolute, with "." and ".."
//     and linked folders resolved), before anything is created;
//   - writes into a temporary file created exclusively in the output's own
//     folder and renames it over the name only when committed, so that a
//     failure leaves nothing of itself and an earlier file of that name as it
//     was, and a symbolic link at the name is replaced, never written through
//     (a device or a pipe, or a link to one, is written in place);
//   - removes its temporary when abandoned or destroyed (every end of the
//     run unwinds to the program's entry), and at an interrupt (the
//     temporary is a plat::RunFile);
//   - refuses a name where a file stands that the user could not open for
//     writing (a write-protected file, another user's file), as the shell's
//     redirection would, instead of replacing it by the rename.
//
// A run also plans every name it will make before it makes any (plan_outputs):
// two names that lead to one file are refused, and work files never take a
// planned name. The inputs and the planned names are the run's: they are kept
// in its scope (plat::RunScope) and go with it.
//
// The temporary of an output that replaces a plain file (or one the run
// deleted to make anew) is created readable and writable by its owner
// alone, written, completed by its finishing step, and only then given the
// earlier file's owner and permissions through the handle the run holds
// (without the set-user-id and set-group-id bits when its owner or group
// cannot be the earlier file's), then closed and renamed; a failure to give
// the permissions fails the output. A new output's temporary (nothing, or
// a symbolic link, at the name) is created as the shell's redirection
// creates a file, 0666 less what the folder's default ACL or the umask
// takes away, and its permissions are never changed afterwards. A name that
// cannot be examined (its lstat fails but for "no such file") fails the
// output: it may hold a file whose permissions the output would lose. The
// run's planning refuses such a name before anything is made, as it does
// when any later look of its checks fails so (the comparisons with the
// inputs and between the names, the looks for a folder and for a
// write-protected file, its access check included): such a look is neither
// taken for one that found nothing nor answered by the names alone (each
// answers plat::Look, CannotTell among its answers). The output's start
// looks again, for a name that fails only later: whether it is an input or
// write-protected, what stands at it (a link's target included) and, for an
// output that keeps what the name holds, whether a file stands there; a
// look there that cannot tell fails the output (CannotCreate), as does one
// before the rename (WriteFailed).
//
// Which routines end the run and which return what failed. The checks made
// before anything is created (plan_outputs, refuse_*, require_*, and
// RunLog::drop_earlier, the run's step once its names are checked) end the
// run themselves (status 1, their message): nothing is made yet, and a run
// cannot go on past them. Every routine that makes, puts in place or removes
// a file of the run (OutputFile's create, append and commit, RunFile's
// rename, RunLog's write and drop_earlier_at) never ends the run: it returns
// what failed, marked [[nodiscard]] so that no caller can drop it, and the
// caller says it (plat::fail_output with the file's role), as only the
// caller knows the message and whether the run goes on (a grid not made
// while the others are). A result that is a step (RunLog's FailedStep) holds
// the step that failed and nothing when all went well, so that
// "if (const FailedStep failed = log.write(...))" reads as it runs; a bool
// result is true when all went well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/signals.hpp"

namespace plat {

// ---- The run's inputs -------------------------------------------------

// Record a file the run reads. A name that does not lead to a file yet is
// still recorded as a name. The file is held open until the run's scope
// ends (plat::RunScope), so that its identity stays its own when another
// program replaces it by rename during the run: a file the run makes never
// takes its freed inode and is never taken for the input.
void register_input(const std::string& path);
// Yes when the name leads to an input of the run: the same file, or the
// same name (plat::normal_name). CannotTell when no input's name is the
// name and the file at it cannot be known (its stat fails but for finding
// no file there: plat::found_no_file).
Look is_input(const std::string& path);
// Yes when both names lead to the same existing file (links followed) or
// are the same name (plat::normal_name), after following the symbolic links
// at the names, dangling ones too (a link to a name not yet made leads to
// that name). CannotTell when a look fails but for finding no file there
// (a stat or an lstat, a link's target, the reading of a link) and the
// names are not one (names that are one need no look); UNEXAMINED, when
// given, is then the first of the two names whose look failed.
Look same_output_target(const std::string& a, const std::string& b, std::string* unexamined = nullptr);
// An input named by the user: the name typed and the file the run opens for
// it (OPENED, the name completed, an extension added) are both inputs, the
// name typed whatever the run then opens: "m.log" reads m.log.ipm, and m.log
// is then the user's file, never one the run makes. One name is registered
// once.
void register_typed_input(const std::string& typed, const std::string& opened);

// The refusal every program prints for an output that names an input.
inline constexpr const char* OUTPUT_IS_INPUT = " the output file must differ from the input files : ";
// End the run (status 1) at the first of the names that is an input, with
// OUTPUT_IS_INPUT and the name, or that cannot be examined (is_input), with
// OUTPUT_NOT_EXAMINED and the name; nothing has been created then.
void refuse_input_outputs(const std::vector<std::string>& names);

// ---- The run's outputs ------------------------------------------------

// The refusals of plan_outputs.
inline constexpr const char* OUTPUTS_COLLIDE = " the output files must differ from each other : ";
inline constexpr const char* OUTPUT_NOT_WRITABLE = " cannot write output file : ";
inline constexpr const char* OUTPUT_IS_FOLDER = " the output file cannot be a folder : ";
inline constexpr const char* OUTPUT_NOT_EXAMINED = " cannot examine output file : ";
inline constexpr const char* EARLIER_NOT_REMOVED = " cannot remove the earlier file : ";
inline constexpr const char* EARLIER_NOT_EXAMINED = " cannot examine the earlier file : ";
inline constexpr const char* OUTPUT_NAME_TOO_LONG = " the output file name is too long : ";

// End the run (status 1) with OUTPUT_IS_FOLDER and the name when a name
// typed for outputs that are named after it (a stem, a pass name) can only
// be a folder's: "sub/", "." or "..". A folder standing at such a name is
// no fault, as nothing is made under the name itself.
void refuse_folder_names(const std::vector<std::string>& names);

// Plan names the run will make (its outputs, given and derived, logs,
// tables), before any is made; empty names are passed over. The run ends
// with status 1 and nothing made when a name cannot be examined
// (name_examined, or any later look of these checks: OUTPUT_NOT_EXAMINED),
// when a name is an input (OUTPUT_IS_INPUT),
// when two names, of this call or of an earlier one in the run, lead to one
// file (OUTPUTS_COLLIDE with the later name), or when a file stands at a
// name that the user could not open for writing (OUTPUT_NOT_WRITABLE), or
// when a name can only be a folder's (its last part is empty, "." or "..")
// or a folder, or a link to one, stands at it (OUTPUT_IS_FOLDER), or when a
// name cannot be made on its file system: its last part is longer than the
// file system allows, or the whole name longer than the system takes
// (OUTPUT_NAME_TOO_LONG).
void plan_outputs(const std::vector<std::string>& names);
// Yes when the name leads to a planned output (SCRNAME passes over it);
// CannotTell when a comparison with one cannot tell (the name is then not
// taken for a work file either).
Look is_planned_output(const std::string& path);
// What a plain file deleted to be made anew was: its owner, group and
// permissions, for the output made at its name later (OutputFile::create),
// so that it keeps them as it would keep those of a file it replaced.
struct EarlierFile {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0;
};
// True when what stands at the name, or that nothing does, can be known:
// its lstat succeeds or finds no such file. False on any other failure (an
// I/O error, a folder that cannot be searched, a folder part that is a
// file): the name may then hold a file whose permissions a later output
// must keep.
bool name_examined(const std::string& path);
// The same, one lstat that also takes what the plain file at the name is
// into PLAIN (nothing when no plain file stands there: a symbolic link is
// none, and nothing is taken when the name cannot be examined).
bool plain_file_at(const std::string& path, std::optional<EarlierFile>& plain);
// Yes when a file stands at the name (a symbolic link: its target) that
// the user could not open for writing, and the run did not make it
// (plat::made_by_run). CannotTell when a look fails but for finding no
// file there: the lstat of the name, the stat of a link's target, or the
// access check itself (an I/O error, where a file system errs at access
// while its stat works).
Look write_protected(const std::string& path);

// ---- Outputs ----------------------------------------------------------

// A step that completes an output after it is written and before it is put
// in place (a mask blanking part of a grid), so that the name never holds
// the output half finished. OutputFile::commit runs the step on the handle
// it holds (a temporary's, readable and writable; a device or a pipe
// written in place is open for writing only; the step may move its position
// and leaves it open), so that the step works on the very file written and
// never opens a name again, and renames only when the step returns true;
// when it fails the commit fails, nothing of the output is left and an
// earlier file of that name stays as it was. While the step runs, a
// replaced file's temporary is still its owner's alone (it takes the
// earlier file's permissions after the step), and a new output's has the
// permissions it was created with. The temporary stays in the signal table
// during the step, so that an interrupt then removes it too.
using FinishStep = std::function<bool(int handle)>;

class OutputFile {
public:
    // NotWritable: a file the user could not open for writing stands at the
    // name (refused at the start, and again before the rename).
    enum class Status { Closed, Open, IsInput, CannotCreate, NotWritable, WriteFailed, Committed };

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& o) noexcept;
    OutputFile& operator=(OutputFile&& o) noexcept;
    // An output not committed is abandoned: its temporary is removed.
    ~OutputFile();

    // Start a new output at 'path' (its content replaces any file of that
    // name when committed). False when the name is an input, cannot be
    // examined or the temporary cannot be made; status() says which.
    [[nodiscard]] bool create(const std::string& path);
    // The same, for an output whose earlier file the run deleted: when no
    // file stands at the name, the output takes what that file was.
    [[nodiscard]] bool create(const std::string& path, const std::optional<EarlierFile>& earlier);
    // Start an output that keeps what 'path' holds now and adds to it:
    // the present content is copied into the temporary first.
    [[nodiscard]] bool append(const std::string& path);

    bool is_open() const { return file_.is_open(); }
    int fd() const { return file_.fd(); }
    Status status() const { return status_; }
    // The name the output is made under.
    const std::string& path() const { return path_; }

    std::int64_t seek(std::int64_t offset, Whence whence = Whence::Start) { return file_.seek(offset, whence); }
    std::int64_t read(void* buf, std::size_t n) { return file_.read(buf, n); }
    bool read_exact(void* buf, std::size_t n) { return file_.read_exact(buf, n); }
    bool write_all(const void* buf, std::size_t n) { return note(file_.write_all(buf, n)); }
    bool read_at(std::int64_t offset, void* buf, std::size_t n) { return file_.read_at(offset, buf, n); }
    bool write_at(std::int64_t offset, const void* buf, std::size_t n) {
        return note(file_.write_at(offset, buf, n));
    }
    std::int64_t size() const { return file_.size(); }

    // Run the finishing step, when one is given, on the handle held; give a
    // replaced file's temporary the earlier file's owner and permissions
    // through its handle (a new output's keeps those it was created with);
    // flush the temporary of an output that replaces what stands at its
    // name (a file, a link) to its disk, so that after a power loss the
    // name holds the earlier file or the new one, never a part of either
    // (a new output's and a device's need none); close it and rename it
    // over the name. False (and nothing left of the output, an earlier file
    // as it was) when anything written was lost, the step failed, the
    // permissions could not be given, the flush, the close or the rename
    // failed; a write that failed earlier makes the commit fail too.
    [[nodiscard]] bool commit(const FinishStep& step = {});
    // Remove the temporary; the name keeps whatever it held before.
    void abandon();

private:
    bool start(const std::string& path, bool keep_content, const std::optional<EarlierFile>& earlier = {});
    bool note(bool ok) {
        if (!ok) failed_write_ = true;
        return ok;
    }

    ByteFile file_;
    std::string path_;
    RunFile temp_;  // the temporary; none for a device written in place
    Status status_ = Status::Closed;
    bool failed_write_ = false;
    EarlierFile final_;           // owner, group and permissions given before the rename
    bool keeps_earlier_ = false;  // false for a new output: nothing is given, all stays as made
    bool replaces_ = false;       // a file or a link stands at the name: flushed before the rename
};

// ---- Messages of an output that cannot be made or written -------------

// The project's own messages for an output that cannot be made or written
// (where no program's documented text fixes another), in one of two voices:
//   Console     " cannot create <kind> : <name>",
//               " cannot open <kind> : <name>" (an existing file to add to) or
//               " error writing <kind> : <name>", for standard output;
//   Diagnostic  "<program>: cannot create <kind> <name>",
//               "<program>: cannot open <kind> <name>" or
//               "<program>: cannot write <kind> <name>", for standard error,
//               as the programs whose failures read like a diagnostic say them.
// <kind> names the file ("output file", "the XYZ file", "run log"); an empty
// kind is left out with its separator.
enum class OutputStep { Create, Open, Write };
enum class Voice { Console, Diagnostic };
std::string output_failure(OutputStep step, std::string_view kind, std::string_view name,
                           Voice voice = Voice::Console);
// End the run (status 1) with output_failure, on the voice's stream.
[[noreturn]] void fail_output(OutputStep step, std::string_view kind, std::string_view name,
                              Voice voice = Voice::Console);

}  // namespace plat
