#pragma once

// The magnitude curve of an impulse response at logarithmically spaced frequencies from 20 Hz
// to 20 kHz, for the response graphs of the filter devices and effect views. The curve is a
// linear magnitude (a unit impulse gives 1 everywhere); callers turn it into decibels.
//
// The impulse response is transformed (its length N a power of two of at least 8) and its
// magnitudes of the bins below Nyquist are read with a uniform cubic B-spline at each point's
// fractional bin position, limited to 1 .. N/2 - 3. The spline smooths: at a bin position the
// value is (y[k-1] + 4 y[k] + y[k+1]) / 6. Bin 0 takes bin 1's magnitude, so the curve has no
// separate constant term. The first point is at 20 Hz, the last at 20 kHz.
//
// Sets a transform up and allocates on every call: for response views, never on the audio
// thread. An impulse that is no power of two of at least 8 samples, or a sample rate that is
// not positive, gives a curve of zeros; a single point is the one at 20 Hz.

#include <span>

void ComputeLogFrequencyResponse(std::span<const float> impulse, std::span<float> response, double sampleRate);
