#pragma once

// The smoothing coefficient of the cutoff and resonance ramps (TRampable<float>) that drive the
// first two filter generations: 1/256 of the remaining distance per sample at 44.1 kHz.
inline constexpr float LegacyFilterRampCoefficient() { return 0.00390625f; }
