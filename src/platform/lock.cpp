#include "platform/lock.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

FolderLock::FolderLock(const std::string& path) {
    const std::size_t k = path.find_last_of('/');
    const std::string dir = k == std::string::npos ? std::string(".") : path.substr(0, k + 1);
    int fd;
    do { fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    int r;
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
