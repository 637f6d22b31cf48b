/*
 * Constructs the event that reports a changed envelope curve: the indices are copied as plain
 * numbers, the envelope is held weakly and the snapshot by a counted pointer, so the data stays
 * readable even after the envelope is gone.
 */
#include "model/pattern/PatternTrackEnvelopeContentChangedObservable.h"

#include "model/devices/Envelope.h"
#include "model/pattern/PatternTrackEnvelope.h"

TPatternTrackEnvelopeContentChangedObservable::TPatternTrackEnvelopeContentChangedObservable() = default;

TPatternTrackEnvelopeContentChangedObservable::TPatternTrackEnvelopeContentChangedObservable(
    int trackIndex, int patternIndex, int deviceIndex, int parameterIndex, TPatternTrackEnvelope* envelope,
    TEnvelopeData* data)
    : mTrackIndex(trackIndex),
      mPatternIndex(patternIndex),
      mDeviceIndex(deviceIndex),
      mParameterIndex(parameterIndex),
      mEnvelope(envelope),
      mpData(data) {}

TPatternTrackEnvelopeContentChangedObservable::~TPatternTrackEnvelopeContentChangedObservable() = default;
