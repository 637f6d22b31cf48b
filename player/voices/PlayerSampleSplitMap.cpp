/*
 * Turns the samples' keyzone settings into two sorted zone lists and picks from them the samples
 * that a note plays. BuildTable fills and sorts a fresh table, and InstallTable swaps it in for
 * the lookups. SelectMatches counts the matching zones and returns a range of match indices, which
 * GetMatch resolves to samples by walking the same list in the same order. Those indices therefore
 * hold only for the same table, layer, note and velocity.
 */
#include "player/voices/PlayerSampleSplitMap.h"

#include "base/system/RuntimeRandom.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// The base note and flags a lookup without a zone hands out.
constexpr int kSplitMapDefaultBaseNote = 48;

}  // namespace

// -----------------------------------------------------------------------------------------------
// TPlayerSampleSplitMap

TPlayerSampleSplitMap::TPlayerSampleSplitMap(TInstrumentSampleGenerator* document)
    : mOverlappingMode(this, &document->mKeyzoneOverlappingMode) {}

TPtr<TPlayerSampleSplitTable> TPlayerSampleSplitMap::BuildTable(const std::vector<TPtr<TPlayerSample>>& samples) {
  const TPtr<TPlayerSampleSplitTable> table(new TPlayerSampleSplitTable());
  for (const TPtr<TPlayerSample>& sample : samples) {
    const TSampleSplitMapping& mapping = sample->Document().Mapping();
    const int layer = mapping.mLayer.Value();
    if (layer != 0 && layer != 1) {
      continue;
    }
    // Start and end may come in either order: 72 to 60 is stored as 60 to 72. Left reversed, the
    // zone would contain no note and would be sorted under the wrong key.
    const int noteStart = mapping.mNoteStart.Value();
    const int noteEnd = mapping.mNoteEnd.Value();
    const int velocityStart = mapping.mVelocityStart.Value();
    const int velocityEnd = mapping.mVelocityEnd.Value();
    (layer == 0 ? table->mNoteOn : table->mNoteOff)
        .push_back({std::min(noteStart, noteEnd), std::max(noteStart, noteEnd), std::min(velocityStart, velocityEnd),
                    std::max(velocityStart, velocityEnd), mapping.mBaseNote.Value(), mapping.mMapKeyToPitch.Value(),
                    mapping.mMapVelocityToVolume.Value(), sample.Get()});
  }
  // Stable: equal keys keep the samples' order.
  const auto before = [](const TPlayerSampleSplitTable::TZone& a, const TPlayerSampleSplitTable::TZone& b) {
    // The low note has to be the first key, because the lookups stop at the first zone that starts
    // above the note.
    return a.mLowNote != b.mLowNote ? a.mLowNote < b.mLowNote : a.mLowVelocity < b.mLowVelocity;
  };
  std::stable_sort(table->mNoteOn.begin(), table->mNoteOn.end(), before);
  std::stable_sort(table->mNoteOff.begin(), table->mNoteOff.end(), before);
  return table;
}

// The replaced table is not released here: the caller's pointer keeps it alive. Swapping in a null
// pointer leaves the map without zones, which the lookups accept.
void TPlayerSampleSplitMap::InstallTable(TPtr<TPlayerSampleSplitTable>& table) { std::swap(mpTable, table); }

int TPlayerSampleSplitMap::CountMatches(int layer, int note, int velocity) const {
  if (!mpTable) {
    return 0;
  }
  int count = 0;
  for (const TPlayerSampleSplitTable::TZone& zone : mpTable->ZonesFor(layer)) {
    if (zone.mLowNote > note) {
      break;
    }
    // Starting at or below the note is not enough: the zone may end below it or miss the velocity.
    count += zone.Contains(note, velocity) ? 1 : 0;
  }
  return count;
}

TPlayerSample* TPlayerSampleSplitMap::GetMatch(int layer, int note, int velocity, int n, int* baseNote,
                                               bool* mapKeyToPitch, bool* mapVelocityToVolume) const {
  const TPlayerSampleSplitTable::TZone* found = nullptr;
  int seen = 0;
  if (mpTable) {
    for (const TPlayerSampleSplitTable::TZone& zone : mpTable->ZonesFor(layer)) {
      if (zone.mLowNote > note) {
        break;
      }
      // The index advances on matching zones only, since the right side runs only after Contains
      // succeeds. With n = 1 the first match compares 0 and the second compares 1 and is taken.
      if (zone.Contains(note, velocity) && seen++ == n) {
        found = &zone;
        break;
      }
    }
  }
  if (baseNote) {
    *baseNote = found ? found->mBaseNote : kSplitMapDefaultBaseNote;
  }
  if (mapKeyToPitch) {
    *mapKeyToPitch = found ? found->mMapKeyToPitch : true;
  }
  if (mapVelocityToVolume) {
    *mapVelocityToVolume = found ? found->mMapVelocityToVolume : true;
  }
  return found ? found->mpSample : nullptr;
}

// The note must lie within 0 to 119, which SelectMatches checks first. Layer 1 and note 60 give
// index 1 * 120 + 60 = 180.
int32_t& TPlayerSampleSplitMap::CounterFor(int layer, int note) {
  // Layers beyond the three stored values count with the note-off layer, whose list they use.
  const int row = layer >= 0 && layer < kLayerCount ? layer : 1;
  return mCounters[static_cast<std::size_t>(row * kNoteCount + note)];
}

TPlayerSampleSplitMap::TMatchRange TPlayerSampleSplitMap::SelectMatches(int layer, int note, int velocity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const int count = CountMatches(layer, note, velocity);
  // With no match the returned index 0 makes GetMatch yield null.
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
      // With three matches and a counter of 7, index 1 plays and 8 is stored, so index 2 follows.
      // Velocities share the key's counter.
      const auto chosen = static_cast<int>(stored % matches);
      counter = static_cast<int32_t>(stored + 1u);
      return {chosen, chosen};
    }
    case 2: {  // "Random": never the same zone twice in a row
      auto chosen = static_cast<uint32_t>(RuntimeRandom()) % matches;
      // With three matches, a repeated 2 becomes (2 + 1) % 3 = 0. At least two matches are certain
      // here, so the step always lands on another zone.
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
