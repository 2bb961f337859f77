// The gridder's point file: headerless records of 32-bit reals (x, y, then
// the channel values), written through one open file; every write checked.
#pragma once

#include <span>
#include <string>

#include "platform/file.hpp"

namespace survey {

class PointFile {
public:
    // Create (or truncate) the file; false when it cannot be created.
    bool create(const std::string& path);
    // Create a file of a name no other file has: the base name followed by
    // four digits and ".tmp" (base0000.tmp, base0001.tmp, ...), so that runs
    // in one directory do not share it. path receives the name; false when
    // no such file can be created.
    bool create_unique(const std::string& base, std::string& path);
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
