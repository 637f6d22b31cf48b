#pragma once

// The logarithmic frequency axis of the device graphs that span the whole audible range:
// 10 Hz at offset 0 to 22040 Hz at the far end. A normalised frequency value v of those devices
// stands for (100^v - 1) / 99 of the range above 10 Hz, so 1 (22050 Hz) lies a fraction of a
// pixel beyond the end. The logarithms of the ends are taken once a process, in single
// precision, so every graph puts a frequency on the same pixel. Any thread.

namespace FrequencyAxis {

inline constexpr float kMinHz = 10.0f;
inline constexpr float kMaxHz = 22040.0f;

// The frequency a normalised value stands for; 10 Hz for values <= 0.
float NormalizedToHz(float value);
// The offset of the frequency on an axis `length` pixels long, halves away from zero.
int OffsetOfHz(float hz, int length);
int OffsetOfNormalized(float value, int length);

}  // namespace FrequencyAxis
