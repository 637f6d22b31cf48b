#pragma once

// TSampleSplitMapping: one keyzone, held by every sample: the layer it plays on, its keys and
// velocities, the base note at which the sample plays at its own pitch, and whether key and
// velocity shape pitch and volume. Stored keyzones are kept as read: the smaller and larger of
// start and end decide what lies inside.
//
// GUI thread.

#include "base/text/String.h"
#include "base/values/Range.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"

class TSample;

// Keys whose position in the octave is 1, 3, 6, 8 or 10.
bool IsBlackKey(int key);

class TSampleSplitMapping : public TDocumentNode {
public:
  TSampleSplitMapping();
  ~TSampleSplitMapping() override;

  // The sample holding this keyzone; null for the legacy list entries.
  TSample* GetSample() const;
  // Whether the key / the velocity lies between the smaller and the larger end.
  bool ContainsNote(int note) const;
  bool ContainsVelocity(int velocity) const;

  // "Update Sample Mapping": start first, then end; nothing when both are as given.
  void SetNoteRange(const TRange<int>& range);
  void SetVelocityRange(const TRange<int>& range);
  // A base note inside the zone: a C when the zone is two octaves wide or holds one, else a C
  // or an F sharp (G when it lies inside) when an octave wide or holding one, else the middle
  // (moved off a black key when the next key is inside).
  void SetBaseNoteFromRange();
  // The sample's name, else "Sample " and its index as two upper-case hex digits.
  TString GetDisplayName() const;

  // Codes 2 and 3 around every change of the note ends / the velocity ends.
  TObservableBang& NoteRangeChanged() { return mNoteRangeChanged; }
  TObservableBang& VelocityRangeChanged() { return mVelocityRangeChanged; }

  TObservableEnum<TInstrumentTypes::TSampleSplitNoteLayer> mLayer{TInstrumentTypes::kSampleSplitNoteOnLayer};
  TObservableBaseType<int> mBaseNote{48};
  TObservableBaseType<int> mNoteStart{0};
  TObservableBaseType<int> mNoteEnd{119};
  TObservableBaseType<bool> mMapKeyToPitch{true};
  TObservableBaseType<int> mVelocityStart{0};
  TObservableBaseType<int> mVelocityEnd{127};
  TObservableBaseType<bool> mMapVelocityToVolume{true};
  // Read from old documents only.
  TObservableBaseType<bool> mLegacyUseEnvelopes{true};
  TObservableBaseType<int> mLegacySampleIndex{-1};

private:
  void OnNoteEndChanged(TObservable* sender, int code);
  void OnVelocityEndChanged(TObservable* sender, int code);

  TObservableBang mNoteRangeChanged;
  TObservableBang mVelocityRangeChanged;
};
