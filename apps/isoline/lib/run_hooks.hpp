// The hook of isoline's work grid, for the tests' seams only: no program
// sets it.
#pragma once

#include <cstdint>

namespace isoline {

// The largest work grid, in bytes, that a run keeps in memory rather than in
// a work file (a negative value: the program's own, 512 MB); the setting
// before.
std::int64_t set_memory_grid_for_testing(std::int64_t bytes);

}  // namespace isoline
