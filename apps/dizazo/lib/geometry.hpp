// Geometric factors of the dizazo-dizazo and pole-dizazo arrays and the
// apparent resistivity, in single precision.
#pragma once

namespace dizazo {

// The value of pi the factors use.
inline constexpr float PI_K = 3.1415925f;

// Level n: the separation between the transmitter and receiver pairs over
// the spacing a, to the nearest integer (halves away from zero). For the
// pole array C2 is not used. a must not be 0.
float array_level(bool pole, float C1, float C2, float P1, float P2, float a);

// K = pi a n (n+1)(n+2) (dizazo-dizazo) or 2 pi a n (n+1) (pole-dizazo).
float geometric_factor(bool pole, float C1, float C2, float P1, float P2, float a);

// rho = |VP| / I * K.
float apparent_resistivity(float VP, float I, float K);

}  // namespace dizazo
