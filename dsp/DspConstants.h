#pragma once

// Constants of the DSP code's gain and pitch arithmetic.

// ln(10) / 20: exp(dB * kDecibelsToNaturalLog) is the amplitude ratio of dB decibels.
inline constexpr double kDecibelsToNaturalLog = 0.11512925464970229;
// ln(2): exp(octaves * kNaturalLogOfTwo) is the frequency ratio of a number of octaves.
inline constexpr double kNaturalLogOfTwo = 0.6931471805599453;
