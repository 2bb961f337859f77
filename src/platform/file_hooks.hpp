// The hook of the calls by handle, for the tests' seams only: no program
// sets it.
#pragma once

#include "platform/file.hpp"

namespace plat {

// A fault put on the handle calls: before each seek, read or write by handle
// (seek_handle, read_handle and read_exact, write_all, read_at, write_at)
// and each rename_file (fd -1) the hook is asked, and when it returns true
// the call fails with EIO and leaves the file alone. Null (the default): no
// fault.
using IoFault = bool (*)(IoCall call, int fd);
// Sets the hook; the one set before.
IoFault set_io_fault_for_testing(IoFault fault);

}  // namespace plat
