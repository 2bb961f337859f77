#include "platform/output.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/runscope.hpp"
#include "platform/signals.hpp"
#include "platform/entry.hpp"
#include "platform/namecalls.hpp"

namespace plat {

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

bool file_id(const std::string& path, FileId& id) {
    struct stat st {};
    if (path.empty() || stat_name(path, st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// The name with every symbolic link at its last part followed, a dangling
// one included (its target need not exist), made normal; the name itself
// when it is no link. EXAMINED is false when a look fails but for finding
// no file there: the name's lstat but for no such file, a link target's
// but as one that leads nowhere, or the reading of a link. A name made
// absolute may pass the system's limit where the name as the run gives it
// does not (a current folder deep in the tree): it is taken as it stands.
std::string link_target_name(const std::string& path, bool& examined) {
    examined = true;
    std::string name = normal_name(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat_name(name, st) != 0) {
            examined = errno == ENAMETOOLONG || (hops == 0 ? errno == ENOENT : found_no_file(errno));
            break;
        }
        if (!S_ISLNK(st.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = read_link_name(name, target.data(), target.size());
        // A link gone or replaced since its lstat is no longer followed.
        if (n < 0) examined = errno == ENOENT || errno == EINVAL;
        if (n <= 0) break;
        target.resize(static_cast<std::size_t>(n));
        name = normal_name(target.front() == '/' ? target : folder_of(name) + target);
    }
    return name;
}

// The last part of the name is empty, "." or "..": it can only name a folder.
bool folder_form(const std::string& path) {
    const std::string last = path.substr(folder_of(path).size());
    return last.empty() || last == "." || last == "..";
}

// The name can only be a folder's, or a folder (a link to one included)
// stands at it; CannotTell when its stat fails but for finding no file
// there.
Look names_folder(const std::string& path) {
    if (path.empty()) return Look::No;
    if (folder_form(path)) return Look::Yes;
    struct stat st {};
    if (stat_name(path, st) != 0) return found_no_file(errno) ? Look::No : Look::CannotTell;
    return S_ISDIR(st.st_mode) ? Look::Yes : Look::No;
}

// Longest last part of an output's temporary: ".~<pid>_<n>.tmp".
constexpr std::size_t TEMPORARY_LAST_PART = 2 + 10 + 1 + 4 + 4;

// The name cannot be made where it leads: its last part is longer than the
// file system of its folder allows (NAME_MAX where the folder cannot tell),
// or the whole name, or the temporary written beside it, is longer than the
// system takes in one call.
bool name_too_long(const std::string& path) {
    const std::string folder = folder_of(path);
    if (path.size() + 1 > PATH_MAX || folder.size() + TEMPORARY_LAST_PART + 1 > PATH_MAX) return true;
    const std::size_t last = path.size() - folder.size();
    long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (most <= 0) most = NAME_MAX;
    return last > static_cast<std::size_t>(most);
}

// An input's identity on disk is taken once, when it is registered, and
// compared with the run's outputs until the run ends. Another program may
// replace the input meanwhile (saving it anew by rename), which frees the
// old inode for a file the run makes next; the input is therefore held open
// (a path descriptor, which neither reads nor blocks on a pipe) so that its
// inode, and with it its number, stays taken while the run knows it.
struct Input {
    std::string name;
    bool has_id = false;
    FileId id;
    int held = -1;
};

// The run's names: the inputs it holds and the outputs it has planned. The
// inputs are let go (their descriptors closed) when the run ends.
struct RunNames {
    std::vector<Input> inputs;
    std::vector<std::string> planned;

    RunNames() = default;
    RunNames(const RunNames&) = delete;
    RunNames& operator=(const RunNames&) = delete;
    ~RunNames() {
        for (const Input& in : inputs)
            if (in.held >= 0) ::close(in.held);
    }
};

std::vector<Input>& inputs() { return run_part<RunNames>().inputs; }

// Hold the file at the name open and take its identity from what is held.
void hold_input(const std::string& path, Input& in) {
    int fd;
    do { fd = ::open(path.c_str(), O_PATH | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        in.held = fd;
        in.id = {st.st_dev, st.st_ino};
        in.has_id = true;
        return;
    }
    if (fd >= 0) ::close(fd);
    in.has_id = file_id(path, in.id);
}

std::vector<std::string>& planned() { return run_part<RunNames>().planned; }

// A replaced file's owner, group and permissions, given to the output's
// temporary (created readable by its owner alone) through its handle once
// written and before the rename. The owner and group are given where the
// run may give them (root; a group of the user's); a file whose owner or
// group is then not the earlier file's does not take its set-user-id and
// set-group-id bits, as chown(2) would clear them. False when the file
// cannot be examined or the permissions cannot be given.
bool give_final_mode(int fd, const EarlierFile& was) {
    const uid_t uid = static_cast<uid_t>(was.uid);
    const gid_t gid = static_cast<gid_t>(was.gid);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (st.st_uid != uid || st.st_gid != gid) {
        if (chown_handle(fd, uid, gid) != 0 && st.st_gid != gid) (void)!chown_handle(fd, static_cast<uid_t>(-1), gid);
        if (::fstat(fd, &st) != 0) return false;
    }
    mode_t mode = static_cast<mode_t>(was.mode & 07777);
    if (st.st_uid != uid || st.st_gid != gid) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    return chmod_handle(fd, mode) == 0;
}

EarlierFile earlier_of(const struct stat& st) {
    return {static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode)};
}

}  // namespace

bool plain_file_at(const std::string& path, std::optional<EarlierFile>& plain) {
    plain.reset();
    struct stat st {};
    if (lstat_name(path, st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) plain = earlier_of(st);
    return true;
}

bool name_examined(const std::string& path) {
    std::optional<EarlierFile> plain;
    return plain_file_at(path, plain);
}

void register_input(const std::string& path) {
    if (path.empty()) return;
    Input in;
    in.name = normal_name(path);
    hold_input(path, in);
    inputs().push_back(std::move(in));
}

Look same_output_target(const std::string& a, const std::string& b, std::string* unexamined) {
    if (unexamined != nullptr) unexamined->clear();
    if (a.empty() || b.empty()) return Look::No;
    if (normal_name(a) == normal_name(b)) return Look::Yes;
    // A look that fails leaves the answer unknown: the first name whose look
    // failed is said through UNEXAMINED.
    bool failed = false;
    const auto look = [&](const std::string& name, bool examined) {
        if (examined) return;
        if (!failed && unexamined != nullptr) *unexamined = name;
        failed = true;
    };
    FileId ia, ib;
    const bool has_a = file_id(a, ia);
    look(a, has_a || found_no_file(errno));
    const bool has_b = file_id(b, ib);
    look(b, has_b || found_no_file(errno));
    if (has_a && has_b && ia.dev == ib.dev && ia.ino == ib.ino) return Look::Yes;
    bool examined_a = true, examined_b = true;
    const std::string ta = link_target_name(a, examined_a), tb = link_target_name(b, examined_b);
    look(a, examined_a);
    look(b, examined_b);
    if (failed) return Look::CannotTell;
    return ta == tb ? Look::Yes : Look::No;
}


void refuse_folder_names(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (!n.empty() && folder_form(n)) fail(std::string(OUTPUT_IS_FOLDER) + n);
}

Look is_input(const std::string& path) {
    if (path.empty()) return Look::No;
    FileId id;
    const bool exists = file_id(path, id);
    const bool examined = exists || found_no_file(errno);
    const std::string name = normal_name(path);
    for (const Input& in : inputs()) {
        if (in.name == name) return Look::Yes;
        if (exists && in.has_id && in.id.dev == id.dev && in.id.ino == id.ino) return Look::Yes;
    }
    return examined ? Look::No : Look::CannotTell;
}

void register_typed_input(const std::string& typed, const std::string& opened) {
    register_input(typed);
    if (opened != typed) register_input(opened);
}

void refuse_input_outputs(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        const Look input = is_input(n);
        if (input == Look::CannotTell) fail(std::string(OUTPUT_NOT_EXAMINED) + n);
        if (input == Look::Yes) fail(std::string(OUTPUT_IS_INPUT) + n);
    }
}

Look write_protected(const std::string& path) {
    if (path.empty()) return Look::No;
    struct stat st {};
    if (lstat_name(path, st) != 0) return errno == ENOENT ? Look::No : Look::CannotTell;
    // Opening for writing follows a link, so its target is what counts; a
    // link that leads nowhere has nothing to protect.
    if (S_ISLNK(st.st_mode) && stat_name(path, st) != 0)
        return found_no_file(errno) ? Look::No : Look::CannotTell;
    if (S_ISDIR(st.st_mode)) return Look::No;
    // The run's own file is the run's to replace, whatever its permissions.
    if (made_by_run(st)) return Look::No;
    if (access_name(path, W_OK, AT_EACCESS) == 0) return Look::No;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return Look::Yes;
    // Gone since its lstat, or running as a program (which the rename
    // replaces without writing into it): nothing to protect. Any other
    // failure (an I/O error) cannot tell.
    return found_no_file(errno) || errno == ETXTBSY ? Look::No : Look::CannotTell;
}

Look is_planned_output(const std::string& path) {
    bool failed = false;
    for (const std::string& p : planned()) {
        const Look same = same_output_target(p, path);
        if (same == Look::Yes) return Look::Yes;
        if (same == Look::CannotTell) failed = true;
    }
    return failed ? Look::CannotTell : Look::No;
}

void plan_outputs(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (!n.empty() && name_too_long(n)) fail(std::string(OUTPUT_NAME_TOO_LONG) + n);
    // A name that cannot be examined may hold a file the output would
    // replace without keeping what it was: it is refused here, before
    // anything is made, whatever the checks below would find; so is one
    // that a later look of these checks cannot examine, where the look
    // would otherwise be answered by the names alone. A name that can only
    // be a folder's is refused as one below.
    const auto examined_or_refused = [](const std::string& name, Look look) {
        if (look == Look::CannotTell) fail(std::string(OUTPUT_NOT_EXAMINED) + name);
        return look == Look::Yes;
    };
    for (const std::string& n : names)
        if (!n.empty() && !folder_form(n) && !name_examined(n)) fail(std::string(OUTPUT_NOT_EXAMINED) + n);
    refuse_input_outputs(names);
    for (const std::string& n : names)
        if (examined_or_refused(n, names_folder(n))) fail(std::string(OUTPUT_IS_FOLDER) + n);
    // Two names that lead to one file, of this call or of an earlier one.
    const auto collides = [](const std::string& a, const std::string& b) {
        std::string unexamined;
        const Look same = same_output_target(a, b, &unexamined);
        if (same == Look::CannotTell) fail(std::string(OUTPUT_NOT_EXAMINED) + unexamined);
        return same == Look::Yes;
    };
    std::vector<std::string> given;
    for (const std::string& n : names) {
        if (n.empty()) continue;
        for (const std::string& p : planned())
            if (collides(p, n)) fail(std::string(OUTPUTS_COLLIDE) + n);
        for (const std::string& g : given)
            if (collides(g, n)) fail(std::string(OUTPUTS_COLLIDE) + n);
        given.push_back(n);
    }
    for (const std::string& n : given)
        if (examined_or_refused(n, write_protected(n))) fail(std::string(OUTPUT_NOT_WRITABLE) + n);
    planned().insert(planned().end(), given.begin(), given.end());
}

OutputFile::OutputFile(OutputFile&& o) noexcept
    : file_(std::move(o.file_)),
      path_(std::move(o.path_)),
      temp_(std::move(o.temp_)),
      status_(std::exchange(o.status_, Status::Closed)),
      failed_write_(o.failed_write_),
      final_(o.final_),
      keeps_earlier_(o.keeps_earlier_),
      replaces_(o.replaces_) {}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        abandon();
        file_ = std::move(o.file_);
        path_ = std::move(o.path_);
        temp_ = std::move(o.temp_);
        status_ = std::exchange(o.status_, Status::Closed);
        failed_write_ = o.failed_write_;
        final_ = o.final_;
        keeps_earlier_ = o.keeps_earlier_;
        replaces_ = o.replaces_;
    }
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(const std::string& path) { return start(path, false); }

bool OutputFile::create(const std::string& path, const std::optional<EarlierFile>& earlier) {
    return start(path, false, earlier);
}

bool OutputFile::append(const std::string& path) { return start(path, true); }

bool OutputFile::start(const std::string& path, bool keep_content, const std::optional<EarlierFile>& earlier) {
    abandon();
    path_ = path;
    failed_write_ = false;
    if (path.empty()) {
        status_ = Status::CannotCreate;
        return false;
    }
    // A look that cannot tell fails the output, as one that cannot
    // examine the name below: it may hide an input, or a file the user
    // could not write.
    const Look input = is_input(path);
    if (input != Look::No) {
        status_ = input == Look::Yes ? Status::IsInput : Status::CannotCreate;
        return false;
    }
    const Look protect = write_protected(path);
    if (protect != Look::No) {
        status_ = protect == Look::Yes ? Status::NotWritable : Status::CannotCreate;
        return false;
    }
    // A device or a pipe at the name (/dev/null, a terminal), or a link to
    // one (/dev/stdout), is written as it stands: it cannot be replaced, and
    // there is nothing of it to keep.
    struct stat st {}, target {};
    const bool exists = lstat_name(path, st) == 0;
    // A name that cannot be examined (an I/O error, a folder that cannot be
    // searched) may hold a file whose permissions the output must keep: it
    // is not taken for a free name.
    if (!exists && errno != ENOENT) {
        status_ = Status::CannotCreate;
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        status_ = Status::CannotCreate;
        return false;
    }
    // A link whose target cannot be examined may lead to a device that
    // cannot be replaced: the output fails rather than replace the link.
    const bool linked = exists && S_ISLNK(st.st_mode);
    const bool target_seen = linked && stat_name(path, target) == 0;
    if (linked && !target_seen && !found_no_file(errno)) {
        status_ = Status::CannotCreate;
        return false;
    }
    const bool special = exists && (linked ? target_seen && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)
                                           : !S_ISREG(st.st_mode));
    if (special) {
        int fd;
        do { fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (keep_content ? O_APPEND : 0)); } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            status_ = Status::CannotCreate;
            return false;
        }
        file_ = ByteFile(fd, path);
        status_ = Status::Open;
        return true;
    }

    // A plain file being replaced keeps its owner, group and permissions;
    // so does one the run deleted earlier to make anew. Anything else at the
    // name (a symbolic link) leaves nothing to keep: the output is new.
    keeps_earlier_ = true;
    if (exists && S_ISREG(st.st_mode)) {
        final_ = earlier_of(st);
    } else if (!exists && earlier) {
        final_ = *earlier;
    } else {
        keeps_earlier_ = false;
    }
    // What stands at the name, a link too, is replaced by the rename: the
    // temporary is flushed first (commit).
    replaces_ = exists;

    // The temporary stands in the output's folder, so that the rename that
    // completes it never crosses file systems. A replaced file's is its
    // owner's alone until it takes the earlier file's permissions; a new
    // output's is created as the shell's redirection creates a file (0666,
    // less what the folder's default ACL or the umask takes away) and keeps
    // the permissions it was created with.
    const std::string stem = folder_of(path) + ".~" + std::to_string(static_cast<long>(::getpid())) + "_";
    const unsigned created_mode = keeps_earlier_ ? 0600 : 0666;
    int fd = -1;
    for (int n = 0; n < 10000 && fd < 0; ++n) {
        fd = temp_.create(stem + std::to_string(n) + ".tmp", created_mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        status_ = Status::CannotCreate;
        return false;
    }
    file_ = ByteFile(fd, path);
    status_ = Status::Open;

    // What stands at the name is kept: a look that cannot tell whether a
    // file does fails the output, rather than leave the earlier content out.
    const Look earlier_content = keep_content ? file_at(path) : Look::No;
    if (earlier_content == Look::CannotTell) {
        abandon();
        status_ = Status::CannotCreate;
        return false;
    }
    if (earlier_content == Look::Yes) {
        ByteFile old = ByteFile::open(path, Access::Read);
        bool ok = old.is_open();
        std::vector<char> buf(1 << 16);
        while (ok) {
            const std::int64_t got = old.read(buf.data(), buf.size());
            if (got < 0) ok = false;
            if (got <= 0) break;
            ok = file_.write_all(buf.data(), static_cast<std::size_t>(got));
        }
        if (!ok) {
            abandon();
            status_ = Status::CannotCreate;
            return false;
        }
    }
    return true;
}

bool OutputFile::commit(const FinishStep& step) {
    if (status_ != Status::Open) return status_ == Status::Committed;
    if (!temp_.held()) {
        // Written in place (a device or a pipe).
        const bool completed = !failed_write_ && (!step || step(file_.fd()));
        const bool closed = file_.close();
        status_ = completed && closed ? Status::Committed : Status::WriteFailed;
        return status_ == Status::Committed;
    }
    // The step (a mask written into it) completes the temporary through the
    // handle the run holds. A replaced file's temporary is then given the
    // earlier file's owner and permissions through that handle, and only
    // then closed and put in place: until then no one else could open it,
    // nor follow what the step writes. A new output's temporary has had its
    // permissions since it was created. The temporary of an output that
    // replaces what stands at its name is on its disk before the rename: a
    // file system that does not order a file's data before a rename over
    // another's could otherwise leave the name, after a power loss, with an
    // empty or partial file where the earlier one stood. A new output has
    // nothing to lose so and is not flushed.
    const bool completed = !failed_write_ && (!step || step(file_.fd()));
    const bool given = completed && (!keeps_earlier_ || give_final_mode(file_.fd(), final_));
    const bool flushed = given && (!replaces_ || file_.flush());
    const bool closed = file_.close();
    const bool finished = flushed && closed;
    // A file put at the name since the start that the user could not
    // write is not replaced either.
    const Look protect = write_protected(path_);
    if (!finished || protect != Look::No || !temp_.rename_to(path_)) {
        abandon();
        status_ = protect == Look::Yes ? Status::NotWritable : Status::WriteFailed;
        return false;
    }
    status_ = Status::Committed;
    return true;
}

void OutputFile::abandon() {
    file_.discard();
    temp_.remove();
    if (status_ == Status::Open) status_ = Status::Closed;
}

// ---- Messages of an output that cannot be made or written -------------

std::string output_failure(OutputStep step, std::string_view kind, std::string_view name, Voice voice) {
    std::string_view verb = "cannot create ";
    if (step == OutputStep::Open) verb = "cannot open ";
    if (step == OutputStep::Write) verb = voice == Voice::Console ? "error writing " : "cannot write ";
    std::string text = voice == Voice::Console ? " " : program_name() + ": ";
    text.append(verb);
    if (!kind.empty()) text.append(kind).append(voice == Voice::Console ? " : " : " ");
    text.append(name);
    return text;
}

[[noreturn]] void fail_output(OutputStep step, std::string_view kind, std::string_view name, Voice voice) {
    fail(output_failure(step, kind, name, voice), voice == Voice::Console ? Stream::Out : Stream::Err);
}

}  // namespace plat
