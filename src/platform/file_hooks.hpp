// The hooks of the calls by handle and of the calls by name, for the tests'
// seams only: no program sets them.
#pragma once

#include <string>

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

// The calls by name (platform/namecalls.hpp): the looks at a name (a stat,
// an lstat, an access check, the reading of a link), the deletions, the two
// that give a replaced file's permissions and owner by handle, and
// rename_file (asked after the fault on the calls by handle).
enum class NameCall { Stat, Lstat, Access, ReadLink, Unlink, Chmod, Chown, Rename };
// A fault put on the calls by name: before each such call the hook is asked
// once, with the call and the name it is given (a Chmod's or a Chown's: the
// name the handle's owner gave its file, "" when none did; a rename's: its
// target), and a value
// other than 0 is the errno with which the call fails: it is not made, and
// the failure is handled as a real one is. Null (the default): no fault.
using NameFault = int (*)(NameCall call, const std::string& name);
// Sets the hook; the one set before.
NameFault set_name_fault_for_testing(NameFault fault);

}  // namespace plat
