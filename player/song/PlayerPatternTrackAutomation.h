#pragma once

// TPlayerPatternTrackAutomation: the audio side of a pattern track's automation: one
// TPlayerPatternTrackEnvelope per envelope of the document, in its order, each taking the
// snapshot that every content change of its envelope carries.
//
// Envelopes added to the document are made on the editing thread (with their snapshot and their
// content notifier) and linked in on the audio thread; removals happen there. Every change is
// told to the engine, which recomputes its song times when the master's tempo or timing may
// have changed. Audio thread, except construction, destruction and the preparing notifier.

#include "base/core/Ptr.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TFilterDeviceParameter;
class TObservable;
class TPatternTrackAutomation;
class TPatternTrackEnvelope;
class TPlayerPatternTrackEnvelope;
class TPlayerPatternSongContext;

class TPlayerPatternTrackAutomation : public TAudioObject {
public:
  TPlayerPatternTrackAutomation(TPlayerPatternSongContext* song, TPatternTrackAutomation* automation,
                                int trackIndex);

  void SetTrackIndex(int index);
  // The chain's devices moved: envelopes addressing a device at `first` or later move by
  // `delta`; a swap exchanges the two device indices.
  void MoveDeviceIndices(int first, int delta);
  void SwapDeviceIndices(int first, int second);
  int EnvelopeCount() const { return static_cast<int>(mEnvelopes.size()); }
  TPlayerPatternTrackEnvelope* Envelope(int index) const { return mEnvelopes[static_cast<std::size_t>(index)].Get(); }
  // The first envelope that drives the parameter; null for none.
  TPlayerPatternTrackEnvelope* FindEnvelope(const TFilterDeviceParameter* parameter) const;

private:
  TPtr<TPlayerPatternTrackEnvelope> MakeEnvelope(TPatternTrackEnvelope* envelope);
  void OnEnvelopeContentChanged(TObservable* sender, int code);
  void OnEnvelopeAddedPrepare(TObservable* sender, int code);
  void OnEnvelopeAdded(TObservable* sender, int code);
  void OnEnvelopeRemoved(TObservable* sender, int code);
  void TellEngine() const;

  TPlayerPatternSongContext* mpSong;
  TPtr<TPatternTrackAutomation> mpAutomation;
  int mTrackIndex;
  std::vector<TPtr<TPlayerPatternTrackEnvelope>> mEnvelopes;
  // The document envelopes, in the same order, for the removals' notifier bookkeeping.
  std::vector<TPtr<TPatternTrackEnvelope>> mDocuments;
  TPendingCommandList mPreparedEnvelopes;
};
