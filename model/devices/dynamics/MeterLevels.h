#pragma once

// TMeterLevels: the six level values a dynamics device shows for one stereo signal, in the
// engine's sample scale (full scale 32767): block RMS, fast peak and held peak, left and right.
// The audio side writes them once per block; the device's views poll them without a lock and
// may see values of different blocks. Neither saved nor observable.

#include <atomic>

class TMeterLevels {
public:
  enum TLevel : int { kRmsLeft, kRmsRight, kFastPeakLeft, kFastPeakRight, kHeldPeakLeft, kHeldPeakRight, kCount };

  float Level(TLevel level) const { return mLevels[level].load(std::memory_order_relaxed); }
  // The six values in the order of TLevel.
  void Store(const float (&levels)[kCount]) {
    for (int i = 0; i < kCount; ++i) {
      mLevels[i].store(levels[i], std::memory_order_relaxed);
    }
  }
  void Clear() {
    const float zeros[kCount] = {};
    Store(zeros);
  }

private:
  std::atomic<float> mLevels[kCount] = {};
};

// The gain meter of a dynamics device beside its level meters: 32768 for no reduction, 0 for
// full reduction. Written by the audio side, polled by the views.
class TGainReductionLevel {
public:
  static constexpr float kNoReduction = 32768.0f;

  float Value() const { return mLevel.load(std::memory_order_relaxed); }
  void Store(float level) { mLevel.store(level, std::memory_order_relaxed); }

private:
  std::atomic<float> mLevel{kNoReduction};
};
