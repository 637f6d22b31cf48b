/*
 * Splits two channels into low and high bands with four second-order branches that share one pair
 * of feedback coefficients. SetFrequency and the constructor derive the coefficients from
 * mFrequency and mSampleRate, and Process only reads them while advancing the branch states.
 */
#include "dsp/filters/CrossoverFilter.h"

#include "dsp/CurveLookups.h"

#include <cmath>
#include <numbers>

namespace {

double CrossoverFrequencyAt(double position) { return LookupExponentialCurve(position) * 22030.0 + 10.0; }

// Transposed direct form II: mZ1 must be updated first because it takes the old mZ2.
inline double CrossoverBranchStep(TCrossoverFilter::TBranch& branch, double b0, double b1, double b2,
                                  double a1, double a2, double x) {
  const double y = b0 * x + branch.mZ1;
  branch.mZ1 = b1 * x - a1 * y + branch.mZ2;
  branch.mZ2 = b2 * x - a2 * y;
  return y;
}

}  // namespace

TCrossoverFilter::TCrossoverFilter() : mFrequency(CrossoverFrequencyAt(0.0)) { UpdateCoefficients(); }

void TCrossoverFilter::SetFrequency(float position) {
  mFrequency = CrossoverFrequencyAt(position);
  UpdateCoefficients();
}

void TCrossoverFilter::UpdateCoefficients() {
  const double omega = 2.0 * std::numbers::pi * mFrequency;
  // Bilinear transform with prewarping; mFrequency must stay below half of mSampleRate for the
  // tangent to be positive. At a quarter of the rate k equals omega, giving a1 = a2 = 0 and a low
  // numerator of 0.25, 0.5, 0.25.
  const double k = omega / std::tan(std::numbers::pi * mFrequency / mSampleRate);
  const double k2 = k * k;
  const double omega2 = omega * omega;
  const double a = k2 + omega2 + 2.0 * omega * k;
  mA1 = (2.0 * omega2 - 2.0 * k2) / a;
  mA2 = (k2 - 2.0 * omega * k + omega2) / a;
  mLowB0 = omega2 / a;
  mLowB1 = 2.0 * omega2 / a;
  mLowB2 = omega2 / a;
  mHighB0 = k2 / a;
  mHighB1 = -2.0 * k2 / a;
  mHighB2 = k2 / a;
}

void TCrossoverFilter::Process(const float* in1, const float* in2, float* low1, float* low2, float* high1,
                               float* high2, int count) {
  for (int i = 0; i < count; ++i) {
    // Both inputs are read before the outputs of this frame are written, so an output may be the
    // same buffer as an input.
    const double x1 = in1[i];
    const double x2 = in2[i];
    const double l1 = CrossoverBranchStep(mBranches[0], mLowB0, mLowB1, mLowB2, mA1, mA2, x1);
    const double h1 = CrossoverBranchStep(mBranches[1], mHighB0, mHighB1, mHighB2, mA1, mA2, x1);
    const double l2 = CrossoverBranchStep(mBranches[2], mLowB0, mLowB1, mLowB2, mA1, mA2, x2);
    const double h2 = CrossoverBranchStep(mBranches[3], mHighB0, mHighB1, mHighB2, mA1, mA2, x2);
    low1[i] = static_cast<float>(l1);
    high1[i] = static_cast<float>(-h1);
    low2[i] = static_cast<float>(l2);
    high2[i] = static_cast<float>(-h2);
  }
}
