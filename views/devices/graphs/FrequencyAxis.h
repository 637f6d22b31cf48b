#pragma once

// The logarithmic frequency axis of the band graphs (crossovers, exciter bands): 10 Hz at
// offset 0 up to 22040 Hz at the full width. The logarithms of the two ends are taken once per
// process, in single precision, so that every graph places a frequency on the same pixel.
// Any thread (pure functions).

inline constexpr float kFrequencyAxisLowHz = 10.0f;
inline constexpr float kFrequencyAxisHighHz = 22040.0f;

// The unrounded offset of the frequency on an axis of that width.
float FrequencyAxisPosition(float hz, int width);
// The same, rounded with halves away from zero.
int FrequencyAxisOffset(float hz, int width);
// Round-half-away-from-zero of a float to an int (2.5 gives 3, -2.5 gives -3).
int FrequencyAxisRound(float value);
