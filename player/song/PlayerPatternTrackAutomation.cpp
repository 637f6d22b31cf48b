#include "player/song/PlayerPatternTrackAutomation.h"

#include "dsp/audio/EnvelopePointEvaluation.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/pattern/PatternTrackEnvelopeContentChangedObservable.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerPatternTrackEnvelope.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

TDspDevice* TPlayerPatternTrackEnvelope::Device() const {
  if (mDeviceIndex < 0 || mTrackIndex < 0 || mTrackIndex >= mpSong->TrackCount()) {
    return nullptr;
  }
  const TPlayerDspDeviceChain* chain = mpSong->Track(mTrackIndex)->DeviceChain();
  return chain && mDeviceIndex < chain->DeviceCount() ? chain->Device(mDeviceIndex) : nullptr;
}

TFilterDeviceParameter* TPlayerPatternTrackEnvelope::Parameter() const {
  const TDspDevice* device = Device();
  if (!device || mParameterIndex < 0 || mParameterIndex >= device->ParameterCount()) {
    return nullptr;
  }
  return device->Parameter(mParameterIndex);
}

float TPlayerPatternTrackEnvelope::Evaluate(int position, float fraction) const {
  const std::vector<TEnvelopePoint>& points = mpData->Points();
  return EvaluateEnvelope(points.data(), points.size(), mpData->Length(), mpData->PlayMode(), position, fraction);
}

float TPlayerPatternTrackEnvelope::PointValueAt(int position, int* pointTime) const {
  const std::vector<TEnvelopePoint>& points = mpData->Points();
  return EnvelopeValueAtTime(points.data(), points.size(), position, pointTime);
}

TPlayerPatternTrackAutomation::TPlayerPatternTrackAutomation(TPlayerSong* song, TPatternTrackAutomation* automation,
                                                             int trackIndex)
    : mpSong(song), mpAutomation(automation), mTrackIndex(trackIndex) {
  for (int index = 0; index < automation->EnvelopeCount(); ++index) {
    TPatternTrackEnvelope* envelope = automation->EnvelopeAt(index);
    const TEnvelope& curve = envelope->Envelope();
    const TPtr<TEnvelopeData> data(new TEnvelopeData(curve.mPlayMode.EnumValue(), curve.ValueQuantum(),
                                                     curve.mLength.Value(), curve.Points()));
    mEnvelopes.emplace_back(new TPlayerPatternTrackEnvelope(song, data.Get(), envelope->mDeviceIndex.Value(),
                                                            envelope->mParameterIndex.Value(), trackIndex));
    envelope->ContentChangedObservable().AddNotifier(this, &TPlayerPatternTrackAutomation::OnEnvelopeContentChanged);
  }
}

TPlayerPatternTrackAutomation::~TPlayerPatternTrackAutomation() = default;

void TPlayerPatternTrackAutomation::SetTrackIndex(int index) {
  mTrackIndex = index;
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    envelope->SetTrackIndex(index);
  }
}

TPlayerPatternTrackEnvelope* TPlayerPatternTrackAutomation::FindEnvelope(const TFilterDeviceParameter* parameter) const {
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    if (envelope->Parameter() == parameter) {
      return envelope.Get();
    }
  }
  return nullptr;
}

void TPlayerPatternTrackAutomation::OnEnvelopeContentChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternTrackEnvelopeContentChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || !event->mpData) {
    return;
  }
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    if (envelope->DeviceIndex() == event->mDeviceIndex && envelope->ParameterIndex() == event->mParameterIndex) {
      envelope->SetData(event->mpData.Get());
      return;
    }
  }
}
