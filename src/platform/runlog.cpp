#include "platform/runlog.hpp"

#include <cerrno>
#include <utility>

#include "platform/textfile.hpp"

namespace plat {

void RunLog::set_name(std::string name) {
    name_ = std::move(name);
    earlier_.reset();
}

bool RunLog::try_drop_earlier() {
    if (name_.empty() || is_input(name_) || write_protected(name_)) return true;
    // A file deleted without being seen would leave the log nothing to keep.
    if (!name_examined(name_)) return false;
    const std::optional<EarlierFile> was = plain_file_at(name_);
    if (delete_file(name_)) {
        // A link or another kind of file leaves nothing for the log to keep;
        // a later drop that finds the name empty keeps what the first found.
        earlier_ = was;
        return true;
    }
    // Nothing there is nothing to delete.
    return errno == ENOENT || errno == ENOTDIR;
}

void RunLog::drop_earlier() {
    // A file that stays would show the earlier run's end as this run's.
    if (!try_drop_earlier()) fail(EARLIER_NOT_REMOVED + name_);
}

Failure RunLog::drop_earlier_at(Failure failure) {
    if (!try_drop_earlier()) failure.after.push_back(EARLIER_NOT_REMOVED + name_);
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
