/*
 * Applies the header's stateless curve to a block in place, so blocks may be split anywhere.
 */
#include "dsp/SoftClipper.h"

TSoftClipper::TSoftClipper(float ceiling, float kneeRatio)
    : mCeiling(ceiling), mKnee(ceiling * kneeRatio), mSpan(ceiling - ceiling * kneeRatio) {}

void TSoftClipper::ProcessBlock(float* samples, int count) const {
  for (int i = 0; i < count; ++i) {
    samples[i] = Process(samples[i]);
  }
}
