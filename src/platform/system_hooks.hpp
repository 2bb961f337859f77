// The hook of plat::sleep_ms's pauses, for the tests' seams only: no program
// sets it.
#pragma once

namespace plat {

// Switches plat::sleep_ms's pauses on or off (on by default); whether they
// were on.
bool set_sleep_enabled_for_testing(bool on);

}  // namespace plat
