#pragma once

// TOverviewBufferChangedObservable: a frame range of a sample's overview was recomputed. The
// sample keeps one without data as the holder of the notifiers; each announcement is a fresh
// event with the range.

#include "document/Observable.h"

#include <cstdint>

class TSample;

class TOverviewBufferChangedObservable : public TObservableOneShotBang {
public:
  TOverviewBufferChangedObservable() = default;
  TOverviewBufferChangedObservable(int64_t firstFrame, int64_t lastFrame, TSample* sample)
      : mFirstFrame(firstFrame), mLastFrame(lastFrame), mSample(sample) {}

  int64_t FirstFrame() const { return mFirstFrame; }
  int64_t LastFrame() const { return mLastFrame; }
  TSample* Sample() const { return mSample; }

private:
  int64_t mFirstFrame = 0;
  int64_t mLastFrame = 0;
  TSample* mSample = nullptr;
};
