/*
 * Binds the gridder's one context to the run's scope.
 */
#include "minc/context.hpp"

#include "platform/runscope.hpp"

MincContext& minc_context() { return plat::run_part<MincContext>(); }
