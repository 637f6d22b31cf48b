#pragma once

// TEnvelopeContentChangedObservable: the content-changed event of an envelope. The envelope
// keeps a persistent one without data that observers attach to; each change is sent through a
// fresh one-shot event that copies its notifiers and holds the snapshot of the new content, so
// that an observer on another role reads the content as it was when the change was sent.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "model/devices/EnvelopeData.h"

class TEnvelopeContentChangedObservable : public TObservableOneShotBang {
public:
  TEnvelopeContentChangedObservable() : mData() {}
  explicit TEnvelopeContentChangedObservable(const TPtr<TEnvelopeData>& data) : mData(data) {}

  // Null for the persistent event.
  const TPtr<TEnvelopeData>& Data() const { return mData; }

private:
  const TPtr<TEnvelopeData> mData;
};
