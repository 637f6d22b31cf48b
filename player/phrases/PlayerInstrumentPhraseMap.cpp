/*
 * Mirrors an instrument's phrase key map, so that a note can be resolved to a mapping and from
 * there to a phrase without reading the document. List changes in the document are turned into
 * small edits, each carrying the position or mirror it needs, and RunOnAudioRole brings them to
 * the list that FindMapping scans. A mapping keeps a phrase index rather than a phrase and asks
 * the map's owner for the phrase on each call.
 */
#include "player/phrases/PlayerInstrumentPhraseMap.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "player/common/PlayerListSwap.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/phrases/PlayerPhraseOwner.h"

#include <algorithm>
#include <utility>

// ---- mapping

TPlayerInstrumentPhraseMapping::TPlayerInstrumentPhraseMapping(TPlayerInstrumentPhraseMap* map,
                                                               TInstrumentPhraseMapping* mapping)
    : mPhraseIndex(this, &mapping->mPhraseIndex),
      mNoteRangeStart(this, &mapping->mNoteRangeStart),
      mNoteRangeEnd(this, &mapping->mNoteRangeEnd),
      mpTriggerOptions(new TPlayerInstrumentPhraseTriggerOptions(&mapping->TriggerOptions())),
      mpMap(map),
      mpDocument(mapping) {}

bool TPlayerInstrumentPhraseMapping::ContainsNote(int note) const {
  // Both bounds are read once into locals, so the two comparisons work on the same values. A start
  // of 60 and an end of 48 accept the notes 48 to 60, just as 48 and 60 do.
  const int start = mNoteRangeStart;
  const int end = mNoteRangeEnd;
  return note >= std::min(start, end) && note <= std::max(start, end);
}

// Nothing is cached here: after the owner's phrase list changes, the same index may give another
// phrase or null.
TPlayerInstrumentPhrase* TPlayerInstrumentPhraseMapping::Phrase() const {
  const TPlayerPhraseOwner* owner = mpMap->Owner();
  return owner ? owner->OwnedPhrase(mPhraseIndex) : nullptr;
}

// ---- map

TPlayerInstrumentPhraseMap::TPlayerInstrumentPhraseMap(TPlayerPhraseSongContext* song, TPlayerPhraseOwner* owner,
                                                       TInstrumentPhraseMap* map)
    : mSelectedMappingIndex(this, &map->mSelectedMappingIndex), mpSong(song), mpOwner(owner), mpDocument(map) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  // The list events arrive directly on the editing thread: mirrors are made there, and only
  // the list edit itself goes to the Audio role, where the phrase triggers read the list.
  mappings.AddedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingAdded,
                                         TObservable::kDeliverDirect);
  mappings.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingRemoved,
                                           TObservable::kDeliverDirect);
  mappings.SwappedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingsSwapped,
                                           TObservable::kDeliverDirect);
  map->SelectedMappingChangedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnSelectedMappingChanged);
  // Room for the mappings a map usually holds, so that insertions on the Audio role rarely grow
  // the list.
  mMappings.reserve(static_cast<std::size_t>(std::max(mappings.Count(), kReservedMappings)));
  // The starting mappings go straight into the list instead of through RunOnAudioRole, since the
  // map is still being built and no trigger can be reading it.
  for (int index = 0; index < mappings.Count(); ++index) {
    InsertMapping(mappings.At(index), index);
  }
}

TPlayerInstrumentPhraseMapping* TPlayerInstrumentPhraseMap::FindMapping(int note) const {
  for (const TPtr<TPlayerInstrumentPhraseMapping>& mapping : mMappings) {
    // With the ranges 0 to 60 and 48 to 72 in that order, note 50 gives the first mapping and note
    // 65 the second.
    if (mapping->ContainsNote(note)) {
      return mapping.Get();
    }
  }
  return nullptr;
}

void TPlayerInstrumentPhraseMap::InsertMapping(TInstrumentPhraseMapping* mapping, int position) {
  InsertMirror(TPtr<TPlayerInstrumentPhraseMapping>(new TPlayerInstrumentPhraseMapping(this, mapping)), position);
}

void TPlayerInstrumentPhraseMap::InsertMirror(const TPtr<TPlayerInstrumentPhraseMapping>& mirror, int position) {
  // An insert position outside the list is pulled to the nearest end: in a list of 3, position -1
  // inserts at the front and 9 appends.
  const int at = std::clamp(position, 0, MappingCount());
  mMappings.insert(mMappings.begin() + at, mirror);
}

void TPlayerInstrumentPhraseMap::RunOnAudioRole(std::function<void()> edit) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator) {
    // The edits capture a plain this pointer. The counted pointer in the posted function keeps the
    // map alive until the edit has run.
    const TPtr<TPlayerInstrumentPhraseMap> keep(this);
    communicator->PostFunction(kThreadRoleAudio, [keep, edit = std::move(edit)] { edit(); });
  } else {
    edit();
  }
}

void TPlayerInstrumentPhraseMap::RemoveMapping(int position) {
  // Unlike an insertion, a removal outside the list is ignored, because clamping it would take out
  // a mapping that was not meant.
  if (position < 0 || position >= MappingCount()) {
    return;
  }
  // The release of the mirror is handed to the GUI role by the audio object.
  mMappings.erase(mMappings.begin() + position);
}

void TPlayerInstrumentPhraseMap::OnMappingAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* mapping = event ? dynamic_cast<TInstrumentPhraseMapping*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !mapping) {
    return;
  }
  const TPtr<TPlayerInstrumentPhraseMapping> mirror(new TPlayerInstrumentPhraseMapping(this, mapping));
  // The index is copied out now, because the edit may run later on another thread, when the event
  // may no longer describe this change.
  const int position = event->Index();
  // The captured counted pointer owns the new mirror until the list takes its own reference.
  RunOnAudioRole([this, mirror, position] { InsertMirror(mirror, position); });
}

void TPlayerInstrumentPhraseMap::OnMappingRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int position = event->Index();
  RunOnAudioRole([this, position] { RemoveMapping(position); });
}

void TPlayerInstrumentPhraseMap::OnMappingsSwapped(TObservable* sender, int code) {
  if (const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code)) {
    // The pair of indexes is captured by value for the same reason as the positions of added and
    // removed mappings.
    RunOnAudioRole([this, indexes = *swap] { SwapPlayerListElements(mMappings, indexes); });
  }
}

void TPlayerInstrumentPhraseMap::OnSelectedMappingChanged(TObservable* sender, int code) {
  // Choosing another mapping edits no list. It only matters to running playback, which the owner
  // resynchronises, so a map without an owner has nothing to do.
  if (code != TObservable::kDidChange || !mpOwner) {
    return;
  }
  mpOwner->ResyncPhrasePlayback();
}
