#include "player/voices/PlayerSampleSplitMap.h"

#include "base/system/RuntimeRandom.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>

namespace {

// The base note and flags a lookup without a zone hands out.
constexpr int kSplitMapDefaultBaseNote = 48;

// Stable, in place and without a buffer (std::stable_sort may take one from the heap): the
// lists are short and sorted again only when a keyzone or the sample list changes.
bool SplitMapZoneOrderedBefore(const TPlayerSampleSplitMapping& a, const TPlayerSampleSplitMapping& b) {
  if (a.LowNote() != b.LowNote()) {
    return a.LowNote() < b.LowNote();
  }
  return a.LowVelocity() < b.LowVelocity();
}

void SplitMapInsertionSort(std::vector<TPtr<TPlayerSampleSplitMapping>>& list) {
  for (std::size_t next = 1; next < list.size(); ++next) {
    for (std::size_t at = next; at > 0 && SplitMapZoneOrderedBefore(*list[at], *list[at - 1]); --at) {
      std::swap(list[at], list[at - 1]);
    }
  }
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// TPlayerSampleSplitMapping

TPlayerSampleSplitMapping::TPlayerSampleSplitMapping(TPlayerSample* sample, TSampleSplitMapping* mapping)
    : mLayer(this, &mapping->mLayer),
      mBaseNote(this, &mapping->mBaseNote),
      mNoteStart(this, &mapping->mNoteStart),
      mNoteEnd(this, &mapping->mNoteEnd),
      mVelocityStart(this, &mapping->mVelocityStart),
      mVelocityEnd(this, &mapping->mVelocityEnd),
      mMapKeyToPitch(this, &mapping->mMapKeyToPitch),
      mMapVelocityToVolume(this, &mapping->mMapVelocityToVolume),
      mpSample(sample),
      mpDocument(mapping) {
  // After the mirrors, so that the rebuild reads the new range.
  for (TObservable* value : std::initializer_list<TObservable*>{&mapping->mLayer, &mapping->mNoteStart,
                                                                 &mapping->mNoteEnd, &mapping->mVelocityStart,
                                                                 &mapping->mVelocityEnd}) {
    value->AddNotifier(this, &TPlayerSampleSplitMapping::OnRangeChanged);
  }
}

TPlayerSampleSplitMapping::~TPlayerSampleSplitMapping() = default;

int TPlayerSampleSplitMapping::LowNote() const { return std::min<int>(mNoteStart, mNoteEnd); }
int TPlayerSampleSplitMapping::HighNote() const { return std::max<int>(mNoteStart, mNoteEnd); }
int TPlayerSampleSplitMapping::LowVelocity() const { return std::min<int>(mVelocityStart, mVelocityEnd); }
int TPlayerSampleSplitMapping::HighVelocity() const { return std::max<int>(mVelocityStart, mVelocityEnd); }

bool TPlayerSampleSplitMapping::Contains(int note, int velocity) const {
  return note >= LowNote() && note <= HighNote() && velocity >= LowVelocity() && velocity <= HighVelocity();
}

void TPlayerSampleSplitMapping::OnRangeChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mpSample->Generator().RebuildSplitMap();
  }
}

// -----------------------------------------------------------------------------------------------
// TPlayerSampleSplitMap

TPlayerSampleSplitMap::TPlayerSampleSplitMap(TPlayerVoiceInstrument* generator,
                                             TInstrumentSampleGenerator* document)
    : mOverlappingMode(this, &document->mKeyzoneOverlappingMode), mpGenerator(generator) {
  Rebuild();
}

TPlayerSampleSplitMap::~TPlayerSampleSplitMap() = default;

void TPlayerSampleSplitMap::Rebuild() {
  mNoteOnMappings.clear();
  mNoteOffMappings.clear();
  const std::size_t room = PlayerListCapacity(static_cast<std::size_t>(mpGenerator->SampleCount()));
  mNoteOnMappings.reserve(room);
  mNoteOffMappings.reserve(room);
  for (int index = 0; index < mpGenerator->SampleCount(); ++index) {
    TPlayerSampleSplitMapping& mapping = mpGenerator->Sample(index)->Mapping();
    if (mapping.mLayer == 0) {
      mNoteOnMappings.push_back(&mapping);
    } else if (mapping.mLayer == 1) {
      mNoteOffMappings.push_back(&mapping);
    }
  }
  SplitMapInsertionSort(mNoteOnMappings);
  SplitMapInsertionSort(mNoteOffMappings);
}

void TPlayerSampleSplitMap::AdoptStorage(TMappingStorage* noteOn, TMappingStorage* noteOff) {
  AdoptPlayerListStorage(mNoteOnMappings, noteOn);
  AdoptPlayerListStorage(mNoteOffMappings, noteOff);
}

int TPlayerSampleSplitMap::CountMatches(int layer, int note, int velocity) const {
  int count = 0;
  for (const TPtr<TPlayerSampleSplitMapping>& mapping : ListFor(layer)) {
    if (mapping->LowNote() > note) {
      break;
    }
    count += mapping->Contains(note, velocity) ? 1 : 0;
  }
  return count;
}

TPlayerSample* TPlayerSampleSplitMap::GetMatch(int layer, int note, int velocity, int n, int* baseNote,
                                               bool* mapKeyToPitch, bool* mapVelocityToVolume) const {
  const TPlayerSampleSplitMapping* found = nullptr;
  int seen = 0;
  for (const TPtr<TPlayerSampleSplitMapping>& mapping : ListFor(layer)) {
    if (mapping->LowNote() > note) {
      break;
    }
    if (mapping->Contains(note, velocity) && seen++ == n) {
      found = mapping.Get();
      break;
    }
  }
  if (baseNote) {
    *baseNote = found ? found->mBaseNote.Value() : kSplitMapDefaultBaseNote;
  }
  if (mapKeyToPitch) {
    *mapKeyToPitch = found ? found->mMapKeyToPitch.Value() : true;
  }
  if (mapVelocityToVolume) {
    *mapVelocityToVolume = found ? found->mMapVelocityToVolume.Value() : true;
  }
  return found ? &found->Sample() : nullptr;
}

int32_t& TPlayerSampleSplitMap::CounterFor(int layer, int note) {
  // Layers beyond the three stored values count with the note-off layer, whose list they use.
  const int row = layer >= 0 && layer < kLayerCount ? layer : 1;
  return mCounters[static_cast<std::size_t>(row * kNoteCount + note)];
}

TPlayerSampleSplitMap::TMatchRange TPlayerSampleSplitMap::SelectMatches(int layer, int note, int velocity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const int count = CountMatches(layer, note, velocity);
  if (count < 2 || note < 0 || note >= kNoteCount) {
    return {};
  }
  int32_t& counter = CounterFor(layer, note);
  // The counters are read as unsigned: "Cycle" never wraps its counter, and after 2^31 notes of
  // one key it must neither overflow a signed value nor turn negative.
  const auto stored = static_cast<uint32_t>(counter);
  const auto matches = static_cast<uint32_t>(count);
  switch (mOverlappingMode) {
    case 1: {  // "Cycle"
      const auto chosen = static_cast<int>(stored % matches);
      counter = static_cast<int32_t>(stored + 1u);
      return {chosen, chosen};
    }
    case 2: {  // "Random": never the same zone twice in a row
      auto chosen = static_cast<uint32_t>(RuntimeRandom()) % matches;
      if (chosen == stored) {
        chosen = (stored + 1u) % matches;
      }
      counter = static_cast<int32_t>(chosen);
      return {static_cast<int>(chosen), static_cast<int>(chosen)};
    }
    default:  // "Play All"
      return {0, count - 1};
  }
}
