#pragma once

// The events of a pattern slot's automation: an envelope was added or removed, or its curve
// changed. Each carries the slot's pattern and track, the parameter the envelope automates (a
// counted reference, null when it does not resolve) and the envelope (weak).

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"

class TFilterDeviceParameter;
class TPatternTrackEnvelope;

class TTrackAutomationEventObservable : public TObservableOneShotBang {
public:
  TTrackAutomationEventObservable();
  TTrackAutomationEventObservable(int patternIndex, int trackIndex, TFilterDeviceParameter* parameter,
                                  TPatternTrackEnvelope* envelope);
  ~TTrackAutomationEventObservable() override;

  int mPatternIndex = -1;
  int mTrackIndex = -1;
  TPtr<TFilterDeviceParameter> mpParameter;
  TWeakPtr<TPatternTrackEnvelope> mEnvelope;
};

class TTrackAutomationAddedObservable : public TTrackAutomationEventObservable {
public:
  using TTrackAutomationEventObservable::TTrackAutomationEventObservable;
};

class TTrackAutomationRemovedObservable : public TTrackAutomationEventObservable {
public:
  using TTrackAutomationEventObservable::TTrackAutomationEventObservable;
};

class TTrackAutomationChangedObservable : public TTrackAutomationEventObservable {
public:
  using TTrackAutomationEventObservable::TTrackAutomationEventObservable;
};
