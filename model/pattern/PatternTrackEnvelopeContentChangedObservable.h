#pragma once

// TPatternTrackEnvelopeContentChangedObservable: the curve of a slot's envelope changed. It
// carries the envelope's track, pattern, device and parameter indices, the envelope (weak)
// and a snapshot of the curve for observers on other threads.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"

class TEnvelopeData;
class TPatternTrackEnvelope;

class TPatternTrackEnvelopeContentChangedObservable : public TObservableOneShotBang {
public:
  TPatternTrackEnvelopeContentChangedObservable();
  TPatternTrackEnvelopeContentChangedObservable(int trackIndex, int patternIndex, int deviceIndex,
                                                int parameterIndex, TPatternTrackEnvelope* envelope,
                                                TEnvelopeData* data);
  ~TPatternTrackEnvelopeContentChangedObservable() override;

  int mTrackIndex = -1;
  int mPatternIndex = -1;
  int mDeviceIndex = -1;
  int mParameterIndex = -1;
  TWeakPtr<TPatternTrackEnvelope> mEnvelope;
  TPtr<TEnvelopeData> mpData;
};
