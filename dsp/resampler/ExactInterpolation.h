#pragma once

// Reading one channel of sample data at a fractional position with weights computed from the
// exact fraction, in double precision, in place of the resampler's 4096-phase table: the
// render kernels use these when the resampler's mPrecise is set. Pure functions; none
// allocates. position is the full play position in frames (the 32.32 position times 2^-32).

// The 64-tap windowed sinc of the resampler's table, h(t) = sin(pi t) / (pi t) * cos^2(pi t / 64),
// at t = fraction - d for the offsets d = -31 .. 32 from frame p. The sample indices are clamped
// to -1 .. numFrames + 1, which the caller guarantees readable (the guard frames of a sample's
// buffer). 64 sines and 64 cosines per call: meant for quality rather than real time.
float SincInterpolateExact(const float* x, int numFrames, int p, double position);

// Catmull-Rom through the samples at p - 1, p, p + 1 and p + 2; a whole position gives x0.
float CubicInterpolateExact(float xm1, float x0, float x1, float x2, double position);

// x0 + f (x1 - x0) with f the fraction of the position; a whole position gives x0.
float LinearInterpolateExact(float x0, float x1, double position);
