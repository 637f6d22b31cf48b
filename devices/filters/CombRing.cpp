/*
 * Clears and tests the stereo delay line and shapes the inertia glide.
 */
#include "devices/filters/CombRing.h"

#include <algorithm>

float CombInertiaCoefficient(float inertia) {
  const float square = inertia * inertia;
  // An inertia of 1/128 gives 2^-10 + 2^-14, about 0.00104; from 1/64 upwards the cap holds.
  return std::min(0.015625f, 262144.0f * square * square + 0.00006103515625f);
}

TCombRing::TCombRing() : mLeft(kLength, 0.0f), mRight(kLength, 0.0f) {}

void TCombRing::Reset() {
  std::fill(mLeft.begin(), mLeft.end(), 0.0f);
  std::fill(mRight.begin(), mRight.end(), 0.0f);
  mWritePosition = 0;
}

bool TCombRing::SumsRing() const {
  constexpr float kLimit = 2.5f;
  return mLeftSum > kLimit || mLeftSum < -kLimit || mRightSum > kLimit || mRightSum < -kLimit;
}
