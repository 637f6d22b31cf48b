#pragma once

// The ramp-rate factor: 44100 divided by the sample rate last applied (1.0 until then), shared
// by every instance of the process; the last rate applied wins. Every per-sample one-pole
// smoothing multiplies its coefficient by it and every linear glide its step size, so that
// smoothing times stay those of 44.1 kHz at every rate.
//
// TAudioPlayer::ApplySampleRate writes it on the thread that applies the device settings while
// audio threads read it once per sample: one relaxed atomic float, so a reader sees the old or
// the new value and nothing in between, at the cost of a plain load.

#include <atomic>

extern std::atomic<float> gRampRateFactor;

inline float RampRateFactor() { return gRampRateFactor.load(std::memory_order_relaxed); }
inline void SetRampRateFactor(float factor) { gRampRateFactor.store(factor, std::memory_order_relaxed); }
