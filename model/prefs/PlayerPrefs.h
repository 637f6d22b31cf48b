#pragma once

// TPlayerPrefs: the player's preferences, one per plug-in instance: the settings of the audio
// engine, live input and recording, the OSC server, transport sync, solo and mute, drum-kit
// generation and the defaults of the render dialog. The player module creates it at the
// instance's start-up (TSingleton<TPlayerPrefs>::CreateInstance through CreatePlayerPrefs);
// the product preferences hold it as their child "PlayerPrefs" and so load and save it, with a
// comment naming each group ahead of the group's first element. It lives on the GUI thread;
// the audio side keeps copies of what it reads. The song model treats a missing object as "no
// preferences", which switches every behaviour that depends on one off.
//
// Members are stored as read; after loading only the thread count (1 .. the processor count)
// and the render folder (cleared when it does not exist) are corrected. mMetronomeIsOn and
// mAutoSoloSelectedTrack are never written or read.

#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/RecordQuantization.h"
#include "model/SequencerTrackTypes.h"
#include "model/prefs/RenderToDiskOptions.h"
#include "model/prefs/SocketProtocol.h"

class TPlayerPrefs : public TSingleton<TPlayerPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerPrefs;
  // The singleton's creation, not the node's copy of its class.
  using TSingleton<TPlayerPrefs>::CreateInstance;

  TPlayerPrefs();

  void OnAfterLoading(bool succeeded) override;

  // ---- Auto-Panic: the engine stops itself when its load stays above the threshold (percent)
  // for longer than the time threshold (counted in sample-rate kHz times block frames).
  TObservableBaseType<bool> mAutoPanicIsOn{true};
  TObservableBaseType<int> mAutoPanicCpuThreshold{90};
  TObservableBaseType<int> mAutoPanicTimeThreshold{500};
  // ---- PDC
  TObservableBaseType<bool> mPluginDelayCompensationIsOn{true};
  // ---- CPU Options: the threads that mix tracks; the processor count at first.
  // The default of mNumberOfConcurrentAudioThreads: a slave for every processor that the
  // process may use besides the audio thread's own, so that the slaves and the audio thread
  // together are as many threads as those processors (below 2: the audio thread alone).
  static int DefaultConcurrentAudioThreads();
  TObservableBaseType<int> mNumberOfConcurrentAudioThreads;
  // ---- Sample Prehearing
  TObservableBaseType<bool> mPrehearSampleFiles{true};
  TObservableBaseType<bool> mPrehearSampleFilesOnMaster{true};
  // The volume factor of prehearing; the prehear instrument's sample follows it.
  TObservableBaseType<float> mPrehearSampleVolume{1.0f};
  TObservableBaseType<bool> mSampleEditorPrehearSampleFilesOnMaster{true};
  TObservableBaseType<bool> mSampleEditorPrehearSampleSelections{false};
  // ---- Metronome (mMetronomeIsOn is not saved)
  TObservableBaseType<bool> mMetronomeIsOn{false};
  TObservableBaseType<bool> mMetronomePrecountIsOn{false};
  TObservableBaseType<int> mMetronomePrecountBars{1};
  // ---- MIDI Recording
  TObservableBaseType<bool> mFt2SpaceMode{false};
  TObservableBaseType<bool> mRecordQuantizationEnabled{false};
  // Lines by which live notes' time stamps move later.
  TObservableBaseType<int> mRecordQuantizationAmount{1};
  TObservableBaseType<bool> mRecordMidiMappedParameters{true};
  TObservableBaseType<int> mRecordBatchManeuverTimeout{500};
  TObservableBaseType<bool> mMidiKeyboardOctaveEnabled{true};
  TObservableBaseType<bool> mComputerKeyboardVelocityEnabled{false};
  TObservableBaseType<int> mComputerKeyboardVelocity{127};
  // ---- Audio Recording
  TObservableEnum<TRecordQuantization::TQuantizationMode> mRecordSyncMode{
      TRecordQuantization::kQuantizationModeNone};
  TObservableBaseType<bool> mRecordCreateNewInstrument{true};
  TObservableBaseType<bool> mRecordPrehear{false};
  TObservableBaseType<bool> mRecordDry{false};
  // The input channel pair of sample recording; -1 when none.
  TObservableBaseType<int> mRecordInputChannel{0};
  TObservableEnum<TAudioTypes::TChannelMixMode> mRecordInputChannelMode{TAudioTypes::kChannelMixLeftAndRight};
  TObservableBaseType<int> mRecordExtraInputLatency{0};
  TObservableBaseType<bool> mRecordCompensateLatency{true};
  // ---- Osc Server (the port's low 16 bits are used)
  TObservableBaseType<bool> mOscServerEnabled{false};
  TObservableBaseType<int> mOscServerPort{8000};
  TObservableEnum<TSocketProtocol> mOscServerProtocol{kSocketProtocolUdp};
  // ---- Transport Sync
  TObservableEnum<TAudioTypes::TClockSource> mClockSource{TAudioTypes::kClockSourceInternal};
  TObservableBaseType<bool> mAbletonLinkStartStopEnabled{false};
  // The published transport record of devices is moved back by the engine's latency.
  TObservableBaseType<bool> mCompensateLatenciesAsTransportSlave{false};
  TObservableBaseType<bool> mStopNotesOnSongPosChanges{true};
  // ---- Pattern Follow: the editor follows the playing position.
  TObservableBaseType<bool> mFollowPlayer{true};
  TObservableBaseType<bool> mDetachSequencerWithPatternFollow{true};
  // ---- Solo Mute: the state a track takes when it is muted.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mDefaultTrackMuteMode{TSequencerTrackTypes::kTrackStateOff};
  TObservableBaseType<bool> mRealSoloEnabled{false};
  // ---- Auto Solo/Capture (mAutoSoloSelectedTrack is not saved)
  TObservableBaseType<bool> mAutoCaptureInstrument{false};
  TObservableBaseType<bool> mAutoSoloSelectedTrack{false};
  // ---- DrumKit Mapping
  TObservableBaseType<int> mGenerateDrumKitStartNote{36};
  TObservableBaseType<bool> mGenerateDrumKitFirstOctaveTranspose{false};
  TObservableBaseType<bool> mGenerateDrumKitWhiteKeysOnly{false};
  // ---- Render To Disk
  TObservableBaseType<TDirectory> mRenderToDiskDefaultPath;
  TObservableBaseType<bool> mRenderInRealtimeDefault{false};
  TObservableEnum<TRenderToDiskOptions::TRenderPriority> mRenderToDiskDefaultPriority{
      TRenderToDiskOptions::kRenderPriorityLow};
  TObservableEnum<TRenderToDiskOptions::TFormat> mRenderToDiskDefaultSampleFormatMode{
      TRenderToDiskOptions::kFormat16Bit};
  TObservableEnum<TRenderToDiskOptions::TQualityMode> mRenderToDiskDefaultQualityMode{
      TRenderToDiskOptions::kQualityModeDefault};
  TObservableBaseType<bool> mRenderToDiskDefaultTracksIndividually{false};
  TObservableBaseType<bool> mRenderToDiskDefaultPatternsIndividually{false};
  TObservableBaseType<bool> mRenderToDiskDefaultUseAutomaticNaming{false};
  TObservableBaseType<TString> mRenderToDiskDefaultAutomaticNamingFilename;
  TObservableBaseType<bool> mRenderToDiskDefaultOpenDestFolder{false};
};
