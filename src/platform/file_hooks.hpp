// The hook of the calls by handle, for the tests' seams only: no program
// sets it.
#pragma once

#include "platform/file.hpp"

namespace plat {

// A fault put on the calls by handle: before each seek, read or write by
// handle (seek_handle, read_handle and read_exact, write_all, read_at,
// write_at), each checked close (close_handle, ByteFile::close), each flush
// (flush_handle), each refill of a TextReader (a read on its file's
// descriptor, through io_fault_fails) and each rename_file (fd -1) the hook
// is asked once, and when it returns true the system's call counts as
// failed with EIO: it is not made (a close is, so that no handle is lost)
// and the failure is handled as a real one is. Null (the default): no
// fault.
using IoFault = bool (*)(IoCall call, int fd);
// Sets the hook; the one set before.
IoFault set_io_fault_for_testing(IoFault fault);
// The hook asked for a call made otherwise than by handle (a TextReader's
// refill): true, with errno EIO, when the call is to fail.
bool io_fault_fails(IoCall call, int fd);

}  // namespace plat
