// The gridder's point file: the work file of points a program hands to MINC.
//
// Records are headerless rows of 32-bit reals in the machine's order (the
// little-endian layout MINC_DATA_FILE reads, see minc/points.hpp): x, y, then
// the channel values. The file has a numbered name of its own in the current
// directory (base0000.tmp, base0001.tmp, ... taken by exclusive create: runs
// in one directory never share one, and no file of the user's is written or
// followed through a link), and it is removed by remove() and when its
// owner goes (every end of the run unwinds to the program's entry), or by an
// interrupt. It is opened once, when it is made, and held open until it is
// removed: it is written, emptied and written again, and read by the
// gridder (MincGridRequest::points_handle), all through that one handle,
// never opened again by name.
#pragma once

#include <span>
#include <string>

#include "platform/scratch.hpp"

// What a program says when no point file can be made.
inline constexpr const char* MINC_POINT_FILE_NOT_MADE = " cannot create a point file in the current directory";

class MincPointFile {
public:
    // Take a name from base ("tmpdat" gives tmpdat0000.tmp or the first
    // free number) and open the file for writing. False when no name can be
    // taken (no such folder, all numbers in use); name() is then empty.
    bool create(const std::string& base);
    // Empty the file and write it anew (a second set of points), through
    // the handle held. False when no file is held or it cannot be emptied.
    bool rewrite();
    // One record: x, y and the channels.
    void write(float x, float y, std::span<const float> channels);
    // False once the file could not be made or emptied or a write failed:
    // the points are not all in it.
    bool ok() const { return ok_; }
    // Remove the file and give up its name.
    void remove() { work_.remove(); }

    // The file's name ("" when none is held); the gridder takes it as DATFIL.
    const std::string& name() const { return work_.name(); }
    // The handle held (-1 when none is), which the gridder reads through.
    int handle() const { return work_.fd(); }

private:
    plat::WorkFile work_;
    bool ok_ = false;
};
