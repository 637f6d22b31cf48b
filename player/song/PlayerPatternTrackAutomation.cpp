/*
 * Keeps a playable copy of a pattern track's automation in step with the document's envelopes. An
 * added envelope passes through two notifiers: the first builds the playable envelope and any
 * larger list storage ahead of time, the second takes that result from a pending list and links it
 * in. Later content changes replace only an envelope's data snapshot. Two parallel lists, playable
 * envelopes and document envelopes, share their indices, so an insertion or removal has to touch
 * both at the same position. Envelopes address their target by track, device and parameter index,
 * which must be adjusted when tracks or devices move.
 */
#include "player/song/PlayerPatternTrackAutomation.h"

#include "dsp/audio/EnvelopePointEvaluation.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/pattern/PatternTrackEnvelopeContentChangedObservable.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "document/DocumentListEvents.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerPatternTrackEnvelope.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/song/PlayerPatternSongContext.h"

#include <algorithm>

// Resolves the stored indices anew on each call, so no device pointer is held that a chain change
// could leave stale. With three devices in the chain, index 2 gives the last one and index 3 gives
// null.
TDspDevice* TPlayerPatternTrackEnvelope::Device() const {
  if (mDeviceIndex < 0 || mTrackIndex < 0 || mTrackIndex >= mpSong->PlayerTrackCount()) {
    return nullptr;
  }
  const TPlayerDspDeviceChain* chain = mpSong->TrackDeviceChain(mTrackIndex);
  return chain && mDeviceIndex < chain->DeviceCount() ? chain->Device(mDeviceIndex) : nullptr;
}

// Builds on Device(), so a bad track or device index also ends in null here.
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

TPlayerPatternTrackAutomation::TPlayerPatternTrackAutomation(TPlayerPatternSongContext* song,
                                                             TPatternTrackAutomation* automation,
                                                             int trackIndex)
    : mpSong(song), mpAutomation(automation), mTrackIndex(trackIndex) {
  // Reserving before the loop keeps the push_backs from reallocating.
  const std::size_t count = static_cast<std::size_t>(automation->EnvelopeCount());
  mEnvelopes.reserve(PlayerListCapacity(count));
  mDocuments.reserve(PlayerListCapacity(count));
  for (int index = 0; index < automation->EnvelopeCount(); ++index) {
    TPatternTrackEnvelope* envelope = automation->EnvelopeAt(index);
    mEnvelopes.push_back(MakeEnvelope(envelope));
    mDocuments.emplace_back(envelope);
  }
  TDocumentListBase& list = automation->Envelopes();
  // Direct delivery runs the preparing step at the moment of the change, ahead of the linking
  // step, which looks for its result.
  list.AddedObservable().AddNotifier(this, &TPlayerPatternTrackAutomation::OnEnvelopeAddedPrepare,
                                     TObservable::kDeliverDirect);
  list.AddedObservable().AddNotifier(this, &TPlayerPatternTrackAutomation::OnEnvelopeAdded);
  list.RemovedObservable().AddNotifier(this, &TPlayerPatternTrackAutomation::OnEnvelopeRemoved);
}

TPtr<TPlayerPatternTrackEnvelope> TPlayerPatternTrackAutomation::MakeEnvelope(TPatternTrackEnvelope* envelope) {
  const TEnvelope& curve = envelope->Envelope();
  // The curve's play mode, quantum, length and points go into a separate data object, so playback
  // reads this snapshot instead of the document's envelope.
  const TPtr<TEnvelopeData> data(
      new TEnvelopeData(curve.mPlayMode.EnumValue(), curve.ValueQuantum(), curve.mLength.Value(), curve.Points()));
  // Registered once per envelope made; OnEnvelopeRemoved takes the notifier off again.
  envelope->ContentChangedObservable().AddNotifier(this, &TPlayerPatternTrackAutomation::OnEnvelopeContentChanged);
  return TPtr<TPlayerPatternTrackEnvelope>(new TPlayerPatternTrackEnvelope(
      mpSong, data.Get(), envelope->mDeviceIndex.Value(), envelope->mParameterIndex.Value(), mTrackIndex));
}

namespace {

// What the editing thread makes for an added envelope: the envelope and, when the lists need
// more room, their storages.
struct TPreparedEnvelope {
  TPtr<TPlayerPatternTrackEnvelope> mpEnvelope;
  TPtr<TPlayerListStorage<TPtr<TPlayerPatternTrackEnvelope>>> mpEnvelopeStorage;
  TPtr<TPlayerListStorage<TPtr<TPatternTrackEnvelope>>> mpDocumentStorage;
};

}  // namespace

void TPlayerPatternTrackAutomation::OnEnvelopeAddedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* envelope = event ? dynamic_cast<TPatternTrackEnvelope*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !envelope) {
    return;
  }
  TPreparedEnvelope prepared;
  prepared.mpEnvelope = MakeEnvelope(envelope);
  // Counts the document's envelopes, not mEnvelopes, which gets the new entry only when
  // OnEnvelopeAdded runs.
  const std::size_t count = static_cast<std::size_t>(mpAutomation->EnvelopeCount());
  if (PlayerListGrows(count)) {
    prepared.mpEnvelopeStorage = new TPlayerListStorage<TPtr<TPlayerPatternTrackEnvelope>>(PlayerListCapacity(count));
    prepared.mpDocumentStorage = new TPlayerListStorage<TPtr<TPatternTrackEnvelope>>(PlayerListCapacity(count));
  }
  // The event is the key by which OnEnvelopeAdded finds this entry again, so several additions can
  // be pending at once.
  mPreparedEnvelopes.Push(new TPlayerPreparedChange<TPreparedEnvelope>(event, std::move(prepared)));
}

void TPlayerPatternTrackAutomation::OnEnvelopeAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* envelope = event ? dynamic_cast<TPatternTrackEnvelope*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !envelope) {
    return;
  }
  TPreparedEnvelope prepared = TPlayerPreparedChange<TPreparedEnvelope>::Take(mPreparedEnvelopes, event);
  // Without a prepared entry the envelope is made on the spot, at the cost of allocating in this
  // thread.
  if (!prepared.mpEnvelope) {
    prepared.mpEnvelope = MakeEnvelope(envelope);
  }
  // SetTrackIndex reaches only linked envelopes. One prepared for track 2 would keep that index if
  // the track became 3 before this point, so the current index is set again.
  prepared.mpEnvelope->SetTrackIndex(mTrackIndex);
  // The larger storages must be in place before the insertions below, which would otherwise have
  // to allocate when a list is full.
  AdoptPlayerListStorage(mEnvelopes, prepared.mpEnvelopeStorage.Get());
  AdoptPlayerListStorage(mDocuments, prepared.mpDocumentStorage.Get());
  // Keeps the position within the list: with 3 envelopes, an event index of 5 becomes 3 and
  // appends.
  const int at = std::clamp(event->Index(), 0, EnvelopeCount());
  mEnvelopes.insert(mEnvelopes.begin() + at, std::move(prepared.mpEnvelope));
  mDocuments.insert(mDocuments.begin() + at, TPtr<TPatternTrackEnvelope>(envelope));
  TellEngine();
}

void TPlayerPatternTrackAutomation::OnEnvelopeRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= EnvelopeCount()) {
    return;
  }
  // Must come before the erasures, since the document envelope is reached through mDocuments.
  mDocuments[static_cast<std::size_t>(index)]->ContentChangedObservable().RemoveNotifier(
      this, &TPlayerPatternTrackAutomation::OnEnvelopeContentChanged);
  // Both die through the GUI role when these were their last references.
  mEnvelopes.erase(mEnvelopes.begin() + index);
  mDocuments.erase(mDocuments.begin() + index);
  TellEngine();
}

// Follows an added, removed or updated envelope; on a track other than the master it does nothing.
void TPlayerPatternTrackAutomation::TellEngine() const {
  // The master's tempo, lines per beat and ticks per line may follow this automation.
  if (mTrackIndex == mpSong->MasterTrackIndex()) {
    mpSong->SongEngine().RequestSongTimeRecalculation();
  }
}

// With first 2 and delta 1, envelopes on devices 1, 2 and 3 end up on 1, 3 and 4. Parameter
// indices stay as they are.
void TPlayerPatternTrackAutomation::MoveDeviceIndices(int first, int delta) {
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    if (envelope->DeviceIndex() >= first) {
      envelope->SetDeviceIndex(envelope->DeviceIndex() + delta);
    }
  }
}

void TPlayerPatternTrackAutomation::SwapDeviceIndices(int first, int second) {
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    if (envelope->DeviceIndex() == first) {
      envelope->SetDeviceIndex(second);
    } else if (envelope->DeviceIndex() == second) {
      envelope->SetDeviceIndex(first);
    }
  }
}

// The index is kept here as well as in each envelope, because envelopes made later and the master
// check in TellEngine read it from here.
void TPlayerPatternTrackAutomation::SetTrackIndex(int index) {
  mTrackIndex = index;
  for (const TPtr<TPlayerPatternTrackEnvelope>& envelope : mEnvelopes) {
    envelope->SetTrackIndex(index);
  }
}

// Compares resolved parameters, not indices, so the answer follows the chain's present layout.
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
    // The envelope is identified by its device and parameter pair; the first match takes the data,
    // and an event matching none is dropped.
    if (envelope->DeviceIndex() == event->mDeviceIndex && envelope->ParameterIndex() == event->mParameterIndex) {
      envelope->SetData(event->mpData.Get());
      TellEngine();
      return;
    }
  }
}
