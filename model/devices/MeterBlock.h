#pragma once

// TMeterBlock: the level meters of a track or of a sample effects chain, never saved, never
// undone, never copied. The player fills it on the audio thread, and only while meter views
// count themselves in (mMeterViewCount above 0); the views read it on the GUI thread. Every
// value is a relaxed atomic of its own: a reader may see the levels of two blocks together for
// one frame, never a torn value. Levels are at engine scale (full scale 32768).

#include <atomic>
#include <cstdint>

struct TMeterBlock {
  // The meter views shown now: written by the GUI thread, read by the audio thread.
  std::atomic<int32_t> mMeterViewCount{0};
  std::atomic<float> mRmsLeft{0.0f};
  std::atomic<float> mRmsRight{0.0f};
  std::atomic<float> mLevelLeft{0.0f};
  std::atomic<float> mLevelRight{0.0f};
  std::atomic<float> mPeakLeft{0.0f};
  std::atomic<float> mPeakRight{0.0f};
  // Set while the source's output is muted.
  std::atomic<uint8_t> mMuted{0};

  // The six levels 0; the muted flag stays.
  void ClearLevels() {
    for (std::atomic<float>* value : {&mRmsLeft, &mRmsRight, &mLevelLeft, &mLevelRight, &mPeakLeft, &mPeakRight}) {
      value->store(0.0f, std::memory_order_relaxed);
    }
  }
  // The peak holds take the current levels (a click on a meter).
  void ResetPeakHolds() {
    mPeakLeft.store(mLevelLeft.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mPeakRight.store(mLevelRight.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
};
