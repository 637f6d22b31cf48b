// The automation cache of a pattern slot (PatternTrackAutomationCacheImpl.h) answers from its
// slot's lines and envelopes: its members live above the slot, which holds the cache.

#include "model/pattern/PatternTrackAutomationCacheImpl.h"

#include "model/devices/Envelope.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"

#include <new>

TPatternTrackAutomationCacheImpl::TPatternTrackAutomationCacheImpl(TPatternTrack* track) : mTrack(track) {}

// Once this body ends, virtual calls no longer reach this class's FreeTableMemory, so the table is
// released here and not left to the base destructor.
TPatternTrackAutomationCacheImpl::~TPatternTrackAutomationCacheImpl() { ReleaseTable(); }

int TPatternTrackAutomationCacheImpl::NumberOfLines() const {
  const TPatternTrack* track = mTrack.Get();
  // The weak pointer gives null once the track is gone, and the cache then answers as for a track
  // with no lines.
  return track ? track->NumberOfLines() : 0;
}

std::pair<TCharacterPair, TCharacterPair> TPatternTrackAutomationCacheImpl::EffectNumberRange() const {
  const TPatternTrack* track = mTrack.Get();
  // Without a track both ends of the range are the empty effect number.
  return track ? track->EffectNumberRange()
               : std::pair{TPatternLineEffectColumn::kEmptyNumber, TPatternLineEffectColumn::kEmptyNumber};
}

TPatternTrackAutomationCache::TEffectEvent TPatternTrackAutomationCacheImpl::FindEffectEvent(TCharacterPair number,
                                                                                            int start, int end,
                                                                                            bool backwards) const {
  const TPatternTrack* track = mTrack.Get();
  return track ? track->FindEffectEvent(number, start, end, backwards) : TEffectEvent();
}

TPatternTrackAutomationCache::TEffectEvent TPatternTrackAutomationCacheImpl::FindEffectEventInColumn(
    TCharacterPair number, int column, int start, int end, bool backwards) const {
  const TPatternTrack* track = mTrack.Get();
  return track ? track->FindEffectEventInColumn(number, column, start, end, backwards) : TEffectEvent();
}

void TPatternTrackAutomationCacheImpl::VisitEffectEvents(TEffectEventVisitor& visitor) const {
  if (const TPatternTrack* track = mTrack.Get()) {
    track->VisitEffectEvents(visitor);
  }
}

bool TPatternTrackAutomationCacheImpl::HasEnvelopeData(const TFilterDeviceParameter* parameter) const {
  const TPatternTrack* track = mTrack.Get();
  const TPatternTrackEnvelope* envelope = track ? track->Automation().FindEnvelopeOfParameter(parameter) : nullptr;
  // An envelope that exists but has no points counts as no data, the same test that
  // EnvelopeValueAt makes before it reads the curve.
  return envelope && envelope->Envelope().PointCount() > 0;
}

TPatternTrackAutomationCache::TEnvelopeValue TPatternTrackAutomationCacheImpl::EnvelopeValueAt(
    int time, const TFilterDeviceParameter* parameter) const {
  const TPatternTrack* track = mTrack.Get();
  const TPatternTrackEnvelope* envelope = track ? track->Automation().FindEnvelopeOfParameter(parameter) : nullptr;
  if (!envelope || envelope->Envelope().PointCount() == 0) {
    return TEnvelopeValue();
  }
  const TEnvelope& curve = envelope->Envelope();
  const int playMode = curve.mPlayMode.Value();
  // The other play modes take the curve's value at the asked time, while points mode takes the
  // value of a held point and needs that point's own time.
  if (playMode != TEnvelope::kPoints) {
    const float value = curve.ValueAt(time, 0.0f);
    // Exactly -1.0f is the curve's mark for no value here, so it must become an empty result and
    // not be passed on as a value.
    if (value == -1.0f) {
      return TEnvelopeValue();
    }
    return {playMode, value, time / TPatternTrackEnvelope::kUnitsPerLine};
  }
  int pointTime = -1;
  const float value = curve.HeldPointAt(time, &pointTime);
  return {TEnvelope::kPoints, value, pointTime / TPatternTrackEnvelope::kUnitsPerLine};
}

void TPatternTrackAutomationCacheImpl::OnEffectNumberPresenceChanged(TCharacterPair number) {
  if (mCallback) {
    // The track passed on is null if it no longer exists, so the callback has to allow for that.
    mCallback(mCallbackData, mTrack.Get(), number);
  }
}

void* TPatternTrackAutomationCacheImpl::AllocateTableMemory(std::size_t size) {
  // A failed allocation returns null instead of throwing, so the caller has to test the result.
  return ::operator new(size, std::nothrow);
}

// Matches the plain operator new of AllocateTableMemory; a null pointer is accepted and does
// nothing.
void TPatternTrackAutomationCacheImpl::FreeTableMemory(void* memory) { ::operator delete(memory); }
