#include "minc/context.hpp"

MincContext& minc_context() {
    static MincContext ctx;
    return ctx;
}
