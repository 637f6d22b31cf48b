// The engine's construction and destruction, its settings (pair counts, sample rate, block
// size, the slave threads' value), its timing queries and the observers it registers.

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
#include "model/song/SpeedTiming.h"
#include "player/common/TickTimeCounter.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/sync/MidiSyncAgent.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr int kSequenceQueueReserve = 128;
// Below this playback engine version lines are timed by ticks (speed timing).
constexpr int kFirstLinesPerBeatEngineVersion = 3;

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

TAudioAndMidiDevicesHook& TPlayerEngine::Devices() const {
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices ? *devices : *mpNoDevices;
}

void TPlayerEngine::InitializeTransportState(const TKorvaneSong& song) {
  const TGlobalSongData& data = song.GlobalSongData();
  mPlaying = false;
  mPlayMode = 0;
  mLine = 0;
  mBlockLoopStart = 0;
  mBlockLoopLength = 1;
  mNominalBpm = data.mBeatsPerMin.Value();
  mEffectiveBpm = mNominalBpm;
  mSignatureNumerator = data.mSignatureNumerator.Value();
  mSignatureDenominator = data.mSignatureDenominator.Value();
  // A damaged song may hold counts below 1; they count as 1.
  mTicksPerLine = std::max(data.mTicksPerLine.Value(), 1);
  mLinesPerBeat = std::max(data.mLinesPerBeat.Value(), 1);
  mLoopCoeff = data.mLoopCoeff.Value();
  mSequencePosition = std::max(song.PatternSequence().mCurrentPosition.Value(), 0);
  mPendingBpm = -1.0f;
  mPendingEffectiveBpm = -1.0f;
  mPendingTicksPerLine = -1;
  mPendingLinesPerBeat = -1;
  mMidiClockCount = kMidiClockCountAfterReset;
}

// ---------------------------------------------------------------------------------------------
// Settings

bool TPlayerEngine::IsOutputActive(int pairIndex) {
  return pairIndex >= 0 && pairIndex < mNumOutputs && pairIndex < static_cast<int>(mActiveOutputs.size()) &&
         mActiveOutputs[pairIndex];
}

void TPlayerEngine::ResizeInputLists(int count) {
  const std::size_t pairs = static_cast<std::size_t>(std::max(count, 0));
  mInputLeft.assign(pairs, nullptr);
  mInputRight.assign(pairs, nullptr);
  mInPlaceInputCopies.resize(pairs);
  for (std::unique_ptr<TStereoBuffer>& copy : mInPlaceInputCopies) {
    if (!copy) {
      copy = std::make_unique<TStereoBuffer>();
    }
    copy->SetNumFrames(mBlockSize);
  }
}

void TPlayerEngine::ResizeOutputLists(int count) {
  const std::size_t pairs = static_cast<std::size_t>(std::max(count, 0));
  mOutputLeft.assign(pairs, nullptr);
  mOutputRight.assign(pairs, nullptr);
  mOutputWritten = std::make_unique<std::atomic<bool>[]>(pairs);
  mClearedOutputPairs = 0;
  mActiveOutputs.assign(pairs, false);
}

void TPlayerEngine::SetNumInputs(int count) { ResizeInputLists(count); }

void TPlayerEngine::SetNumOutputs(int count) {
  const int pairs = std::max(count, 0);
  if (CurrentThreadRole() == kThreadRoleGui) {
    mpSongDocument->ClampTrackOutputRoutings(pairs);
    // The audio copies of the moved routings change on the audio thread: run those
    // notifications now (in place while no device runs), so that the active outputs below see
    // the new routings.
    if (Devices().IsAudioDeviceRunning()) {
      mpThreadCommunicator->FlushCommands(kThreadRoleAudio);
    } else {
      mpThreadCommunicator->FlushCommandsIfNotServed(kThreadRoleAudio);
    }
  }
  if (pairs == static_cast<int>(mActiveOutputs.size())) {
    return;
  }
  ResizeOutputLists(pairs);
  mRemainingOutputSamples = mBlockSize;
  RecomputeActiveOutputs();
}

void TPlayerEngine::RefreshTrackDependentState() { RecomputeActiveOutputs(); }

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

void TPlayerEngine::OnSequenceChanged() {
  const int positions = mpPlayerSong ? mpPlayerSong->PatternSequence().PositionCount() : 0;
  mSequencePosition = std::clamp(mSequencePosition, 0, std::max(positions - 1, 0));
  OnPatternLengthChanged();
}

void TPlayerEngine::OnPatternLengthChanged() {
  if (!mpPlayerSong) {
    return;
  }
  const int lines = std::max(mpPlayerSong->PatternPool().NumberOfLines(mpPlayerSong->PatternSequence().CurrentPatternIndex()), 1);
  mLine = std::min(mLine, lines - 1);
  RequestSongTimeRecalculation();
}

void TPlayerEngine::OnTrackMuteChanged(int position, const std::vector<int>& before, const std::vector<int>& after) {
  ++mTrackMuteChanges;
}

void TPlayerEngine::RecomputeActiveOutputs() {
  // The playing song tells of its lists while it is being built.
  if (!mpPlayerSong) {
    return;
  }
  const int pairs = static_cast<int>(mActiveOutputs.size());
  std::fill(mActiveOutputs.begin(), mActiveOutputs.end(), false);
  const auto mark = [&](int pair) {
    if (pair >= 0 && pair < pairs) {
      mActiveOutputs[pair] = true;
    }
  };
  for (int index = 0; index < mpPlayerSong->TrackCount(); ++index) {
    const TPlayerTrack& track = *mpPlayerSong->Track(index);
    const int routing = track.TrackRouting();
    if (track.IsMasterTrack()) {
      mark(routing);
    } else if (routing >= 1) {
      mark(routing - 1);
    }
  }
  if ((mpSongDocument->SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) != 0) {
    return;
  }
  for (int index = 0; index < mpPlayerSong->InstrumentCount(); ++index) {
    const TPlayerInstrument& instrument = *mpPlayerSong->Instrument(index);
    for (int chain = 0; chain < instrument.SampleEffectChainCount(); ++chain) {
      mark(instrument.SampleEffectChainRouting(chain));
    }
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

void TPlayerEngine::ConfigureTickCounter() {
  // Before the playing song exists there are no shuffle inputs.
  const TPlayerGlobalSongData* data = mpPlayerSong ? &mpPlayerSong->GlobalSongData() : nullptr;
  mpTickTimeCounter->Configure(mPlaybackEngineVersion >= kFirstLinesPerBeatEngineVersion, mTicksPerLine,
                               mLinesPerBeat, mNominalBpm, mEffectiveBpm, mAdjustVstTempoWithTPL, mSampleRate,
                               data ? &data->mShuffleIsActive : nullptr, data ? data->ShuffleAmounts() : nullptr);
}

void TPlayerEngine::ResolveSyncOutputDevice() {
  mSyncOutputDevice = Devices().MidiOutputDeviceIndex(mpSettingsDevices->mSyncOutDeviceName.Value());
}

void TPlayerEngine::AttachObservers() {
  mpSongDocument->PatternPool().AddLineChangeListener(this, &TPlayerEngine::OnPatternLineChanged);
  TGlobalSongData& data = mpSongDocument->GlobalSongData();
  data.mBeatsPerMin.AddNotifier(this, &TPlayerEngine::OnSongTempoChanged);
  data.mLinesPerBeat.AddNotifier(this, &TPlayerEngine::OnSongLinesPerBeatChanged);
  data.mTicksPerLine.AddNotifier(this, &TPlayerEngine::OnSongTicksPerLineChanged);
  data.mAdjustVstTempoWithTPL.AddNotifier(this, &TPlayerEngine::OnTempoAdjustmentChanged);
  data.mPlaybackEngineVersion.AddNotifier(this, &TPlayerEngine::OnPlaybackEngineVersionChanged);
  data.mFollowAutomations.AddNotifier(this, &TPlayerEngine::OnFollowAutomationsChanged);
  mpSettingsDevices->mSyncOutDeviceName.AddNotifier(this, &TPlayerEngine::OnSyncOutputChanged);
  mpSettingsDevices->MidiDeviceListObservable().AddNotifier(this, &TPlayerEngine::OnSyncOutputChanged);
}

void TPlayerEngine::OnSyncOutputChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    ResolveSyncOutputDevice();
  }
}

// ---------------------------------------------------------------------------------------------
// Timing

int TPlayerEngine::LinesPerBeat() const {
  if (mPlaybackEngineVersion > 2) {
    return mLinesPerBeat;
  }
  return SpeedTimingLinesPerBeat(mTicksPerLine, mAdjustVstTempoWithTPL);
}

float TPlayerEngine::RealBpm(float bpm, int ticksPerLine) const {
  if (mPlaybackEngineVersion >= kFirstLinesPerBeatEngineVersion) {
    return bpm;
  }
  if (bpm == 0.0f) {
    return 0.0f;
  }
  const bool adjusted = mAdjustVstTempoWithTPL && ticksPerLine >= 1 && ticksPerLine <= 3;
  const double ticks = adjusted ? 6.0 : std::max(ticksPerLine, 1);
  // The form of the speed-timing tick length, so that the result rounds as a host sees it.
  const double rate = mSampleRate > 0 ? mSampleRate : 44100.0;
  return static_cast<float>(rate * 60.0 / (125.0 / (static_cast<double>(bpm) * 50.0) * rate * 4.0 * ticks));
}

TPlayerChainSongContext& TPlayerEngine::PlayerSongContext() const { return *mpPlayerSong; }

int64_t TPlayerEngine::CurrentStamp() const { return mTimedCommands ? mTimedCommands->Now() : 0; }
