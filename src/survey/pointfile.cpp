/*
 * Writes the gridder's point file through one plat::ByteFile; ok_ latches the first failure, so
 * later writes are skipped and close still reports false.
 */
#include "survey/pointfile.hpp"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scratch.hpp"

namespace survey {

bool PointFile::create(const std::string& path) {
    f_ = plat::ByteFile();
    int fd;
    // Without O_CREAT a missing file fails rather than being made; O_NOFOLLOW refuses a symbolic
    // link at the name, and the open is retried on EINTR.
    do { fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC); } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        struct stat st {};
        // Truncation waits until fstat shows a plain file, so a device or pipe is never emptied.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0) {
            f_ = plat::ByteFile(fd);
        } else {
            ::close(fd);
        }
    }
    ok_ = f_.is_open();
    return ok_;
}

bool PointFile::create_unique(const std::string& base, std::string& path) {
    path = base;
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(path, n, ierr, &f_);
    ok_ = ierr == plat::ScratchStatus::Ok && f_.is_open();
    if (!ok_) path.clear();
    return ok_;
}

void PointFile::write(float x, float y, std::span<const float> channels) {
    if (!ok_) return;
    std::vector<float> rec;
    rec.reserve(2 + channels.size());
    rec.push_back(x);
    rec.push_back(y);
    rec.insert(rec.end(), channels.begin(), channels.end());
    ok_ = f_.write_all(rec.data(), rec.size() * sizeof(float));
}

bool PointFile::close() {
    if (f_.is_open() && !f_.close()) ok_ = false;
    return ok_;
}

}  // namespace survey
