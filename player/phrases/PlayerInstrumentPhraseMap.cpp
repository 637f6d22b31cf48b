#include "player/phrases/PlayerInstrumentPhraseMap.h"

#include "document/DocumentListEvents.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"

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

TPlayerInstrumentPhraseMapping::~TPlayerInstrumentPhraseMapping() = default;

bool TPlayerInstrumentPhraseMapping::ContainsNote(int note) const {
  const int start = mNoteRangeStart;
  const int end = mNoteRangeEnd;
  return note >= std::min(start, end) && note <= std::max(start, end);
}

TPlayerInstrumentPhrase* TPlayerInstrumentPhraseMapping::Phrase() const {
  const TPlayerInstrumentPhraseGenerator* generator = mpMap->Generator();
  const int index = mPhraseIndex;
  if (!generator || index < 0 || index >= generator->PhraseCount()) {
    return nullptr;
  }
  return generator->Phrase(index);
}

// ---- map

TPlayerInstrumentPhraseMap::TPlayerInstrumentPhraseMap(TPlayerSong* song, TPlayerInstrumentPhraseGenerator* generator,
                                                       TInstrumentPhraseMap* map)
    : mSelectedMappingIndex(this, &map->mSelectedMappingIndex), mpSong(song), mpGenerator(generator), mpDocument(map) {
  TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  mappings.AddedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingAdded);
  mappings.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingRemoved);
  mappings.SwappedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnMappingsSwapped);
  map->SelectedMappingChangedObservable().AddNotifier(this, &TPlayerInstrumentPhraseMap::OnSelectedMappingChanged);
  mMappings.reserve(static_cast<std::size_t>(mappings.Count()));
  for (int index = 0; index < mappings.Count(); ++index) {
    InsertMapping(mappings.At(index), index);
  }
}

TPlayerInstrumentPhraseMap::~TPlayerInstrumentPhraseMap() = default;

TPlayerInstrumentPhraseMapping* TPlayerInstrumentPhraseMap::FindMapping(int note) const {
  for (const TPtr<TPlayerInstrumentPhraseMapping>& mapping : mMappings) {
    if (mapping->ContainsNote(note)) {
      return mapping.Get();
    }
  }
  return nullptr;
}

void TPlayerInstrumentPhraseMap::InsertMapping(TInstrumentPhraseMapping* mapping, int position) {
  const int at = std::clamp(position, 0, MappingCount());
  mMappings.insert(mMappings.begin() + at, TPtr<TPlayerInstrumentPhraseMapping>(new TPlayerInstrumentPhraseMapping(this, mapping)));
}

void TPlayerInstrumentPhraseMap::RemoveMapping(int position) {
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
  InsertMapping(mapping, event->Index());
}

void TPlayerInstrumentPhraseMap::OnMappingRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  RemoveMapping(event->Index());
}

void TPlayerInstrumentPhraseMap::OnMappingsSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int first = event->FirstIndex();
  const int second = event->SecondIndex();
  if (first < 0 || second < 0 || first >= MappingCount() || second >= MappingCount()) {
    return;
  }
  std::swap(mMappings[static_cast<std::size_t>(first)], mMappings[static_cast<std::size_t>(second)]);
}

void TPlayerInstrumentPhraseMap::OnSelectedMappingChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || !mpGenerator) {
    return;
  }
  mpGenerator->ApplyPhrasePlaybackSync(false);
}
