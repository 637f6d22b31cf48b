#pragma once

// The block arithmetic of the audio side: copying, scaling, mixing, clamping, clearing and
// mid/side conversion of float buffers, mostly as left and right pairs. Each function is a
// thin layer over the vector layer (base/vector/VectorArithmetic.h) with two decisions of its
// own: a gain of exactly 1 skips the multiplication (so those paths are bit-exact copies and
// sums), and arithmetic that can make denormals runs with flush-to-zero and denormals-are-zero
// set (TScopedFlushToZero around each vector call; around the whole call for the mono mix and
// the mid/side pair), the caller's control word coming back right after.
//
// A count of 0 or less does nothing. The stereo functions finish the left channel before the
// right one; a destination may be its own source, and the mid/side conversions may also write
// over their inputs (both inputs of an index are read before its outputs are written). Any
// thread, the audio thread included: nothing allocates or locks.

// dst = src per channel.
void CopyStereoBuffers(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                       float* destinationRight, int count);
// dst = src × gain per channel; a gain of 1 copies.
void CopyStereoBuffersWithGain(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                               float* destinationRight, int count, float gain);
// dst = a + b, then dst × (gain × 0.5).
void MixToMonoBuffer(const float* a, const float* b, float* destination, int count, float gain);
// In place: values below low become low, then values above high become high (so with low
// above high every sample ends at high).
void ClampFloatBuffer(float* samples, int count, float low, float high);
void ClampStereoBuffers(float* left, float* right, int count, float low, float high);
// In place × gain; a gain of 1 does nothing.
void ScaleFloatBuffer(float* samples, int count, float gain);
void ScaleStereoBuffers(float* left, float* right, int count, float gain);
// dst += src × gain per channel; a gain of 1 adds without multiplying.
void MixStereoBuffers(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                      float* destinationRight, int count, float gain);
// As MixStereoBuffers with a gain per channel, each tested for 1 by itself.
void MixStereoBuffersWithGains(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                               float* destinationRight, int count, float gainLeft, float gainRight);
void ClearStereoBuffers(float* left, float* right, int count);
// mid = (left + right) × 0.5, side = (left − right) × 0.5.
void EncodeMidSide(const float* left, const float* right, float* mid, float* side, int count);
// left = mid + side, right = mid − side.
void DecodeMidSide(const float* mid, const float* side, float* left, float* right, int count);
