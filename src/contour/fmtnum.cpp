/*
 * Turns integers and single-precision reals into decimal text and builds the 10-character labels
 * of contour levels. CNVREAL picks integer, fixed or exponent form, builds the digits as a body
 * string, and place pads that body into the caller's TEXT. FMTNUM32 calls CNVREAL again with fewer
 * decimals each time, until the text fits its 10 columns.
 */
#include "contour/fmtnum.hpp"

#include <algorithm>
#include <cmath>

#include "platform/blanks.hpp"

namespace {

constexpr int kMaxWidth = 21;
constexpr int kMaxDecimals = 9;
constexpr int kLabelWidth = 10;
constexpr int kLabelDecimals = 4;

// Called only with n from 0 to kMaxDecimals, so the result is at most 10^9.
std::int64_t pow10i(int n) {
    std::int64_t p = 1;
    for (int k = 0; k < n; ++k) p *= 10;
    return p;
}

// Rounds a non-negative single-precision product to an integer, halves away
// from zero.
std::int64_t round_half_away(float v) { return static_cast<std::int64_t>(std::llround(v)); }

// Stores BODY in TEXT: right-justified in W columns when shorter, TEXT kept
// at its length or grown. Returns the position of the last character.
int place(const std::string& body, int W, std::string& text) {
    const std::size_t w = static_cast<std::size_t>(std::max(W, 0));
    std::string out = body.size() < w ? std::string(w - body.size(), ' ') + body : body;
    const std::size_t len = std::max(text.size(), out.size());
    out.resize(len, ' ');
    text = std::move(out);
    return static_cast<int>(plat::significant_length(text));
}

}  // namespace

int CNVINT(std::int64_t value, std::string& text) {
    const std::string digits = std::to_string(value);
    const std::size_t len = std::max(text.size(), digits.size());
    text = digits;
    text.resize(len, ' ');
    // The count of the digits and sign alone, not the length TEXT may keep.
    return static_cast<int>(digits.size());
}

int CNVREAL(float value, int W, int D, std::string& text) {
    if (!std::isfinite(value)) return place(std::string(static_cast<std::size_t>(std::max(W, 1)), '*'), W, text);
    W = std::min(W, kMaxWidth);
    D = std::min(D, kMaxDecimals);
    const float a = std::fabs(value);

    if (D <= 0 && a < 1.0e8f) {
        std::string digits;
        CNVINT(static_cast<std::int64_t>(std::llround(value)), digits);
        return place(digits, W, text);
    }

    const int d = std::max(D, 0);
    const std::int64_t scale = pow10i(d);
    const float fscale = static_cast<float>(scale);
    int E = 0;
    std::int64_t N = 0;
    // With W = 10 and D = 4 the limit is 10^3, so 12345.678 takes the exponent form: m =
    // 1.2345678, E = 4, N = 12346, which gives "1.2346E+4".
    if (std::pow(10.0, W - D - 3) > static_cast<double>(a) || a == 0.0f) {
        N = round_half_away(a * fscale);
    } else {
        float m = a;
        for (int guard = 0; guard < 400 && (m >= 10.0f || m < 1.0f); ++guard) {
            if (m >= 10.0f) {
                m /= 10.0f;
                ++E;
            } else {
                m *= 10.0f;
                --E;
            }
        }
        N = round_half_away(m * fscale);
        if (N >= 10 * scale) {  // the mantissa rounded up to 10
            N = scale;
            ++E;
        }
    }

    const std::int64_t I = N / scale;
    const std::int64_t F = N - scale * I;
    std::string body;
    if (value < 0.0f && (I != 0 || F != 0)) body = "-";
    body += std::to_string(I);
    if (D > 0) {
        std::string frac = std::to_string(F);
        // Leading zeros of the fraction are restored, so N = 500 with D = 4 gives I = 0, F = 500
        // and the text "0.0500".
        if (static_cast<int>(frac.size()) < D) frac.insert(0, static_cast<std::size_t>(D) - frac.size(), '0');
        body += "." + frac;
    }
    if (E != 0) body += (E > 0 ? "E+" : "E") + std::to_string(E);
    return place(body, W, text);
}

void FMTNUM32(float level, std::string& label) {
    std::string text(32, ' ');
    int d = kLabelDecimals;
    int n = CNVREAL(level, kLabelWidth, d, text);
    // n is the position of the last non-blank character, so n above 10 means the uncut text has
    // overflowed the label.
    while (n > kLabelWidth && d > 0) {
        --d;
        text.assign(32, ' ');
        n = CNVREAL(level, kLabelWidth, d, text);
    }
    // Only when even zero decimals overflow does this cut off the text's tail.
    label = text.substr(0, kLabelWidth);
}
