#pragma once

// The keyzone lookup of an instrument's sample generator.
//
// A sample's TPlayerSampleSplitMapping (PlayerSampleSplitMapping.h) asks the generator for a new
// table when the sample's base note or mapping flags change; the layer and ranges reach the
// generator through the split map's own notice.
//
// TPlayerSampleSplitTable is the keyzones as a lookup reads them, made ready off the audio
// thread from the keyzone documents as they are then and never changed afterwards: the zones of
// the note-on layer and those of the note-off layer in two lists, each sorted by low note, then
// low velocity, equal keys in sample order (zones of the disabled layer are in neither), each
// with its base note and mapping flags. A zone covers the notes from the smaller to the larger
// of its start and end, both included, and the velocities likewise. A table names the samples it
// was made from without counting them: it is handed over together with the sample list that
// holds them, and let go with it. So no change of a keyzone reaches the audio thread but as a
// new table, however many keyzones it changes (a drum kit's layout changes them all).
//
// TPlayerSampleSplitMap looks the zones up in its current table: a lookup walks one list and
// stops at the first zone whose low note lies above the note. SelectMatches picks the matches a
// note plays by the generator's keyzone overlapping mode: all of them ("Play All"), the next one
// per key ("Cycle", a counter per note and layer that is never reset), or a random one that
// never repeats the previous choice of that key ("Random", from the calling thread's runtime
// sequence: no lock).
//
// Threads: tables are made on the editing thread (BuildTable reads the keyzone documents) and
// installed in the Audio role, or while the map is private; lookups in the Audio role allocate
// nothing.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "player/voices/PlayerSampleSplitMapping.h"

#include <array>
#include <cstdint>
#include <vector>

class TInstrumentSampleGenerator;
class TPlayerSample;
class TSampleSplitMapping;

class TPlayerSampleSplitTable : public TReferenceCountable {
public:
  struct TZone {
    int mLowNote = 0;
    int mHighNote = 0;
    int mLowVelocity = 0;
    int mHighVelocity = 0;
    int mBaseNote = 48;
    bool mMapKeyToPitch = true;
    bool mMapVelocityToVolume = true;
    TPlayerSample* mpSample = nullptr;
    bool Contains(int note, int velocity) const {
      return note >= mLowNote && note <= mHighNote && velocity >= mLowVelocity && velocity <= mHighVelocity;
    }
  };
  using TZones = std::vector<TZone>;

  // Dies on the GUI thread, as the sample list it came with does.
  bool DeleteInGuiThread() const override { return true; }

  // Layer 0 the note-on list, any other layer the note-off list.
  const TZones& ZonesFor(int layer) const { return layer == 0 ? mNoteOn : mNoteOff; }

  TZones mNoteOn;
  TZones mNoteOff;
};

class TPlayerSampleSplitMap : public TAudioObject {
public:
  static constexpr int kNoteCount = 120;
  static constexpr int kLayerCount = 3;

  // The inclusive range of match indices a note plays.
  struct TMatchRange {
    int mFirst = 0;
    int mLast = 0;
    bool operator==(const TMatchRange&) const = default;
  };

  // Without zones until a table is installed.
  explicit TPlayerSampleSplitMap(TInstrumentSampleGenerator* document);

  // The zones of the samples, in the list's order, as their keyzone documents give them now;
  // sorted in n log n. Off the audio thread.
  static TPtr<TPlayerSampleSplitTable> BuildTable(const std::vector<TPtr<TPlayerSample>>& samples);
  // Takes the table and hands the one it replaces back through the argument.
  void InstallTable(TPtr<TPlayerSampleSplitTable>& table);
  const TPlayerSampleSplitTable* Table() const { return mpTable.Get(); }

  // Layer 0 asks the note-on list, any other layer the note-off list.
  int CountMatches(int layer, int note, int velocity) const;
  // The n-th (from 0) zone of the layer's list that holds note and velocity: its sample, and
  // through the optional out-parameters its base note and mapping flags; null with 48, true and
  // true when there is none.
  TPlayerSample* GetMatch(int layer, int note, int velocity, int n, int* baseNote = nullptr,
                          bool* mapKeyToPitch = nullptr, bool* mapVelocityToVolume = nullptr) const;
  // [0, 0] for fewer than two matches and for notes outside 0..119 (no counter is touched).
  TMatchRange SelectMatches(int layer, int note, int velocity);

  int OverlappingMode() const { return mOverlappingMode; }

private:
  int32_t& CounterFor(int layer, int note);

  TAudioValue<int> mOverlappingMode;
  std::array<int32_t, kNoteCount * kLayerCount> mCounters{};
  TPtr<TPlayerSampleSplitTable> mpTable;
};
