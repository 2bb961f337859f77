// The system's calls by name, as the platform's own code makes them: each
// asks the tests' fault on the calls by name once (platform/file_hooks.hpp)
// and then makes the call, retried after a signal where the call can be
// interrupted. Each returns what the system call returns, with errno set
// as it sets it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace plat {

int stat_name(const std::string& path, struct stat& st);
int lstat_name(const std::string& path, struct stat& st);
// faccessat(AT_FDCWD, path, mode, flags).
int access_name(const std::string& path, int mode, int flags);
ssize_t read_link_name(const std::string& path, char* buf, std::size_t size);
int unlink_name(const std::string& path);
// The permissions and the owner of the file open on fd.
int chmod_handle(int fd, mode_t mode);
int chown_handle(int fd, uid_t uid, gid_t gid);

}  // namespace plat
