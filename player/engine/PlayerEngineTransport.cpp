// The transport: starting and stopping playback, following the host's transport (start and
// stop, tempo, signature, position with relocation or drift correction), stopping all notes,
// the panic and the auto-panic, phrase playback sync and the sample editor's offline runs.
// Everything but StartPlaying, Panic and the auto-panic's GUI half runs on the audio thread
// and allocates nothing beyond the commands it makes from the Audio role's pool.

#include "player/engine/PlayerEngine.h"

#include "base/core/AssignIfChanged.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPluginHostHook.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternSequence.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerSongTime.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The play mode of plug-in mode: the current pattern loops.
constexpr int kPluginPlayMode = 1;
// Beats: below this the engine counts as in step with the host; beyond the relocation
// distance it jumps instead of nudging its tempo.
constexpr double kHostFollowTolerance = 1.0 / 512.0;
constexpr double kHostRelocationDistance = 0.125;
// A panic with wait polls this often for the stop of all sound, and gives up after the
// longest wait (an audio thread that does not run).
constexpr int kPanicPollMilliseconds = 5;
constexpr float kPanicWaitMilliseconds = 2000.0f;
constexpr const char* kAudioIoDisabledCaption = "Audio IO disabled";
constexpr const char* kAudioIoDisabledText =
    "Can not start playing because Audio IO is disabled.\n\nSet up an audio device or make sure the selected device "
    "is running properly in $MProductString's audio preferences please.";
constexpr const char* kAutoPanicMessage =
    "The audio engine was stopped because it used too much CPU for quite a long time.\n\nNote: You can disable "
    "this behavior in the audio preferences pane...";
// Raised while an auto-panic's message is being shown, by any instance of the process.
std::atomic<int> gAutoPanicMessageShowing{0};

void TransportSleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

void TPlayerEngine::FollowHostTransport(const THostTimeInfo& host) {
  const bool wasPlaying = mPlaying;
  bool started = false;
  bool stopped = false;
  if (host.Has(THostTimeInfo::kPlayingValid)) {
    if (host.mPlaying && !wasPlaying) {
      ContinuePlaying();
      started = true;
      // A start from the host enters the line it stands in as a fresh line, so that the line
      // playback starts on is played and not stepped over (a relocation below decides anew).
      if (mpTickTimeCounter->IsAtLineStart()) {
        mFreshLine = true;
      }
    } else if (!host.mPlaying && wasPlaying) {
      StopPlaying();
      stopped = true;
    }
  }
  if (host.Has(THostTimeInfo::kTempoValid)) {
    const float hostTempo = host.mTempo;
    const int ticks = host.Has(THostTimeInfo::kLinesPerBeatAndTicksPerLineValid) ? host.mTicksPerLine.Load()
                                                                                 : mTicksPerLine;
    // The host sees RealBpm; its inverse gives the song's tempo.
    const float real = RealBpm(hostTempo, ticks);
    const float tempo = real != 0.0f ? hostTempo / (real / hostTempo) : hostTempo;
    if (std::isfinite(tempo) && tempo > 0.0f) {
      if (tempo != mNominalBpm) {
        SetTempo(tempo, tempo, false);
      }
      // From now on the song's tempo is the host's: instruments saved from it record it.
      mpSongDocument->GlobalSongData().SetTempoKnown(true);
    }
  }
  if (host.Has(THostTimeInfo::kSignatureValid) &&
      (host.mSignatureNumerator != mSignatureNumerator || host.mSignatureDenominator != mSignatureDenominator)) {
    SetSignature(host.mSignatureNumerator, host.mSignatureDenominator);
  }
  bool relocated = false;
  const bool hasBeats = host.Has(THostTimeInfo::kBeatPositionValid);
  if ((hasBeats || host.Has(THostTimeInfo::kSamplePositionValid)) && host.Has(THostTimeInfo::kPlayingValid) &&
      host.mPlaying) {
    double h = hasBeats ? host.mBeatPosition.Load() : SongTimeBeatsAtSamples(host.mSamplePosition);
    if (!std::isfinite(h)) {
      h = 0.0;
    }
    if (!mPlaying) {
      const double linesPerBeat = std::max(mLinesPerBeat, 1);
      const double frac = (linesPerBeat * h - std::floor(linesPerBeat * h)) / linesPerBeat;
      if (std::fabs(mpTickTimeCounter->BeatsIntoLine() - frac) > kHostFollowTolerance) {
        mpTickTimeCounter->SetBeatsIntoLine(frac);
      }
    } else {
      // The bar the line counter wraps at (lines per bar over lines per beat), so that the
      // beat positions compared restart where the host's bar does, in 6/8 as in 4/4.
      const double bar = static_cast<double>(LinesPerBar()) / std::max(mLinesPerBeat, 1);
      if (h < 0.0) {
        h += bar * std::ceil(-h / bar);
      }
      const double c = std::fmod(CurrentBeatPosition(), bar);
      const double t = std::fmod(h, bar);
      const double d = ShortestCircularDistance(c, t, bar);
      if (!wasPlaying || std::fabs(d) > kHostRelocationDistance) {
        RelocateToBeat(t);
        relocated = true;
      } else {
        CorrectHostDrift(d);
      }
    }
  }
  const bool wasNegative = mLastHostTimeInfo.Has(THostTimeInfo::kBeatPositionValid) && mLastHostTimeInfo.mBeatPosition < 0.0;
  const bool isNegative = hasBeats && host.mBeatPosition < 0.0;
  const bool leftNegative = wasNegative && !isNegative;
  mLastHostTimeInfo = host;
  if ((started || stopped || relocated || leftNegative) && !isNegative) {
    ApplyPhrasePlaybackSync(started || stopped || leftNegative, relocated || leftNegative);
  }
}

double TPlayerEngine::ShortestCircularDistance(double from, double to, double length) {
  double best = to - from;
  for (const double candidate : {to - from - length, to - from + length}) {
    if (std::fabs(candidate) < std::fabs(best)) {
      best = candidate;
    }
  }
  return best;
}

void TPlayerEngine::CorrectHostDrift(double distance) {
  const double e = std::fabs(distance);
  if (e > kHostFollowTolerance && mSampleRate > 0 && mNominalBpm > 0.0f) {
    const double s = distance / (mNominalBpm / 60.0 / mSampleRate);
    const double perBeat = std::trunc(mpTickTimeCounter->mNominalUnshuffledSamplesPerLine) * std::max(mLinesPerBeat, 1);
    double corrected = mNominalBpm;
    if (perBeat > 0.0) {
      corrected = s > 0.0 ? mNominalBpm * (perBeat + s) / perBeat : mNominalBpm * perBeat / (perBeat - s);
    }
    const double highest = std::min(2.0 * mNominalBpm, 999.0);
    const double lowest = std::max(mNominalBpm / 2.0, 10.0);
    corrected = std::max(std::min(corrected, highest), lowest);
    SetTempo(mNominalBpm, static_cast<float>(corrected), false);
  } else if (e <= kHostFollowTolerance && mEffectiveBpm != mNominalBpm) {
    SetTempo(mNominalBpm, mNominalBpm, false);
  }
}

double TPlayerEngine::SongTimeBeatsAtSamples(double samples) const { return mpPlayerSong->SongTime().BeatsAtSamples(samples); }

void TPlayerEngine::ContinuePlaying() {
  if (!mPlaying) {
    StartPlayingAt(mSequencePosition, mPlayMode, false, false, false);
  }
}

void TPlayerEngine::StartPlayingAt(int sequencePosition, int playMode, bool fromLineStart, bool restart,
                                   bool delayed) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  (void)delayed;
  const int count = mpSongDocument->PatternSequence().EntryCount();
  const int position = std::clamp(sequencePosition, 0, std::max(count - 1, 0));
  const int mode = mPluginMode ? kPluginPlayMode : playMode;
  if (AssignIfChanged(mPlayMode, mode)) {
    mpSongDocument->GlobalSongData().mPlayMode.SetValue(mode);
    RecomputeLoopRangeAndSongLength();
  }
  const int previousPosition = mSequencePosition;
  mSequencePosition = position;
  mSequenceQueue.clear();
  ClearPatternBreakAndDelay();
  TTickTimeCounter& counter = *mpTickTimeCounter;
  if (!fromLineStart) {
    mLine = std::clamp(mLine, 0, PatternLineCount(position) - 1);
    if (restart) {
      counter.RestartLine();
      mFreshLine = true;
      ResetMidiClock();
    }
  } else {
    mLine = 0;
    counter.RestartLine();
    mStoppedLines = 0;
    mFreshLine = true;
    ResetMidiClock();
  }
  const bool wasPlaying = mPlaying;
  const bool changed = fromLineStart || restart || position != previousPosition;
  mPlaying = true;
  mpSongDocument->GlobalSongData().mPlaying.SetValue(true);
  mStartPending = false;
  mPositionChanged = changed;
  mSongPositionPointerDue = changed;
  mTimeInfoRelocated = changed || !wasPlaying;
  mEffectiveBpm = mNominalBpm;
  counter.SetLine(mLine);
  if (!changed && wasPlaying) {
    return;
  }
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  RecomputeLoopRangeAndSongLength();
  ChaseSongParameters(true, -2, -2);
  mpAutoseek->RequestSeek();
  const double beats = counter.UnshuffledBeatsIntoLine() + mUnshuffledLineStartBeats;
  if (wasPlaying) {
    mpPlayerSong->OnPlaybackPositionJump(beats);
  } else {
    // Voices left from before the stop fade, then everything hears the start.
    TPlayerSong& song = *mpPlayerSong;
    const int master = song.MasterTrackIndex();
    for (int index = 0; index <= (master >= 0 ? master : song.TrackCount() - 1); ++index) {
      song.FadeOutTrackVoices(index);
    }
    song.OnPlaybackStarted(beats);
    SendPlaybackStartSync();
  }
}

void TPlayerEngine::StartPlaying() {
  mStartPending = true;
  PostRequest(new TPlaySongRequest(0, 0, true, true), false);
  if (CurrentThreadRole() == kThreadRoleGui && !Devices().IsAudioDeviceRunning()) {
    ShowWarningMessage(ExpandProductPlaceholders(TString(kAudioIoDisabledText)), TString(kAudioIoDisabledCaption));
  }
}

void TPlayerEngine::StopPlaying(bool flag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  (void)flag;
  mPlaying = false;
  mStartPending = false;
  mEffectiveBpm = mNominalBpm;
  mSequenceQueue.clear();
  ClearPatternBreakAndDelay();
  mpSongDocument->GlobalSongData().mPlaying.SetValue(false);
  ResetMidiClock();
  mpTickTimeCounter->RestartLine();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  RemovePendingStarts();
  SnapOutputLevels();
  StopAllNotes();
  mpPlayerSong->OnPlaybackStopped();
  SendPlaybackStopSync();
}

void TPlayerEngine::SnapOutputLevels() {
  constexpr int kAll = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;
  TPlayerSong& song = *mpPlayerSong;
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerDspDeviceChain* chain = song.Track(index)->DeviceChain();
    if (chain && chain->DeviceCount() > 0) {
      chain->Device(0)->SnapRampables(kAll);
    }
  }
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    const TPlayerInstrumentSampleGenerator& samples = song.Instrument(index)->SampleGenerator();
    for (int chain = 0; chain < samples.DeviceChainCount(); ++chain) {
      const TPlayerSampleDspDeviceChain* each = samples.DeviceChain(chain);
      if (each && each->DeviceCount() > 0) {
        each->Device(0)->SnapRampables(kAll);
      }
    }
  }
}

void TPlayerEngine::StopAllNotes() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  mSequenceQueue.clear();
  TPlayerSong& song = *mpPlayerSong;
  // The sequencer tracks and the master: the tracks before it in the list, and itself.
  const int master = song.MasterTrackIndex();
  const int last = master >= 0 ? master : song.TrackCount() - 1;
  for (int index = 0; index <= last; ++index) {
    song.Track(index)->StopVoices();
  }
  for (int index = 0; index <= last; ++index) {
    song.ReleaseTrackPluginNotes(index);
    song.ReleaseTrackMidiNotes(index);
  }
  if (TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance()) {
    input->Reset();
  }
}

void TPlayerEngine::ApplyPanic(bool flag, bool inPlace) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  mWasPlayingAtPanic = mPlaying;
  mAutoPanicOverload = 0.0f;
  ReleasePendingCommands();
  StopPlaying(flag);
  TPlayerSong& song = *mpPlayerSong;
  for (int index = 0; index < song.TrackCount(); ++index) {
    song.Track(index)->Reset();
  }
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    song.Instrument(index)->Reset();
  }
  ClearMasterLevelMaxima();
  // The stop of every effect waits until the compensated audio of the notes just stopped has
  // left the engine. The command is made from the Audio role's pool.
  gPendingStopAllCommands.fetch_add(1, std::memory_order_acq_rel);
  ScheduleAutomationCommand(new TPlayerEngineCommands::TStopAllInstrumentsAndEffects(this),
                            inPlace ? 0 : std::max(mBlockSize, mpPdc->LargestInstrumentLatency()));
}

void TPlayerEngine::Panic(bool flag, bool wait) {
  mStartPending = false;
  const bool waits = wait && CurrentThreadRole() != kThreadRoleAudio;
  mpThreadCommunicator->PostCommand(kThreadRoleAudio,
                                    new TPanicRequest(flag, waits ? std::this_thread::get_id() : std::thread::id()));
  if (waits) {
    // Without an audio thread nothing would run the stop: the panic runs here at once, not
    // after the grace time that keeps a host's Audio commands on its own thread.
    mpThreadCommunicator->FlushCommandsIfNotServed(kThreadRoleAudio);
    mpThreadCommunicator->FlushCommands(kThreadRoleAudio);
    const TStopwatch waited;
    while (gPendingStopAllCommands.load(std::memory_order_acquire) != 0 &&
           waited.ElapsedMilliseconds() < kPanicWaitMilliseconds) {
      TransportSleep(kPanicPollMilliseconds);
    }
  }
  ResetAllAudioPlugins();
  for (int index = 0; index < mpSongDocument->Instruments().Count(); ++index) {
    mpSongDocument->Instruments().At(index)->MidiGenerator().SendProgramChanges(false);
  }
}

void TPlayerEngine::StopAllInstrumentsAndEffects() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerSong& song = *mpPlayerSong;
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    TPlayerInstrument& instrument = *song.Instrument(index);
    const TPlayerInstrumentSampleGenerator& samples = instrument.SampleGenerator();
    for (int chain = 0; chain < samples.DeviceChainCount(); ++chain) {
      const TPlayerSampleDspDeviceChain* each = samples.DeviceChain(chain);
      for (int device = 0; each && device < each->DeviceCount(); ++device) {
        each->Device(device)->Reset();
      }
    }
    TPlayerInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
    if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      plugin.EffectiveDevice()->Reset();
    }
  }
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerDspDeviceChain* chain = song.Track(index)->DeviceChain();
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      chain->Device(device)->Reset();
    }
  }
  ClearMasterLevelMaxima();
}

void TPlayerEngine::ClearMasterLevelMaxima() {
  const TPlayerTrack* master = mpPlayerSong->MasterTrack();
  const TPlayerDspDeviceChain* chain = master ? master->DeviceChain() : nullptr;
  if (chain && chain->DeviceCount() > 0) {
    if (auto* mixer = dynamic_cast<TPlayerTrackMixerDspDevice*>(chain->Device(0))) {
      mixer->MixerDocument().ClearLevelMaxima();
    }
  }
}

int TPlayerEngine::Latency(bool withNegativeDelay) const { return mpPdc->Latency(withNegativeDelay); }

void TPlayerEngine::CheckAutoPanic(int frames) {
  if (mPendingAutoPanics.load(std::memory_order_acquire) != 0) {
    mDspLoadMeter.Reset();
    mAutoPanicOverload = 0.0f;
    return;
  }
  const float load = mDspLoadMeter.GetLoadPercent(0.1f);
  if (load <= static_cast<float>(mAutoPanicCpuThreshold.Value())) {
    mAutoPanicOverload = 0.0f;
    return;
  }
  // The sample rate in kHz times the block length, as the threshold was tuned with; not the
  // block's duration in milliseconds.
  mAutoPanicOverload += static_cast<float>(mSampleRate) / 1000.0f * static_cast<float>(frames);
  if (mAutoPanicOverload <= static_cast<float>(mAutoPanicTimeThreshold.Value())) {
    return;
  }
  ApplyPanic(false);
  mDspLoadMeter.Reset();
  mPendingAutoPanics.fetch_add(1, std::memory_order_acq_rel);
  mpThreadCommunicator->PostCommand(kThreadRoleGui, new TPlayerEngineCommands::TApplyAutoPanic(this));
}

void TPlayerEngine::OnAutoPanicApplied() {
  Panic(false, true);
  mPendingAutoPanics.fetch_sub(1, std::memory_order_acq_rel);
  // Several auto-panics may queue up before the GUI runs them; the message shows once.
  int expected = 0;
  if (gAutoPanicMessageShowing.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    ShowStatusMessage(TString(kAutoPanicMessage), 1);
    gAutoPanicMessageShowing.store(0, std::memory_order_release);
  }
}

void TPlayerEngine::OnMidiIOReenabled() {
  TPlayerSong& song = *mpPlayerSong;
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerDspDeviceChain* chain = song.Track(index)->DeviceChain();
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnMidiIoReenabled();
    }
  }
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    TPlayerInstrumentPluginGenerator& plugin = song.Instrument(index)->PluginGenerator();
    if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      plugin.EffectiveDevice()->OnMidiIoReenabled();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Phrase playback sync

void TPlayerEngine::SyncPhrasePlaybackAtNextBar() {
  if (!mPluginMode) {
    return;
  }
  const TPlayerInstrument* selected = mpPlayerSong->SelectedInstrument();
  if (!selected || selected->PhraseGenerator().PlaybackMode() == 0) {
    return;
  }
  SubmitCommand(new TPlayerEngineCommands::TApplyPhrasePlaybackSync(this, true, true),
                mPlaying ? SamplesUntilNext(kUntilNextBar) : 0);
}

// ---------------------------------------------------------------------------------------------
// Offline processing (the sample editor)

void TPlayerEngine::BeginOfflineProcessing() {
  mOfflineProcessing = true;
  mpTickTimeCounter->RestartLine();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  PublishTimeInfo();
}

void TPlayerEngine::AdvanceOffline(int samples) {
  if (samples <= 0) {
    return;
  }
  TTickTimeCounter& counter = *mpTickTimeCounter;
  counter.Advance(false, samples);
  counter.mSamplePosition += samples;
  AdvanceTimeInfo(mTimeInfo, samples);
  AdvanceTimeInfo(mCompensatedTimeInfo, samples);
}

void TPlayerEngine::EndOfflineProcessing() {
  mOfflineProcessing = false;
  mpTickTimeCounter->RestartLine();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  PublishTimeInfo();
  mDspLoadMeter.Reset();
  mAutoPanicOverload = 0.0f;
  mpPlayerSong->StopAllTrackVoices();
  StopAllInstrumentsAndEffects();
  mDspLoadMeter.Reset();
}
