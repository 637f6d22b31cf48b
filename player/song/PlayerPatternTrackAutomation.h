#pragma once

// TPlayerPatternTrackAutomation: the audio side of a pattern track's automation: one
// TPlayerPatternTrackEnvelope per envelope of the document, in its order, each taking the
// snapshot that every content change of its envelope carries.
//
// This form mirrors the envelopes the document holds when it is made; envelopes added or
// removed later are not followed yet. Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TFilterDeviceParameter;
class TObservable;
class TPatternTrackAutomation;
class TPlayerPatternTrackEnvelope;
class TPlayerSong;

class TPlayerPatternTrackAutomation : public TAudioObject {
public:
  TPlayerPatternTrackAutomation(TPlayerSong* song, TPatternTrackAutomation* automation, int trackIndex);
  ~TPlayerPatternTrackAutomation() override;

  void SetTrackIndex(int index);
  int EnvelopeCount() const { return static_cast<int>(mEnvelopes.size()); }
  TPlayerPatternTrackEnvelope* Envelope(int index) const { return mEnvelopes[static_cast<std::size_t>(index)].Get(); }
  // The first envelope that drives the parameter; null for none.
  TPlayerPatternTrackEnvelope* FindEnvelope(const TFilterDeviceParameter* parameter) const;

private:
  void OnEnvelopeContentChanged(TObservable* sender, int code);

  TPlayerSong* mpSong;
  TPtr<TPatternTrackAutomation> mpAutomation;
  int mTrackIndex;
  std::vector<TPtr<TPlayerPatternTrackEnvelope>> mEnvelopes;
};
