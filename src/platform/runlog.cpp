#include "platform/runlog.hpp"

#include <utility>

#include "platform/textfile.hpp"

namespace plat {

void RunLog::set_name(std::string name) {
    name_ = std::move(name);
    earlier_.reset();
}

bool RunLog::try_drop_earlier() {
    if (is_input(name_) || write_protected(name_)) return true;
    return try_delete_earlier_output(name_, earlier_);
}

void RunLog::drop_earlier() {
    if (!try_drop_earlier()) fail(EARLIER_NOT_REMOVED + name_);
}

Failure RunLog::drop_earlier_at(Failure failure) {
    if (!try_drop_earlier()) failure.after.push_back(EARLIER_NOT_REMOVED + name_);
    return failure;
}

std::optional<OutputStep> RunLog::write(const std::vector<std::string>& lines) const {
    TextWriter out;
    if (!out.open(name_, TextWriter::Mode::Truncate, earlier_)) return OutputStep::Create;
    for (const std::string& line : lines) out.write_line(line);
    if (!out.close()) return OutputStep::Write;
    return std::nullopt;
}

}  // namespace plat
