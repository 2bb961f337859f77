#include "platform/runlog.hpp"

#include <cerrno>
#include <utility>

#include "platform/textfile.hpp"

namespace plat {

void RunLog::set_name(std::string name) {
    name_ = std::move(name);
    earlier_.reset();
}

const char* RunLog::try_drop_earlier() {
    if (name_.empty()) return nullptr;
    // A file deleted without being seen could be an input, a file the user
    // could not write, or take the mode the new log must keep with it: every
    // look at the name must succeed or find no file there.
    const Look input = is_input(name_);
    if (input == Look::CannotTell) return EARLIER_NOT_EXAMINED;
    if (input == Look::Yes) return nullptr;
    const Look protect = write_protected(name_);
    if (protect == Look::CannotTell) return EARLIER_NOT_EXAMINED;
    if (protect == Look::Yes) return nullptr;
    std::optional<EarlierFile> was;
    if (!plain_file_at(name_, was)) return EARLIER_NOT_EXAMINED;
    if (delete_file(name_)) {
        // A link or another kind of file leaves nothing for the log to keep;
        // a later drop that finds the name empty keeps what the first found.
        earlier_ = was;
        return nullptr;
    }
    // Nothing there is nothing to delete.
    return errno == ENOENT || errno == ENOTDIR ? nullptr : EARLIER_NOT_REMOVED;
}

void RunLog::drop_earlier() {
    // A file that stays would show the earlier run's end as this run's.
    if (const char* failed = try_drop_earlier()) fail(failed + name_);
}

Failure RunLog::drop_earlier_at(Failure failure) {
    if (const char* failed = try_drop_earlier()) failure.after.push_back(failed + name_);
    return failure;
}

FailedStep RunLog::write(const std::vector<std::string>& lines) const {
    TextWriter out;
    if (!out.open(name_, TextWriter::Mode::Truncate, earlier_)) return OutputStep::Create;
    for (const std::string& line : lines) out.write_line(line);
    if (!out.close()) return OutputStep::Write;
    return std::nullopt;
}

}  // namespace plat
