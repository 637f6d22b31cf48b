/*
 * Constructs the common base of the added, removed and changed automation events, which inherit
 * these constructors. The parameter is kept alive by the event, while the envelope is held weakly
 * and can be gone when read.
 */
#include "model/pattern/TrackAutomationEventObservable.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternTrackEnvelope.h"

TTrackAutomationEventObservable::TTrackAutomationEventObservable() = default;

TTrackAutomationEventObservable::TTrackAutomationEventObservable(int patternIndex, int trackIndex,
                                                                 TFilterDeviceParameter* parameter,
                                                                 TPatternTrackEnvelope* envelope)
    : mPatternIndex(patternIndex), mTrackIndex(trackIndex), mpParameter(parameter), mEnvelope(envelope) {}

TTrackAutomationEventObservable::~TTrackAutomationEventObservable() = default;
