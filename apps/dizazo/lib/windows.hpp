// The IPR-12 receiver's chargeability windows and the chargeability
// integrated over a time span chosen by the user.
//
// Each receive time has a delay before the first window and the widths of up
// to 14 windows that follow one another without gaps (milliseconds).
#pragma once

#include <span>
#include <vector>

namespace dizazo {

// Is this one of the receive times 1, 2, 4, 8, 16, 32 (seconds)?
bool valid_receive_time(float seconds);

struct WindowTable {
    float delay = 0.0f;
    std::vector<float> widths;  // window 1 first
    float start(int k) const;   // 1-based window number
    float end(int k) const;
    int count() const { return static_cast<int>(widths.size()); }
};

// The table of a valid receive time.
WindowTable window_table(float seconds);

// The windows a span TS..TE touches and the part of each inside it.
struct WindowSpan {
    int first = 0, last = 0;     // 1-based window numbers
    std::vector<float> weights;  // effective widths of first..last
    float length = 0.0f;         // the span after clamping to the windows
};

// Selects the windows for TS..TE (0.1 ms tolerance at the ends: the first
// window is the first whose end exceeds TS + 0.1, the last the first from
// there whose end is at least TE - 0.1). The span is first clamped to the
// windows of the table, so that time before the first window or after the
// last adds no weight. The first window counts with its end minus TS, the
// last with TE minus its start, those between whole. False when no window
// lies inside the span.
bool select_windows(const WindowTable& t, float TS, float TE, WindowSpan& span);

// Width-weighted mean of channels first..last (channel k is window k).
// The channels must reach window `last`.
float window_chargeability(const WindowSpan& span, std::span<const float> channels);

}  // namespace dizazo
