#pragma once

// TSampleBufferChangedObservable: a sample got a new buffer. The sample keeps one without data
// as the holder of the notifiers; each announcement is a fresh event that holds a counted
// reference to the new buffer, so an observer on another thread keeps it alive.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "model/instrument/SampleBuffers.h"

class TSampleBufferChangedObservable : public TObservableOneShotBang {
public:
  TSampleBufferChangedObservable() = default;
  TSampleBufferChangedObservable(const TPtr<TSample::TBuffer>& buffer, TSample* sample)
      : mpBuffer(buffer), mSample(sample) {}

  // Null for the holder.
  TSample::TBuffer* Buffer() const { return mpBuffer.Get(); }
  TSample* Sample() const { return mSample; }

private:
  TPtr<TSample::TBuffer> mpBuffer;
  TSample* mSample = nullptr;
};
