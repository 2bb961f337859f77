#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/entry.hpp"
#include "platform/file_hooks.hpp"
#include "platform/namecalls.hpp"
#include "platform/signals.hpp"

namespace plat {

namespace {

IoFault g_fault = nullptr;
NameFault g_name_fault = nullptr;
thread_local HandleFailure g_failure;

// The names the owners gave their open handles, each with the file it was
// given to (device and inode), so that a number another file takes after a
// close that passed by the table is never named by it. Handles are the
// process's, so the table is too; it is never destroyed, so that a file let
// go as the process ends still finds it.
struct HandleName {
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
};
struct HandleNames {
    std::mutex mutex;
    std::unordered_map<int, HandleName> of;
};
HandleNames& handle_names() {
    static HandleNames* const names = new HandleNames;
    return *names;
}

void name_handle(int fd, const std::string& name) {
    struct stat st {};
    if (fd < 0 || name.empty() || ::fstat(fd, &st) != 0) return;
    HandleNames& names = handle_names();
    const std::lock_guard<std::mutex> lock(names.mutex);
    names.of[fd] = {name, st.st_dev, st.st_ino};
}

// The name given to the file open on fd; "" when none was, or when the file
// is no longer the one named. FORGET: the name is given up too (the handle
// is being closed). errno is left as it was.
std::string handle_name(int fd, bool forget = false) {
    const int error = errno;
    std::string name;
    {
        HandleNames& names = handle_names();
        const std::lock_guard<std::mutex> lock(names.mutex);
        const auto it = names.of.find(fd);
        if (it != names.of.end()) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_dev == it->second.dev && st.st_ino == it->second.ino)
                name = it->second.name;
            if (forget) names.of.erase(it);
        }
    }
    errno = error;
    return name;
}

// The call that failed on the file of that name, with ERROR as the
// system's reason (0: none).
void note(IoCall call, std::string name, int error) {
    g_failure.call = call;
    g_failure.name = std::move(name);
    g_failure.error = error;
    ++g_failure.count;
}

// The call on handle fd that failed, with errno's value as it stands.
void note_failure(IoCall call, int fd) {
    const int error = errno;
    note(call, handle_name(fd), error);
    errno = error;
}

// A transfer on handle fd that stopped short without a reason.
void note_short(IoCall call, int fd) { note(call, handle_name(fd), 0); }

// The test's fault on this call: errno EIO when it fails.
bool faulted(IoCall call, int fd) {
    if (g_fault == nullptr || !g_fault(call, fd)) return false;
    errno = EIO;
    return true;
}

// Closes fd, giving up its name; a failure (or the test's fault) is noted
// when CHECKED.
bool close_named(int fd, bool checked) {
    const std::string name = handle_name(fd, true);
    const bool fault = checked && faulted(IoCall::Close, fd);
    const bool closed = ::close(fd) == 0;
    if (closed && !fault) return true;
    if (fault) errno = EIO;
    if (checked) note(IoCall::Close, name, errno);
    return false;
}

// The test's fault on a call by name: errno its error when the call fails.
bool name_faulted(NameCall call, const std::string& name) {
    const int error = g_name_fault == nullptr ? 0 : g_name_fault(call, name);
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

NameFault set_name_fault_for_testing(NameFault fault) { return std::exchange(g_name_fault, fault); }

int stat_name(const std::string& path, struct stat& st) {
    return name_faulted(NameCall::Stat, path) ? -1 : ::stat(path.c_str(), &st);
}

int lstat_name(const std::string& path, struct stat& st) {
    return name_faulted(NameCall::Lstat, path) ? -1 : ::lstat(path.c_str(), &st);
}

int access_name(const std::string& path, int mode, int flags) {
    return name_faulted(NameCall::Access, path) ? -1 : ::faccessat(AT_FDCWD, path.c_str(), mode, flags);
}

ssize_t read_link_name(const std::string& path, char* buf, std::size_t size) {
    return name_faulted(NameCall::ReadLink, path) ? -1 : ::readlink(path.c_str(), buf, size);
}

int unlink_name(const std::string& path) {
    return name_faulted(NameCall::Unlink, path) ? -1 : ::unlink(path.c_str());
}

int chmod_handle(int fd, mode_t mode) {
    if (g_name_fault != nullptr && name_faulted(NameCall::Chmod, handle_name(fd))) return -1;
    int r;
    do { r = ::fchmod(fd, mode); } while (r != 0 && errno == EINTR);
    return r;
}

int chown_handle(int fd, uid_t uid, gid_t gid) {
    if (g_name_fault != nullptr && name_faulted(NameCall::Chown, handle_name(fd))) return -1;
    return ::fchown(fd, uid, gid);
}

IoFault set_io_fault_for_testing(IoFault fault) { return std::exchange(g_fault, fault); }

bool io_fault_fails(IoCall call, int fd) { return faulted(call, fd); }

const HandleFailure& last_handle_failure() { return g_failure; }

int open_handle(const std::string& path, Access access) {
    int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd;
    do { fd = ::open(path.c_str(), flags); } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

int create_handle(const std::string& path) {
    int fd;
    do { fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); } while (fd < 0 && errno == EINTR);
    return fd;
}

int create_exclusive_handle(const std::string& path, unsigned mode) {
    int fd;
    do { fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)); } while (fd < 0 && errno == EINTR);
    return fd;
}

bool close_handle(int fd) {
    if (fd < 0) return false;
    return close_named(fd, true);
}

std::int64_t seek_handle(int fd, std::int64_t offset, Whence whence) {
    if (fd < 0) return -1;
    const int w = whence == Whence::Start ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
    const off_t r = faulted(IoCall::Seek, fd) ? -1 : ::lseek(fd, static_cast<off_t>(offset), w);
    if (r < 0) note_failure(IoCall::Seek, fd);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t read_handle(int fd, void* buf, std::size_t n) {
    if (fd < 0) return -1;
    // The test's fault stands for the first read's failure.
    const bool fault = faulted(IoCall::Read, fd);
    auto* p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (fault || got < n) {
        const ssize_t r = fault ? -1 : ::read(fd, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            note_failure(IoCall::Read, fd);
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(got);
}

bool read_exact(int fd, void* buf, std::size_t n) {
    const std::int64_t got = read_handle(fd, buf, n);
    if (got >= 0 && got < static_cast<std::int64_t>(n)) note_short(IoCall::Read, fd);
    return got == static_cast<std::int64_t>(n);
}

namespace {

// Moves all n bytes of a CALL on handle fd with 'step(done)', which
// transfers part of the rest and returns its count (0 means no progress, an
// error -1); retried after a signal. An error, or a transfer that stopped
// short, is noted as the last failure; the test's fault stands for the
// first step's error.
template <typename Step>
bool transfer_all(IoCall call, int fd, std::size_t n, Step step) {
    const bool fault = faulted(call, fd);
    std::size_t done = 0;
    while (fault || done < n) {
        const ssize_t r = fault ? -1 : step(done);
        if (r < 0) {
            if (errno == EINTR) continue;
            note_failure(call, fd);
            return false;
        }
        if (r == 0) {
            note_short(call, fd);
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

bool write_all(int fd, const void* buf, std::size_t n) {
    if (fd < 0) return false;
    const auto* p = static_cast<const char*>(buf);
    return transfer_all(IoCall::Write, fd, n, [&](std::size_t done) { return ::write(fd, p + done, n - done); });
}

bool flush_handle(int fd) {
    if (fd < 0) return false;
    if (faulted(IoCall::Flush, fd)) {
        note_failure(IoCall::Flush, fd);
        return false;
    }
    int r;
    do { r = ::fdatasync(fd); } while (r != 0 && errno == EINTR);
    if (r == 0 || errno == EINVAL) return true;
    note_failure(IoCall::Flush, fd);
    return false;
}

bool read_at(int fd, std::int64_t offset, void* buf, std::size_t n) {
    if (fd < 0 || offset < 0) return false;
    auto* p = static_cast<char*>(buf);
    return transfer_all(IoCall::Read, fd, n, [&](std::size_t done) {
        return ::pread(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

bool write_at(int fd, std::int64_t offset, const void* buf, std::size_t n) {
    if (fd < 0 || offset < 0) return false;
    const auto* p = static_cast<const char*>(buf);
    return transfer_all(IoCall::Write, fd, n, [&](std::size_t done) {
        return ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

std::int64_t handle_size(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool restart_handle(int fd) {
    if (fd < 0) return false;
    int r;
    do { r = ::ftruncate(fd, 0); } while (r != 0 && errno == EINTR);
    return r == 0 && seek_handle(fd, 0, Whence::Start) == 0;
}

bool found_no_file(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG; }

Look file_at(const std::string& path, bool* plain) {
    if (plain != nullptr) *plain = false;
    struct stat st {};
    if (path.empty()) return Look::No;
    if (stat_name(path, st) != 0) return found_no_file(errno) ? Look::No : Look::CannotTell;
    if (S_ISDIR(st.st_mode)) return Look::No;
    if (plain != nullptr) *plain = S_ISREG(st.st_mode);
    return Look::Yes;
}

std::string normal_name(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return {};
    std::error_code ec;
    fs::path p(path);
    if (p.is_relative()) {
        const fs::path cwd = fs::current_path(ec);
        if (!ec) p = cwd / p;
    }
    p = p.lexically_normal();
    fs::path dir = p.parent_path(), base = p.filename();
    if (base.empty()) return p.string();
    const fs::path real = fs::canonical(dir, ec);
    if (!ec) dir = real;
    return (dir / base).string();
}

bool input_exists(const std::string& path) {
    struct stat st {};
    if (path.empty()) return false;
    if (stat_name(path, st) == 0) return !S_ISDIR(st.st_mode);
    if (errno == ENAMETOOLONG) fail(std::string(INPUT_NAME_TOO_LONG) + path);
    return false;
}

bool readable_more_than_once(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat_name(path, st) != 0) return true;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
    if (!S_ISCHR(st.st_mode)) return true;
    // A device: one that cannot seek (a terminal) gives its bytes once.
    int fd;
    do { fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    if (fd < 0) return true;
    const bool seeks = ::lseek(fd, 0, SEEK_CUR) >= 0;
    ::close(fd);
    return seeks;
}

void require_readable_more_than_once(std::string_view kind, const std::string& name) {
    if (readable_more_than_once(name)) return;
    std::string message = " the ";
    message.append(kind).append(" must be a file that can be read more than once (not a pipe) : ").append(name);
    fail(message);
}

bool delete_file(const std::string& path) {
    if (unlink_name(path) != 0) return false;
    made_file_gone(path);
    return true;
}

std::string folder_of(const std::string& path) {
    const std::size_t k = path.find_last_of('/');
    return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

bool rename_file(const std::string& from, const std::string& to) {
    if (faulted(IoCall::Rename, -1) || name_faulted(NameCall::Rename, to) ||
        std::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        note(IoCall::Rename, to, error);
        errno = error;
        return false;
    }
    return true;
}

std::int64_t file_size(const std::string& path) {
    struct stat st {};
    if (stat_name(path, st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

ByteFile::ByteFile(int fd, const std::string& name) : fd_(fd) { name_handle(fd, name); }

ByteFile& ByteFile::operator=(ByteFile&& o) noexcept {
    if (this != &o) {
        discard();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

ByteFile::~ByteFile() { discard(); }

bool ByteFile::close() {
    if (fd_ < 0) return true;
    return close_named(std::exchange(fd_, -1), true);
}

void ByteFile::discard() {
    if (fd_ >= 0) close_named(std::exchange(fd_, -1), false);
}

}  // namespace plat
