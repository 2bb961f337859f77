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
    // could not write (the checks refuse those). A file that stays at the
    // name, or a name that cannot be examined (nothing is deleted then),
    // ends the run (status 1) with EARLIER_NOT_REMOVED and the name.
    void drop_earlier();
    // The failure, the earlier log deleted first as drop_earlier does, but
    // never in the failure's place: a file that stays at the name is said
    // after the failure's message (EARLIER_NOT_REMOVED and the name).
    [[nodiscard]] Failure drop_earlier_at(Failure failure);

    // Make the log of the lines (each ending in LF) as every output is made.
    // Nothing when it is in place whole; otherwise the step that failed
    // (Create: it could not be started; Write: not written whole), and
    // nothing of it is left.
    [[nodiscard]] FailedStep write(const std::vector<std::string>& lines) const;

private:
    // Delete the earlier log and keep what it was, for the log written
    // later; false when a file stays at the name or the name cannot be
    // examined (plat::name_examined), which leaves it as it was.
    [[nodiscard]] bool try_drop_earlier();

    std::string name_;
    std::optional<EarlierFile> earlier_;
};

}  // namespace plat
