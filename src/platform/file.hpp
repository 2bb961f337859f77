// Byte-stream files addressed by handle.
//
// A handle is the operating system's file descriptor; routines that take a
// handle their caller opened (grid rows, the gridder's spool) receive it as an
// int. Every call reports failure: functions return false / -1 and never
// leave a short transfer unreported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat {

enum class Access { Read, ReadWrite };
enum class Whence { Start, Current, End };

// Open an existing file; -1 on failure.
int open_handle(const std::string& path, Access access);
// Create or truncate a file for reading and writing; -1 on failure.
int create_handle(const std::string& path);
// Create a file that must not exist yet (O_EXCL), opened for reading and
// writing. Its permissions are MODE as the kernel gives them: by default
// readable and writable by its owner alone (as mkstemp makes it: a
// temporary or a work file that no one else may open while the run writes
// it); 0666 takes what the folder's default ACL or the umask leaves, as the
// shell's redirection does. -1 if it exists or fails.
int create_exclusive_handle(const std::string& path, unsigned mode = 0600);
// False when the close failed (data written may be lost).
bool close_handle(int fd);
// New position, or -1 on failure.
std::int64_t seek_handle(int fd, std::int64_t offset, Whence whence);
// Bytes read (may be less than n only at end of file), or -1 on error.
std::int64_t read_handle(int fd, void* buf, std::size_t n);
// True when exactly n bytes were read.
bool read_exact(int fd, void* buf, std::size_t n);
// True when all n bytes were written.
[[nodiscard]] bool write_all(int fd, const void* buf, std::size_t n);
// Write what the file holds to its disk (fdatasync), so that a rename that
// puts it in place afterwards never gives its name a file whose content a
// crash or a power loss lost: false when the system says the data could
// not be written. A file that offers no flush (the call refused with
// EINVAL) has nothing to wait for: true.
[[nodiscard]] bool flush_handle(int fd);
// Positioned transfers that leave the file position alone: true when
// exactly n bytes were read / all n bytes written at byte 'offset'.
bool read_at(int fd, std::int64_t offset, void* buf, std::size_t n);
bool write_at(int fd, std::int64_t offset, const void* buf, std::size_t n);
// Size in bytes, or -1.
std::int64_t handle_size(int fd);
// Empty the file open on the handle and go back to its start, so that what
// is written next is all it holds (a work file written again through the
// handle its creation opened, whatever its name holds by then): false when
// the handle is not open or the file cannot be emptied or rewound.
[[nodiscard]] bool restart_handle(int fd);

// The calls by handle (a checked close and a flush among them) and the
// rename whose failure is noted below, and on which a test can put a fault
// (platform/file_hooks.hpp).
enum class IoCall { Seek, Read, Write, Rename, Close, Flush };

// The last of the calls above that failed in this thread, for a caller that
// says what failed after its own steps have ended: the call, the name of its
// file as the file's owner gave it (a ByteFile opened or given a name: a
// work file's name, the name an output is made under rather than its
// temporary's; a rename's target), errno's value, and the count of such
// failures so far (so that a caller can tell one that happened since a step
// began). The name is taken when the call fails, so that a handle's number
// taken by another file later never names it; a handle no owner named gives
// "". A transfer that stopped short of its count (read_exact or read_at
// meeting the end of the file, a write that moved nothing) is a failure
// without a reason (error 0); read_handle reaching the end is none. A close
// is noted where it is checked (close_handle, ByteFile::close), not where a
// file is let go (a ByteFile's end, discard). Like errno, a later failure
// replaces it.
struct HandleFailure {
    IoCall call = IoCall::Read;
    std::string name;
    int error = 0;
    std::uint64_t count = 0;
};
const HandleFailure& last_handle_failure();

// The answer of a look at the file system (a stat, an lstat, an access
// check, the reading of a link) about a name: Yes, No, or CannotTell when
// the look failed for a reason other than finding no file there (an I/O
// error, a folder that cannot be searched, a stale handle). A look whose
// answer decides whether a file is kept, replaced, appended to or asked
// about answers so: it has no bool, so that no caller can take a failed
// look for "no file" or "not protected" by reading it as one; CannotTell
// fails the output it decides on (its caller says so), and leaves the file
// as it is.
enum class [[nodiscard]] Look { No, Yes, CannotTell };

// A look that follows links and failed with ERR found no file at the name:
// no such file, or a symbolic link that leads nowhere (a loop, a folder
// part that is a file). A name too long for the system to take holds no
// file either (the planning refuses it as too long, the readers as named
// too long).
bool found_no_file(int err);

// Whether a file other than a folder stands at the name (a symbolic link:
// its target); PLAIN, when given, is set when it is a plain file.
Look file_at(const std::string& path, bool* plain = nullptr);

// The name as the run compares names: made absolute from the current
// folder, its "." and ".." and the links of its folder resolved where the
// folder exists (lexically where it does not); the last part is kept as it
// stands (a link there is not followed). The one rule by which two names
// are one file's name (the outputs' checks, the run's record of the files
// it made).
std::string normal_name(const std::string& path);
// The refusal of an input named by a name the system cannot take (longer
// than it takes in one call, or a part of it longer than its file system
// allows), which would otherwise pass for a file that does not exist.
inline constexpr const char* INPUT_NAME_TOO_LONG = " the input file name is too long : ";
// Whether an input the user named exists, as file_at tells (a look that
// fails is left to the reader's own failure: false). A name the
// system refuses as too long ends the run (status 1) with
// INPUT_NAME_TOO_LONG and the name, before anything is made under it.
bool input_exists(const std::string& path);
// Whether an input can be read more than once (opened again or rewound): a
// plain file, or any other that can seek. A pipe (a FIFO, "<(...)"), a socket
// or a terminal hands its bytes over once. A name that cannot be looked at is
// left to the reader's own failure (true).
bool readable_more_than_once(const std::string& path);
// For an input the run reads more than once: one that can be read only once
// ends the run (status 1) with
// " the <kind> must be a file that can be read more than once (not a pipe) : <name>".
void require_readable_more_than_once(std::string_view kind, const std::string& name);
// A file the run holds (a temporary, a work file) is removed by its owner
// (plat::RunFile), not here; a file the run made and put in place that this
// deletes is no longer the run's (plat::made_by_run).
bool delete_file(const std::string& path);
// The folder part of a name as the operating system reads it ("/" only),
// with its last separator; "" for a bare name.
std::string folder_of(const std::string& path);
[[nodiscard]] bool rename_file(const std::string& from, const std::string& to);
// Size of a named file, or -1 when it cannot be inspected.
std::int64_t file_size(const std::string& path);

// Owning wrapper: closes on destruction. A file opened or created through
// it, or given with a name, has that name noted with each failure of a call
// on its handle (last_handle_failure) until it is closed.
class ByteFile {
public:
    ByteFile() = default;
    explicit ByteFile(int fd) : fd_(fd) {}
    ByteFile(int fd, const std::string& name);
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    ByteFile& operator=(ByteFile&& o) noexcept;
    ~ByteFile();

    static ByteFile open(const std::string& path, Access access) { return ByteFile(open_handle(path, access), path); }
    static ByteFile create(const std::string& path) { return ByteFile(create_handle(path), path); }
    static ByteFile create_exclusive(const std::string& path) {
        return ByteFile(create_exclusive_handle(path), path);
    }

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Give up ownership without closing.
    int release() { int f = fd_; fd_ = -1; return f; }
    // Close now; false if the close failed (data may be lost), which is
    // noted as the last failure.
    bool close();
    // Close now without a check, noting nothing: for a file whose content
    // no longer matters (read to its end, given up, abandoned).
    void discard();

    std::int64_t seek(std::int64_t offset, Whence whence = Whence::Start) { return seek_handle(fd_, offset, whence); }
    std::int64_t read(void* buf, std::size_t n) { return read_handle(fd_, buf, n); }
    bool read_exact(void* buf, std::size_t n) { return plat::read_exact(fd_, buf, n); }
    [[nodiscard]] bool write_all(const void* buf, std::size_t n) { return plat::write_all(fd_, buf, n); }
    [[nodiscard]] bool flush() { return flush_handle(fd_); }
    bool read_at(std::int64_t offset, void* buf, std::size_t n) { return plat::read_at(fd_, offset, buf, n); }
    bool write_at(std::int64_t offset, const void* buf, std::size_t n) {
        return plat::write_at(fd_, offset, buf, n);
    }
    std::int64_t size() const { return handle_size(fd_); }

private:
    int fd_ = -1;
};

}  // namespace plat
