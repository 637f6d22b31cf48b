#pragma once

// The change batch of TEnvelope's operations (Envelope.cpp, EnvelopeRangeTools.cpp).

#include "model/devices/Envelope.h"

#include <exception>

// One changing operation: the batch depth goes up for its lifetime, and the last batch to end
// sends the pending change, also when an exception leaves the operation.
class TEnvelope::TChangeBatch {
public:
  explicit TChangeBatch(TEnvelope& envelope) : mEnvelope(envelope), mExceptions(std::uncaught_exceptions()) {
    ++envelope.mBatchDepth;
  }
  ~TChangeBatch() noexcept(false) {
    if (--mEnvelope.mBatchDepth != 0) {
      return;
    }
    if (std::uncaught_exceptions() == mExceptions) {
      mEnvelope.FlushContentChange();
      return;
    }
    // Leaving through an exception: that one goes on, a second one from the flush cannot.
    try {
      mEnvelope.FlushContentChange();
    } catch (...) {
    }
  }
  TChangeBatch(const TChangeBatch&) = delete;
  TChangeBatch& operator=(const TChangeBatch&) = delete;

private:
  TEnvelope& mEnvelope;
  int mExceptions;
};
