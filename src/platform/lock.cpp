/*
 * Takes an exclusive flock on the folder that holds a name, by opening that folder read-only and
 * keeping its descriptor in fd_ until release() closes it. A failure to open or to lock leaves fd_
 * at -1, so the object holds no lock.
 */
#include "platform/lock.hpp"

#include "platform/file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

FolderLock::FolderLock(const std::string& path) {
    const std::string folder = folder_of(path);
    const char* dir = folder.empty() ? "." : folder.c_str();
    int fd;
    do { fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    int r;
    // Waits while another holder has it, and is retried after a signal. On any other error the
    // handle is closed, so no descriptor is left open.
    do { r = ::flock(fd, LOCK_EX); } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void FolderLock::release() {
    if (fd_ < 0) return;
    // Closing the folder's handle gives the lock up.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace plat
