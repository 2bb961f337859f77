// A lock that runs in one folder take around a read-modify-replace of a file
// there, so that runs side by side never both read one content and the later
// rename drops what the earlier one added.
#pragma once

#include <string>

namespace plat {

// An exclusive lock on the folder that holds a name (the folder as the name
// reads: "." for a bare name), from construction until release() or the
// end of the object; construction waits while another run holds it. It is on
// the folder, not the file, so it outlasts the rename that replaces the file,
// holds before the file exists, and leaves nothing behind. It is advisory
// (flock): only runs that take it wait for each other. Where the folder
// cannot be locked (it cannot be opened for reading, or its file system has
// no such locks) the caller goes on without it.
class FolderLock {
public:
    explicit FolderLock(const std::string& path);
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Give the lock up before the end of the object.
    void release();

private:
    int fd_ = -1;
};

}  // namespace plat
