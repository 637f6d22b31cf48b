/*
 * Does block arithmetic on float buffers by handing each channel to the vector functions, except
 * for mid/side conversion, which runs its own loop. The copy and scale helpers set the
 * flush-to-zero mode themselves, while ArithmeticMixChannel relies on its caller for it. Nothing
 * is kept between calls.
 */
#include "dsp/audio/BufferArithmetic.h"

#include "base/vector/VectorArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"

namespace {

void ArithmeticCopyChannel(const float* source, float* destination, int count, float gain) {
  // The mode is changed only on the multiplying path, so denormal samples pass unchanged at a gain
  // of 1 but count as 0 at any other gain.
  if (gain == 1.0f) {
    VectorCopy(source, destination, count);
    return;
  }
  const TScopedFlushToZero flushToZero;
  VectorMultiplyByConstant(source, gain, destination, count);
}

void ArithmeticScaleChannel(float* samples, int count, float gain) {
  const TScopedFlushToZero flushToZero;
  VectorMultiplyByConstant(samples, gain, samples, count);
}

// The caller holds the flush-to-zero mode.
void ArithmeticMixChannel(const float* source, float* destination, int count, float gain) {
  // With a source sample of 100 over a destination of 10, a gain of 1 gives 110 and a gain of 0.5
  // gives 60.
  if (gain == 1.0f) {
    VectorAdd(source, destination, destination, count);
  } else {
    VectorAddProductOfConstant(source, gain, destination, count);
  }
}

// One index of a mid/side pair: both inputs are read before either output is written, so the
// outputs may be the inputs.
inline void ArithmeticMidSideStep(const float* first, const float* second, float* sum, float* difference, int i,
                        float scale) {
  // The local copies protect only samples of the same index. Buffers that overlap with a shift
  // would still read samples that an earlier index has overwritten.
  const float a = first[i];
  const float b = second[i];
  sum[i] = (a + b) * scale;
  difference[i] = (a - b) * scale;
}

// Four indices per step over the first count − count mod 4 samples from 16 samples up, then
// one by one; every index gets the same result either way.
void ArithmeticRunMidSide(const float* first, const float* second, float* sum, float* difference, int count, float scale) {
  if (count <= 0) {
    return;
  }
  const TScopedFlushToZero flushToZero;
  int i = 0;
  // A count of 19 takes four steps over indices 0 to 15 and leaves 16 to 18 to the last loop; a
  // count of 15 goes through the last loop alone.
  if (count >= 16) {
    for (; i + 4 <= count; i += 4) {
      ArithmeticMidSideStep(first, second, sum, difference, i, scale);
      ArithmeticMidSideStep(first, second, sum, difference, i + 1, scale);
      ArithmeticMidSideStep(first, second, sum, difference, i + 2, scale);
      ArithmeticMidSideStep(first, second, sum, difference, i + 3, scale);
    }
  }
  for (; i < count; ++i) {
    ArithmeticMidSideStep(first, second, sum, difference, i, scale);
  }
}

}  // namespace

void CopyStereoBuffers(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                       float* destinationRight, int count) {
  // The count is passed on untested, so the rule that 0 or less does nothing rests on VectorCopy
  // here, as it does on the vector functions used for clamping and clearing.
  VectorCopy(sourceLeft, destinationLeft, count);
  VectorCopy(sourceRight, destinationRight, count);
}

void CopyStereoBuffersWithGain(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                               float* destinationRight, int count, float gain) {
  if (count <= 0) {
    return;
  }
  ArithmeticCopyChannel(sourceLeft, destinationLeft, count, gain);
  ArithmeticCopyChannel(sourceRight, destinationRight, count, gain);
}

void MixToMonoBuffer(const float* a, const float* b, float* destination, int count, float gain) {
  if (count <= 0) {
    return;
  }
  const TScopedFlushToZero flushToZero;
  VectorAdd(a, b, destination, count);
  // Halving keeps the sum of two full-scale channels within full scale at a gain of 1: 1000 and
  // 3000 add up to 4000 and end as 2000.
  VectorMultiplyByConstant(destination, gain * 0.5f, destination, count);
}

void ClampFloatBuffer(float* samples, int count, float low, float high) {
  // The order decides the result when the limits cross: with low 5 and high 2, a sample of 1 first
  // becomes 5 and then 2.
  VectorClampBelow(samples, low, samples, count);
  VectorClampAbove(samples, high, samples, count);
}

void ClampStereoBuffers(float* left, float* right, int count, float low, float high) {
  ClampFloatBuffer(left, count, low, high);
  ClampFloatBuffer(right, count, low, high);
}

void ScaleFloatBuffer(float* samples, int count, float gain) {
  // Returning here at a gain of 1 also saves the change of the floating-point mode.
  if (count <= 0 || gain == 1.0f) {
    return;
  }
  ArithmeticScaleChannel(samples, count, gain);
}

void ScaleStereoBuffers(float* left, float* right, int count, float gain) {
  if (count <= 0 || gain == 1.0f) {
    return;
  }
  ArithmeticScaleChannel(left, count, gain);
  ArithmeticScaleChannel(right, count, gain);
}

void MixStereoBuffers(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                      float* destinationRight, int count, float gain) {
  MixStereoBuffersWithGains(sourceLeft, sourceRight, destinationLeft, destinationRight, count, gain, gain);
}

void MixStereoBuffersWithGains(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                               float* destinationRight, int count, float gainLeft, float gainRight) {
  if (count <= 0) {
    return;
  }
  // One change of the mode for both channels (each load of the control register waits for
  // every operation before it).
  const TScopedFlushToZero flushToZero;
  // Each channel picks its own path: with gains of 1 and 0.5 the left one is only added, while the
  // right one is multiplied too.
  ArithmeticMixChannel(sourceLeft, destinationLeft, count, gainLeft);
  ArithmeticMixChannel(sourceRight, destinationRight, count, gainRight);
}

void ClearStereoBuffers(float* left, float* right, int count) {
  VectorZero(left, count);
  VectorZero(right, count);
}

void EncodeMidSide(const float* left, const float* right, float* mid, float* side, int count) {
  // The 0.5 belongs to the encoding alone, so that decoding undoes it: left 3 and right 1 give mid
  // 2 and side 1, and then 2 + 1 = 3 and 2 - 1 = 1.
  ArithmeticRunMidSide(left, right, mid, side, count, 0.5f);
}

void DecodeMidSide(const float* mid, const float* side, float* left, float* right, int count) {
  ArithmeticRunMidSide(mid, side, left, right, count, 1.0f);
}
