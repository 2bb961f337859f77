// Running smallest and largest of the values a grid writer puts out.
#pragma once

#include "grid/geosoft.hpp"

// Started from the first value added; lo and hi keep their starting values
// (the blank, unless given others) when none is. The caller adds only the
// values that take part.
struct RangeScan {
    bool any = false;
    float lo = geosoft::BLANK, hi = geosoft::BLANK;
    void add(float v) {
        if (!any) {
            lo = hi = v;
            any = true;
            return;
        }
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};
