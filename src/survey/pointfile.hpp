// The gridder's point file: headerless records of 32-bit reals (x, y, then
// the channel values), written through one open file; every write checked.
#pragma once

#include <span>
#include <string>

#include "platform/file.hpp"

namespace survey {

class PointFile {
public:
    // Point files are work files of names no other file has. create_unique
    // makes one: the base name followed by four digits and ".tmp"
    // (base0000.tmp, base0001.tmp, ...), created exclusively, so that runs in
    // one directory do not share it and no file of the user's is written.
    // path receives the name; false when no such file can be created.
    bool create_unique(const std::string& base, std::string& path);
    // Open, emptied, a work file the run has already reserved under path
    // (an empty plain file SCRNAME made). Nothing is created, and a name
    // that is no plain file (a symbolic link, a device) is refused.
    bool create(const std::string& path);
    // One record: x, y and the channels.
    void write(float x, float y, std::span<const float> channels);
    bool ok() const { return ok_; }
    // Close; false when any write or the close failed.
    bool close();

private:
    plat::ByteFile f_;
    bool ok_ = true;
};

}  // namespace survey
