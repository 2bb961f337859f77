// A program's run log: a file named after the run's input that the run
// writes last, saying how it ended. An earlier run's log at that name is
// deleted once the run's names have passed their checks, so that a run that
// fails from then on never shows the earlier run's end; the log written
// later keeps the deleted file's owner, group and permissions.
//
// Which of these end the run and which return what failed follows the rule
// at the top of platform/output.hpp: drop_earlier, a step of the run's start,
// ends the run itself; drop_earlier_at and write, taken while the run ends,
// return what failed for the caller to say.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/output.hpp"
#include "platform/entry.hpp"

namespace plat {

// The step of an output that failed; nothing when the output was made, so
// that "if (const FailedStep failed = log.write(...))" reads as it runs.
using FailedStep = std::optional<OutputStep>;

class RunLog {
public:
    // The log's name; what an earlier file at another name was is forgotten.
    void set_name(std::string name);
    const std::string& name() const { return name_; }

    // Delete an earlier run's log, as the run's step once its names are
    // checked. Never a log that is an input of the run or that the user
    // could not write (the checks refuse those). A name that cannot be
    // examined (nothing is deleted then) ends the run (status 1) with
    // EARLIER_NOT_EXAMINED and the name; a file that stays at the name with
    // EARLIER_NOT_REMOVED and the name.
    void drop_earlier();
    // The failure, the earlier log deleted first as drop_earlier does, but
    // never in the failure's place: a name that cannot be examined or a file
    // that stays at the name is said after the failure's message
    // (EARLIER_NOT_EXAMINED or EARLIER_NOT_REMOVED, and the name).
    [[nodiscard]] Failure drop_earlier_at(Failure failure);

    // Make the log of the lines (each ending in LF) as every output is made.
    // Nothing when it is in place whole; otherwise the step that failed
    // (Create: it could not be started; Write: not written whole), and
    // nothing of it is left.
    [[nodiscard]] FailedStep write(const std::vector<std::string>& lines) const;

private:
    // Delete the earlier log and keep what it was, for the log written
    // later. Nothing when it is gone (or there is none to delete, or it is
    // kept as an input or a file the user could not write); otherwise what
    // failed, the file left as it was: EARLIER_NOT_EXAMINED when any look at
    // the name fails but for finding no file there (plat::is_input,
    // plat::write_protected, plat::plain_file_at), EARLIER_NOT_REMOVED when
    // the file stays.
    [[nodiscard]] const char* try_drop_earlier();

    std::string name_;
    std::optional<EarlierFile> earlier_;
};

}  // namespace plat
