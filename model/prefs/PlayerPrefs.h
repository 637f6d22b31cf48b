#pragma once

// TPlayerPrefs: the player's preferences, one per plug-in instance. The song model reads and
// observes the values below; the engine side owns the rest of the document and its saving.
// It is created with TSingleton<TPlayerPrefs>::CreateInstance by the instance's start-up and
// lives on the GUI thread; the song model treats a missing object as "no preferences", which
// switches every behaviour that depends on one off.

#include "base/core/Singleton.h"
#include "model/ModelGlobalStorageSlots.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/tracks/SequencerTrackTypes.h"

class TPlayerPrefs : public TSingleton<TPlayerPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerPrefs;
  // The singleton's creation, not the node's copy of its class.
  using TSingleton<TPlayerPrefs>::CreateInstance;

  TPlayerPrefs();
  ~TPlayerPrefs() override;

  // The engine stops itself when its load stays above the threshold (percent) for longer than
  // the time threshold (load counted in sample-rate kHz times block frames).
  TObservableBaseType<bool> mAutoPanicIsOn{true};
  TObservableBaseType<int> mAutoPanicCpuThreshold{90};
  TObservableBaseType<int> mAutoPanicTimeThreshold{500};
  TObservableBaseType<bool> mPluginDelayCompensationIsOn{true};
  TObservableBaseType<bool> mMetronomeIsOn{false};
  TObservableBaseType<bool> mMetronomePrecountIsOn{false};
  TObservableBaseType<int> mMetronomePrecountBars{1};
  TObservableEnum<TAudioTypes::TClockSource> mClockSource{TAudioTypes::kClockSourceInternal};
  // The published transport record of devices is moved back by the engine's latency.
  TObservableBaseType<bool> mCompensateLatenciesAsTransportSlave{false};
  TObservableBaseType<bool> mStopNotesOnSongPosChanges{true};
  // The volume factor of prehearing; the prehear instrument's sample follows it.
  TObservableBaseType<float> mPrehearSampleVolume{1.0f};
  // The state a track takes when it is muted.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mDefaultTrackMuteMode{
      TSequencerTrackTypes::kTrackStateOff};
  TObservableBaseType<bool> mRealSoloEnabled{false};
  TObservableBaseType<bool> mAutoSoloSelectedTrack{false};
  TObservableBaseType<bool> mAutoCaptureInstrument{false};
  // The editor follows the playing position.
  TObservableBaseType<bool> mFollowPlayer{true};
  TObservableBaseType<bool> mDetachSequencerWithPatternFollow{true};
  TObservableBaseType<bool> mRecordCreateNewInstrument{true};
  // The input channel pair of sample recording; -1 when none.
  TObservableBaseType<int> mRecordInputChannel{0};
  TObservableEnum<TAudioTypes::TChannelMixMode> mRecordInputChannelMode{TAudioTypes::kChannelMixLeftAndRight};
};
