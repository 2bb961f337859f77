/*
 * Holds the receiver's window timings for each receive time, builds the table for the chosen
 * receive time, then finds the windows a start-to-end span covers and the weight of each.
 * window_chargeability uses those weights and the clamped length to average the channel values, so
 * it needs a span filled by select_windows and indexes its weights by k minus first.
 */
#include "dizazo/lib/windows.hpp"

#include <algorithm>

namespace dizazo {

namespace {

struct Row {
    float seconds, delay;
    std::vector<float> widths;
};

const std::vector<Row>& tables() {
    static const std::vector<Row> rows = {
        {1, 35, {20, 20, 40, 40, 70, 70, 110, 120, 180, 180}},
        {2, 50, {20, 40, 40, 80, 80, 140, 140, 230, 230, 360, 360}},
        {4, 40, {20, 40, 40, 80, 80, 160, 160, 280, 280, 460, 460, 720, 720}},
        {8, 40, {40, 40, 80, 80, 160, 160, 320, 320, 560, 560, 920, 920, 1440, 1440}},
        {16, 80, {80, 80, 160, 160, 320, 320, 640, 640, 1120, 1120, 1840, 1840, 2880, 2880}},
        {32, 160, {160, 160, 320, 320, 640, 640, 1280, 1280, 2240, 2240, 3680, 3680, 5760, 5760}},
    };
    return rows;
}

constexpr float kTimeTol = 0.1f;

}  // namespace

bool valid_receive_time(float seconds) {
    for (const Row& r : tables())
        if (seconds == r.seconds) return true;
    return false;
}

WindowTable window_table(float seconds) {
    WindowTable t;
    for (const Row& r : tables())
        if (seconds == r.seconds) {
            t.delay = r.delay;
            t.widths = r.widths;
        }
    return t;
}

float WindowTable::start(int k) const {
    float s = delay;
    // For receive time 1: start(3)=35+20+20=75 and end(3)=75+40=115.
    for (int i = 1; i < k; ++i) s += widths[static_cast<std::size_t>(i - 1)];
    return s;
}

float WindowTable::end(int k) const { return start(k) + widths[static_cast<std::size_t>(k - 1)]; }

bool select_windows(const WindowTable& t, float TS, float TE, WindowSpan& span) {
    const int n = t.count();
    if (n == 0) return false;
    const float ts = std::max(TS, t.start(1));
    const float te = std::min(TE, t.end(n));
    if (!(te > ts)) return false;
    int first = 0;
    for (int k = 1; k <= n && first == 0; ++k)
        if (t.end(k) > ts + kTimeTol) first = k;
    if (first == 0) return false;
    int last = 0;
    for (int k = first; k <= n && last == 0; ++k)
        if (t.end(k) >= te - kTimeTol) last = k;
    if (last == 0) last = n;
    span.first = first;
    span.last = last;
    span.weights.clear();
    for (int k = first; k <= last; ++k) {
        float w = t.widths[static_cast<std::size_t>(k - 1)];
        // Receive time 1, TS=50, TE=100: first=1 (end 55 > 50.1) and last=3 (end 115 >= 99.9); the
        // weights are 55-50=5, 20 and 100-75=25, and length=50.
        if (first == last) w = te - ts;
        else if (k == first) w = t.end(k) - ts;
        else if (k == last) w = te - t.start(k);
        span.weights.push_back(w);
    }
    span.length = te - ts;
    return true;
}

float window_chargeability(const WindowSpan& span, std::span<const float> channels) {
    float sum = 0.0f;
    for (int k = span.first; k <= span.last; ++k)
        sum += channels[static_cast<std::size_t>(k - 1)] * span.weights[static_cast<std::size_t>(k - span.first)];
    return sum / span.length;
}

}  // namespace dizazo
