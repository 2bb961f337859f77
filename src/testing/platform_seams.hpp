// The platform's test seams: a fault on the file calls by handle and the
// pauses of plat::sleep_ms. Tests reach them through testing/seams.hpp, which
// holds every seam of the suite and the objects that set them for a scope.
#pragma once

#include "platform/file.hpp"

namespace plat {

// A fault put on the handle calls: before each seek, read or write by handle
// (seek_handle, read_handle and read_exact, write_all, read_at, write_at),
// each refill of a TextReader (a read on its file's descriptor) and each
// rename_file (fd -1) the hook is asked, and when it returns true the call
// fails with EIO and leaves the file alone. Null (the default): no fault.
using IoFault = bool (*)(IoCall call, int fd);
// Sets the hook; the one set before.
IoFault set_io_fault_for_testing(IoFault fault);
// The hook asked for a call made otherwise than by handle (a TextReader's
// refill): true, with errno EIO, when the call is to fail.
bool io_fault_fails(IoCall call, int fd);

// Switches plat::sleep_ms's pauses on or off (on by default); whether they
// were on.
bool set_sleep_enabled_for_testing(bool on);

}  // namespace plat
