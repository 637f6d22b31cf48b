#pragma once

// The keyzone lookup of an instrument's sample generator.
//
// TPlayerSampleSplitMapping mirrors one sample's keyzone document. A zone covers the notes from
// the smaller to the larger of its start and end, both included, and the velocities likewise.
// A change of its layer or of a range bound orders the generator's zones again; base note and
// the two mapping flags are only read at the next lookup.
//
// TPlayerSampleSplitMap keeps the zones of the note-on layer and those of the note-off layer in
// two lists, each sorted by low note, then low velocity, equal keys in sample order (zones of
// the disabled layer are in neither). A lookup walks one list and stops at the first zone whose
// low note lies above the note. SelectMatches picks the matches a note plays by the generator's
// keyzone overlapping mode: all of them ("Play All"), the next one per key ("Cycle", a counter
// per note and layer that is never reset), or a random one that never repeats the previous
// choice of that key ("Random", from the calling thread's runtime sequence: no lock).
//
// Threads: built off the audio thread; rebuilds, lookups and handlers in the Audio role.
// Lookups allocate nothing; a rebuild allocates only when the samples outgrow the lists.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "player/common/PlayerPreparedChange.h"

#include <array>
#include <cstdint>
#include <vector>

class TInstrumentSampleGenerator;
class TPlayerVoiceInstrument;
class TPlayerSample;
class TSampleSplitMapping;

class TPlayerSampleSplitMapping : public TAudioObject {
public:
  TPlayerSampleSplitMapping(TPlayerSample* sample, TSampleSplitMapping* mapping);
  ~TPlayerSampleSplitMapping() override;

  TPlayerSample& Sample() const { return *mpSample; }
  int LowNote() const;
  int HighNote() const;
  int LowVelocity() const;
  int HighVelocity() const;
  bool Contains(int note, int velocity) const;

  TAudioValue<int> mLayer;
  TAudioValue<int> mBaseNote;
  TAudioValue<int> mNoteStart;
  TAudioValue<int> mNoteEnd;
  TAudioValue<int> mVelocityStart;
  TAudioValue<int> mVelocityEnd;
  TAudioValue<bool> mMapKeyToPitch;
  TAudioValue<bool> mMapVelocityToVolume;

private:
  void OnRangeChanged(TObservable* sender, int code);

  // Not counted: the sample owns its mapping.
  TPlayerSample* mpSample;
  TPtr<TSampleSplitMapping> mpDocument;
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

  // Rebuilds at once from the generator's samples.
  TPlayerSampleSplitMap(TPlayerVoiceInstrument* generator, TInstrumentSampleGenerator* document);
  ~TPlayerSampleSplitMap() override;

  // Both lists again from the generator's samples in index order.
  void Rebuild();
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

  // The lists keep room for PlayerListCapacity(samples); storage grown where samples are
  // prepared is taken over here, so that a rebuild on the audio thread never grows them.
  using TMappingStorage = TPlayerListStorage<TPtr<TPlayerSampleSplitMapping>>;
  void AdoptStorage(TMappingStorage* noteOn, TMappingStorage* noteOff);

private:
  using TMappingList = std::vector<TPtr<TPlayerSampleSplitMapping>>;
  const TMappingList& ListFor(int layer) const { return layer == 0 ? mNoteOnMappings : mNoteOffMappings; }
  int32_t& CounterFor(int layer, int note);

  TAudioValue<int> mOverlappingMode;
  std::array<int32_t, kNoteCount * kLayerCount> mCounters{};
  TMappingList mNoteOnMappings;
  TMappingList mNoteOffMappings;
  // Not counted: the generator owns the map.
  TPlayerVoiceInstrument* mpGenerator;
};
