#pragma once

// TSampleSplitMapping: one keyzone, held by every sample: the layer it plays on, its keys and
// velocities, the base note at which the sample plays at its own pitch, and whether key and
// velocity shape pitch and volume. Stored keyzones are kept as read: the smaller and larger of
// start and end decide what lies inside.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/instrument/InstrumentTypes.h"

class TSampleSplitMapping : public TDocumentNode {
public:
  TSampleSplitMapping();
  ~TSampleSplitMapping() override;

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
};
