// The engine's parts (the delay compensation, the playing song, the mixer and the autoseek):
// their making and dropping with the engine, and the engine's settings and requests that reach
// them (sample rate, block size, the slave threads' value, a new plan or measurement, a seek).
// They are defined apart from the engine's other settings, so that the engine's own source does
// not include the parts that hold it.

#include "player/engine/PlayerEngine.h"

#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/startup/DspLookupTables.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/common/TickTimeCounter.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/sync/MidiSyncAgent.h"

#include <algorithm>

namespace {

constexpr int kSequenceQueueReserve = 128;

TPlayerPrefs& RequiredPlayerPrefs() {
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (!prefs) {
    throw TReadableException(TString(u"The player engine needs the player preferences, which do not exist."));
  }
  return *prefs;
}

TAudioAndMidiDevicesHook& SettingsDevices(TAudioAndMidiDevicesHook* fallback) {
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices ? *devices : *fallback;
}

void LogEngine(const char16_t* text) { WriteLogEntry(TString(u"Player"), TString(text)); }

}  // namespace

TPlayerEngine::TPlayerEngine(TKorvaneSong* song, bool flag)
    : TPlayerSongEngine(CurrentSampleRate(), CurrentBlockSize()),
      mpThreadManager(TThreadManager::Instance()),
      mpThreadCommunicator(TThreadCommunicator::Instance()),
      mpNoDevices(std::make_unique<TAudioAndMidiDevicesHook>()),
      mpSettingsDevices(&SettingsDevices(mpNoDevices.get())),
      mAppliedSampleRate(mSampleRate),
      mAppliedBlockSize(mBlockSize),
      mClockSource(this, &RequiredPlayerPrefs().mClockSource),
      mSyncSendClock(this, &mpSettingsDevices->mSyncSendClock),
      mSyncSendMMC(this, &mpSettingsDevices->mSyncSendMMC),
      mSyncSendSPP(this, &mpSettingsDevices->mSyncSendSPP),
      mSyncSendStartStop(this, &mpSettingsDevices->mSyncSendStartStop),
      mMetronomeIsOn(this, &RequiredPlayerPrefs().mMetronomeIsOn),
      mMetronomeBeatsPerBar(this, &song->GlobalSongData().mMetronomeBeatsPerBar),
      mMetronomeLinesPerBeat(this, &song->GlobalSongData().mMetronomeLinesPerBeat),
      mMetronomeVolume(this, &song->GlobalSongData().mMetronomeVolume),
      mMetronomePrecountIsOn(this, &RequiredPlayerPrefs().mMetronomePrecountIsOn),
      mMetronomePrecountBars(this, &RequiredPlayerPrefs().mMetronomePrecountBars),
      mAutoPanicIsOn(this, &RequiredPlayerPrefs().mAutoPanicIsOn),
      mAutoPanicCpuThreshold(this, &RequiredPlayerPrefs().mAutoPanicCpuThreshold),
      mAutoPanicTimeThreshold(this, &RequiredPlayerPrefs().mAutoPanicTimeThreshold),
      mStopNotesOnSongPosChanges(this, &RequiredPlayerPrefs().mStopNotesOnSongPosChanges),
      mPluginDelayCompensationIsOn(this, &RequiredPlayerPrefs().mPluginDelayCompensationIsOn),
      mCompensateLatenciesAsTransportSlave(this, &RequiredPlayerPrefs().mCompensateLatenciesAsTransportSlave),
      mAdjustVstTempoWithTPL(this, &song->GlobalSongData().mAdjustVstTempoWithTPL),
      mPlaybackEngineVersion(this, &song->GlobalSongData().mPlaybackEngineVersion) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  (void)flag;
  InitializeTransportState(*song);
  mTimedCommands = new TCommandScheduler();
  mAutomationCommands = new TCommandScheduler();
  mSequenceQueue.reserve(kSequenceQueueReserve);

  mpTickTimeCounter = new TTickTimeCounter();
  ConfigureTickCounter();
  PublishTimeInfo();

  ResolveSyncOutputDevice();

  mPlayerSampleRate = mSampleRate;
  mPlayerBlockSize = mBlockSize;
  mPluginMode = true;
  mpSongDocument = song;
  mSettingUp = true;
  SetInstance(this);
  LogEngine(u"Constructing...");
  try {
    ResizeInputLists(mNumInputs);
    ResizeOutputLists(mNumOutputs);

    // The process's DSP tables for this rate (nothing builds them at load), before the song's
    // devices exist: only processing reads them, and the first block comes after this.
    BuildDspLookupTablesForSampleRate(mSampleRate);
    // Before the song: its instruments' chains report their latencies while they are built.
    mpPdc = new TPlayerEnginePdc(this);
    mpPlayerSong = new TPlayerSong(this, song);
    // The first measurement, now that the song's tracks and instruments exist.
    mpPdc->UpdateLatencies();
    mpPdc->UpdateDelays();
    mpMixer = new TPlayerEngineMixer(this, mpPlayerSong.Get());
    mpAutoseek = new TPlayerEngineAutoseek(this);

    ConfigureTickCounter();

    TPatternSequenceSelection& loop = song->PatternSequence().LoopSelection();
    if (!loop.IsEmpty()) {
      mSequenceLoopRange[0] = std::min(loop.mCursorPos.Value(), loop.mRangePos.Value());
      mSequenceLoopRange[1] = std::max(loop.mCursorPos.Value(), loop.mRangePos.Value());
    }
    RecomputeSamplePosition();
    RecomputeBeatPositions();
    RecomputeLoopRangeAndSongLength();
    RecomputeActiveOutputs();

    AttachObservers();
  } catch (...) {
    // The destructor does not run for a constructor that throws: what it would undo of the
    // instance's state is undone here; the members go by themselves.
    if (Instance() == this) {
      SetInstance(nullptr);
    }
    throw;
  }
  mSettingUp = false;
  LogEngine(u"Start running...");
}

TPlayerEngine::~TPlayerEngine() {
  TPlayerEngineHook::Unregister(this);
  if (Instance() == this) {
    SetInstance(nullptr);
  }
  if (TMidiSyncAgent* agent = TMidiSyncAgent::Instance(); agent && agent->Engine() == this) {
    agent->SetEngine(nullptr);
  }
  if (mpSongDocument) {
    mpSongDocument->PatternPool().RemoveLineChangeListener(this, &TPlayerEngine::OnPatternLineChanged);
  }
  mTransportRequests.ReleaseAll();
  mLineCommands.ReleaseAll();
  mImmediateCommands.ReleaseAll();
  mpSongDocument = nullptr;
  mTimedCommands = nullptr;
  mAutomationCommands = nullptr;
  mInPlaceInputCopies.clear();
  mpTickTimeCounter = nullptr;
  mpAutoseek = nullptr;
  mpMixer = nullptr;
  mpPlayerSong = nullptr;
  mpPdc = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Settings and requests that reach the parts

void TPlayerEngine::OnTracksChanged() {
  RefreshTrackDependentState();
  RequestMixerReplan();
  RequestLatencyUpdate();
  if (mpPdc) {
    mpPdc->mNeedsDelayUpdate = true;
  }
}

void TPlayerEngine::RequestMixerReplan() {
  if (mpMixer) {
    mpMixer->mNeedsReplan = true;
  }
}

void TPlayerEngine::RequestLatencyUpdate() {
  if (mpPdc) {
    mpPdc->mNeedsLatencyUpdate = true;
  }
}

void TPlayerEngine::RequestDelayUpdate() {
  if (mpPdc) {
    mpPdc->mNeedsDelayUpdate = true;
  }
}

bool TPlayerEngine::IsAutoseekReplaying() const { return mpAutoseek && mpAutoseek->IsReplaying(); }

void TPlayerEngine::AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) {
  mpAutoseek->AutoseekPhrase(player, line, samples, backwards);
}

void TPlayerEngine::RequestSeekOfSilentColumns() {
  if (mpAutoseek) {
    mpAutoseek->RequestSeekOfSilentColumns();
  }
}

template <class TVisit>
void TPlayerEngine::ForEachInstrumentAndTrack(TVisit&& visit) {
  for (int index = 0; index < mpPlayerSong->InstrumentCount(); ++index) {
    visit(*mpPlayerSong->Instrument(index));
  }
  for (int internal = 0; internal < TPlayerSong::kInternalInstrumentCount; ++internal) {
    visit(*mpPlayerSong->InternalInstrument(internal));
  }
  for (int index = 0; index < mpPlayerSong->TrackCount(); ++index) {
    visit(*mpPlayerSong->Track(index));
  }
}

void TPlayerEngine::SetSampleRate(int rate) {
  if (rate <= 0) {
    mSampleRate = mAppliedSampleRate;
    return;
  }
  if (CurrentThreadRole() != kThreadRoleAudio && mpThreadManager && mpThreadManager->IsRoleServed(kThreadRoleAudio) &&
      Devices().IsAudioDeviceRunning()) {
    // Blocks are being processed: the change waits for the next block start. The rate's
    // tables are built here, where building may lock and allocate.
    BuildDspLookupTablesForSampleRate(rate);
    PostRequest(new TSetSampleRateRequest(rate), false);
    return;
  }
  ApplySampleRateChange(rate);
}

void TPlayerEngine::ApplySampleRateChange(int rate) {
  mSampleRate = rate;
  mAppliedSampleRate = rate;
  mPlayerSampleRate = rate;
  const bool wasSettingUp = mSettingUp;
  mSettingUp = true;
  TTickTimeCounter& counter = *mpTickTimeCounter;
  const double beatsIntoLine = !counter.IsAtLineStart() ? counter.BeatsIntoLine() : 0.0;
  ConfigureTickCounter();
  counter.SetBeatsIntoLine(beatsIntoLine);
  RecomputeSamplePosition();
  PublishTimeInfo();
  mSettingUp = wasSettingUp;

  // The rate tables are built under a lock and allocate: never on the audio thread, where the
  // hand-over built them before it posted the change.
  if (CurrentThreadRole() != kThreadRoleAudio) {
    BuildDspLookupTablesForSampleRate(rate);
  }
  ForEachInstrumentAndTrack([rate](auto& player) { player.SetSampleRate(rate); });
  if (mpPlayerSong) {
    mpPlayerSong->ApplyScriptTimeBase();
  }
  ApplyBlockSize();
  mpPdc->UpdateLatencies();
  mpPdc->UpdateDelays();
}

void TPlayerEngine::SetBlockSize(int frames) {
  if (frames <= 0) {
    mBlockSize = mAppliedBlockSize;
    return;
  }
  ApplyBlockSize();
}

void TPlayerEngine::ApplyBlockSize() {
  mAppliedBlockSize = mBlockSize;
  mPlayerBlockSize = mBlockSize;
  for (std::unique_ptr<TStereoBuffer>& copy : mInPlaceInputCopies) {
    copy->SetNumFrames(mBlockSize);
  }
  const int frames = mBlockSize;
  ForEachInstrumentAndTrack([frames](auto& player) { player.SetMaxBlockSize(frames); });
  mpMixer->SetBlockSize(mBlockSize);
}

void TPlayerEngine::SetDeviceContext(void* context) {
  if (context == mpMixer->SlaveThreadValue()) {
    return;
  }
  mpMixer->SetSlaveThreadValue(context);
  mpMixer->StopSlaveThreads();
  mpMixer->StartSlaveThreads();
}
