#pragma once

// TCombRing: the stereo delay line both comb filters run on: two rings of 16384 floats (the
// longest delay is 16383 samples), one write position, a 4-point Hermite read at a fractional
// delay, and per-block sums of what each channel fed in, from which the device tells whether
// the comb still rings.
//
// Also the glide coefficient of the combs' "Inertia" values.
//
// Owned by one audio device; used on its processing thread. Allocates only at construction.

#include <cstdint>
#include <vector>

// min(1/64, 262144 v^4 + 1/16384): 1/16384 for the slowest value, 1/64 for the fastest.
float CombInertiaCoefficient(float inertia);

class TCombRing {
public:
  static constexpr int kLength = 16384;
  static constexpr int kMask = kLength - 1;
  static constexpr float kMaxDelay = static_cast<float>(kLength - 1);

  TCombRing();

  // Both rings silent and the write position at the start.
  void Reset();

  // The samples `delay` frames before the write position, interpolated.
  void Read(float delay, float& left, float& right) const {
    const float position = static_cast<float>(mWritePosition) - delay + static_cast<float>(kLength);
    const int index = static_cast<int>(position);
    const float fraction = position - static_cast<float>(index);
    left = Hermite(mLeft.data(), index, fraction);
    right = Hermite(mRight.data(), index, fraction);
  }
  // Stores a frame at the write position and moves on.
  void Write(float left, float right) {
    mLeft[static_cast<std::size_t>(mWritePosition)] = left;
    mRight[static_cast<std::size_t>(mWritePosition)] = right;
    mWritePosition = (mWritePosition + 1) & kMask;
  }

  // ---- the block sums
  void ClearSums() {
    mLeftSum = 0.0f;
    mRightSum = 0.0f;
  }
  void AddToSums(float left, float right) {
    mLeftSum += left;
    mRightSum += right;
  }
  // A sum above 2.5 or below -2.5 in either channel: the comb still rings.
  bool SumsRing() const;

  int WritePosition() const { return mWritePosition; }
  float LeftSum() const { return mLeftSum; }
  float RightSum() const { return mRightSum; }

private:
  static float Hermite(const float* line, int index, float t) {
    const float ym1 = line[(index - 1) & kMask];
    const float y0 = line[index & kMask];
    const float y1 = line[(index + 1) & kMask];
    const float y2 = line[(index + 2) & kMask];
    const float c = (y1 - ym1) * 0.5f;
    const float v = y0 - y1;
    const float w = c + v;
    const float a = w + v + (y2 - y0) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c) * t + y0;
  }

  std::vector<float> mLeft;
  std::vector<float> mRight;
  int32_t mWritePosition = 0;
  float mLeftSum = 0.0f;
  float mRightSum = 0.0f;
};
